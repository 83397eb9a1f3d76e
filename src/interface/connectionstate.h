#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

class VoltageScale;

// Whether values are measured or simulated, in one place: the status line's indicator, the
// I/O tab and the projector view listen to it and keep no copy of their own.
//
// Simulation -> Hardware on a connect that found a device; Hardware -> Lost when a read of the
// connected device gets no reply (polling, a recording or a program, all through the link) or
// when the port scan no longer lists its port (InterfaceLink::PortsScanned); Lost stays until the
// next connect or until the user acknowledges it; a disconnect by the user goes back to
// Simulation. Nothing here connects or disconnects the device. The session owns it beside the
// link that reports to it.
class ConnectionState : public QObject {
    Q_OBJECT
public:
    enum class Mode { Simulation, Hardware, Lost };

    // Starts in Simulation; `scale` (the session's) is the one whose changes are passed on.
    explicit ConnectionState(VoltageScale& scale);

    Mode mode() const { return m_mode; }
    QString deviceName() const;  // the device as the connect named it (Hardware), else empty
    QString portName() const;    // the connected port (Hardware) or the lost one (Lost), else empty
    // The 3.3-V scale is in force; the voltage scale owns it and its changes are passed on as
    // changed().
    bool lowVoltage() const;
    // Lost, and a scan since the loss lists the lost device's port: a connect may find the device
    // again. Also when the port never left the list (a device that hung, or one unplugged and
    // plugged in again between two scans): connecting anew resets many boards.
    bool portBack() const { return m_portBack; }
    // The lost device's port was missing from a scan at or since the loss (unplugged); false while
    // it has been listed throughout.
    bool portWasGone() const { return m_portGone; }
    // Hardware, and the connected device's port, listed by an earlier scan, is missing from the
    // latest one: the device has been unplugged.
    bool portVanished() const;

    static QString modeText(Mode m);  // "Simulation", "Hardware", "Verbindung verloren"

    // A connect finished: with a device (`device` as identified) or without one (`device` empty).
    void connectFinished(const QString& device, const QString& port);
    // The connected device stopped answering; ignored unless the mode is Hardware.
    void deviceLost();
    // The user disconnected ("Seriell trennen"): simulation from now on.
    void disconnectedByUser();
    // The user has seen the loss: Lost becomes Simulation; other modes stay.
    void acknowledge();
    // The ports of the latest scan; decides portBack while Lost.
    void setAvailablePorts(const QStringList& ports);

signals:
    void changed();  // any of the above changed

private:
    void setMode(Mode mode, const QString& device, const QString& port);
    bool updatePortBack();

    VoltageScale& m_scale;
    Mode m_mode = Mode::Simulation;
    QString m_device;
    QString m_port;
    bool m_portBack = false;
    bool m_portGone = false;         // Lost, and the port was missing at the loss or from a scan since
    bool m_scannedSinceLoss = false; // Lost, and a scan came since the loss
    bool m_portListed = false;       // Hardware, and a scan since the connect (or the one before) listed the port
    QStringList m_ports;
};
