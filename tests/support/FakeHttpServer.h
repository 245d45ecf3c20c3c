#pragma once
// A fake HTTP service on 127.0.0.1 for tests of clients: it records each
// request and answers with a canned status and body, or never answers.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

namespace testsupport {

class FakeHttpServer : public QObject {
public:
    FakeHttpServer();
    // The address of the service, with the given path.
    QString url(const QString& path = QStringLiteral("/service")) const;

    bool silent = false;  // read requests, never answer
    int status = 200;
    QByteArray contentType = "text/xml; charset=utf-8";
    QByteArray body;

    QByteArray lastHeaders;  // the request line and headers of the last request
    QByteArray lastBody;
    int requests = 0;

private:
    void onData(QTcpSocket* s);
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

}  // namespace testsupport
