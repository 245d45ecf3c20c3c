#pragma once
// The operator master (OPERARIO), one operator at a time: code, name,
// category, hourly rate, card, linked user and calendar, with the operator's
// moving activity of today shown read-only.
#include "genew/framework/TfMantenimientoStd.h"

class QLineEdit;
class QToolButton;
class TDBEdit;

class TfPRESOPER : public TfMantenimientoStd {
    Q_OBJECT
public:
    explicit TfPRESOPER(QWidget* parent = nullptr);
    ~TfPRESOPER() override;

    TDBEdit *EditCodigo = nullptr, *EditNombre = nullptr, *EditCategoria = nullptr, *EditTarifa = nullptr,
            *EditNumeroTarjeta = nullptr, *EditCodigoUsuario = nullptr, *EditCalendario = nullptr;
    QLineEdit* EditActividadMovil = nullptr;  // not stored: today's moving activity
    QToolButton* pbCalendario_Operario = nullptr;

    // Leaving the key edit; false keeps the focus there.
    bool CampoClaveExit();

public slots:
    void AgregarClick() override;
    void GrabarDatos();
    void pbCalendario_OperarioClick();
    void pbConformeClick() override { GrabarDatos(); }

protected:
    void ActivarModoEdicion() override;
    // The operator's bonos, work parts, clockings, payslips and calendar.
    QStringList UsosDelRegistro() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool CategoriaValida();
    void MostrarActividadMovil();
};

extern TfPRESOPER* fPRESOPER;
