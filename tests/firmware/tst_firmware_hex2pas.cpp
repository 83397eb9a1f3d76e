// The hex-to-source tool: exact output bytes for given inputs, and the command line front end.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "firmwarelines.h"
#include "hex2pas.h"

namespace {
const QByteArray kRec1 = ":100000000C9462000C948A000C948A000C948A0070";
const QByteArray kRec2 = ":100010000C948A000C948A000C948A000C948A0038";
const QByteArray kEnd = ":00000001FF";

// The first two records of an image and its end record.
const QByteArray kExampleOut = "Const lines: Array[0..2] of String = (\r\n"
                               "'" + kRec1 + "',\r\n"
                               "'" + kRec2 + "',\r\n"
                               "'" + kEnd + "');\r\n";

// True only when the file opens and every byte is written, so a short write fails the QVERIFY that
// sets up a test.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A failed open gives this marker instead of an empty array, so a comparison failure shows that
// the file could not be read.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}
}  // namespace

class TestHex2Pas : public QObject {
    Q_OBJECT
private slots:
    void source_data();
    void source();
    void builtInImage();

    void cliReplacesOutputNextToInput();
    void cliUnreadableInput_data();
    void cliUnreadableInput();
    void cliUnwritableOutput();
    void cliUsage();

private:
    // exitCode stays -1 after a timeout or a crash, so no test that expects 0, 1 or 2 can pass by
    // accident.
    struct CliResult {
        int exitCode = -1;
        QByteArray out, err;
    };
    CliResult runCli(const QStringList& args, const QString& workDir);
};

// Each row pairs raw input bytes with the exact expected output: LF, CR LF, mixed and missing
// final line ends all give the same text, the output always uses CR LF, and the upper bound is the
// line count minus one.
void TestHex2Pas::source_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("three records, CR LF") << QByteArray(kRec1 + "\r\n" + kRec2 + "\r\n" + kEnd + "\r\n") << kExampleOut;
    QTest::newRow("three records, LF") << QByteArray(kRec1 + "\n" + kRec2 + "\n" + kEnd + "\n") << kExampleOut;
    QTest::newRow("last line without line end") << QByteArray(kRec1 + "\r\n" + kRec2 + "\r\n" + kEnd) << kExampleOut;
    QTest::newRow("mixed line ends") << QByteArray(kRec1 + "\n" + kRec2 + "\r\n" + kEnd) << kExampleOut;
    // With no lines the bound is 0 - 1 = -1 and there is no element to close, so only the header
    // is written.
    QTest::newRow("empty input: header only, bound -1")
        << QByteArray() << QByteArray("Const lines: Array[0..-1] of String = (\r\n");
    QTest::newRow("one line") << QByteArray(kEnd + "\n")
                              << QByteArray("Const lines: Array[0..0] of String = (\r\n'" + kEnd + "');\r\n");
    // A lone CR LF ends one empty line, giving one element '', while fully empty input gives none.
    QTest::newRow("one empty line") << QByteArray("\r\n")
                                    << QByteArray("Const lines: Array[0..0] of String = (\r\n'');\r\n");
    // The blank line between the records counts as an element: three lines, bound 2.
    QTest::newRow("empty line inside is kept")
        << QByteArray(kRec1 + "\n\n" + kEnd + "\n")
        << QByteArray("Const lines: Array[0..2] of String = (\r\n'" + kRec1 + "',\r\n'',\r\n'" + kEnd + "');\r\n");
    // Leading spaces, the tab, the trailing space and the quotes stay as they are; only the LF is
    // removed.
    QTest::newRow("no trimming, no escaping")
        << QByteArray("  :00 'x'\t \n")
        << QByteArray("Const lines: Array[0..0] of String = (\r\n'  :00 'x'\t ');\r\n");
    // Ten copies of the first record plus the end record without a line end make eleven lines,
    // bound 10, so the bound must be written with all its digits.
    QTest::newRow("eleven lines: two-digit bound")
        << QByteArray(QByteArray(kRec1 + "\n").repeated(10) + kEnd)
        << QByteArray("Const lines: Array[0..10] of String = (\r\n" + QByteArray("'" + kRec1 + "',\r\n").repeated(10)
                      + "'" + kEnd + "');\r\n");
}

void TestHex2Pas::source()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QCOMPARE(hexToSource(input), output);
}

// The built-in image turned back into source: one element per table line, the last closing it.
void TestHex2Pas::builtInImage()
{
    QByteArray hex;
    for (int i = 0; i < FirmwareLineCount; ++i)
        hex += QByteArray(FirmwareLines[i]) + "\r\n";
    // Splitting on LF alone leaves the CR at the end of each piece, which the expected lines below
    // include.
    const QList<QByteArray> lines = hexToSource(hex).split('\n');
    QCOMPARE(lines.size(), FirmwareLineCount + 2);  // header, N lines, and the empty rest after the last CR LF
    QCOMPARE(lines.first(), "Const lines: Array[0.." + QByteArray::number(FirmwareLineCount - 1) + "] of String = (\r");
    for (int i = 0; i < FirmwareLineCount; ++i) {
        // Every element but the last ends with a comma; the last one closes the array.
        const QByteArray end = i < FirmwareLineCount - 1 ? "'," : "');";
        QCOMPARE(lines.at(i + 1), "'" + QByteArray(FirmwareLines[i]) + end + "\r");
    }
    QVERIFY(lines.last().isEmpty());
}

// Runs the command line tool with the hex2pas subcommand in workDir; after 60 s it kills the
// process and waits for it, returning the default result with exit code -1 and no output.
TestHex2Pas::CliResult TestHex2Pas::runCli(const QStringList& args, const QString& workDir)
{
    CliResult r;
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.start(QStringLiteral(BROVANT_CLI_PATH), QStringList { QStringLiteral("hex2pas") } + args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // A crash gives -1 here rather than whatever exitCode() reports for it.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// x.hex gives x.hex.pas in the same folder; an older, longer x.hex.pas is replaced entirely.
void TestHex2Pas::cliReplacesOutputNextToInput()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    const QString in = dir.filePath("sub/x.hex");
    QVERIFY(writeFile(in, kRec1 + "\n" + kRec2 + "\n" + kEnd + "\n"));
    // The old output is 4000 bytes, longer than the new one, so any leftover 'z' after the new
    // text would show that the file was not truncated.
    QVERIFY(writeFile(in + ".pas", QByteArray(4000, 'z')));

    // Relative to the working directory, as a user would type it.
    const CliResult r = runCli({ QStringLiteral("sub/x.hex") }, dir.path());
    QCOMPARE(r.exitCode, 0);
    // Standard error is shown as the failure message when it is not empty.
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    QCOMPARE(readFile(in + ".pas"), kExampleOut);
}

void TestHex2Pas::cliUnreadableInput_data()
{
    // Two inputs that cannot be read as a file: a name that does not exist and a folder.
    QTest::addColumn<QString>("input");
    QTest::newRow("missing file") << QStringLiteral("missing.hex");
    QTest::newRow("a folder") << QStringLiteral("folder.hex");
}

void TestHex2Pas::cliUnreadableInput()
{
    QFETCH(QString, input);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder is created for both rows; the missing-file row simply does not use it.
    QVERIFY(QDir(dir.path()).mkdir("folder.hex"));

    const CliResult r = runCli({ input }, dir.path());
    // Exit code 1 marks a file error; the message must name the input, standard output stays empty
    // and no output file is created.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(input.toUtf8()), r.err.constData());
    QVERIFY(r.out.isEmpty());
    QVERIFY(!QFile::exists(dir.filePath(input + ".pas")));
}

// The output name is taken by a folder: nothing can be written there, whoever runs the test.
void TestHex2Pas::cliUnwritableOutput()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath("x.hex"), kEnd + "\n"));
    QVERIFY(QDir(dir.path()).mkdir("x.hex.pas"));

    const CliResult r = runCli({ QStringLiteral("x.hex") }, dir.path());
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("x.hex.pas"), r.err.constData());
    // The tool must leave the folder in place rather than remove it to write its file.
    QVERIFY(QFileInfo(dir.filePath("x.hex.pas")).isDir());
    QCOMPARE(readFile(dir.filePath("x.hex")), kEnd + "\n");  // the input is untouched
}

// No argument and two arguments are both usage errors with exit code 2, distinct from the 1 of
// file errors.
void TestHex2Pas::cliUsage()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(runCli({}, dir.path()).exitCode, 2);
    QCOMPARE(runCli({ QStringLiteral("a.hex"), QStringLiteral("b.hex") }, dir.path()).exitCode, 2);
}

QTEST_GUILESS_MAIN(TestHex2Pas)
#include "tst_firmware_hex2pas.moc"
