/*
 * Gives the print engine its data and program services by passing its calls on to the data module,
 * the service form and the record tools. Before those globals exist the calls answer with an empty
 * or default value, or fall back on the base class. Tables asked for by name are opened once per
 * company database and kept in a pool that this object owns, while AbrirTabla hands out a separate
 * table owned by the caller. InstalarServiciosImpreso must run before the engine can reach this
 * object through its seam. The last functions open the print form configuration window, modal or
 * not, with its context set only while needed.
 */
#include "genew/datamodule/ServiciosImpresion.h"
#include "genew/framework/Ayuda.h"
#include "genew/framework/ClaveAdjuntos.h"
#include "genew/datamodule/ExportacionRegistros.h"
#include "genew/datamodule/ListadoProgramable.h"
#include "genew/framework/ServiciosMantenimiento.h"

#include "components/ExcelMasivo.h"
#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/Letras.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Textos.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/printing/TfGENEIMPR.h"
#include "genew/printing/engine/ServiciosImpreso.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Interaction.h"
#include "platform/widgets/ModalWindow.h"
#include "platform/core/TDateTime.h"
#include "platform/data/Fields.h"
#include "platform/db/SqlValues.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>

namespace {

QString textoCampo(const TDataSet& d, const QString& nombre)
{
    // A column the table does not have reads as an empty text, so a record from an older table
    // structure can still be loaded.
    const TField* f = d.FindField(nombre);
    return f ? f->AsString() : QString();
}

// The company database as the framework's main connection names it; empty
// before the service form has its connections.
QString baseDatosEmpresa()
{
    return fGENEINIC && fGENEINIC->Database ? fGENEINIC->Database->DatabaseName() : QString();
}

}  // namespace

TServiciosImpresoModuloDatos::TServiciosImpresoModuloDatos() = default;

// Pooled tables the service form has already freed are null in the pool by now, so they are not
// deleted twice.
TServiciosImpresoModuloDatos::~TServiciosImpresoModuloDatos() { LiberarTablasConexion(); }

bool TServiciosImpresoModuloDatos::LeerImpreso(const QString& codigo, TRegistroImpreso& r)
{
    if (codigo.isEmpty() || !fGENEINIC)
        return false;
    // The code is the caller's text: it travels as a parameter.
    TQZLQuery q(fGENEINIC);
    q.SQL.SetText(QStringLiteral("SELECT * FROM IMPRESO WHERE Codigo = :Codigo"));
    // The parameters are built from the text, so the parsing has to come before ParamByName looks
    // one up.
    q.Parameters().ParseSQL(q.SQL.Text());
    q.Parameters().ParamByName(QStringLiteral("Codigo")).Value = codigo;
    // On failure or an unknown code, r keeps what the caller had in it; it is filled only once a
    // row is found.
    if (!TModuloDatos::EjecutarQuery(&q, QStringLiteral("Open")) || q.Eof())
        return false;
    r.Codigo = textoCampo(q, QStringLiteral("Codigo"));
    r.Descripcion = textoCampo(q, QStringLiteral("Descripcion"));
    r.TipoDocumento = textoCampo(q, QStringLiteral("TipoDocumento"));
    r.Modo = textoCampo(q, QStringLiteral("Modo"));
    r.Formato = textoCampo(q, QStringLiteral("Formato"));
    r.ImpresoraPorDefecto = textoCampo(q, QStringLiteral("ImpresoraPorDefecto"));
    r.ControlImpresion = textoCampo(q, QStringLiteral("ControlImpresion"));
    r.TablaControlImpresion = textoCampo(q, QStringLiteral("TablaControlImpresion"));
    r.Instrucciones = textoCampo(q, QStringLiteral("Instrucciones"));
    return true;
}

QString TServiciosImpresoModuloDatos::ParametroGeneral(const QString& nombre)
{
    TQZLTable* p = ModuloDatos ? ModuloDatos->ParamGenerales : nullptr;
    // Reads the current row of a table opened elsewhere. While it is closed, the parameter reads
    // as empty and callers use their default.
    if (!p || !p->Active())
        return QString();
    const TField* f = p->FindField(nombre);
    return f ? f->AsString() : QString();
}

QString TServiciosImpresoModuloDatos::ControlImpresionEfectivo(const QString& tabla, const QString& modoImpreso)
{
    QString general = ParametroGeneral(QStringLiteral("ControlImpresionGeneral"));
    if (general.isEmpty())
        general = QStringLiteral("Ninguno");
    // The general setting wins unless it leaves the choice to the print form. With "Por Impreso
    // (X)", a form whose mode is "Y" gives "Y", while an empty mode or "Por Defecto" gives "X";
    // with a general "Ninguno" the form's mode is not looked at.
    if (!general.contains(QLatin1String("Por Impreso")))
        return general;
    if (!modoImpreso.isEmpty() && modoImpreso != QLatin1String("Por Defecto"))
        return modoImpreso;
    const QString defecto = ExtraerTextoEntre(general, QStringLiteral("("), QStringLiteral(")"));
    return defecto.isEmpty() ? QStringLiteral("Ninguno") : defecto;
}

QString TServiciosImpresoModuloDatos::NombreCamposIndice(const QString& tabla, const QString& indice)
{
    if (tabla.isEmpty())
        return QString();
    return TModuloDatos::NombreCamposIndice(TModuloDatos::NombreTablaOriginal(tabla), indice);
}

// Takes finished SQL text, so callers must quote their values first. A failed query and one
// without rows both give an empty list.
QList<QVariantMap> TServiciosImpresoModuloDatos::Consultar(const QString& sentencia)
{
    QList<QVariantMap> filas;
    if (!fGENEINIC)
        return filas;
    TQZLQuery q(fGENEINIC);
    q.SQL.SetText(sentencia);
    if (!TModuloDatos::EjecutarQuery(&q, QStringLiteral("Open")))
        return filas;
    for (q.First(); !q.Eof(); q.Next()) {
        QVariantMap fila;
        for (int i = 0; i < q.FieldCount(); ++i) {
            const TField* f = q.Fields(i);
            // The map is keyed by field name: column order is lost, and of two columns with the
            // same name the later one stays. Joins need aliases to keep both.
            fila.insert(f->FieldName(), f->AsVariant());
        }
        filas << fila;
    }
    q.Close();
    return filas;
}

bool TServiciosImpresoModuloDatos::InsertSQL(const QString& listaParametros)
{
    return fGENEINIC && TModuloDatos::InsertSQL(listaParametros, QStringLiteral("Database"), QString());
}

int TServiciosImpresoModuloDatos::ContadorLinea(const QString& tabla, const QString& campo)
{
    // With the data module present the counter depends on the table alone; campo matters only to
    // the fallback of the base class.
    return ModuloDatos ? ModuloDatos->ContadorLinea(tabla, 1) : ServiciosImpreso::ContadorLinea(tabla, campo);
}

QString TServiciosImpresoModuloDatos::CodigoUsuario() { return fGENEINIC ? fGENEINIC->CodigoUsuarioActual : QString(); }

QString TServiciosImpresoModuloDatos::FechaHoraCero() { return AjustesSQL().TextoFechaCero(); }

QString TServiciosImpresoModuloDatos::CarpetaTemporal() { return CarpetaTemporalInstalacion(); }

QString TServiciosImpresoModuloDatos::NombreEmpresa()
{
    if (!fGENEINIC || fGENEINIC->CodigoEmpresaActual <= 0)
        return QString();
    // The text service answers with rows separated by line breaks, or with a text starting with
    // "Error." when it fails. That prefix has to be checked before the first row is taken as the
    // name.
    const QString r = TModuloDatos::EjecutarSentenciaSQL(
        QStringLiteral("SELECT Nombre FROM EMPRESA WHERE Codigo = ") + QString::number(fGENEINIC->CodigoEmpresaActual),
        QStringLiteral("DatabaseGeneral"), QStringLiteral("Silenciosa"));
    return r.startsWith(QLatin1String("Error.")) ? QString() : r.section(QStringLiteral("\r\n"), 0, 0);
}

QString TServiciosImpresoModuloDatos::Plantilla(const QString& campo) { return TfGENEINIC::ReasignaPlantilla(campo); }

bool TServiciosImpresoModuloDatos::EsCampoNoVisible(const QString& campo)
{
    return ModuloDatos && ModuloDatos->EsCampoNoVisibleUsuarioActual(campo);
}

bool TServiciosImpresoModuloDatos::EsCampoHora(const QString& campo) { return campo.contains(QLatin1String("hora"), Qt::CaseInsensitive); }

QString TServiciosImpresoModuloDatos::Traducir(const QString& texto, const QString& idioma)
{
    return TModuloDatos::GetMsgIdioma(texto, QString(), idioma);
}

// The pool keeps ownership, so callers must not delete the result. Two requests for the same table
// share one dataset and therefore its current record.
TDataSet* TServiciosImpresoModuloDatos::TablaConexion(const QString& nombreFisico)
{
    const QString baseDatos = baseDatosEmpresa();
    if (nombreFisico.isEmpty() || baseDatos.isEmpty())
        return nullptr;
    const QString fisico = TModuloDatos::NombreTablaReal(nombreFisico);
    // The database is part of the key so that a change of company does not return the previous
    // company's table. Resolving the real name and upper-casing it first makes different spellings
    // share an entry: "cliente" on EMP1 is kept as "EMP1|CLIENTE" if its real name is the same.
    const QString clave = baseDatos + QLatin1Char('|') + fisico.toUpper();
    if (auto it = m_pool.find(clave); it != m_pool.end() && it->second)
        return it->second;
    // A component finds its connection through its owner; the service form
    // outlives any engine, and a table it freed first is simply opened again.
    auto* t = new TQZLTable(fGENEINIC);
    try {
        // Database and table name have to be set before Loaded and the opening, which work from
        // them.
        t->SetDatabaseName(baseDatos);
        t->SetTableName(fisico);
        t->Loaded();
        const bool abierta = ModuloDatos ? ModuloDatos->AbrirEIniciarTablaOK(t) : (t->Open(), t->Active());
        if (!abierta) {
            delete t;
            return nullptr;
        }
    } catch (const std::exception&) {
        delete t;
        return nullptr;
    }
    // Stored only after it has opened, so a failed attempt is not remembered and the next request
    // tries again. This also replaces an entry whose table was freed.
    m_pool[clave] = t;
    return t;
}

// Pointers handed out by TablaConexion are invalid after this call; later requests open the tables
// anew.
void TServiciosImpresoModuloDatos::LiberarTablasConexion()
{
    for (auto& [clave, tabla] : m_pool)
        delete tabla.data();
    m_pool.clear();
}

QString TServiciosImpresoModuloDatos::ClaveAdjuntos(const TDataSet& tabla, const QStringList& campos,
                                                   const QString& tablaAdjuntos, const QString& almacen)
{
    // Without an attachment table or key fields there is nothing to resolve against, so the key is
    // built from the field values as they read. The :: is needed because this method hides the
    // free function of the same name.
    if (tablaAdjuntos.isEmpty() || campos.isEmpty())
        return ::ClaveAdjuntos(tabla, campos);
    // GRANTAB files its keys under the analysis groups; other stores use the document form of the
    // key.
    const GrupoAdjuntos grupo = almacen.compare(QLatin1String("GRANTAB"), Qt::CaseInsensitive) == 0
                                    ? GrupoAdjuntos::GruposAnalisis
                                    : GrupoAdjuntos::Documentos;
    try {
        return ClavesAdjuntos(tabla, tablaAdjuntos, campos).Archivada(grupo);
    } catch (const std::exception& e) {
        // Fields of a form that are not the table's own: the key as they
        // read.
        bd::RegistrarFallo(QStringLiteral("Clave de adjuntos de ") + tablaAdjuntos, e);
        return ::ClaveAdjuntos(tabla, campos);
    }
}

QString TServiciosImpresoModuloDatos::GrupoAnalisisDelDato(const QString& tabla, const QString& categoria, const QString& clave)
{
    if (!fGENEINIC)
        return QString();
    QString sql = QStringLiteral("SELECT GRANTAB.GrupoAnalisis FROM GRANTAB JOIN GRANALIS ON GRANTAB.GrupoAnalisis = "
                                 "GRANALIS.Codigo WHERE GRANTAB.NombreTabla = ") +
                  db::QuoteSqlString(TModuloDatos::NombreTablaOriginal(tabla)) +
                  QStringLiteral(" AND GRANTAB.ClaveTabla = ") + db::QuoteSqlString(clave);
    // "Todas" drops the category filter and returns the groups joined by commas; a given category
    // returns only the first by code. Rows A1 and B2 give "A1,B2" for "Todas" and, if both belong
    // to the category, "A1" otherwise.
    const bool todas = categoria == QLatin1String("Todas");
    if (!todas)
        sql += QStringLiteral(" AND GRANALIS.CategoriaGrupo = ") + db::QuoteSqlString(categoria);
    sql += QStringLiteral(" ORDER BY GRANTAB.GrupoAnalisis");
    const QString r = TModuloDatos::EjecutarSentenciaSQL(sql, QStringLiteral("Database"), QStringLiteral("Silenciosa"));
    if (r.startsWith(QLatin1String("Error.")))
        return QString();
    const QStringList grupos = r.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    return todas ? grupos.join(QLatin1Char(',')) : grupos.value(0);
}

// Returns a reference so that the engine and the program's windows read and set the same flag. Ask
// for it again rather than keeping it, since it refers to another variable once the service form
// exists.
bool& TServiciosImpresoModuloDatos::CancelarProceso()
{
    return fGENEINIC ? fGENEINIC->CancelarProceso : ServiciosImpreso::CancelarProceso();
}

bool TServiciosImpresoModuloDatos::EsProcesoAutorizado(const QString& proceso)
{
    // Without a data module there are no permissions to consult, and the answer is yes.
    return !ModuloDatos || ModuloDatos->EsProcesoAutorizado(CodigoUsuario(), proceso);
}

bool TServiciosImpresoModuloDatos::CambioEmpresa(QString& abreviatura)
{
    abreviatura.clear();
    if (!fGENEINIC)
        return ServiciosImpreso::CambioEmpresa(abreviatura);
    fGENEINIC->CambioEmpresa();
    // Code 0 means that no company is active after the choice. The abbreviation was cleared at the
    // start, so a false result does not leave an old one behind.
    if (fGENEINIC->CodigoEmpresaActual == 0)
        return false;
    const QString r = TModuloDatos::EjecutarSentenciaSQL(
        QStringLiteral("SELECT Abreviatura FROM EMPRESA WHERE Codigo = ") + QString::number(fGENEINIC->CodigoEmpresaActual),
        QStringLiteral("DatabaseGeneral"), QStringLiteral("Silenciosa"));
    if (r.startsWith(QLatin1String("Error.")))
        return false;
    abreviatura = r.section(QStringLiteral("\r\n"), 0, 0).trimmed();
    return !abreviatura.isEmpty();
}

bool TServiciosImpresoModuloDatos::EmpresaActual(QString& abreviatura)
{
    abreviatura.clear();
    if (!fGENEINIC)
        return ServiciosImpreso::EmpresaActual(abreviatura);
    if (fGENEINIC->CodigoEmpresaActual == 0)
        return false;
    // Unlike CambioEmpresa, this read raises an exception when the query fails, and a company with
    // an empty abbreviation still answers true.
    abreviatura = bd::Texto(QStringLiteral("SELECT Abreviatura FROM EMPRESA WHERE Codigo = ?"),
                            {fGENEINIC->CodigoEmpresaActual}, QStringLiteral("DatabaseGeneral"))
                      .trimmed();
    return true;
}

bool TServiciosImpresoModuloDatos::HerramientaRegistro(const QString& herramienta, TDataSet* tabla)
{
    // The tools work on a TQZLTable; another kind of dataset, or null, is refused. True means only
    // that the tool was called, not that the user went through with it.
    auto* t = dynamic_cast<TQZLTable*>(tabla);
    if (!t)
        return false;
    ServiciosMantenimiento& registros = Seam<ServiciosMantenimiento>::get();
    if (herramienta == QLatin1String("Buscar"))
        registros.BuscarRegistro(t, 0);
    else if (herramienta == QLatin1String("Filtrar"))
        registros.FiltrarRegistros(t);
    else if (herramienta == QLatin1String("EliminacionMultiple"))
        registros.EliminacionMultiple(t);
    else if (herramienta == QLatin1String("CopiarAOtrasEmpresas"))
        registros.CopiarRegistrosAOtrasEmpresas(t);
    else if (herramienta == QLatin1String("ListadoProgramable"))
        Seam<ServicioListadoProgramable>::get().ListadoProgramableTabla(t);
    else
        return false;
    return true;
}

QStringList TServiciosImpresoModuloDatos::TablasEmpresa()
{
    if (!fGENEINIC)
        return {};
    return fGENEINIC->GetTablasFromArchivoCfg(QStringLiteral("ExcluirTablasBDGeneral")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

std::unique_ptr<TDataSet> TServiciosImpresoModuloDatos::AbrirTabla(const QString& nombre)
{
    const QString baseDatos = baseDatosEmpresa();
    if (baseDatos.isEmpty())
        return nullptr;
    // A fresh table with its own cursor, so moving through it does not disturb the pooled one. It
    // also has the service form as owner, so the caller must release it while that form still
    // exists.
    auto t = std::make_unique<TQZLTable>(fGENEINIC);
    try {
        t->SetDatabaseName(baseDatos);
        t->SetTableName(TModuloDatos::NombreTablaReal(nombre));
        t->Loaded();
        if (!(ModuloDatos ? ModuloDatos->AbrirEIniciarTablaOK(t.get()) : (t->Open(), t->Active())))
            return nullptr;
        // The print history in the order the window shows it.
        if (nombre.compare(QLatin1String("CTRLIMPR"), Qt::CaseInsensitive) == 0)
            t->SetIndexFieldNames(QStringLiteral("CodigoImpreso;Fecha;Hora;Id"));
    } catch (const std::exception&) {
        return nullptr;
    }
    return t;
}

int TServiciosImpresoModuloDatos::ContextoAyuda(const QString& titulo)
{
    // An unknown title, or one whose entry is not a number, gives context 0.
    return fGENEINIC ? fGENEINIC->ListaTELQARMAP.Values(titulo).toInt() : 0;
}

void TServiciosImpresoModuloDatos::MostrarAyuda(int contexto) { MostrarAyudaPrograma(QString(), contexto); }

void TServiciosImpresoModuloDatos::MostrarAyudaVentana(const QString& titulo) { MostrarAyudaPrograma(titulo); }

void TServiciosImpresoModuloDatos::ExportarRegistrosAExcel(TDataSet* cabecera, TDataSet* lineas, const QString& nombreFichero,
                                                          const QString& opciones)
{
    ::ExportarRegistrosAExcel(cabecera, lineas, nombreFichero, opciones);
}

// The table name is matched as given, without the conversion to the original name that
// GrupoAnalisisDelDato makes, so callers must pass the name BLOBTAB stores.
QStringList TServiciosImpresoModuloDatos::ObjetosEnBLOBTAB(const QString& tabla, const QString& clave)
{
    QStringList r;
    for (const QVariantMap& fila :
         Consultar(QStringLiteral("SELECT IdObjeto FROM BLOBTAB   WHERE NombreTabla = ") + db::QuoteSqlString(tabla) +
                   QStringLiteral("    AND ClaveTabla = ") + db::QuoteSqlString(clave)))
        r << fila.value(QStringLiteral("IdObjeto")).toString();
    return r;
}

QString TServiciosImpresoModuloDatos::GetTipoObjetoEnBLOBTAB(const QString& tabla, const QString& clave, const QString& id)
{
    const QList<QVariantMap> filas =
        Consultar(QStringLiteral("SELECT TipoObjeto FROM BLOBTAB   WHERE NombreTabla = ") + db::QuoteSqlString(tabla) +
                  QStringLiteral("    AND ClaveTabla = ") + db::QuoteSqlString(clave) +
                  QStringLiteral("    AND IdObjeto = ") + db::QuoteSqlString(id));
    return filas.isEmpty() ? QString() : filas.first().value(QStringLiteral("TipoObjeto")).toString().trimmed();
}

// Writes the stored object to a new file in the temporary folder and returns its path, or an empty
// text when there is no such object or the file cannot be created.
QString TServiciosImpresoModuloDatos::GetArchivoEnBLOBTAB(const QString& tabla, const QString& clave, const QString& id)
{
    if (!fGENEINIC)
        return QString();
    TQZLQuery q(fGENEINIC);
    q.SQL.SetText(QStringLiteral("SELECT TipoObjeto, Objeto FROM BLOBTAB   WHERE NombreTabla = :NombreTabla    AND "
                                 "ClaveTabla = :ClaveTabla    AND IdObjeto = :IdObjeto"));
    q.Parameters().ParseSQL(q.SQL.Text());
    q.Parameters().ParamByName(QStringLiteral("NombreTabla")).Value = tabla;
    q.Parameters().ParamByName(QStringLiteral("ClaveTabla")).Value = clave;
    q.Parameters().ParamByName(QStringLiteral("IdObjeto")).Value = id;
    if (!TModuloDatos::EjecutarQuery(&q, QStringLiteral("Open Silencio")) || q.Eof())
        return QString();
    // The type becomes the file extension, so padding and capitals are removed: "PDF " gives a
    // name ending in ".pdf", which lets the system choose a program for it.
    const QString tipo = textoCampo(q, QStringLiteral("TipoObjeto")).trimmed().toLower();
    QTemporaryFile archivo(CarpetaTemporalInstalacion() + QStringLiteral("/BLOBTAB_XXXXXX.") + tipo);
    // Otherwise the file would vanish when this function returns. Deleting it is left to whoever
    // receives the path.
    archivo.setAutoRemove(false);
    if (!archivo.open())
        return QString();
    archivo.write(q.FieldByName(QStringLiteral("Objeto"))->AsVariant().toByteArray());
    archivo.close();
    return archivo.fileName();
}

void AbrirConfiguracionImpresosEnContexto(const QString& codigo)
{
    // Opened from a print-form lookup box: on the form chosen there, without
    // asking for a company; errors leave the calling window as it was.
    try {
        // Set before the window is built and cleared at the end even after an error, since the
        // value is shared and the next window would otherwise start in this context.
        TfGENEIMPR::Contexto() = QStringLiteral("Contexto");
        TfGENEIMPR ventana(WindowInFront());
        // The window may come up without having opened its data; it is then neither positioned nor
        // shown.
        if (ventana.Abierta()) {
            ventana.PosicionarImpreso(codigo);
            Interaction().execDialog(ventana);
        }
    } catch (const std::exception&) {
    }
    TfGENEIMPR::Contexto().clear();
}

TfGENEIMPR* AbrirConfiguracionImpresos(QWidget* padre)
{
    // One window at a time: a second call brings the open one forward.
    if (padre)
        for (auto* abierta : padre->findChildren<TfGENEIMPR*>(QString(), Qt::FindDirectChildrenOnly))
            if (abierta->isVisible()) {
                abierta->raise();
                abierta->activateWindow();
                return abierta;
            }
    TfGENEIMPR::Contexto() = TfGENEIMPR::ContextoEmpresaActual();
    TfGENEIMPR* ventana = nullptr;
    try {
        ventana = new TfGENEIMPR(padre);
    } catch (const std::exception&) {
        // The context is cleared on this path too before the error goes on to the caller.
        TfGENEIMPR::Contexto().clear();
        throw;
    }
    TfGENEIMPR::Contexto().clear();
    if (!ventana->Abierta()) {
        delete ventana;
        return nullptr;
    }
    // The window deletes itself after closing, so the returned pointer is good only while it is
    // open. Asking for deletion by both routes is harmless, as Qt deletes the object once.
    ventana->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(ventana, &QDialog::finished, ventana, &QObject::deleteLater);
    ventana->show();
    return ventana;
}

void InstalarServiciosImpreso()
{
    // Static because the seam keeps only a pointer to it. Calling this again installs the same
    // object, with its pool intact.
    static TServiciosImpresoModuloDatos servicios;
    Seam<ServiciosImpreso>::install(&servicios);
}
