#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class InterfaceLink;

// Writing a firmware image onto an Arduino Uno R3 through its bootloader (STK500 version 1 at
// 115200 baud), over the interface link's port. No widgets: what the window or the command line
// shows, and how it connects afterwards, comes in as callbacks.

// The built-in firmware table as a list of lines.
QStringList BuiltInFirmwareLines();

// The 128-byte flash pages of an image given as Intel HEX lines. The data bytes of the records
// are taken in record order, ignoring the record addresses, and cut into pages; a record that
// crosses a page boundary carries its remaining bytes into the next page. The last page is
// filled up with zero bytes. Only as many pages as hold image bytes.
QList<QByteArray> FirmwarePages(const QStringList& hexLines);

// Reads an Intel HEX file for upload. False, with a German message in `error`, unless every line
// is a well-formed record with a correct checksum, only data records and one final end-of-file
// record occur, the data records follow each other without gaps from address 0 (the upload
// ignores the record addresses), and the image fits the flash.
bool ReadHexImage(const QString& path, QStringList* lines, QString* error);

struct UploadHooks {
    std::function<void(const QString&)> status;    // replaces the status line's text
    std::function<void(const QString&)> log;       // appends a line to the upload log
    std::function<void()> processEvents;           // lets pending events run (repaints, timer ticks)
    std::function<bool()> ctrlHeld;                // the Ctrl key, sampled before opening and at the end
    std::function<void(const QString&)> showPort;  // shows the port name (Ctrl held before opening)
    // One connect to the freshly programmed board; true when a device answered. Run three times,
    // 100 ms apart, after a finished upload unless Ctrl is held; empty: no connect.
    std::function<bool()> connect;
    bool stopConnectingWhenAnswered = false;       // the command line stops at the first answer
};

enum class UploadEnd {
    PortError,       // the port could not be opened
    SyncFailed,      // no answer to GET_SYNC in 20 attempts
    WrongHardware,   // the signature is not the ATmega328P's
    ProgModeFailed,  // ENTER_PROGMODE refused
    PageFailed,      // LOAD_ADDRESS or PROG_PAGE refused; the pages before it stay written
    Finished,
};

struct UploadResult {
    UploadEnd end = UploadEnd::PortError;
    int pagesWritten = 0;
    int pageCount = 0;
    bool connectsRun = false;  // the upload finished and the connects ran (Ctrl was not held)
    bool connected = false;    // the last connect found a device
    QString openFailure;       // why the port could not be opened (PortError), for the user
};

// Writes the image onto the board at `port` through `link` (the whole firmware upload after the
// user's confirmation) and reports through `hooks`. Leaves the port closed, except as the
// connects leave it.
UploadResult UploadFirmware(InterfaceLink& link, const QString& port, const QStringList& hexLines,
                            const UploadHooks& hooks);
