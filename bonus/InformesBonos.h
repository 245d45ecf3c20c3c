#pragma once
// What the two bono reports share: the selection values, the selection
// window (ranges of operator, date and bono number, preview or printer), the
// standard set-up of their report forms (no print date when the INI asks,
// the restrictions memo of the page header built from the selection window)
// and the run (preview, printer or a PDF file).
#include "genew/datamodule/ImpresionQR.h"
#include "platform/core/TDateTime.h"

#include <QFont>
#include <QString>
#include <QWidget>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TStatusBar;
namespace qr {
class TQuickRep;
class TQRBand;
class TQRMemo;
}  // namespace qr

// Keeps a listing's running flag, the status text and the wait cursor right
// whatever ends the run.
class EnListado {
public:
    EnListado(bool& listando, TStatusBar* barra);
    ~EnListado();
    EnListado(const EnListado&) = delete;
    EnListado& operator=(const EnListado&) = delete;
    void Estado(const QString& t);

private:
    bool& listando;
    TStatusBar* barra;
};

struct SeleccionInformeBonos {
    QString DesdeOperario = QStringLiteral("0"), HastaOperario = QStringLiteral("9999");
    QString DesdeFecha, HastaFecha;
    QString DesdeBono = QStringLiteral("0"), HastaBono = QStringLiteral("999999999");
    bool SepararEnPaginas = false;
    QString GruposAnalisis;
};

// The restrictions of a selection window: TextoRestriccionesVentana of
// genew/datamodule/ImpresionQR.h, shared with the programmable listing.

// The base of the two report forms: the report, its page header with the
// title, company name, logo and restrictions memo, and its page footer.
class TInformeBonos {
public:
    explicit TInformeBonos(const QString& nombre);
    virtual ~TInformeBonos();
    TInformeBonos(const TInformeBonos&) = delete;
    TInformeBonos& operator=(const TInformeBonos&) = delete;

    SeleccionInformeBonos Seleccion;
    // The owner of the form's data components (named as the form: temporary
    // tables are named after their owner).
    std::unique_ptr<QObject> Propietario;
    std::unique_ptr<qr::TQuickRep> QuickReport;
    qr::TQRBand* PageHeader = nullptr;
    qr::TQRBand* PageFooter = nullptr;
    qr::TQRMemo* MemoRestricciones = nullptr;  // when the restrictions print

    // The standard set-up, with the selection window the user ran it from.
    void ConfiguracionEstandar(QWidget* ventanaSeleccion);
    // Preview (modal), printer, or a PDF file when `pdf` is given. False when
    // nothing was printed (no data, cancelled).
    bool Ejecutar(bool previa, const QString& pdf = QString());

    // The font of the column captions, and the width a column needs so that
    // its caption prints whole in it.
    QFont LetraTitulos() const;
    double AnchoParaTitulo(const QString& titulo) const;

protected:
    // Builds the column captions of the page header from `titulos` at `x`.
    void Titulos(const QStringList& titulos, const QList<double>& x, const QList<double>& ancho, double top);
    double m_alturaCabecera = 0;
    QList<std::pair<QString, double>> m_posicionesCabecera;
};

// The selection window of both reports.
class TfSeleccionBonos : public QWidget {
    Q_OBJECT
public:
    TfSeleccionBonos(const QString& nombre, const QString& titulo, QWidget* parent);

    QLineEdit* DesdeOperario = nullptr;
    QLineEdit* HastaOperario = nullptr;
    QLineEdit* DesdeFecha = nullptr;
    QLineEdit* HastaFecha = nullptr;
    QLineEdit* DesdeBono = nullptr;
    QLineEdit* HastaBono = nullptr;
    QCheckBox* VisualizacionPrevia = nullptr;
    QPushButton* pbListar = nullptr;
    QPushButton* pbSalir = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    // A PDF file to write instead of previewing or printing (for callers
    // that keep the report).
    QString ArchivoPDF;

    bool Listando() const { return m_listando; }
    bool ValidacionDatosOK();
    SeleccionInformeBonos Valores() const;
    bool UltimoListadoImpreso() const { return m_impreso; }

public slots:
    void pbListarClick();
    void pbSalirClick();

protected:
    // The report form of one run.
    virtual std::unique_ptr<TInformeBonos> CrearInforme() = 0;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    QWidget* m_panelOpciones = nullptr;  // where a window adds its own controls

private:
    bool m_listando = false;
    bool m_impreso = false;
};
