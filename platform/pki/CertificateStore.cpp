/*
 * Looks up certificates in an NSS database by thumbprint and turns a SHA-256 digest into a
 * detached CMS signature. Lookups and signatures first take the process-wide lock, then open a
 * Session, then hold the certificate found in it, and give the three up in reverse order.
 * findCertificate does so for one lookup, while a Signer keeps all three for its whole life. The
 * Session's PasswordState travels through NSS as an untyped pointer to askPassword, and the error
 * paths read it afterwards, so that a password problem is reported ahead of a general failure.
 */
#include "platform/pki/CertificateStore.h"

#include "platform/core/Exceptions.h"

#include <QCryptographicHash>
#include <QDir>
#include <QMutexLocker>
#include <QRecursiveMutex>

// NSS names a structure member "slots", which Qt's keywords would swallow.
#undef slots
#include <cert.h>
#include <cms.h>
#include <keyhi.h>
#include <nss.h>
#include <pk11pub.h>
#include <prerror.h>
#include <secerr.h>
#include <secoid.h>

namespace pki {

namespace {

// NSS keeps process-wide state behind its contexts: one call at a time. A
// password prompt runs the window's event loop, so the same thread may come
// back; it opens a context of its own.
QRecursiveMutex& nssLock()
{
    static QRecursiveMutex m;
    return m;
}

// What one call knows of the password asked: NSS hands it to the callback.
struct PasswordState {
    PasswordPrompt* prompt = nullptr;
    int attempts = 0;
    bool cancelled = false;
    // Set both when there is no prompt and when the attempts run out; passwordFailure tells the
    // two apart by looking at prompt.
    bool exhausted = false;
    QString token;
};

// The callback NSS runs when a token wants its password; a null answer makes it give up. With
// kPasswordAttempts at 3, the first three calls prompt with attempts 1, 2 and 3, and the fourth
// finds the count at 3 and sets exhausted instead.
char* askPassword(PK11SlotInfo* slot, PRBool, void* arg)
{
    auto* state = static_cast<PasswordState*>(arg);
    if (!state)
        return nullptr;
    state->token = QString::fromUtf8(PK11_GetTokenName(slot));
    if (!state->prompt) {
        state->exhausted = true;
        return nullptr;
    }
    // NSS asks again after a refused password until the answer is none.
    if (state->attempts >= kPasswordAttempts) {
        state->exhausted = true;
        return nullptr;
    }
    ++state->attempts;
    std::optional<QString> answer = state->prompt->password(state->token, state->attempts);
    if (!answer) {
        state->cancelled = true;
        return nullptr;
    }
    QByteArray bytes = answer->toUtf8();
    // The copy comes from NSS's own allocator because NSS frees it after use. It must be made
    // before the buffer is overwritten below.
    char* copy = PORT_Strdup(bytes.constData());
    bytes.fill('\0');
    answer->fill(QLatin1Char('\0'));
    return copy;
}

// The reason a key could not be reached when a password was asked for it.
std::optional<QString> passwordFailure(const PasswordState& state)
{
    // The order matters: the case without a prompt must come before the plain exhausted one, which
    // would otherwise blame a wrong password nobody typed. No value means that no password was
    // involved, and the caller gives its own reason.
    if (state.cancelled)
        return QStringLiteral("No se ha introducido la contraseña de «") + state.token + QStringLiteral("».");
    if (state.exhausted && !state.prompt)
        return QStringLiteral("«") + state.token + QStringLiteral("» pide una contraseña.");
    if (state.exhausted)
        return QStringLiteral("La contraseña de «") + state.token + QStringLiteral("» no es correcta.");
    return std::nullopt;
}

// Reads the thread's last error, so it must run before another NSS call replaces it. It falls back
// from the message to the symbolic name, and from that to the bare number.
QString lastNssError()
{
    const PRErrorCode code = PR_GetError();
    const char* text = PR_ErrorToString(code, PR_LANGUAGE_I_DEFAULT);
    if (text && *text)
        return QString::fromUtf8(text);
    const char* name = PR_ErrorToName(code);
    return name ? QString::fromLatin1(name) : QStringLiteral("error %1").arg(code);
}

// The database open for one call; every NSS object of the call is released
// before it closes (a context does not shut down while they live).
class Session {
public:
    Session(const QString& database, PasswordPrompt* prompt) : m_database(database)
    {
        m_password.prompt = prompt;
        const QByteArray dir = database.toUtf8();
        // The modules registered in the database load too: a smart card
        // signs through them.
        m_context = NSS_InitContext(dir.constData(), "", "", "", nullptr, NSS_INIT_READONLY | NSS_INIT_OPTIMIZESPACE);
        // Throwing here leaves the object unconstructed, so the destructor does not run and never
        // shuts down a null context.
        if (!m_context)
            throw Exception(QStringLiteral("No se puede abrir el almacén de certificados ") + database +
                            QStringLiteral(" (") + lastNssError() + QStringLiteral(")"));
        // The function is the same for every Session; what differs is the state passed as its
        // argument, so a nested Session does not disturb the prompt of the outer one.
        PK11_SetPasswordFunc(askPassword);
    }
    ~Session() { NSS_ShutdownContext(m_context); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The first certificate with that thumbprint (owned by the caller), or
    // an error naming it.
    CERTCertificate* find(const QString& thumbprint, bool withKey)
    {
        // "a1 b2" becomes "A1B2" and then the two bytes A1 and B2. Text that decodes to nothing
        // leaves wanted empty, which the loop treats as matching no certificate.
        const QByteArray wanted = QByteArray::fromHex(normalizedThumbprint(thumbprint).toLatin1());
        CERTCertList* list = PK11_ListCerts(PK11CertListAll, passwordArgument());
        CERTCertificate* found = nullptr;
        if (list) {
            for (CERTCertListNode* n = CERT_LIST_HEAD(list); !CERT_LIST_END(n, list); n = CERT_LIST_NEXT(n)) {
                const QByteArray der(reinterpret_cast<const char*>(n->cert->derCert.data), int(n->cert->derCert.len));
                if (!wanted.isEmpty() && QCryptographicHash::hash(der, QCryptographicHash::Sha1) == wanted) {
                    // Takes a reference of its own, since destroying the list releases the one the
                    // node holds.
                    found = CERT_DupCertificate(n->cert);
                    break;
                }
            }
            CERT_DestroyCertList(list);
        }
        if (!found) {
            if (const std::optional<QString> why = passwordFailure(m_password))
                throw Exception(*why);
            throw Exception(QStringLiteral("No se encuentra el certificado de huella digital ") + thumbprint +
                            QStringLiteral(" en el almacén ") + m_database);
        }
        if (withKey) {
            // The key is fetched to prove that it can be reached, which also brings a password
            // prompt forward to this point. It is released again, because signing later starts
            // from the certificate.
            SECKEYPrivateKey* key = PK11_FindKeyByAnyCert(found, passwordArgument());
            if (!key) {
                // No CertificateRef owns the certificate yet, so it has to be released by hand
                // before the exception leaves.
                CERT_DestroyCertificate(found);
                if (const std::optional<QString> why = passwordFailure(m_password))
                    throw Exception(*why);
                throw Exception(QStringLiteral("El certificado de huella digital ") + thumbprint +
                                QStringLiteral(" no tiene su clave privada en el almacén ") + m_database);
            }
            SECKEY_DestroyPrivateKey(key);
        }
        return found;
    }

    // What NSS passes on to the password callback.
    void* passwordArgument() { return &m_password; }
    const PasswordState& password() const { return m_password; }

private:
    QString m_database;
    NSSInitContext* m_context = nullptr;
    PasswordState m_password;
};

// Releases one certificate reference at the end of its scope. A copy would release the same
// reference twice, so it is built in place from the result of find.
struct CertificateRef {
    CERTCertificate* cert;
    ~CertificateRef() { CERT_DestroyCertificate(cert); }
};

// Falls back to the whole subject name when the certificate has no common name, and to an empty
// text when it has neither.
QString commonName(CERTCertificate* cert)
{
    char* cn = CERT_GetCommonName(&cert->subject);
    QString r = cn ? QString::fromUtf8(cn) : QString::fromUtf8(cert->subjectName ? cert->subjectName : "");
    PORT_Free(cn);
    return r;
}

}  // namespace

QString defaultDatabase() { return QStringLiteral("sql:") + QDir::homePath() + QStringLiteral("/.pki/nssdb"); }

// Keeps letters and digits only, so blanks, colons and invisible marks pasted along disappear:
// "a1:b2 c3" gives "A1B2C3". It does not check that the letters are hexadecimal.
QString normalizedThumbprint(const QString& thumbprint)
{
    QString h;
    for (QChar c : thumbprint)
        if (c.isLetterOrNumber())
            h += c.toUpper();
    return h;
}

namespace {

// Copies the bytes out of the NSS structure, so the result stays valid after the certificate is
// released and the database closed. The serial bytes 01 AB become "01AB", leading zero included.
CertificateData dataOf(CERTCertificate* cert)
{
    CertificateData r;
    r.der = QByteArray(reinterpret_cast<const char*>(cert->derCert.data), int(cert->derCert.len));
    r.serialNumber = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(cert->serialNumber.data), int(cert->serialNumber.len))
            .toHex()
            .toUpper());
    r.commonName = commonName(cert);
    return r;
}

}  // namespace

CertificateData findCertificate(const QString& database, const QString& thumbprint, PasswordPrompt* prompt)
{
    QMutexLocker lock(&nssLock());
    Session session(database, prompt);
    CertificateRef c{session.find(thumbprint, false)};
    return dataOf(c.cert);
}

// The database stays open, and NSS to ourselves, from the key's finding to
// the last signature: a token logged in once is asked nothing more.
struct Signer::Impl {
    Impl(const QString& database, const QString& thumbprint, PasswordPrompt* prompt)
        : lock(&nssLock()), session(database, prompt), cert{session.find(thumbprint, true)}, data(dataOf(cert.cert))
    {
    }
    // The order of these members is a rule: they are built from top to bottom and destroyed from
    // bottom to top, so the certificate goes before the database closes, and the lock is let go
    // last. It also unwinds correctly when find throws.
    QMutexLocker<QRecursiveMutex> lock;
    Session session;
    CertificateRef cert;
    CertificateData data;
};

Signer::Signer(const QString& database, const QString& thumbprint, PasswordPrompt* prompt)
    : d(std::make_unique<Impl>(database, thumbprint, prompt))
{
}

Signer::~Signer() = default;

const CertificateData& Signer::certificate() const { return d->data; }

// Builds a fresh message for each call, nesting SignedData, an empty detached content and one
// signer, then hands it the digest and encodes it. The digest must be the raw 32 bytes, not their
// hexadecimal text.
DetachedSignature Signer::sign(const QByteArray& digest)
{
    Session& session = d->session;
    CertificateRef& c = d->cert;
    struct Message {
        NSSCMSMessage* m = NSS_CMSMessage_Create(nullptr);
        ~Message()
        {
            if (m)
                NSS_CMSMessage_Destroy(m);
        }
    } msg;
    struct Arena {
        PLArenaPool* a = PORT_NewArena(4096);
        ~Arena()
        {
            if (a)
                PORT_FreeArena(a, PR_FALSE);
        }
    } arena;
    // Returns the exception rather than throwing it, so that each check below names its step. It
    // must be called right after the failing call, while the NSS error is still current.
    const auto failed = [&session](const char* step) {
        if (const std::optional<QString> why = passwordFailure(session.password()))
            return Exception(*why);
        return Exception(QStringLiteral("No se puede firmar con el certificado (") + QLatin1String(step) +
                         QStringLiteral(": ") + lastNssError() + QStringLiteral(")"));
    };
    if (!msg.m || !arena.a)
        throw failed("memoria");
    NSSCMSSignedData* sigd = NSS_CMSSignedData_Create(msg.m);
    if (!sigd)
        throw failed("SignedData");
    NSSCMSContentInfo* cinfo = NSS_CMSMessage_GetContentInfo(msg.m);
    if (NSS_CMSContentInfo_SetContent_SignedData(msg.m, cinfo, sigd) != SECSuccess)
        throw failed("SignedData");
    // Detached: the signed bytes stay in the file, only their digest is signed.
    cinfo = NSS_CMSSignedData_GetContentInfo(sigd);
    if (NSS_CMSContentInfo_SetContent_Data(msg.m, cinfo, nullptr, PR_TRUE) != SECSuccess)
        throw failed("Data");
    NSSCMSSignerInfo* signer = NSS_CMSSignerInfo_Create(msg.m, c.cert, SEC_OID_SHA256);
    if (!signer)
        throw failed("SignerInfo");
    // The signing time is a signed attribute, so the signature covers the attributes, which carry
    // the digest, rather than the digest directly. All of this must be in place before encoding
    // starts.
    if (NSS_CMSSignerInfo_IncludeCerts(signer, NSSCMSCM_CertChain, certUsageEmailSigner) != SECSuccess ||
        NSS_CMSSignerInfo_AddSigningTime(signer, PR_Now()) != SECSuccess ||
        NSS_CMSSignedData_AddSignerInfo(sigd, signer) != SECSuccess)
        throw failed("SignerInfo");
    SECItem digestItem{siBuffer, reinterpret_cast<unsigned char*>(const_cast<char*>(digest.constData())),
                       static_cast<unsigned int>(digest.size())};
    // Supplies the digest the encoder would otherwise compute from the content, which is why
    // nothing is fed to it between start and finish. The algorithm must be the one given to the
    // signer above.
    if (NSS_CMSSignedData_SetDigestValue(sigd, SEC_OID_SHA256, &digestItem) != SECSuccess)
        throw failed("digest");
    SECItem out{siBuffer, nullptr, 0};
    NSSCMSEncoderContext* enc = NSS_CMSEncoder_Start(msg.m, nullptr, nullptr, &out, arena.a, askPassword,
                                                     session.passwordArgument(), nullptr, nullptr, nullptr, nullptr);
    if (!enc)
        throw failed("encoder");
    if (NSS_CMSEncoder_Finish(enc) != SECSuccess || !out.data)
        throw failed("firma");
    DetachedSignature r;
    // The encoded bytes live in the arena, which is freed on return, so they are copied here.
    r.der = QByteArray(reinterpret_cast<const char*>(out.data), int(out.len));
    r.signerName = commonName(c.cert);
    return r;
}

DetachedSignature signSha256Digest(const QString& database, const QString& thumbprint, const QByteArray& digest,
                                   PasswordPrompt* prompt)
{
    // Opens and closes the database for this one signature; for several, a single Signer avoids
    // asking for the password each time.
    Signer signer(database, thumbprint, prompt);
    return signer.sign(digest);
}

}  // namespace pki
