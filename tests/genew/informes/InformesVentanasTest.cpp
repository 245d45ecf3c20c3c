// The stored rows of the custom reports, the designer driven as a user
// would, and the runner's panel and listing, both backends, offscreen.
#include "genew/datamodule/ImpresionQR.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/framework/AplicacionesContenedoras.h"
#include "genew/framework/DialogosEjecucion.h"
#include "genew/helpers/Textos.h"
#include "genew/informes/AlmacenInformes.h"
#include "genew/informes/TfGENECINF.h"
#include "genew/informes/TfGENEUINF.h"
#include "genew/printing/engine/DocumentoWord.h"
#include "genew/records/TfGENEPREV.h"
#include "platform/core/Seam.h"
#include "platform/core/TDateTime.h"
#include "platform/report/QuickRep.h"
#include "tests/genew/informes/InformesFixture.h"
#include "tests/platform/report/ReportTools.h"

#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QApplication>
#include <QDialog>
#include <QToolButton>

namespace {

using namespace informestest;

class InformesVentanasTest : public InformesTest {
protected:
    QString filtro(const QString& nombre)
    {
        const auto f = LeerFilaInforme(nombre);
        return f ? f->Filtro : QStringLiteral("<none>");
    }
    std::string items(QListWidget* l)
    {
        QStringList out;
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
        return s(out.join("|"));
    }
    void pulsar(QWidget& w, const char* boton)
    {
        auto* b = w.findChild<QPushButton*>(boton);
        ASSERT_TRUE(b) << boton;
        b->click();
    }
};

TEST_P(InformesVentanasTest, StoringIsAllOrNothingAndTheTransferFileRoundTrips)
{
    ASSERT_TRUE(GrabarFilaInforme("Plantilla", "SELECT 1\r\n", "ListaTablas=OPERARIO,\r\nOpciones=FormatoColumnar,"));
    rechazarFiltro();
    EXPECT_FALSE(GrabarFilaInforme("Plantilla", "SELECT falla\r\n", "x"));
    EXPECT_EQ(s(filtro("Plantilla")), "SELECT 1\r\n");  // the old row is kept
    ASSERT_FALSE(user().messages.empty());
    EXPECT_TRUE(user().messages.back().text.startsWith("¡No ha sido posible grabar el registro!. Motivo: "));

    QTemporaryDir dir;
    const QString archivo = dir.filePath("INFORME.TXT");
    ASSERT_TRUE(ExportarInforme("Plantilla", archivo));
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const TInformeTransferido t = LeerTransferencia(f.readAll());
    EXPECT_EQ(s(t.Descripcion), "Plantilla");
    ASSERT_TRUE(ImportarInforme(t, "Copia de O'Brien")) << s(warnings().join("\n"));
    const auto original = LeerFilaInforme("Plantilla");
    const auto copia = LeerFilaInforme("Copia de O'Brien");
    ASSERT_TRUE(original && copia);
    EXPECT_EQ(s(copia->Filtro), s(original->Filtro));
    EXPECT_EQ(s(copia->Instrucciones), s(original->Instrucciones));
    user().messages.clear();
    EXPECT_FALSE(ImportarInforme(t, "Plantilla"));  // the name exists
    EXPECT_EQ(user().messages.size(), 1u);
    EXPECT_EQ(s(PrimerInforme()), "Copia de O'Brien");
    EXPECT_EQ(s(InformeAnterior("Plantilla")), "Copia de O'Brien");
}

TEST_P(InformesVentanasTest, TheDesignerEditsStoresAndDeletes)
{
    TfGENECINF w;
    EXPECT_EQ(s(w.edNombreInforme->text()), "");  // no report yet

    // "Nuevo" stores at once, with an empty statement; the same name again is refused.
    user().answer("P", "Plantilla");
    pulsar(w, "pbNuevo");
    EXPECT_EQ(s(w.edNombreInforme->text()), "Plantilla");
    EXPECT_EQ(s(filtro("Plantilla")), "");
    user().answer("P", "Plantilla");  // unchanged: no save question
    pulsar(w, "pbNuevo");
    EXPECT_EQ(s(user().messages.back().text), "¡El nombre del informe indicado ya existe!");

    // Deleting the table PARTE removes every item that names it.
    w.LBTablas->addItems({"PARTE", "OPERARIO", "CATEGORI"});
    w.LBColumnas->addItems({"PARTE.Fecha", "OPERARIO.Nombre", "(PARTE.CantidadTerminada*2) AS 'Doble'",
                            "OPERARIO.CodigoCategoria"});
    w.LBRestricciones->addItems({"PARTE.Fecha >= :&Desde", "OPERARIO.Codigo = PARTE.CodigoOperario", "OPERARIO.Codigo > :#C"});
    w.LBVinculos->addItems({"PARTE.CodigoOperario = OPERARIO.Codigo", "OPERARIO.CodigoCategoria = CATEGORI.Codigo"});
    w.LBOrdenacion->addItems({"PARTE.Fecha DESC", "OPERARIO.Nombre"});
    w.ActualizarSentenciaSQL("Forzado");
    w.LBTablas->setCurrentRow(0);
    user().answer("C", "SI");
    pulsar(w, "pbEliminar_LBTablas");
    EXPECT_EQ(user().messages.back().text.toStdString(),
              "Esta acción eliminará todas las referencias del informe a la tabla PARTE. ¿Está seguro de continuar?");
    EXPECT_EQ(items(w.LBTablas), "OPERARIO|CATEGORI");
    EXPECT_EQ(items(w.LBColumnas),
              "OPERARIO.Nombre|(PARTE.CantidadTerminada*2) AS 'Doble'|OPERARIO.CodigoCategoria");
    EXPECT_EQ(items(w.LBRestricciones), "OPERARIO.Codigo > :#C");
    EXPECT_EQ(items(w.LBVinculos), "OPERARIO.CodigoCategoria = CATEGORI.Codigo");
    EXPECT_EQ(items(w.LBOrdenacion), "OPERARIO.Nombre");
    w.LBColumnas->takeItem(1);

    // A title equal to the default title is not written.
    w.LBColumnas->setCurrentRow(1);
    user().answer("P", "C.Categoria");
    w.LBColumnasDblClick();
    EXPECT_EQ(s(w.LBColumnas->item(1)->text()), "OPERARIO.CodigoCategoria");
    user().answer("P", "Categoría");
    w.LBColumnasDblClick();
    EXPECT_EQ(s(w.LBColumnas->item(1)->text()), "OPERARIO.CodigoCategoria AS 'Categoría'");

    // A group is hidden in the layout grid; storing asks the order question first.
    w.LBColumnas->insertItem(0, "CATEGORI.Codigo");
    w.LBOrdenacion->clear();
    w.LBGrupos->addItem("CATEGORI.Codigo");
    w.ActualizarSentenciaSQL("Forzado");
    EXPECT_TRUE(w.SGFormatoColumnas->isColumnHidden(0));
    EXPECT_FALSE(w.SGFormatoColumnas->isColumnHidden(1));
    user().messages.clear();
    user().answer("C", "SI");
    pulsar(w, "pbGuardar");
    ASSERT_EQ(user().messages.size(), 1u) << s(warnings().join("\n"));  // no error question: the trial ran
    EXPECT_TRUE(user().messages[0].text.startsWith("La secuencia de Ordenación"));
    EXPECT_EQ(items(w.LBOrdenacion), "CATEGORI.Codigo");
    const auto fila = LeerFilaInforme("Plantilla");
    ASSERT_TRUE(fila);
    EXPECT_EQ(s(fila->Filtro), s(w.MemoSentenciaSQL));
    EXPECT_TRUE(fila->Filtro.contains("ORDER BY CATEGORI.Codigo")) << s(fila->Filtro);
    EXPECT_EQ(s(GetValorTexto("ListaColumnas", fila->Instrucciones)),
              "CATEGORI.Codigo,OPERARIO.Nombre,OPERARIO.CodigoCategoria AS 'Categoría',");
    EXPECT_EQ(s(GetValorTexto("FormatoColumnas", fila->Instrucciones)), "");  // no widths set by the user
    EXPECT_FALSE(w.InformeModificado());

    // A cancelled user choice gives the report to every user.
    ASSERT_FALSE(TModuloDatos::EjecutarSentenciaSQL("INSERT INTO USUARIO (Codigo, Nombre) VALUES ('luis', 'Luis')",
                                                    "DatabaseGeneral", QString())
                     .startsWith("Error"));
    w.UsuariosAutorizados = "luis,";
    user().dialog([](QDialog&) { return int(QDialog::Rejected); });
    pulsar(w, "pbUsuarios_RestringirAUsuarios");
    EXPECT_EQ(user().pending(), 0u);
    EXPECT_EQ(s(w.UsuariosAutorizados), "");

    // A failing insert keeps the stored row and answers false.
    rechazarFiltro();
    w.LBColumnas->addItem("(0) AS 'falla'");
    w.ActualizarSentenciaSQL("Forzado");
    EXPECT_FALSE(w.GrabarInforme("Plantilla", "Nuevo"));
    EXPECT_EQ(s(filtro("Plantilla")), s(fila->Filtro));

    // Deleting the only report leaves an empty definition; storing then does nothing.
    user().messages.clear();
    user().answer("C", "SI");
    pulsar(w, "pbEliminar");
    EXPECT_EQ(s(w.edNombreInforme->text()), "");
    EXPECT_EQ(w.LBColumnas->count(), 0);
    EXPECT_EQ(s(w.MemoSentenciaSQL), "");
    pulsar(w, "pbGuardar");
    EXPECT_EQ(s(PrimerInforme()), "");
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// The option dialog chooses the options of these texts.
class Eleccion : public VentanasDialogos {
public:
    QStringList elegir;
    QStringList ofrecidas;
    int SeleccionOpciones(TDialogoOpciones& d) override
    {
        ofrecidas = d.Opciones;
        d.Seleccionadas.clear();
        for (int i = 0; i < d.Opciones.size(); ++i)
            if (elegir.contains(d.Opciones[i]))
                d.Seleccionadas << i;
        return mrOkDialogo;
    }
};

// The lists' pop-up moves and deletes in the list it was asked on; a column
// dragged to another place in the layout grid moves in the column list and
// in the statement.
// The report's name changes only by the report chosen: its box neither takes
// the focus nor looks like a box to type in, and a double click searches.
TEST_P(InformesVentanasTest, TheNameBoxIsShownReadOnlyKeepsOutOfTheFocusAndSearchesOnADoubleClick)
{
    ASSERT_TRUE(GrabarFilaInforme("Plantilla", "SELECT 1\r\n", "ListaTablas=OPERARIO,\r\nOpciones=FormatoColumnar,"));
    TfGENECINF w;
    w.show();
    QApplication::setActiveWindow(&w);
    QLineEdit editable(&w);
    EXPECT_NE(w.edNombreInforme->palette().color(QPalette::Base), editable.palette().color(QPalette::Base));
    editable.hide();

    QTest::mouseClick(w.edNombreInforme, Qt::LeftButton);
    EXPECT_NE(QApplication::focusWidget(), w.edNombreInforme);
    w.LBTablas->setFocus();
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), w.edNombreInforme) << "after " << i + 1 << " Tab";
    }

    int busquedas = 0;
    user().dialog([&](QDialog&) {
        ++busquedas;
        return int(QDialog::Rejected);
    });
    ASSERT_EQ(s(w.edNombreInforme->text()), "Plantilla");
    QTest::mouseDClick(w.edNombreInforme, Qt::LeftButton);
    EXPECT_EQ(busquedas, 1);
    EXPECT_EQ(s(w.edNombreInforme->text()), "Plantilla");  // the search given up
}

TEST_P(InformesVentanasTest, ThePopUpActsOnItsListAndAMovedGridColumnReordersTheColumns)
{
    TfGENECINF w;
    w.LBTablas->addItems({"OPERARIO", "CATEGORI"});
    w.LBColumnas->addItems({"OPERARIO.Codigo", "OPERARIO.Nombre", "CATEGORI.Descripcion"});
    w.LBVinculos->addItem("OPERARIO.CodigoCategoria = CATEGORI.Codigo");
    w.ActualizarSentenciaSQL("Forzado");

    auto* menu = w.findChild<QMenu*>("PopMenuLB");
    ASSERT_TRUE(menu);
    auto accion = [&](const char* texto) {
        for (QAction* a : menu->actions())
            if (a->text() == QString::fromUtf8(texto))
                return a;
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_TRUE(accion("Subir el elemento seleccionado de la lista"));
    ASSERT_TRUE(accion("Bajar el elemento seleccionado de la lista"));
    ASSERT_TRUE(accion("Agregar un elemento a la lista"));
    ASSERT_TRUE(accion("Eliminar el elemento seleccionado de la lista"));

    // the pop-up asked on the column list moves in that list, not in the tables
    w.LBTablas->setCurrentRow(1);
    w.LBColumnas->setCurrentRow(2);
    emit w.LBColumnas->customContextMenuRequested(QPoint(2, 2));
    menu->hide();
    accion("Subir el elemento seleccionado de la lista")->trigger();
    EXPECT_EQ(items(w.LBColumnas), "OPERARIO.Codigo|CATEGORI.Descripcion|OPERARIO.Nombre");
    EXPECT_EQ(items(w.LBTablas), "OPERARIO|CATEGORI");

    emit w.LBTablas->customContextMenuRequested(QPoint(2, 2));
    menu->hide();
    user().answer("C", "NO");
    accion("Eliminar el elemento seleccionado de la lista")->trigger();
    EXPECT_EQ(s(user().messages.back().text),
              "Esta acción eliminará todas las referencias del informe a la tabla CATEGORI. ¿Está seguro de continuar?");
    EXPECT_EQ(items(w.LBTablas), "OPERARIO|CATEGORI");

    // the grid's first column dragged to the end
    ASSERT_EQ(w.SGFormatoColumnas->columnCount(), 3);
    w.SGFormatoColumnas->horizontalHeader()->moveSection(0, 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(items(w.LBColumnas), "CATEGORI.Descripcion|OPERARIO.Nombre|OPERARIO.Codigo");
    const QString select = w.MemoSentenciaSQL.section("FROM", 0, 0);
    EXPECT_LT(select.indexOf("CATEGORI.Descripcion"), select.indexOf("OPERARIO.Nombre")) << s(w.MemoSentenciaSQL);
    EXPECT_LT(select.indexOf("OPERARIO.Nombre"), select.indexOf("OPERARIO.Codigo")) << s(w.MemoSentenciaSQL);
    EXPECT_EQ(s(w.SGFormatoColumnas->item(1, 0)->text()), "CATEGORI.Descripcion");
}

TEST_P(InformesVentanasTest, ThePlacementIsCopiedToOtherReports)
{
    ASSERT_TRUE(GrabarFilaInforme("Otro", "SELECT 1\r\n", "ListaTablas=OPERARIO,\r\nUsuariosAutorizados=ana,\r\nOpciones=FormatoColumnar,"));
    ASSERT_TRUE(GrabarFilaInforme("Uno", "SELECT 2\r\n", "ListaTablas=CATEGORI,"));
    TfGENECINF w;
    EXPECT_EQ(s(w.edNombreInforme->text()), "Otro");  // the first by name
    w.UsuariosAutorizados.clear();
    w.AplicacionesContenedoras = "Primas,";
    Eleccion eleccion;
    eleccion.elegir = {"Uno", "Otro"};
    ScopedSeam<VentanasDialogos> dialogos(eleccion);
    user().answer("C", "SI");
    pulsar(w, "pbCopiar_Configuracion");
    EXPECT_TRUE(eleccion.ofrecidas.contains("Uno"));
    for (const char* n : {"Uno", "Otro"}) {
        const auto f = LeerFilaInforme(n);
        ASSERT_TRUE(f);
        EXPECT_EQ(s(GetValorTexto("AplicacionesContenedoras", f->Instrucciones)), "Primas,") << n;
        EXPECT_FALSE(f->Instrucciones.contains("UsuariosAutorizados")) << n;  // an empty value is removed
        EXPECT_FALSE(f->Instrucciones.endsWith("\r\n")) << n;
    }
    EXPECT_EQ(s(LeerFilaInforme("Uno")->Filtro), "SELECT 2\r\n");
    EXPECT_EQ(s(GetValorTexto("ListaTablas", LeerFilaInforme("Uno")->Instrucciones)), "CATEGORI,");
}

// The menus a report is placed on are kept with the report: a window closed
// by its frame or tab, like "Salir", offers to store the change.
TEST_P(InformesVentanasTest, APlacementChangedIsOfferedToBeStoredWhenTheWindowCloses)
{
    TfGENECINF w;
    w.show();
    user().answer("P", "Otro");
    pulsar(w, "pbNuevo");
    w.LBTablas->addItem("OPERARIO");
    w.LBColumnas->addItem("OPERARIO.Nombre");
    w.ActualizarSentenciaSQL("Forzado");
    pulsar(w, "pbGuardar");
    ASSERT_FALSE(w.InformeModificado());
    FijarAplicacionMenusUsuario("Dovuzav ir Azozuv");
    Eleccion eleccion;
    eleccion.elegir = {"Dovuzav ir Azozuv"};
    ScopedSeam<VentanasDialogos> dialogos(eleccion);
    pulsar(w, "pbConfigurar_PersonalizarMenu");
    ASSERT_EQ(s(w.AplicacionesContenedoras), "Dovuzav ir Azozuv,") << s(eleccion.ofrecidas.join("|"));
    user().messages.clear();
    user().answer("C", "SI");
    EXPECT_TRUE(w.close());
    ASSERT_FALSE(user().messages.empty());
    EXPECT_EQ(s(user().messages.back().text), "El informe ha sido modificado. ¿Desea guardarlo antes de salir?");
    const auto f = LeerFilaInforme("Otro");
    ASSERT_TRUE(f);
    EXPECT_EQ(s(GetValorTexto("AplicacionesContenedoras", f->Instrucciones)), "Dovuzav ir Azozuv,");
}

// Points the printer at a PDF file.
class ImpresoraPDF : public DestinoImpresion {
public:
    explicit ImpresoraPDF(const QString& archivo) : archivo(archivo) {}
    void Preparar(QPrinter& p) override
    {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(archivo);
    }
    QString archivo;
};

TEST_P(InformesVentanasTest, TheRunnerAsksListsAndPrints)
{
    VOSKELT_REQUIRE_PROGRAM("pdftotext");
    NombreInformeActual = "No existe";
    {
        TfGENEUINF w;
        EXPECT_FALSE(w.Disponible());
        EXPECT_EQ(s(user().messages.back().text), "¡El informe no está disponible!");
    }

    ASSERT_TRUE(GrabarFilaInforme("Sin variables", "SELECT OPERARIO.Nombre, OPERARIO.TarifaHoraria\r\nFROM OPERARIO\r\n",
                                  "ListaSumatorios=OPERARIO.TarifaHoraria,\r\nOpciones=FormatoColumnar,"));
    NombreInformeActual = "Sin variables";
    {
        TfGENEUINF w;
        ASSERT_TRUE(w.Disponible());
        EXPECT_EQ(s(w.windowTitle()), "Sin variables");
        auto* l = w.findChild<QLabel*>("LBSinRestricciones");
        ASSERT_TRUE(l);
        EXPECT_EQ(s(l->text()), "No hay restricciones definidas para este informe");
        EXPECT_EQ(s(w.EjecutarInforme()), "");
        EXPECT_EQ(w.ClientDataSet1->RecordCount(), 4);

        // Without the preview it prints, through the printer dialog: as the
        // dialog drives it to a file, the names and the total are on the page.
        QTemporaryDir dir;
        w.VisualizacionPrevia->setChecked(false);
        user().printToFile(dir.filePath("impreso.pdf"));
        w.pbListar->click();
        EXPECT_EQ(user().pending(), 0u);
        const QString texto = reporttools::pdfText(dir.filePath("impreso.pdf"), true);
        for (const char* linea : {"A1\\s+10\\s", "B2\\s+12,5\\s", "O'Brien\\s+20\\s", "\\s43,5\\s"})
            EXPECT_TRUE(texto.contains(QRegularExpression(linea))) << linea << "\n" << s(texto);
        // The printer chosen goes on to the print destination.
        ImpresoraPDF pdf(dir.filePath("informe.pdf"));
        ScopedSeam<DestinoImpresion> usar(pdf);
        user().print(true);
        w.pbListar->click();
        EXPECT_EQ(user().pending(), 0u);
        EXPECT_GT(QFile(pdf.archivo).size(), 0);
    }

    ASSERT_TRUE(GrabarFilaInforme("Con variables",
                                  "SELECT OPERARIO.Nombre\r\nFROM OPERARIO\r\nWHERE OPERARIO.Codigo >= :#Desde(2) AND "
                                  "OPERARIO.Nombre IN ( :*Nombres ) AND :&Dia(DiaActual) > '1/1/2000' AND "
                                  "OPERARIO.Codigo >= :#Desde(2)\r\nORDER BY OPERARIO.Nombre\r\n",
                                  "Opciones=FormatoColumnar,"));
    NombreInformeActual = "Con variables";
    TfGENEUINF w;
    ASSERT_TRUE(w.Disponible());
    ASSERT_EQ(w.edParametros.size(), 4);
    EXPECT_EQ(s(w.edParametros[0]->objectName()), "edDesde");
    EXPECT_EQ(s(w.edParametros[0]->text()), "2");
    EXPECT_EQ(s(w.edParametros[2]->text()), s(DateToStr(Date())));
    EXPECT_TRUE(w.edParametros[3]->isHidden());  // the repeat
    EXPECT_EQ(w.lbParametros[1]->y() - w.lbParametros[0]->y(), w.lbParametros[2]->y() - w.lbParametros[1]->y());
    EXPECT_EQ(s(w.lbParametros[0]->text()), "Desde");

    w.edParametros[1]->setText("A1, B2, O'Brien");
    ASSERT_EQ(s(w.EjecutarInforme()), "");
    QStringList nombres;
    for (w.ClientDataSet1->First(); !w.ClientDataSet1->Eof(); w.ClientDataSet1->Next())
        nombres << w.ClientDataSet1->Fields(0)->AsString();
    EXPECT_EQ(s(nombres.join("|")), "B2|O'Brien");

    // Wrong values: the validators warn and nothing runs.
    w.edParametros[0]->setText("x");
    user().messages.clear();
    EXPECT_EQ(s(w.EjecutarInforme()), "Error: Validación Incorrecta");
    w.pbListar->click();
    EXPECT_FALSE(user().messages.empty());
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// A report grouped by a column heads each group with the column's title and
// value, in words a copy of the page keeps, and leaves that column out of
// its lines, also when the widths were never set in the layout.
TEST_P(InformesVentanasTest, EachGroupIsHeadedByItsTitleAndValue)
{
    TfGENECINF w;
    user().answer("P", "Por categoría");
    pulsar(w, "pbNuevo");
    w.LBTablas->addItems({"OPERARIO", "CATEGORI"});
    w.LBColumnas->addItems({"CATEGORI.Descripcion AS 'Categoría'", "OPERARIO.Nombre", "OPERARIO.TarifaHoraria"});
    w.LBVinculos->addItem("OPERARIO.CodigoCategoria = CATEGORI.Codigo");
    w.LBOrdenacion->addItems({"CATEGORI.Descripcion AS 'Categoría'", "OPERARIO.Nombre"});
    w.LBGrupos->addItem("CATEGORI.Descripcion AS 'Categoría'");
    w.LBSumatorios->addItem("OPERARIO.TarifaHoraria");
    w.ActualizarSentenciaSQL("Forzado");
    pulsar(w, "pbGuardar");
    ASSERT_FALSE(w.InformeModificado()) << s(warnings().join("\n"));

    NombreInformeActual = "Por categoría";
    TfGENEUINF runner;
    ASSERT_TRUE(runner.Disponible());
    QStringList filas;
    user().dialog([&](QDialog& d) {
        if (auto* previa = dynamic_cast<TfGENEPREV*>(&d))
            for (const QStringList& f : previa->QuickReport->FilasDeTexto())
                filas << f.join("|");
        return int(QDialog::Accepted);
    });
    runner.pbListar->click();
    ASSERT_EQ(user().pending(), 0u);
    const int primera = filas.indexOf("Categoría:|Oficial");
    ASSERT_GE(primera, 0) << s(filas.join("\n"));
    EXPECT_EQ(filas.mid(primera, 8), (QStringList{"Categoría:|Oficial", "A1|10", "O'Brien|20", "30", "Categoría:|Peón",
                                                  "1", "B2|12,5", "13,5"}))
        << s(filas.join("\n"));
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// The preview's data export of a grouped report whose layout was never set
// keeps the group's column: the listing moves it from the lines into the
// group headings, but the rows are the result's, each with its group. With
// the layout set the column is hidden ("-1") and the data export leaves
// hidden columns out, as it does for every listing.
TEST_P(InformesVentanasTest, TheDataExportOfAGroupedReportKeepsItsGroupColumn)
{
    struct Case {
        const char* formato;
        bool conGrupo;
    };
    const Case cases[] = {{"", true}, {"-1|50|50|", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formato);
        const QString instrucciones = "ListaGrupos=CATEGORI.Descripcion AS 'Categoría',\r\n"
                                      "ListaSumatorios=OPERARIO.TarifaHoraria,\r\n"
                                      "Opciones=FormatoColumnar,\r\nFormatoColumnas=" + QString(c.formato) + "\r\n";
        ASSERT_TRUE(GrabarFilaInforme("Por categoría",
                                      "SELECT CATEGORI.Descripcion AS 'Categoría', OPERARIO.Nombre, "
                                      "OPERARIO.TarifaHoraria\r\nFROM OPERARIO, CATEGORI\r\nWHERE "
                                      "OPERARIO.CodigoCategoria = CATEGORI.Codigo\r\nORDER BY CATEGORI.Descripcion, "
                                      "OPERARIO.Nombre\r\n",
                                      instrucciones));
        NombreInformeActual = "Por categoría";
        TfGENEUINF runner;
        ASSERT_TRUE(runner.Disponible());
        QTemporaryDir dir;
        const QString libro = dir.filePath("grupos.xlsx");
        bool encabezados = false;
        user().dialog([&](QDialog& d) {
            if (auto* previa = dynamic_cast<TfGENEPREV*>(&d)) {
                for (const QStringList& f : previa->QuickReport->FilasDeTexto())
                    encabezados = encabezados || f.join("|") == "Categoría:|Oficial";
                user().answer("C", "SI").file(libro).answer("C", "SI").answer("C", "NO");
                previa->pbExcel_Exportar->click();
            }
            return int(QDialog::Accepted);
        });
        runner.pbListar->click();
        ASSERT_EQ(user().pending(), 0u);
        EXPECT_TRUE(encabezados);  // the listing heads its groups either way
        QFile f(libro);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << s(warnings().join("\n"));
        TPaqueteZip zip;
        QString error;
        ASSERT_TRUE(zip.Leer(f.readAll(), error)) << s(error);
        QString textos;
        for (const char* parte : {"xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"})
            if (TPaqueteZip::Entrada* e = zip.Buscar(parte))
                textos += QString::fromUtf8(e->Datos);
        EXPECT_TRUE(textos.contains("O'Brien") || textos.contains("O&apos;Brien")) << s(textos);
        EXPECT_EQ(textos.contains("Categoría"), c.conGrupo) << s(textos);
        EXPECT_EQ(textos.contains("Oficial"), c.conGrupo) << s(textos);
        EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
    }
}

VOSKELT_STARTUP_BACKENDS(InformesVentanasTest);

}  // namespace
