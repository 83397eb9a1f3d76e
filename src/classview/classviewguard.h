#pragma once
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

class QTcpSocket;

// The limits of the class view's server.
struct ClassViewLimits {
    int maxRequestLine = 8 * 1024;   // bytes up to the end of the request line
    int maxHeaders = 16 * 1024;      // bytes of the header lines after it
    int maxBody = 4 * 1024;          // bytes of one request's body
    int maxWaiting = 64 * 1024;      // bytes of requests on one connection that wait for their answers
    int maxUnsent = 256 * 1024;      // bytes of answers not yet sent on one connection beyond which its
                                     // further requests wait (more than the largest answer)
    int idleMs = 10000;              // a connection without a complete request for this long is closed
    int maxDevices = 60;             // client addresses with open connections at once
    int maxConnectionsPerDevice = 8; // a browser opens up to six to one server
    int refusalLingerMs = 1000;      // a refused connection is drained this long, then closed
};

// The listening socket of the class view's server, with the limits QtHttpServer does not offer
// itself. Every accepted connection passes through here before QtHttpServer sees it:
// - devices: a connection from a new client address beyond maxDevices, or beyond
//   maxConnectionsPerDevice from one address, is never handed over; it gets 503 once its request
//   head has arrived (or after the linger time) and is closed;
// - sizes: each connection's bytes are counted as they arrive, in a slot connected before
//   QtHttpServer's, so QtHttpServer never buffers more than the limits allow. They are counted
//   per request, also when a client sends several at once (pipelining): a request line over
//   maxRequestLine gets 414, a header block over maxHeaders 431, a body over maxBody (by its
//   Content-Length, or counted when it has none) 413, and requests waiting for their answers
//   beyond maxWaiting bytes 429; the connection is then taken away from QtHttpServer, drained
//   briefly and closed;
// - upgrades: a request to switch protocols (a WebSocket's) gets 403 and the connection is
//   closed, before QtHttpServer sees it (it would answer twice and log each one);
// - unsent answers: while a connection's answers not yet sent exceed maxUnsent bytes (its client
//   does not read them), QtHttpServer gets none of its further requests: they stay in the socket
//   (the socket's buffer kept small, the rest left to the system) until enough has been sent, so
//   the answers held for one connection stay below maxUnsent plus one answer;
// - time: a connection whose last complete request (or its accept) is older than idleMs is
//   closed, whether it sent nothing, only part of a request, or its answers stayed unsent.
// A complete request answered by the server (requestCompleted) restarts the idle time and frees
// its bytes from the waiting ones.
class ClassViewGuard : public QTcpServer {
    Q_OBJECT
public:
    explicit ClassViewGuard(const ClassViewLimits& limits, QObject* parent = nullptr);
    ~ClassViewGuard() override;

    // The object whose readyRead connections are cut when a connection is refused (the HTTP server).
    void setHttpServer(QObject* server) { m_httpServer = server; }
    // A complete request arrived on `socket`: its idle time begins anew.
    void requestCompleted(QTcpSocket* socket);
    // Called once the HTTP server has been bound to this: from then on the guard learns after
    // each read of the server what it left unread.
    void followServer();

    int deviceCount() const { return int(m_devices.size()); }
    int connectionCount() const { return int(m_connections.size()); }
    // Connections whose further requests wait until their answers are sent.
    int heldCount() const;
    // Closes every connection at once (the view is switched off).
    void closeAll();

    // The headers every answer carries, refusals included.
    static const QList<QPair<QByteArray, QByteArray>>& safetyHeaders();
    static QByteArray safetyHeaderLines();  // the same as "name: value" lines with CR LF

signals:
    void devicesChanged(int devices);

protected:
    void incomingConnection(qintptr handle) override;

private:
    enum class Phase { Line, Headers, Body };
    struct Connection {
        QString device;
        qint64 since = 0;  // accept or last complete request, on m_clock
        // The request being read.
        Phase phase = Phase::Line;
        int lineBytes = 0, headerBytes = 0, bodyBytes = 0;
        int currentLine = 0;     // bytes of the header line being read, CR not counted
        QByteArray lineStart;    // its first bytes, enough for the fields looked at
        qint64 contentLength = 0;  // -1: a body without a (valid) length, read until answered
        bool upgrade = false;
        // Requests read ahead of the server's answers.
        qint64 scanned = 0;         // bytes read on this connection
        qint64 answered = 0;        // where the last answered request ended
        QList<qint64> requestEnds;  // where each request read but not yet answered ends
        qint64 unread = 0;          // bytes counted here that QtHttpServer has not read yet
        bool followed = false;      // serverRead is connected
        int deferred = 0;           // the status to refuse with once the requests before are answered
        bool refused = false;
        int refusal = 0;      // the status to send once the head is complete (503), or 0
        bool handedOver = false;
        bool held = false;  // over maxUnsent: the bytes read are hidden from QtHttpServer in a transaction
    };

    void scan(QTcpSocket* socket);
    void count(QTcpSocket* socket);
    static void headerField(Connection& c);
    bool headEnded(QTcpSocket* socket, Connection& c);  // false: refused
    static void requestEnded(Connection& c);
    void serverRead(QTcpSocket* socket);
    void sent(QTcpSocket* socket);
    void release(QTcpSocket* socket, Connection& c);
    void refuse(QTcpSocket* socket, int status);
    void refuseInTurn(QTcpSocket* socket, Connection& c, int status);
    void forget(QObject* socket);
    void sweep();
    static QString deviceOf(const QTcpSocket* socket);

    ClassViewLimits m_limits;
    QPointer<QObject> m_httpServer;
    QHash<QTcpSocket*, Connection> m_connections;
    QHash<QString, int> m_devices;  // open, handed-over connections per client address
    QElapsedTimer m_clock;
    QTimer m_sweep;
};
