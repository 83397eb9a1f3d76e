#pragma once
#include <QList>
#include <QString>

// Port discovery as far as it differs between systems: systemports_linux.cpp and
// systemports_win.cpp; the build compiles the one for its system.

struct SystemPort {
    QString name;      // as the list shows it and Open accepts it, e.g. ttyUSB0 or COM3
    QString location;  // where the system keeps the device, e.g. /dev/ttyUSB0 or \\.\COM3
};

// The serial ports the system reports, in the order it reports them.
QList<SystemPort> SystemSerialPorts();

// SystemPortEnumerations (serialport.h) counts how often SystemSerialPorts asked the system.

// One entry of BROVANT_PORTS as the list shows it, or an empty string when it names no serial
// device (Linux: an existing character device, listed with its absolute path; Windows: a device
// name the system knows, such as COM7).
QString ExtraSerialDevice(const QString& entry);
