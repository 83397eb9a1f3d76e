#pragma once
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QTcpSocket>
#include <memory>

// A test's side of an HTTP exchange with a server in the same event loop: raw bytes out, the
// answer's status, headers and body back (Content-Length framing; the event loop runs while it
// waits). Talks to 127.0.0.1 only; `from` picks the client's own loopback address.
struct HttpAnswer {
    int status = 0;  // 0: no answer (closed or timed out)
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool closed = false;  // the server closed the connection after (or instead of) answering
    QByteArray header(const QByteArray& name) const;
};

class HttpClient {
public:
    explicit HttpClient(quint16 port, const QHostAddress& from = QHostAddress());
    bool connected() const;
    void send(const QByteArray& bytes);
    // The next answer on this connection, waiting up to `timeoutMs`.
    HttpAnswer answer(int timeoutMs = 5000);
    // True when the server closed the connection within `timeoutMs`.
    bool waitClosed(int timeoutMs);
    QTcpSocket* socket() { return m_socket.get(); }

private:
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_buffer;
};

// One request on a new connection.
HttpAnswer HttpGet(quint16 port, const QByteArray& target, int timeoutMs = 5000);
