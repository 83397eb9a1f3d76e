/*
 * Answers the class view's HTTP requests through QtHttpServer's abstract server, while a
 * ClassViewGuard owns the listening socket. The constructor loads the page, script and style from
 * the resources once, writing the key into the page. Requests arrive only after listenOn has bound
 * the server to the guard and told the guard to follow it. handleRequest first reports each
 * request to the guard. It then checks the method and the key, and answers by path. Every reply
 * goes through the one answer helper, which writes the safety headers and an exact Content-Length.
 */
#include "classviewserver.h"
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QUrlQuery>
#include "classviewsource.h"

namespace {
using Status = QHttpServerResponder::StatusCode;

// A resource that cannot be opened yields an empty body, so its path is still answered, with a
// length of 0.
QByteArray resource(const QString& name)
{
    QFile f(QStringLiteral(":/classview/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One answer: status, the safety headers, the given ones, the length, the body.
void answer(QHttpServerResponder& responder, Status status, const QByteArray& body = {},
            const QByteArray& type = {}, const QList<QPair<QByteArray, QByteArray>>& extra = {})
{
    responder.writeStatusLine(status);
    for (const auto& h : ClassViewGuard::safetyHeaders())
        responder.writeHeader(h.first, h.second);
    if (!type.isEmpty())
        responder.writeHeader(QByteArrayLiteral("Content-Type"), type);
    for (const auto& h : extra)
        responder.writeHeader(h.first, h.second);
    // The length comes from the body's size even when the body is empty (the 405, 403 and 404
    // answers), so the client knows where each answer ends on a kept-alive connection.
    responder.writeHeader(QByteArrayLiteral("Content-Length"), QByteArray::number(body.size()));
    responder.writeBody(body);
}
}  // namespace

ClassViewServer::ClassViewServer(const ClassViewSource* source, const QByteArray& key, const ClassViewLimits& limits,
                                 QObject* parent)
    : QAbstractHttpServer(parent), m_source(source), m_key(key), m_guard(new ClassViewGuard(limits, this))
{
    // The guard needs the server to cut its readyRead connections whenever it refuses a
    // connection.
    m_guard->setHttpServer(this);
    // The key goes into the page's addresses of its script and style; it is hexadecimal only.
    m_page = resource(QStringLiteral("index.html")).replace("@KEY@", m_key);
    m_script = resource(QStringLiteral("klasse.js"));
    m_style = resource(QStringLiteral("klasse.css"));
}

QByteArray ClassViewServer::newKey()
{
    // Four 32-bit words are 16 bytes, which toHex turns into 32 hexadecimal digits.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof(words)).toHex();
}

quint16 ClassViewServer::listenOn(const QHostAddress& address, quint16 firstPort, quint16 lastPort)
{
    // The counter is wider than a port, so a lastPort of 65535 ends the loop instead of wrapping
    // back to 0. A firstPort of 0 lets listen pick any free port, and serverPort reports the port
    // it chose.
    for (quint32 p = firstPort; p <= lastPort; ++p) {
        if (m_guard->listen(address, quint16(p))) {
            m_port = m_guard->serverPort();
            // Binding comes before followServer because the guard can only follow a server that is
            // already bound to it.
            bind(m_guard);  // QtHttpServer takes the connections the guard lets through
            m_guard->followServer();
            return m_port;
        }
    }
    return 0;
}

bool ClassViewServer::keyMatches(const QByteArray& given) const
{
    // Compared in a time that does not depend on where the first difference is.
    if (given.size() != m_key.size())
        return false;
    // diff collects the XOR of every pair of bytes and stays 0 only if all of them match. For
    // example, 'b' against 'c' gives 1, so the result is false.
    int diff = 0;
    for (int i = 0; i < m_key.size(); ++i)
        diff |= given.at(i) ^ m_key.at(i);
    return diff == 0;
}

bool ClassViewServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // This comes before every early return, so 405 and 403 answers also restart the connection's
    // idle time and free its waiting bytes.
    m_guard->requestCompleted(socket);
    QHttpServerResponder responder = makeResponder(request, socket);
    if (request.method() != QHttpServerRequest::Method::Get) {
        answer(responder, Status::MethodNotAllowed, {}, {}, {{QByteArrayLiteral("Allow"), QByteArrayLiteral("GET")}});
        return true;
    }
    const QUrlQuery query = request.query();
    // A value with characters outside Latin-1 is converted lossily and cannot match the
    // hexadecimal key.
    if (!keyMatches(query.queryItemValue(QStringLiteral("k"), QUrl::FullyDecoded).toLatin1())) {
        answer(responder, Status::Forbidden);
        return true;
    }
    // Paths are compared exactly, so "/klasse.js/" or "/werte/" gets 404.
    const QString path = request.url().path(QUrl::FullyEncoded);
    if (path == QLatin1String("/")) {
        answer(responder, Status::Ok, m_page, QByteArrayLiteral("text/html; charset=utf-8"));
    } else if (path == QLatin1String("/klasse.js")) {
        answer(responder, Status::Ok, m_script, QByteArrayLiteral("text/javascript; charset=utf-8"));
    } else if (path == QLatin1String("/klasse.css")) {
        answer(responder, Status::Ok, m_style, QByteArrayLiteral("text/css; charset=utf-8"));
    } else if (path == QLatin1String("/werte")) {
        const QString series = query.queryItemValue(QStringLiteral("serie"), QUrl::FullyDecoded);
        // An `ab` that is not a number gives 0, and the page then receives the series from its
        // start.
        const int from = query.queryItemValue(QStringLiteral("ab")).toInt();
        ++m_polls;
        answer(responder, Status::Ok, m_source->stateJson(series, from), QByteArrayLiteral("application/json"));
    } else if (path == QLatin1String("/daten") && !m_source->downloadName().isEmpty()) {
        // The file name is the recorder's own (letters, digits and a dot).
        const QByteArray disposition = QByteArrayLiteral("attachment; filename=\"")
                                       + m_source->downloadName().toLatin1() + QByteArrayLiteral("\"");
        answer(responder, Status::Ok, m_source->downloadData(), m_source->downloadType(),
               {{QByteArrayLiteral("Content-Disposition"), disposition}});
    } else {
        answer(responder, Status::NotFound);
    }
    return true;
}

void ClassViewServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // handleRequest answers every request; this is QtHttpServer's fallback all the same.
    QHttpServerResponder responder = makeResponder(request, socket);
    // This gives the same 404 as an unknown path.
    answer(responder, Status::NotFound);
}
