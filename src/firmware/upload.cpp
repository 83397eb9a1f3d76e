#include "upload.h"
#include <QFile>
#include <QThread>
#include <cctype>
#include "firmwarelines.h"
#include "interfacelink.h"
#include "portfailure.h"
#include "stk500.h"

namespace {
constexpr int kBaud = 115200;
constexpr int kSyncAttempts = 20;
constexpr int kConnects = 3;

// The fixed pauses of the procedure, in milliseconds.
constexpr int kAfterOpeningStatusMs = 100;
constexpr int kResetLowMs = 250;      // DTR and RTS off: the board's reset line is released ...
constexpr int kResetSettleMs = 50;    // ... and pulled low again, which resets it into the bootloader
constexpr int kBeforePageEndMs = 1;   // before the CRC_EOP of a page
constexpr int kAfterConnectMs = 100;

void sendBytes(InterfaceLink& link, const QByteArray& bytes)
{
    for (char b : bytes)
        link.SendByte(uint8_t(b));
}

enum class FirstReplyByte { MustBeInSync, Ignored };

// Sends a command with its CRC_EOP and reads the reply, which must be INSYNC then OK. A page's
// block goes one byte at a time, each followed by a zero-length sleep, with a millisecond before
// the CRC_EOP. With a first byte that must be INSYNC and is not, the second is not waited for.
bool command(InterfaceLink& link, const QByteArray& head, const QByteArray& block = {},
             FirstReplyByte first = FirstReplyByte::MustBeInSync)
{
    sendBytes(link, head);
    if (!block.isEmpty()) {
        for (char b : block) {
            link.SendByte(uint8_t(b));
            QThread::yieldCurrentThread();
        }
        QThread::msleep(kBeforePageEndMs);
    }
    link.SendByte(Stk500::CRC_EOP);
    const int32_t r = link.ReceiveByte();
    if (first == FirstReplyByte::MustBeInSync && r != Stk500::INSYNC)
        return false;
    return link.ReceiveByte() == Stk500::OK;
}

QByteArray bytesOf(std::initializer_list<uint8_t> values)
{
    QByteArray b;
    for (uint8_t v : values)
        b.append(char(v));
    return b;
}

// Byte count and data of one Intel HEX line: count at characters 2-3, data from character 10.
QByteArray recordData(const QString& line)
{
    const QByteArray text = line.toLatin1();
    const QByteArray countByte = QByteArray::fromHex(text.mid(1, 2));
    const int count = countByte.isEmpty() ? 0 : uchar(countByte.at(0));
    return QByteArray::fromHex(text.mid(9, 2 * count));
}
}  // namespace

QStringList BuiltInFirmwareLines()
{
    QStringList lines;
    for (int i = 0; i < FirmwareLineCount; ++i)
        lines << QString::fromLatin1(FirmwareLines[i]);
    return lines;
}

QList<QByteArray> FirmwarePages(const QStringList& hexLines)
{
    QByteArray image;
    for (const QString& line : hexLines)
        image += recordData(line);
    QList<QByteArray> pages;
    for (qsizetype at = 0; at < image.size(); at += Stk500::PAGE_SIZE) {
        QByteArray page = image.mid(at, Stk500::PAGE_SIZE);
        page.append(Stk500::PAGE_SIZE - page.size(), '\0');
        pages << page;
    }
    return pages;
}

bool ReadHexImage(const QString& path, QStringList* lines, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Die Datei %1 lässt sich nicht lesen: %2").arg(path, file.errorString());
        return false;
    }
    lines->clear();
    int address = 0;  // where the next data record must start
    bool ended = false;
    int number = 0;
    const QList<QByteArray> text = file.readAll().split('\n');
    for (QByteArray line : text) {
        ++number;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const QString where = QStringLiteral("%1, Zeile %2").arg(path).arg(number);
        if (ended) {
            *error = where + QStringLiteral(": Daten nach dem Dateiende-Datensatz");
            return false;
        }
        bool wellFormed = line.size() >= 11 && line.at(0) == ':' && line.size() % 2 == 1;
        for (qsizetype i = 1; wellFormed && i < line.size(); ++i)
            wellFormed = std::isxdigit(uchar(line.at(i)));
        const QByteArray bytes = wellFormed ? QByteArray::fromHex(line.mid(1)) : QByteArray();
        if (!wellFormed || bytes.size() != (bytes.at(0) & 0xFF) + 5) {
            *error = where + QStringLiteral(": kein gültiger Intel-HEX-Datensatz");
            return false;
        }
        int sum = 0;
        for (char b : bytes)
            sum += uchar(b);
        if (sum & 0xFF) {
            *error = where + QStringLiteral(": falsche Prüfsumme");
            return false;
        }
        const int count = uchar(bytes.at(0));
        const int recordAddress = (uchar(bytes.at(1)) << 8) | uchar(bytes.at(2));
        const int type = uchar(bytes.at(3));
        if (type == 1) {
            ended = true;
        } else if (type != 0) {
            *error = where + QStringLiteral(": Datensatztyp %1 wird nicht unterstützt (nur Daten und Dateiende)")
                                 .arg(type, 2, 10, QLatin1Char('0'));
            return false;
        } else if (recordAddress != address) {
            *error = where + QStringLiteral(": Adresse 0x%1 schließt nicht lückenlos an 0x%2 an")
                                 .arg(recordAddress, 4, 16, QLatin1Char('0'))
                                 .arg(address, 4, 16, QLatin1Char('0'));
            return false;
        } else {
            address += count;
            if (address > Stk500::FLASH_SIZE) {
                *error = where + QStringLiteral(": das Abbild ist größer als der Flash-Speicher (%1 Bytes)")
                                     .arg(Stk500::FLASH_SIZE);
                return false;
            }
        }
        lines->append(QString::fromLatin1(line));
    }
    if (!ended) {
        *error = QStringLiteral("%1: der Dateiende-Datensatz fehlt").arg(path);
        return false;
    }
    return true;
}

UploadResult UploadFirmware(InterfaceLink& link, const QString& port, const QStringList& hexLines,
                            const UploadHooks& hooks)
{
    const auto status = [&hooks](const QString& text) {
        if (hooks.status)
            hooks.status(text);
    };
    const auto log = [&hooks](const QString& text) {
        if (hooks.log)
            hooks.log(text);
    };
    const auto events = [&hooks] {
        if (hooks.processEvents)
            hooks.processEvents();
    };
    const auto ctrl = [&hooks] { return hooks.ctrlHeld && hooks.ctrlHeld(); };
    const auto statusAndLog = [&](const QString& text) {
        status(text);
        log(text);
    };

    UploadResult result;
    const QList<QByteArray> pages = FirmwarePages(hexLines);
    result.pageCount = int(pages.size());

    status(QStringLiteral("Schnittstelle ") + port + QStringLiteral(" wird geöffnet..."));
    QThread::msleep(kAfterOpeningStatusMs);
    if (ctrl() && hooks.showPort)
        hooks.showPort(port);

    if (!link.OpenPort(port, kBaud, 8, 1)) {
        status(QStringLiteral("Schnittstellen-Fehler!"));
        result.end = UploadEnd::PortError;
        result.openFailure = LastPortOpenFailureReason(port);
        return result;
    }
    log(QStringLiteral("Schnittstelle geöffnet."));
    log(QStringLiteral("Arduino Reset"));
    events();

    // The board's reset input is coupled to DTR (and on some boards RTS) through a capacitor:
    // switching the lines on after a pause resets it, and its bootloader then listens briefly.
    link.SetPortDTR(false);
    link.SetPortRTS(false);
    QThread::msleep(kResetLowMs);
    link.SetPortDTR(true);
    link.SetPortRTS(true);
    QThread::msleep(kResetSettleMs);
    log(QStringLiteral("Reset OK, Synchronisation..."));
    events();

    // One byte is read per attempt: an answer INSYNC OK to attempt m is read as INSYNC in m and
    // as OK in m+1, which ends the loop.
    int remaining = kSyncAttempts;
    int32_t r = -1;
    do {
        sendBytes(link, bytesOf({Stk500::GET_SYNC, Stk500::CRC_EOP}));
        r = link.ReceiveByte();
        --remaining;
        status(QStringLiteral("Versuche Synchronisation...(") + QString::number(remaining) + QStringLiteral(")"));
        events();
    } while (r != Stk500::OK && remaining > 0);
    // The INSYNC OK of the last attempt; their values do not matter.
    link.ReceiveByte();
    link.ReceiveByte();
    if (r != Stk500::OK) {
        link.ClosePort();
        statusAndLog(QStringLiteral("Synchronisation gescheitert. Abbruch."));
        result.end = UploadEnd::SyncFailed;
        return result;
    }
    log(QStringLiteral("Sychronisiert."));
    events();

    // Replies to earlier attempts that came after their read gave up would be taken for the
    // signature.
    link.PurgeInput();
    sendBytes(link, bytesOf({Stk500::READ_SIGN, Stk500::CRC_EOP}));
    link.ReceiveByte();  // INSYNC, not checked: the signature bytes decide
    bool signatureOk = true;
    for (uint8_t expected : Stk500::SIGNATURE) {
        if (link.ReceiveByte() != expected) {
            signatureOk = false;
            break;
        }
    }
    if (!signatureOk) {
        status(QStringLiteral("Falsche Hardware."));
        link.ClosePort();
        result.end = UploadEnd::WrongHardware;
        return result;
    }
    link.PurgeInput();  // the OK after the signature
    statusAndLog(QStringLiteral("Arduino Uno R3 erkannt"));
    events();

    // A refused SET_DEVICE does not stop the upload: the bootloader knows its chip anyway.
    QByteArray setDevice(1, char(Stk500::SET_DEVICE));
    setDevice.append(reinterpret_cast<const char*>(Stk500::DEVICE_PARAMETERS), sizeof Stk500::DEVICE_PARAMETERS);
    log(QStringLiteral("Initialisierung  ")
        + (command(link, setDevice) ? QStringLiteral("erfolgt") : QStringLiteral("gescheitert.")));

    if (!command(link, bytesOf({Stk500::ENTER_PROGMODE}), {}, FirstReplyByte::Ignored)) {
        status(QStringLiteral("Programmier-Modus-Fehler."));
        link.ClosePort();
        result.end = UploadEnd::ProgModeFailed;
        return result;
    }
    log(QStringLiteral("Programmier-Modus eingeschaltet."));

    statusAndLog(QStringLiteral("Übertragung..."));
    events();
    events();

    for (const QByteArray& page : pages) {
        const int wordAddress = result.pagesWritten * Stk500::PAGE_SIZE / 2;  // the address counts 16-bit words
        const bool written =
            command(link, bytesOf({Stk500::LOAD_ADDRESS, uint8_t(wordAddress & 0xFF), uint8_t(wordAddress >> 8)}))
            && command(link, bytesOf({Stk500::PROG_PAGE, 0x00, uint8_t(Stk500::PAGE_SIZE), Stk500::MEMORY_FLASH}), page);
        if (!written) {
            link.ClosePort();
            // The board now holds part of the new firmware: say so instead of leaving the
            // transfer's status standing.
            statusAndLog(QStringLiteral("Übertragung abgebrochen: %1 von %2 Seiten geschrieben.")
                             .arg(result.pagesWritten)
                             .arg(result.pageCount));
            result.end = UploadEnd::PageFailed;
            return result;
        }
        ++result.pagesWritten;
    }

    // The bootloader starts the new firmware; its reply is not needed.
    sendBytes(link, bytesOf({Stk500::LEAVE_PROGMODE, Stk500::CRC_EOP}));
    link.ClosePort();
    statusAndLog(QStringLiteral("Übertragung beendet. Arduino als Interface bereit."));
    events();
    result.end = UploadEnd::Finished;

    if (ctrl() || !hooks.connect)
        return result;
    result.connectsRun = true;
    for (int i = 0; i < kConnects; ++i) {
        result.connected = hooks.connect();
        if (result.connected && hooks.stopConnectingWhenAnswered)
            break;
        QThread::msleep(kAfterConnectMs);
    }
    return result;
}
