#include <QTemporaryDir>
#include <QtTest>
#include "programfile.h"

class TstProgramFile : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void missingFileCannotBeRead();

private:
    QTemporaryDir m_dir;
};

void TstProgramFile::read_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("lines");
    const QStringList initial{"PROGRAMM", " Schreibe Hallo Welt, Analog A = A-Eingang", "ENDE."};
    const QByteArray header = "[DoIt]\r\nDatei=\r\nDatum=\r\nKlasse=\r\nInfo=\r\nDelay=0\r\nVersion=1.10\r\n"
                              "Autor=Vedrak\r\nLine=10\r\n";
    QTest::newRow("saved initial program")
        << header + "PROGRAMM\r\n Schreibe Hallo Welt, Analog A = A-Eingang\r\nENDE.\r\n"
        << int(ProgramFileContents::Loaded) << initial;
    QTest::newRow("other header keys are dropped")
        << QByteArray("[DoIt]\r\nFoo=1\r\nPROGRAMM.X\r\nPROGRAMM\r\nENDE.\r\n") << int(ProgramFileContents::Loaded)
        << QStringList{"PROGRAMM", "ENDE."};
    QTest::newRow("line feeds only") << QByteArray("[DoIt]\nPROGRAMM\n\tZahl + 1\nENDE.\n")
                                     << int(ProgramFileContents::Loaded)
                                     << QStringList{"PROGRAMM", "\tZahl + 1", "ENDE."};
    QTest::newRow("carriage returns only, no final break")
        << QByteArray("[Do\rPROGRAMM\rENDE.") << int(ProgramFileContents::Loaded)
        << QStringList{"PROGRAMM", "ENDE."};
    QTest::newRow("TABs, umlauts, empty lines and lines after ENDE. stay")
        << QByteArray("[DoIt]\r\nPROGRAMM\r\n \t\tAusg\xc3\xa4nge = 5\r\n\r\nENDE.\r\n Zahl + 1\r\n\r\n")
        << int(ProgramFileContents::Loaded)
        << QStringList{"PROGRAMM", " \t\tAusgänge = 5", "", "ENDE.", " Zahl + 1", ""};
    QTest::newRow("blank before the marker") << QByteArray(" [DoIt]\r\nPROGRAMM\r\n")
                                             << int(ProgramFileContents::NotProgramFile) << QStringList{};
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf[DoIt]\r\nPROGRAMM\r\n")
                                     << int(ProgramFileContents::NotProgramFile) << QStringList{};
    QTest::newRow("Intel HEX file") << QByteArray(":100000000C9434000C943E000C943E000C943E0082\r\n")
                                    << int(ProgramFileContents::NotProgramFile) << QStringList{};
    QTest::newRow("empty file") << QByteArray() << int(ProgramFileContents::NotProgramFile) << QStringList{};
    QTest::newRow("marker but no PROGRAMM line")
        << QByteArray("[DoIt]\r\nPROGRAMM \r\nENDE.\r\n") << int(ProgramFileContents::NoProgramLine) << QStringList{};
}

void TstProgramFile::read()
{
    QFETCH(QByteArray, data);
    QFETCH(int, status);
    QFETCH(QStringList, lines);
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(QString(QTest::currentDataTag()) + ".brv");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), data.size());
    f.close();
    const ProgramFileContents c = ReadProgramFile(path);
    QCOMPARE(int(c.status), status);
    QCOMPARE(c.lines, lines);
}

void TstProgramFile::missingFileCannotBeRead()
{
    const ProgramFileContents c = ReadProgramFile(m_dir.filePath("missing.brv"));
    QCOMPARE(c.status, ProgramFileContents::CannotRead);
    QVERIFY(!c.error.isEmpty());
    QVERIFY(c.lines.isEmpty());
}

QTEST_APPLESS_MAIN(TstProgramFile)
#include "tst_programfile.moc"
