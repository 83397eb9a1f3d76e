#pragma once
#include <QByteArray>
#include <QString>

class InterfaceLink;

// Everything the interpreter needs from the program window. The window implements it with its
// lists, output window and status line; tests and brovant-cli implement it without any widget.
class ProgramHost {
public:
    enum class Recorder { YT, XY, Bit };

    virtual ~ProgramHost() = default;

    // The program text, one statement per line, with its leading space and TABs. A line is handed
    // over as the bytes it was stored with (normally UTF-8; an old file may hold other bytes).
    virtual int lineCount() const = 0;
    virtual QByteArray line(int index) const = 0;

    // The output window.
    virtual void appendOutput(const QString& text) = 0;
    virtual void clearOutput() = 0;

    // Replaces the whole text of the status line.
    virtual void setStatus(const QString& text) = 0;

    // Selects or deselects one line of the visible program list without touching the others.
    // The interpreter only names lines that exist.
    virtual void setLineMarked(int index, bool marked) = 0;

    // Acts like one click on the recorder's start/stop button.
    virtual void pressRecorderButton(Recorder recorder) = 0;

    // True while the Ctrl key is held down.
    virtual bool ctrlKeyDown() const = 0;

    // The system's standard signal sound.
    virtual void beep() = 0;

    // The link to the device (the session's) that the program reads and writes.
    virtual InterfaceLink& link() = 0;
};
