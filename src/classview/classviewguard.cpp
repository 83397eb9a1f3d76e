#include "classviewguard.h"
#include <QHostAddress>
#include <QTcpSocket>
#include <algorithm>

namespace {
// Refused connections that wait for their answer at once; beyond this a new one is cut at once.
constexpr int kMaxRefusedWaiting = 64;
constexpr int kSweepMs = 250;
// The first bytes of a header line kept to look at its field: a name and a length fit.
constexpr int kLineStart = 64;
// The socket's own buffer while a connection's requests wait for its answers to be sent: what
// the client sends beyond it stays with the system, which slows the client down.
constexpr int kHeldReadBuffer = 8 * 1024;

QByteArray statusLine(int status)
{
    switch (status) {
    case 403: return QByteArrayLiteral("HTTP/1.1 403 Forbidden\r\n");
    case 413: return QByteArrayLiteral("HTTP/1.1 413 Content Too Large\r\n");
    case 414: return QByteArrayLiteral("HTTP/1.1 414 URI Too Long\r\n");
    case 429: return QByteArrayLiteral("HTTP/1.1 429 Too Many Requests\r\n");
    case 431: return QByteArrayLiteral("HTTP/1.1 431 Request Header Fields Too Large\r\n");
    default: break;
    }
    return QByteArrayLiteral("HTTP/1.1 503 Service Unavailable\r\n");
}
}  // namespace

ClassViewGuard::ClassViewGuard(const ClassViewLimits& limits, QObject* parent) : QTcpServer(parent), m_limits(limits)
{
    m_clock.start();
    m_sweep.setInterval(kSweepMs);
    connect(&m_sweep, &QTimer::timeout, this, &ClassViewGuard::sweep);
}

ClassViewGuard::~ClassViewGuard()
{
    // The sockets are children and go with this object; their signals must not reach it then.
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it)
        it.key()->disconnect(this);
}

const QList<QPair<QByteArray, QByteArray>>& ClassViewGuard::safetyHeaders()
{
    // Only the page's own script and style; nothing is cached; types are never guessed; the key
    // in the address never leaves in a Referer.
    static const QList<QPair<QByteArray, QByteArray>> headers{
        {QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store")},
        {QByteArrayLiteral("Content-Security-Policy"),
         QByteArrayLiteral("default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
                           "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'")},
        {QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff")},
        {QByteArrayLiteral("Referrer-Policy"), QByteArrayLiteral("no-referrer")},
    };
    return headers;
}

QByteArray ClassViewGuard::safetyHeaderLines()
{
    QByteArray lines;
    for (const auto& h : safetyHeaders())
        lines += h.first + QByteArrayLiteral(": ") + h.second + QByteArrayLiteral("\r\n");
    return lines;
}

QString ClassViewGuard::deviceOf(const QTcpSocket* socket)
{
    // An IPv4 client on the dual-stack socket is the same device as on an IPv4 one.
    const QHostAddress peer = socket->peerAddress();
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : peer.toString();
}

void ClassViewGuard::incomingConnection(qintptr handle)
{
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    Connection c;
    c.device = deviceOf(socket);
    c.since = m_clock.elapsed();
    const int open = m_devices.value(c.device, 0);
    const bool full = (open == 0 && m_devices.size() >= m_limits.maxDevices) || open >= m_limits.maxConnectionsPerDevice;
    if (full) {
        int waiting = 0;
        for (const Connection& other : std::as_const(m_connections))
            waiting += other.handedOver ? 0 : 1;
        if (waiting >= kMaxRefusedWaiting) {
            socket->abort();
            delete socket;
            return;
        }
        c.refusal = 503;  // answered once its request head is in, never handed over
    }
    c.handedOver = !full;
    m_connections.insert(socket, c);
    // Connected before QtHttpServer's own slot, so the bytes are counted before it reads them.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { scan(socket); });
    connect(socket, &QIODevice::bytesWritten, this, [this, socket] { sent(socket); });
    connect(socket, &QObject::destroyed, this, &ClassViewGuard::forget);
    if (!m_sweep.isActive())
        m_sweep.start();
    if (full) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        return;
    }
    if (m_devices[c.device]++ == 0)
        emit devicesChanged(int(m_devices.size()));
    addPendingConnection(socket);  // QtHttpServer takes it from here (nextPendingConnection)
}

void ClassViewGuard::scan(QTcpSocket* socket)
{
    count(socket);
    const auto it = m_connections.find(socket);
    if (it == m_connections.end() || it->refused || !it->handedOver)
        return;
    Connection& c = *it;
    // Too much of this connection's answers is still unsent: QtHttpServer, whose slot runs after
    // this one, gets no more of its requests. They are read within a transaction of the guard's
    // (QtHttpServer reads on in a transaction it finds started, and finds nothing), kept in the
    // socket and shown again by release(). Only between requests: a transaction QtHttpServer
    // started holds a request it has begun to read.
    if (!c.held && socket->bytesToWrite() > m_limits.maxUnsent && !socket->isTransactionStarted()) {
        c.held = true;
        socket->setReadBufferSize(kHeldReadBuffer);
        socket->startTransaction();
    }
    if (c.held) {
        socket->read(socket->bytesAvailable());
        c.unread = 0;
    }
}

void ClassViewGuard::sent(QTcpSocket* socket)
{
    const auto it = m_connections.find(socket);
    if (it != m_connections.end() && it->held && socket->bytesToWrite() <= m_limits.maxUnsent)
        release(socket, *it);
}

void ClassViewGuard::release(QTcpSocket* socket, Connection& c)
{
    c.held = false;
    socket->rollbackTransaction();
    socket->setReadBufferSize(0);
    c.unread = socket->bytesAvailable();  // counted when they came
    // QtHttpServer reads them on its next turn; the socket signals nothing for bytes it has.
    if (c.unread > 0 && !c.refused)
        QMetaObject::invokeMethod(socket, [socket] { emit socket->readyRead(); }, Qt::QueuedConnection);
}

int ClassViewGuard::heldCount() const
{
    int held = 0;
    for (const Connection& c : m_connections)
        held += c.held ? 1 : 0;
    return held;
}

void ClassViewGuard::count(QTcpSocket* socket)
{
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    Connection& c = *it;
    if (c.refused) {
        socket->readAll();  // drained until it is closed
        return;
    }
    // A refusal waits until the requests before the refused one have their answers, so that the
    // answers keep their order; the bytes after it only count towards the waiting ones.
    if (c.deferred != 0 && c.requestEnds.isEmpty())
        return refuse(socket, c.deferred);
    // A handed-over connection's bytes stay for QtHttpServer to read; the others are consumed.
    // QtHttpServer reads one request at a time and leaves the requests after it (sent at once)
    // in the socket for its next turn: those were counted already.
    const qint64 n = socket->bytesAvailable();
    QByteArray bytes;
    if (c.handedOver) {
        bytes = socket->peek(n);
        bytes.remove(0, std::clamp<qint64>(c.unread, 0, n));
        c.unread = n;
    } else {
        bytes = socket->read(n);
    }
    for (const char ch : bytes) {
        if (++c.scanned - c.answered > m_limits.maxWaiting)
            return refuse(socket, 429);
        if (c.deferred != 0)
            continue;
        switch (c.phase) {
        case Phase::Line:
            if (++c.lineBytes > m_limits.maxRequestLine)
                return refuseInTurn(socket, c, 414);
            if (ch == '\n')
                c.phase = Phase::Headers;
            break;
        case Phase::Headers:
            if (++c.headerBytes > m_limits.maxHeaders)
                return refuseInTurn(socket, c, 431);
            if (ch == '\n') {
                if (c.currentLine == 0) {  // the empty line ends the head
                    if (!headEnded(socket, c))
                        return;
                } else {
                    headerField(c);
                }
                c.currentLine = 0;
                c.lineStart.clear();
            } else if (ch != '\r') {
                if (++c.currentLine <= kLineStart)
                    c.lineStart += ch;
            }
            break;
        case Phase::Body:
            if (++c.bodyBytes > m_limits.maxBody)
                return refuseInTurn(socket, c, 413);
            if (c.bodyBytes == c.contentLength)
                requestEnded(c);
            break;
        }
    }
}

void ClassViewGuard::followServer()
{
    // Connected after QtHttpServer's own handler of new connections, which connects its reading
    // slot; a slot connected now to a socket runs after that one.
    connect(this, &QTcpServer::newConnection, this, [this] {
        for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
            if (!it->handedOver || it->followed)
                continue;
            it->followed = true;
            QTcpSocket* socket = it.key();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serverRead(socket); });
        }
    });
}

void ClassViewGuard::serverRead(QTcpSocket* socket)
{
    // What QtHttpServer left in the socket has been counted.
    const auto it = m_connections.find(socket);
    if (it != m_connections.end())
        it->unread = socket->bytesAvailable();
}

void ClassViewGuard::headerField(Connection& c)
{
    // Only the fields that tell where the request ends, and an upgrade.
    const int colon = int(c.lineStart.indexOf(':'));
    if (colon <= 0)
        return;
    const QByteArray name = c.lineStart.left(colon).trimmed().toLower();
    const QByteArray value = c.lineStart.mid(colon + 1).trimmed();
    if (name == "content-length") {
        bool ok = false;
        const qint64 length = value.toLongLong(&ok);
        // A length cut off here, not a number, or a second one that differs: read as a body
        // without a length, bounded by maxBody all the same.
        const bool valid = ok && length >= 0 && c.currentLine <= kLineStart
                           && (c.contentLength == 0 || c.contentLength == length);
        c.contentLength = valid ? std::max(c.contentLength, length) : -1;
    } else if (name == "transfer-encoding") {
        c.contentLength = -1;
    } else if (name == "upgrade") {
        c.upgrade = true;
    }
}

bool ClassViewGuard::headEnded(QTcpSocket* socket, Connection& c)
{
    if (c.refusal != 0) {
        refuse(socket, c.refusal);
        return false;
    }
    if (c.upgrade) {
        refuseInTurn(socket, c, 403);
        return false;
    }
    if (c.contentLength > m_limits.maxBody) {
        refuseInTurn(socket, c, 413);
        return false;
    }
    if (c.contentLength == 0)
        requestEnded(c);
    else
        c.phase = Phase::Body;
    return true;
}

void ClassViewGuard::requestEnded(Connection& c)
{
    c.requestEnds.append(c.scanned);
    c.phase = Phase::Line;
    c.lineBytes = c.headerBytes = c.bodyBytes = c.currentLine = 0;
    c.lineStart.clear();
    c.contentLength = 0;
    c.upgrade = false;
}

void ClassViewGuard::refuseInTurn(QTcpSocket* socket, Connection& c, int status)
{
    if (c.requestEnds.isEmpty())
        return refuse(socket, status);
    // QtHttpServer answers the requests before this one first; the guard's next look at the
    // socket after the last of them refuses (QtHttpServer goes on to the next request through
    // a new readyRead, which reaches the guard first).
    c.deferred = status;
}

void ClassViewGuard::refuse(QTcpSocket* socket, int status)
{
    Connection& c = m_connections[socket];
    if (c.held)
        release(socket, c);
    c.refused = true;
    c.since = m_clock.elapsed();  // the linger time begins
    if (c.handedOver && m_httpServer)
        QObject::disconnect(socket, &QIODevice::readyRead, m_httpServer, nullptr);
    socket->readAll();
    socket->write(statusLine(status) + safetyHeaderLines()
                  + QByteArrayLiteral("Content-Length: 0\r\nConnection: close\r\n\r\n"));
}

void ClassViewGuard::requestCompleted(QTcpSocket* socket)
{
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    Connection& c = *it;
    c.since = m_clock.elapsed();
    if (!c.requestEnds.isEmpty()) {
        c.answered = c.requestEnds.takeFirst();
    } else if (c.phase == Phase::Body && c.contentLength < 0) {
        // A body without a length ends where the server found its end.
        requestEnded(c);
        c.answered = c.requestEnds.takeFirst();
    }
}

void ClassViewGuard::forget(QObject* socket)
{
    // Called from destroyed(): the socket is only a QObject by now, so it is looked up by its
    // address without a cast.
    auto it = m_connections.begin();
    while (it != m_connections.end() && static_cast<QObject*>(it.key()) != socket)
        ++it;
    if (it == m_connections.end())
        return;
    const Connection c = *it;
    m_connections.erase(it);
    if (c.handedOver) {
        const auto d = m_devices.find(c.device);
        if (d != m_devices.end() && --*d <= 0) {
            m_devices.erase(d);
            emit devicesChanged(int(m_devices.size()));
        }
    }
    if (m_connections.isEmpty())
        m_sweep.stop();
}

void ClassViewGuard::sweep()
{
    const qint64 now = m_clock.elapsed();
    const QList<QTcpSocket*> sockets = m_connections.keys();
    for (QTcpSocket* socket : sockets) {
        const Connection c = m_connections.value(socket);
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            // Closed, and possibly cut off from QtHttpServer's clean-up (it drops a connection it
            // cannot parse): deleted here; deleteLater twice is harmless.
            socket->deleteLater();
            continue;
        }
        const qint64 age = now - c.since;
        if (!c.refused && c.deferred != 0 && c.requestEnds.isEmpty()) {
            refuse(socket, c.deferred);  // in case no read came after the last answer
            continue;
        }
        if (c.refused) {
            if (age >= m_limits.refusalLingerMs) {
                if (socket->bytesToWrite() > 0)
                    socket->abort();
                else
                    socket->disconnectFromHost();
            }
        } else if (c.refusal != 0) {
            if (age >= m_limits.refusalLingerMs)
                refuse(socket, c.refusal);  // its head did not come in time
        } else if (age >= m_limits.idleMs) {
            if (socket->bytesToWrite() > 0)
                socket->abort();
            else
                socket->disconnectFromHost();
        }
    }
}

void ClassViewGuard::closeAll()
{
    const QList<QTcpSocket*> sockets = m_connections.keys();
    for (QTcpSocket* socket : sockets)
        socket->abort();
}
