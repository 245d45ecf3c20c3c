/*
 * Plays the far end of a mail delivery and then takes the received message apart, so that tests
 * can check both envelope and contents. A test sets the options, starts the server, sends to its
 * port and asks for the messages and commands recorded. The session runs with blocking socket
 * calls on the server's thread; the recorded lists are shared with the test under one mutex.
 * Construction waits until the port is open, and destruction stops the thread and waits for it.
 * The parsing functions at the end work on the stored bytes alone and need no server.
 */
#pragma once
// A small SMTP server on 127.0.0.1 for the mail tests, answering one client
// at a time on a thread of its own: EHLO, STARTTLS (with a throw-away
// certificate made by openssl), AUTH PLAIN and LOGIN, MAIL, RCPT, DATA,
// QUIT, and offers DSN when asked to. It keeps what it received (a
// recipient with its parameters); modes make it refuse the recipients,
// refuse every password, or never answer.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace smtptest {

// Filled step by step during a session and copied into the list when the data ends. Addresses keep
// their angle brackets; user, password and mechanism stay empty when the client did not log in.
struct Recibido {
    QByteArray remitente;        // MAIL FROM address
    QList<QByteArray> destinos;  // RCPT TO addresses
    QByteArray datos;            // the message, dots unstuffed
    QByteArray usuario;          // authenticated user and password
    QByteArray clave;
    QByteArray mecanismo;        // "PLAIN" or "LOGIN"
    bool cifrado = false;        // TLS was on when the message came
};

// A throw-away certificate for 127.0.0.1 in a temporary folder; empty paths
// when openssl is missing.
struct Certificado {
    // Owns the folder and deletes it with the object, so the two paths are good just as long as
    // this object lives.
    QTemporaryDir dir;
    QString cert, key;
    Certificado()
    {
        const QString openssl = QStandardPaths::findExecutable("openssl");
        if (openssl.isEmpty())
            return;
        QProcess p;
        // Self-signed, so the client can be given this same file as its authority. The address
        // goes into subjectAltName because clients compare the host they connect to with it. The
        // key has no passphrase (-nodes), as PrepararTls reads it without one.
        p.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                          "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", dir.filePath("key.pem"), "-out",
                          dir.filePath("cert.pem")});
        // The paths are set after a successful end within 60 seconds; a failed or hanging openssl
        // leaves them empty, the same as a missing one.
        if (p.waitForFinished(60000) && p.exitCode() == 0) {
            cert = dir.filePath("cert.pem");
            key = dir.filePath("key.pem");
        }
    }
};

class SmtpTestServer {
public:
    // Mudo acts before the greeting, RechazaClave at AUTH and at a MAIL without login,
    // RechazaDestinos at each RCPT. Normal takes whatever comes, with or without a login.
    enum class Modo { Normal, RechazaDestinos, RechazaClave, Mudo };
    struct Opciones {
        Modo modo = Modo::Normal;
        bool starttls = false;   // offers STARTTLS (needs the certificate)
        bool tlsImplicito = false;  // TLS from the first byte
        QByteArray mecanismos = "PLAIN LOGIN";  // offered once TLS is on, or at once without TLS
        bool dsn = false;        // offers delivery status notifications
        bool reenvia = false;    // takes recipients as not local, to pass on (251)
        QString cert, key;
    };

    explicit SmtpTestServer(Opciones o) : m_o(std::move(o))
    {
        // Locked before the thread starts; the wait releases it so that Correr can set the port.
        // The condition is a flag and not the bare signal, so a wake-up without cause does not end
        // the wait early.
        std::unique_lock<std::mutex> l(m_mutex);
        m_hilo = std::thread([this] { Correr(); });
        m_cv.wait(l, [this] { return m_listo; });
    }
    ~SmtpTestServer()
    {
        // The thread looks at this flag between waits of 50 ms, so the join is normally short; a
        // TLS handshake under way can hold it for up to 10 seconds.
        m_fin = true;
        m_hilo.join();
    }
    // Read without the lock: the port is written once, before the constructor returns.
    quint16 puerto() const { return m_puerto; }
    // Returns a copy, so the test can go through it while the thread keeps adding messages.
    QList<Recibido> recibidos()
    {
        std::lock_guard<std::mutex> l(m_mutex);
        return m_recibidos;
    }
    // The commands the client sent (passwords included: the test reads them).
    QList<QByteArray> comandos()
    {
        std::lock_guard<std::mutex> l(m_mutex);
        return m_comandos;
    }

private:
    // Keeps the raw descriptor of a new connection in place of letting QTcpServer make a plain
    // socket of it, because Correr needs a QSslSocket that can turn to TLS later. -1 means that
    // none is waiting.
    class Servidor : public QTcpServer {
    public:
        qintptr pendiente = -1;

    protected:
        void incomingConnection(qintptr d) override { pendiente = d; }
    };

    void Correr()
    {
        // Created here and not as a member because Qt sockets belong to the thread that makes
        // them. The thread has no event loop, so progress comes from the waitFor calls.
        Servidor srv;
        // Port 0 lets the system choose a free one, so several test programs can run side by side.
        srv.listen(QHostAddress::LocalHost, 0);
        {
            std::lock_guard<std::mutex> l(m_mutex);
            m_puerto = srv.serverPort();
            m_listo = true;
        }
        m_cv.notify_all();
        while (!m_fin) {
            srv.waitForNewConnection(50);
            if (srv.pendiente < 0)
                continue;
            QSslSocket s;
            s.setSocketDescriptor(srv.pendiente);
            // Cleared before the session, or the next turn of the loop would take the same
            // descriptor again.
            srv.pendiente = -1;
            Atender(s);
            s.disconnectFromHost();
            if (s.state() != QAbstractSocket::UnconnectedState)
                s.waitForDisconnected(1000);
        }
    }

    // Has to run before startServerEncryption, which uses this configuration. VerifyNone concerns
    // the other direction: the client is not asked for a certificate. The key type matches the
    // rsa:2048 asked of openssl.
    void PrepararTls(QSslSocket& s)
    {
        QFile c(m_o.cert), k(m_o.key);
        c.open(QIODevice::ReadOnly);
        k.open(QIODevice::ReadOnly);
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(QSslCertificate(c.readAll()));
        conf.setPrivateKey(QSslKey(k.readAll(), QSsl::Rsa));
        conf.setPeerVerifyMode(QSslSocket::VerifyNone);
        s.setSslConfiguration(conf);
    }

    // One line from the client; empty when it went away or the server ends.
    QByteArray Linea(QSslSocket& s)
    {
        // Complete lines already in the buffer are handed out first, even if the client has closed
        // by then. The short wait lets the end of the server be noticed.
        while (!s.canReadLine()) {
            if (m_fin || s.state() != QAbstractSocket::ConnectedState)
                return {};
            s.waitForReadyRead(50);
        }
        QByteArray l = s.readLine();
        // Takes off LF and CR in either form. A blank line thus also comes back empty, which
        // Atender treats as the end of the session.
        while (l.endsWith('\n') || l.endsWith('\r'))
            l.chop(1);
        return l;
    }
    // Waits until the bytes are written, since no event loop would send them later.
    static void Decir(QSslSocket& s, const QByteArray& t)
    {
        s.write(t + "\r\n");
        s.flush();
        s.waitForBytesWritten(1000);
    }

    // Holds one session from greeting to end; each return leaves the closing to Correr. The reply
    // to one command is written before the next line is read.
    void Atender(QSslSocket& s)
    {
        // Stays until the client hangs up or the server ends, so it is the client's own time limit
        // that is put to the test.
        if (m_o.modo == Modo::Mudo) {
            // Takes the connection and never says a word.
            while (!m_fin && s.state() == QAbstractSocket::ConnectedState)
                s.waitForReadyRead(50);
            return;
        }
        // Here the encryption comes before the greeting; with STARTTLS it comes after a plain
        // greeting and a command.
        if (m_o.tlsImplicito) {
            PrepararTls(s);
            s.startServerEncryption();
            if (!s.waitForEncrypted(10000))
                return;
        }
        Decir(s, "220 127.0.0.1 ESMTP prueba");
        // Lives as long as the session, so a login made once counts for each message sent in it.
        Recibido r;
        bool autenticado = false;
        for (;;) {
            const QByteArray l = Linea(s);
            if (l.isEmpty())
                return;
            {
                // Just the lines read here are recorded: answers to a 334 and the lines of the
                // message are read further down and do not appear among the commands.
                std::lock_guard<std::mutex> g(m_mutex);
                m_comandos << l;
            }
            // Four letters, in any case, tell the commands apart. STARTTLS is longer and is
            // compared as a whole line below.
            const QByteArray cmd = l.left(4).toUpper();
            if (cmd == "EHLO" || cmd == "HELO") {
                // In a reply of several lines each but the last has a hyphen after the code. The
                // 8BITMIME line is always added, so it can close the list whatever the options
                // are.
                QList<QByteArray> lineas{"250-127.0.0.1"};
                if (m_o.starttls && !s.isEncrypted())
                    lineas << "250-STARTTLS";
                // With STARTTLS on offer, the first EHLO shows STARTTLS and no AUTH; the one after
                // encryption shows AUTH and no STARTTLS. Without it AUTH is there at once.
                if (!m_o.mecanismos.isEmpty() && (s.isEncrypted() || !m_o.starttls))
                    lineas << "250-AUTH " + m_o.mecanismos;
                if (m_o.dsn)
                    lineas << "250-DSN";
                lineas << "250 8BITMIME";
                for (const QByteArray& x : lineas)
                    s.write(x + "\r\n");
                s.flush();
            } else if (l.toUpper() == "STARTTLS") {
                // This reply must leave in plain text before the handshake starts, which Decir
                // ensures by waiting for the write.
                Decir(s, "220 Ready to start TLS");
                PrepararTls(s);
                s.startServerEncryption();
                if (!s.waitForEncrypted(10000))
                    return;
            } else if (cmd == "AUTH") {
                // "AUTH PLAIN" gives two parts, and a third when the client sends its data along.
                // value() returns an empty array for a part that is missing, where indexing would
                // fail.
                const QList<QByteArray> partes = l.split(' ');
                const QByteArray mec = partes.value(1).toUpper();
                QByteArray usuario, clave;
                if (mec == "PLAIN") {
                    QByteArray datos = partes.value(2);
                    // Both forms are taken: the data in the command itself, or on a line of its
                    // own after an empty 334.
                    if (datos.isEmpty()) {
                        Decir(s, "334 ");
                        datos = Linea(s);
                    }
                    // PLAIN packs three fields divided by zero bytes: an identity, the user and
                    // the password. "\0ana\0clave" splits into "", "ana" and "clave", hence
                    // positions 1 and 2.
                    const QList<QByteArray> c = QByteArray::fromBase64(datos).split('\0');
                    usuario = c.value(1);
                    clave = c.value(2);
                } else if (mec == "LOGIN") {
                    // LOGIN asks for user and password in turn; a user sent with the command skips
                    // the first question.
                    QByteArray u = partes.value(2);
                    if (u.isEmpty()) {
                        Decir(s, "334 VXNlcm5hbWU6");
                        u = Linea(s);
                    }
                    Decir(s, "334 UGFzc3dvcmQ6");
                    usuario = QByteArray::fromBase64(u);
                    clave = QByteArray::fromBase64(Linea(s));
                } else {
                    Decir(s, "504 Unrecognized authentication type");
                    continue;
                }
                // Refused after the credentials have been read, so the client has really sent
                // them, and before they are copied into the result.
                if (m_o.modo == Modo::RechazaClave) {
                    Decir(s, "535 5.7.8 Authentication credentials invalid");
                    continue;
                }
                r.usuario = usuario;
                r.clave = clave;
                r.mecanismo = mec;
                autenticado = true;
                Decir(s, "235 2.7.0 Authentication successful");
            } else if (cmd == "MAIL") {
                // Keeps a client that ignores the refused login from going on. In the other modes
                // a login is not demanded.
                if (!m_o.mecanismos.isEmpty() && !autenticado && m_o.modo == Modo::RechazaClave) {
                    Decir(s, "530 5.7.0 Authentication required");
                    continue;
                }
                r.remitente = l.mid(l.indexOf(':') + 1).trimmed();
                Decir(s, "250 OK");
            } else if (cmd == "RCPT") {
                if (m_o.modo == Modo::RechazaDestinos) {
                    Decir(s, "550 5.1.1 Mailbox unavailable");
                    continue;
                }
                r.destinos << l.mid(l.indexOf(':') + 1).trimmed();
                Decir(s, m_o.reenvia ? "251 User not local; will forward" : "250 OK");
            } else if (cmd == "DATA") {
                Decir(s, "354 End data with <CR><LF>.<CR><LF>");
                QByteArray datos;
                for (;;) {
                    // Read raw and not with Linea, which strips line ends and returns blank lines
                    // as empty; the message needs both kept.
                    while (!s.canReadLine()) {
                        if (m_fin || s.state() != QAbstractSocket::ConnectedState)
                            return;
                        s.waitForReadyRead(50);
                    }
                    QByteArray x = s.readLine();
                    if (x == ".\r\n" || x == ".\n")
                        break;
                    // A sender doubles a dot at the start of a line so that it is not taken for
                    // the end: "..\r\n" is stored as ".\r\n".
                    if (x.startsWith(".."))
                        x.remove(0, 1);
                    datos += x;
                }
                r.datos = datos;
                r.cifrado = s.isEncrypted();
                {
                    std::lock_guard<std::mutex> g(m_mutex);
                    // Stored before the reply below, so a client that has seen the 250 can count
                    // on finding the message in the list.
                    m_recibidos << r;
                }
                // The next message of the session starts without these recipients, while the login
                // stays.
                r.destinos.clear();
                Decir(s, "250 OK queued");
            } else if (cmd == "RSET") {
                r.destinos.clear();
                Decir(s, "250 OK");
            } else if (cmd == "QUIT") {
                Decir(s, "221 Bye");
                return;
            } else if (cmd == "NOOP") {
                Decir(s, "250 OK");
            } else {
                Decir(s, "502 Command not implemented");
            }
        }
    }

    // Read by the thread without a lock: it is complete before the thread starts and does not
    // change afterwards.
    Opciones m_o;
    // Started in the constructor's body and not in its initializer list, because the members
    // declared below, which the thread uses, are not yet built at that point.
    std::thread m_hilo;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_listo = false;
    // Atomic because the destructor sets it without taking the mutex.
    std::atomic<bool> m_fin{false};
    quint16 m_puerto = 0;
    QList<Recibido> m_recibidos;
    QList<QByteArray> m_comandos;
};

// The parts of a received message: headers (unfolded), the text body and
// the attachments (name, bytes), MIME Base64 decoded.
struct Partes {
    // A header that appears twice keeps its last value.
    QMap<QByteArray, QByteArray> cabeceras;  // upper-case names
    QString texto;
    QString html;  // the HTML alternative of the text, when there is one
    QList<QPair<QString, QByteArray>> adjuntos;
};

// Decodes a value that is one Base64 word as a whole and returns other text as it is. The prefix
// has 10 characters and the end 2: of the 20 in "=?UTF-8?B?SG9sYQ==?=" the middle 8 are decoded,
// to "Hola".
inline QString DecodificarCabecera(const QByteArray& v)
{
    if (v.startsWith("=?UTF-8?B?") && v.endsWith("?="))
        return QString::fromUtf8(QByteArray::fromBase64(v.mid(10, v.size() - 12)));
    return QString::fromUtf8(v);
}

// Splits at the first blank line: headers before it, body after its four characters CR LF CR LF.
// "Subject: Hola" is stored as SUBJECT with the value "Hola". Without a blank line the body is
// empty.
inline void LeerParte(const QByteArray& parte, QMap<QByteArray, QByteArray>& cab, QByteArray& cuerpo)
{
    const qsizetype fin = parte.indexOf("\r\n\r\n");
    const QList<QByteArray> lineas = parte.left(fin).split('\n');
    for (QByteArray l : lineas) {
        l = l.trimmed();
        const qsizetype p = l.indexOf(':');
        if (p > 0)
            cab[l.left(p).toUpper()] = l.mid(p + 1).trimmed();
    }
    cuerpo = fin < 0 ? QByteArray() : parte.mid(fin + 4);
}

// A message that is not multipart is one Base64 text. Otherwise its body is cut at the boundary
// lines and each part is read like a small message, by its own headers.
inline Partes Desmontar(const QByteArray& mensaje)
{
    Partes r;
    QByteArray cuerpo;
    LeerParte(mensaje, r.cabeceras, cuerpo);
    const QByteArray tipo = r.cabeceras.value("CONTENT-TYPE");
    if (!tipo.startsWith("multipart/")) {
        r.texto = QString::fromUtf8(QByteArray::fromBase64(cuerpo));
        return r;
    }
    // Skips the 10 characters of boundary=" and reads up to the closing quote: boundary="abc"
    // gives the dividing line "--abc", and "--abc--" ends the last part.
    const QByteArray limite = "--" + tipo.mid(tipo.indexOf("boundary=\"") + 10).split('"').value(0);
    const QList<QByteArray> trozos = cuerpo.split('\n');
    QByteArray actual;
    QList<QByteArray> partes;
    for (const QByteArray& l : trozos) {
        // Trimmed for the comparison because the lines still carry their CR. Parts are added when
        // a dividing line is met, so text after the closing one is dropped.
        if (l.trimmed() == limite || l.trimmed() == limite + "--") {
            if (!actual.isEmpty())
                partes << actual;
            actual.clear();
        } else {
            // Puts back the LF that the split took away; LeerParte needs the exact CR LF pairs to
            // find the blank line.
            actual += l + "\n";
        }
    }
    for (const QByteArray& p : partes) {
        QMap<QByteArray, QByteArray> cab;
        QByteArray datos;
        LeerParte(p, cab, datos);
        if (cab.value("CONTENT-TYPE").startsWith("multipart/")) {
            // A nested multipart has the same shape as a whole message, so the function calls
            // itself. Its text and HTML are taken over, not its attachments.
            const Partes alternativas = Desmontar(p);
            r.texto = alternativas.texto;
            r.html = alternativas.html;
            continue;
        }
        // Line breaks within the Base64 do no harm, as Qt's decoder skips characters outside its
        // alphabet by default.
        const QByteArray decod = QByteArray::fromBase64(datos);
        const QByteArray disp = cab.value("CONTENT-DISPOSITION");
        if (cab.value("CONTENT-TYPE").startsWith("text/html")) {
            r.html = QString::fromUtf8(decod);
        } else if (disp.startsWith("attachment")) {
            // Again 10 characters, those of filename=", then up to the closing quote. The name may
            // be an encoded word, so it goes through DecodificarCabecera.
            const QByteArray nombre = disp.mid(disp.indexOf("filename=\"") + 10).split('"').value(0);
            r.adjuntos << qMakePair(DecodificarCabecera(nombre), decod);
        } else {
            r.texto = QString::fromUtf8(decod);
        }
    }
    return r;
}

}  // namespace smtptest
