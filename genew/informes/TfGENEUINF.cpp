/*
 * Shows the window that runs one stored report. The constructor takes the report's name from
 * NombreInformeActual, loads its statement and instructions, and builds one input per variable
 * found in the statement. Listar checks the typed values, runs the query into ClientDataSet1 and
 * hands the rows to a listing that is previewed or printed. AbrirInformePersonalizado is the way
 * in: it sets the shared name before constructing the window, and discards the window if no
 * statement could be loaded.
 */
#include "genew/informes/TfGENEUINF.h"

#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "genew/datamodule/ImpresionQR.h"
#include "genew/framework/Aplicacion.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/helpers/Textos.h"
#include "genew/informes/AlmacenInformes.h"
#include "genew/records/TfGENELPRO.h"
#include "genew/records/TfGENEPREV.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/QuickRep.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

// Carries the report name into the constructor, which has no parameter for it, so it must be set
// before a TfGENEUINF is created. The constructor then overwrites it with the original
// description.
QString NombreInformeActual;

namespace {

// Without a main form the value is returned unscaled, so the layout still works.
int escala(int v) { return fGENEINIC ? fGENEINIC->ScaleValue(v) : v; }

QFrame* panel(QWidget* padre, const char* nombre)
{
    auto* p = new QFrame(padre);
    p->setObjectName(QLatin1String(nombre));
    p->setFrameShape(QFrame::StyledPanel);
    return p;
}

}  // namespace

TfGENEUINF::TfGENEUINF(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fGENEUINF"));
    auto* raiz = new QVBoxLayout(this);
    PanelParametros = panel(this, "PanelParametros");
    auto* lp = new QVBoxLayout(PanelParametros);
    LBPanelParametros = new QLabel(QStringLiteral("Introduzca los valores de las restricciones del informe"), PanelParametros);
    LBPanelParametros->setObjectName(QStringLiteral("LBPanelParametros"));
    LBPanelParametros->setAlignment(Qt::AlignCenter);
    PanelParametrosInterno = panel(PanelParametros, "PanelParametrosInterno");
    lp->addWidget(LBPanelParametros);
    lp->addWidget(PanelParametrosInterno, 1);
    raiz->addWidget(PanelParametros, 1);

    PanelOtrasOpciones = panel(this, "PanelOtrasOpciones");
    auto* lo = new QHBoxLayout(PanelOtrasOpciones);
    lo->addWidget(new QLabel(QStringLiteral("Otras opciones"), PanelOtrasOpciones));
    ListarSoloTotales = new QCheckBox(QStringLiteral("Listar Solo Totales"), PanelOtrasOpciones);
    ListarSoloTotales->setObjectName(QStringLiteral("ListarSoloTotales"));
    lo->addWidget(ListarSoloTotales);
    raiz->addWidget(PanelOtrasOpciones);

    PanelVisualizacionPrevia = panel(this, "PanelVisualizacionPrevia");
    auto* lv = new QHBoxLayout(PanelVisualizacionPrevia);
    VisualizacionPrevia = new QCheckBox(QStringLiteral("Visualización Previa"), PanelVisualizacionPrevia);
    VisualizacionPrevia->setObjectName(QStringLiteral("VisualizacionPrevia"));
    VisualizacionPrevia->setChecked(true);
    lv->addWidget(VisualizacionPrevia);
    raiz->addWidget(PanelVisualizacionPrevia);

    PanelControl = panel(this, "PanelControl");
    auto* lc = new QHBoxLayout(PanelControl);
    pbListar = new QPushButton(QStringLiteral("&Listar"), PanelControl);
    pbListar->setObjectName(QStringLiteral("pbListar"));
    pbListar->setToolTip(QStringLiteral("Listar por impresora o visualizar en pantalla"));
    pbSalir = new QPushButton(QStringLiteral("&Salir"), PanelControl);
    pbSalir->setObjectName(QStringLiteral("pbSalir"));
    pbSalir->setToolTip(QStringLiteral("Salir sin listar"));
    lc->addStretch();
    lc->addWidget(pbListar);
    lc->addWidget(pbSalir);
    raiz->addWidget(PanelControl);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    raiz->addWidget(StatusBar1);
    connect(pbListar, &QPushButton::clicked, this, &TfGENEUINF::pbListarClick);
    connect(pbSalir, &QPushButton::clicked, this, &TfGENEUINF::pbSalirClick);

    QryConsultasSQL = new TQZLQuery(this);
    QryConsultasSQL->setObjectName(QStringLiteral("QryConsultasSQL"));
    ClientDataSet1 = new TClientDataSet(this);
    ClientDataSet1->setObjectName(QStringLiteral("ClientDataSet1"));

    // Opening: the report of NombreInformeActual.
    NombreInformeActual = ObtenerDescripcionOriginal(NombreInformeActual);
    // A failed read is shown and then falls through with SentenciaSQL still empty, so it ends in
    // the same exit as a report that was not found.
    try {
        if (const std::optional<TFilaInforme> fila = LeerFilaInforme(NombreInformeActual)) {
            SentenciaSQL = fila->Filtro;
            Instrucciones = fila->Instrucciones;
        }
    } catch (const std::exception& e) {
        MensajeAdvertencia(QString::fromUtf8(e.what()));
    }
    // Returning here leaves m_disponible unset and the parameter panel unbuilt. A statement of
    // blanks alone counts as missing.
    if (SentenciaSQL.trimmed().isEmpty()) {
        MensajeAdvertencia(QStringLiteral("¡El informe no está disponible!"));
        return;
    }
    m_disponible = true;
    setWindowTitle(NombreInformeActual);
    CrearPanelParametros();
}

TfGENEUINF::~TfGENEUINF() = default;

// Maps a translated caption back to the description the report is stored under. With no main form
// or no current language the caption is already taken as the stored name.
QString TfGENEUINF::ObtenerDescripcionOriginal(const QString& Caption)
{
    if (!fGENEINIC || fGENEINIC->CodigoIdiomaActual.isEmpty())
        return Caption;
    return DescripcionOriginalFiltro(kNombreTablaInformes, Caption);
}

// Fills edParametros in the same order as m_variables, since EjecutarInforme pairs values with
// variables by position. The controls are placed by hand, so the panel needs an explicit minimum
// size.
void TfGENEUINF::CrearPanelParametros()
{
    m_variables = VariablesInforme(SentenciaSQL);
    if (m_variables.isEmpty()) {
        auto* l = new QLabel(QStringLiteral("No hay restricciones definidas para este informe"), PanelParametrosInterno);
        l->setObjectName(QStringLiteral("LBSinRestricciones"));
        l->setAlignment(Qt::AlignCenter);
        l->setGeometry(0, 0, escala(330), escala(24) * 2);
        PanelParametrosInterno->setMinimumSize(escala(330), escala(24) * 2);
        return;
    }
    // Counts visible rows only, while i counts all variables. Unscaled, the first visible label is
    // at y = 24 * 1 + 5 = 29 and the second at 53.
    int c = 0;
    for (int i = 0; i < m_variables.size(); ++i) {
        const TVariableInforme& v = m_variables[i];
        auto* lb = new QLabel(v.Etiqueta, PanelParametrosInterno);
        lb->setObjectName(QStringLiteral("lb") + v.Nombre + QString::number(i));
        QFont f = lb->font();
        f.setBold(true);
        lb->setFont(f);
        lb->setStyleSheet(QStringLiteral("color: navy"));
        lb->setGeometry(escala(47), escala(24) * (c + 1) + 5, escala(120), escala(21));
        auto* ed = new QLineEdit(v.Inicial, PanelParametrosInterno);
        ed->setObjectName(QStringLiteral("ed") + v.Nombre);
        ed->setGeometry(lb->x() + lb->width() + 8, lb->y() - 4, escala(150), escala(21));
        // A hidden variable keeps its edit, whose initial value is still passed to the query. As c
        // does not advance, the next visible variable takes the row and leaves no gap.
        if (v.Oculta) {
            lb->hide();
            ed->hide();
        } else {
            ++c;
        }
        lbParametros << lb;
        edParametros << ed;
    }
    // Unscaled, the width is 47 + 120 + 8 + 150 + 47 = 372; two visible rows give a height of 24 *
    // 4 = 96.
    PanelParametrosInterno->setMinimumSize(escala(47) + escala(120) + 8 + escala(150) + escala(47), escala(24) * (c + 2));
    // isHidden is tested because the window is not shown yet: isVisible would be false for every
    // edit.
    for (QLineEdit* ed : edParametros)
        if (!ed->isHidden()) {
            ed->setFocus();
            break;
        }
}

// Returns an empty string on success, otherwise the error text. Both datasets are closed first so
// that each press of Listar runs again with the values now typed.
QString TfGENEUINF::EjecutarInforme()
{
    ClientDataSet1->Close();
    QryConsultasSQL->Close();
    if (fGENEINIC && fGENEINIC->Database)
        QryConsultasSQL->SetDatabaseName(fGENEINIC->Database->DatabaseName());
    // Hidden edits are included, to keep the list aligned with m_variables.
    QStringList valores;
    for (QLineEdit* ed : edParametros)
        valores << ed->text();
    if (!ValidarValoresParametros(m_variables, valores))
        return QStringLiteral("Error: Validación Incorrecta");
    PrepararConsultaInforme(*QryConsultasSQL, SentenciaSQL, m_variables, valores);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    StatusBar1->showMessage(QStringLiteral("Ejecutando la consulta..."));
    const QString r = EjecutarConsultaInforme(*QryConsultasSQL, *ClientDataSet1);
    StatusBar1->clearMessage();
    QApplication::restoreOverrideCursor();
    return r;
}

void TfGENEUINF::pbListarClick()
{
    const QString r = EjecutarInforme();
    // This text must match the one EjecutarInforme returns letter for letter; otherwise a rejected
    // value would also raise the warning below.
    if (r == QLatin1String("Error: Validación Incorrecta"))
        return;
    if (!r.isEmpty()) {
        MensajeAdvertencia(r);
        return;
    }
    // The listing is local and reads ClientDataSet1, so preview or printing has to happen before
    // this method returns.
    TfGENELPRO listado;
    ConfigurarListadoInforme(listado, *ClientDataSet1, Instrucciones, ListarSoloTotales->isChecked());
    listado.SetTitulo(NombreInformeActual);
    listado.LBFont = PanelControl->font();
    if (listado.QuickReport->Prepare()) {
        if (VisualizacionPrevia->isChecked())
            MostrarPrevisualizacion(*listado.QuickReport, this);
        else
            ImprimirQR(*listado.QuickReport);
    }
}

// Inside the MDI area the frame is closed, which takes this widget with it; closing only the
// widget would not address the frame.
void TfGENEUINF::pbSalirClick()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

// Returns the opened window, or nullptr if the report is not available. The window deletes itself
// when closed, so the caller must neither delete it nor keep the pointer past that.
TfGENEUINF* AbrirInformePersonalizado(const QString& Nombre)
{
    NombreInformeActual = Nombre;
    QMdiArea* mdi = MainFormMdiArea();
    // An open window with this title is closed first, so the report is reopened with freshly
    // loaded data.
    if (mdi)
        for (QMdiSubWindow* s : mdi->subWindowList())
            if (s->widget() && s->widget()->objectName() == QLatin1String("fGENEUINF")
                && s->widget()->windowTitle() == Nombre)
                s->close();
    auto* w = new TfGENEUINF;
    // Deleted directly, as it has neither been shown nor given to an MDI frame.
    if (!w->Disponible()) {
        delete w;
        return nullptr;
    }
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (mdi) {
        QMdiSubWindow* sub = mdi->addSubWindow(w, Qt::SubWindow | Qt::MSWindowsFixedSizeDialogHint);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
    } else {
        w->show();
    }
    return w;
}
