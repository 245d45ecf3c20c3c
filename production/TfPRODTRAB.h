#pragma once
// Work-part entry: the work parts (PARTE) of a preselection in a grid over a
// live query, typed, corrected, posted and deleted. Every save, delete and
// date change is one unit of work: it unposts the part, writes it and posts
// it again, all or nothing, after the questions of the posting were asked;
// no transaction stays open across the dataset's events. The window also
// reaches the part's bono, the time split and the overlap resolution.
#include "genew/framework/RejillaMantenimiento.h"
#include "platform/core/TDateTime.h"
#include "production/ActualizacionPartes.h"
#include "platform/data/DB.h"
#include "platform/data/DBGrid.h"

#include <QHash>
#include <QSet>
#include <QVariantMap>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class TDataSet;
class TDataSource;
class TQZLQuery;

// The grid of the window: it tells the window the column the user leaves
// before the move goes on (a refusal puts the cell back) and lets the
// window see its keys first.
using TRejillaPartes = TRejillaMantenimiento;

// What a row shows of its operation: pieces per hour planned and real and the
// performance; each quotient with a zero divisor is left empty (NaN here),
// a non-finite one counts as 0.
struct TRendimientoParte {
    double PHoraPrevista, PHoraReal, Rendimiento;
    static TRendimientoParte Calcular(const QString& UnidadTiempo, double TiempoEjecucionPrev,
                                      double CantidadTerminada, double TiempoEjecucion);
};

class TfPRODTRAB : public QWidget {
    Q_OBJECT
public:
    explicit TfPRODTRAB(QWidget* parent = nullptr);
    ~TfPRODTRAB() override;

    // ------------------------------------------------------------ state
    QString NombreTabla = QStringLiteral("PARTE");
    QString CampoClaveP1 = QStringLiteral("CodigoOperario"), CampoClaveP2 = QStringLiteral("Fecha"),
            CampoClave = QStringLiteral("Hora");
    int IndiceBusqueda = 0;
    QString IndiceMaestro;
    QString ValoresPreseleccion;
    QString RangoPreseleccionDatosWHERE, RangoOperariosWHERE, RangoFechasWHERE, RangoOrdenesWHERE;
    QString ClausulaORDERBY;
    QString UltimaFecha;
    QString PosicionRegistroDuplicacion;
    TDataSetState EstadoAnterior = dsInactive;
    int CodigoOperarioAnt = 0, NumeroParteAnt = 0, NumeroOrdenAnt = 0;
    TDateTime FechaAnt, HoraAnt;
    QString CodigoComponenteAnt;

    // ------------------------------------------------------------ parts
    TQZLQuery* Table1 = nullptr;
    TDataSource* DataSource1 = nullptr;
    TRejillaPartes* DBGrid1 = nullptr;
    QWidget* PanelControl = nullptr;
    QPushButton *pbPrimero = nullptr, *pbAnterior = nullptr, *pbSiguiente = nullptr, *pbUltimo = nullptr,
                *pbEliminar = nullptr, *pbAgregar = nullptr, *pbSalir = nullptr, *pbCancelar = nullptr,
                *pbConforme = nullptr, *pbRefrescar = nullptr;
    QPushButton *pbAccederA_BonoPrimas = nullptr, *pbAnclar_ArrastrarUltimaFecha = nullptr,
                *pbCalcular_RepartirTiempos = nullptr, *pbConmutar_Clave = nullptr,
                *pbAplicar_ResolverSolapamientos = nullptr, *pbPreseleccionDatos = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QMenu *Ficha1 = nullptr, *PopupMenu1 = nullptr;
    QAction *IralPaneldeControl1 = nullptr, *Agregar1 = nullptr, *Eliminar1 = nullptr,
            *EliminacionMultiple1 = nullptr, *PreseleccionarDatos1 = nullptr, *Buscar1 = nullptr,
            *FiltrarRegistros1 = nullptr, *CopiarRegistrosaOtrasEmpresas1 = nullptr, *CancelarEdicion1 = nullptr,
            *ListadoProgramable1 = nullptr, *DocumentacionElectronica1 = nullptr, *Cerrar1 = nullptr;
    QAction *FiltrarRegistros2 = nullptr, *FiltrarIgual1 = nullptr, *FiltrarDesde1 = nullptr,
            *FiltrarHasta1 = nullptr, *RestringirAUnOperario1 = nullptr, *RestringirAUnaFecha1 = nullptr,
            *RestringirAUnaOrden1 = nullptr, *EliminarRestricciones1 = nullptr, *ModificarFecha1 = nullptr;
    // The information panel: one label per shown value, by field name.
    QHash<QString, QLabel*> Informacion;

    // ------------------------------------------------------------ operations
    // The standard keys run the handlers below by name (F5 AgregarClick, F6
    // Eliminar1Click, F11 Buscar1Click, F12 FiltrarRegistros1Click, Esc
    // pbCancelarClick, Ctrl+D DocumentacionElectronica1Click): they are
    // published for that.
    // The query text of the current fragments (and the ordering it fixes).
    QString SentenciaRango();
    void AplicarRango();
    // Shows the parts of the operator and day and moves to the one that
    // starts at Inicio; false when there is none.
    bool LocalizarParte(int Operario, TDateTime Dia, TDateTime Inicio);
    void pbPreseleccionDatosClick();
    void RestringirAUnOperarioClick();
    void RestringirAUnaFechaClick();
    void RestringirAUnaOrdenClick();
    void EliminarRestricciones1Click();
    void pbConmutar_ClaveClick();
    Q_INVOKABLE void AgregarClick();
    void pbConformeClick();
    void GrabarDatos();
    Q_INVOKABLE void pbCancelarClick();
    Q_INVOKABLE void Eliminar1Click();
    void EliminacionMultiple1Click();
    void ModificarFecha1Click();
    void pbAccederA_BonoPrimasClick();
    void pbCalcular_RepartirTiemposClick();
    void pbAplicar_ResolverSolapamientosClick();
    void pbRefrescarClick();
    Q_INVOKABLE void Buscar1Click();
    Q_INVOKABLE void FiltrarRegistros1Click();
    void FiltrarPorValorClick(QObject* Sender);
    void ListadoProgramable1Click();
    Q_INVOKABLE void DocumentacionElectronica1Click();
    void CopiarRegistrosaOtrasEmpresas1Click();
    void Cerrar1Click();

    // Leaving a grid column (index into the grid's columns); false refuses.
    bool DBGrid1ColExit(int Columna);
    // The part's checks: Columna -1 (the whole part, at save) or the grid
    // column just left.
    bool ValidarParte(int Columna);
    // A double click on a cell: the general search of the column's table.
    void DBGrid1DblClick();
    // Ctrl+Del and typing on the key; true when the key was consumed.
    bool DBGrid1KeyDown(QKeyEvent* Tecla);
    void ActivarModoEdicion(bool Edicion);
    bool EnEdicion() const;
    // True while a save, delete or date change runs its unit of work.
    bool TransaccionAbierta() const { return m_enUnidad; }
    // The grid column of a field; -1 when the grid does not show it.
    int ColumnaDe(const QString& Campo) const;
    // The window's program title for rights ("Solo Lectura" refuses writes).
    bool SoloLectura() const;

    // Dataset handlers.
    void Table1BeforeInsert(TDataSet* DataSet);
    void Table1NewRecord(TDataSet* DataSet);
    void Table1BeforeEdit(TDataSet* DataSet);
    void Table1BeforePost(TDataSet* DataSet);
    void Table1AfterPost(TDataSet* DataSet);
    void Table1BeforeDelete(TDataSet* DataSet);
    void Table1AfterDelete(TDataSet* DataSet);
    void Table1CalcFields(TDataSet* DataSet);
    void Table1AfterOpen(TDataSet* DataSet);
    void MostrarInformacion();

protected:
    // The window sees every key before the control that has the focus: the
    // suite's standard keys (Ctrl+F5 add-with-duplication, Enter moves on,
    // the function keys, the record tools).
    bool eventFilter(QObject* Objeto, QEvent* Evento) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Construir();
    void CrearCamposCalculados();
    QString Clave() const;  // operator;date;time;part of the current row (field texts)
    bool ValorEnPickList(const QString& Campo);
    void IrAPrimeraColumna();
    void AgregarSiguiente();
    // The units of work of a save and a delete around the query's write.
    void GrabarParte(const std::function<void()>& Escribir);
    void EliminarParte(const std::function<void()>& Escribir);
    // The current row as the posting reads a part.
    TDatosParteProduccion DatosParte() const;
    void Releer();
    // The one value of a lookup as text; a failure raises.
    QString ValorSQL(const QString& Sentencia, const QVariantList& Valores = {}) const;
    double CantidadHecha(int Orden, int Secuencia, int Elemento, const QString& Campos, bool& Leida) const;
    // A time the window writes (or reads from the table) is in hours
    // already; only one the user typed, in the installation's unit, is
    // converted when its column is left. The grid's editor hands back the
    // text it showed when it is left unchanged: that is still the window's
    // value.
    void EscribirHoras(TField* Campo, double Horas);
    void TiempoCambiado(TField* Campo);
    void TomarHorasFila();
    QSet<QString> m_tiemposEnUnidad;  // the time fields typed and not converted yet
    struct HorasEscritas {
        double horas = 0;
        QString texto;  // as the grid's editor shows it
    };
    QHash<QString, HorasEscritas> m_horasEscritas;
    bool m_escribiendoHoras = false;

    bool m_enUnidad = false;
    bool m_grabado = true;  // the last save's or delete's unit kept its work
    ClaveParte m_claveAnterior;  // the edited part's key as the database holds it
    bool m_eliminacionMultiple = false;
    bool m_grabando = false;
    QVariantMap m_duplicado;  // the row add-with-duplication copies
    // The key event last seen and where it started: it travels up the
    // parents of that control and is handled once.
    const QEvent* m_teclaVista = nullptr;
    QWidget* m_receptorTecla = nullptr;
};

extern TfPRODTRAB* fPRODTRAB;
