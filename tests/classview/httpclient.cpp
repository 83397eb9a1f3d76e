/*
 * Sends raw bytes over a loopback TCP socket and reads HTTP answers framed by Content-Length,
 * running the event loop while it waits. The constructor waits up to 5 s until the socket is
 * either connected or unconnected. answer() gathers bytes into m_buffer across calls, parses the
 * head once the blank line arrives, and removes only that answer's bytes, so a later answer on the
 * same connection stays buffered.
 */
#include "httpclient.h"
#include <QTest>

// Header names match case-insensitively, and the first match wins; an absent header gives an empty
// array.
QByteArray HttpAnswer::header(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

HttpClient::HttpClient(quint16 port, const QHostAddress& from) : m_socket(std::make_unique<QTcpSocket>())
{
    if (!from.isNull())
        m_socket->bind(from, 0);
    m_socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    (void)QTest::qWaitFor([this] { return m_socket->state() == QAbstractSocket::ConnectedState
                                    || m_socket->state() == QAbstractSocket::UnconnectedState; },
                    5000);
}

bool HttpClient::connected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void HttpClient::send(const QByteArray& bytes)
{
    m_socket->write(bytes);
    m_socket->flush();
}

HttpAnswer HttpClient::answer(int timeoutMs)
{
    HttpAnswer a;
    int headEnd = -1;
    qint64 length = -1;
    const auto complete = [&] {
        m_buffer += m_socket->readAll();
        if (headEnd < 0) {
            // The body starts 4 bytes past this index, after the "\r\n\r\n" itself.
            headEnd = int(m_buffer.indexOf("\r\n\r\n"));
            if (headEnd < 0)
                return m_socket->state() == QAbstractSocket::UnconnectedState;
            const QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            a.status = first.value(1).toInt();
            for (int i = 1; i < lines.size(); ++i) {
                const int colon = int(lines[i].indexOf(':'));
                if (colon > 0)
                    a.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
            }
            // A missing Content-Length gives 0, so the answer ends with its head.
            length = a.header("Content-Length").toLongLong();
        }
        // Example: with a head ending at 40 and a length of 5, the answer is complete once 49
        // bytes are buffered.
        return m_buffer.size() >= headEnd + 4 + length || m_socket->state() == QAbstractSocket::UnconnectedState;
    };
    (void)QTest::qWaitFor(complete, timeoutMs);
    if (headEnd >= 0) {
        a.body = m_buffer.mid(headEnd + 4, length);
        m_buffer.remove(0, headEnd + 4 + length);
    } else {
        // Status 0 means no full head arrived before the timeout or the close.
        a.status = 0;
    }
    a.closed = m_socket->state() == QAbstractSocket::UnconnectedState;
    return a;
}

bool HttpClient::waitClosed(int timeoutMs)
{
    return QTest::qWaitFor([this] {
        // Unread bytes are drained and discarded while waiting for the close.
        m_socket->readAll();
        return m_socket->state() == QAbstractSocket::UnconnectedState;
    }, timeoutMs);
}

HttpAnswer HttpGet(quint16 port, const QByteArray& target, int timeoutMs)
{
    HttpClient c(port);
    c.send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n");
    return c.answer(timeoutMs);
}
