// The standard maintenance windows: the bonus tables of a category, the
// incidence, category and text masters; keys, checks, line numbers and
// deletions, on both backends.
#include "bonus/TfGENEMTEX.h"
#include "bonus/TfNOMICATE.h"
#include "bonus/TfPRESHORA.h"
#include "bonus/TfPRESINCI.h"
#include "bonus/TfPRIMTABL.h"
#include "components/QZLTable.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/dialogs/TfGENEBIRR.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/ServiciosMantenimiento.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/framework/VentanasRegistro.h"
#include "genew/records/TfGENEDOCE.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Seam.h"
#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"
#include "platform/data/DBControls.h"
#include "tests/bonus/BonusFixture.h"
#include "tests/genew/records/EleccionBusqueda.h"
#include "tests/support/LogCapturado.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTreeWidget>

namespace {

using namespace bonustest;

class MastersTest : public BonusTest {
protected:
    // Adds a row of the bonus tables window and posts it.
    void agregarFila(TfPRIMTABL& v, double ahorro)
    {
        v.AgregarClick();
        ASSERT_EQ(v.Table1->State(), dsInsert);
        v.Table1->FieldByName("PorcentajeAhorro")->SetAsFloat(ahorro);
        v.pbConformeClick();
        procesarEventos();
    }
    // Leaves the key column of the window's grid.
    bool salirClave(TfMantenimientoStd& v) { return v.DBGrid1ColExit(v.ColumnaClave()); }
};

// A user at a grid master's grid: keys go where the focus is, clicks land on
// a column of the current row.
struct UsuarioEnRejilla {
    TfMantenimientoStd& v;
    QWidget* enFoco() const { return QApplication::focusWidget() ? QApplication::focusWidget() : v.DBGrid1; }
    void clic(int columna) const
    {
        const QModelIndex i = v.DBGrid1->model()->index(v.DBGrid1->currentIndex().row(), columna);
        QTest::mouseClick(v.DBGrid1->viewport(), Qt::LeftButton, {}, v.DBGrid1->visualRect(i).center());
        QCoreApplication::processEvents();
    }
    void teclear(const QString& texto) const
    {
        for (QChar letra : texto)
            QTest::keyClicks(enFoco(), QString(letra));
        QCoreApplication::processEvents();
    }
};

TEST_P(MastersTest, BonusTableLinesAreNumberedPerCategoryAndNeverRenumbered)
{
    run("INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (1, 'Oficial')");
    run("INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (2, 'Peón')");
    run("INSERT INTO TPRIMA (CodigoCategoria, Linea, PorcentajeAhorro) VALUES (2, 1, 50)");
    TfPRIMTABL v;
    EXPECT_EQ(s(v.windowTitle()), "Maestro de Tablas de Prima");
    // The selector starts on the first category and the table shows only its rows.
    EXPECT_EQ(v.CodigoRango().toInt(), 1);
    EXPECT_TRUE(v.Table1->IsEmpty());

    for (double ahorro : {0.0, 10.0, 20.0})
        agregarFila(v, ahorro);
    // The window is ready for the next row.
    EXPECT_EQ(v.Table1->State(), dsInsert);
    v.pbCancelarClick();
    EXPECT_EQ(s(sql("SELECT CodigoCategoria, Linea FROM TPRIMA WHERE CodigoCategoria = 1 ORDER BY Linea")),
              "1|1\r\n1|2\r\n1|3");

    ASSERT_TRUE(v.Table1->FindKey({1, 2}));
    user().answer("C", "SI");
    v.Eliminar1Click();
    EXPECT_EQ(mensajes(), QStringList{"C: ¿ Está seguro de querer eliminar el registro ?"});
    agregarFila(v, 30);
    v.pbCancelarClick();
    EXPECT_EQ(s(sql("SELECT Linea FROM TPRIMA WHERE CodigoCategoria = 1 ORDER BY Linea")), "1\r\n3\r\n4");

    // Another category shows only its own rows and numbers on from its own.
    v.ElegirCategoria(2);
    EXPECT_EQ(v.Table1->RecordCount(), 1);
    agregarFila(v, 60);
    v.pbCancelarClick();
    EXPECT_EQ(s(sql("SELECT Linea FROM TPRIMA WHERE CodigoCategoria = 2 ORDER BY Linea")), "1\r\n2");

    // "NO" keeps the row.
    user().answer("C", "NO");
    v.Eliminar1Click();
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM TPRIMA")), "5");
    EXPECT_TRUE(v.Table1->Active());
}

// Rows typed in the grid one after another, as a user enters a bonus table:
// Enter at the last column keeps the row and opens the next; a new row left
// untouched is not saved; deletions leave the grid showing what is stored.
TEST_P(MastersTest, BonusTableRowsTypedInTheGridAreKeptAndDeletionsLeaveTheRestShown)
{
    run("INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (1, 'Oficial')");
    TfPRIMTABL v;
    mostrar(v, {600, 400});
    auto enFoco = [&] { return QApplication::focusWidget() ? QApplication::focusWidget() : v.DBGrid1; };
    auto teclear = [&](const QString& texto) {
        for (QChar letra : texto)
            QTest::keyClicks(enFoco(), QString(letra));
    };
    QTest::mouseClick(v.pbAgregar, Qt::LeftButton);
    procesarEventos();
    for (const char* fila : {"0|60|0", "10|80|1", "20|100|2"}) {
        SCOPED_TRACE(fila);
        ASSERT_EQ(v.Table1->State(), dsInsert);
        ASSERT_EQ(v.DBGrid1->SelectedIndex(), 0);
        for (const QString& valor : QString(fila).split('|')) {
            teclear(valor);
            QTest::keyClick(enFoco(), Qt::Key_Return);
            procesarEventos();
        }
    }
    EXPECT_EQ(mensajes(), QStringList());
    EXPECT_EQ(s(sql("SELECT Linea, PorcentajeAhorro, Actividad, ImporteHora FROM TPRIMA ORDER BY Linea")),
              "1|0|60|0\r\n2|10|80|1\r\n3|20|100|2");
    // The fourth row is open and untouched: "Conforme" does not store it.
    ASSERT_EQ(v.Table1->State(), dsInsert);
    v.pbConformeClick();
    procesarEventos();
    EXPECT_EQ(mensajes(), QStringList{"A: ¡ No hay datos que grabar en la línea !"});
    EXPECT_EQ(v.Table1->State(), dsBrowse);
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM TPRIMA")), "3");

    for (int i = 4; i <= 8; ++i)
        run(QString("INSERT INTO TPRIMA (CodigoCategoria, Linea, PorcentajeAhorro) VALUES (1, %1, %2)").arg(i).arg(i * 10));
    v.pbRefrescarClick();
    procesarEventos();
    // F6 on rows here and there: the grid shows every row still stored.
    for (int linea : {2, 8, 5, 1, 7}) {
        SCOPED_TRACE(linea);
        ASSERT_TRUE(v.Table1->Locate("Linea", linea));
        user().answer("C", "SI");
        QTest::keyClick(v.DBGrid1, Qt::Key_F6);
        procesarEventos();
        EXPECT_EQ(mensajes(), QStringList{"C: ¿ Está seguro de querer eliminar el registro ?"});
        QStringList vistas;
        for (int fila = 0; fila < v.DBGrid1->model()->rowCount(); ++fila)
            vistas << v.DBGrid1->model()->index(fila, 0).data().toString();
        QStringList guardadas;
        for (const QString& l : sql("SELECT PorcentajeAhorro FROM TPRIMA ORDER BY Linea").split("\r\n"))
            guardadas << l;
        EXPECT_EQ(vistas, guardadas);
    }
}

TEST_P(MastersTest, WithoutCategoriesNoBonusRowCanBeAdded)
{
    TfPRIMTABL v;
    v.AgregarClick();
    EXPECT_EQ(v.Table1->State(), dsBrowse);
    EXPECT_EQ(mensajes(), QStringList{"A: No se pueden añadir registros"});
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM TPRIMA")), "0");
}

// A category added in the category master while the bonus tables are open
// is in the selector when its list opens, and the chosen one stays chosen.
TEST_P(MastersTest, TheBonusTableSelectorListsCategoriesAddedLater)
{
    run("INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (1, 'Oficial')");
    TfPRIMTABL v;
    v.show();
    ASSERT_EQ(v.EditRango->count(), 1);
    TfNOMICATE categorias;
    categorias.AgregarClick();
    categorias.Table1->FieldByName("Codigo")->SetAsInteger(2);
    categorias.Table1->FieldByName("Descripcion")->SetAsString("Peón");
    categorias.pbConformeClick();
    categorias.pbCancelarClick();
    procesarEventos();

    v.EditRango->showPopup();
    procesarEventos();
    EXPECT_EQ(v.EditRango->count(), 2);
    EXPECT_GE(v.EditRango->findData(2), 0);
    EXPECT_EQ(v.CodigoRango().toInt(), 1);
    v.EditRango->hidePopup();
    v.ElegirCategoria(2);
    agregarFila(v, 15);
    v.pbCancelarClick();
    EXPECT_EQ(s(sql("SELECT CodigoCategoria, Linea FROM TPRIMA")), "2|1");
    EXPECT_EQ(mensajes(), QStringList());
}

// F11 finds a row of another category: the selector follows it. The search
// key in the selector chooses a category.
TEST_P(MastersTest, TheBonusTableSearchFollowsTheCategoryOfTheRowFound)
{
    run("INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (1, 'Oficial')");
    run("INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (2, 'Peón')");
    run("INSERT INTO TPRIMA (CodigoCategoria, Linea, PorcentajeAhorro) VALUES (1, 1, 10)");
    run("INSERT INTO TPRIMA (CodigoCategoria, Linea, PorcentajeAhorro) VALUES (2, 4, 40)");
    TfPRIMTABL v;
    v.show();
    ASSERT_EQ(v.CodigoRango().toInt(), 1);
    BusquedaVista vista;
    user().dialog(ElegirEnBusqueda("2", &vista));
    v.Buscar1->trigger();
    EXPECT_EQ(s(vista.Tabla), "TPRIMA");
    EXPECT_EQ(v.CodigoRango().toInt(), 2);
    EXPECT_EQ(s(v.EditRango->currentText()), "Peón");
    EXPECT_EQ(v.Table1->FieldByName("Linea")->AsInteger(), 4);
    EXPECT_EQ(v.Table1->RecordCount(), 1);

    v.EditRango->setFocus();
    user().dialog(ElegirEnBusqueda("1", &vista));
    v.BuscarDatosDBEdit();
    EXPECT_EQ(s(vista.Tabla), "CATEGORI");
    EXPECT_EQ(v.CodigoRango().toInt(), 1);
    EXPECT_EQ(v.Table1->FieldByName("Linea")->AsInteger(), 1);
    EXPECT_TRUE(mensajes().isEmpty()) << s(mensajes().join("\n"));
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

TEST_P(MastersTest, SmallIntegerKeysAreRefusedOutsideOneTo9999)
{
    run("INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (1, 'Oficial')");
    TfPRESINCI incidencias;
    TfNOMICATE categorias;
    TfPRIMTABL tablas;
    struct Case {
        TfMantenimientoStd* ventana;
        int codigo;
        bool aceptado;
    };
    const Case cases[] = {
        {&incidencias, 0, false}, {&incidencias, 10000, false}, {&incidencias, 1, true}, {&incidencias, 9999, true},
        {&categorias, 0, false},  {&categorias, 10000, false},  {&categorias, 5, true},  {&tablas, 0, false},
        {&tablas, 10000, false},  {&tablas, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(s(c.ventana->objectName()) + " " + std::to_string(c.codigo));
        c.ventana->AgregarClick();
        ASSERT_EQ(c.ventana->Table1->State(), dsInsert);
        c.ventana->Table1->FieldByName(c.ventana->CampoClave)->SetAsInteger(c.codigo);
        const bool columna = c.ventana->ColumnaClave() >= 0;
        EXPECT_EQ(c.ventana->DBGrid1ColExit(columna ? c.ventana->ColumnaClave() : 0), c.aceptado);
        EXPECT_EQ(mensajes(),
                  c.aceptado ? QStringList() : QStringList{"A: ¡ El valor debe estar entre 1 y 9999 !"});
        c.ventana->pbCancelarClick();
    }
}

TEST_P(MastersTest, TheIncidenceMasterChecksKeysAndPickListsAndDefaultsImputableToNo)
{
    run("INSERT INTO INCIDENC (Codigo, Descripcion, Imputable, Tipo) VALUES (3, 'Médico', 'SI', 'Presencia')");
    TfPRESINCI v;
    EXPECT_EQ(s(v.windowTitle()), "Maestro de Incidencias");

    // An existing code in a new row.
    v.AgregarClick();
    EXPECT_EQ(s(v.Table1->FieldByName("Imputable")->AsString()), "NO");
    v.Table1->FieldByName("Codigo")->SetAsInteger(3);
    EXPECT_FALSE(salirClave(v));
    EXPECT_EQ(mensajes(), QStringList{"A: ¡ Ya existe el registro !"});
    // An empty key discards the row.
    v.Table1->FieldByName("Codigo")->Clear();
    EXPECT_FALSE(salirClave(v));
    EXPECT_EQ(v.Table1->State(), dsBrowse);
    EXPECT_EQ(v.Table1->RecordCount(), 1);

    // Pick lists compare the exact text.
    v.AgregarClick();
    v.Table1->FieldByName("Codigo")->SetAsInteger(4);
    ASSERT_TRUE(salirClave(v));
    v.Table1->FieldByName("Imputable")->SetAsString("si");
    v.DBGrid1->SetSelectedIndex(2);
    EXPECT_FALSE(v.DBGrid1ColExit(2));
    EXPECT_EQ(mensajes(), QStringList{"A: ¡ El valor \"si\" de la columna \"Imputable\" no es correcto !"});
    v.pbConformeClick();
    EXPECT_EQ(mensajes(), QStringList{"A: ¡ El valor \"si\" de la columna \"Imputable\" no es correcto !"});
    v.Table1->FieldByName("Imputable")->SetAsString("SI");
    v.Table1->FieldByName("Tipo")->SetAsString("Fabricacion");
    v.pbConformeClick();
    procesarEventos();
    EXPECT_EQ(s(sql("SELECT Codigo, Imputable, Tipo FROM INCIDENC ORDER BY Codigo")),
              "3|SI|Presencia\r\n4|SI|Fabricacion");
    // After confirming, the grid waits for the next row at its first column.
    EXPECT_EQ(v.Table1->State(), dsInsert);
    EXPECT_EQ(v.DBGrid1->SelectedIndex(), 0);
    v.pbCancelarClick();

    // Adding with duplication copies the remembered incidence, then "NO".
    ASSERT_TRUE(v.Table1->FindKey({4}));
    v.Agregar1->setText("&Agregar con Duplicación");
    v.AgregarClick();
    EXPECT_EQ(s(v.PosicionRegistroDuplicacion), "4;");
    EXPECT_EQ(s(v.Table1->FieldByName("Tipo")->AsString()), "Fabricacion");
    EXPECT_EQ(s(v.Table1->FieldByName("Imputable")->AsString()), "NO");
    EXPECT_TRUE(v.Table1->FieldByName("Codigo")->IsNull());
    v.pbCancelarClick();
}

TEST_P(MastersTest, TheKeyOfAStoredRecordCannotBeEditedAndCtrlDelWaitsForThePendingEdit)
{
    run("INSERT INTO INCIDENC (Codigo, Descripcion, Imputable) VALUES (3, 'Médico', 'SI')");
    TfPRESINCI v;
    v.DBGrid1->SetSelectedIndex(0);
    EXPECT_ANY_THROW(v.Table1->Edit());
    EXPECT_EQ(mensajes(), QStringList{"A: ¡ No se puede modificar la clave del registro !"});
    EXPECT_EQ(v.Table1->State(), dsBrowse);

    v.DBGrid1->SetSelectedIndex(1);
    v.Table1->Edit();
    QKeyEvent ctrlDel(QEvent::KeyPress, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(v.DBGrid1KeyDown(&ctrlDel));
    EXPECT_TRUE(mensajes().isEmpty());
    v.pbCancelarClick();
    user().answer("C", "SI");
    EXPECT_TRUE(v.DBGrid1KeyDown(&ctrlDel));
    EXPECT_EQ(mensajes(), QStringList{"C: ¿ Está seguro de querer eliminar la linea ?"});
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM INCIDENC")), "0");
}

// A master keyed by a code and a date, as the calendars are.
class MaestroFechas : public TfMantenimientoStd {
public:
    MaestroFechas()
    {
        setObjectName(QStringLiteral("fPRUEFECH"));
        Construir(QStringLiteral("Calendario"), QStringLiteral("CALENDAR"),
                  {{QStringLiteral("Código"), QStringLiteral("Codigo"), 60, {}},
                   {QStringLiteral("Fecha"), QStringLiteral("Fecha"), 90, {}}});
        CampoClave = QStringLiteral("Fecha");
        if (fGENEINIC)
            fGENEINIC->AbrirTablasForm(this);
        ActivarModoEdicion();
    }
};

// A date with a time of day is the same key only to the millisecond: a
// quarter of a second later is another record.
TEST_P(MastersTest, ADateKeyAlreadyStoredIsRefusedWhenTheKeyIsLeft)
{
    run("INSERT INTO CALENDAR (Codigo, Fecha) VALUES (1, '2024-03-16')");
    run("INSERT INTO CALENDAR (Codigo, Fecha) VALUES (2, '2024-03-16 08:30:15')");
    run("INSERT INTO CALENDAR (Codigo, Fecha) VALUES (3, '2024-03-16 08:30:15.250')");
    MaestroFechas v;
    struct Case {
        int codigo, dia, milisegundos;
        bool libre;
    };
    const Case cases[] = {{1, 16, -1, false}, {1, 17, -1, true}, {2, 16, 0, false},
                          {2, 16, 250, true}, {3, 16, 250, false}, {3, 16, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.codigo) + " " + std::to_string(c.dia) + " " + std::to_string(c.milisegundos));
        v.AgregarClick();
        ASSERT_EQ(v.Table1->State(), dsInsert);
        v.Table1->FieldByName("Codigo")->SetAsInteger(c.codigo);
        const TDateTime hora = c.milisegundos < 0 ? TDateTime() : EncodeTime(8, 30, 15, c.milisegundos);
        v.Table1->FieldByName("Fecha")->SetAsDateTime(ComposeDateTime(EncodeDate(2024, 3, c.dia), hora));
        EXPECT_EQ(salirClave(v), c.libre);
        EXPECT_EQ(s(mensajes().join("\n")), c.libre ? "" : "A: ¡ Ya existe el registro !");
        v.pbCancelarClick();
    }
}

// A master over any table, browsed by the index given (its primary one when
// none), as the bonos' window browses them by operator, date and time.
class MaestroPrueba : public TfMantenimientoStd {
public:
    MaestroPrueba(const QString& Tabla, const QStringList& Campos, const QString& Indice)
    {
        setObjectName(QStringLiteral("fPRUEADJU"));
        QList<Columna> columnas;
        for (const QString& c : Campos)
            columnas.append({c, c, 80, {}});
        Construir(Tabla, Tabla, columnas);
        if (fGENEINIC)
            fGENEINIC->AbrirTablasForm(this);
        if (!Indice.isEmpty())
            Table1->SetIndexName(TModuloDatos::IndexNameReal(Table1, Indice));
        ActivarModoEdicion();
    }
};

class AttachmentsTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Each record's responsibility is registered as it is saved.
        StartupSettings().ResponsabilidadDocumentalActivada = true;
        documento = dir.filePath("plano.pdf");
        QFile f(documento);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 plano");
    }
    void TearDown() override
    {
        delete fGENEDOCE;
        StartupSettings().ResponsabilidadDocumentalActivada = false;
        MastersTest::TearDown();
    }
    // What a user attaches to the record the window stands on, marked with
    // `n`: a link and a stored file in its documents window, and, under the
    // key that window files them under, an analysis group, a contact, a
    // relation and extra data. The key is returned.
    QString adjuntar(TfMantenimientoStd& v, const QString& n)
    {
        v.DocumentacionElectronica1->trigger();
        if (!fGENEDOCE) {
            ADD_FAILURE() << "no documents window";
            return QString();
        }
        const QString tabla = fGENEDOCE->NombreTabla, clave = fGENEDOCE->ClaveTabla;
        user().file(documento).answer("P", "doc-" + n);
        fGENEDOCE->pbAgregarClick();
        fGENEDOCE->PageControl->setCurrentWidget(fGENEDOCE->TabSheet2);
        user().file(documento).answer("P", "adj-" + n);
        fGENEDOCE->pbAgregarClick();
        delete fGENEDOCE;
        archivarDatos(tabla, clave, n);
        return clave;
    }
    void archivarDatos(const QString& tabla, const QString& clave, const QString& n)
    {
        bd::Ejecutar("INSERT INTO GRANTAB (NombreTabla, ClaveTabla, GrupoAnalisis) VALUES (?, ?, ?)", {tabla, clave, "G" + n});
        bd::Ejecutar("INSERT INTO CONTACTO (NombreTabla, CodigoTabla, NumeroContacto, Nombre) VALUES (?, ?, ?, ?)",
                     {tabla, clave, n.toInt(), "c-" + n});
        bd::Ejecutar("INSERT INTO RELACION (NombreTablaA, ClaveTablaA, NombreTablaB, ClaveTablaB) VALUES (?, ?, ?, ?)",
                     {"NOTA", n, tabla, clave});
        bd::Ejecutar("INSERT INTO EXTRADATA (FKeyNombreTabla, FKeyClaveRegistro, Nombre) VALUES (?, ?, ?)",
                     {tabla, clave, "e-" + n});
    }
    // What an earlier version filed under a text of a record, marked with
    // `n`: as `adjuntar`, and the responsibility.
    void archivar(const QString& tabla, const QString& clave, const QString& n)
    {
        bd::Ejecutar("INSERT INTO DOCUTRON (NombreTabla, ClaveTabla, Nombre, Ubicacion) VALUES (?, ?, ?, ?)",
                     {tabla, clave, "doc-" + n, documento});
        bd::Ejecutar("INSERT INTO BLOBTAB (NombreTabla, ClaveTabla, IdObjeto, TipoObjeto, Nombre) VALUES (?, ?, ?, ?, ?)",
                     {tabla, clave, n, "PDF", "adj-" + n});
        bd::Ejecutar("INSERT INTO RESPDOC (NombreTabla, ClaveTabla, RealizadoPor) VALUES (?, ?, ?)", {tabla, clave, n.toInt()});
        archivarDatos(tabla, clave, n);
    }
    // The table's rows, every attachment and the responsibility settings go.
    void vaciar(const QString& tabla)
    {
        run("DELETE FROM " + tabla);
        for (const char* t : {"DOCUTRON", "BLOBTAB", "GRANTAB", "CONTACTO", "RELACION", "EXTRADATA", "RESPDOC", "CONFRESP"})
            run(QString("DELETE FROM ") + t);
    }
    // What is attached to records of the table, one text an attachment.
    std::string adjuntos(const QString& tabla)
    {
        const char* const consultas[][2] = {
            {"DOCUTRON", "SELECT Nombre FROM DOCUTRON WHERE NombreTabla = ?"},
            {"BLOBTAB", "SELECT Nombre FROM BLOBTAB WHERE NombreTabla = ?"},
            {"GRANTAB", "SELECT GrupoAnalisis FROM GRANTAB WHERE NombreTabla = ?"},
            {"CONTACTO", "SELECT Nombre FROM CONTACTO WHERE NombreTabla = ?"},
            {"RELACION", "SELECT ClaveTablaA FROM RELACION WHERE NombreTablaB = ?"},
            {"EXTRADATA", "SELECT Nombre FROM EXTRADATA WHERE FKeyNombreTabla = ?"},
            {"RESPDOC", "SELECT ClaveTabla FROM RESPDOC WHERE NombreTabla = ?"},
        };
        QStringList r;
        for (const auto& c : consultas) {
            const db::Result filas = bd::Filas(c[1], {tabla});
            for (const auto& fila : filas.rows)
                r << QString(c[0]) + ":" + bd::TextoDe(fila.value(0)).trimmed();
        }
        return ordenados(r);
    }
    static std::string deRegistros(const QList<QPair<QString, QString>>& registros)
    {
        QStringList r;
        for (const auto& [n, clave] : registros)
            r << QStringList{"BLOBTAB:adj-" + n, "CONTACTO:c-" + n, "DOCUTRON:doc-" + n, "EXTRADATA:e-" + n,
                             "GRANTAB:G" + n,    "RELACION:" + n,   "RESPDOC:" + clave};
        return ordenados(r);
    }
    static std::string ordenados(QStringList l)
    {
        l.sort();
        return s(l.join(", "));
    }
    QString documento;
};

// Two records a quarter of a second apart, two of a schedule keyed by an
// hour field, two lines in a window that browses them by another index, two
// whose keys hold quotes and blanks: each
// has attachments of its own, under the key they were always filed under
// when they hold no fraction of a second; deleting one from its window, as
// a user does, takes all of its attachments and none of the other's.
TEST_P(AttachmentsTest, DeletingARecordFromItsWindowTakesItsAttachmentsAndOnlyThem)
{
    const TDateTime dia = EncodeDate(2024, 3, 16);
    auto fecha = [](TDateTime t) { return VarFromDateTime(t); };
    struct Caso {
        const char* tabla;
        QStringList campos;         // the window's columns, the key first
        QList<QVariantList> filas;  // the two records
        const char* indice;         // the index the window browses by
        QStringList claves;         // the keys their attachments are filed under
        int borrado;                // the record deleted
    };
    const Caso casos[] = {
        {"MARCAPRB", {"CodigoOperario", "Fecha"},
         {{7, fecha(ComposeDateTime(dia, EncodeTime(10, 30, 0, 0)))}, {7, fecha(ComposeDateTime(dia, EncodeTime(10, 30, 0, 250)))}},
         "", {"7|16/03/2024 10:30:00", "7|16/03/2024 10:30:00.250"}, 1},
        {"FRANJAHO", {"NumeroHorario", "DesdeHora"},
         {{1, fecha(EncodeTime(8, 0, 0, 0))}, {1, fecha(EncodeTime(8, 0, 0, 250))}},
         "", {"1|30/12/1899 08:00:00", "1|30/12/1899 08:00:00.250"}, 0},
        {"LINEAPRB", {"NumeroOrden", "NumeroLinea", "Descripcion"}, {{12, 3, "b"}, {12, 4, "a"}}, "Clave2", {"12|3", "12|4"}, 1},
        {"LINEATXT", {"Grupo", "Linea"}, {{1, "l'uno"}, {1, "l'uno 2"}}, "", {"1|l'uno", "1|l'uno 2"}, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tabla);
        run(QString("INSERT INTO CONFRESP (NombreTabla, CamposSolicitados) VALUES ('%1', 'RegistradoPor' + CHAR(13) + "
                    "CHAR(10) + 'FechaRegistro')").arg(c.tabla));
        MaestroPrueba v(c.tabla, c.campos, c.indice);
        auto ir = [&](int i) { return v.Table1->Locate(c.campos.mid(0, 2).join(';'), QVariant(c.filas[i].mid(0, 2))); };
        for (const QVariantList& fila : c.filas) {
            v.AgregarClick();
            ASSERT_EQ(v.Table1->State(), dsInsert);
            for (int k = 0; k < fila.size(); ++k)
                v.Table1->FieldByName(c.campos[k])->SetValue(fila[k]);
            v.pbConformeClick();
            procesarEventos();
            v.pbCancelarClick();
        }
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(ir(i));
            EXPECT_EQ(s(adjuntar(v, QString::number(i + 1))), s(c.claves[i]));
        }
        EXPECT_EQ(adjuntos(c.tabla), deRegistros({{"1", c.claves[0]}, {"2", c.claves[1]}}));
        // Each record's documents window shows its own documents only.
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(ir(i));
            v.DocumentacionElectronica1->trigger();
            ASSERT_TRUE(fGENEDOCE);
            EXPECT_EQ(fGENEDOCE->ListView1->topLevelItemCount(), 1) << i;
            EXPECT_EQ(fGENEDOCE->ListView2->topLevelItemCount(), 1) << i;
            delete fGENEDOCE;
        }

        ASSERT_TRUE(ir(c.borrado));
        mensajes();
        user().answer("C", "SI");
        v.Eliminar1Click();
        EXPECT_EQ(v.Table1->RecordCount(), 1);
        const int queda = 1 - c.borrado;
        EXPECT_EQ(adjuntos(c.tabla), deRegistros({{QString::number(queda + 1), c.claves[queda]}}));
        EXPECT_EQ(mensajes(), QStringList{"C: ¿ Está seguro de querer eliminar el registro ?"});
    }
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// ("A|B", "C") and ("A", "B|C") have one key text, "A|B|C", under which what
// either files is filed: it cannot be told whose each attachment is. Deleting
// one of them, from its window or among the records a multiple deletion
// takes, leaves them all and the log says why; deleting the last record of
// that key text takes them.
TEST_P(AttachmentsTest, DeletingOneOfTwoRecordsOfOneKeyTextLeavesTheirAttachments)
{
    const struct {
        const char* camino;
        bool multiple;
    } caminos[] = {{"Eliminar", false}, {"Eliminación Múltiple", true}};
    for (const auto& c : caminos) {
        SCOPED_TRACE(c.camino);
        vaciar("ENTIDAD");
        run("INSERT INTO CONFRESP (NombreTabla, CamposSolicitados) VALUES ('ENTIDAD', 'RegistradoPor' + CHAR(13) + "
            "CHAR(10) + 'FechaRegistro')");
        MaestroPrueba v("ENTIDAD", {"CodigoEntidad", "CodigoSucursal", "NombreEntidad"}, "");
        for (const QStringList& fila : {QStringList{"A|B", "C", "uno"}, QStringList{"A", "B|C", "dos"}}) {
            v.AgregarClick();
            ASSERT_EQ(v.Table1->State(), dsInsert);
            v.Table1->FieldByName("CodigoEntidad")->SetAsString(fila[0]);
            v.Table1->FieldByName("CodigoSucursal")->SetAsString(fila[1]);
            v.Table1->FieldByName("NombreEntidad")->SetAsString(fila[2]);
            v.pbConformeClick();
            procesarEventos();
            v.pbCancelarClick();
        }
        ASSERT_TRUE(v.Table1->Locate("CodigoEntidad;CodigoSucursal", QVariantList{"A|B", "C"}));
        ASSERT_EQ(s(adjuntar(v, "1")), "A|B|C");
        ASSERT_EQ(adjuntos("ENTIDAD"), deRegistros({{"1", "A|B|C"}}));

        LogCapturado log;
        mensajes();
        if (c.multiple) {
            v.Table1->SetFilter("NombreEntidad = 'uno'");
            v.Table1->SetFiltered(true);
            user().answer("C", "SI").answer("C", "SI");
            v.EliminacionMultiple1->trigger();
            v.Table1->SetFiltered(false);
        } else {
            user().answer("C", "SI");
            v.Eliminar1Click();
        }
        EXPECT_EQ(s(sql("SELECT NombreEntidad FROM ENTIDAD")), "dos");
        EXPECT_EQ(adjuntos("ENTIDAD"), deRegistros({{"1", "A|B|C"}}));
        EXPECT_EQ(LogCapturado::lineas().filter("con clave A|B|C no se eliminan: otro registro de la tabla tiene la misma "
                                                "clave").size(),
                  1)
            << s(LogCapturado::texto());

        ASSERT_TRUE(v.Table1->Locate("CodigoEntidad;CodigoSucursal", QVariantList{"A", "B|C"}));
        user().answer("C", "SI");
        v.Eliminar1Click();
        EXPECT_EQ(s(sql("SELECT COUNT(*) FROM ENTIDAD")), "0");
        EXPECT_EQ(adjuntos("ENTIDAD"), "");
    }
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// Attachments an earlier version filed under another text of the record (its
// key with the ";" of a value turned into "|", its key cut at the second) are
// the record's where nothing is filed under its key and that text names no
// other record: its documents window and its responsibility show them and its
// deletion takes them. Where the text is another record's key, or the earlier
// text of another record too, they stay where they are.
TEST_P(AttachmentsTest, WhatWasFiledUnderAnEarlierTextOfTheRecordIsItsOwnWhenTheTextNamesNoOther)
{
    const TDateTime dia = EncodeDate(2024, 3, 16);
    auto aLas = [&](int ms) { return VarFromDateTime(ComposeDateTime(dia, EncodeTime(10, 30, 0, ms))); };
    const QStringList lineas{"Grupo", "Linea"}, marcas{"CodigoOperario", "Fecha"};
    struct Caso {
        const char* nombre;
        const char* tabla;
        QStringList campos;
        QList<QVariantList> filas;  // the record first
        const char* clave;          // the record's key
        const char* anterior;       // the text its attachments were filed under
        bool suyos;
    };
    const Caso casos[] = {
        {"a ';' filed as '|'", "LINEATXT", lineas, {{1, "A;B"}}, "1|A;B", "1|A|B", true},
        {"another record's key", "LINEATXT", lineas, {{1, "A;B"}, {1, "A|B"}}, "1|A;B", "1|A|B", false},
        {"cut at the second", "MARCAPRB", marcas, {{7, aLas(250)}}, "7|16/03/2024 10:30:00.250", "7|16/03/2024 10:30:00",
         true},
        {"the record at the second", "MARCAPRB", marcas, {{7, aLas(250)}, {7, aLas(0)}}, "7|16/03/2024 10:30:00.250",
         "7|16/03/2024 10:30:00", false},
        {"two records in the second", "MARCAPRB", marcas, {{7, aLas(250)}, {7, aLas(500)}}, "7|16/03/2024 10:30:00.250",
         "7|16/03/2024 10:30:00", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        vaciar(c.tabla);
        for (const QVariantList& fila : c.filas)
            bd::Ejecutar(QString("INSERT INTO %1 (%2) VALUES (?, ?)").arg(c.tabla, c.campos.join(", ")), fila);
        run(QString("INSERT INTO CONFRESP (NombreTabla, CamposSolicitados) VALUES ('%1', 'RealizadoPor')").arg(c.tabla));
        archivar(c.tabla, c.anterior, "1");
        const QString esperada = c.suyos ? c.anterior : c.clave;

        MaestroPrueba v(c.tabla, c.campos, "");
        ASSERT_TRUE(v.Table1->Locate(c.campos.join(';'), QVariant(c.filas.first())));
        v.DocumentacionElectronica1->trigger();
        ASSERT_TRUE(fGENEDOCE);
        EXPECT_EQ(s(fGENEDOCE->ClaveTabla), s(esperada));
        EXPECT_EQ(fGENEDOCE->ListView1->topLevelItemCount(), c.suyos ? 1 : 0);
        EXPECT_EQ(fGENEDOCE->ListView2->topLevelItemCount(), c.suyos ? 1 : 0);
        delete fGENEDOCE;
        QString titulo;
        user().dialog([&](QDialog& d) {
            titulo = d.windowTitle();
            return int(QDialog::Rejected);
        });
        fGENEINIC->VisualizarResponsabilidadDocumental(v.Table1);
        EXPECT_EQ(s(titulo), s(QString("Responsabilidad Documental (%1: %2)").arg(c.tabla, esperada)));

        mensajes();
        user().answer("C", "SI");
        v.Eliminar1Click();
        EXPECT_EQ(mensajes(), QStringList{"C: ¿ Está seguro de querer eliminar el registro ?"});
        EXPECT_EQ(v.Table1->RecordCount(), c.filas.size() - 1);
        EXPECT_EQ(adjuntos(c.tabla), c.suyos ? "" : deRegistros({{"1", c.anterior}}));
    }
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// The irregularities search, told to correct, deletes the document links
// and stored files whose text names no record of their table, and only
// them: whatever a record's documents window shows stays (under its key,
// under a key text two records share, under a text an earlier version
// filed it under), and so does what an earlier text names on records that
// exist although their windows cannot tell whose it is (two records in one
// second, a record with documents under its key too).
TEST_P(AttachmentsTest, TheIrregularitiesSearchDeletesOnlyWhatNamesNoRecord)
{
    const TDateTime dia = EncodeDate(2024, 3, 16);
    auto aLas = [&](int ms) { return VarFromDateTime(ComposeDateTime(dia, EncodeTime(10, 30, 0, ms))); };
    const QStringList bonos{"NumeroBono"}, lineas{"Grupo", "Linea"}, marcas{"CodigoOperario", "Fecha"},
        entidades{"CodigoEntidad", "CodigoSucursal"};
    struct Caso {
        const char* nombre;
        const char* tabla;
        QStringList campos;
        QList<QVariantList> filas;  // the records it adds
        const char* clave;          // the text the documents are filed under
        int muestran;               // how many of those records' windows show them, the first ones
        bool huerfano;
    };
    const Caso casos[] = {
        {"one field", "BONOPRB", bonos, {{7}}, "7", 1, false},
        {"one field, gone", "BONOPRB", bonos, {}, "8", 0, true},
        {"a text holding ';'", "LINEATXT", lineas, {{2, "X;Y"}}, "2|X;Y", 1, false},
        {"a text holding '|'", "LINEATXT", lineas, {{3, "P|Q"}}, "3|P|Q", 1, false},
        {"a final ';' filed as '|'", "LINEATXT", lineas, {{1, "A;"}}, "1|A|", 1, false},
        {"a final ';' filed as '|', gone", "LINEATXT", lineas, {}, "4|Z|", 0, true},
        {"the second of two texts, its ';' filed as '|'", "ENTIDAD", entidades, {{"D", "E;"}}, "D|E|", 1, false},
        {"one key text of two records", "ENTIDAD", entidades, {{"A|B", "C"}, {"A", "B|C"}}, "A|B|C", 2, false},
        {"milliseconds", "MARCAPRB", marcas, {{8, aLas(250)}}, "8|16/03/2024 10:30:00.250", 1, false},
        {"cut at the second", "MARCAPRB", marcas, {{7, aLas(250)}}, "7|16/03/2024 10:30:00", 1, false},
        {"cut at the second of two records", "MARCAPRB", marcas, {{9, aLas(250)}, {9, aLas(500)}},
         "9|16/03/2024 10:30:00", 0, false},
        {"under its key", "MARCAPRB", marcas, {{6, aLas(250)}}, "6|16/03/2024 10:30:00.250", 1, false},
        {"cut at the second of that record too", "MARCAPRB", marcas, {}, "6|16/03/2024 10:30:00", 0, false},
        {"cut at the second, gone", "MARCAPRB", marcas, {}, "7|16/03/2024 11:30:00", 0, true},
    };
    for (const char* tabla : {"BONOPRB", "LINEATXT", "ENTIDAD", "MARCAPRB"})
        vaciar(tabla);
    int n = 0;
    for (const Caso& c : casos) {
        for (const QVariantList& fila : c.filas)
            bd::Ejecutar(QString("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(c.tabla, c.campos.join(", "), QStringList(c.campos.size(), "?").join(", ")),
                         fila);
        ++n;
        bd::Ejecutar("INSERT INTO DOCUTRON (NombreTabla, ClaveTabla, Nombre, Ubicacion) VALUES (?, ?, ?, ?)",
                     {c.tabla, c.clave, QString("doc-%1").arg(n), documento});
        bd::Ejecutar("INSERT INTO BLOBTAB (NombreTabla, ClaveTabla, IdObjeto, TipoObjeto, Nombre, FechaCreacion) "
                     "VALUES (?, ?, ?, ?, ?, ?)",
                     {c.tabla, c.clave, QString::number(n), "PDF", QString("adj-%1").arg(n), VarFromDateTime(Date())});
    }
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        for (int i = 0; i < c.filas.size(); ++i) {
            MaestroPrueba v(c.tabla, c.campos, "");
            const QVariant valores = c.campos.size() == 1 ? c.filas[i][0] : QVariant(c.filas[i]);
            ASSERT_TRUE(v.Table1->Locate(c.campos.join(';'), valores));
            v.DocumentacionElectronica1->trigger();
            ASSERT_TRUE(fGENEDOCE);
            const bool muestra = fGENEDOCE->ClaveTabla == QLatin1String(c.clave)
                                 && fGENEDOCE->ListView1->topLevelItemCount() == 1
                                 && fGENEDOCE->ListView2->topLevelItemCount() == 1;
            EXPECT_EQ(muestra, i < c.muestran) << i << " shows " << s(fGENEDOCE->ClaveTabla);
            delete fGENEDOCE;
        }
    }

    TfGENEBIRR b;
    b.EmitirInforme->setChecked(false);
    b.CorregirIrregularidades->setChecked(true);
    user().answer("C", "SI");
    b.pbProcesarClick();
    // The orphans each search listed, as the report writes them.
    QStringList listados;
    for (const char* inicio : {"Documentación Electrónica son huérfanos: ", "Objetos Binarios son huérfanos: "}) {
        const QString texto = QString::fromUtf8(inicio);
        const qsizetype desde = b.InformeGlobal.indexOf(texto) + texto.size();
        if (desde >= texto.size())
            listados << b.InformeGlobal.mid(desde, b.InformeGlobal.indexOf("</font>", desde) - desde).split(", ");
    }
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString listado = QString(c.tabla) + "/" + QString(c.clave).replace('|', '/');
        EXPECT_EQ(listados.count(listado), c.huerfano ? 2 : 0) << s(b.InformeGlobal);
        for (const char* almacen : {"DOCUTRON", "BLOBTAB"})
            EXPECT_EQ(s(sql(QString("SELECT COUNT(*) FROM %1 WHERE NombreTabla = '%2' AND ClaveTabla = '%3'")
                                .arg(almacen, c.tabla, c.clave))),
                      c.huerfano ? "0" : "1")
                << almacen;
    }
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

TEST_P(MastersTest, TheCategoryMasterShowsTheExistingCategoryForATakenCode)
{
    run("INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (1, 'Oficial')");
    run("INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (2, 'Peón')");
    TfNOMICATE v;
    EXPECT_EQ(s(v.windowTitle()), "Maestro de Categorías");
    v.AgregarClick();
    v.Table1->FieldByName("Codigo")->SetAsInteger(2);
    EXPECT_FALSE(salirClave(v));
    EXPECT_EQ(mensajes(), QStringList{"A: ¡ Ya existe el registro !"});
    EXPECT_EQ(v.Table1->State(), dsBrowse);
    EXPECT_EQ(s(v.Table1->FieldByName("Descripcion")->AsString()), "Peón");

    // A free code stays in the new row, and the window stays on the row posted.
    v.AgregarClick();
    v.Table1->FieldByName("Codigo")->SetAsInteger(7);
    EXPECT_TRUE(salirClave(v));
    EXPECT_EQ(v.Table1->State(), dsInsert);
    EXPECT_EQ(v.Table1->FieldByName("Codigo")->AsInteger(), 7);
    v.Table1->FieldByName("Descripcion")->SetAsString("Aprendiz");
    v.pbConformeClick();
    procesarEventos();
    EXPECT_EQ(v.Table1->State(), dsBrowse);
    EXPECT_EQ(v.Table1->FieldByName("Codigo")->AsInteger(), 7);
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM CATEGORI")), "3");
}

// A category that operators, a bonus table or the payroll name is not
// deleted (they would be left naming none, and the bonus calculation would
// go on paying with a table no window shows): F6 refuses it, naming what
// uses it. One nobody uses goes as before.
TEST_P(MastersTest, ACategoryInUseIsNotDeletedAndTheRefusalNamesItsUsers)
{
    for (const char* t : {"OPERARIO", "TPRIMA", "NOMINA"})
        tabla(t)->Close();
    for (int c = 1; c <= 5; ++c)
        run(QString("INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (%1, 'C%1')").arg(c));
    run("INSERT INTO OPERARIO (Codigo, Nombre, CodigoCategoria) VALUES (5, 'Cinco', 1)");
    run("INSERT INTO OPERARIO (Codigo, Nombre, CodigoCategoria) VALUES (6, 'Seis', 3)");
    run("INSERT INTO TPRIMA (CodigoCategoria, Linea, PorcentajeAhorro) VALUES (2, 1, 0)");
    run("INSERT INTO TPRIMA (CodigoCategoria, Linea, PorcentajeAhorro) VALUES (3, 1, 0)");
    run("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina, CodigoCategoria) "
        "VALUES (7, 2026, 1, 'Normal', 4)");
    TfNOMICATE v;
    mostrar(v, {500, 400});
    struct Case {
        int codigo;
        const char* usos;
    };
    const Case cases[] = {{1, "operarios"}, {2, "tabla de prima"}, {3, "operarios, tabla de prima"}, {4, "nóminas"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codigo);
        ASSERT_TRUE(v.Table1->FindKey({c.codigo}));
        mensajes();
        QTest::keyClick(v.DBGrid1, Qt::Key_F6);
        procesarEventos();
        EXPECT_EQ(s(mensajes().join("\n")),
                  s(QString("A: ¡ Este registro no puede eliminarse porque tiene ") + QString::fromUtf8(c.usos) + " !"));
        EXPECT_EQ(s(sql(QString("SELECT COUNT(*) FROM CATEGORI WHERE Codigo = %1").arg(c.codigo))), "1");
    }
    ASSERT_TRUE(v.Table1->FindKey({5}));
    user().answer("C", "SI");
    QTest::keyClick(v.DBGrid1, Qt::Key_F6);
    procesarEventos();
    EXPECT_EQ(mensajes(), QStringList{"C: ¿ Está seguro de querer eliminar el registro ?"});
    EXPECT_EQ(s(sql("SELECT Codigo FROM CATEGORI ORDER BY Codigo")), "1\r\n2\r\n3\r\n4");
}

// A new category typed in the grid as a user types it: the code, then Tab
// or a click on the description, then the description and "Conforme".
TEST_P(MastersTest, ANewCategoryTypedInTheGridMovesFromTheCodeToTheDescription)
{
    run("INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (1, 'Oficial')");
    enum Paso { Tab, Clic, Enter };
    struct Case {
        const char* nombre;
        Paso paso;
        int codigo;
    };
    const Case cases[] = {{"Tab", Tab, 8}, {"Clic", Clic, 9}, {"Enter", Enter, 10}};
    TfNOMICATE v;
    mostrar(v, {500, 300});
    auto enFoco = [&] { return QApplication::focusWidget() ? QApplication::focusWidget() : v.DBGrid1; };
    auto celda = [&](int columna) {
        const QModelIndex i = v.DBGrid1->model()->index(v.DBGrid1->currentIndex().row(), columna);
        return v.DBGrid1->visualRect(i).center();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nombre);
        QTest::mouseClick(v.pbAgregar, Qt::LeftButton);
        procesarEventos();
        ASSERT_EQ(v.Table1->State(), dsInsert);
        ASSERT_EQ(v.DBGrid1->SelectedIndex(), 0);
        for (QChar cifra : QString::number(c.codigo))
            QTest::keyClicks(enFoco(), QString(cifra));
        if (c.paso == Tab)
            QTest::keyClick(enFoco(), Qt::Key_Tab);
        else if (c.paso == Enter)
            QTest::keyClick(enFoco(), Qt::Key_Return);
        else
            QTest::mouseClick(v.DBGrid1->viewport(), Qt::LeftButton, {}, celda(1));
        procesarEventos();
        EXPECT_EQ(v.Table1->State(), dsInsert);
        EXPECT_EQ(v.DBGrid1->SelectedIndex(), 1);
        EXPECT_EQ(v.Table1->FieldByName("Codigo")->AsInteger(), c.codigo);
        // Key by key: the first opens the cell's editor, which takes the rest.
        for (QChar letra : QString("Nueva"))
            QTest::keyClicks(enFoco(), QString(letra));
        QTest::mouseClick(v.pbConforme, Qt::LeftButton);
        procesarEventos();
        EXPECT_EQ(mensajes(), QStringList());
        EXPECT_EQ(s(sql("SELECT Descripcion FROM CATEGORI WHERE Codigo = " + QString::number(c.codigo))), "Nueva");
        v.pbCancelarClick();
        procesarEventos();
    }
}

// A new row filled in another order: the description first, then the code.
TEST_P(MastersTest, ANewCategoryKeepsItsRowWhenTheDescriptionIsTypedBeforeTheCode)
{
    TfNOMICATE v;
    mostrar(v, {500, 300});
    const UsuarioEnRejilla usuario{v};
    auto enFoco = [&] { return usuario.enFoco(); };
    auto clic = [&](int columna) { usuario.clic(columna); };
    auto teclear = [&](const QString& texto) { usuario.teclear(texto); };
    QTest::mouseClick(v.pbAgregar, Qt::LeftButton);
    procesarEventos();
    clic(1);
    EXPECT_EQ(v.Table1->State(), dsInsert);
    EXPECT_EQ(v.DBGrid1->SelectedIndex(), 1);
    teclear("Nueva");
    clic(0);
    teclear("6");
    QTest::keyClick(enFoco(), Qt::Key_Tab);
    procesarEventos();
    EXPECT_EQ(s(v.Table1->FieldByName("Descripcion")->AsString()), "Nueva");
    QTest::mouseClick(v.pbConforme, Qt::LeftButton);
    procesarEventos();
    EXPECT_EQ(mensajes(), QStringList());
    EXPECT_EQ(s(sql("SELECT Codigo, Descripcion FROM CATEGORI")), "6|Nueva");

    // Without a code the row is not posted, and the user is told which box
    // is missing; the row shows what was typed, no zero put in for the save.
    v.pbCancelarClick();
    QTest::mouseClick(v.pbAgregar, Qt::LeftButton);
    procesarEventos();
    clic(1);
    teclear("Sin codigo");
    {
        UsuarioQueMira usuario(user(), [&] {
            const int fila = v.Table1->RecNo() - 1;
            return v.DBGrid1->model()->index(fila, 0).data().toString() + "|" +
                   v.DBGrid1->model()->index(fila, 1).data().toString();
        });
        QTest::mouseClick(v.pbConforme, Qt::LeftButton);
        procesarEventos();
        EXPECT_EQ(usuario.vistas, QStringList{"|Sin codigo"});
    }
    const QStringList vistos = mensajes();
    EXPECT_EQ(vistos, QStringList{"A: ¡ Debe introducir un valor en el campo Código !"}) << s(vistos.join('\n'));
    EXPECT_EQ(v.Table1->State(), dsInsert);
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM CATEGORI")), "1");
    v.pbCancelarClick();
}

// "Salir" (and closing the window's frame) with a record being typed asks
// before the typed data is thrown away.
TEST_P(MastersTest, LeavingWithAnUnsavedRecordAsksFirst)
{
    run("INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (1, 'Oficial')");
    struct Case {
        const char* nombre;
        const char* respuesta;
        bool cerrada;
        const char* guardado;
    };
    const Case cases[] = {{"keeps typing", "NO", false, "Oficial"}, {"drops it", "SI", true, "Oficial"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nombre);
        QMdiArea mdi;
        auto* v = new TfNOMICATE;
        QMdiSubWindow* marco = mdi.addSubWindow(v);
        marco->setAttribute(Qt::WA_DeleteOnClose, false);
        mdi.resize(700, 400);
        mdi.show();
        QApplication::setActiveWindow(&mdi);
        procesarEventos();
        v->DBGrid1->SetSelectedIndex(1);
        v->Table1->Edit();
        v->Table1->FieldByName("Descripcion")->SetAsString("Cambiada");
        user().answer("C", c.respuesta);
        QTest::mouseClick(v->pbSalir, Qt::LeftButton);
        procesarEventos();
        const QStringList vistos = mensajes();
        ASSERT_EQ(vistos.size(), 1);
        EXPECT_TRUE(vistos.first().startsWith("C: Hay registros de Maestro de Categorías")) << s(vistos.first());
        EXPECT_EQ(marco->isVisible(), !c.cerrada);
        EXPECT_EQ(s(sql("SELECT Descripcion FROM CATEGORI")), c.guardado);
        if (!c.cerrada)
            v->pbCancelarClick();
    }
}

// Esc while a cell of a new row is being typed (a drop-down of a pick-list
// column too) gives that cell back and keeps the row; a second Esc drops it.
TEST_P(MastersTest, EscInACellOfANewRowKeepsTheRowAndASecondEscDropsIt)
{
    TfPRESINCI v;
    mostrar(v, {700, 300});
    auto enFoco = [&] { return QApplication::focusWidget() ? QApplication::focusWidget() : v.DBGrid1; };
    QTest::mouseClick(v.pbAgregar, Qt::LeftButton);
    procesarEventos();
    QTest::keyClicks(enFoco(), "4");
    QTest::keyClick(enFoco(), Qt::Key_Tab);
    for (QChar letra : QString("Medico"))
        QTest::keyClicks(enFoco(), QString(letra));
    QTest::keyClick(enFoco(), Qt::Key_Tab);
    procesarEventos();
    ASSERT_EQ(v.DBGrid1->SelectedIndex(), 2);
    // The pick list's editor, opened by a key and left with Esc.
    QTest::keyClick(enFoco(), Qt::Key_F2);
    procesarEventos();
    QTest::keyClick(enFoco(), Qt::Key_Escape);
    procesarEventos();
    EXPECT_EQ(v.Table1->State(), dsInsert);
    EXPECT_EQ(v.Table1->FieldByName("Codigo")->AsInteger(), 4);
    EXPECT_EQ(s(v.Table1->FieldByName("Descripcion")->AsString()), "Medico");
    QTest::keyClick(enFoco(), Qt::Key_Escape);
    procesarEventos();
    EXPECT_EQ(v.Table1->State(), dsBrowse);
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM INCIDENC")), "0");
    EXPECT_EQ(mensajes(), QStringList());
}

// A column with a list of values shows it (Alt+Down, F2 or the cell's
// arrow); Esc closes the list and gives the cell back, the row stays.
TEST_P(MastersTest, PickListColumnsShowTheirValuesAndEscClosesOnlyTheList)
{
    struct Case {
        const char* nombre;
        std::function<TfMantenimientoStd*()> crear;
        const char* campo;
        QStringList valores;
        const char* tabla;
    };
    const Case cases[] = {
        {"incidence type", [] { return new TfPRESINCI; }, "Tipo", {"Presencia", "Fabricacion"}, "INCIDENC"},
        {"schedule type", [] { return new TfPRESHORA; }, "TipoHorario", {"Fijo", "Variable", "Automatico"}, "HORARIO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nombre);
        std::unique_ptr<TfMantenimientoStd> v(c.crear());
        v->resize(900, 400);
        v->show();
        QApplication::setActiveWindow(v.get());
        procesarEventos();
        v->AgregarClick();
        v->Table1->FieldByName(v->CampoClave)->SetAsInteger(7);
        int columna = -1;
        for (int i = 0; i < v->DBGrid1->Columns().Count(); ++i)
            if (v->DBGrid1->Columns().Items(i)->FieldName == c.campo)
                columna = i;
        ASSERT_GE(columna, 0);
        v->DBGrid1->SetSelectedIndex(columna);
        v->DBGrid1->setFocus();
        procesarEventos();
        const QModelIndex celda = v->DBGrid1->currentIndex();
        auto lista = [&] { return qobject_cast<QComboBox*>(v->DBGrid1->indexWidget(celda)); };
        for (const char* como : {"Alt+Down", "F2", "arrow"}) {
            SCOPED_TRACE(como);
            if (QString(como) == "Alt+Down")
                QTest::keyClick(v->DBGrid1, Qt::Key_Down, Qt::AltModifier);
            else if (QString(como) == "F2")
                QTest::keyClick(v->DBGrid1, Qt::Key_F2);
            else
                QTest::mouseClick(v->DBGrid1->viewport(), Qt::LeftButton, {},
                                  TDBGrid::EditButtonRect(v->DBGrid1->visualRect(celda)).center());
            procesarEventos();
            ASSERT_NE(lista(), nullptr);
            QStringList vistos;
            for (int i = 0; i < lista()->count(); ++i)
                vistos << lista()->itemText(i);
            EXPECT_EQ(vistos, c.valores);
            QWidget* abierta = QApplication::activePopupWidget();
            ASSERT_NE(abierta, nullptr);
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : abierta, Qt::Key_Escape);
            procesarEventos();
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
            EXPECT_EQ(v->Table1->State(), dsInsert);
            EXPECT_EQ(v->Table1->FieldByName(v->CampoClave)->AsInteger(), 7);
        }
        // A value picked from the list is the cell's (Tab at the last column
        // of a new row saves it).
        QTest::keyClick(v->DBGrid1, Qt::Key_F2);
        procesarEventos();
        ASSERT_NE(lista(), nullptr);
        lista()->setCurrentIndex(1);
        lista()->hidePopup();
        QTest::keyClick(lista(), Qt::Key_Tab);
        procesarEventos();
        const QString guardado = sql(QString("SELECT %1 FROM %2 WHERE %3 = 7").arg(c.campo, c.tabla, v->CampoClave));
        EXPECT_EQ(s(guardado.isEmpty() ? v->Table1->FieldByName(c.campo)->AsString() : guardado), s(c.valores[1]));
        v->pbCancelarClick();
        EXPECT_EQ(mensajes(), QStringList());
    }
}

// A new incidence left without its type is refused once at its last
// column, saying why.
TEST_P(MastersTest, AnEmptyIncidenceTypeIsToldOnce)
{
    TfPRESINCI v;
    mostrar(v, {900, 300});
    auto enFoco = [&] { return QApplication::focusWidget() ? QApplication::focusWidget() : v.DBGrid1; };
    QTest::mouseClick(v.pbAgregar, Qt::LeftButton);
    procesarEventos();
    // Enter through every column; at the last one, the empty type.
    for (const char* valor : {"5", "Medico", "SI", "", "", ""}) {
        QTest::keyClicks(enFoco(), valor);
        QTest::keyClick(enFoco(), Qt::Key_Return);
        procesarEventos();
    }
    const QString vacio = "A: ¡ El valor \"\" de la columna \"Tipo\" no es correcto !";
    QStringList dichos = mensajes();
    EXPECT_EQ(dichos, QStringList{vacio}) << s(dichos.join("\n"));
    // "Conforme" says the reason once more, in one message: the row stays
    // as typed, to be mended.
    QTest::mouseClick(v.pbConforme, Qt::LeftButton);
    procesarEventos();
    dichos = mensajes();
    EXPECT_EQ(dichos, QStringList{vacio}) << s(dichos.join("\n"));
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM INCIDENC")), "0");
    EXPECT_EQ(v.Table1->State(), dsInsert);
    v.pbCancelarClick();
}

// Esc on the open "Tipo" list of a new text closes the list; the text typed
// so far stays.
TEST_P(MastersTest, EscOnTheTypeListOfANewTextKeepsTheRecord)
{
    TfGENEMTEX v;
    mostrar(v, {600, 400});
    v.AgregarClick();
    v.Table1->FieldByName("Codigo")->SetAsString("CARTA");
    v.Table1->FieldByName("Descripcion")->SetAsString("Carta");
    v.EditTipo->setFocus();
    v.EditTipo->showPopup();
    procesarEventos();
    QWidget* abierta = QApplication::activePopupWidget();
    ASSERT_NE(abierta, nullptr);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : abierta, Qt::Key_Escape);
    procesarEventos();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(v.Table1->State(), dsInsert);
    EXPECT_EQ(s(v.Table1->FieldByName("Codigo")->AsString()), "CARTA");
    EXPECT_EQ(mensajes(), QStringList());
    v.pbCancelarClick();
}

TEST_P(MastersTest, TheTextMasterKeepsOneRecordAtATime)
{
    run("INSERT INTO TEXTO (Codigo, Descripcion, Tipo, Texto) VALUES ('SALUDO', 'Saludo', 'Plantilla', 'Hola')");
    TfGENEMTEX v;
    EXPECT_EQ(s(v.windowTitle()), "Maestro de Textos");
    EXPECT_EQ(s(v.EditCodigo->text()), "SALUDO");
    EXPECT_TRUE(v.EditCodigo->isReadOnly());

    v.AgregarClick();
    EXPECT_EQ(v.Table1->State(), dsInsert);
    EXPECT_FALSE(v.EditCodigo->isReadOnly());
    v.Table1->FieldByName("Codigo")->SetAsString("SALUDO");
    EXPECT_FALSE(v.CampoClaveExit());
    EXPECT_EQ(mensajes(), QStringList{"A: ¡ Ya existe el registro !"});

    // Closing is refused while a record is pending.
    QCloseEvent cierre;
    QCoreApplication::sendEvent(&v, &cierre);
    EXPECT_FALSE(cierre.isAccepted());
    EXPECT_EQ(mensajes(), QStringList{"A: ¡ Debe grabar o cancelar la edición antes de cerrar la ventana !"});

    v.Table1->FieldByName("Codigo")->SetAsString("DESPEDIDA");
    EXPECT_TRUE(v.CampoClaveExit());
    v.Table1->FieldByName("Texto")->SetAsString("Adiós");
    v.pbConformeClick();
    // Stored, and the next empty record is open.
    EXPECT_EQ(v.Table1->State(), dsInsert);
    EXPECT_EQ(s(sql("SELECT Codigo, Texto FROM TEXTO ORDER BY Codigo")), "DESPEDIDA|Adiós\r\nSALUDO|Hola");
    // The next record, left untouched, goes with "Cancelar".
    v.pbCancelarClick();
    EXPECT_EQ(v.Table1->State(), dsBrowse);
}

// A new text left without its code stays the new text: the save names the
// missing code and keeps what was typed, to be given its code.
TEST_P(MastersTest, ANewTextWithoutACodeIsToldSoAndKeepsItsTyping)
{
    TfGENEMTEX v;
    mostrar(v, {600, 400});
    QTest::mouseClick(v.pbAgregar, Qt::LeftButton);
    procesarEventos();
    ASSERT_EQ(QApplication::focusWidget(), v.EditCodigo);
    QTest::mouseClick(v.EditDescripcion, Qt::LeftButton);
    procesarEventos();
    ASSERT_EQ(v.Table1->State(), dsInsert);
    for (QChar letra : QString("Carta"))
        QTest::keyClicks(QApplication::focusWidget(), QString(letra));
    v.MemoTexto->setFocus();
    QTest::keyClicks(v.MemoTexto, "Estimado cliente");
    QTest::mouseClick(v.pbConforme, Qt::LeftButton);
    procesarEventos();
    EXPECT_EQ(mensajes(), QStringList{"A: ¡ Debe introducir un valor en el campo Código !"});
    EXPECT_EQ(v.Table1->State(), dsInsert);
    EXPECT_EQ(s(v.EditDescripcion->text()), "Carta");
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM TEXTO")), "0");

    v.EditCodigo->setFocus();
    QTest::keyClicks(v.EditCodigo, "CARTA");
    QTest::mouseClick(v.pbConforme, Qt::LeftButton);
    procesarEventos();
    EXPECT_EQ(mensajes(), QStringList());
    EXPECT_EQ(s(sql("SELECT Codigo, Descripcion, Texto FROM TEXTO")), "CARTA|Carta|Estimado cliente");
    // The next text, left untouched, goes when the window closes.
    EXPECT_TRUE(v.close());
    EXPECT_EQ(mensajes(), QStringList());
}

// A stored row's key is never renamed: typed into a row being edited, it is
// refused, given back, and the row is saved under its own key.
TEST_P(MastersTest, TheKeyOfAStoredRowIsNeverRenamed)
{
    run("INSERT INTO INCIDENC (Codigo, Descripcion, Imputable, Tipo) VALUES (3, 'Médico', 'SI', 'Presencia')");
    run("INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (3, 'Oficial')");
    TfPRESINCI incidencias;
    TfNOMICATE categorias;
    struct Caso {
        const char* tabla;
        TfMantenimientoStd* v;
    };
    for (const Caso& c : {Caso{"INCIDENC", &incidencias}, Caso{"CATEGORI", &categorias}}) {
        SCOPED_TRACE(c.tabla);
        TfMantenimientoStd& v = *c.v;
        ASSERT_TRUE(v.Table1->Locate("Codigo", 3));
        for (bool porColumna : {true, false}) {
            v.DBGrid1->SetSelectedIndex(1);
            v.Table1->Edit();
            v.Table1->FieldByName("Descripcion")->SetAsString(porColumna ? "Cambiada" : "Otra");
            v.Table1->FieldByName("Codigo")->SetAsInteger(7);
            if (porColumna)
                EXPECT_FALSE(salirClave(v));
            else
                v.pbConformeClick();
            EXPECT_EQ(mensajes(), QStringList{"A: ¡ No se puede modificar la clave del registro !"});
            EXPECT_EQ(v.Table1->FieldByName("Codigo")->AsInteger(), 3);
            v.pbConformeClick();
            procesarEventos();
            EXPECT_EQ(mensajes(), QStringList());
            EXPECT_EQ(s(sql(QString("SELECT Codigo, Descripcion FROM ") + c.tabla)),
                      porColumna ? "3|Cambiada" : "3|Otra");
        }
    }
}

// Esc after a new row was refused for its missing code drops the row, and
// the refusal does not come back.
TEST_P(MastersTest, EscAfterTheMissingCodeIsToldDropsTheNewRow)
{
    run("INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (1, 'Oficial')");
    TfNOMICATE v;
    mostrar(v, {500, 300});
    const UsuarioEnRejilla usuario{v};
    auto enFoco = [&] { return usuario.enFoco(); };
    auto clic = [&](int columna) { usuario.clic(columna); };
    QTest::mouseClick(v.pbAgregar, Qt::LeftButton);
    procesarEventos();
    QTest::keyClick(enFoco(), Qt::Key_Return);
    for (QChar letra : QString("Sin codigo"))
        QTest::keyClicks(enFoco(), QString(letra));
    QTest::keyClick(enFoco(), Qt::Key_Return);
    procesarEventos();
    EXPECT_EQ(mensajes(), QStringList{"A: ¡ Debe introducir un valor en el campo Código !"});
    QTest::keyClick(enFoco(), Qt::Key_Escape);
    procesarEventos();
    EXPECT_EQ(v.Table1->State(), dsBrowse);
    clic(1);
    clic(0);
    EXPECT_EQ(mensajes(), QStringList());
    EXPECT_EQ(s(sql("SELECT Codigo, Descripcion FROM CATEGORI")), "1|Oficial");
}

// "Cancelar" gives the edit up whatever the text master holds: a code
// already taken, typed into a new text, is thrown away with the rest, never
// refused first.
TEST_P(MastersTest, CancelGivesUpANewTextWhateverItsCode)
{
    run("INSERT INTO TEXTO (Codigo, Descripcion) VALUES ('SALUDO', 'Hola')");
    TfGENEMTEX v;
    mostrar(v, {600, 400});
    QTest::mouseClick(v.pbAgregar, Qt::LeftButton);
    procesarEventos();
    ASSERT_EQ(QApplication::focusWidget(), v.EditCodigo);
    QTest::keyClicks(v.EditCodigo, "SALUDO");
    QTest::mouseClick(v.pbCancelar, Qt::LeftButton);
    procesarEventos();
    EXPECT_EQ(mensajes(), QStringList());
    EXPECT_EQ(v.Table1->State(), dsBrowse);
    EXPECT_EQ(s(v.EditCodigo->text()), "SALUDO");
    EXPECT_EQ(s(sql("SELECT Codigo, Descripcion FROM TEXTO")), "SALUDO|Hola");
}

// The record tools of the "&Ficha" menu reach the table of the window: the
// programmable listing lists it as it stands, the electronic documents open
// on the current record's key.
TEST_P(MastersTest, TheListingAndTheDocumentsOfTheRecordToolsOpenOnTheWindowsTable)
{
    struct Herramientas : ServiciosMantenimiento {
        QStringList listadas;
        void ListadoProgramable(TQZLTable* Tabla) override { listadas << Tabla->TableName(); }
    } herramientas;
    struct Documentos : VentanasRegistro {
        QStringList abiertos;
        void DocumentacionElectronica(const QString& Tabla, const QString& Clave) override
        {
            abiertos << Tabla + " " + Clave;
        }
    } documentos;
    ScopedSeam<ServiciosMantenimiento> usarHerramientas(herramientas);
    ScopedSeam<VentanasRegistro> usarDocumentos(documentos);
    run("INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (3, 'Oficial')");
    run("INSERT INTO TPRIMA (CodigoCategoria, Linea, PorcentajeAhorro) VALUES (3, 2, 50)");

    TfNOMICATE categorias;
    ASSERT_TRUE(categorias.Table1->Locate("Codigo", 3));
    categorias.ListadoProgramable1->trigger();
    categorias.DocumentacionElectronica1->trigger();
    // The bonus tables file their documents per category: the category's
    // name, "|" and its code; a row with documents already filed under its
    // own key (its key values joined by "|") keeps showing them.
    TfPRIMTABL tablas;
    ASSERT_FALSE(tablas.Table1->IsEmpty());
    tablas.ListadoProgramable1->trigger();
    tablas.DocumentacionElectronica1->trigger();
    run("INSERT INTO DOCUTRON (NombreTabla, ClaveTabla, Nombre, Ubicacion) VALUES ('TPRIMA', '3|2', 'Tabla', '/x.pdf')");
    tablas.DocumentacionElectronica1->trigger();
    ASSERT_EQ(herramientas.listadas.size(), 2);
    EXPECT_TRUE(herramientas.listadas[0].endsWith("CATEGORI", Qt::CaseInsensitive)) << s(herramientas.listadas[0]);
    EXPECT_TRUE(herramientas.listadas[1].endsWith("TPRIMA", Qt::CaseInsensitive)) << s(herramientas.listadas[1]);
    EXPECT_EQ(documentos.abiertos, QStringList({"CATEGORI 3", "TPRIMA Oficial|3", "TPRIMA 3|2"}));
    EXPECT_TRUE(mensajes().isEmpty()) << s(mensajes().join("\n"));
}

// "Cancelar" gives the row up whatever the grid's open cell holds: letters
// in a number are dropped with the row, never refused first, and the stored
// row stays as it was. A click that ends off the button gives nothing up:
// the cell is left, and its letters refused.
TEST_P(MastersTest, CancelGivesUpTheRowWhateverTheGridsOpenCellHolds)
{
    run("INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (1, 'Oficial')");
    run("INSERT INTO TPRIMA (CodigoCategoria, Linea, PorcentajeAhorro, Actividad, ImporteHora) "
        "VALUES (1, 1, 10, 80, 1)");
    // The program's handling of a grid's errors, their texts in Spanish.
    SetApplicationExceptionHandler([](const Exception& e, QObject* sender) { ManejarExcepcion(sender, e); });
    struct SinManejador {
        ~SinManejador() { SetApplicationExceptionHandler(nullptr); }
    } sinManejador;
    TfPRIMTABL v;
    mostrar(v, {600, 400});
    v.pbRefrescarClick();
    procesarEventos();
    const UsuarioEnRejilla u{v};
    const QString guardado = sql("SELECT Linea, PorcentajeAhorro, Actividad, ImporteHora FROM TPRIMA");
    struct Case {
        const char* nombre;
        bool nueva;
        bool soltarFuera;
    };
    const Case cases[] = {
        {"fila nueva, clic en Cancelar", true, false},
        {"fila guardada, clic en Cancelar", false, false},
        {"fila guardada, soltado fuera del boton", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nombre);
        if (c.nueva) {
            QTest::mouseClick(v.pbAgregar, Qt::LeftButton);
            procesarEventos();
            ASSERT_EQ(v.Table1->State(), dsInsert);
        } else {
            ASSERT_TRUE(v.Table1->Locate("Linea", 1));
            u.clic(0);
            u.teclear("15");
            u.clic(1);
            ASSERT_EQ(v.Table1->State(), dsEdit);
        }
        u.teclear("4x");
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << "the cell is not being edited";
        if (!c.soltarFuera) {
            QTest::mouseClick(v.pbCancelar, Qt::LeftButton);
            procesarEventos();
            procesarEventos();
            EXPECT_EQ(mensajes(), QStringList());
            EXPECT_EQ(v.Table1->State(), dsBrowse);
            EXPECT_EQ(v.DBGrid1->indexWidget(v.DBGrid1->currentIndex()), nullptr);
        } else {
            QTest::mousePress(v.pbCancelar, Qt::LeftButton);
            QTest::mouseRelease(v.pbCancelar, Qt::LeftButton, {}, QPoint(-20, -20));
            procesarEventos();
            procesarEventos();
            const QStringList dichos = mensajes();
            ASSERT_EQ(dichos.size(), 1) << s(dichos.join('\n'));
            EXPECT_EQ(s(dichos.first()), "A: ¡El dato introducido no es válido! Repita por favor.");
            EXPECT_EQ(v.Table1->State(), dsEdit);
            EXPECT_EQ(QApplication::focusWidget(), editor);
            EXPECT_EQ(s(editor->text()), "4x");
            QTest::mouseClick(v.pbCancelar, Qt::LeftButton);
            procesarEventos();
            procesarEventos();
            EXPECT_EQ(mensajes(), QStringList());
            EXPECT_EQ(v.Table1->State(), dsBrowse);
        }
        EXPECT_EQ(s(sql("SELECT Linea, PorcentajeAhorro, Actividad, ImporteHora FROM TPRIMA")), s(guardado));
        EXPECT_EQ(s(v.DBGrid1->model()->index(0, 0).data().toString()), "10");
    }
}

// A category code too long for the category's number is refused, at Enter
// and again at "Conforme", as the program says a box's refusal: the new row
// and what was typed stay for the user to mend, nothing is stored and
// nothing is dropped; mended, it saves. A click on "Conforme" straight after
// the typing says it once.
TEST_P(MastersTest, ACategoryCodeTooLongIsRefusedAndStaysToBeMended)
{
    SetApplicationExceptionHandler([](const Exception& e, QObject* sender) { ManejarExcepcion(sender, e); });
    const auto sinManejador = qScopeGuard([] { SetApplicationExceptionHandler(nullptr); });
    const QString noValido = "A: ¡El dato introducido no es válido! Repita por favor.";
    TfNOMICATE v;
    mostrar(v, {500, 300});
    const UsuarioEnRejilla usuario{v};
    QTest::mouseClick(v.pbAgregar, Qt::LeftButton);
    procesarEventos();
    usuario.teclear("99999999999999999999");
    QTest::keyClick(usuario.enFoco(), Qt::Key_Return);
    procesarEventos();
    EXPECT_EQ(mensajes(), QStringList{noValido});
    EXPECT_EQ(v.DBGrid1->SelectedIndex(), 0);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(s(editor->text()), "99999999999999999999");

    QTest::mouseClick(v.pbConforme, Qt::LeftButton);
    procesarEventos();
    EXPECT_EQ(mensajes(), QStringList{noValido});
    EXPECT_EQ(v.Table1->State(), dsInsert);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_EQ(s(editor->text()), "99999999999999999999");
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM CATEGORI")), "0");

    editor->clear();
    usuario.teclear("88888888888888888888");
    QTest::mouseClick(v.pbConforme, Qt::LeftButton);
    procesarEventos();
    EXPECT_EQ(mensajes(), QStringList{noValido});
    EXPECT_EQ(v.Table1->State(), dsInsert);
    EXPECT_EQ(QApplication::focusWidget(), editor);

    editor->clear();
    usuario.teclear("12");
    QTest::mouseClick(v.pbConforme, Qt::LeftButton);
    procesarEventos();
    EXPECT_EQ(mensajes(), QStringList());
    EXPECT_EQ(s(sql("SELECT Codigo FROM CATEGORI")), "12");
}

VOSKELT_DATAMODULE_BACKENDS(MastersTest);
VOSKELT_DATAMODULE_BACKENDS(AttachmentsTest);

}  // namespace
