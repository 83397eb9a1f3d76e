#include "connect.h"
#include "commands.h"
#include "interfacelink.h"
#include "portfailure.h"

QString DetectDevice()
{
    using namespace InterfaceLink;
    QString name = QStringLiteral("Simulation");
    if (!IsConnected())
        return name;
    if (ReadInputs() < 0)
        return name;  // the link has been closed by the failed read
    name = QStringLiteral("Arduino mit Talvex-Script");
    // The replies to identify and type query are not checked for loss: a device that ignores
    // them costs two timeouts but stays connected.
    SendByte(Cmd::IDENTIFY);
    int32_t r = ReceiveByte();
    if (r == 3)
        return name;
    if (r == 2)
        name = QStringLiteral("DigiSpark mit Talvex-Script");
    SendByte(Cmd::INTERFACE_TYPE);
    r = ReceiveByte();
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

ConnectResult ConnectAndIdentify(const QString& port, bool ctrlHeld,
                                 const std::function<void(const QString&)>& showParameters)
{
    using namespace InterfaceLink;
    ConnectResult result;
    result.status = QStringLiteral(" Keine Verbindung.");

    // First attempt: real Talvex and Kerbo interfaces speak 19200 8N2 (chosen with Ctrl).
    bool opened;
    if (ctrlHeld) {
        if (showParameters)
            showParameters(port + QStringLiteral(":19200,8,N,2"));
        opened = OpenPort(port, 19200, 8, 2);
    } else {
        opened = OpenPortWithSettings(port);
    }
    PurgeInput();
    ReadInputs();  // sets Connected when the device answers
    bool c = IsConnected();
    if (opened && c)
        result.status = QStringLiteral(" Hardware an ") + port + QStringLiteral(" verhält sich wie ein ")
                        + DetectDevice();

    // Second attempt: a Raspberry Pi Pico answers only with DTR on.
    if (!c) {
        opened = OpenPort(port, 9600, 8, 1);
        SetPortDTR(true);
        ReadInputs();
        c = IsConnected();
        if (opened && c)
            result.status = QStringLiteral(" Hardware an ") + port
                            + QStringLiteral(" verhält sich wie ein Pi Pico RP2040 als Talvex!");
    }
    if (opened && !c)
        result.status = QStringLiteral(" Hardware an ") + port + QStringLiteral(" nicht erkannt, nur Simulationswerte.");
    if (!opened)
        result.openFailure = LastPortOpenFailureReason(port);
    if (!c)
        ClosePort();
    result.connected = c;
    return result;
}
