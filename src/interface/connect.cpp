#include "connect.h"
#include <QThread>
#include "commands.h"
#include "connectionstate.h"
#include "interfacelink.h"
#include "portfailure.h"

namespace {
// A board that resets when its port is opened (an Arduino Uno: the driver raises DTR on open)
// runs its bootloader first, which swallows the input read. Such a board is asked again a few
// times with a short reply wait, for about a second more. Optiboot leaves for the firmware
// 16 ms after a byte that follows an unknown command (and a byte at 9600 baud arrives at its
// 115200 baud as two), so a Uno answers one of the first asks.
constexpr int kBoardStartAsks = 6;
constexpr int kBoardStartReplyMs = 150;  // the firmware answers within about 20 ms

int32_t askWhileBoardStarts(InterfaceLink& link)
{
    int32_t r = -1;
    for (int i = 0; i < kBoardStartAsks && r < 0; ++i)
        r = link.ProbeInputs(kBoardStartReplyMs);
    if (r >= 0) {
        // The answer may have been the late one to the ask before; the answer to the last ask
        // would then come now and be taken for the reply to the next command.
        QThread::msleep(kBoardStartReplyMs);
        link.PurgeInput();
    }
    return r;
}
}  // namespace

QString DetectDevice(InterfaceLink& link)
{
    QString name = QStringLiteral("Simulation");
    if (!link.IsConnected())
        return name;
    if (link.ReadInputs() < 0)
        return name;  // the link has been closed by the failed read
    name = QStringLiteral("Arduino mit Talvex-Script");
    // The replies to identify and type query are not checked for loss: a device that ignores
    // them costs two timeouts but stays connected.
    link.SendByte(Cmd::IDENTIFY);
    int32_t r = link.ReceiveByte();
    if (r == 3)
        return name;
    if (r == 2)
        name = QStringLiteral("DigiSpark mit Talvex-Script");
    link.SendByte(Cmd::INTERFACE_TYPE);
    r = link.ReceiveByte();
    if (r < 10)
        return name;
    HardwareSettingsData& s = HardwareSettings();
    if (r == 10) {
        name = QStringLiteral("Kerbo-Interface");
        s.adc1 = Cmd::KERBO_ADC1;
        s.adc2 = Cmd::KERBO_ADC2;
    } else if (r == 20) {
        name = QStringLiteral("C-Control");
    } else if (r >= 200 && r <= 209) {
        name = QStringLiteral("Talvex");
        s.adc1 = Cmd::ADC1_DEFAULT;
        s.adc2 = Cmd::ADC2_DEFAULT;
    }
    return name;
}

ConnectResult ConnectAndIdentify(InterfaceLink& link, const QString& port, bool ctrlHeld,
                                 const std::function<void(const QString&)>& showParameters)
{
    ConnectResult result;
    result.status = QStringLiteral(" Keine Verbindung.");

    // First attempt: real Talvex and Kerbo interfaces speak 19200 8N2 (chosen with Ctrl).
    bool opened;
    if (ctrlHeld) {
        if (showParameters)
            showParameters(port + QStringLiteral(":19200,8,N,2"));
        opened = link.OpenPort(port, 19200, 8, 2);
    } else {
        opened = link.OpenPortWithSettings(port);
    }
    if (opened) {
        int32_t r = link.ProbeInputs();  // sets Connected when the device answers
        // Not on the Ctrl path: its 19200 baud is meant for interfaces that do not reset.
        if (r < 0 && !ctrlHeld)
            r = askWhileBoardStarts(link);
        link.CheckReply(r);
    } else {
        link.ReadInputs();  // no port: a simulated read, which leaves the link unconnected
    }
    bool c = link.IsConnected();
    if (opened && c) {
        result.device = DetectDevice(link);
        result.status = QStringLiteral(" Hardware an ") + port + QStringLiteral(" verhält sich wie ein ") + result.device;
    }

    // Second attempt: a Raspberry Pi Pico answers only with DTR on.
    if (!c) {
        opened = link.OpenPort(port, 9600, 8, 1);
        link.SetPortDTR(true);
        link.ReadInputs();
        c = link.IsConnected();
        if (opened && c) {
            result.device = QStringLiteral("Pi Pico RP2040 als Talvex");
            result.status = QStringLiteral(" Hardware an ") + port + QStringLiteral(" verhält sich wie ein ")
                            + result.device + QStringLiteral("!");
        }
    }
    if (opened && !c)
        result.status = QStringLiteral(" Hardware an ") + port + QStringLiteral(" nicht erkannt, nur Simulationswerte.");
    if (!opened)
        result.openFailure = LastPortOpenFailureReason(port);
    if (!c)
        link.ClosePort();
    result.connected = c;
    if (!link.IsConnected())
        result.device.clear();  // a device named by DetectDevice may have failed its own read
    link.connectionState().connectFinished(result.device, port);
    return result;
}
