// brovant-cli run: runs a program file headless, in simulation or against a connected device.
#include <QThread>
#include <algorithm>
#include "command.h"
#include "interfacelink.h"
#include "interpreter.h"
#include "programfile.h"
#include "session.h"

namespace {
int run(Session& session, const QStringList& args);
const CliCommand cmd(
    "run", "run FILE [--port PORT] [--delay MS] [--max-steps N]",
    "Führt eine Programmdatei ohne Fenster aus, eine Zeile je Schritt: was das Programm schreibt,\n"
    "      geht auf die Standardausgabe, Statustexte auf die Standardfehlerausgabe. --port verbindet\n"
    "      ein Gerät wie probe (sonst Simulation); --delay ist der Schrittabstand in ms (Vorgabe 0);\n"
    "      --max-steps hält nach N Schritten an. Ende mit 0, wenn das Programm endete, 1, wenn die\n"
    "      Datei keine lesbare Programmdatei ist oder das Gerät nicht antwortet, 2 bei einem\n"
    "      Aufruffehler, 3, wenn --max-steps es angehalten hat.",
    run);

// The window as seen from the command line: output lines to stdout, status texts to stderr.
class CliHost final : public ProgramHost {
public:
    CliHost(InterfaceLink& link, ProgramLines lines) : m_link(link), m_lines(std::move(lines)) {}
    int lineCount() const override { return int(m_lines.size()); }
    QByteArray line(int index) const override { return m_lines.at(index); }
    void appendOutput(const QString& text) override { Out() << text << Qt::endl; }
    void clearOutput() override {}  // lines already printed stay printed
    void setStatus(const QString& text) override { Err() << text << Qt::endl; }
    void setLineMarked(int, bool) override {}
    void pressRecorderButton(Recorder recorder) override
    {
        static const char* const names[] = {"TY-Schreiber", "XY-Schreiber", "Bit-Schreiber"};
        Err() << "brovant-cli run: der " << names[int(recorder)] << " ist hier nicht verfügbar" << Qt::endl;
    }
    bool ctrlKeyDown() const override { return false; }
    void beep() override
    {
        Err() << '\a';
        Err().flush();
    }
    InterfaceLink& link() override { return m_link; }

private:
    InterfaceLink& m_link;
    ProgramLines m_lines;
};

// A non-negative whole decimal number, or -1.
qint64 parseCount(const QString& text)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    return ok && v >= 0 && !text.startsWith('+') ? v : -1;
}

int run(Session& session, const QStringList& args)
{
    QString file, port;
    qint64 delayMs = 0;
    qint64 maxSteps = -1;  // no limit
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == "--port" || a == "--delay" || a == "--max-steps") {
            if (i + 1 >= args.size())
                return UsageError(cmd, QStringLiteral("%1 braucht einen Wert").arg(a));
            const QString value = args.at(++i);
            if (a == "--port") {
                port = value;
            } else if (a == "--delay") {
                delayMs = parseCount(value);
                if (delayMs < 0 || delayMs > 60000)
                    return UsageError(cmd, QStringLiteral("--delay braucht Millisekunden von 0 bis 60000"));
            } else {
                maxSteps = parseCount(value);
                if (maxSteps < 1)
                    return UsageError(cmd, QStringLiteral("--max-steps braucht eine ganze Zahl ab 1"));
            }
        } else if (a.startsWith("--")) {
            return UsageError(cmd, QStringLiteral("unbekannte Option '%1'").arg(a));
        } else if (file.isEmpty()) {
            file = a;
        } else {
            return UsageError(cmd, QStringLiteral("unerwartetes Argument '%1'").arg(a));
        }
    }
    if (file.isEmpty())
        return UsageError(cmd, QStringLiteral("keine Programmdatei angegeben"));

    const ProgramFileContents program = ReadProgramFile(file);
    switch (program.status) {
    case ProgramFileContents::Loaded:
        break;
    case ProgramFileContents::CannotRead:
        Err() << "brovant-cli run: " << file << " kann nicht gelesen werden: " << program.error << Qt::endl;
        return 1;
    case ProgramFileContents::NotProgramFile:
        Err() << "brovant-cli run: " << file << " ist keine Programmdatei (die erste Zeile beginnt nicht mit [Do)"
              << Qt::endl;
        return 1;
    case ProgramFileContents::NoProgramLine:
        Err() << "brovant-cli run: " << file << " hat keine Zeile PROGRAMM" << Qt::endl;
        return 1;
    }
    if (!port.isEmpty() && !ConnectDevice(session, cmd, port))
        return 1;

    CliHost host(session.link(), program.lines);
    Interpreter interpreter(host);
    interpreter.Start();
    qint64 steps = 0;
    bool ended = false;
    while (true) {
        ended = !interpreter.RunStep();
        ++steps;
        // The last allowed step is not followed by a wait: nothing would run after it.
        if (ended || (maxSteps >= 0 && steps >= maxSteps))
            break;
        // The next step comes one interval later. A pending pause is waited out in real time
        // instead of spinning through steps that only watch the clock, but it ends on a whole
        // number of intervals, in the step in which the window would see it over.
        const qint64 pendingMs = interpreter.PendingWaitMs();
        qint64 sleepMs = delayMs;
        if (pendingMs > delayMs)
            sleepMs = delayMs > 0 ? (pendingMs + delayMs - 1) / delayMs * delayMs : pendingMs;
        if (sleepMs > 0)
            QThread::msleep(static_cast<unsigned long>(sleepMs));
    }
    interpreter.Finish();
    session.link().ClosePort();
    if (!ended) {
        Err() << "brovant-cli run: nach " << steps << " Schritten angehalten (--max-steps)" << Qt::endl;
        return 3;
    }
    return 0;
}
}  // namespace
