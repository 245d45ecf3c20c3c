#pragma once
// The custom-report runner (fGENEUINF): asks for the values of the report's
// variables, runs its statement into an in-memory dataset and lists the rows
// through the programmable listing, previewed or printed.
#include "genew/informes/EjecucionInforme.h"

#include <QWidget>
#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class TClientDataSet;
class TQZLQuery;

// The report the next runner opens (its FILTRO Descripcion).
extern QString NombreInformeActual;

class TfGENEUINF : public QWidget {
    Q_OBJECT
public:
    explicit TfGENEUINF(QWidget* parent = nullptr);
    ~TfGENEUINF() override;

    QString SentenciaSQL;
    QString Instrucciones;
    QList<QLabel*> lbParametros;
    QList<QLineEdit*> edParametros;

    QFrame* PanelParametros = nullptr;
    QLabel* LBPanelParametros = nullptr;
    QFrame* PanelParametrosInterno = nullptr;
    QFrame* PanelOtrasOpciones = nullptr;
    QCheckBox* ListarSoloTotales = nullptr;
    QFrame* PanelVisualizacionPrevia = nullptr;
    QCheckBox* VisualizacionPrevia = nullptr;
    QFrame* PanelControl = nullptr;
    QPushButton* pbListar = nullptr;
    QPushButton* pbSalir = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    TQZLQuery* QryConsultasSQL = nullptr;
    TClientDataSet* ClientDataSet1 = nullptr;

    // False when the report was not available (the window closes itself).
    bool Disponible() const { return m_disponible; }
    // Empty on success, else the error text.
    QString EjecutarInforme();
    QString ObtenerDescripcionOriginal(const QString& Caption);

public slots:
    void pbListarClick();
    void pbSalirClick();

private:
    void CrearPanelParametros();
    QList<TVariableInforme> m_variables;
    bool m_disponible = false;
};

// Opens the runner on a report as a child window of the main window (an
// open window of that caption is closed first).
TfGENEUINF* AbrirInformePersonalizado(const QString& Nombre);
