#include "portfailure_system.h"
#include <cerrno>

// Windows opens a serial port for one program at a time: "access denied" means that another
// program holds it, not that this user lacks a right. Qt hands on the system's reason as its error
// and the system's own text (in the system's language) as its error string.
PortOpenFailure SystemOpenFailure(const QSerialPort& port)
{
    PortOpenFailure f;
    f.systemMessage = port.errorString();
    switch (port.error()) {
    case QSerialPort::PermissionError:  // ERROR_ACCESS_DENIED
        f.errorCode = EBUSY;
        break;
    case QSerialPort::DeviceNotFoundError:  // ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_INVALID_NAME
        f.errorCode = ENOENT;
        break;
    default:
        f.errorCode = EIO;
        break;
    }
    return f;
}

QString PermissionHelp(const QString&)
{
    return {};  // serial ports carry no per-user rights here (see above)
}

QString PortSystemPath(const QString& port)
{
    // The device namespace, in which every port name can be opened (COM10 and up only there).
    if (port.startsWith(QLatin1String("\\\\.\\")))
        return port;
    return QStringLiteral("\\\\.\\") + port;
}

QList<PortHolder> PortHolders(const QString&)
{
    // Windows names no owner of an open serial port short of walking every process's handles
    // with debugging rights; the reason text then says "another program" without a name.
    return {};
}
