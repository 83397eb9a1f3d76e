/*
 * Checks how ReadSettingsFile fills a HardwareSettingsData from the Hard section of an INI file,
 * by joining all eight fields with commas and comparing them with the expected line. It also
 * checks that ReadHardwareSettings reads brovant.ini from the working directory into
 * HardwareSettings(). A row writes its file only when the content is non-empty, so an empty row
 * tests a missing file. The rows fix the parsing rules: section and key names ignore case, the
 * first spelling of a key wins, only plain decimal numbers within 32 bits are taken, and the
 * byte-sized fields keep the low 8 bits.
 */
#include <QTemporaryDir>
#include <QtTest>
#include "settings.h"

class TstSettings : public QObject {
    Q_OBJECT
private slots:
    void readFile_data();
    void readFile();
    void readHardwareSettingsUsesWorkingDirectory();
};

void TstSettings::readFile_data()
{
    QTest::addColumn<QByteArray>("content");  // empty: no file at all
    QTest::addColumn<QString>("expected");     // baudrate,databits,stopbits,adc1,adc2,din,dout,aout

    // The defaults in the order of the expected column; every field that a row does not set
    // expects its value from here.
    const QString defaults = "9600,8,1,60,58,211,81,64";
    QTest::newRow("missing file") << QByteArray() << defaults;
    QTest::newRow("no Hard section") << QByteArray("[Other]\nadc1=10\nbaudrate=19200\n") << defaults;
    QTest::newRow("all keys") << QByteArray("[Hard]\nbaudrate=19200\ndatabits=7\nstopbits=2\nadc1=48\n"
                                            "adc2=49\ndin=1\ndout=2\naout=3\n")
                              << "19200,7,2,48,49,1,2,3";
    // 300 is 0x12C; its low byte 0x2C is 44, so adc1 becomes 44 while the other fields keep their
    // defaults.
    QTest::newRow("300 keeps low 8 bits") << QByteArray("[Hard]\nadc1=300\n") << "9600,8,1,44,58,211,81,64";
    QTest::newRow("non-numeric keeps default") << QByteArray("[Hard]\nadc1=abc\nbaudrate=fast\n") << defaults;
    // baudrate keeps -5 as it is, while adc2 = -1 keeps only the low byte 0xFF and shows as 255.
    QTest::newRow("negative values") << QByteArray("[Hard]\nadc2=-1\nbaudrate=-5\n") << "-5,8,1,60,255,211,81,64";
    QTest::newRow("hexadecimal-looking is no decimal number")
        << QByteArray("[Hard]\ndin=0x10\ndout=$20\naout=1e2\n") << defaults;
    QTest::newRow("trailing garbage and empty") << QByteArray("[Hard]\nadc1=12abc\nadc2=\n") << defaults;
    // 99999999999 needs more than 32 bits, so the default 9600 stays rather than a truncated
    // number.
    QTest::newRow("value beyond 32 bits") << QByteArray("[Hard]\nbaudrate=99999999999\n") << defaults;
    QTest::newRow("other section after Hard")
        << QByteArray("[Hard]\naout=7\n[X]\ndout=9\n") << "9600,8,1,60,58,211,81,7";
    // Names without regard to case, as Windows reads the file; the values' rules stay.
    QTest::newRow("upper-case section and keys")
        << QByteArray("[HARD]\r\nBAUDRATE=19200\r\nADC1=300\r\nDIN=x\r\n") << "19200,8,1,44,58,211,81,64";
    QTest::newRow("mixed case") << QByteArray("[hArD]\nStopBits=2\nAdc2=49\naOuT=3\n") << "9600,8,2,60,49,211,81,3";
    // adc1=10 from the first section beats both ADC1=20 and the second [Hard]; dout=5 there is
    // ignored too, leaving the default 81.
    QTest::newRow("first spelling in the file counts")
        << QByteArray("[HARD]\nadc1=10\nADC1=20\n[Hard]\nadc1=30\ndout=5\n") << "9600,8,1,10,58,211,81,64";
    QTest::newRow("other section in upper case") << QByteArray("[OTHER]\nADC1=10\n") << defaults;
}

void TstSettings::readFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("brovant.ini");
    // An empty content column writes no file at all, so ReadSettingsFile is given a path that does
    // not exist.
    if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // The struct starts from its own defaults, which the rows expect to stay for keys that are
    // absent or fail to parse.
    HardwareSettingsData s;
    ReadSettingsFile(path, s);
    const QString got = QStringList{QString::number(s.baudrate), QString::number(s.databits),
                                    QString::number(s.stopbits), QString::number(s.adc1),
                                    QString::number(s.adc2), QString::number(s.din),
                                    QString::number(s.dout), QString::number(s.aout)}
                            .join(',');
    QCOMPARE(got, expected);
}

void TstSettings::readHardwareSettingsUsesWorkingDirectory()
{
    QTemporaryDir dir;
    QFile f(dir.filePath("brovant.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Hard]\ndout=99\n");
    f.close();
    const QString old = QDir::currentPath();
    // The working directory is changed so the relative file name is found there. It is restored
    // before the comparison, so a failing QCOMPARE does not leave it changed for later tests.
    QVERIFY(QDir::setCurrent(dir.path()));
    ReadHardwareSettings();
    QDir::setCurrent(old);
    // HardwareSettings() returns the settings that ReadHardwareSettings filled; init in the panel
    // test assigns to it as well.
    QCOMPARE(int(HardwareSettings().dout), 99);
}

QTEST_GUILESS_MAIN(TstSettings)
#include "tst_settings.moc"
