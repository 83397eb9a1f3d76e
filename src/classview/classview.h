#pragma once
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QStringList>

class ClassViewServer;
class ClassViewSource;

// The class view switched on and off: while on, a server with a new key answers the students'
// browsers; while off, nothing listens. Off until switched on.
class ClassView : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kFirstPort = 8080;
    static constexpr quint16 kLastPort = 8089;

    explicit ClassView(const ClassViewSource* source, QObject* parent = nullptr);
    ~ClassView() override;

    // Where the server listens: all interfaces on 8080 to 8089 unless set otherwise (tests: the
    // loopback address and port 0, any free port).
    void setListen(const QHostAddress& address, quint16 firstPort, quint16 lastPort);

    // On: a new key and a free port; false when no port of the range was free (failure() says so).
    bool switchOn();
    void switchOff();
    bool isOn() const { return m_server != nullptr; }
    QString failure() const { return m_failure; }

    quint16 port() const;
    QByteArray key() const;
    // The page's addresses with the key: http://<address>:<port>/?k=<key>, one per network
    // interface that is up (the loopback address only when no other is up). Empty while off.
    QStringList addresses() const;
    int devices() const;  // client devices connected now
    quint64 polls() const;  // the pages' polls answered since switched on

signals:
    void switched(bool on);
    void devicesChanged(int devices);

private:
    // Ends the server and every connection; false when it was off already.
    bool stopServer();

    const ClassViewSource* m_source;
    QHostAddress m_address = QHostAddress::Any;
    quint16 m_firstPort = kFirstPort, m_lastPort = kLastPort;
    ClassViewServer* m_server = nullptr;
    QString m_failure;
};

// The host part of the page's address for each network interface that is up and running, not
// the loopback one (its first IPv4 address, else its first global IPv6 address in brackets);
// the loopback address when there is none.
QStringList ClassViewHosts();
QString ClassViewAddress(const QString& host, quint16 port, const QByteArray& key);
