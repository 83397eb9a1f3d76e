#include "portfailure.h"
#include <QDir>
#include <QFile>
#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
PortOpenFailure g_lastFailure;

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

QString noPermission(const QString& port, const QString& path)
{
    QString text = QStringLiteral("Keine Berechtigung für die Schnittstelle %1.").arg(port);
    struct stat st;
    QString group = QStringLiteral("dialout");  // the usual group of serial devices
    if (::stat(encoded(path).constData(), &st) == 0) {
        if ((st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
            return text + QStringLiteral(" Nur der Benutzer %1 darf sie öffnen.").arg(userName(st.st_uid));
        group = groupName(st.st_gid);
    }
    return text
           + QStringLiteral(" Zugriff haben die Mitglieder der Gruppe %1. Abhilfe: im Terminal "
                            "„sudo usermod -aG %1 $USER“ eingeben, dann ab- und wieder anmelden.")
                 .arg(group);
}

QString inUse(const QString& port, const QString& path, const QString& systemMessage)
{
    QList<PortHolder> holders = PortHolders(path);
    // This program may hold the device too (a test's own end of a pseudo-terminal): not "another".
    holders.removeIf([](const PortHolder& h) { return h.pid == ::getpid(); });
    if (holders.isEmpty()) {
        QString text = QStringLiteral("Die Schnittstelle %1 wird schon von einem anderen Programm benutzt.").arg(port);
        if (!systemMessage.isEmpty())
            text += QStringLiteral(" (Meldung des Systems: %1)").arg(systemMessage);
        return text + QStringLiteral(" Das andere Programm beenden und erneut verbinden.");
    }
    QStringList names;
    for (const PortHolder& h : holders)
        names << QStringLiteral("%1 (Prozess-ID %2)").arg(h.program).arg(h.pid);
    return QStringLiteral("Die Schnittstelle %1 wird schon von einem anderen Programm benutzt: %2. "
                          "Dieses Programm beenden und erneut verbinden.")
        .arg(port, names.join(QStringLiteral(", ")));
}
}  // namespace

PortOpenFailure LastPortOpenFailure()
{
    return g_lastFailure;
}

void SetLastPortOpenFailure(const PortOpenFailure& failure)
{
    g_lastFailure = failure;
}

QString PortSystemPath(const QString& port)
{
    if (port.startsWith('/') || port.startsWith(QLatin1String("./")) || port.startsWith(QLatin1String("../")))
        return port;
    return QStringLiteral("/dev/") + port;
}

QList<PortHolder> PortHolders(const QString& path)
{
    QList<PortHolder> holders;
    struct stat dev;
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
            if (::stat(encoded(fdDir + '/' + fd).constData(), &st) != 0)
                continue;
            if (S_ISCHR(st.st_mode) && st.st_rdev == dev.st_rdev) {
                QFile comm(QStringLiteral("/proc/%1/comm").arg(pidText));
                QString program = QStringLiteral("?");
                if (comm.open(QIODevice::ReadOnly))
                    program = QString::fromLocal8Bit(comm.readAll()).trimmed();
                holders.append({pid, program});
                break;
            }
        }
    }
    return holders;
}

QString PortOpenFailureReason(const QString& port, const PortOpenFailure& failure)
{
    if (port.isEmpty())
        return QStringLiteral("Es ist keine Schnittstelle ausgewählt.");
    const QString path = PortSystemPath(port);
    switch (failure.errorCode) {
    case EACCES:
    case EPERM:
        return noPermission(port, path);
    case EBUSY:
        return inUse(port, path, failure.systemMessage);
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return QStringLiteral("Die Schnittstelle %1 gibt es nicht (mehr): Das Gerät ist nicht angeschlossen "
                              "oder wurde abgezogen.")
            .arg(port);
    default:
        break;
    }
    QString text = QStringLiteral("Die Schnittstelle %1 lässt sich nicht öffnen").arg(port);
    if (!failure.systemMessage.isEmpty())
        return text + QStringLiteral(": ") + failure.systemMessage;
    return text + '.';
}

QString LastPortOpenFailureReason(const QString& port)
{
    return PortOpenFailureReason(port, LastPortOpenFailure());
}
