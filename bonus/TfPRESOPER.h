#pragma once
// The operator master (OPERARIO), one operator at a time: code, name,
// category, hourly rate, card, linked user and calendar, with the operator's
// moving activity of today (a calculated field of the table) shown
// read-only.
#include "genew/framework/TfMantenimientoStd.h"

#include <QList>
#include <QPair>
#include <QString>

class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class TDBEdit;
class TDBGrid;
class TDataSource;

class TfPRESOPER : public TfMantenimientoStd {
    Q_OBJECT
public:
    explicit TfPRESOPER(QWidget* parent = nullptr);
    ~TfPRESOPER() override;

    TDBEdit *EditCodigo = nullptr, *EditNombre = nullptr, *EditCategoria = nullptr, *EditTarifa = nullptr,
            *EditActividadMovil = nullptr, *EditNumeroTarjeta = nullptr, *EditCodigoUsuario = nullptr,
            *EditCalendario = nullptr;
    QToolButton* pbCalendario_Operario = nullptr;

    // The operator's analysis groups (GRANTAB under "OPERARIO" and the
    // operator's code) with each group's category and description.
    TQZLTable* GATablas = nullptr;
    TDataSource* DSGATablas = nullptr;
    TDBGrid* DBGridGA = nullptr;
    QMenu* MenuGA = nullptr;
    QAction *SeleccionMultipleGA1 = nullptr, *CopiarGAs1 = nullptr, *EliminarGAs1 = nullptr;
    // The photograph (BLOBTAB, object "Foto").
    QWidget* PanelFoto = nullptr;
    QLabel* Foto = nullptr;
    QMenu* MenuFoto = nullptr;
    QAction *Examinar1 = nullptr, *BorrarImagen1 = nullptr;

    // Leaving the key edit; false keeps the focus there.
    bool CampoClaveExit();

public slots:
    void AgregarClick() override;
    void GrabarDatos();
    void pbCalendario_OperarioClick();
    void pbConformeClick() override { GrabarDatos(); }
    void SeleccionMultipleGA1Click();
    void CopiarGAs1Click();
    void EliminarGAs1Click();
    void DBGridGADblClick();
    // The search key on an edit (and a double click on "Categoría"): puts the
    // record in edit and, on the category, searches CATEGORI.
    void BuscarDatosDBEdit();
    void Examinar1Click();
    void BorrarImagen1Click();
    // The photo of a file (dropped on the panel or chosen).
    void GuardarFoto(const QString& Archivo);
    void Table1AfterScroll();

protected:
    void ActivarModoEdicion() override;
    // The operator's bonos, work parts, clockings, payslips and calendar.
    QStringList UsosDelRegistro() override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool CategoriaValida();
    // A number box as wide as its values need, so that a number stands
    // beside its label (right-aligned in a box across the window, it stood
    // where any window opened over the master hid it).
    void AjustarCajaNumero(QLineEdit* Caja);
    // What follows the operator shown (groups, photograph), brought up to
    // date when the record shown is another one, by whatever way it came.
    void SeguirOperarioMostrado();
    void CrearGruposAnalisis(QWidget* Padre);
    void CrearFoto(QWidget* Padre);
    void RangoGruposAnalisis();
    void CargarFoto();
    // Giving up a new operator: what it added goes (the groups it was given
    // only, when its code is a stored operator's).
    void EliminarAnadidosNuevo();
    bool m_seleccionMultiple = false;
    // The groups (key, group) given to the new operator being added.
    QList<QPair<QString, QString>> m_gruposNuevos;
    bool m_grupoNuevo = false;
    QList<QLineEdit*> m_cajasNumero;
    // The key of the operator the groups and photograph were last shown for.
    QString m_operarioSeguido;
};

extern TfPRESOPER* fPRESOPER;
