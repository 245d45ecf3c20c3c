#pragma once
// The standard maintenance window of the masters: a data grid over one keyed
// table with the navigator panel, the "&Ficha" menu of record tools and one
// set of rules for keys, posting and deleting. Each master derives from it
// and states its table, its columns and where it differs. A window of the
// same look that is not built on it (its rows in a live query) takes the
// navigator panel from it.
#include "genew/framework/ClaveAdjuntos.h"
#include "genew/framework/RejillaMantenimiento.h"
#include "platform/data/DB.h"
#include "platform/data/DBGrid.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
#include <functional>

class QAction;
class QBoxLayout;
class QMenu;
class QMenuBar;
class QPushButton;
class TColumn;
class TDataSet;
class TDataSource;
class TQZLTable;

class TfMantenimientoStd : public QWidget {
    Q_OBJECT
public:
    explicit TfMantenimientoStd(QWidget* parent = nullptr);
    ~TfMantenimientoStd() override;

    TQZLTable* Table1 = nullptr;
    TDataSource* DataSource1 = nullptr;
    TRejillaMantenimiento* DBGrid1 = nullptr;  // none in a one-record window
    QWidget* PanelControl = nullptr;
    QPushButton *pbPrimero = nullptr, *pbAnterior = nullptr, *pbSiguiente = nullptr, *pbUltimo = nullptr,
                *pbEliminar = nullptr, *pbAgregar = nullptr, *pbSalir = nullptr, *pbCancelar = nullptr,
                *pbConforme = nullptr, *pbRefrescar = nullptr;
    QMenuBar* MenuVentana = nullptr;
    QMenu* Ficha1 = nullptr;
    QAction *IralPaneldeControl1 = nullptr, *Agregar1 = nullptr, *Eliminar1 = nullptr,
            *EliminacionMultiple1 = nullptr, *Buscar1 = nullptr, *FiltrarRegistros1 = nullptr,
            *CopiarRegistrosaOtrasEmpresas1 = nullptr, *CancelarEdicion1 = nullptr, *ListadoProgramable1 = nullptr,
            *DocumentacionElectronica1 = nullptr, *Cerrar1 = nullptr;

    // The window fields.
    QString CampoClave;               // the key field tested when a column is left
    QWidget* CampoClaveP1 = nullptr;  // the selector of the first key part
    QString IndiceMaestro;
    int IndiceBusqueda = 0;
    int PrimeraColumnaNoIndice = 0;
    TDataSetState EstadoAnterior = dsInactive;
    QString PosicionRegistroDuplicacion;

    // The grid column of CampoClave; -1 when the grid does not show it.
    int ColumnaClave() const;

    // The navigator panel's buttons in their order: the four moves, delete
    // and add, then refresh, cancel, accept and leave, added to a row of the
    // panel (with a gap between the two groups when HuecoTrasAgregar) and
    // not yet connected.
    struct BotonesPanel {
        QPushButton *pbPrimero, *pbAnterior, *pbSiguiente, *pbUltimo, *pbEliminar, *pbAgregar, *pbRefrescar,
            *pbCancelar, *pbConforme, *pbSalir;
    };
    static BotonesPanel CrearBotonesPanel(QWidget* Panel, QBoxLayout* Fila, bool HuecoTrasAgregar);
    // The navigator's moves over a dataset; a move past either end tells the
    // user.
    static void IrAlPrimero(TDataSet* DataSet);
    static void IrAlAnterior(TDataSet* DataSet);
    static void IrAlSiguiente(TDataSet* DataSet);
    static void IrAlUltimo(TDataSet* DataSet);

public slots:
    void FormActivate();
    void pbPrimeroClick();
    void pbAnteriorClick();
    void pbSiguienteClick();
    void pbUltimoClick();
    // A one-record window saves and adds its own way.
    virtual void pbConformeClick();
    void pbCancelarClick();
    // Esc ("&Cancelar Edición"): first the cell being typed, then the record.
    void CancelarEdicion1Click();
    void pbRefrescarClick();
    virtual void AgregarClick();
    void Eliminar1Click();
    void EliminacionMultiple1Click();
    // F11: the record search on the table with IndiceBusqueda.
    virtual void Buscar1Click();
    void FiltrarRegistros1Click();
    void CopiarRegistrosaOtrasEmpresas1Click();
    void ListadoProgramable1Click();
    // The electronic documents of the current record (its key values joined
    // by "|"); a window that files them otherwise says how.
    virtual void DocumentacionElectronica1Click();
    void IralPaneldeControl1Click();
    void Salir1Click();
    void Cerrar1Click();
    void GrabarDatos();
    void DataSource1StateChange();
    // Leaving a grid column (Columna, of the grid's columns); false refuses.
    bool DBGrid1ColExit(int Columna);
    // A double click on the grid; a window with searches of its own says so.
    virtual void DBGrid1DblClick() {}
    void BuscarDatosDBEdit() {}

public:
    // Dataset handlers; a refusal warns and ends in a silent abort.
    void Table1BeforeEdit(TDataSet* DataSet);
    void Table1BeforePost(TDataSet* DataSet);
    void Table1AfterPost(TDataSet* DataSet);
    void Table1NewRecord(TDataSet* DataSet);
    // Ctrl+Del in the grid; true when the key was consumed.
    bool DBGrid1KeyDown(QKeyEvent* Tecla);

protected:
    // Builds the window on its table (company database) and grid columns
    // (caption, field, width, pick list); the tables open through the
    // framework. Subclasses call it from their constructor.
    struct Columna {
        QString Titulo;
        QString Campo;
        int Ancho = 80;
        QStringList PickList;
    };
    void Construir(const QString& Caption, const QString& Tabla, const QList<Columna>& Columnas);
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // Shown, the window has the documents window follow its record unless
    // it follows the record its own way (a handler of Table1's AfterScroll).
    void showEvent(QShowEvent* e) override;

    // Where the masters differ.
    // The row check: before a post Columna is -1 (every column).
    virtual bool ValidacionDatosOK(int Columna);
    // The key of the row: not empty, within its type's range, and a stored
    // record's own; false (told, a stored record's key given back)
    // otherwise.
    bool ClaveValida();
    // The key as the user sees it named (its column's title).
    virtual QString NombreClave() const;
    virtual void ValoresPorDefecto(TDataSet* DataSet) { Q_UNUSED(DataSet); }
    virtual void AntesDeAgregar() {}
    // Leaving the key column of a new row: false refuses.
    virtual bool SalidaClaveNueva();
    virtual bool AgregarTrasGrabarNuevo() const { return true; }
    virtual QString MensajeEdicionNoGrabada() const;
    virtual void Refrescar();
    virtual void DespuesDeAgregar() {}
    // What refers to the current record and keeps it from being deleted, in
    // words ("bonos (BONO)"); empty when nothing does. A deletion that would
    // leave those records without theirs is refused, naming them.
    virtual QStringList UsosDelRegistro() { return {}; }
    // The warning that refuses deleting the current record (UsosDelRegistro
    // in words); empty when it may go. F6, Ctrl+Del and the multiple
    // deletion all ask it.
    QString MotivoNoEliminable();
    // A key the window proposes for a new record (the next number of a
    // counter, read without a lock): its field, and a fresh proposal. A
    // proposal left as it was is checked again when the record is saved and
    // taken anew when another user saved that number meanwhile (the user is
    // told the number it got), so two users adding at once never collide. (A
    // save refused in the instant between the check and the write is said;
    // the next "Conforme" takes the number anew.)
    virtual QString CampoNumeroPropuesto() const { return QString(); }
    virtual QVariant NumeroPropuesto() { return QVariant(); }
    // The editing and browsing look.
    virtual void ActivarModoEdicion();

    // Is the text one of the column's pick-list values (exactly)?
    bool ValorEnPickList(int Columna);
    bool EnEdicion() const;
    void IrAPrimeraColumna();
    void AgregarSiguiente();
    // The key text of a record: the primary-key values, each followed by ";",
    // a date or time to its fractions of a second (cut at the second, the
    // text would name the record's neighbour).
    QString TextoClave() const;
    // The key the record's attachments of the group are filed under
    // (`ClavesAdjuntos::Archivada`): its key values joined by "|", or the
    // earlier text of the record they were filed under.
    QString TextoClaveDocumentos(GrupoAdjuntos Grupo = GrupoAdjuntos::Documentos) const;

    // A new row that holds nothing but what it got when it was added.
    bool NuevoSinDatos() const;
    // A new grid row the user typed nothing into is dropped, not stored with
    // empty values, and the user is told; true when it was.
    bool DescartarNuevoVacio();

    bool eventFilter(QObject* Objeto, QEvent* Evento) override;

private:
    // The table stands on a record, stored or being added.
    bool HayRegistroClave() const;
    // The Esc being handled closed a drop-down of this window.
    bool m_escCierraLista = false;
    // A new record's proposed number that another user took is taken anew.
    void RenovarNumeroPropuesto();
    QString m_avisoNumero;  // told once the record is saved
    QVariantMap m_duplicado;
    QVariantMap m_valoresNuevo;
    // The user wrote into the key of the new row (its default does not count).
    bool m_claveEscrita = false;
};
