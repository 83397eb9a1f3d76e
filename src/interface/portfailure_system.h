#pragma once
#include <QList>
#include <QSerialPort>
#include <QString>
#include "portfailure.h"

// Why a port fails, as far as it differs between systems: portfailure_linux.cpp and
// portfailure_win.cpp; the build compiles the one for its system.

// The failure of an open of `port` that has just failed, in errno terms: EACCES for a missing
// permission, EBUSY for a device another program holds, ENOENT for a missing device, EIO else;
// the system's own text beside it.
PortOpenFailure SystemOpenFailure(const QSerialPort& port);

// What helps when the system refuses permission for the device at `path`: sentences that follow
// "Keine Berechtigung für die Schnittstelle ...", each with a leading space; empty when there is
// nothing to add.
QString PermissionHelp(const QString& path);
