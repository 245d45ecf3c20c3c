/*
 * Each connection's bytes gather in a buffer of its own until the headers and the announced body
 * are in; then the request is recorded, answered with the values the test has set, and the
 * connection closed. Everything runs from socket signals, so the thread's event loop must be
 * running.
 */
#include "tests/support/FakeHttpServer.h"

#include <QTcpSocket>

namespace testsupport {

FakeHttpServer::FakeHttpServer()
{
    QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = m_server.nextPendingConnection()) {
            s->setParent(this);
            QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
            QObject::connect(s, &QTcpSocket::disconnected, this, [this, s] {
                m_buffers.remove(s);
                s->deleteLater();
            });
        }
    });
    // Port 0 lets the system pick a free one, which url() reads back from the server.
    m_server.listen(QHostAddress::LocalHost, 0);
}

QString FakeHttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
}

void FakeHttpServer::onData(QTcpSocket* s)
{
    QByteArray& buf = m_buffers[s];
    buf += s->readAll();
    const qsizetype end = buf.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QByteArray headers = buf.left(end);
    qsizetype length = 0;
    for (const QByteArray& line : headers.split('\n'))
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    // With headers ending at 100 and a content length of 20, the request is whole at 124 bytes;
    // until then later data calls again.
    if (buf.size() < end + 4 + length)
        return;
    lastHeaders = headers;
    lastBody = buf.mid(end + 4, length);
    ++requests;
    buf.clear();
    if (silent)
        return;
    s->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + contentType
             + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    s->disconnectFromHost();
}

}  // namespace testsupport
