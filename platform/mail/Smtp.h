#pragma once
// Mail for the program: a message with its recipients and attachments, its
// MIME text, and its sending to an SMTP server (libcurl). The sending is a
// seam (platform/core/Seam.h): tests install their own sender or a sender
// with a short wait and their own certificate authority.
//
// Security: a connection asked to be encrypted is encrypted or fails; the
// oldest protocol allowed is TLS 1.2 and the server's certificate is checked
// against the system's authorities (or the sender's own file). The password
// goes only to the server: it is never part of an error text.
#include "platform/core/Exceptions.h"
#include "platform/core/Seam.h"

#include <QString>
#include <QStringList>

namespace mail {

enum class Cifrado {
    Ninguno,   // plain connection
    StartTls,  // plain connection switched to TLS before anything is said (required)
    Tls,       // TLS from the first byte (the "SSL" port, usually 465)
};

struct MensajeSmtp {
    QString Servidor;
    int Puerto = 0;  // 0: 25, or 465 with Cifrado::Tls
    Cifrado Seguridad = Cifrado::Ninguno;
    QString Usuario;  // authentication when either is given
    QString Clave;
    QString NombreRemitente;
    QString Remitente;
    QStringList Para;  // the first is the recipient, the rest go as copies with Copia
    QStringList Copia;
    QStringList CopiaOculta;
    QString Asunto;
    QString Texto;             // plain text, sent as UTF-8
    QString Html;              // when given, the same text as HTML beside the plain one
    bool ConfirmacionLectura = false;  // asks the sender's address for a read receipt
    bool ConfirmacionEntrega = false;  // asks the server for a notice of each delivery, where it offers them
    QStringList Adjuntos;      // paths; a missing file is skipped
};

// A mail that could not be sent: connection, TLS, authentication or refusal.
VOSKELT_EXCEPTION_CLASS(ESmtpError, Exception)

// The message as it goes over the wire (CR LF lines, attachments in Base64).
// Fecha and IdMensaje fixed make the text reproducible (tests).
QByteArray ComponerMensaje(const MensajeSmtp& Mensaje, const QString& Fecha = QString(),
                           const QString& IdMensaje = QString());

// The sender. Plain: libcurl, waiting at most TiempoEspera seconds for the
// server at any step.
class EnvioSmtp {
public:
    explicit EnvioSmtp(int TiempoEspera = 60, QString ArchivoAutoridades = QString())
        : m_tiempoEspera(TiempoEspera), m_autoridades(std::move(ArchivoAutoridades))
    {
    }
    virtual ~EnvioSmtp() = default;
    // Sends the message or raises ESmtpError with the reason.
    virtual void Enviar(const MensajeSmtp& Mensaje);

private:
    int m_tiempoEspera;
    QString m_autoridades;  // PEM file of certificate authorities; empty: the system's
};

inline EnvioSmtp& Smtp() { return Seam<EnvioSmtp>::get(); }

// What a hand-off to the desktop mail program answers, in the codes of the
// mail programs' common interface: handed over, cancelled by the user (it
// counts as sent), a failure, an attachment that is not there, no mail
// program at all.
enum ResultadoCorreo : int {
    CorreoEntregado = 0,
    CorreoCancelado = 1,
    CorreoFallido = 2,
    CorreoSinAdjunto = 11,
    CorreoSinPrograma = -1,
};

// The desktop mail program: a new mail with its recipients, subject, text and
// attachments, opened for the user to send. Plain: handed over through
// xdg-email, which carries the attachments (copies of them, kept until the
// program ends, so that a caller may delete its files once handed over);
// without it, a mail without attachments goes to the desktop's handler of
// "mailto:" links.
class ProgramaCorreo {
public:
    virtual ~ProgramaCorreo() = default;
    virtual int NuevoCorreo(const QStringList& Para, const QStringList& Copia, const QStringList& CopiaOculta,
                            const QString& Asunto, const QString& Texto, const QStringList& Adjuntos);
};

// The arguments of xdg-email for a new mail: copies, blind copies, subject,
// text, every attachment, then the main addresses.
QStringList ArgumentosXdgEmail(const QStringList& Para, const QStringList& Copia, const QStringList& CopiaOculta,
                               const QString& Asunto, const QString& Texto, const QStringList& Adjuntos);

// The "mailto:" link of a new mail (addresses and texts percent-encoded).
QString EnlaceMailto(const QStringList& Para, const QStringList& Copia, const QStringList& CopiaOculta,
                     const QString& Asunto, const QString& Texto);

}  // namespace mail
