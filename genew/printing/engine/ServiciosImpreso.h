#pragma once
// What the print engine asks of the program around it: the stored forms, the
// general parameters, the print history, linked tables, the user and the
// printer. The plain answers need no database (no forms, no history, the
// system's printers through Qt), so the engine and its tests run without one;
// the program installs a provider over its data module.
#include "genew/printing/forms/TLenguajeImpreso.h"
#include "platform/core/Seam.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class QPainter;
class TDataSet;

// The printer of a run: chosen, set up, drawn on sheet by sheet, or fed raw
// bytes. Sizes are the physical page in device units.
class TImpresora {
public:
    virtual ~TImpresora();
    virtual void SeleccionarPredeterminada() = 0;
    // False when no printer of that exact name is installed (the selection stays).
    virtual bool Seleccionar(const QString& nombre) = 0;
    // Empty while the default printer is selected.
    virtual QString NombreSeleccionado() const = 0;
    // The print dialog, which proposes a file named for the document's
    // title (Titulo); false when the user cancelled it.
    virtual bool Dialogo(const QString& Titulo) = 0;
    virtual void Preparar(const TFormatoPagina& formato, const QString& titulo) = 0;
    // Starts the job; false when the printer refused it.
    virtual bool Comenzar() = 0;
    virtual void NuevaHoja() = 0;
    // The canvas of the current sheet (valid between Comenzar and Terminar).
    virtual QPainter* Lienzo() = 0;
    virtual int AnchoFisico() const = 0;
    virtual int AltoFisico() const = 0;
    virtual double PuntosPorPulgada() const = 0;
    virtual void EnviarBruto(const QByteArray& bytes) = 0;
    virtual void Terminar() = 0;
};

// The printers of the system through Qt; raw bytes go to the spooler with
// "lp -o raw" (arguments passed as a list, never through a shell).
std::unique_ptr<TImpresora> CrearImpresoraSistema();

struct ServiciosImpreso {
    virtual ~ServiciosImpreso();

    // The form of that code; false when there is none.
    virtual bool LeerImpreso(const QString& codigo, TRegistroImpreso& impreso);
    // A general parameter (PARAGENE) as text; empty when unknown.
    virtual QString ParametroGeneral(const QString& nombre);
    // The print-control mode in force for forms of that table and mode.
    virtual QString ControlImpresionEfectivo(const QString& tabla, const QString& modoImpreso);
    // The ";"-list of the fields of a table's index.
    virtual QString NombreCamposIndice(const QString& tabla, const QString& indice);
    // Rows of a statement on the company database, by field name.
    virtual QList<QVariantMap> Consultar(const QString& sentencia);
    // A row of the "table, then name=value lines" text; false when it failed
    // (the provider reports its own errors).
    virtual bool InsertSQL(const QString& listaParametros);
    // The largest value of the field plus 1.
    virtual int ContadorLinea(const QString& tabla, const QString& campo);
    virtual QString CodigoUsuario();
    // The zero date-time as text in the installation's date format.
    virtual QString FechaHoraCero();
    virtual QString CarpetaTemporal();
    virtual QString NombreEmpresa();
    // The display template for a field name; empty when none.
    virtual QString Plantilla(const QString& campo);
    virtual bool EsCampoNoVisible(const QString& campo);
    virtual bool EsCampoHora(const QString& campo);
    virtual QString Traducir(const QString& texto, const QString& idioma);
    // The table of that physical name opened for links (owned by the
    // provider for the engine's life); null when it cannot be opened.
    virtual TDataSet* TablaConexion(const QString& nombreFisico);
    // The engine ends: the tables TablaConexion opened are freed.
    virtual void LiberarTablasConexion();
    virtual QString GrupoAnalisisDelDato(const QString& tabla, const QString& categoria, const QString& clave);
    // The key under which the attachments kept in `almacen` (DOCUTRON,
    // BLOBTAB, GRANTAB) of the record of table `tablaAdjuntos` these fields
    // of the dataset hold are filed: their values joined by "|", in the
    // program's form, or the earlier text of the record they were filed
    // under. Plain: each value's text.
    virtual QString ClaveAdjuntos(const TDataSet& tabla, const QStringList& campos, const QString& tablaAdjuntos,
                                  const QString& almacen);
    // The framework's cancel flag (Esc, the progress window's cancel).
    virtual bool& CancelarProceso();
    virtual std::unique_ptr<TImpresora> CrearImpresora();
    // Joins PDF files into one; an empty answer means success, else the reason.
    virtual QString UnirPDF(const QStringList& archivos, const QString& destino);
    // Turns a Word document into PDF; an empty answer means success.
    virtual QString WordAPDF(const QString& origen, const QString& destino);
    // A document into another format LibreOffice writes ("pdf", "docx");
    // an empty answer means success.
    virtual QString ConvertirDocumento(const QString& origen, const QString& formato, const QString& destino);

    // The print-form window's needs.
    // The user's right to a process ("Modificar Impresos"). Plain: granted.
    virtual bool EsProcesoAutorizado(const QString& proceso);
    // The user chooses the company to work on; false when none was chosen
    // or it has no abbreviation (given back in `abreviatura`). Plain: there
    // is one company, without an abbreviation.
    virtual bool CambioEmpresa(QString& abreviatura);
    // The company the program works on, for a window opened from its menu:
    // false when there is none; its abbreviation in `abreviatura`. Plain:
    // one company, without an abbreviation.
    virtual bool EmpresaActual(QString& abreviatura);
    // A record tool of the window's "&Ficha" menu on its table: "Buscar",
    // "Filtrar", "EliminacionMultiple", "CopiarAOtrasEmpresas" or
    // "ListadoProgramable". False when the program has none to offer (the
    // window says it is not available). Plain: false.
    virtual bool HerramientaRegistro(const QString& herramienta, TDataSet* tabla);
    // The company database's tables as the structure files define them.
    // Plain: none.
    virtual QStringList TablasEmpresa();
    // A table of the company database opened for a window (owned by the
    // caller); null when it cannot be opened. Plain: null.
    virtual std::unique_ptr<TDataSet> AbrirTabla(const QString& nombre);
    // The help context of a window title in the program map (0 when none)
    // and the help shown at a context. Plain: 0, nothing shown.
    virtual int ContextoAyuda(const QString& titulo);
    virtual void MostrarAyuda(int contexto);
    // The help of a window by its caption. Plain: the help at its context.
    virtual void MostrarAyudaVentana(const QString& titulo) { MostrarAyuda(ContextoAyuda(titulo)); }
    // A header dataset and its lines (may be null) into a workbook the user
    // chooses. Plain: the user is told it cannot be done here.
    virtual void ExportarRegistrosAExcel(TDataSet* cabecera, TDataSet* lineas, const QString& nombreFichero,
                                         const QString& opciones);
    // The objects stored with a record (BLOBTAB): their ids, the type of one
    // ("DOC", "PDF" ...) and a file holding it (empty when there is none).
    // Plain: none.
    virtual QStringList ObjetosEnBLOBTAB(const QString& tabla, const QString& clave);
    virtual QString GetTipoObjetoEnBLOBTAB(const QString& tabla, const QString& clave, const QString& idObjeto);
    virtual QString GetArchivoEnBLOBTAB(const QString& tabla, const QString& clave, const QString& idObjeto);
    // Prints a stored document file ("DOC", "PDF") on a printer. Plain: the
    // system's spooler for PDF files, LibreOffice for Word files; false
    // with the reason in `error` when it could not be sent.
    virtual bool ImprimirDocumentoExt(const QString& archivo, const QString& impresora, const QString& tipo,
                                      QString& error);
};

inline ServiciosImpreso& ServiciosImpresoPrograma() { return Seam<ServiciosImpreso>::get(); }
