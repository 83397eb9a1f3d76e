// brovant-cli settings: the eight hardware settings as the program reads them from ./brovant.ini.
#include "command.h"
#include "settings.h"

namespace {
// run is declared before cmd so that cmd can take its address; cmd's constructor adds the command
// to the list main searches.
int run(Session& session, const QStringList& args);
const CliCommand cmd("settings", "settings",
                     "Gibt die aus ./brovant.ini gelesenen Hardware-Einstellungen aus, je eine Zeile key=value.", run);

int run(Session&, const QStringList& args)
{
    // Any argument at all is a usage error with exit code 2.
    if (!args.isEmpty())
        return UsageError(cmd, QStringLiteral("unerwartetes Argument '%1'").arg(args.first()));
    // Reads the file again on every call, so that HardwareSettings() holds its values before they
    // are printed.
    ReadHardwareSettings();
    const HardwareSettingsData& s = HardwareSettings();
    // The eight lines end with Qt::endl, which flushes them before the exit code 0 is returned.
    Out() << "baudrate=" << s.baudrate << "\n"
          << "databits=" << s.databits << "\n"
          << "stopbits=" << s.stopbits << "\n"
          << "adc1=" << s.adc1 << "\n"
          << "adc2=" << s.adc2 << "\n"
          << "din=" << s.din << "\n"
          << "dout=" << s.dout << "\n"
          << "aout=" << s.aout << Qt::endl;
    return 0;
}
}  // namespace
