// brovant-cli upload: writes the interface firmware onto an Arduino Uno R3 as the start page's
// button does, then connects to it as probe does.
#include "command.h"
#include "connect.h"
#include "interfacelink.h"
#include "settings.h"
#include "upload.h"

namespace {
int run(const QStringList& args);
const CliCommand cmd("upload", "upload PORT [--no-connect] [--image FILE.hex]",
                     "Writes the built-in interface firmware (or the Intel HEX file FILE.hex, whose data\n"
                     "      records must follow each other from address 0) onto the Arduino Uno R3 at PORT\n"
                     "      through its bootloader, without asking. Prints every status text as a line\n"
                     "      \"status: ...\" and every log line as \"log: ...\", as they happen. Then, unless\n"
                     "      --no-connect, connects like probe, up to three times 100 ms apart, and prints\n"
                     "      each connect's status text. Exit 0 when the upload finished (and the board\n"
                     "      answered), 1 when it failed (also part-way: the status names the pages written)\n"
                     "      or the board did not answer, 2 on a usage error.",
                     run);

int run(const QStringList& args)
{
    QString port, image;
    bool connect = true;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--no-connect")) {
            connect = false;
        } else if (a == QLatin1String("--image")) {
            if (i + 1 >= args.size())
                return UsageError(cmd, QStringLiteral("--image needs a file"));
            image = args[++i];
        } else if (a.startsWith(QLatin1String("--"))) {
            return UsageError(cmd, QStringLiteral("unknown option '%1'").arg(a));
        } else if (port.isEmpty()) {
            port = a;
        } else {
            return UsageError(cmd, QStringLiteral("unexpected argument '%1'").arg(a));
        }
    }
    if (port.isEmpty())
        return UsageError(cmd, QStringLiteral("no port given"));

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
    hooks.status = [](const QString& text) { Out() << "status: " << text << Qt::endl; };
    hooks.log = [](const QString& text) { Out() << "log: " << text << Qt::endl; };
    if (connect) {
        hooks.connect = [&port] {
            const ConnectResult r = ConnectAndIdentify(port, false);
            Out() << "status: " << r.status << Qt::endl;
            // A device lost again during identification does not count as answering.
            return r.connected && InterfaceLink::IsConnected();
        };
        hooks.stopConnectingWhenAnswered = true;
    }
    const UploadResult result = UploadFirmware(port, lines, hooks);
    InterfaceLink::ClosePort();  // the device's outputs are left as they are

    switch (result.end) {
    case UploadEnd::Finished:
        return !connect || result.connected ? 0 : 1;
    case UploadEnd::PortError:
        Err() << result.openFailure << Qt::endl;
        return 1;
    default:
        return 1;
    }
}
}  // namespace
