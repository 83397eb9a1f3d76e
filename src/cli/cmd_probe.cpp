// brovant-cli probe: connects to a port as "Seriell verbinden" does, names the device and reads it once.
#include <functional>
#include "command.h"
#include "connect.h"
#include "interfacelink.h"
#include "session.h"
#include "settings.h"

namespace {
int run(Session& session, const QStringList& args);
const CliCommand cmd("probe", "probe PORT [--ctrl]",
                     "Verbindet mit PORT und erkennt das Gerät wie \"Seriell verbinden\" (--ctrl: wie mit\n"
                     "      gedrückter Strg-Taste, zuerst mit 19200 8N2, ohne Meldungsfenster). Gibt die\n"
                     "      Statuszeile aus und, wenn das Gerät verbunden ist, A=, B= und inputs= einer Messung.\n"
                     "      Sendet keine Ausgangswerte. Ende mit 0, wenn verbunden, sonst 1.",
                     run);

int run(Session& session, const QStringList& args)
{
    QString port;
    bool ctrl = false;
    for (const QString& a : args) {
        if (a == QLatin1String("--ctrl"))
            ctrl = true;
        else if (a.startsWith(QLatin1String("--")))
            return UsageError(cmd, QStringLiteral("unbekannte Option '%1'").arg(a));
        else if (port.isEmpty())
            port = a;
        else
            return UsageError(cmd, QStringLiteral("unerwartetes Argument '%1'").arg(a));
    }
    if (port.isEmpty())
        return UsageError(cmd, QStringLiteral("keine Schnittstelle angegeben"));

    ReadHardwareSettings();  // line parameters and command bytes, as the program reads them at start
    InterfaceLink& link = session.link();
    const ConnectResult result = ConnectAndIdentify(link, port, ctrl);
    Out() << result.status << Qt::endl;
    if (!result.openFailure.isEmpty())
        Err() << result.openFailure << Qt::endl;

    // A device that answered the first input read but not the identification has been dropped
    // again: the link is back in simulation, whose values must not be shown as the device's.
    if (!result.connected || !link.IsConnected()) {
        link.ClosePort();
        return 1;
    }
    const struct {
        const char* label;
        std::function<int32_t()> read;
    } reads[] = {
        {"A=", [&link] { return link.ReadAnalog(1); }},
        {"B=", [&link] { return link.ReadAnalog(2); }},
        {"inputs=", [&link] { return link.ReadInputs(); }},
    };
    for (const auto& r : reads) {
        const int32_t value = r.read();
        if (value < 0) {  // the device stopped answering; the link has fallen back to simulation
            Err() << "brovant-cli probe: keine Antwort des Geräts für " << QString::fromLatin1(r.label).chopped(1)
                  << Qt::endl;
            return 1;
        }
        Out() << r.label << value << Qt::endl;
    }
    link.ClosePort();  // the device's outputs are left as they are
    return 0;
}
}  // namespace
