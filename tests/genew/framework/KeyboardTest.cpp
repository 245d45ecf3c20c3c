// The keyboard every configured window shares, driven by synthetic key
// events on an offscreen window: the key table row by row, Enter moving on,
// the keypad's decimal key, text blocks and shortcuts of the menu.
#include "WindowFixture.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DBControls.h"
#include "platform/data/DataSource.h"
#include "platform/data/DBGrid.h"
#include "platform/data/Fields.h"
#include "genew/framework/DialogosEjecucion.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {


class TfTECLAS : public QWidget {
    Q_OBJECT
public:
    TfTECLAS()
    {
        setObjectName("fTECLAS");
        auto* l = new QVBoxLayout(this);
        auto* menu = new QMenuBar(this);
        menu->setObjectName("MainMenu1");
        QMenu* ficha = menu->addMenu("Ficha");
        Agregar = ficha->addAction("&Agregar");
        Agregar->setObjectName("Agregar");
        QAction* deshabilitado = ficha->addAction("Otra");
        deshabilitado->setShortcut(QKeySequence(Qt::Key_F10));
        deshabilitado->setEnabled(false);
        QAction* f10 = ficha->addAction("Resumen");
        f10->setShortcut(QKeySequence(Qt::Key_F10));
        connect(f10, &QAction::triggered, this, [this] { log << "Resumen"; });
        Documentacion = new QAction("Documentación", this);
        Documentacion->setObjectName("DocumentacionElectronica1");
        l->setMenuBar(menu);
        Edit1 = new QLineEdit(this);
        Edit1->setObjectName("Edit1");
        Edit2 = new QLineEdit(this);
        Edit2->setObjectName("Edit2");
        Memo1 = new QPlainTextEdit(this);
        Memo1->setObjectName("Memo1");
        pbAceptar = new QPushButton("Aceptar", this);
        pbAceptar->setObjectName("pbAceptar");
        auto* especial = new QPushButton("Especial", this);
        especial->setObjectName("pbBuscar_BusquedaEspecial");
        connect(especial, &QPushButton::clicked, this, [this] { log << "BusquedaEspecial"; });
        for (QWidget* w : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit2), static_cast<QWidget*>(Memo1),
                           static_cast<QWidget*>(pbAceptar), static_cast<QWidget*>(especial)})
            l->addWidget(w);
        Datos = new TClientDataSet(this);
        Datos->setObjectName("Datos");
        auto* codigo = new TStringField(Datos);
        codigo->SetFieldName("Codigo");
        codigo->SetDataSet(Datos);
        auto* hora = new TDateTimeField(Datos);
        hora->SetFieldName("HoraInicio");
        hora->SetDataSet(Datos);
        auto* importe = new TFloatField(Datos);
        importe->SetFieldName("Importe");
        importe->SetDataSet(Datos);
        Datos->CreateDataSet();
        auto* fuente = new TDataSource(this);
        fuente->setObjectName("DataSource1");
        fuente->SetDataSet(Datos);
    }
    QAction* Agregar;
    QAction* Documentacion;
    // The window shows a record (its table starts empty).
    void conUnRegistro()
    {
        Datos->Append();
        Datos->FieldByName("Codigo")->SetAsString("R");
        Datos->Post();
    }
    QLineEdit *Edit1, *Edit2;
    QPlainTextEdit* Memo1;
    QPushButton* pbAceptar;
    TClientDataSet* Datos;
    QStringList log;

public slots:
    void AgregarClick() { log << "AgregarClick"; }
    void Eliminar1Click() { log << "Eliminar1Click"; }
    void Buscar1Click() { log << "Buscar1Click"; }
    void FiltrarRegistros1Click() { log << "FiltrarRegistros1Click"; }
    void pbCancelarClick() { log << "pbCancelarClick"; }
    void BuscarDatosDBEdit(QObject* sender) { log << "BuscarDatosDBEdit " + sender->objectName(); }
    void DBGrid1DblClick() { log << "DBGrid1DblClick"; }
    void DocumentacionElectronica1Click(QObject* sender) { log << "Documentacion " + sender->objectName(); }
};

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        w.show();
        QApplication::setActiveWindow(&w);
        f.form->ConfigurarForm(&w);
        w.Edit1->setFocus();
        QApplication::processEvents();
    }
    void pulsar(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* foco = QApplication::focusWidget() ? QApplication::focusWidget() : w.Edit1;
        QTest::keyClick(foco, Qt::Key(key), mods);
    }

    AjustesGuardados ajustes;
    FrameworkFixture f;
    VentanasEnMemoria servicios;
    ScopedSeam<ServiciosVentanas> usar{servicios};
    TfTECLAS w;
};

TEST_F(Keyboard, EachRowRunsItsActionForExactlyItsKeys)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        QStringList window;    // what the window ran
        QStringList services;  // what the record tools were asked
    } cases[] = {
        {Qt::Key_F5, Qt::NoModifier, {"AgregarClick"}, {}},
        {Qt::Key_F6, Qt::NoModifier, {"Eliminar1Click"}, {}},
        {Qt::Key_F11, Qt::NoModifier, {"Buscar1Click"}, {}},
        {Qt::Key_F12, Qt::NoModifier, {"FiltrarRegistros1Click"}, {}},
        {Qt::Key_Escape, Qt::NoModifier, {"pbCancelarClick"}, {}},
        {Qt::Key_F2, Qt::NoModifier, {"BuscarDatosDBEdit Edit1"}, {}},
        {Qt::Key_F10, Qt::NoModifier, {"Resumen"}, {}},  // the disabled item with F10 is passed over
        {Qt::Key_B, Qt::ControlModifier, {"BusquedaEspecial"}, {}},
        {Qt::Key_D, Qt::ControlModifier, {"Documentacion DocumentacionElectronica1"}, {}},
        {Qt::Key_Z, Qt::ControlModifier, {}, {"VisualizarCamposRegistro"}},
        {Qt::Key_A, Qt::ControlModifier, {}, {"VisualizarHistorialRegistroAccesos"}},
        {Qt::Key_M, Qt::ControlModifier, {}, {"AccesoMensajeriaInterna"}},
        // The modifiers must match as a whole.
        {Qt::Key_F5, Qt::ShiftModifier, {}, {}},
        {Qt::Key_F6, Qt::ControlModifier, {}, {}},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, {}, {}},
        {Qt::Key_Escape, Qt::ShiftModifier, {}, {}},
    };
    w.conUnRegistro();
    for (const Case& c : cases) {
        w.log.clear();
        servicios.llamadas.clear();
        w.Edit1->setFocus();
        pulsar(c.key, c.mods);
        EXPECT_EQ(w.log, c.window) << QKeySequence(c.key | c.mods).toString().toStdString();
        EXPECT_EQ(servicios.llamadas, c.services) << QKeySequence(c.key | c.mods).toString().toStdString();
    }
}

// The keys that reach the control they were pressed in (a modifier pressed
// with them is a key of its own).
struct TeclasRecibidas : QObject {
    QList<int> teclas;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress)
            teclas << static_cast<QKeyEvent*>(e)->key();
        return false;
    }
};

// A key a row acted on does not go on to the control as well; one no row
// acted on does, and so does Esc (it also closes the cell or dialog).
// Without a record in the window (no table, or a table without rows, as the
// SQL console before a statement was run) the list of fields and the access
// history have nothing to show: Ctrl+Z and Ctrl+A stay the edit's undo and
// select all.
TEST_F(Keyboard, AKeyARowActedOnDoesNotReachTheControl)
{
    TeclasRecibidas recibidas;
    w.Edit1->installEventFilter(&recibidas);
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        bool conRegistro;  // the window shows a record
        bool llega;        // the key reaches the edit
        bool tablaVacia = false;  // without a record, the table is there with no rows
    } cases[] = {
        {Qt::Key_Z, ctrl, true, false},
        {Qt::Key_A, ctrl, true, false},
        {Qt::Key_Plus, ctrl | Qt::KeypadModifier, true, false},
        {Qt::Key_Plus, ctrl | Qt::KeypadModifier, false, false},
        {Qt::Key_M, ctrl, true, false},
        {Qt::Key_B, ctrl, true, false},
        {Qt::Key_D, ctrl, true, false},
        {Qt::Key_T, ctrl, true, false},
        {Qt::Key_F2, Qt::NoModifier, true, false},
        {Qt::Key_F5, Qt::NoModifier, true, false},
        {Qt::Key_Escape, Qt::NoModifier, true, true},
        {Qt::Key_L, ctrl, true, true},  // the font is for grids and memos
        {Qt::Key_Z, ctrl | Qt::ShiftModifier, true, true},
        {Qt::Key_A, Qt::NoModifier, true, true},
        {Qt::Key_Z, ctrl, false, true},
        {Qt::Key_A, ctrl, false, true},
        {Qt::Key_Z, ctrl, false, true, true},
        {Qt::Key_A, ctrl, false, true, true},
    };
    auto* fuente = w.findChild<TDataSource*>("DataSource1");
    auto* vacia = new TClientDataSet(&w);
    auto* campo = new TStringField(vacia);
    campo->SetFieldName("Codigo");
    campo->SetDataSet(vacia);
    vacia->CreateDataSet();
    w.conUnRegistro();
    for (const Case& c : cases) {
        const std::string caso = QKeySequence(c.key | c.mods).toString().toStdString()
                                 + (c.conRegistro ? "" : c.tablaVacia ? " on a table without rows" : " without a record");
        fuente->SetDataSet(c.conRegistro ? w.Datos : c.tablaVacia ? vacia : nullptr);
        w.Edit1->setFocus();
        w.Edit1->setText("Ana");
        recibidas.teclas.clear();
        pulsar(c.key, c.mods);
        EXPECT_EQ(recibidas.teclas.contains(c.key), c.llega) << caso;
        if (!c.llega) {
            EXPECT_EQ(s(w.Edit1->text()), "Ana") << caso;
        }
    }
    fuente->SetDataSet(w.Datos);
    // Ctrl+Z undoes what was typed only when it is not the list of fields.
    w.Edit1->setFocus();
    w.Edit1->setText("Ana");
    QTest::keyClicks(w.Edit1, "X");
    pulsar(Qt::Key_Z, ctrl);
    EXPECT_EQ(s(w.Edit1->text()), "AnaX");
    fuente->SetDataSet(nullptr);
    pulsar(Qt::Key_Z, ctrl);
    EXPECT_EQ(s(w.Edit1->text()), "Ana");
    fuente->SetDataSet(w.Datos);
    // A record whose history shows nothing (no access log kept): Ctrl+A is
    // the edit's select all.
    servicios.historialMostrado = false;
    pulsar(Qt::Key_A, ctrl);
    QTest::keyClicks(w.Edit1, "X");
    EXPECT_EQ(s(w.Edit1->text()), "X");
}

TEST_F(Keyboard, EscapeWithAnyModifiersSetsTheCancelFlag)
{
    for (Qt::KeyboardModifiers m : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        f.form->CancelarProceso = false;
        pulsar(Qt::Key_Escape, m);
        EXPECT_TRUE(f.form->CancelarProceso);
    }
}

TEST_F(Keyboard, CtrlF5TogglesAddingWithDuplication)
{
    pulsar(Qt::Key_F5, Qt::ControlModifier);
    EXPECT_TRUE(w.Agregar->isChecked());
    EXPECT_EQ(s(w.Agregar->text()), "&Agregar con Duplicación");
    pulsar(Qt::Key_F5, Qt::ControlModifier);
    EXPECT_FALSE(w.Agregar->isChecked());
    EXPECT_EQ(s(w.Agregar->text()), "&Agregar");
    pulsar(Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(w.Agregar->isChecked());
}

TEST_F(Keyboard, F3FocusesTheAcceptButton)
{
    pulsar(Qt::Key_F3);
    EXPECT_EQ(QApplication::focusWidget(), w.pbAceptar);
}

TEST_F(Keyboard, EnterMovesToTheNextControlExceptInAMemoOrOnAButton)
{
    pulsar(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w.Edit2);
    // The button keeps Enter (a dialog's buttons press on it).
    w.pbAceptar->setFocus();
    pulsar(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w.pbAceptar);
    w.Memo1->setFocus();
    QTest::keyClicks(w.Memo1, "uno");
    pulsar(Qt::Key_Return);
    QTest::keyClicks(w.Memo1, "dos");
    EXPECT_EQ(QApplication::focusWidget(), w.Memo1);
    EXPECT_EQ(s(w.Memo1->toPlainText()), "uno\ndos");
}

TEST_F(Keyboard, TheKeypadDecimalKeyTypesTheDecimalComma)
{
    QTest::keyClicks(w.Edit1, "12");
    QTest::keyClick(w.Edit1, Qt::Key_Period, Qt::KeypadModifier);
    QTest::keyClicks(w.Edit1, "5");
    EXPECT_EQ(s(w.Edit1->text()), "12,5");
    // The point of the main keyboard stays a point.
    QTest::keyClicks(w.Edit1, ".");
    EXPECT_EQ(s(w.Edit1->text()), "12,5.");
    // With the user's switch on, the keypad types its point.
    f.form->DesactivarPuntoPorComaDecimal = true;
    w.Edit1->clear();
    QTest::keyClick(w.Edit1, Qt::Key_Period, Qt::KeypadModifier);
    EXPECT_EQ(s(w.Edit1->text()), ".");
}

TEST_F(Keyboard, TheKeypadDecimalKeyTypesAColonInHourFields)
{
    auto* hora = new TDBEdit(&w);
    hora->SetDataSource(w.findChild<TDataSource*>("DataSource1"));
    hora->SetDataField("HoraInicio");
    auto* codigo = new TDBEdit(&w);
    codigo->SetDataSource(w.findChild<TDataSource*>("DataSource1"));
    codigo->SetDataField("Codigo");
    struct Case {
        TDBEdit* edit;
        bool interruptor;
        char esperado;
    } cases[] = {{hora, false, ':'}, {hora, true, ':'}, {codigo, false, ','}, {codigo, true, '.'}};
    hora->show();
    codigo->show();
    for (const Case& c : cases) {
        c.edit->setFocus();
        f.form->DesactivarPuntoPorComaDecimal = c.interruptor;
        QChar tecla('.');
        f.form->FormKeyPressStandard(&w, tecla, true);
        EXPECT_EQ(tecla, QChar(c.esperado)) << s(c.edit->DataField()) << c.interruptor;
    }
}

TEST_F(Keyboard, CtrlTAppendsTheTextBlockOfTheCodeTyped)
{
    servicios.textos["SAL"] = "Saludos cordiales.";
    w.Memo1->setFocus();
    w.Memo1->setPlainText("SAL");
    pulsar(Qt::Key_T, Qt::ControlModifier);
    // The memo keeps its lines apart by its own line breaks.
    EXPECT_EQ(s(w.Memo1->toPlainText()), "SAL\nSaludos cordiales.");
    // An unknown code changes nothing.
    w.Edit1->setFocus();
    w.Edit1->setText("XYZ");
    pulsar(Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(s(w.Edit1->text()), "XYZ");
}

TEST_F(Keyboard, TheTypedKeysBufferKeepsTheLastWord)
{
    f.form->BufferFormKeyDown.clear();
    QTest::keyClicks(w.Edit1, "ab1");
    pulsar(Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(f.form->BufferFormKeyDown.endsWith("AB1|")) << s(f.form->BufferFormKeyDown);
    const QStringList partes = f.form->BufferFormKeyDown.split('|');
    EXPECT_EQ(s(partes[partes.size() - 2]), "AB1");
}

// The print-form window opens from a lookup box of print forms, for a user
// who may open it, on the form the box shows.
struct VentanasImpresos : VentanasEnMemoria {
    bool permitido = true;
    QStringList preguntas;
    QStringList abiertos;
    bool AccesoProgramaAutorizado(const QString&, const QString& titulo, const QString&) override
    {
        preguntas << titulo;
        return permitido;
    }
    void AbrirConfiguracionImpresos(const QString& codigo) override { abiertos << codigo; }
};

TEST_F(Keyboard, CtrlPOnAPrintFormLookupOpensThePrintFormWindowOnItsForm)
{
    VentanasImpresos impresos;
    ScopedSeam<ServiciosVentanas> usarImpresos{impresos};
    auto* caja = new TDBLookupComboBox(&w);
    caja->addItem(QStringLiteral("Factura"), QStringLiteral("5"));
    caja->setCurrentIndex(0);
    caja->show();
    struct Case {
        const char* nombre;
        bool permitido;
        Qt::KeyboardModifiers mods;
        int abiertos;
    };
    const Case cases[] = {
        {"EditFormatoImpreso", true, Qt::ControlModifier, 1},
        {"EditFormatoImpreso", false, Qt::ControlModifier, 0},
        {"EditFormatoImpreso", true, Qt::ControlModifier | Qt::ShiftModifier, 0},
        {"EditOtroFormato", true, Qt::ControlModifier, 0},
    };
    for (const Case& c : cases) {
        impresos.abiertos.clear();
        impresos.permitido = c.permitido;
        caja->setObjectName(QString::fromLatin1(c.nombre));
        caja->setFocus();
        QApplication::processEvents();
        pulsar(Qt::Key_P, c.mods);
        EXPECT_EQ(impresos.abiertos.size(), c.abiertos) << c.nombre;
        if (c.abiertos) {
            EXPECT_EQ(impresos.abiertos.first(), QStringLiteral("5"));
        }
    }
    EXPECT_EQ(impresos.preguntas.value(0), QStringLiteral("Configuración de Impresos"));
    impresos.abiertos.clear();
    w.Edit1->setFocus();
    pulsar(Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(impresos.abiertos.isEmpty()) << "only on a lookup box";
}

// The record tools the grid keys reach, and the calculator, recorded.
struct HerramientasTeclado : VentanasEnMemoria {
    QStringList pedidos;
    QFont fuenteElegida;
    void InicializaCampoControl(QWidget* c) override { pedidos << "Inicializa " + c->objectName(); }
    bool DialogoFuente(QFont& fuente) override
    {
        pedidos << "Fuente";
        if (fuenteElegida.family().isEmpty())
            return false;
        fuente = fuenteElegida;
        return true;
    }
};
struct RegistrosTeclado : ServiciosRegistros {
    QStringList pedidos;
    void DuplicarValorUltimoRegistro(TDataSet*, const QString& campo) override { pedidos << "Duplicar " + campo; }
};
struct CalculadoraDoble : VentanasDialogos {
    QList<double> valores;
    double Calculadora(double v) override
    {
        valores << v;
        return v * 2;
    }
};

class KeyboardOnAGrid : public Keyboard {
protected:
    void SetUp() override
    {
        Keyboard::SetUp();
        grid = new TDBGrid(&w);
        grid->setObjectName("DBGrid1");
        grid->SetDataSource(w.findChild<TDataSource*>("DataSource1"));
        QObject::connect(grid, &QAbstractItemView::doubleClicked, &w, &TfTECLAS::DBGrid1DblClick);
        grid->show();
        w.Datos->Append();
        w.Datos->FieldByName("Codigo")->SetAsString("A");
        w.Datos->FieldByName("Importe")->SetAsFloat(10);
        w.Datos->Post();
    }
    // Focuses the grid on a column of the record.
    void en(const char* campo)
    {
        grid->setFocus();
        for (int i = 0; i < grid->Columns().Count(); ++i)
            if (grid->Columns().Items(i)->FieldName == QLatin1String(campo))
                grid->SetSelectedIndex(i);
        QApplication::processEvents();
    }
    HerramientasTeclado herramientas;
    ScopedSeam<ServiciosVentanas> usarHerramientas{herramientas};
    RegistrosTeclado registros;
    ScopedSeam<ServiciosRegistros> usarRegistros{registros};
    CalculadoraDoble calculadora;
    ScopedSeam<VentanasDialogos> usarCalculadora{calculadora};
    TDBGrid* grid = nullptr;
};

// Shift+F5 copies the last record's value only into a record being edited;
// Ctrl+I initialises the focused control's field; the modifiers must match.
TEST_F(KeyboardOnAGrid, ShiftF5AndCtrlIReachTheRecordTools)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        bool editar;
        QStringList registros, herramientas;
    } cases[] = {
        {Qt::Key_F5, Qt::ShiftModifier, true, {"Duplicar Codigo"}, {}},
        {Qt::Key_F5, Qt::ShiftModifier, false, {}, {}},
        {Qt::Key_F5, Qt::ShiftModifier | Qt::ControlModifier, true, {}, {}},
        {Qt::Key_I, Qt::ControlModifier, false, {}, {"Inicializa DBGrid1"}},
        {Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier, false, {}, {}},
    };
    for (const Case& c : cases) {
        registros.pedidos.clear();
        herramientas.pedidos.clear();
        en("Codigo");
        if (c.editar)
            w.Datos->Edit();
        pulsar(c.key, c.mods);
        if (w.Datos->State() != TDataSetState::dsBrowse)
            w.Datos->Cancel();
        const std::string caso = QKeySequence(c.key | c.mods).toString().toStdString() + (c.editar ? " editing" : "");
        EXPECT_EQ(registros.pedidos, c.registros) << caso;
        EXPECT_EQ(herramientas.pedidos, c.herramientas) << caso;
    }
}

// F2 on a number field puts the calculator's result into it; on any other
// field, or in a read-only grid, the grid's own double click runs.
TEST_F(KeyboardOnAGrid, F2OpensTheCalculatorOnNumbersAndTheSearchElsewhere)
{
    en("Importe");
    pulsar(Qt::Key_F2);
    EXPECT_EQ(calculadora.valores, QList<double>{10});
    EXPECT_EQ(w.Datos->State(), TDataSetState::dsEdit);
    EXPECT_EQ(w.Datos->FieldByName("Importe")->AsFloat(), 20);
    EXPECT_TRUE(w.log.isEmpty());
    w.Datos->Post();

    en("Codigo");
    pulsar(Qt::Key_F2);
    grid->SetReadOnly(true);
    en("Importe");
    pulsar(Qt::Key_F2);
    EXPECT_EQ(w.log, QStringList({"DBGrid1DblClick", "DBGrid1DblClick"}));
    EXPECT_EQ(calculadora.valores.size(), 1);
}

TEST_F(KeyboardOnAGrid, F2OnARecordThatCannotBeEditedWarns)
{
    w.Datos->SetReadOnly(true);
    en("Importe");
    pulsar(Qt::Key_F2);
    ASSERT_EQ(f.user.messages.size(), 1u);
    EXPECT_EQ(s(f.user.messages[0].text), "El registro está siendo bloqueado por otro usuario");
    EXPECT_TRUE(calculadora.valores.isEmpty());
}

// Ctrl+T in a grid cell: the block of the word typed last goes below what
// the cell holds; an empty cell takes the block alone.
TEST_F(KeyboardOnAGrid, CtrlTPutsTheTextBlockBelowTheCellsText)
{
    herramientas.textos["SAL"] = "Saludos cordiales.";
    struct Case {
        const char* antes;
        const char* despues;
    } cases[] = {{"Primera nota", "Primera nota\r\nSaludos cordiales."}, {"", "Saludos cordiales."}};
    for (const Case& c : cases) {
        w.Datos->Edit();
        w.Datos->FieldByName("Codigo")->SetAsString(c.antes);
        w.Datos->Post();
        w.Edit1->setFocus();
        QTest::keyClicks(w.Edit1, "sal");
        en("Codigo");
        pulsar(Qt::Key_T, Qt::ControlModifier);
        EXPECT_EQ(w.Datos->State(), TDataSetState::dsEdit) << c.antes;
        EXPECT_EQ(s(w.Datos->FieldByName("Codigo")->AsString()), c.despues) << c.antes;
        w.Datos->Post();
    }
    EXPECT_TRUE(f.user.messages.empty());
}

// Ctrl+L: the chosen font becomes the grid's and its titles'; a cancelled
// dialog changes nothing, and a plain edit is not offered the dialog.
TEST_F(KeyboardOnAGrid, CtrlLChangesTheGridsFont)
{
    const QFont antes = grid->font();
    en("Codigo");
    pulsar(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(grid->font(), antes);
    herramientas.fuenteElegida = QFont("DejaVu Sans Mono", 14);
    pulsar(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(grid->font().family(), "DejaVu Sans Mono");
    EXPECT_EQ(grid->horizontalHeader()->font().pointSize(), 14);
    w.Edit1->setFocus();
    pulsar(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(herramientas.pedidos, QStringList({"Fuente", "Fuente"}));
}

// Ctrl+Q: a field whose navigation entry is "NIL" is not followed, not even
// to the entry for the field in any table; a window class nobody registered
// is no access either.
TEST_F(KeyboardOnAGrid, CtrlQWithoutANavigableEntryTellsThereIsNoAccess)
{
    struct Case {
        const char* lista;
    } cases[] = {{"*.Codigo=NIL"}, {""}, {"*.Codigo=TfNADIE:Codigo"}};
    for (const Case& c : cases) {
        f.user.messages.clear();
        f.form->ListaProgramasClavesForaneas.SetText(QString::fromLatin1(c.lista));
        en("Codigo");
        pulsar(Qt::Key_Q, Qt::ControlModifier);
        ASSERT_EQ(f.user.messages.size(), 1u) << c.lista;
        EXPECT_EQ(s(f.user.messages[0].text), "No hay acceso al registro solicitado desde este contexto") << c.lista;
        EXPECT_TRUE(w.isVisible());
    }
}

TEST(PredefinedText, JoinsBelowTheCurrentText)
{
    struct Case {
        const char* texto;
        const char* actual;
        const char* esperado;
    } cases[] = {
        {"", "  actual ", "  actual "},
        {"bloque", "", "bloque"},
        {"bloque\r\n", "actual", "actual\r\nbloque"},
        {" bloque ", "", "bloque"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s(TfGENEINIC::AgregarTextoPredefinido(c.texto, c.actual)), c.esperado) << c.texto << "|" << c.actual;
}

}  // namespace

#include "KeyboardTest.moc"
