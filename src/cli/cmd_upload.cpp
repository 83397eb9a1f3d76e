// brovant-cli upload: writes the interface firmware onto an Arduino Uno R3 as the start page's
// button does, then connects to it as probe does.
#include "command.h"
#include "connect.h"
#include "interfacelink.h"
#include "session.h"
#include "settings.h"
#include "upload.h"

namespace {
// run is declared first so that cmd can hold its address; constructing cmd registers the
// subcommand.
int run(Session& session, const QStringList& args);
const CliCommand cmd("upload", "upload PORT [--no-connect] [--image FILE.hex]",
                     "Schreibt die eingebaute Interface-Firmware (oder die Intel-HEX-Datei FILE.hex, deren\n"
                     "      Datensätze lückenlos ab Adresse 0 folgen müssen) ohne Rückfrage über den Bootloader\n"
                     "      auf den Arduino Uno R3 an PORT. Gibt jeden Statustext als Zeile \"status: ...\" und\n"
                     "      jede Protokollzeile als \"log: ...\" aus, in ihrer Reihenfolge. Danach verbindet er,\n"
                     "      außer mit --no-connect, wie probe, bis zu dreimal im Abstand von 100 ms, und gibt\n"
                     "      jeden Statustext der Verbindung aus. Ende mit 0, wenn die Übertragung fertig ist\n"
                     "      (und die Platine antwortet), 1 bei einem Fehler (auch mittendrin: der Statustext\n"
                     "      nennt die geschriebenen Seiten) oder wenn die Platine nicht antwortet, 2 bei einem\n"
                     "      Aufruffehler.",
                     run);

int run(Session& session, const QStringList& args)
{
    QString port, image;
    bool connect = true;
    // Options may stand anywhere. The first argument not starting with "--" is the port, and a
    // second one is a usage error: "upload COM3 --no-connect" gives port COM3 with connect false.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--no-connect")) {
            connect = false;
        } else if (a == QLatin1String("--image")) {
            // "--image" as the last argument has no file to take, so it returns 2 instead of
            // reading past the list.
            if (i + 1 >= args.size())
                return UsageError(cmd, QStringLiteral("--image braucht eine Datei"));
            // The pre-increment consumes the file name, so the next turn does not take it as the
            // port.
            image = args[++i];
        } else if (a.startsWith(QLatin1String("--"))) {
            return UsageError(cmd, QStringLiteral("unbekannte Option '%1'").arg(a));
        } else if (port.isEmpty()) {
            port = a;
        } else {
            return UsageError(cmd, QStringLiteral("unerwartetes Argument '%1'").arg(a));
        }
    }
    if (port.isEmpty())
        return UsageError(cmd, QStringLiteral("keine Schnittstelle angegeben"));

    // The built-in firmware is the default. A readable --image file replaces it entirely. A file
    // that cannot be read ends with 1 before the port is touched.
    QStringList lines = BuiltInFirmwareLines();
    if (!image.isEmpty()) {
        QString error;
        if (!ReadHexImage(image, &lines, &error)) {
            Err() << "brovant-cli upload: " << error << Qt::endl;
            return 1;
        }
    }
    ReadHardwareSettings();  // line parameters and command bytes for the connect, as probe reads them

    UploadHooks hooks;
    // The status and log texts go to standard output in the order UploadFirmware reports them,
    // each flushed by Qt::endl.
    hooks.status = [](const QString& text) { Out() << "status: " << text << Qt::endl; };
    hooks.log = [](const QString& text) { Out() << "log: " << text << Qt::endl; };
    if (connect) {
        // session and port are captured by reference; both outlive the hooks, which are used only
        // within the UploadFirmware call below.
        hooks.connect = [&session, &port] {
            const ConnectResult r = ConnectAndIdentify(session.link(), port, false);
            Out() << "status: " << r.status << Qt::endl;
            // A device lost again during identification does not count as answering.
            return r.connected && session.link().IsConnected();
        };
        hooks.stopConnectingWhenAnswered = true;
    }
    const UploadResult result = UploadFirmware(session.link(), port, lines, hooks);
    // The port is closed whatever the upload's end, so the process leaves no port open.
    session.link().ClosePort();  // the device's outputs are left as they are

    // Only a port error adds openFailure; the other failures have already been reported through
    // the status lines.
    if (result.end == UploadEnd::PortError)
        Err() << result.openFailure << Qt::endl;
    // With --no-connect a finished upload gives 0. Otherwise the board must also have answered: a
    // finished upload with no answer gives 1.
    return result.end == UploadEnd::Finished && (!connect || result.connected) ? 0 : 1;
}
}  // namespace
