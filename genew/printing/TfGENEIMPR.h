#pragma once
// The maintenance window of print forms ("Configuración de Impresos"): the
// IMPRESO records with their instruction text, the record checks, import and
// export of the text, the print history of the form and a simulated preview
// through the print engine. The caller opens the tables and hands them over.
#include <QDialog>
#include <QStringList>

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
    ~TfGENEIMPR() override;

    static const QStringList& TiposDocumento();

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
    TDBEdit* EditTablaControlImpresion = nullptr;
    TDBMemo* EditInstrucciones = nullptr;
    TDBGrid* DBGridHistorial = nullptr;
    QToolButton *pbAgregar = nullptr, *pbEliminar = nullptr, *pbConforme = nullptr, *pbCancelar = nullptr,
                *pbPrevisualizar_Simular = nullptr, *pbImportar = nullptr, *pbExportar = nullptr, *pbSalir = nullptr;

private:
    QString Valor(const QString& campo) const;
    void Asignar(const QString& campo, const QString& valor);

    TDataSet* m_impreso;
    TDataSet* m_historial;
    TDataSource* m_fuente;
    TDataSource* m_fuenteHistorial;
};
