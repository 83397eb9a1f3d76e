/*
 * Keeps the last port open failure in one process-wide value and turns a failure into a German
 * explanation. Its errno code picks the text: no permission, held by another program, missing
 * device, or else the system's message. The in-use text names the holders found for the device
 * path, leaving out this process.
 */
#include "portfailure.h"
#include <QCoreApplication>
#include <cerrno>
#include "portfailure_system.h"

namespace {
PortOpenFailure g_lastFailure;

QString noPermission(const QString& port, const QString& path)
{
    // PermissionHelp returns sentences that each start with a space, so plain concatenation is
    // enough.
    return QStringLiteral("Keine Berechtigung für die Schnittstelle %1.").arg(port) + PermissionHelp(path);
}

QString inUse(const QString& port, const QString& path, const QString& systemMessage)
{
    QList<PortHolder> holders = PortHolders(path);
    // This program may hold the device too (a test's own end of a pseudo-terminal): not "another".
    const qint64 self = QCoreApplication::applicationPid();
    holders.removeIf([self](const PortHolder& h) { return h.pid == self; });
    // With no other holder known, the text says only "another program" and adds the system message
    // when there is one.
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

QString PortOpenFailureReason(const QString& port, const PortOpenFailure& failure)
{
    // An empty port name is answered before any path lookup.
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
    // Any other code, 0 included, falls through to the generic text.
    default:
        break;
    }
    QString text = QStringLiteral("Die Schnittstelle %1 lässt sich nicht öffnen").arg(port);
    // The generic sentence ends with the system message after a colon, or with a full stop when
    // there is none.
    if (!failure.systemMessage.isEmpty())
        return text + QStringLiteral(": ") + failure.systemMessage;
    return text + '.';
}

QString LastPortOpenFailureReason(const QString& port)
{
    return PortOpenFailureReason(port, LastPortOpenFailure());
}
