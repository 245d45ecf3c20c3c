#pragma once
// The payslip listing window ("Listado de Nóminas"): the print form, the
// employee, date, work-centre, section and contribution-group ranges, the
// payslip types, the date printed, copies and emission types. A run reads
// the controls into the filter values of TListadoNominas, fills the print
// engine's tables and hands them to it (preview, printer or PDF file).
#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class TStatusBar;
struct FiltrosListadoNominas;

// Presets a caller sets before creating the window; read once at creation.
// The filter presets apply only with a non-zero employee preset, and the two
// employee presets are consumed by the creation that uses them.
extern int InicialDesdeOperario, InicialHastaOperario;
extern QString InicialDesdeFecha, InicialHastaFecha;
extern int InicialDesdeCentroTrabajo, InicialHastaCentroTrabajo;
extern QString InicialDesdeSeccion, InicialHastaSeccion;
extern int InicialDesdeGrupoCotizacion, InicialHastaGrupoCotizacion;
extern QString InicialFechaNomina, InicialTipoNomina, InicialCodigoImpreso, InicialTipoDocumento;

class TDBLookupComboBox;
class TDataSource;
class TQZLQuery;

class TfNOMILNOM : public QWidget {
    Q_OBJECT
public:
    explicit TfNOMILNOM(QWidget* parent = nullptr);
    ~TfNOMILNOM() override;

    // The payslip forms offered and the box that chooses one (item data: the
    // form's code); Ctrl+P on it opens the print-form window on that form.
    TQZLQuery* Impreso = nullptr;
    TDataSource* DSImpreso = nullptr;
    TDBLookupComboBox* EditFormatoImpreso = nullptr;
    QLineEdit* DesdeOperario = nullptr;
    QLineEdit* HastaOperario = nullptr;
    QLineEdit* DesdeFecha = nullptr;
    QLineEdit* HastaFecha = nullptr;
    QLineEdit* DesdeCentroTrabajo = nullptr;
    QLineEdit* HastaCentroTrabajo = nullptr;
    QLineEdit* DesdeSeccion = nullptr;
    QLineEdit* HastaSeccion = nullptr;
    QLineEdit* DesdeGrupoCotizacion = nullptr;
    QLineEdit* HastaGrupoCotizacion = nullptr;
    QLineEdit* FechaNomina = nullptr;
    QLineEdit* NumeroCopias = nullptr;
    QListWidget* TipoNomina = nullptr;
    QCheckBox* EmisionNormal = nullptr;
    QCheckBox* EmisionEMail = nullptr;
    QCheckBox* ListarPorNombre = nullptr;
    QCheckBox* VisualizacionPrevia = nullptr;
    QPushButton* pbListar = nullptr;
    QPushButton* pbSalir = nullptr;
    TStatusBar* StatusBar1 = nullptr;

    // True while a listing runs: a second run and closing wait for it.
    bool Listando = false;
    // Handed to the engine unchanged ("PDF:" + file writes that PDF file).
    QString ImpresoraIncondicional;

    // One listing with the current filters, without validating them.
    void Listado();
    // The filter values the controls hold.
    FiltrosListadoNominas Filtros() const;
    bool TipoSeleccionado(const QString& Tipo) const;
    // The payslips of the last run (for the checks of callers).
    int NominasUltimoListado() const { return m_nominas; }
    // The print-form statement of the last creation.
    QString SentenciaImpresos() const { return m_sentenciaImpresos; }

public slots:
    void FormCreate();
    void pbListarClick();
    void pbSalirClick();
    void FormActivate() { update(); }
    void TipoNomina2Change();
    void DesdeFechaExit();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    bool ValidarFiltros();
    void MensajeEstado(const QString& Texto);
    void CargarImpresos();
    int m_nominas = 0;
    QString m_sentenciaImpresos;
};

extern TfNOMILNOM* fNOMILNOM;
