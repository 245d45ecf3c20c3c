/*
 * Edits the stored texts one record at a time in boxes bound to Table1, instead of in grid
 * columns. The state of Table1 drives the form: ActivarModoEdicion turns it into enabled buttons
 * and a locked or open code box. Leaving the code box goes through eventFilter to CampoClaveExit,
 * which looks for duplicates before the save, and GrabarDatos posts the record and, after a new
 * one, starts the next.
 */
#include "bonus/TfGENEMTEX.h"

#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"
#include "platform/data/DBControls.h"
#include "platform/data/DataSource.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QAction>
#include <QCloseEvent>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfGENEMTEX* fGENEMTEX = nullptr;

TfGENEMTEX::TfGENEMTEX(QWidget* parent) : TfMantenimientoStd(parent)
{
    setObjectName(QStringLiteral("fGENEMTEX"));
    fGENEMTEX = this;
    Construir(QStringLiteral("Maestro de Textos"), QStringLiteral("TEXTO"), {});
    auto* ficha = new QWidget(this);
    auto* formulario = new QFormLayout(ficha);
    EditCodigo = new TDBEdit(ficha);
    EditCodigo->setObjectName(QStringLiteral("EditCodigo"));
    EditDescripcion = new TDBEdit(ficha);
    EditDescripcion->setObjectName(QStringLiteral("EditDescripcion"));
    MemoTexto = new TDBMemo(ficha);
    MemoTexto->setObjectName(QStringLiteral("MemoTexto"));
    EditTipo = new TDBComboBox(ficha);
    EditTipo->setObjectName(QStringLiteral("EditTipo"));
    // Editable, so the list only suggests a type and another can be typed.
    EditTipo->setEditable(true);
    EditTipo->SetItems({QStringLiteral("Plantilla")});
    formulario->addRow(QStringLiteral("Código"), EditCodigo);
    formulario->addRow(QStringLiteral("Descripción"), EditDescripcion);
    formulario->addRow(QStringLiteral("Texto"), MemoTexto);
    formulario->addRow(QStringLiteral("Tipo"), EditTipo);
    // The boxes go above what the layout already holds, and the stretch of 1 gives them the spare
    // height. The cast is unchecked: the form's layout must be a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, ficha, 1);
    const std::pair<TDBFieldControl*, const char*> controles[] = {
        {EditCodigo, "Codigo"}, {EditDescripcion, "Descripcion"}, {MemoTexto, "Texto"}, {EditTipo, "Tipo"}};
    // The same two steps bind each box to its column; a new box needs its pair in the list above.
    for (const auto& [control, campo] : controles) {
        control->SetDataSource(DataSource1);
        control->SetDataField(QString::fromLatin1(campo));
    }
    CampoClave = QStringLiteral("Codigo");
    CampoClaveP1 = nullptr;
    // Focus leaving the code box reaches CampoClaveExit only through this filter.
    EditCodigo->installEventFilter(this);
    // textEdited fires for typing but not for text set by the program, so showing another record
    // does not count as a change of key.
    connect(EditCodigo, &QLineEdit::textEdited, this, &TfGENEMTEX::CampoClaveChange);
    // After a post only the framework's standard step runs.
    Table1->AfterPost = [](TDataSet* d) {
        if (fGENEINIC)
            fGENEINIC->DataSetAfterPostStandard(d);
    };
    if (fGENEINIC)
        fGENEINIC->AbrirTablasForm(this);
    ActivarModoEdicion();
}

TfGENEMTEX::~TfGENEMTEX()
{
    if (fGENEMTEX == this)
        fGENEMTEX = nullptr;
}

// Saving and cancelling are enabled only during an edit, while deleting, adding, searching,
// filtering and closing are enabled only outside one. An existing record therefore has its code
// box locked even while its other boxes are being edited.
void TfGENEMTEX::ActivarModoEdicion()
{
    const bool edicion = EnEdicion();
    pbConforme->setEnabled(edicion);
    pbCancelar->setEnabled(edicion);
    CancelarEdicion1->setEnabled(edicion);
    for (QWidget* w : {pbEliminar, pbAgregar})
        w->setEnabled(!edicion);
    for (QAction* a : {Eliminar1, Agregar1, EliminacionMultiple1, Buscar1, FiltrarRegistros1,
                       CopiarRegistrosaOtrasEmpresas1, DocumentacionElectronica1, Cerrar1})
        a->setEnabled(!edicion);
    // The code is typed only into a new record.
    const bool nuevo = Table1->State() == dsInsert;
    EditCodigo->SetReadOnly(!nuevo);
    EditCodigo->setBackgroundRole(nuevo ? QPalette::Base : QPalette::Button);
    EditCodigo->setAutoFillBackground(true);
    EditCodigo->setStyleSheet(nuevo ? QString() : QStringLiteral("QLineEdit { background: palette(button); }"));
    // The mark lasts through the whole edit and is dropped only once the table is back to
    // browsing.
    if (Table1->State() == dsBrowse)
        ClaveModificada = false;
}

void TfGENEMTEX::Table1BeforeInsert() { EditCodigo->setFocus(); }

void TfGENEMTEX::AgregarClick()
{
    // Taken before the insert, while the key is still that of the record shown; afterwards it
    // would be the new row's.
    PosicionRegistroDuplicacion = TextoClave();
    EditCodigo->setFocus();
    // Open before the insert, so that the box's link takes it as editable.
    EditCodigo->SetReadOnly(false);
    TfMantenimientoStd::AgregarClick();
    EditCodigo->setFocus();
}

void TfGENEMTEX::CampoClaveChange()
{
    if (Table1->State() == dsEdit)
        ClaveModificada = true;
}

// Returns true when the focus may leave. An empty code in an existing record cancels the edit and
// answers false; a code already taken by another record keeps the new row open so that it can be
// corrected.
bool TfGENEMTEX::CampoClaveExit()
{
    if (!EnEdicion())
        return true;
    // Brings what was typed in the boxes into the record, so that the code read next is the one on
    // screen.
    Table1->UpdateRecord();
    const QString codigo = Table1->FieldByName(QStringLiteral("Codigo"))->AsString();
    // A new text stays the new text until its code is typed (the save asks
    // for it): given up here, the text shown before would take the typing.
    if (codigo.isEmpty() && Table1->State() == dsInsert)
        return true;
    if (codigo.isEmpty()) {
        Table1->Cancel();
        return false;
    }
    // Looked up only for a new record, since an existing one would find itself. The key is passed
    // with a closing semicolon: code 12 goes as "12;".
    if (Table1->State() == dsInsert && ModuloDatos && ModuloDatos->ExisteRegistro(Table1, codigo + QLatin1Char(';'))) {
        MensajeAdvertencia(QStringLiteral("¡ Ya existe el registro !"));
        EditCodigo->setFocus();
        return false;
    }
    return true;
}

bool TfGENEMTEX::eventFilter(QObject* o, QEvent* e)
{
    // The code of a record being given up is not checked on the way to
    // "Cancelar".
    if (o == EditCodigo && e->type() == QEvent::FocusOut && focusWidget() != pbCancelar) {
        // CampoClaveExit also answers false after cancelling the edit; the second test then lets
        // the focus go, as there is no longer a record to correct.
        if (!CampoClaveExit() && EnEdicion())
            EditCodigo->setFocus();
    }
    return TfMantenimientoStd::eventFilter(o, e);
}

void TfGENEMTEX::GrabarDatos()
{
    // A refusal of the checks was said by them: the record stays as typed,
    // to be mended.
    if (Table1->State() == dsEdit) {
        try {
            Table1->Post();
        } catch (const EAbort&) {
        } catch (const std::exception&) {
            // The edit is given up before the message shows, so the form is already back to the
            // stored record when the user reads it.
            Table1->Cancel();
            MensajeAdvertencia(QStringLiteral("¡ El registro está siendo modificado por otro usuario !"));
        }
    } else if (Table1->State() == dsInsert) {
        try {
            Table1->Post();
        } catch (const EAbort&) {
            // The refused row stays open, and with no code typed the cursor goes where one is
            // needed.
            if (Table1->FieldByName(QStringLiteral("Codigo"))->AsString().isEmpty())
                EditCodigo->setFocus();
            // Leaves before AgregarClick, which would otherwise start another record over the
            // refused one.
            return;
        } catch (const std::exception&) {
            Table1->Cancel();
            MensajeAdvertencia(QStringLiteral("¡ Este registro ya existe !"));
            return;
        }
        // Reached only after a successful post, so that several texts can be entered in a row.
        AgregarClick();
    }
}

void TfGENEMTEX::closeEvent(QCloseEvent* e)
{
    // A new text nobody typed into is not one to keep.
    if (NuevoSinDatos())
        Table1->Cancel();
    // Asked after the cancel above, so an untouched new record does not hold the window open,
    // while one with typed data does.
    if (EnEdicion()) {
        MensajeAdvertencia(QStringLiteral("¡ Debe grabar o cancelar la edición antes de cerrar la ventana !"));
        e->ignore();
        return;
    }
    TfMantenimientoStd::closeEvent(e);
}

void TfGENEMTEX::Refrescar()
{
    if (fGENEINIC)
        fGENEINIC->RefrescarTablasForm(this);
}
