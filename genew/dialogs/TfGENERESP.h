#pragma once
// The document-responsibility window of one record: registered, carried out
// and approved by whom and when. The rules are ResponsabilidadDocumental.h's;
// the opener prepares the session and shows this only when it has something
// to show.
#include "genew/dialogs/ResponsabilidadDocumental.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class TfGENERESP : public QDialog {
    Q_OBJECT
public:
    TfGENERESP(responsabilidad::Sesion& Sesion, db::Connection& Conexion, responsabilidad::Sesion::ElegirOperario Elegir,
               const QString& NombreTabla, const QString& ClaveTabla, QWidget* parent = nullptr);
    ~TfGENERESP() override;

    QWidget* PanelRegistradoPor = nullptr;
    QWidget* PanelRealizadoPor = nullptr;
    QWidget* PanelAprobadoPor = nullptr;
    QLineEdit* RegistradoPor = nullptr;
    QLineEdit* FechaRegistro = nullptr;
    QLineEdit* RealizadoPor = nullptr;
    QLineEdit* FechaRealizacion = nullptr;
    QLineEdit* AprobadoPor = nullptr;
    QLineEdit* FechaAprobacion = nullptr;
    QPushButton* pbAsignar_RealizadoPor = nullptr;
    QPushButton* pbCancelar_RealizadoPor = nullptr;
    QPushButton* pbAsignar_AprobadoPor = nullptr;
    QPushButton* pbCancelar_AprobadoPor = nullptr;
    QPushButton* pbGrabar = nullptr;
    QPushButton* pbCancelar = nullptr;

    void pbGrabarClick();
    void Asignar(responsabilidad::Parte Parte);
    void Desasignar(responsabilidad::Parte Parte);

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void PintarEditables();
    void Mostrar();
    void LeerFechas();

    responsabilidad::Sesion& m_sesion;
    db::Connection& m_c;
    responsabilidad::Sesion::ElegirOperario m_elegir;
};

extern TfGENERESP* fGENERESP;
