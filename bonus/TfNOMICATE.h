#pragma once
// The category master: the worker categories (CATEGORI) on which the bonus
// tables hang.
#include "genew/framework/TfMantenimientoStd.h"

class TfNOMICATE : public TfMantenimientoStd {
    Q_OBJECT
public:
    explicit TfNOMICATE(QWidget* parent = nullptr);
    ~TfNOMICATE() override;

public slots:
    void CampoClaveChange() {}
    void EliminacionMultiple1Click();

protected:
    bool SalidaClaveNueva() override;
    bool AgregarTrasGrabarNuevo() const override { return false; }
    QString MensajeEdicionNoGrabada() const override;
    // The operators, bonus table, personnel records and payroll that name
    // the category: deleting it would leave them naming none.
    QStringList UsosDelRegistro() override;
};

extern TfNOMICATE* fNOMICATE;
