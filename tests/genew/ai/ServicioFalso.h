/*
 * Listens on a free loopback port and keeps each connection's bytes in a buffer until one whole
 * request is there. The request is then parsed, added to the public list and, unless the service
 * is silent, passed to the rule, whose result goes back as a JSON reply before the connection
 * closes. Everything runs from Qt signals, so the event loop must run between sending a request
 * and looking at the list.
 */
#pragma once
// A fake HTTP service on 127.0.0.1 for the assistant's tests: it records
// every request whole (method, path, headers, body bytes) and answers each
// through the test's own rule, or never answers when silent.
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

struct PeticionRecibida {
    QByteArray metodo;
    QByteArray ruta;
    QMap<QByteArray, QByteArray> cabeceras;  // names in lower case
    QByteArray cuerpo;
    QByteArray Linea() const { return metodo + ' ' + ruta; }
};

struct Contestacion {
    int estado = 200;
    QByteArray cuerpo = "{}";
};

class ServicioFalso : public QObject {
public:
    std::function<Contestacion(const PeticionRecibida&)> regla = [](const PeticionRecibida&) { return Contestacion{}; };
    bool silencioso = false;
    QList<PeticionRecibida> peticiones;

    ServicioFalso()
    {
        connect(&m_servidor, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_servidor.nextPendingConnection()) {
                // A pending socket starts as a child of the server. Owned by this object, it is
                // deleted in the QObject destructor, when this object's connections are already
                // cut, so the disconnected handler cannot touch m_buffers after that member is
                // gone.
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { Leer(s); });
                connect(s, &QTcpSocket::disconnected, this, [this, s] {
                    m_buffers.remove(s);
                    s->deleteLater();
                });
            }
        });
        m_servidor.listen(QHostAddress::LocalHost, 0);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_servidor.serverPort()); }
    QList<QByteArray> Lineas() const
    {
        QList<QByteArray> l;
        for (const auto& p : peticiones)
            l << p.Linea();
        return l;
    }

private:
    void Leer(QTcpSocket* s)
    {
        QByteArray& buf = m_buffers[s];
        buf += s->readAll();
        const qsizetype fin = buf.indexOf("\r\n\r\n");
        if (fin < 0)
            return;
        PeticionRecibida p;
        const QList<QByteArray> lineas = buf.left(fin).split('\n');
        const QList<QByteArray> primera = lineas.value(0).trimmed().split(' ');
        p.metodo = primera.value(0);
        p.ruta = primera.value(1);
        for (qsizetype i = 1; i < lineas.size(); ++i) {
            const qsizetype dos = lineas[i].indexOf(':');
            if (dos > 0)
                p.cabeceras.insert(lineas[i].left(dos).trimmed().toLower(), lineas[i].mid(dos + 1).trimmed());
        }
        const qsizetype largo = p.cabeceras.value("content-length", "0").toLongLong();
        // fin + 4 skips the blank line. For "POST /x HTTP/1.1" with the one header
        // "Content-Length: 5", fin is 35, so the request is whole at 44 bytes; with fewer, the
        // buffer stays and the next read parses it again from the start.
        if (buf.size() < fin + 4 + largo)
            return;
        p.cuerpo = buf.mid(fin + 4, largo);
        buf.clear();
        peticiones << p;
        if (silencioso)
            return;
        const Contestacion c = regla(p);
        s->write("HTTP/1.1 " + QByteArray::number(c.estado) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
                 QByteArray::number(c.cuerpo.size()) + "\r\nConnection: close\r\n\r\n" + c.cuerpo);
        s->disconnectFromHost();
    }
    QTcpServer m_servidor;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
