// Record documents and attached files (BLOBTAB, RESPDOC, DOCUTRON) and the
// mail texts of the module: a user's mail settings and the subject, text and
// signature of a mailed document.
#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "components/Transaccion.h"
#include "genew/datamodule/ImpresionQR.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Ficheros.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/framework/TfGENEWCRM.h"
#include "genew/helpers/Textos.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Text.h"
#include "platform/core/Variant.h"
#include "platform/data/Fields.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QUrl>
#include <QUuid>

namespace {



// The condition of one object of a record, as every statement here writes it.
QString CondicionObjeto(const QString& Tabla, const QString& Clave, const QString& IdObjeto)
{
    // The text begins with spaces so that it can be joined straight to a table name. Tabla has to
    // be the bare name already; the callers pass it through NombreTablaOriginal first.
    return QStringLiteral("   WHERE NombreTabla = ") + QuotedStr(Tabla) + QStringLiteral("    AND ClaveTabla = ") +
           QuotedStr(Clave) + QStringLiteral("    AND IdObjeto = ") + QuotedStr(IdObjeto);
}

// The statement service hands back a failure as text with this prefix instead of throwing, so its
// results are tested before being used as data.
bool EsError(const QString& r) { return r.startsWith(QLatin1String("Error.")); }

// A new file name in the installation's temporary folder.
QString ArchivoTemporalNuevo(const QString& Extension)
{
    // The folder may come with either kind of slash at its end, or with none; one is added only
    // when it is missing.
    QString carpeta = CarpetaTemporalInstalacion();
    if (!carpeta.endsWith(QLatin1Char('/')) && !carpeta.endsWith(QLatin1Char('\\')))
        carpeta += QLatin1Char('/');
    QDir().mkpath(carpeta);
    // The name takes 12 hexadecimal digits of a new UUID, and the extension goes in lower case:
    // "PDF" gives something like TEMP3F2A9C01B7DE.pdf. An empty extension adds no dot. The file
    // itself is not created here.
    return carpeta + QStringLiteral("TEMP") + QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper() +
           (Extension.isEmpty() ? QString() : QLatin1Char('.') + Extension.toLower());
}

TBinaryField* CampoObjeto(TField* f)
{
    // dynamic_cast of a null pointer is null too, so a missing field and one of another type end
    // in the same error.
    auto* b = dynamic_cast<TBinaryField*>(f);
    if (!b)
        throw EDatabaseError(QStringLiteral("BLOBTAB.Objeto no es un campo binario"));
    return b;
}

// The live query of the module on one object of a record (closed at the end).
class ConsultaObjeto {
public:
    // The constructor either leaves the query open or throws, so code that holds one of these can
    // use it without testing. fGENEINIC and its Database must exist by then.
    ConsultaObjeto(TModuloDatos& Modulo, const QString& Sentencia) : m_q(new TQZLQuery(&Modulo))
    {
        m_q->SetDatabaseName(fGENEINIC->Database->DatabaseName());
        // Asked for before opening, because the rows are deleted and appended through this same
        // query.
        m_q->SetRequestLive(true);
        m_q->SQL.SetText(Sentencia);
        // The query service creates BLOBTAB the first time it is needed.
        if (!TModuloDatos::EjecutarQuery(m_q, QStringLiteral("Open")) || !m_q->Active())
            throw EDatabaseError(QStringLiteral("No se puede abrir la tabla BLOBTAB"));
    }
    ~ConsultaObjeto()
    {
        // Closed and deleted on leaving the scope, also through an exception, so no caller has to
        // close it.
        m_q->Close();
        delete m_q;
    }
    // Not copyable: two copies would delete the same query.
    ConsultaObjeto(const ConsultaObjeto&) = delete;
    ConsultaObjeto& operator=(const ConsultaObjeto&) = delete;
    TQZLQuery* operator->() const { return m_q; }

private:
    TQZLQuery* m_q;
};

}  // namespace

// ------------------------------------------------------------ record documents

bool TModuloDatos::SetArchivoEnBLOBTAB(const QString& NombreTabla, const QString& ClaveTabla, const QString& IdObjeto,
                                       const QString& TipoObjeto, const QString& PathArchivo, const QString& Nombre,
                                       const QString& Descripcion)
{
    // The file is read before anything is deleted: a file that is not there
    // leaves the stored object as it was.
    QFile f(PathArchivo);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("No se puede leer el archivo: ") + PathArchivo);
    // The whole file is held in memory from here on, so the transaction below does not depend on
    // the disk.
    const QByteArray datos = f.readAll();
    f.close();
    const QString tabla = NombreTablaOriginal(NombreTabla);
    const QString condicion = CondicionObjeto(tabla, ClaveTabla, IdObjeto);
    // Deleting the old row, adding the new one and the update afterwards form one unit: an
    // exception from any of them leaves through EnTransaccion.
    EnTransaccion(QStringLiteral("Database"), [&] {
        {
            // The inner block closes the query before the UPDATE runs on the same row.
            ConsultaObjeto q(*this, QStringLiteral("SELECT * FROM BLOBTAB") + condicion);
            // An object already stored under this key is replaced by a new row, not edited, so its
            // creation date and time are renewed as well.
            if (!q->IsEmpty())
                q->Delete();
            q->Append();
            q->FieldByName(QStringLiteral("NombreTabla"))->SetAsString(tabla);
            q->FieldByName(QStringLiteral("ClaveTabla"))->SetAsString(ClaveTabla);
            q->FieldByName(QStringLiteral("IdObjeto"))->SetAsString(IdObjeto);
            q->FieldByName(QStringLiteral("TipoObjeto"))->SetAsString(TipoObjeto);
            q->FieldByName(QStringLiteral("Nombre"))->SetAsString(Nombre);
            q->FieldByName(QStringLiteral("FechaCreacion"))->SetAsDateTime(Date());
            q->FieldByName(QStringLiteral("HoraCreacion"))->SetAsDateTime(Now());
            q->FieldByName(QStringLiteral("Descripcion"))->SetAsString(Descripcion);
            CampoObjeto(q->FieldByName(QStringLiteral("Objeto")))->SetAsBytes(datos);
            q->Post();
        }
        // Uses the same condition as the query above, so it reaches only the object just stored.
        const QString r = EjecutarSentenciaSQL(
            QStringLiteral("UPDATE BLOBTAB SET NombreTabla = NombreTabla,                    Descripcion = "
                           "CAST(Descripcion AS VARCHAR(MAX))") +
            condicion);
        // The failure comes back as text. It has to become an exception, or the transaction would
        // end as if the update had worked.
        if (EsError(r))
            throw EDatabaseError(r);
    });
    // The answer is true whenever the method returns; failures leave as exceptions.
    return true;
}

// Writes the stored object to a file and returns its path, or an empty text when there is no such
// object. The file goes to PathArchivoPorDefecto if one is given, and otherwise to a new temporary
// file that the caller has to remove.
QString TModuloDatos::GetArchivoEnBLOBTAB(const QString& NombreTabla, const QString& ClaveTabla,
                                          const QString& IdObjeto, const QString& PathArchivoPorDefecto)
{
    // A name holding ".dbo." names another database, whose BLOBTAB holds
    // the object; the table itself is stored by its bare name.
    QString prefijo;
    const int p = NombreTabla.indexOf(QLatin1String(".dbo."), 0, Qt::CaseInsensitive);
    // For "EMP2.dbo.CLIENTE" the mark is found at position 4, so the prefix becomes "EMP2.dbo."
    // and the query reads the BLOBTAB of EMP2. The space that follows the prefix in the statement
    // is accepted by SQL Server.
    if (p >= 0)
        prefijo = NombreTabla.left(p) + QStringLiteral(".dbo.");
    const QString tabla = NombreTablaOriginal(NombreTabla);
    ConsultaObjeto q(*this, QStringLiteral("SELECT * FROM ") + prefijo + QStringLiteral(" BLOBTAB ") + QStringLiteral("  WHERE NombreTabla = ") +
                                QuotedStr(tabla) + QStringLiteral("    AND ClaveTabla = ") + QuotedStr(ClaveTabla) +
                                QStringLiteral("    AND IdObjeto = ") + QuotedStr(IdObjeto));
    if (q->IsEmpty())
        return QString();
    const QString tipo = q->FieldByName(QStringLiteral("TipoObjeto"))->AsString().trimmed();
    // The stored kind serves as the extension of the temporary file. It plays no part when the
    // caller gives the path.
    const QString ruta = !PathArchivoPorDefecto.isEmpty() ? PathArchivoPorDefecto : ArchivoTemporalNuevo(tipo);
    QFile f(ruta);
    // Truncate means that a file already at that path loses its former content.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EInOutError(QStringLiteral("No se puede crear el archivo: ") + ruta);
    const QByteArray datos = CampoObjeto(q->FieldByName(QStringLiteral("Objeto")))->AsBytes();
    constexpr qsizetype kTrozo = 1048576;
    // Written in pieces of at most 1048576 bytes: 2500000 bytes go out as two full pieces and one
    // of 402848. An object without bytes skips the loop and leaves an empty file.
    for (qsizetype i = 0; i < datos.size(); i += kTrozo)
        if (f.write(datos.constData() + i, std::min(kTrozo, datos.size() - i)) < 0)
            throw EInOutError(QStringLiteral("No se puede escribir el archivo: ") + ruta);
    return ruta;
}

QString TModuloDatos::GetTipoObjetoEnBLOBTAB(const QString& NombreTabla, const QString& ClaveTabla,
                                             const QString& IdObjeto)
{
    const QString r = EjecutarSentenciaSQL(QStringLiteral("SELECT TipoObjeto FROM BLOBTAB") +
                                           CondicionObjeto(NombreTablaOriginal(NombreTabla), ClaveTabla, IdObjeto));
    // A failed statement gives an empty text, the same answer as an object that does not exist.
    return EsError(r) ? QString() : r;
}

// Answers whether there was something to delete. It opens no transaction of its own;
// SetFotoEnBLOBTAB wraps the call in one.
bool TModuloDatos::EliminarArchivoEnBLOBTAB(const QString& NombreTabla, const QString& ClaveTabla,
                                            const QString& IdObjeto)
{
    ConsultaObjeto q(*this, QStringLiteral("SELECT * FROM BLOBTAB") +
                                CondicionObjeto(NombreTablaOriginal(NombreTabla), ClaveTabla, IdObjeto));
    if (q->IsEmpty())
        return false;
    q->Delete();
    return true;
}

void TModuloDatos::SetFotoEnBLOBTAB(const QString& NombreTabla, const QString& ClaveTabla, QImage* Foto,
                                    const QString& Path)
{
    if (NombreTabla.isEmpty())
        return;
    const QString tabla = NombreTablaOriginal(NombreTabla);
    // An empty path means "remove the photo". The caller's image is cleared only after the
    // deletion has gone through.
    if (Path.isEmpty()) {
        EnTransaccion(QStringLiteral("Database"), [&] { EliminarArchivoEnBLOBTAB(tabla, ClaveTabla, QStringLiteral("Foto")); });
        if (Foto)
            *Foto = QImage();
        return;
    }
    // Loading the picture first serves as a check: a file that is not an image is refused before
    // the stored photo is touched. What gets stored are the bytes of the file itself, read again
    // from Path, not this decoded picture.
    QImage imagen;
    if (!imagen.load(Path))
        throw EInOutError(QStringLiteral("No se puede leer la imagen: ") + Path);
    SetArchivoEnBLOBTAB(tabla, ClaveTabla, QStringLiteral("Foto"), QStringLiteral("Imagen"), Path, QString(), QString());
    // The caller's image changes only after the photo is stored; if storing throws, it keeps the
    // old picture.
    if (Foto)
        *Foto = imagen;
}

void TModuloDatos::GetFotoEnBLOBTAB(const QString& NombreTabla, const QString& ClaveTabla, const QString& IdObjeto,
                                    QImage& Imagen)
{
    // Cleared first, so that a missing object or an unreadable picture gives a null image and not
    // the one of the previous record.
    Imagen = QImage();
    // No path is given, so the object lands in a temporary file, which is removed below once it
    // has been loaded. A photo stored by SetFotoEnBLOBTAB has the kind "Imagen", so that file ends
    // in ".imagen".
    const QString ruta = GetArchivoEnBLOBTAB(NombreTabla, ClaveTabla, IdObjeto);
    if (ruta.isEmpty())
        return;
    // The picture's own bytes tell its format (BMP, JPEG, PNG ...), whatever
    // the kind it was stored under.
    Imagen.load(ruta);
    QFile::remove(ruta);
}

bool TModuloDatos::TieneDocumentacionElectronica(const QString& Tabla, const QString& Clave)
{
    // There is no IdObjeto in this condition: whatever is stored for the record counts, its photo
    // included.
    const QString condicion = QStringLiteral("   WHERE NombreTabla = ") + QuotedStr(NombreTablaOriginal(Tabla)) +
                              QStringLiteral("    AND ClaveTabla = ") + QuotedStr(Clave);
    const QString docs = EjecutarSentenciaSQL(QStringLiteral("SELECT TOP 1 NombreTabla FROM DOCUTRON") + condicion);
    // BLOBTAB is asked only when DOCUTRON has nothing. A failed statement counts as "nothing
    // found" in both tests, so the answer is false and not an error.
    if (!docs.isEmpty() && !EsError(docs))
        return true;
    const QString objetos = EjecutarSentenciaSQL(QStringLiteral("SELECT TOP 1 NombreTabla FROM BLOBTAB") + condicion);
    return !objetos.isEmpty() && !EsError(objetos);
}

void TModuloDatos::DocumentacionElectronica(const QString& Tabla, const QString& Clave)
{
    if (fGENEINIC)
        fGENEINIC->TratamientoDocumentacionElectronica(Tabla, Clave);
}

// Returns the values of the record's RESPDOC row as a list, in the order of Campos, or a null
// value when there is no row or something fails.
QVariant TModuloDatos::MirarRegistroResponsabilidad(const QString& NombreTabla, const QString& ClaveTabla,
                                                    const QString& Campos)
{
    try {
        const QString tabla = NombreTablaOriginal(NombreTabla);
        QStringList claves;
        // A key ending in "|" is tried first without it and then as given: "123|" looks for "123"
        // and, failing that, for "123|". The form that was found is the one used in the query
        // below.
        if (ClaveTabla.endsWith(QLatin1Char('|')))
            claves << ClaveTabla.left(ClaveTabla.size() - 1);
        claves << ClaveTabla;
        QString clave;
        bool hallada = false;
        for (const QString& c : claves)
            if (ExisteRegistroSinTabla(QStringLiteral("RESPDOC"), tabla + QLatin1Char(';') + c + QLatin1Char(';'))) {
                clave = c;
                hallada = true;
                break;
            }
        if (!hallada)
            return QVariant();
        const QString fila = EjecutarSentenciaSQL(
            QStringLiteral("SELECT * FROM RESPDOC WHERE NombreTabla = ") + QuotedStr(tabla) +
                QStringLiteral(" AND ClaveTabla = ") + QuotedStr(clave),
            QString(), QStringLiteral("FormatoINI"));
        if (EsError(fila) || fila.isEmpty())
            return QVariant();
        QMap<QString, QString> valores;
        QStringList columnas;
        // The row comes as Name=value pairs separated by the character U+00B7, and only the first
        // line of the answer is used.
        for (const QString& par : fila.section(CRLF, 0, 0).split(QChar(0xB7))) {
            const int p = par.indexOf(QLatin1Char('='));
            // Split at the first "=", so a value may hold more of them. Pieces without a name are
            // dropped.
            if (p > 0) {
                columnas << par.left(p);
                // The names are kept in upper case, so that a field asked for in any mix of cases
                // is found.
                valores[par.left(p).toUpper()] = par.mid(p + 1);
            }
        }
        QString campos = Campos;
        // Without a list of fields the caller gets each column in the row's own order, followed by
        // the three operator names.
        if (campos.isEmpty())
            campos = columnas.join(QLatin1Char(';')) +
                     QStringLiteral(";NombreRealizadoPor;NombreAprobadoPor;NombreRegistradoPor");
        QVariantList r;
        for (const QString& c : campos.split(QLatin1Char(';'))) {
            // The first empty name ends the list: "A;B;" gives two values, and "A;;B" gives only
            // that of A.
            if (c.isEmpty())
                break;
            static const QMap<QString, QString> nombres{{QStringLiteral("NombreRealizadoPor"), QStringLiteral("REALIZADOPOR")},
                                                        {QStringLiteral("NombreAprobadoPor"), QStringLiteral("APROBADOPOR")},
                                                        {QStringLiteral("NombreRegistradoPor"), QStringLiteral("REGISTRADOPOR")}};
            if (nombres.contains(c)) {
                // These three are not columns of RESPDOC. The matching column holds an operator
                // code, and the name is looked up with it in OPERARIO.
                const QVariant v =
                    MirarRegistroSinTabla(QStringLiteral("OPERARIO"), valores.value(nombres[c]) + QLatin1Char(';'),
                                          QStringLiteral("Nombre"));
                // The lookup may answer with a list or a single value; an operator that is not
                // found gives an empty text.
                r << (v.isNull() ? QString() : VarToStr(v.typeId() == QMetaType::QVariantList ? v.toList().value(0) : v));
            } else {
                // An unknown column adds an empty text and is not skipped, so that each value
                // stays at the position of its name.
                r << valores.value(c.toUpper());
            }
        }
        return r;
    } catch (const std::exception&) {
        // A failure looks the same to the caller as a record without a RESPDOC row.
        return QVariant();
    }
}

// ------------------------------------------------------------------ mail texts

namespace {

// The order of these names is also the order of the lines returned by GetCfgCorreoElectronico.
const char* const kCfgCorreo[] = {"ClienteSMTP",
                                  "ServidorSMTP",
                                  "CodigoUsuarioSMTP",
                                  "ClaveAccesoSMTP",
                                  "PuertoSSL",
                                  "NivelSeguridad",
                                  "CuentaSMTPCopiasDocumentos",
                                  "SolicitarConfirmacionEntrega",
                                  "SolicitarConfirmacionLectura",
                                  "CuentaFromSMTP"};

// The two confirmation settings are treated apart: they have no bulk variant, and when a user's
// value is empty they read as "NO".
bool EsConfirmacion(const QString& n) { return n.startsWith(QLatin1String("SolicitarConfirmacion")); }

// A general parameter as text, memo lines kept.
QString ParametroGeneral(TModuloDatos& m, const QString& Campo)
{
    // The open parameter table is preferred; the statement below serves when it is closed or lacks
    // the field.
    if (m.ParamGenerales && m.ParamGenerales->Active())
        if (TField* f = m.ParamGenerales->FindField(Campo))
            return f->AsString();
    // Line breaks inside a memo are asked for as the character 0x1e, so the whole memo stays on
    // the first line of the answer. That line is then cut out and its breaks are put back; with
    // plain breaks only the memo's first line would survive.
    const QString r = TModuloDatos::EjecutarSentenciaSQL(QStringLiteral("SELECT ") + Campo + QStringLiteral(" FROM PARAGENE"),
                                                         QString(),
                                                         QStringLiteral("Silenciosa,DelimitadorCRLFMemo=\x1e"));
    if (EsError(r))
        return QString();
    return r.section(CRLF, 0, 0).replace(QChar(0x1e), CRLF);
}

// Replaces each $Name$ with its value from the Name=value lines: "TipoDocumento=Factura" turns
// $TipoDocumento$ into "Factura". Placeholders without a variable stay in the text, which
// GetTextoEMailEnvioDocs relies on.
QString Sustituir(QString Texto, const QString& Variables)
{
    for (const QString& l : Variables.split(CRLF)) {
        const int p = l.indexOf(QLatin1Char('='));
        if (p > 0)
            Texto.replace(QLatin1Char('$') + l.left(p) + QLatin1Char('$'), l.mid(p + 1));
    }
    return Texto;
}

// The first line with that exact name wins. A missing variable and one with no value both give an
// empty text.
QString ValorVariable(const QString& Variables, const QString& Nombre)
{
    for (const QString& l : Variables.split(CRLF))
        if (l.startsWith(Nombre + QLatin1Char('=')))
            return l.mid(Nombre.size() + 1);
    return QString();
}

// Passes the mail service's calls on to the module. It registers itself on construction, and it
// holds only a reference, so the module must outlive it.
class TServiciosCorreoModulo : public ServiciosCorreo {
public:
    explicit TServiciosCorreoModulo(TModuloDatos& m) : m_m(m) { Seam<ServiciosCorreo>::install(this); }
    ~TServiciosCorreoModulo() override
    {
        // Unregisters only if it is still the installed one; otherwise it would remove a service
        // that took its place.
        if (Seam<ServiciosCorreo>::installed() == this)
            Seam<ServiciosCorreo>::install(nullptr);
    }
    // Not copyable, because the registered service is the address of this very object.
    TServiciosCorreoModulo(const TServiciosCorreoModulo&) = delete;
    TServiciosCorreoModulo& operator=(const TServiciosCorreoModulo&) = delete;
    QString GetCfgCorreoElectronico(const QString& CodUsuario, const QString& Opciones) override
    {
        return m_m.GetCfgCorreoElectronico(CodUsuario, Opciones);
    }
    QString GetValorInstruccionTabla(const QString& NombreTabla, const QString& ClaveTabla,
                                     const QString& NombreCampo) override
    {
        return m_m.GetValorInstruccionTabla(NombreTabla, ClaveTabla, NombreCampo);
    }
    QString GetAsuntoEMailEnvioDocs(const QString& Variables) override { return m_m.GetAsuntoEMailEnvioDocs(Variables); }
    QString GetTextoEMailEnvioDocs(const QString& Variables) override { return m_m.GetTextoEMailEnvioDocs(Variables); }

private:
    TModuloDatos& m_m;
};

}  // namespace

std::unique_ptr<ServiciosCorreo> TModuloDatos::CrearServiciosCorreo(TModuloDatos& Modulo)
{
    // Creating the object also registers it, and destroying it unregisters it: the service is
    // available for as long as the caller keeps the returned pointer.
    return std::make_unique<TServiciosCorreoModulo>(Modulo);
}

// Returns one Name=value line per mail setting, either all from the user or all from the company;
// the two sources are never mixed.
QString TModuloDatos::GetCfgCorreoElectronico(const QString& CodUsuario, const QString& Opciones)
{
    const bool masivo = Opciones.contains(QLatin1String("Masivo"));
    QStringList nombres;
    for (const char* n : kCfgCorreo) {
        const QString nombre = QLatin1String(n);
        // With "Masivo" among the options, each name gets a suffix, as in "ServidorSMTP(Masivo)",
        // and the two confirmation settings are left out.
        if (!masivo)
            nombres << nombre;
        else if (!EsConfirmacion(nombre))
            nombres << nombre + QStringLiteral("(Masivo)");
    }
    QStringList usuario;
    bool deUsuario = false;
    for (const QString& n : nombres) {
        usuario << LeerConfiguracionUsuario(CodUsuario, n, QString());
        // A single setting with a value is enough for the user's block to be taken whole; the
        // user's empty settings are not completed with the company's.
        deUsuario = deUsuario || !usuario.last().isEmpty();
    }
    QStringList lineas;
    if (deUsuario) {
        for (int i = 0; i < nombres.size(); ++i)
            lineas << nombres[i] + QLatin1Char('=') +
                          (EsConfirmacion(nombres[i]) && usuario[i].isEmpty() ? QStringLiteral("NO") : usuario[i]);
        return lineas.join(CRLF);
    }
    // The company's settings are lines of one memo, looked up by the same names. Here an empty
    // confirmation stays empty and does not become "NO".
    const QString empresa = ParametroGeneral(*this, QStringLiteral("CfgCorreoElectronico"));
    for (const QString& n : nombres)
        lineas << n + QLatin1Char('=') + ValorVariable(empresa, n);
    return lineas.join(CRLF);
}

QString TModuloDatos::GetFirmaAsuntoEMailPorDefecto()
{
    return QLatin1Char('(') + NombreEmpresaListados() + QLatin1Char(')');
}

QString TModuloDatos::GetAsuntoEMailEnvioDocs(const QString& Variables)
{
    const QString tipo = ValorVariable(Variables, QStringLiteral("TipoDocumento"));
    // The article agrees with the gender of the document's name in Spanish: "Nuestro" for Albarán
    // and Pedido, "Nuestra" for the rest, such as Factura, and also when no type is given.
    const QString articulo = tipo == QStringLiteral("Albarán") || tipo == QLatin1String("Pedido")
                                 ? QStringLiteral("Nuestro")
                                 : QStringLiteral("Nuestra");
    // With TipoDocumento=Pedido and NumeroDocumento=15 the subject begins "Nuestro Pedido N.15 de
    // Fecha" and ends with the company's name in brackets.
    return Sustituir(articulo + QStringLiteral(" $TipoDocumento$ N.$NumeroDocumento$ de Fecha $FechaDocumento$") +
                         QLatin1Char(' ') + GetFirmaAsuntoEMailPorDefecto(),
                     Variables);
}

QString TModuloDatos::GetTextoEMailEnvioDocs(const QString& Variables)
{
    // The text set up in PARAGENE is used if there is one; the built-in text takes its place when
    // it is empty.
    QString t = ParametroGeneral(*this, QStringLiteral("TextoEMailEnvioDocs"));
    if (t.isEmpty())
        t = QStringLiteral("Adjunto le remitimos Nuestro Documento de $TipoDocumento$ N.$NumeroDocumento$ de Fecha "
                           "$FechaDocumento$") +
            CRLF + CRLF + QStringLiteral("$FirmaEmpresa$");
    // The caller's variables go first, so a FirmaEmpresa among them takes the place of the default
    // signature, which is built only if its placeholder is still there.
    t = Sustituir(t, Variables);
    if (t.contains(QLatin1String("$FirmaEmpresa$")))
        t.replace(QStringLiteral("$FirmaEmpresa$"), GetFirmaTextoEMailPorDefecto());
    // The form followed by two line breaks has to be removed first. The other way round, the bare
    // placeholder would go and its blank lines would stay in the mail.
    t.remove(QStringLiteral("$InformacionVerificacionFirma$") + CRLF + CRLF);
    t.remove(QStringLiteral("$InformacionVerificacionFirma$"));
    t.remove(QStringLiteral("$PublicidadQZL$"));
    return t;
}

// Builds the closing lines of a mail from the company's parameters. An empty parameter leaves its
// label or separator in place, for example "FAX: " with nothing after it.
QString TModuloDatos::GetFirmaTextoEMailPorDefecto()
{
    auto p = [this](const char* c) { return ParametroGeneral(*this, QLatin1String(c)); };
    QString nombre = p("RazonSocial");
    // The legal name comes first; the name used on listings stands in when it is empty.
    if (nombre.isEmpty())
        nombre = NombreEmpresaListados();
    return QStringLiteral("Atentamente,") + CRLF + CRLF + nombre + CRLF + p("Direccion") + CRLF + p("CodigoPostal") +
           QStringLiteral(" - ") + p("Poblacion") + CRLF + p("Provincia") + CRLF + CRLF + QStringLiteral("Tfno: ") +
           p("Telefono") + QStringLiteral("  FAX: ") + p("FAX");
}

void TModuloDatos::AbrirCorreoElectronico(const QString& Direccion)
{
    // TolerantMode lets Qt mend small errors in the address, such as a stray space, instead of
    // rejecting it.
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + Direccion, QUrl::TolerantMode));
}

void TModuloDatos::AbrirPaginaWeb(const QString& Direccion)
{
    // fromUserInput accepts an address as a person types it, adding the scheme when it is missing.
    QDesktopServices::openUrl(QUrl::fromUserInput(Direccion));
}

// The leading :: picks the free function of the same name; without it the method would call itself
// without end.
void TModuloDatos::AbrirURLWebCRM(const QString& Url, const QString& CodigoDestinatario)
{
    ::AbrirURLWebCRM(Url, CodigoDestinatario);
}
