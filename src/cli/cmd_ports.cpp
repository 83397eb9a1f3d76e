// brovant-cli ports: the serial port list in the order the program shows it.
#include "command.h"
#include "portlist.h"
#include "serialport.h"

namespace {
int run(Session& session, const QStringList& args);
const CliCommand cmd("ports", "ports",
                     "Gibt die seriellen Schnittstellen aus, die das Programm anbietet, eine je Zeile\n"
                     "      (BROVANT_PORTS fügt Gerätepfade hinzu).",
                     run);

int run(Session&, const QStringList& args)
{
    if (!args.isEmpty())
        return UsageError(cmd, QStringLiteral("unerwartetes Argument '%1'").arg(args.first()));
    for (const QString& name : SortedPortNames(ListSerialPorts()))
        Out() << name << "\n";
    Out().flush();
    return 0;
}
}  // namespace
