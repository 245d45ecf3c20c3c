#include "platform/pki/CertificateStore.h"

#include "platform/core/Exceptions.h"

#include <QCryptographicHash>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>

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

// NSS keeps process-wide state behind its contexts: one call at a time.
QMutex& nssLock()
{
    static QMutex m;
    return m;
}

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
    explicit Session(const QString& database) : m_database(database)
    {
        const QByteArray dir = database.toUtf8();
        m_context = NSS_InitContext(dir.constData(), "", "", "", nullptr,
                                    NSS_INIT_READONLY | NSS_INIT_NOMODDB | NSS_INIT_OPTIMIZESPACE);
        if (!m_context)
            throw Exception(QStringLiteral("No se puede abrir el almacén de certificados ") + database +
                            QStringLiteral(" (") + lastNssError() + QStringLiteral(")"));
    }
    ~Session() { NSS_ShutdownContext(m_context); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The first certificate with that thumbprint (owned by the caller), or
    // an error naming it.
    CERTCertificate* find(const QString& thumbprint, bool withKey) const
    {
        const QByteArray wanted = QByteArray::fromHex(normalizedThumbprint(thumbprint).toLatin1());
        CERTCertList* list = PK11_ListCerts(PK11CertListAll, nullptr);
        CERTCertificate* found = nullptr;
        if (list) {
            for (CERTCertListNode* n = CERT_LIST_HEAD(list); !CERT_LIST_END(n, list); n = CERT_LIST_NEXT(n)) {
                const QByteArray der(reinterpret_cast<const char*>(n->cert->derCert.data), int(n->cert->derCert.len));
                if (!wanted.isEmpty() && QCryptographicHash::hash(der, QCryptographicHash::Sha1) == wanted) {
                    found = CERT_DupCertificate(n->cert);
                    break;
                }
            }
            CERT_DestroyCertList(list);
        }
        if (!found)
            throw Exception(QStringLiteral("No se encuentra el certificado de huella digital ") + thumbprint +
                            QStringLiteral(" en el almacén ") + m_database);
        if (withKey) {
            SECKEYPrivateKey* key = PK11_FindKeyByAnyCert(found, nullptr);
            if (!key) {
                CERT_DestroyCertificate(found);
                throw Exception(QStringLiteral("El certificado de huella digital ") + thumbprint +
                                QStringLiteral(" no tiene su clave privada en el almacén ") + m_database);
            }
            SECKEY_DestroyPrivateKey(key);
        }
        return found;
    }

private:
    QString m_database;
    NSSInitContext* m_context = nullptr;
};

struct CertificateRef {
    CERTCertificate* cert;
    ~CertificateRef() { CERT_DestroyCertificate(cert); }
};

QString commonName(CERTCertificate* cert)
{
    char* cn = CERT_GetCommonName(&cert->subject);
    QString r = cn ? QString::fromUtf8(cn) : QString::fromUtf8(cert->subjectName ? cert->subjectName : "");
    PORT_Free(cn);
    return r;
}

}  // namespace

QString defaultDatabase() { return QStringLiteral("sql:") + QDir::homePath() + QStringLiteral("/.pki/nssdb"); }

QString normalizedThumbprint(const QString& thumbprint)
{
    QString h;
    for (QChar c : thumbprint)
        if (c.isLetterOrNumber())
            h += c.toUpper();
    return h;
}

CertificateData findCertificate(const QString& database, const QString& thumbprint)
{
    QMutexLocker lock(&nssLock());
    Session session(database);
    CertificateRef c{session.find(thumbprint, false)};
    CertificateData r;
    r.der = QByteArray(reinterpret_cast<const char*>(c.cert->derCert.data), int(c.cert->derCert.len));
    r.serialNumber = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(c.cert->serialNumber.data), int(c.cert->serialNumber.len))
            .toHex()
            .toUpper());
    r.commonName = commonName(c.cert);
    return r;
}

DetachedSignature signSha256Digest(const QString& database, const QString& thumbprint, const QByteArray& digest)
{
    QMutexLocker lock(&nssLock());
    Session session(database);
    CertificateRef c{session.find(thumbprint, true)};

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
    const auto failed = [](const char* step) {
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
    if (NSS_CMSSignerInfo_IncludeCerts(signer, NSSCMSCM_CertChain, certUsageEmailSigner) != SECSuccess ||
        NSS_CMSSignerInfo_AddSigningTime(signer, PR_Now()) != SECSuccess ||
        NSS_CMSSignedData_AddSignerInfo(sigd, signer) != SECSuccess)
        throw failed("SignerInfo");
    SECItem digestItem{siBuffer, reinterpret_cast<unsigned char*>(const_cast<char*>(digest.constData())),
                       static_cast<unsigned int>(digest.size())};
    if (NSS_CMSSignedData_SetDigestValue(sigd, SEC_OID_SHA256, &digestItem) != SECSuccess)
        throw failed("digest");
    SECItem out{siBuffer, nullptr, 0};
    NSSCMSEncoderContext* enc = NSS_CMSEncoder_Start(msg.m, nullptr, nullptr, &out, arena.a, nullptr, nullptr,
                                                     nullptr, nullptr, nullptr, nullptr);
    if (!enc)
        throw failed("encoder");
    if (NSS_CMSEncoder_Finish(enc) != SECSuccess || !out.data)
        throw failed("firma");
    DetachedSignature r;
    r.der = QByteArray(reinterpret_cast<const char*>(out.data), int(out.len));
    r.signerName = commonName(c.cert);
    return r;
}

}  // namespace pki
