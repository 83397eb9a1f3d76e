#pragma once
#include <QList>
#include <QString>

// Why a serial port could not be opened, as the serial layer saw it.
struct PortOpenFailure {
    int errorCode = 0;      // errno of the failure: EACCES, EBUSY, ENOENT, ...; 0 when not known
                            // (on Windows the system's reason put in these terms)
    QString systemMessage;  // the system's own text for the failure
};

// The failure of the last port open in this process (errorCode 0 after a successful open).
// Set by OpenSerialDevice; OpenPortByName clears it before it opens.
PortOpenFailure LastPortOpenFailure();
void SetLastPortOpenFailure(const PortOpenFailure& failure);

// A plain German text, naming the port, that says why `port` could not be opened and what helps:
// no permission ("Berechtigung", with the group that grants access and how to join it), in use by
// another program ("benutzt", with its name and process id where /proc shows it), a device that does
// not exist (any more), or else the system's own message.
QString PortOpenFailureReason(const QString& port, const PortOpenFailure& failure);

// The same for the last failed open: PortOpenFailureReason(port, LastPortOpenFailure()).
QString LastPortOpenFailureReason(const QString& port);

// The device path the serial layer opens for a port name: a bare name such as "ttyUSB0" lies in /dev
// (on Windows COM3 is \\.\COM3).
QString PortSystemPath(const QString& port);

// The processes visible in /proc that hold the device behind `path` open (none on Windows, which
// does not say who holds a port).
struct PortHolder {
    qint64 pid = 0;
    QString program;  // the process's command name
};
QList<PortHolder> PortHolders(const QString& path);
