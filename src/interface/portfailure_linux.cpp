/*
 * Sorts a failed QSerialPort open into errno terms by checking the device node. It also builds the
 * permission help from the node's owner and group, maps port names to /dev paths and finds the
 * processes holding the device by scanning /proc/<pid>/fd.
 */
#include "portfailure_system.h"
#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QString groupName(gid_t gid)
{
    if (const group* g = ::getgrgid(gid))
        return QString::fromLocal8Bit(g->gr_name);
    return QString::number(gid);
}

QString userName(uid_t uid)
{
    if (const passwd* p = ::getpwuid(uid))
        return QString::fromLocal8Bit(p->pw_name);
    return QString::number(uid);
}
}  // namespace

// QSerialPort reports a missing permission, a port locked by another program and a busy device
// all as PermissionError, so they are told apart here.
PortOpenFailure SystemOpenFailure(const QSerialPort& port)
{
    PortOpenFailure f;
    f.systemMessage = port.errorString();
    const QByteArray path = encoded(PortSystemPath(port.portName()));
    struct stat st;
    switch (port.error()) {
    case QSerialPort::DeviceNotFoundError:
        f.errorCode = ENOENT;
        break;
    case QSerialPort::PermissionError:
        // A failed stat passes on its own errno (ENOENT for a vanished node). faccessat with
        // AT_EACCESS tests read and write against the effective ids and yields EACCES when they
        // are missing. If both pass, the refusal came from a lock.
        if (::stat(path.constData(), &st) != 0)
            f.errorCode = errno;
        else if (::faccessat(AT_FDCWD, path.constData(), R_OK | W_OK, AT_EACCESS) != 0)
            f.errorCode = errno;
        else
            f.errorCode = EBUSY;  // allowed, yet refused: held by someone else
        break;
    case QSerialPort::OpenError:
        f.errorCode = EBUSY;
        break;
    default:
        f.errorCode = EIO;
        break;
    }
    return f;
}

QString PermissionHelp(const QString& path)
{
    struct stat st;
    QString group = QStringLiteral("dialout");  // the usual group of serial devices
    // When the node cannot be stat'ed, the help names dialout.
    if (::stat(encoded(path).constData(), &st) == 0) {
        // If the group cannot both read and write, joining it would not help, so the owning user
        // is named instead; mode 0600 owned by root gives "Nur der Benutzer root".
        if ((st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
            return QStringLiteral(" Nur der Benutzer %1 darf sie öffnen.").arg(userName(st.st_uid));
        group = groupName(st.st_gid);
    }
    return QStringLiteral(" Zugriff haben die Mitglieder der Gruppe %1. Abhilfe: im Terminal "
                          "„sudo usermod -aG %1 $USER“ eingeben, dann ab- und wieder anmelden.")
        .arg(group);
}

QString PortSystemPath(const QString& port)
{
    // Absolute and explicitly relative paths stay as given; "ttyUSB0" becomes "/dev/ttyUSB0".
    if (port.startsWith('/') || port.startsWith(QLatin1String("./")) || port.startsWith(QLatin1String("../")))
        return port;
    return QStringLiteral("/dev/") + port;
}

QList<PortHolder> PortHolders(const QString& path)
{
    QList<PortHolder> holders;
    struct stat dev;
    // Only a character device can be matched; anything else yields no holders.
    if (::stat(encoded(path).constData(), &dev) != 0 || !S_ISCHR(dev.st_mode))
        return holders;
    // Every open descriptor of every process we may look at; /proc/<pid>/fd/<n> leads to the file.
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pidText : pids) {
        bool isPid = false;
        const qint64 pid = pidText.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QString fdDir = QStringLiteral("/proc/%1/fd").arg(pidText);
        const QStringList fds = QDir(fdDir).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& fd : fds) {
            struct stat st;
            // stat follows the fd link to the opened file; descriptors that cannot be inspected
            // fail here and are skipped.
            if (::stat(encoded(fdDir + '/' + fd).constData(), &st) != 0)
                continue;
            // Comparing st_rdev also matches the device when it was opened through another path.
            if (S_ISCHR(st.st_mode) && st.st_rdev == dev.st_rdev) {
                QFile comm(QStringLiteral("/proc/%1/comm").arg(pidText));
                QString program = QStringLiteral("?");
                if (comm.open(QIODevice::ReadOnly))
                    program = QString::fromLocal8Bit(comm.readAll()).trimmed();
                holders.append({pid, program});
                // One entry per process, however many descriptors it holds on the device.
                break;
            }
        }
    }
    return holders;
}
