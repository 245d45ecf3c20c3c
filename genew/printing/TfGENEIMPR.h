#pragma once
// The maintenance window of print forms ("Configuración de Impresos"): the
// IMPRESO records with their instruction text, the record checks, import and
// export of the text, the print history of the form and a simulated preview
// through the print engine. The caller hands the tables over, or the window
// opens its own on the company database.
#include <QDialog>
#include <QStringList>
#include <memory>

class QAction;
class QMenu;
class QMenuBar;
class QTabWidget;
class QToolButton;
class TDataSet;
class TDataSource;
class TDBComboBox;
class TDBEdit;
class TDBGrid;
class TDBMemo;

class TfGENEIMPR : public QDialog {
    Q_OBJECT
public:
    // `impreso` is the IMPRESO table; `historial` (may be null) CTRLIMPR.
    TfGENEIMPR(TDataSet* impreso, TDataSet* historial, QWidget* parent = nullptr);
    // Opens IMPRESO and CTRLIMPR itself.
    explicit TfGENEIMPR(QWidget* parent = nullptr);
    ~TfGENEIMPR() override;

    static const QStringList& TiposDocumento();
    // "Contexto" while the window is opened from a print-form lookup box
    // (no company is asked for); cleared when the window closes.
    static QString& Contexto();
    // The value of Contexto while the window is opened from the program's
    // menu: the forms of the company the program works on, none asked for.
    static QString ContextoEmpresaActual();

    // False when the window closed while opening (no company chosen, no
    // table): the opener shows nothing.
    bool Abierta() const { return m_abierta; }
    // Without the right to change forms every table is read-only.
    bool SoloLectura() const { return m_soloLectura; }
    // Puts the window on the form of that code; false when there is none.
    bool PosicionarImpreso(const QString& codigo);
    // Leaving the code field: false keeps the focus there.
    bool SalidaCodigo();
    void pbPrimeroClick();
    void pbAnteriorClick();
    void pbSiguienteClick();
    void pbUltimoClick();
    void pbRefrescarClick();
    void Ayuda();
    void IrAlPanelDeControl();
    void EliminacionMultiple1Click();
    void Buscar1Click();
    void FiltrarRegistros1Click();
    void CopiarRegistrosaOtrasEmpresas1Click();
    void ListadoProgramable1Click();
    void Cerrar1Click();

    // The record checks; with a control name only that control's.
    bool ValidarDatos(const QString& control = QString());
    // Saves the record being edited or added; false when it was not saved.
    bool GrabarDatos();
    void pbAgregarClick();
    void pbEliminarClick();
    void pbConformeClick();
    void pbCancelarClick();
    void pbPrevisualizar_SimularClick();
    void pbImportarClick();
    void pbExportarClick();
    void HabilitarBotones();
    QStringList ListaTiposDocumento;  // the offered types, grown by saves

    TDBEdit* EditCodigo = nullptr;
    TDBEdit* EditDescripcion = nullptr;
    TDBComboBox* EditTipoDocumento = nullptr;
    TDBComboBox* EditModo = nullptr;
    TDBComboBox* EditFormato = nullptr;
    TDBComboBox* EditImpresoraPorDefecto = nullptr;
    TDBComboBox* EditControlImpresion = nullptr;
    TDBComboBox* EditTablaControlImpresion = nullptr;
    TDBMemo* EditInstrucciones = nullptr;
    TDBGrid* DBGridHistorial = nullptr;
    QWidget* PanelControl = nullptr;
    QToolButton *pbPrimero = nullptr, *pbAnterior = nullptr, *pbSiguiente = nullptr, *pbUltimo = nullptr,
                *pbAgregar = nullptr, *pbEliminar = nullptr, *pbConforme = nullptr, *pbCancelar = nullptr,
                *pbRefrescar = nullptr, *pbPrevisualizar_Simular = nullptr, *pbFont = nullptr, *pbImportar = nullptr,
                *pbExportar = nullptr, *pbSalir = nullptr;
    QMenuBar* MenuVentana = nullptr;
    QMenu* Ficha1 = nullptr;
    QAction *IralPaneldeControl1 = nullptr, *Agregar1 = nullptr, *Eliminar1 = nullptr, *EliminacionMultiple1 = nullptr,
            *Buscar1 = nullptr, *FiltrarRegistros1 = nullptr, *CopiarRegistrosaOtrasEmpresas1 = nullptr,
            *CancelarEdicion1 = nullptr, *ListadoProgramable1 = nullptr, *DocumentacionElectronica1 = nullptr,
            *Cerrar1 = nullptr;

    void done(int r) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Construir();
    void FormCreate();
    QString Valor(const QString& campo) const;
    void Asignar(const QString& campo, const QString& valor);
    void HerramientaNoDisponible(QAction* item);
    // A record tool of the program on IMPRESO; said not available when the
    // program has none.
    void Herramienta(const QString& herramienta, QAction* item);
    // A saved type the list lacks is offered until the window closes.
    void OfrecerTipoDocumento();

    std::unique_ptr<TDataSet> m_impresoPropio;
    std::unique_ptr<TDataSet> m_historialPropio;
    bool m_abierta = true;
    bool m_soloLectura = false;
    bool m_comprobandoCodigo = false;
    TDataSet* m_impreso;
    TDataSet* m_historial;
    TDataSource* m_fuente;
    TDataSource* m_fuenteHistorial;
};
