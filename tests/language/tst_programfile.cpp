/*
 * Tests reading and writing of program files through ReadProgramFile, WriteProgramFile and
 * ProgramFileBytes. The read cases write raw bytes into m_dir through writeFile, then compare the
 * returned status and lines. The pipe cases feed a named pipe from a writer thread and check that
 * the reader stops on its own, within a time bound, on input that is endless or stalled. The write
 * cases check the exact bytes of a saved file and that a read-write round trip reproduces them.
 * They also check that a save failing under a FileSizeLimit leaves the earlier file as it was,
 * with no stray files beside it.
 */
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <fcntl.h>
#include "filesizelimit.h"
#include "programfile.h"

using Lines = QList<QByteArray>;

class TstProgramFile : public QObject {
    Q_OBJECT
private slots:
    // If the temporary directory could not be made, QtTest stops the run here instead of letting
    // every later slot write into an invalid path.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void read_data();
    void read();
    void missingFileCannotBeRead();
    void endlessPipe_data();
    void endlessPipe();
    void slowWriterRefusedAtOnce();
    void initialProgramBytes();
    void roundTripKeepsBytes();
    void failedSaveKeepsOldFile();

private:
    // Returns the full path of the written file, or an empty string when opening fails or fewer
    // than data.size() bytes are written; callers check for the empty path.
    QString writeFile(const QString& name, const QByteArray& data);
    // Removed with its contents when the test object is destroyed, so files from one run never
    // reach the next; every slot shares it, so each uses its own file name.
    QTemporaryDir m_dir;
};

namespace {
// The exact header WriteProgramFile emits: 9 CR LF-ended lines, which together with the 3 lines of
// kInitial give the 12 pairs counted in initialProgramBytes.
const QByteArray kHeader = "[DoIt]\r\nDatei=\r\nDatum=\r\nKlasse=\r\nInfo=\r\nDelay=0\r\nVersion=1.10\r\n"
                           "Autor=Vedrak\r\nLine=10\r\n";
// Used both as write input and as expected read result; its middle line starts with a blank, which
// the reader must keep.
const Lines kInitial{"PROGRAMM", " Schreibe Hallo Welt, Analog A = A-Eingang", "ENDE."};
}  // namespace

QString TstProgramFile::writeFile(const QString& name, const QByteArray& data)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        return {};
    return path;
}

void TstProgramFile::read_data()
{
    QTest::addColumn<QByteArray>("data");
    // Statuses are stored and compared as int, so a failing row prints the number.
    QTest::addColumn<int>("status");
    QTest::addColumn<Lines>("lines");
    QTest::newRow("saved initial program")
        << kHeader + "PROGRAMM\r\n Schreibe Hallo Welt, Analog A = A-Eingang\r\nENDE.\r\n"
        << int(ProgramFileContents::Loaded) << kInitial;
    // Only lines from the exact PROGRAMM line on are returned: header keys and a line such as
    // "PROGRAMM.X" are skipped.
    QTest::newRow("other header keys are dropped")
        << QByteArray("[DoIt]\r\nFoo=1\r\nBar=2\r\nPROGRAMM.X\r\nPROGRAMM\r\nENDE.\r\n") << int(ProgramFileContents::Loaded)
        << Lines{"PROGRAMM", "ENDE."};
    QTest::newRow("no header keys") << QByteArray("[DoIt]\r\nPROGRAMM\r\nENDE.\r\n") << int(ProgramFileContents::Loaded)
                                    << Lines{"PROGRAMM", "ENDE."};
    QTest::newRow("line feeds only") << QByteArray("[DoIt]\nPROGRAMM\n\tZahl + 1\nENDE.\n")
                                     << int(ProgramFileContents::Loaded) << Lines{"PROGRAMM", "\tZahl + 1", "ENDE."};
    // A line may end with CR LF, LF or CR, and a missing final break still ends the last line; a
    // file starting with "[Do" counts as a program file, while "[D" followed by a break does not
    // (see the split-marker row).
    QTest::newRow("carriage returns only, no final break")
        << QByteArray("[Do\rPROGRAMM\rENDE.") << int(ProgramFileContents::Loaded) << Lines{"PROGRAMM", "ENDE."};
    // Lines after ENDE. and empty lines are kept; the closing CR LF CR LF yields one final empty
    // line, not two.
    QTest::newRow("TABs, umlauts, empty lines and lines after ENDE. stay")
        << QByteArray("[DoIt]\r\nPROGRAMM\r\n \t\tAusg\xc3\xa4nge = 5\r\n\r\nENDE.\r\n Zahl + 1\r\n\r\n")
        << int(ProgramFileContents::Loaded)
        << Lines{"PROGRAMM", " \t\tAusg\xc3\xa4nge = 5", "", "ENDE.", " Zahl + 1", ""};
    // Bytes are not decoded, so bytes that are not UTF-8 come back unchanged.
    QTest::newRow("Latin-1 bytes stay as they are")
        << QByteArray("[DoIt]\r\nPROGRAMM\r\n Schreibe Gr\xfc\xdf" "e\r\nENDE.\r\n") << int(ProgramFileContents::Loaded)
        << Lines{"PROGRAMM", " Schreibe Gr\xfc\xdf" "e", "ENDE."};
    QTest::newRow("U+FEFF in front of a Schreibe text stays")
        << QByteArray("[DoIt]\r\nPROGRAMM\r\n Schreibe \xef\xbb\xbfHallo\r\nENDE.\r\n") << int(ProgramFileContents::Loaded)
        << Lines{"PROGRAMM", " Schreibe \xef\xbb\xbfHallo", "ENDE."};
    // With bytes in front of PROGRAMM the file is a program file without a program line:
    // NoProgramLine and no lines.
    QTest::newRow("U+FEFF before PROGRAMM is no PROGRAMM line")
        << QByteArray("[DoIt]\r\n\xef\xbb\xbfPROGRAMM\r\nENDE.\r\n") << int(ProgramFileContents::NoProgramLine) << Lines{};
    // The marker must start at the very first byte; a leading blank or a byte-order mark makes the
    // file NotProgramFile.
    QTest::newRow("blank before the marker") << QByteArray(" [DoIt]\r\nPROGRAMM\r\n")
                                             << int(ProgramFileContents::NotProgramFile) << Lines{};
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf[DoIt]\r\nPROGRAMM\r\n")
                                     << int(ProgramFileContents::NotProgramFile) << Lines{};
    QTest::newRow("Intel HEX file") << QByteArray(":100000000C9434000C943E000C943E000C943E0082\r\n")
                                    << int(ProgramFileContents::NotProgramFile) << Lines{};
    QTest::newRow("marker split by a line break") << QByteArray("[D\r\noIt]\r\nPROGRAMM\r\n")
                                                  << int(ProgramFileContents::NotProgramFile) << Lines{};
    // An empty file has no marker, so it is NotProgramFile rather than NoProgramLine.
    QTest::newRow("empty file") << QByteArray() << int(ProgramFileContents::NotProgramFile) << Lines{};
    // The trailing blank makes the line differ from PROGRAMM: the match is on the whole line.
    QTest::newRow("marker but no PROGRAMM line")
        << QByteArray("[DoIt]\r\nPROGRAMM \r\nENDE.\r\n") << int(ProgramFileContents::NoProgramLine) << Lines{};
}

void TstProgramFile::read()
{
    QFETCH(QByteArray, data);
    QFETCH(int, status);
    QFETCH(Lines, lines);
    // The data tag becomes the file name, so each row writes a file of its own.
    const QString path = writeFile(QString(QTest::currentDataTag()) + ".brv", data);
    QVERIFY(!path.isEmpty());
    const ProgramFileContents c = ReadProgramFile(path);
    QCOMPARE(int(c.status), status);
    QCOMPARE(c.lines, lines);
}

void TstProgramFile::missingFileCannotBeRead()
{
    // A path that does not exist gives CannotRead with an error text, unlike the statuses that
    // come from file contents.
    const ProgramFileContents c = ReadProgramFile(m_dir.filePath("missing.brv"));
    QCOMPARE(c.status, ProgramFileContents::CannotRead);
    QVERIFY(!c.error.isEmpty());
    QVERIFY(c.lines.isEmpty());
}

// A pipe that never ends: a non-program is refused after its first bytes, and one that starts
// like a program file is refused once it passes the size limit, instead of filling the memory.
void TstProgramFile::endlessPipe_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<int>("status");
    // These bytes cannot begin the marker, so the reader can refuse after its first read.
    QTest::newRow("picture-like data") << QByteArray("\x89PNG\r\n\x1a\n") << int(ProgramFileContents::NotProgramFile);
    // This start is a valid beginning, so only the size limit can end the read, giving CannotRead.
    QTest::newRow("starts with the marker") << QByteArray("[DoIt]\r\nPROGRAMM\r\n")
                                            << int(ProgramFileContents::CannotRead);
}

void TstProgramFile::endlessPipe()
{
    QFETCH(QByteArray, start);
    QFETCH(int, status);
    const QString path = m_dir.filePath(QStringLiteral("pipe-%1").arg(QTest::currentDataTag()));
    // The writer's open blocks until ReadProgramFile opens the pipe for reading, so the two meet
    // through the FIFO.
    QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    // Writing to a pipe whose reader has closed raises SIGPIPE, which would end the test process;
    // ignored, the write fails instead and the writer's loop stops.
    std::signal(SIGPIPE, SIG_IGN);
    std::thread writer([&] {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
        if (fd < 0)
            return;
        const QByteArray filler(4096, 'x');
        // The start bytes go out first in one write, then 4096-byte blocks follow until a write
        // fails.
        if (::write(fd, start.constData(), size_t(start.size())) == start.size()) {
            while (::write(fd, filler.constData(), size_t(filler.size())) > 0) {
            }
        }
        ::close(fd);  // the reader has gone: the write failed
    });
    QElapsedTimer t;
    t.start();
    const ProgramFileContents c = ReadProgramFile(path);
    const qint64 ms = t.elapsed();
    // Joined only after the read, because the writer stops only once the reader has closed its
    // end.
    writer.join();
    QCOMPARE(int(c.status), status);
    // The 10-second bound shows the reader gave up on its own rather than waiting for an end that
    // never comes.
    QVERIFY2(ms < 10000, qPrintable(QString::number(ms)));
}

// A writer that sends one line and then pauses, its end of the pipe still open: the line is no
// program file's first line, and the reader says so without waiting for more.
void TstProgramFile::slowWriterRefusedAtOnce()
{
    const QString path = m_dir.filePath(QStringLiteral("slow-pipe"));
    QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    std::signal(SIGPIPE, SIG_IGN);
    // Set once the read returns, so the writer ends its pause early instead of sleeping the full 5
    // s.
    std::atomic<bool> readerDone{false};
    std::thread writer([&] {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
        if (fd < 0)
            return;
        const QByteArray line("kein Programm\r\n");
        if (::write(fd, line.constData(), size_t(line.size())) == line.size()) {
            // 100 pauses of 50 ms make the 5 s; the pipe stays open all that time, so a reader
            // waiting for end of file would take about 5 s.
            for (int i = 0; i < 100 && !readerDone; ++i)  // pauses up to 5 s
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::close(fd);
    });
    QElapsedTimer t;
    t.start();
    const ProgramFileContents c = ReadProgramFile(path);
    const qint64 ms = t.elapsed();
    readerDone = true;
    writer.join();
    QCOMPARE(int(c.status), int(ProgramFileContents::NotProgramFile));
    // 2000 ms is well below the writer's pause, so passing shows the first line alone decided
    // NotProgramFile.
    QVERIFY2(ms < 2000, qPrintable(QString::number(ms)));
}

void TstProgramFile::initialProgramBytes()
{
    const QString path = m_dir.filePath("initial.brv");
    QString error;
    QVERIFY(WriteProgramFile(path, kInitial, &error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QCOMPARE(bytes, kHeader + "PROGRAMM\r\n Schreibe Hallo Welt, Analog A = A-Eingang\r\nENDE.\r\n");
    // 9 header lines plus 3 program lines: every line, the last included, ends with CR LF.
    QCOMPARE(bytes.count("\r\n"), 12);
    QCOMPARE(ReadProgramFile(path).lines, kInitial);
}

void TstProgramFile::roundTripKeepsBytes()
{
    // Mixes nesting TABs, UTF-8 and non-UTF-8 bytes, a U+FEFF sequence and a line after ENDE.,
    // none of which a write followed by a read may change.
    const Lines program{"PROGRAMM",
                        " Wiederhole",
                        " \tWenn Eingang 3 = I Dann",
                        " \t\tAusg\xc3\xa4nge = OIOI",
                        " \tSonst",
                        " \t\tSchreibe \xef\xbb\xbf" "Gr\xfc\xdf" "e \xff",
                        " \tEndeWenn",
                        " Bis Durchl\xc3\xa4" "ufe > 10",
                        "ENDE.",
                        " nach dem Ende"};
    const QString path = m_dir.filePath("nested.brv");
    QString error;
    QVERIFY(WriteProgramFile(path, program, &error));
    const ProgramFileContents c = ReadProgramFile(path);
    QCOMPARE(c.status, ProgramFileContents::Loaded);
    QCOMPARE(c.lines, program);
    // Saving the lines that were read must give exactly ProgramFileBytes(program), so the saved
    // bytes depend only on the lines.
    QVERIFY(WriteProgramFile(path, c.lines, &error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), ProgramFileBytes(program));
}

// The file-size limit makes the write fail after its first bytes, as a full disk would.
void TstProgramFile::failedSaveKeepsOldFile()
{
    const QString path = m_dir.filePath("keep.brv");
    QString error;
    QVERIFY(WriteProgramFile(path, kInitial, &error));
    const QByteArray before = ProgramFileBytes(kInitial);
    Lines big{"PROGRAMM"};
    // 200 lines of about 70 bytes make some 14 KB, far over the 1024-byte limit below.
    for (int i = 0; i < 200; ++i)
        big.append(" Schreibe eine lange Zeile, damit die Datei groesser wird als erlaubt");
    big.append("ENDE.");

    bool saved = true;
    {
        // Scoped so that the limit is lifted again before the checks reopen and read the file.
        const FileSizeLimit limit(1024);
        QVERIFY(limit.active());
        saved = WriteProgramFile(path, big, &error);
    }

    QVERIFY(!saved);
    QVERIFY(!error.isEmpty());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    // Only keep.brv remains: no temporary or partial file with that prefix is left beside it.
    QCOMPARE(QDir(m_dir.path()).entryList({"keep.brv*"}, QDir::Files), QStringList{"keep.brv"});
}

QTEST_APPLESS_MAIN(TstProgramFile)
#include "tst_programfile.moc"
