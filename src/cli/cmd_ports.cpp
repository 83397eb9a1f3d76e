// brovant-cli ports: the serial port list in the order the program shows it.
#include "command.h"
#include "portlist.h"
#include "serialport.h"

namespace {
int run(const QStringList& args);
const CliCommand cmd("ports", "ports",
                     "Prints the serial ports the program offers, one per line (BROVANT_PORTS adds device paths).",
                     run);

int run(const QStringList& args)
{
    if (!args.isEmpty())
        return UsageError(cmd, QStringLiteral("unexpected argument '%1'").arg(args.first()));
    for (const QString& name : SortedPortNames(ListSerialPorts()))
        Out() << name << "\n";
    Out().flush();
    return 0;
}
}  // namespace
