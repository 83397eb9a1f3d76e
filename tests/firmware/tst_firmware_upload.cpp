// The firmware upload against a bootloader played on a pseudo-terminal: what the user is told on
// every path, what the board receives, and how the image is cut into flash pages.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

#include "interfacelink.h"
#include "scriptedbootloader.h"
#include "session.h"
#include "upload.h"

// Lets Script be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(ScriptedBootloader::Script)

namespace {
// Page size in bytes; load addresses are word addresses, so they advance by 64 per page.
constexpr int kPage = 128;

// Builds an upper-case Intel HEX record: count, address high and low byte, type, data, then the
// checksum that brings the sum of all bytes to zero modulo 256. Example: no data, address 0, type
// 1 sums to 1, and -1 & 0xFF = 0xFF gives ":00000001FF", the end record used throughout.
QString hexRecord(int address, int type, const QByteArray& data)
{
    QByteArray bytes;
    // The count is one byte, so data must stay below 256 bytes.
    bytes.append(char(data.size()));
    bytes.append(char(address >> 8));
    bytes.append(char(address & 0xFF));
    bytes.append(char(type));
    bytes += data;
    int sum = 0;
    for (char b : bytes)
        sum += uchar(b);
    bytes.append(char(-sum & 0xFF));
    return QStringLiteral(":") + QString::fromLatin1(bytes.toHex().toUpper());
}

// An image of 300 bytes in records of 24 bytes: the records at 120, 240 ... cross page boundaries.
QStringList crossingImage()
{
    // 300 bytes give 13 records starting at 0, 24 … 288, the last one 12 bytes long as mid() stops
    // at the end; the records at 120 and 240 span the borders at 128 and 256, and the image fills
    // three pages.
    QStringList lines;
    QByteArray data;
    // The byte values depend on position, so a byte placed at the wrong address changes a page.
    for (int i = 0; i < 300; ++i)
        data.append(char((i * 7 + 3) & 0xFF));
    for (int at = 0; at < data.size(); at += 24)
        lines << hexRecord(at, 0, data.mid(at, 24));
    lines << QStringLiteral(":00000001FF");
    return lines;
}

QStringList builtInImageFromFile()
{
    // An empty list when the file cannot be opened, which paths() catches with its QVERIFY.
    QFile f(QStringLiteral(BROVANT_FIRMWARE_HEX));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Empty lines are dropped and CR removed, so CR LF and LF files give the same list.
    return QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).replaceInStrings("\r", "");
}

// The image bytes of the data records, each record decoded in full, cut into zero-padded pages.
QList<QByteArray> expectedPages(const QStringList& lines)
{
    // Addresses are not read: data bytes are appended in line order, which matches the flash only
    // for records contiguous from address zero, as those of crossingImage() are.
    QByteArray image;
    for (const QString& line : lines) {
        const QByteArray bytes = QByteArray::fromHex(line.mid(1).toLatin1());
        // Only data records of type 0 count; the end record and lines too short for a record are
        // skipped.
        if (bytes.size() >= 5 && bytes.at(3) == 0)
            image += bytes.mid(4, uchar(bytes.at(0)));
    }
    QList<QByteArray> pages;
    // The last page is padded with zeros: 300 bytes give pages of 128 and 128 bytes, then 44 data
    // bytes and 84 zeros.
    for (int at = 0; at < image.size(); at += kPage)
        pages << image.mid(at, kPage).leftJustified(kPage, '\0');
    return pages;
}
}  // namespace

class TestFirmwareUpload : public QObject {
    Q_OBJECT
private slots:
    void paths_data();
    void paths();
    void builtInImagePages();
    void readHexImage_data();
    void readHexImage();
    void commandLine_data();
    void commandLine();
};

void TestFirmwareUpload::paths_data()
{
    QTest::addColumn<ScriptedBootloader::Script>("script");
    QTest::addColumn<bool>("crossingRecords");  // the 24-byte-record image instead of the built-in one
    QTest::addColumn<QList<bool>>("ctrl");      // Ctrl at the two moments it is sampled
    QTest::addColumn<QStringList>("events");    // %1 stands for the port
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("pagesWritten");      // -1: all pages

    // Event fragments shared by the rows, each prefixed with its hook name as the hooks in paths()
    // record them.
    const QStringList opened{"status:Schnittstelle %1 wird geöffnet...", "log:Schnittstelle geöffnet.",
                             "log:Arduino Reset", "log:Reset OK, Synchronisation..."};
    // The attempt counter counts down from 19; the scripted board answers on the second attempt.
    const QStringList synced{"status:Versuche Synchronisation...(19)", "status:Versuche Synchronisation...(18)",
                             "log:Sychronisiert."};
    const QStringList recognised{"status:Arduino Uno R3 erkannt", "log:Arduino Uno R3 erkannt"};
    const QStringList progMode{"log:Initialisierung  erfolgt", "log:Programmier-Modus eingeschaltet.",
                               "status:Übertragung...", "log:Übertragung..."};
    const QStringList finished{"status:Übertragung beendet. Arduino als Interface bereit.",
                               "log:Übertragung beendet. Arduino als Interface bereit."};
    // The connect hook always returns false, so the uploader tries three times.
    const QStringList connects{"connect", "connect", "connect"};
    const QList<bool> noCtrl{false, false};

    // 19 down to 0 is 20 attempts, all unanswered by the silent board.
    QStringList countdown;
    for (int n = 19; n >= 0; --n)
        countdown << QStringLiteral("status:Versuche Synchronisation...(%1)").arg(n);
    ScriptedBootloader::Script silent;
    silent.silent = true;
    QTest::newRow("nothing answers: 20 attempts, then the failure text")
        << silent << false << noCtrl
        << opened + countdown
               + QStringList{"status:Synchronisation gescheitert. Abbruch.", "log:Synchronisation gescheitert. Abbruch."}
        << int(UploadEnd::SyncFailed) << 0;

    QTest::newRow("answer to the first GET_SYNC: synchronised after two attempts, then all pages")
        << ScriptedBootloader::Script() << false << noCtrl
        << opened + synced + recognised + progMode + finished + connects << int(UploadEnd::Finished) << -1;

    // With Ctrl held the port is shown right after the first status text, which opened.mid(1)
    // skips, and no connect follows the upload.
    QTest::newRow("ctrl held: the port is shown before opening, no connect at the end")
        << ScriptedBootloader::Script() << false << QList<bool>{true, true}
        << QStringList{"status:Schnittstelle %1 wird geöffnet...", "showPort:%1"} + opened.mid(1) + synced
               + recognised + progMode + finished
        << int(UploadEnd::Finished) << -1;

    ScriptedBootloader::Script otherChip;
    // Any signature other than the expected one must stop the upload before programming.
    otherChip.signature = QByteArray("\x1E\x95\x14", 3);
    QTest::newRow("wrong signature") << otherChip << false << noCtrl
                                     << opened + synced + QStringList{"status:Falsche Hardware."}
                                     << int(UploadEnd::WrongHardware) << 0;

    ScriptedBootloader::Script noSetDevice;
    noSetDevice.refuseSetDevice = true;
    QStringList setDeviceFailed = progMode;
    // Only the first programming-mode line changes; a refused SET_DEVICE is logged and the upload
    // continues.
    setDeviceFailed[0] = "log:Initialisierung  gescheitert.";
    QTest::newRow("SET_DEVICE refused: the upload goes on")
        << noSetDevice << false << noCtrl << opened + synced + recognised + setDeviceFailed + finished + connects
        << int(UploadEnd::Finished) << -1;

    ScriptedBootloader::Script noProgMode;
    noProgMode.refuseProgMode = true;
    QTest::newRow("ENTER_PROGMODE refused")
        << noProgMode << false << noCtrl
        << opened + synced + recognised
               + QStringList{"log:Initialisierung  erfolgt", "status:Programmier-Modus-Fehler."}
        << int(UploadEnd::ProgModeFailed) << 0;

    ScriptedBootloader::Script pageRefused;
    // The board refuses once 10 pages are written, so the text reports 10 of 21 and ten pages
    // arrive.
    pageRefused.refusePage = 10;
    QTest::newRow("PROG_PAGE refused half-way")
        << pageRefused << false << noCtrl
        << opened + synced + recognised + progMode
               + QStringList{"status:Übertragung abgebrochen: 10 von 21 Seiten geschrieben.",
                             "log:Übertragung abgebrochen: 10 von 21 Seiten geschrieben."}
        << int(UploadEnd::PageFailed) << 10;

    ScriptedBootloader::Script addressRefused;
    // The first page is written and the second LOAD_ADDRESS refused, so one page of 21 arrives.
    addressRefused.refuseLoadAddress = 1;
    QTest::newRow("LOAD_ADDRESS refused on the second page")
        << addressRefused << false << noCtrl
        << opened + synced + recognised + progMode
               + QStringList{"status:Übertragung abgebrochen: 1 von 21 Seiten geschrieben.",
                             "log:Übertragung abgebrochen: 1 von 21 Seiten geschrieben."}
        << int(UploadEnd::PageFailed) << 1;

    // The texts hold no page count, so the three-page image gives the same events as the built-in
    // one.
    QTest::newRow("records crossing page boundaries are carried over")
        << ScriptedBootloader::Script() << true << noCtrl
        << opened + synced + recognised + progMode + finished + connects << int(UploadEnd::Finished) << -1;
}

void TestFirmwareUpload::paths()
{
    QFETCH(ScriptedBootloader::Script, script);
    QFETCH(bool, crossingRecords);
    QFETCH(QList<bool>, ctrl);
    QFETCH(QStringList, events);
    QFETCH(int, end);
    QFETCH(int, pagesWritten);

    const QStringList image = crossingRecords ? crossingImage() : builtInImageFromFile();
    QVERIFY(!image.isEmpty());
    const QList<QByteArray> pages = expectedPages(image);
    if (!crossingRecords)
        QCOMPARE(pages.size(), 21);  // the counts in the texts above are those of the committed image
    if (pagesWritten < 0)
        pagesWritten = int(pages.size());

    PtyPair pty;
    QVERIFY(pty.isValid());
    // The scripted board answers on the pseudo-terminal pair while UploadFirmware opens its slave
    // name.
    ScriptedBootloader board(pty, script);

    Session session;
    QStringList got;
    UploadHooks hooks;
    hooks.status = [&got](const QString& t) { got << "status:" + t; };
    hooks.log = [&got](const QString& t) { got << "log:" + t; };
    // Each call takes the next sample in order; once the list is used up the answer is false.
    hooks.ctrlHeld = [&ctrl] { return ctrl.isEmpty() ? false : ctrl.takeFirst(); };
    hooks.showPort = [&got, &session](const QString& p) {
        got << "showPort:" + p;
        // A failure here only returns from the lambda but is still recorded for the test.
        QVERIFY(!session.link().IsPortOpen());  // shown before the port is opened
    };
    hooks.connect = [&got] {
        got << "connect";
        return false;
    };
    const UploadResult result = UploadFirmware(session.link(), pty.slaveName(), image, hooks);
    // The board is stopped before its records are compared, so they no longer change.
    board.stop();

    // The port placeholder is replaced by the slave name before comparing.
    QCOMPARE(got, events.replaceInStrings("%1", pty.slaveName()));
    QCOMPARE(int(result.end), end);
    QCOMPARE(result.pagesWritten, pagesWritten);
    QCOMPARE(result.pageCount, int(pages.size()));
    // The uploader closes the port on every path, success or failure.
    QVERIFY(!session.link().IsPortOpen());
    QVERIFY(ctrl.isEmpty() || end != int(UploadEnd::Finished));  // both Ctrl samples were taken

    // The board received the pages in order, at word addresses 64 apart, each in full.
    QCOMPARE(board.pages, pages.mid(0, pagesWritten));
    QList<int> addresses;
    // Expected word addresses 0, 64, 128 …: page index times 128 bytes, halved.
    for (int i = 0; i < board.loadAddresses.size(); ++i)
        addresses << i * kPage / 2;
    QCOMPARE(board.loadAddresses, addresses);
    const bool finished = end == int(UploadEnd::Finished);
    // Programming mode is left only on a finished upload.
    QCOMPARE(board.leftProgMode, finished);
    if (finished) {
        QCOMPARE(board.loadAddresses.size(), pages.size());
        // A finished upload needed exactly the two sync requests of the expected events.
        QCOMPARE(board.syncRequests, 2);
    }
}

void TestFirmwareUpload::builtInImagePages()
{
    // The built-in table gives its pages from the table itself: word addresses 0 to 64 * (n - 1),
    // the last page filled up with zeros.
    const QList<QByteArray> pages = FirmwarePages(BuiltInFirmwareLines());
    QCOMPARE(pages, expectedPages(builtInImageFromFile()));
    // The page cutting must carry records over page borders: 300 bytes in three pages.
    QCOMPARE(FirmwarePages(crossingImage()), expectedPages(crossingImage()));
    QCOMPARE(FirmwarePages(crossingImage()).size(), 3);
}

void TestFirmwareUpload::readHexImage_data()
{
    QTest::addColumn<QByteArray>("text");
    // An empty error means the text must be accepted; otherwise the message must end with it.
    QTest::addColumn<QString>("error");  // empty: accepted; else the end of the message

    const QByteArray good = crossingImage().join("\r\n").toLatin1() + "\r\n";
    QTest::newRow("records across page boundaries, CR LF") << good << QString();
    QTest::newRow("lower-case digits, no line end at the end")
        << QByteArray(":0400000001020304F2\n:00000001ff") << QString();
    // The record accepted in the row above with its checksum raised by one.
    QTest::newRow("bad checksum") << QByteArray(":0400000001020304F3\n:00000001FF\n")
                                  << QString("Zeile 1: falsche Prüfsumme");
    // The count says five data bytes but only four follow.
    QTest::newRow("count does not match the digits")
        << QByteArray(":0500000001020304F2\n:00000001FF\n") << QString("Zeile 1: kein gültiger Intel-HEX-Datensatz");
    QTest::newRow("not a record") << QByteArray("PROGRAMM\n") << QString("Zeile 1: kein gültiger Intel-HEX-Datensatz");
    // Four bytes at address 0 end at 4, so a record at 8 leaves a gap.
    QTest::newRow("gap between records")
        << (hexRecord(0, 0, "abcd") + "\n" + hexRecord(8, 0, "efgh") + "\n:00000001FF\n").toLatin1()
        << QString("Zeile 2: Adresse 0x0008 schließt nicht lückenlos an 0x0004 an");
    QTest::newRow("extended address record")
        << (hexRecord(0, 4, QByteArray(2, '\0')) + "\n:00000001FF\n").toLatin1()
        << QString("Zeile 1: Datensatztyp 04 wird nicht unterstützt (nur Daten und Dateiende)");
    QTest::newRow("no end record") << (hexRecord(0, 0, "abcd") + "\n").toLatin1()
                                   << QString("der Dateiende-Datensatz fehlt");
    QTest::newRow("data after the end record")
        << (":00000001FF\n" + hexRecord(0, 0, "abcd") + "\n").toLatin1()
        << QString("Zeile 2: Daten nach dem Dateiende-Datensatz");
}

void TestFirmwareUpload::readHexImage()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath("image.hex");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();

    QStringList lines;
    QString message;
    // On success lines receives the records; on failure message starts with the path and names the
    // fault.
    const bool ok = ReadHexImage(path, &lines, &message);
    QVERIFY2(ok == error.isEmpty(), qPrintable(message));
    if (ok) {
        // Each record starts with one colon, so an accepted file yields one line per record, the
        // end record included.
        QCOMPARE(lines.size(), text.count(':'));
        return;
    }
    QVERIFY2(message.startsWith(path) && message.endsWith(error), qPrintable(message));
}

void TestFirmwareUpload::commandLine_data()
{
    QTest::addColumn<ScriptedBootloader::Script>("script");
    // PORT and IMAGE are placeholders replaced in commandLine() before the tool starts.
    QTest::addColumn<QStringList>("args");    // PORT: the bootloader's port; IMAGE: the crossing image
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("tail");    // the last lines of standard output; %1: the port
    QTest::addColumn<QString>("err");         // a text standard error must contain
    QTest::addColumn<int>("pages");           // pages the board received

    const ScriptedBootloader::Script board;
    const QString finished = "log: Übertragung beendet. Arduino als Interface bereit.";
    const QString unknown = "status:  Hardware an %1 nicht erkannt, nur Simulationswerte.";
    // The built-in image is 21 pages; the crossing image gives 3.
    QTest::newRow("finished, no connect") << board << QStringList{"PORT", "--no-connect"} << 0
                                          << QStringList{finished} << QString() << 21;
    QTest::newRow("own image across page boundaries") << board << QStringList{"--image", "IMAGE", "PORT", "--no-connect"}
                                                      << 0 << QStringList{finished} << QString() << 3;
    // The bootloader stays: no firmware answers the three connects.
    QTest::newRow("finished, the board does not answer")
        << board << QStringList{"PORT"} << 1 << QStringList{finished, unknown, unknown, unknown} << QString() << 21;
    ScriptedBootloader::Script refused;
    refused.refusePage = 4;
    QTest::newRow("broke off part-way")
        << refused << QStringList{"PORT"} << 1
        << QStringList{"status: Übertragung abgebrochen: 4 von 21 Seiten geschrieben.",
                       "log: Übertragung abgebrochen: 4 von 21 Seiten geschrieben."}
        << QString() << 4;
    ScriptedBootloader::Script otherChip;
    otherChip.signature = QByteArray("\x1E\x95\x14", 3);
    QTest::newRow("wrong chip") << otherChip << QStringList{"PORT"} << 1 << QStringList{"status: Falsche Hardware."}
                                << QString() << 0;
    // A port that cannot be opened reports an interface error on standard output and names the
    // port on standard error.
    QTest::newRow("port cannot be opened")
        << board << QStringList{"/dev/brovant-no-such-port"} << 1
        << QStringList{"status: Schnittstelle /dev/brovant-no-such-port wird geöffnet...", "status: Schnittstellen-Fehler!"}
        << QString("/dev/brovant-no-such-port") << 0;
    QTest::newRow("image file missing") << board << QStringList{"PORT", "--image", "/nonexistent/x.hex"} << 1
                                        << QStringList{} << QString("/nonexistent/x.hex") << 0;
    // Usage errors exit with 2 and mention "Aufruf" on standard error without touching the board.
    QTest::newRow("no port") << board << QStringList{"--no-connect"} << 2 << QStringList{} << QString("Aufruf") << 0;
    QTest::newRow("unknown option") << board << QStringList{"PORT", "--fast"} << 2 << QStringList{}
                                    << QString("Aufruf") << 0;
    QTest::newRow("--image without file") << board << QStringList{"PORT", "--image"} << 2 << QStringList{}
                                          << QString("Aufruf") << 0;
}

void TestFirmwareUpload::commandLine()
{
    QFETCH(ScriptedBootloader::Script, script);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QStringList, tail);
    QFETCH(QString, err);
    QFETCH(int, pages);

    PtyPair pty;
    QVERIFY(pty.isValid());
    // The temporary folder is both the working folder of the tool and the place of the crossing
    // image.
    QTemporaryDir dir;
    QFile image(dir.filePath("crossing.hex"));
    QVERIFY(image.open(QIODevice::WriteOnly));
    image.write(crossingImage().join("\r\n").toLatin1() + "\r\n");
    image.close();
    // The expected first status line names the port: the pseudo-terminal for PORT rows, otherwise
    // the first argument starting with /dev/, or empty when there is none.
    const QString port = args.contains("PORT") ? pty.slaveName() : args.filter(QRegularExpression("^/dev/")).value(0);
    // Only arguments that are exactly a placeholder are replaced.
    args.replaceInStrings(QRegularExpression("^PORT$"), pty.slaveName());
    args.replaceInStrings(QRegularExpression("^IMAGE$"), image.fileName());

    ScriptedBootloader board(pty, script);
    QProcess cli;
    cli.setWorkingDirectory(dir.path());
    cli.start(QStringLiteral(BROVANT_CLI_PATH), QStringList{"upload"} + args);
    // A tool that hangs fails the test after 60 s.
    QVERIFY(cli.waitForFinished(60000));
    board.stop();
    const QStringList out = QString::fromUtf8(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    const QString stdErr = QString::fromUtf8(cli.readAllStandardError());
    QVERIFY2(cli.exitCode() == exitCode, qPrintable(out.join('\n') + '\n' + stdErr));
    // Compares the last tail.size() lines; an empty tail compares nothing.
    QCOMPARE(out.mid(out.size() - tail.size()), tail.replaceInStrings("%1", pty.slaveName()));
    // Whenever the tool printed anything, its first line announces the opening of the port.
    if (!out.isEmpty())
        QCOMPARE(out.first(), "status: Schnittstelle " + port + " wird geöffnet...");
    // An empty err is contained in any text, so those rows do not check standard error.
    QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
    // The number of pages the board received, zero when the tool stopped before programming.
    QCOMPARE(board.pages.size(), pages);
}

QTEST_GUILESS_MAIN(TestFirmwareUpload)
#include "tst_firmware_upload.moc"
