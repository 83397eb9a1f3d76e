/*
 * Switches the class view's server on and off and reports on it. switchOn makes a ClassViewServer
 * with a new key on the first free port of the set range; switchOff and the destructor end it
 * through its guard. m_server is set only while on, and every getter answers zero or empty when it
 * is not set. ClassViewHosts and ClassViewAddress build the addresses handed out, one per usable
 * interface, each with port and key.
 */
#include "classview.h"
#include <QNetworkInterface>
#include "classviewserver.h"

ClassView::ClassView(const ClassViewSource* source, QObject* parent) : QObject(parent), m_source(source) {}

ClassView::~ClassView()
{
    // Only the server ends here: no signal goes out, since whoever listened may be half gone
    // already (the window that owns the view destroys its other children too).
    stopServer();
}

void ClassView::setListen(const QHostAddress& address, quint16 firstPort, quint16 lastPort)
{
    m_address = address;
    m_firstPort = firstPort;
    m_lastPort = lastPort;
}

bool ClassView::switchOn()
{
    // Already on: nothing changes and the key stays the same.
    if (m_server)
        return true;
    auto* server = new ClassViewServer(m_source, ClassViewServer::newKey(), ClassViewLimits{}, this);
    // A result of 0 means no port of the range could be taken; the unused server is dropped and
    // the range goes into failure().
    if (server->listenOn(m_address, m_firstPort, m_lastPort) == 0) {
        delete server;
        m_failure = QStringLiteral("Kein freier Port von %1 bis %2.").arg(m_firstPort).arg(m_lastPort);
        return false;
    }
    m_failure.clear();
    m_server = server;
    connect(server->guard(), &ClassViewGuard::devicesChanged, this, &ClassView::devicesChanged);
    emit switched(true);
    // A new server starts with no devices, so listeners reset their count.
    emit devicesChanged(0);
    return true;
}

void ClassView::switchOff()
{
    if (!stopServer())
        return;
    emit switched(false);
    emit devicesChanged(0);
}

bool ClassView::stopServer()
{
    // m_server is cleared before the closing starts, so isOn() and the getters already answer as
    // off.
    if (!m_server)
        return false;
    ClassViewServer* server = m_server;
    m_server = nullptr;
    // Nothing listens from now on, and every open connection ends at once: the pages' next poll
    // fails and they say that the view has ended.
    server->guard()->disconnect(this);
    server->guard()->close();
    server->guard()->closeAll();
    server->deleteLater();
    return true;
}

quint16 ClassView::port() const
{
    return m_server ? m_server->port() : 0;
}

QByteArray ClassView::key() const
{
    return m_server ? m_server->key() : QByteArray();
}

int ClassView::devices() const
{
    return m_server ? m_server->guard()->deviceCount() : 0;
}

quint64 ClassView::polls() const
{
    return m_server ? m_server->polls() : 0;
}

QStringList ClassView::addresses() const
{
    if (!m_server)
        return {};
    // A server that listens on one address only is reached there only.
    const QStringList hosts = m_address == QHostAddress::Any || m_address == QHostAddress::AnyIPv4
                                      || m_address == QHostAddress::AnyIPv6
                                  ? ClassViewHosts()
                                  : QStringList{m_address.protocol() == QAbstractSocket::IPv6Protocol
                                                    ? QLatin1Char('[') + m_address.toString() + QLatin1Char(']')
                                                    : m_address.toString()};
    QStringList out;
    for (const QString& host : hosts)
        out << ClassViewAddress(host, m_server->port(), m_server->key());
    return out;
}

QStringList ClassViewHosts()
{
    QStringList hosts;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        // Interfaces that are down, not running, or loopback are skipped.
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
            || (flags & QNetworkInterface::IsLoopBack))
            continue;
        QString v4, v6;
        for (const QNetworkAddressEntry& e : iface.addressEntries()) {
            const QHostAddress ip = e.ip();
            // One host per interface: its first IPv4 address, else its first IPv6 address that is
            // not link-local, in brackets as an address with a port needs.
            if (ip.protocol() == QAbstractSocket::IPv4Protocol && v4.isEmpty())
                v4 = ip.toString();
            else if (ip.protocol() == QAbstractSocket::IPv6Protocol && v6.isEmpty() && !ip.isLinkLocal())
                v6 = QLatin1Char('[') + ip.toString() + QLatin1Char(']');
        }
        if (!v4.isEmpty())
            hosts << v4;
        else if (!v6.isEmpty())
            hosts << v6;
    }
    // With no usable interface the page can at least be opened on this machine.
    if (hosts.isEmpty())
        hosts << QStringLiteral("127.0.0.1");
    return hosts;
}

QString ClassViewAddress(const QString& host, quint16 port, const QByteArray& key)
{
    return QStringLiteral("http://%1:%2/?k=%3").arg(host).arg(port).arg(QString::fromLatin1(key));
}
