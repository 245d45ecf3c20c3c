#include "bonus/TfPRESOPER.h"

#include "bonus/TMDPrimas.h"
#include "components/QZLDatabase.h"
#include "components/QZLTable.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Ficheros.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "payroll/TfRRHHCAOP.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Numbers.h"
#include "platform/core/TDateTime.h"
#include "platform/data/DBControls.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"

#include <QAction>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TfPRESOPER* fPRESOPER = nullptr;

TfPRESOPER::TfPRESOPER(QWidget* parent) : TfMantenimientoStd(parent)
{
    setObjectName(QStringLiteral("fPRESOPER"));
    fPRESOPER = this;
    Construir(QStringLiteral("Maestro de Operarios"), QStringLiteral("OPERARIO"), {});
    auto* ficha = new QWidget(this);
    auto* formulario = new QFormLayout(ficha);
    auto edit = [&](const char* nombre, const char* etiqueta, const char* campo) {
        auto* e = new TDBEdit(ficha);
        e->setObjectName(QString::fromLatin1(nombre));
        formulario->addRow(QString::fromUtf8(etiqueta), e);
        e->SetDataSource(DataSource1);
        e->SetDataField(QString::fromLatin1(campo));
        return e;
    };
    EditCodigo = edit("EditCodigo", "Código", "Codigo");
    EditNombre = edit("EditNombre", "Nombre", "Nombre");
    EditCategoria = edit("EditCategoria", "Categoría", "CodigoCategoria");
    EditTarifa = edit("EditTarifa", "Tarifa", "TarifaHoraria");
    EditActividadMovil = new QLineEdit(ficha);
    EditActividadMovil->setObjectName(QStringLiteral("EditActividadMovil"));
    EditActividadMovil->setReadOnly(true);
    EditActividadMovil->setFocusPolicy(Qt::ClickFocus);
    formulario->addRow(QStringLiteral("Actividad Móvil"), EditActividadMovil);
    EditNumeroTarjeta = edit("EditNumeroTarjeta", "Número Tarjeta", "NumeroTarjeta");
    EditCodigoUsuario = edit("EditCodigoUsuario", "Código Usuario", "CodigoUsuario");
    EditCalendario = edit("EditCalendario", "Calendario", "CodigoCalendario");
    pbCalendario_Operario = new QToolButton(ficha);
    pbCalendario_Operario->setObjectName(QStringLiteral("pbCalendario_Operario"));
    pbCalendario_Operario->setText(QStringLiteral("Acceso al Calendario del Operario"));
    pbCalendario_Operario->setToolTip(QStringLiteral("Acceso al Calendario del Operario"));
    connect(pbCalendario_Operario, &QToolButton::clicked, this, &TfPRESOPER::pbCalendario_OperarioClick);
    formulario->addRow(QString(), pbCalendario_Operario);
    // Only the program that keeps operator calendars opens them from here.
    pbCalendario_Operario->setEnabled(EsEjecutableActual(QStringLiteral("GOLMARS.EXE")));
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, ficha, 1);

    CampoClave = QStringLiteral("Codigo");
    EditCodigo->installEventFilter(this);
    Table1->AfterPost = [](TDataSet* d) {
        if (fGENEINIC)
            fGENEINIC->DataSetAfterPostStandard(d);
    };
    // The category is the one check of the record before a save.
    Table1->BeforePost = [this](TDataSet* d) {
        EstadoAnterior = d->State();
        if (!ClaveValida() || !CategoriaValida())
            Abort();
    };
    Table1->AfterScroll = [this](TDataSet*) { MostrarActividadMovil(); };
    if (fGENEINIC)
        fGENEINIC->AbrirTablasForm(this);
    MostrarActividadMovil();
    ActivarModoEdicion();
    pbSalir->setFocus();
}

TfPRESOPER::~TfPRESOPER()
{
    if (fPRESOPER == this)
        fPRESOPER = nullptr;
}

void TfPRESOPER::MostrarActividadMovil()
{
    double actividad = 0;
    if (MDPrimas && Table1->Active() && !Table1->IsEmpty() && Table1->State() == dsBrowse)
        actividad = MDPrimas->ActividadMovilOperario(Table1->FieldByName(QStringLiteral("Codigo"))->AsInteger(), Date());
    EditActividadMovil->setText(FormatFloat(QStringLiteral("#,###.##"), actividad));
}

void TfPRESOPER::ActivarModoEdicion()
{
    const bool edicion = EnEdicion();
    pbConforme->setEnabled(edicion);
    pbCancelar->setEnabled(edicion);
    CancelarEdicion1->setEnabled(edicion);
    for (QWidget* w : {pbEliminar, pbAgregar, pbRefrescar})
        w->setEnabled(!edicion);
    for (QAction* a : {Eliminar1, Agregar1, EliminacionMultiple1, Buscar1, FiltrarRegistros1,
                       CopiarRegistrosaOtrasEmpresas1, DocumentacionElectronica1, Cerrar1})
        a->setEnabled(!edicion);
    const bool nuevo = Table1->State() == dsInsert;
    EditCodigo->SetReadOnly(!nuevo);
    EditCodigo->setStyleSheet(nuevo ? QString() : QStringLiteral("QLineEdit { background: palette(button); }"));
}

void TfPRESOPER::AgregarClick()
{
    PosicionRegistroDuplicacion = TextoClave();
    EditCodigo->SetReadOnly(false);
    TfMantenimientoStd::AgregarClick();
    EditCodigo->setFocus();
}

bool TfPRESOPER::CampoClaveExit()
{
    if (!EnEdicion())
        return true;
    Table1->UpdateRecord();
    const TField* codigo = Table1->FieldByName(QStringLiteral("Codigo"));
    if (codigo->AsString().isEmpty()) {
        Table1->Cancel();
        return false;
    }
    if (!ClaveValida())
        return false;
    if (Table1->State() == dsInsert && ModuloDatos &&
        ModuloDatos->ExisteRegistro(Table1, codigo->AsString() + QLatin1Char(';'))) {
        MensajeAdvertencia(QStringLiteral("¡ Ya existe el registro !"));
        return false;
    }
    return true;
}

bool TfPRESOPER::eventFilter(QObject* o, QEvent* e)
{
    if (o == EditCodigo && e->type() == QEvent::FocusOut && focusWidget() != pbCancelar) {
        if (!CampoClaveExit() && EnEdicion())
            EditCodigo->setFocus();
    }
    return TfMantenimientoStd::eventFilter(o, e);
}

bool TfPRESOPER::CategoriaValida()
{
    const int categoria = Table1->FieldByName(QStringLiteral("CodigoCategoria"))->AsInteger();
    if (categoria == 0 ||
        (ModuloDatos && ModuloDatos->ExisteRegistroSinTabla(QStringLiteral("CATEGORI"), QString::number(categoria) + ';')))
        return true;
    MensajeAdvertencia(QStringLiteral("¡No existe la Categoría ") + QString::number(categoria) + QStringLiteral("!"));
    return false;
}

void TfPRESOPER::GrabarDatos()
{
    if (Table1->State() == dsEdit) {
        try {
            Table1->Post();
        } catch (const EAbort&) {
        } catch (const std::exception&) {
            Table1->Cancel();
            MensajeAdvertencia(QStringLiteral(
                "¡ Imposible modificar el registro. Es posible que esté siendo modificado por otro usuario. !"));
        }
    } else if (Table1->State() == dsInsert) {
        try {
            Table1->Post();
        } catch (const EAbort&) {
            return;
        } catch (const std::exception&) {
            Table1->Cancel();
            MensajeAdvertencia(QStringLiteral("¡ Este registro ya existe !"));
            return;
        }
        AgregarClick();
    }
}

void TfPRESOPER::pbCalendario_OperarioClick()
{
    if (!Table1->Active() || Table1->IsEmpty())
        return;
    const int calendario = Table1->FieldByName(QStringLiteral("CodigoCalendario"))->AsInteger();
    if (calendario == 0) {
        MensajeAdvertencia(QStringLiteral("¡El Operario no tiene Calendario asignado!"));
        return;
    }
    const int codigo = Table1->FieldByName(QStringLiteral("Codigo"))->AsInteger();
    const int operario = ModuloDatos ? ModuloDatos->CodigoOperarioCalendarios(codigo) : codigo;
    const QDate hoy = QDate::currentDate();
    TfRRHHCAOP::Preset = {operario, operario, hoy.year(), hoy.month(), calendario};
    QWidget* w = nullptr;
    TModuloDatos::LlamarPrograma([] { return static_cast<QWidget*>(new TfRRHHCAOP); }, w, QStringLiteral("fRRHHCAOP"),
                                 QStringLiteral("Create"));
}

QStringList TfPRESOPER::UsosDelRegistro()
{
    const TField* codigo = Table1->FindField(QStringLiteral("Codigo"));
    if (!codigo || codigo->IsNull() || !fGENEINIC || !fGENEINIC->Database || !fGENEINIC->Database->Connected())
        return {};
    struct Uso {
        const char* tabla;
        const char* que;
    };
    static const Uso usos[] = {{"BONO", "bonos"},         {"PARTE", "partes de trabajo"},
                               {"MARCAJE", "marcajes"},   {"NOMINA", "nóminas"},
                               {"CALENOPE", "calendario"}, {"INCCALOP", "incidencias de calendario"}};
    QStringList out;
    for (const Uso& u : usos) {
        const QString tabla = QString::fromLatin1(u.tabla);
        // A table not made yet holds nothing (and is not made for asking).
        if (!fGENEINIC->Database->Handle()->tableExists(tabla))
            continue;
        if (bd::Existe(QStringLiteral("SELECT TOP 1 CodigoOperario FROM ") + tabla +
                           QStringLiteral(" WHERE CodigoOperario = ?"),
                       {codigo->AsInteger()}))
            out << QString::fromUtf8(u.que) + QStringLiteral(" (") + tabla + QLatin1Char(')');
    }
    return out;
}
