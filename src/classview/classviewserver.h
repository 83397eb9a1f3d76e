#pragma once
#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHostAddress>
#include "classviewguard.h"

class ClassViewSource;

// The class view's HTTP server (QtHttpServer, in the GUI's event loop). Read-only and closed:
// only GET (405 otherwise, Allow: GET); the session's key in the query (`k`) or 403 without a
// word; a fixed set of paths (404 otherwise):
//   /            the page, with the key written into its script and style addresses
//   /klasse.js   its script, /klasse.css its style (built in as resources)
//   /werte       live values and new samples as JSON (query `serie`, `ab`)
//   /daten       the shown recording's data as a file to download
// Every answer carries the safety headers (ClassViewGuard::safetyHeaderLines). The limits on
// sizes, time and devices are the guard's.
class ClassViewServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    ClassViewServer(const ClassViewSource* source, const QByteArray& key, const ClassViewLimits& limits = {},
                    QObject* parent = nullptr);

    // Listens on `address`, on the first free port from `firstPort` to `lastPort` (0: any free
    // port); 0 when none was free.
    quint16 listenOn(const QHostAddress& address, quint16 firstPort, quint16 lastPort);
    quint16 port() const { return m_port; }
    QByteArray key() const { return m_key; }
    ClassViewGuard* guard() const { return m_guard; }
    quint64 polls() const { return m_polls; }  // answers to /werte so far

    // A new key of 128 random bits from the system's generator, as 32 hexadecimal digits.
    static QByteArray newKey();

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    bool keyMatches(const QByteArray& given) const;

    const ClassViewSource* m_source;
    QByteArray m_key;
    ClassViewGuard* m_guard;
    quint16 m_port = 0;
    quint64 m_polls = 0;
    QByteArray m_page, m_script, m_style;  // read from the resources once
};
