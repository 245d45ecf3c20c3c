#pragma once
// The text master: the stored texts of TEXTO, one record at a time in
// labelled boxes.
#include "genew/framework/TfMantenimientoStd.h"

class TDBComboBox;
class TDBEdit;
class TDBMemo;

class TfGENEMTEX : public TfMantenimientoStd {
    Q_OBJECT
public:
    explicit TfGENEMTEX(QWidget* parent = nullptr);
    ~TfGENEMTEX() override;

    TDBEdit* EditCodigo = nullptr;
    TDBEdit* EditDescripcion = nullptr;
    TDBMemo* MemoTexto = nullptr;
    TDBComboBox* EditTipo = nullptr;
    // The key was changed while a record was being edited.
    bool ClaveModificada = false;

public slots:
    void AgregarClick() override;
    void GrabarDatos();
    void pbConformeClick() override { GrabarDatos(); }
    // Leaving the key box; false keeps the focus there.
    bool CampoClaveExit();
    void CampoClaveChange();
    bool ValidacionWinControl() { return true; }
    void Table1BeforeInsert();

protected:
    void ActivarModoEdicion() override;
    void Refrescar() override;
    void closeEvent(QCloseEvent* e) override;
    // The code's box label.
    QString NombreClave() const override { return QStringLiteral("Código"); }
    bool eventFilter(QObject* o, QEvent* e) override;
};

extern TfGENEMTEX* fGENEMTEX;
