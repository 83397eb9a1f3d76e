// brovant-cli: the headless front end. It links the same libraries as the program and uses no widgets.
#include <QCoreApplication>
#include <algorithm>
#include <cstring>
#include "command.h"
#include "connect.h"
#include "interfacelink.h"
#include "session.h"
#include "settings.h"

namespace {
// The list is a function-local static, so it exists before the first CliCommand constructor
// appends to it during static initialisation, whichever file's objects are built first.
QList<const CliCommand*>& registry()
{
    static QList<const CliCommand*> commands;
    return commands;
}

// The commands appear in name order, since CliCommands sorts them.
void printHelp(QTextStream& s)
{
    s << "Aufruf: brovant-cli <Befehl> [Argumente]\n\n"
         "Brovant ohne Fenster; liest ./brovant.ini wie das Programm.\n\nBefehle:\n";
    for (const CliCommand* c : CliCommands())
        s << "  " << c->synopsis << "\n      " << c->help << "\n";
    s << "  --help\n      Zeigt diesen Text.\n";
    // Flushed here because the caller returns right after printing.
    s.flush();
}
}  // namespace

CliCommand::CliCommand(const char* n, const char* s, const char* h, Runner r)
    : name(n), synopsis(s), help(h), run(r)
{
    // The registry keeps only the pointer, so each command must outlive its use; the static
    // objects in the cmd_*.cpp files do.
    registry().append(this);
}

const QList<const CliCommand*>& CliCommands()
{
    // Sorts on every call, by the names' byte order with strcmp. A list that is already sorted
    // stays unchanged.
    std::sort(registry().begin(), registry().end(),
              [](const CliCommand* a, const CliCommand* b) { return std::strcmp(a->name, b->name) < 0; });
    return registry();
}

QTextStream& Out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream& Err()
{
    static QTextStream s(stderr);
    return s;
}

bool ConnectDevice(Session& session, const CliCommand& cmd, const QString& port)
{
    ReadHardwareSettings();
    InterfaceLink& link = session.link();
    const ConnectResult result = ConnectAndIdentify(link, port, false);
    Err() << result.status << Qt::endl;
    // The reason the port could not be opened is printed only when there is one.
    if (!result.openFailure.isEmpty())
        Err() << result.openFailure << Qt::endl;
    // A device that answered the first read but not the identification has been dropped again.
    if (!result.connected || !link.IsConnected()) {
        Err() << "brovant-cli " << cmd.name << ": kein Gerät an " << port << " verbunden" << Qt::endl;
        // Closing here means a failed connect leaves the link with no open port.
        link.ClosePort();
        return false;
    }
    return true;
}

int UsageError(const CliCommand& cmd, const QString& message)
{
    Err() << "brovant-cli " << cmd.name << ": " << message << "\nAufruf: brovant-cli " << cmd.synopsis
          << Qt::endl;
    return 2;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // mid(1) drops the program's own name.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        // With no command given, the help goes to standard error and the exit code is 2, as for a
        // usage error.
        printHelp(Err());
        return 2;
    }
    const QString name = args.takeFirst();
    if (name == "--help" || name == "-h" || name == "help") {
        printHelp(Out());
        return 0;
    }
    for (const CliCommand* c : CliCommands()) {
        if (name == QLatin1String(c->name)) {
            // "--help" anywhere among the arguments shows that command's help instead of running
            // it. For example, "brovant-cli upload COM3 --help" prints the synopsis of upload and
            // exits 0.
            if (args.contains("--help")) {
                Out() << "Aufruf: brovant-cli " << c->synopsis << "\n" << c->help << Qt::endl;
                return 0;
            }
            Session session;  // the device link with its state, for the commands that use one
            return c->run(session, args);
        }
    }
    // An unknown name is a usage error, with exit code 2.
    Err() << "brovant-cli: unbekannter Befehl '" << name << "' (siehe brovant-cli --help)" << Qt::endl;
    return 2;
}
