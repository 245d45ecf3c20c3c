// The operator code interchange: the pair rules and the columns as plain
// code; the window on both backends (renumbering, merging, the structure's
// pattern and "ORIGEN", imports, export, swap and shift, refused pairs and a
// clash that rolls its pair back).
#include "attendance/IntercambioOperarios.h"
#include "attendance/TfPRESIOPE.h"
#include "components/QZLTable.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/records/Ventanas.h"
#include "platform/core/Cp1252.h"
#include "platform/db/Connection.h"
#include "platform/data/DBGrid.h"
#include "platform/data/Fields.h"
#include "tests/attendance/AttendanceFixture.h"
#include "tests/attendance/ParTecleado.h"
#include "tests/support/Teclado.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

using namespace attendancetest;

TEST(InterchangePairs, OnlyTwoDifferentCodesRun)
{
    struct Case {
        const char *origen, *destino;
        bool valido;
    } casos[] = {{"12", "40", true},   {" 12", "40 ", true},       {"12", "12", false},   {"0", "5", false},
                 {"12", "10000", false}, {"abc", "40", false},     {"12' OR '1'='1", "40", false},
                 {"12", "", false},    {"-3", "4", false},         {"9999", "1", true}};
    for (const Case& c : casos)
        EXPECT_EQ(intercambio::ParValido(c.origen, c.destino), c.valido) << c.origen << " -> " << c.destino;
    const QString estructura = "ORIGEN/C/1/CodigoOperario/ftSmallint/0/*/\r\nA/C/1/CodigoOperarioPresencia/ftInteger/0/NO/\r\n"
                               "A/I/1/<Primary>/CodigoOperario\r\nB/C/2/codigooperario/ftInteger/0/NO/\r\nC/C/3/CodigoOperario/x/\r\n";
    EXPECT_EQ(intercambio::ColumnasOperario(estructura),
              (QList<intercambio::Columna>{{"A", "CodigoOperarioPresencia"}, {"C", "CodigoOperario"}}));
}

// Records every detail shown.
class DetalleVisto : public ServiciosRegistros {
public:
    void MostrarDetalle(const QString& Texto, const QString& Titulo, const QString&) override { vistos << Titulo + "\n" + Texto; }
    QStringList vistos;
};

class OperatorInterchangeTest : public AttendanceTest {
protected:
    void SetUp() override
    {
        // Two tables of the installation's special structure file: one whose
        // column holds the pattern inside a longer name and one in other
        // letters, and the table "ORIGEN", never touched.
        QDir().mkpath(dir.filePath("estructuras"));
        QFile esp(dir.filePath("estructuras/DATABASE.ESP"));
        ASSERT_TRUE(esp.open(QIODevice::WriteOnly));
        esp.write("OPEREXTR/C/1/Id/ftInteger/0/*/|01/01/2026\r\n"
                  "OPEREXTR/C/2/ResponsableCodigoOperario/ftInteger/0/NO/\r\n"
                  "OPEREXTR/C/3/codigooperarioAlt/ftInteger/0/NO/\r\n"
                  "OPEREXTR/I/1/<Primary>/Id\r\n"
                  "ORIGEN/C/1/CodigoOperario/ftInteger/0/*/|01/01/2026\r\n"
                  "ORIGEN/I/1/<Primary>/CodigoOperario\r\n");
        esp.close();
        AttendanceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* t : {"OPERARIO", "PERSONAL", "MARCAPRB", "BONOPRB", "DOCUTRON", "GRANTAB", "OPEREXTR", "ORIGEN"})
            tabla(t)->Close();
        run("INSERT INTO OPERARIO (Codigo, Nombre, CodigoCalendario) VALUES (12, 'Ana', 3)");
        run("INSERT INTO OPERARIO (Codigo, Nombre) VALUES (15, 'Luis')");
        run("INSERT INTO PERSONAL (CodigoOperario, Nombre, CodigoOperarioPresencia) VALUES (12, 'Ana', 12)");
        run("INSERT INTO MARCAPRB (CodigoOperario, Fecha, Nombre) VALUES (12, '2026-01-05', 'a')");
        run("INSERT INTO MARCAPRB (CodigoOperario, Fecha, Nombre) VALUES (12, '2026-01-06', 'b')");
        run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario) VALUES (1, 12)");
        run("INSERT INTO DOCUTRON (NombreTabla, ClaveTabla, Nombre) VALUES ('OPERARIO', '12', 'ficha')");
        run("INSERT INTO GRANTAB (NombreTabla, ClaveTabla, GrupoAnalisis) VALUES ('OPERARIO', '12', 'G1')");
        run("INSERT INTO GRANTAB (NombreTabla, ClaveTabla, GrupoAnalisis) VALUES ('CLIENTE', '12', 'G1')");
        run("INSERT INTO OPEREXTR (Id, ResponsableCodigoOperario, codigooperarioAlt) VALUES (1, 12, 12)");
        run("INSERT INTO ORIGEN (CodigoOperario) VALUES (12)");
    }
    // Every place that holds an operator code, in one text.
    QString referencias()
    {
        return sql("SELECT Codigo, Nombre FROM OPERARIO ORDER BY Codigo") + "#" + sql("SELECT CodigoOperario, CodigoOperarioPresencia FROM PERSONAL")
               + "#" + sql("SELECT CodigoOperario FROM MARCAPRB ORDER BY Fecha") + "#" + sql("SELECT CodigoOperario FROM BONOPRB")
               + "#" + sql("SELECT ClaveTabla FROM DOCUTRON") + "#" + sql("SELECT NombreTabla, ClaveTabla FROM GRANTAB ORDER BY NombreTabla")
               + "#" + sql("SELECT ResponsableCodigoOperario, codigooperarioAlt FROM OPEREXTR") + "#"
               + sql("SELECT CodigoOperario FROM ORIGEN");
    }
    QString filas(TfPRESIOPE& v)
    {
        QStringList out;
        for (v.Temporal->First(); !v.Temporal->Eof(); v.Temporal->Next())
            out << v.Temporal->FieldByName("DatoOrigen")->AsString() + ">" + v.Temporal->FieldByName("DatoDestino")->AsString() + " "
                       + v.Temporal->FieldByName("Situacion")->AsString();
        return out.join(", ");
    }
    // A pair typed in the grid: saved with its check.
    bool teclear(TfPRESIOPE& v, const QString& o, const QString& d)
    {
        try {
            v.Temporal->Append();
            v.Temporal->FieldByName("DatoOrigen")->SetAsString(o);
            v.Temporal->FieldByName("DatoDestino")->SetAsString(d);
            v.Temporal->Post();
            return true;
        } catch (const std::exception&) {
            v.Temporal->Cancel();
            return false;
        }
    }
    // The darkest ink of a row's first cell as the grid draws it.
    static int tinta(TfPRESIOPE& v, int fila)
    {
        QImage img(120, 24, QImage::Format_RGB32);
        img.fill(Qt::white);
        QStyleOptionViewItem o;
        o.initFrom(v.DBGrid1);
        o.rect = img.rect();
        o.palette.setColor(QPalette::Text, Qt::black);
        {
            QPainter p(&img);
            v.DBGrid1->itemDelegate()->paint(&p, o, v.DBGrid1->model()->index(fila, 0));
        }
        int minimo = 255;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                minimo = std::min(minimo, qGray(img.pixel(x, y)));
        return minimo;
    }
    void conforme(TfPRESIOPE& v)
    {
        user().answer("A", "").answer("C", "SI");
        v.pbConformeClick();
    }
    QString archivo(const QByteArray& datos)
    {
        const QString ruta = dir.filePath("INTCTAS.TXT");
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(datos);
        return ruta;
    }
};

TEST_P(OperatorInterchangeTest, ANewCodeRenumbersEveryReference)
{
    TfPRESIOPE v;
    EXPECT_EQ(v.windowTitle(), "Intercambio de Códigos de Operarios");
    ASSERT_TRUE(v.Temporal->Active());
    ASSERT_TRUE(teclear(v, "12", "40"));
    EXPECT_EQ(filas(v), "12>40 Pendiente");
    EXPECT_LT(tinta(v, 0), 60) << "a pending row is in the text colour";
    EXPECT_EQ(v.NombreOperario("12"), "Ana");
    conforme(v);
    EXPECT_EQ(s(referencias()), "15|Luis\r\n40|Ana#40|40#40\r\n40#40#40#CLIENTE|12\r\nOPERARIO|40#40|12#12");
    EXPECT_EQ(s(sql("SELECT CodigoCalendario FROM OPERARIO WHERE Codigo = 40")), "3");
    EXPECT_EQ(filas(v), "12>40 Terminado");
    EXPECT_GT(tinta(v, 0), 100) << "a finished row is grey";
    EXPECT_TRUE(v.ListaIncidencias.isEmpty()) << s(v.ListaIncidencias.join("\n"));
    const QStringList dichos = mensajes();
    EXPECT_TRUE(dichos.filter("C: Se han producido").isEmpty());
    EXPECT_TRUE(dichos.contains("I: Intercambio de Códigos de Operarios terminado: 1 de 1 pares intercambiados."))
        << s(dichos.join("\n"));
    // Run again: nothing holds 12 any more; the pair ends "Terminado" again.
    user().answer("A", "").answer("C", "NO");  // no origin 12 now, 40 exists
    v.pbConformeClick();
    EXPECT_TRUE(warnings().contains("A: ¡No existe el Origen 12!")) << s(warnings().join("\n"));
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM OPERARIO")), "2");
}

TEST_P(OperatorInterchangeTest, AnExistingCodeMergesTheOperators)
{
    TfPRESIOPE v;
    user().answer("C", "SI").answer("A", "");
    ASSERT_TRUE(teclear(v, "12", "15"));
    EXPECT_TRUE(mensajes().contains("C: ¡Ya existe el Destino 15!. ¿Desea continuar?"));
    user().answer("C", "SI").answer("A", "");
    conforme(v);
    EXPECT_TRUE(warnings().contains("A: El Origen desaparecerá y prevalecerá el Destino."));
    EXPECT_EQ(s(referencias()), "15|Luis#15|15#15\r\n15#15#15#CLIENTE|12\r\nOPERARIO|15#15|12#12");
    EXPECT_EQ(filas(v), "12>15 Terminado");
    // Answered "NO", the pair is not saved.
    user().answer("A", "").answer("C", "NO");
    EXPECT_FALSE(teclear(v, "16", "15"));
    EXPECT_EQ(filas(v), "12>15 Terminado");
}

TEST_P(OperatorInterchangeTest, AClashOnOneRowRollsItsPairBack)
{
    run("INSERT INTO PERSONAL (CodigoOperario, Nombre) VALUES (15, 'Luis')");
    const QString antes = referencias();
    TfPRESIOPE v;
    DetalleVisto detalle;
    ScopedSeam<ServiciosRegistros> seam(detalle);
    user().answer("C", "SI").answer("A", "");
    ASSERT_TRUE(teclear(v, "12", "15"));
    user().answer("C", "SI").answer("A", "");
    user().answer("A", "").answer("C", "SI").answer("C", "SI");
    v.pbConformeClick();
    EXPECT_EQ(referencias(), antes);
    EXPECT_EQ(filas(v), "12>15 Pendiente");
    EXPECT_TRUE(v.ListaIncidencias.contains("¡Error grabando el dato 12 en la tabla PERSONAL!")) << s(v.ListaIncidencias.join("\n"));
    ASSERT_EQ(detalle.vistos.size(), 1);
    EXPECT_TRUE(detalle.vistos[0].startsWith("Incidencias producidas en Intercambio de Códigos de Operarios\n"));
    EXPECT_FALSE(form().TransaccionActiva());
}

TEST_P(OperatorInterchangeTest, ImportsSkipTheCheckButRefusedPairsChangeNothing)
{
    TfPRESIOPE v;
    user().file(archivo("\xEF\xBB\xBF" "12;40\r\n12;41\r\n13;44;x\r\n"));
    v.ImportarTexto();
    EXPECT_EQ(filas(v), "12>40 Pendiente, 13>44 Pendiente");
    v.InicializarTabla();
    EXPECT_EQ(filas(v), "");
    user().file(archivo("12' OR '1'='1;40\r\n15;15\r\n"));
    v.ImportarTexto();
    EXPECT_EQ(filas(v), "12' OR '1'='1>40 Pendiente, 15>15 Pendiente");
    const QString antes = referencias();
    // The current row (the first) is checked before the run: refused.
    user().answer("A", "");
    v.pbConformeClick();
    EXPECT_EQ(referencias(), antes);
    // From a valid current row the run meets both and refuses them.
    ASSERT_TRUE(teclear(v, "12", "40"));
    v.Temporal->FindKey({"12"});
    user().answer("A", "").answer("C", "SI").answer("C", "NO");
    v.pbConformeClick();
    EXPECT_EQ(v.ListaIncidencias.filter("no se ha procesado").size(), 2) << s(v.ListaIncidencias.join("\n"));
    EXPECT_EQ(s(sql("SELECT Codigo FROM OPERARIO ORDER BY Codigo")), "15\r\n40");
    EXPECT_EQ(s(sql("SELECT Nombre FROM OPERARIO WHERE Codigo = 15")), "Luis");
    // The operators themselves: pairs of equal codes.
    user().answer("C", "NO");
    v.ImportarOperarios();
    EXPECT_TRUE(filas(v).contains("15>15 Pendiente"));
    EXPECT_TRUE(filas(v).contains("40>40 Pendiente"));
}

TEST_P(OperatorInterchangeTest, ExportSwapAndShift)
{
    TfPRESIOPE v;
    user().file(archivo("12;40\r\n"));
    v.ImportarTexto();
    // +1000 through the check; "abc" is refused.
    user().answer("P", "1000");
    v.AgregarCifra();
    EXPECT_EQ(filas(v), "12>1040 Pendiente");
    user().answer("P", "abc").answer("A", "");
    v.EliminarCifra();
    EXPECT_TRUE(mensajes().contains("A: ¡El valor de Cifra es incorrecto! Repita por favor."));
    EXPECT_EQ(filas(v), "12>1040 Pendiente");
    user().answer("P", "1000");
    v.EliminarCifra();
    EXPECT_EQ(filas(v), "12>40 Pendiente");
    // Export in the ANSI code page, CR LF.
    const QString ruta = dir.filePath("SALIDA.TXT");
    user().file(ruta);
    v.ExportarTexto();
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "12;40\r\n");
    // Swap: 40 is no operator, 12 is; whatever the answer, the pair goes.
    user().answer("A", "").answer("C", "SI").answer("A", "");
    v.IntercambiarOrigenDestino();
    EXPECT_TRUE(mensajes().contains("A: ¡No existe el Origen 40!"));
    EXPECT_TRUE(warnings().contains("C: ¡Ya existe el Destino 12!. ¿Desea continuar?"));
    EXPECT_EQ(filas(v), "");
}

// The pairs are worked through in the order of the origin as text, not as
// they were typed: the grid, the export, the shift's and the swap's checks
// and the run, where chained pairs decide which code an operator ends on.
TEST_P(OperatorInterchangeTest, ThePairsGoInTheOrderOfTheOriginAsText)
{
    TfPRESIOPE v;
    user().file(archivo("9;40\r\n13;41\r\n100;42\r\n"));
    v.ImportarTexto();
    EXPECT_EQ(s(filas(v)), "100>42 Pendiente, 13>41 Pendiente, 9>40 Pendiente");
    EXPECT_EQ(s(v.DBGrid1->model()->index(0, 0).data().toString()), "100");
    const QString ruta = dir.filePath("SALIDA.TXT");
    user().file(ruta);
    v.ExportarTexto();
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "100;42\r\n13;41\r\n9;40\r\n");

    auto origenesAvisados = [&] {
        QStringList r;
        for (const QString& m : mensajes())
            if (m.startsWith("A: ¡No existe el Origen "))
                r << m.mid(24).chopped(1);
        return r.join(' ');
    };
    mensajes();
    user().answer("P", "1").answer("A", "").answer("A", "").answer("A", "");
    v.AgregarCifra();
    EXPECT_EQ(s(origenesAvisados()), "100 13 9");
    user().answer("A", "").answer("A", "").answer("A", "");
    v.IntercambiarOrigenDestino();
    EXPECT_EQ(s(origenesAvisados()), "42 41 40");

    // 40 > 50 typed before 12 > 40: by the origin 12 goes first, and Ana
    // ends on 50.
    v.InicializarTabla();
    user().file(archivo("40;50\r\n12;40\r\n"));
    v.ImportarTexto();
    v.Temporal->FindKey({"12"});
    conforme(v);
    EXPECT_EQ(s(filas(v)), "12>40 Terminado, 40>50 Terminado");
    EXPECT_EQ(s(sql("SELECT Codigo, Nombre FROM OPERARIO ORDER BY Codigo")), "15|Luis\r\n50|Ana");
    EXPECT_EQ(s(sql("SELECT CodigoOperario FROM BONOPRB")), "50");
}

// Keeping that order reads the pairs again only where a row may have moved:
// once after a load or a swap, never for a shift, which changes no origin;
// the work grows with the pairs, not with their square.
TEST_P(OperatorInterchangeTest, TheOrderIsKeptWithoutReadingThePairsAfterEveryRow)
{
    const int pares = 40;
    QByteArray texto;  // loaded back to front: the swap makes them pairs the check takes
    for (int i = 0; i < pares; ++i) {
        run(QString("INSERT INTO OPERARIO (Codigo, Nombre) VALUES (%1, 'Operario')").arg(100 + i));
        texto += QByteArray::number(600 + i) + ";" + QByteArray::number(100 + i) + "\r\n";
    }
    TfPRESIOPE v;
    int lecturas = 0;
    const QString temporal = v.Temporal->TableName().section('.', -1).toUpper();
    const int id = db::AddStatementListener([&](const db::StatementLogEntry& e) {
        // A reading of the whole table, not a row's own check by its key.
        if (e.statement.toUpper().contains(temporal) && e.statement.contains("ORDER BY", Qt::CaseInsensitive))
            ++lecturas;
    });
    struct Paso {
        const char* que;
        std::function<void()> hacer;
    } pasos[] = {
        {"load", [&] { user().file(archivo(texto)); v.ImportarTexto(); }},
        {"swap", [&] { v.IntercambiarOrigenDestino(); }},
        {"shift", [&] { user().answer("P", "1"); v.AgregarCifra(); }},
    };
    for (const Paso& p : pasos) {
        lecturas = 0;
        p.hacer();
        EXPECT_LT(lecturas, pares / 4) << p.que;
    }
    db::RemoveStatementListener(id);
    EXPECT_EQ(s(mensajes().join("\n")), "P: Introduzca la cifra que desea agregar a los datos de Destino");
    // A pair typed in the grid still takes its place by its origin.
    ASSERT_TRUE(teclear(v, "12", "700"));
    const QString f = filas(v);
    EXPECT_TRUE(f.startsWith("100>601 Pendiente, 101>602 Pendiente")) << s(f);
    EXPECT_TRUE(f.contains("119>620 Pendiente, 12>700 Pendiente, 120>621 Pendiente")) << s(f);
    EXPECT_TRUE(f.endsWith("139>640 Pendiente")) << s(f);
}

TEST_P(OperatorInterchangeTest, ClosingIsRefusedDuringARunAndEnterMovesOnInTheGrid)
{
    auto* v = new TfPRESIOPE;
    v->show();
    user().file(archivo("12;40\r\n"));
    v->ImportarTexto();
    v->DBGrid1->setFocus();
    v->DBGrid1->setCurrentIndex(v->DBGrid1->model()->index(0, 0));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(v->DBGrid1, &enter);
    EXPECT_EQ(v->DBGrid1->currentIndex().column(), 1);
    v->Procesando = true;
    EXPECT_FALSE(v->close());
    v->Procesando = false;
    QPointer<TfPRESIOPE> vigia(v);
    EXPECT_TRUE(v->close());
    procesarEventos();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(vigia.isNull());
}

// A pair is added in the grid as in any grid of the program: Insert, or
// Down past the last row (a new row left untouched gets no other). A text
// file is read with the general separator, and lines without it are told.
TEST_P(OperatorInterchangeTest, PairsAreTypedInTheGridAndFileLinesWithoutTheSeparatorAreTold)
{
    TfPRESIOPE v;
    v.show();
    QApplication::setActiveWindow(&v);
    v.DBGrid1->setFocus();
    procesarEventos();
    auto tecla = [&](Qt::Key k) { teclado::tecla(v.DBGrid1, k); };
    auto teclear = [&](const QString& texto) { teclado::teclear(v.DBGrid1, texto); };
    ASSERT_TRUE(v.Temporal->IsEmpty());
    tecla(Qt::Key_Insert);
    ASSERT_EQ(v.Temporal->State(), dsInsert);
    EXPECT_EQ(v.DBGrid1->currentIndex().column(), 0);
    teclear("12");
    tecla(Qt::Key_Tab);
    teclear("41");
    tecla(Qt::Key_Down);  // saved with its check; a new row follows
    EXPECT_EQ(v.Temporal->State(), dsInsert);
    tecla(Qt::Key_Down);  // the new row is untouched: no other
    teclear("15");
    tecla(Qt::Key_Tab);
    teclear("42");
    tecla(Qt::Key_Down);
    tecla(Qt::Key_Escape);
    EXPECT_EQ(filas(v), "12>41 Pendiente, 15>42 Pendiente");
    EXPECT_EQ(mensajes(), QStringList());

    run("DELETE FROM PARAGENE");
    run("INSERT INTO PARAGENE (IdRegistro, CaracterSeparadorASCII) VALUES (1, '@')");
    crear();
    v.InicializarTabla();
    user().file(archivo("12@40\r\n20;21\r\n"));
    v.ImportarTexto();
    EXPECT_EQ(filas(v), "12>40 Pendiente, 20;21> Pendiente");
    EXPECT_EQ(mensajes(), QStringList{"A: ¡1 línea del archivo no tiene el separador «@» (Carácter Separador ASCII de "
                                      "los Parámetros Globales) entre el Operario Origen y el Operario Destino!"});
}

// The pair being typed stays in view up to the run: after Insert, "2" Enter
// "20" Enter, as a user types it, both codes and their titles lie inside the
// grid, the window at the size it opens with.
TEST_P(OperatorInterchangeTest, ThePairTypedStaysInView)
{
    TfPRESIOPE v;
    v.show();
    QApplication::setActiveWindow(&v);
    v.DBGrid1->setFocus();
    procesarEventos();
    const QStringList fuera = partecleado::TeclearParFueraDeVista(v);
    EXPECT_TRUE(fuera.isEmpty()) << s(fuera.join("; "));
    ASSERT_EQ(v.Temporal->State(), dsInsert);
    EXPECT_EQ(v.Temporal->FieldByName("DatoDestino")->AsString(), "20");
    EXPECT_EQ(v.DBGrid1->currentIndex().column(), 2) << "on the name";
    teclado::tecla(v.DBGrid1, Qt::Key_Escape);
    EXPECT_EQ(mensajes(), QStringList());
}

TEST_P(OperatorInterchangeTest, TheGridNamesTheOriginAndTheImportFilterChoosesTheOperators)
{
    TfPRESIOPE v;
    EXPECT_TRUE(v.property("ConfiguradoFramework").toBool());
    QStringList columnas;
    for (int i = 0; i < v.DBGrid1->Columns().Count(); ++i)
        columnas << v.DBGrid1->Columns().Items(i)->FieldName + "=" + v.DBGrid1->Columns().Items(i)->Title.Caption;
    EXPECT_EQ(columnas, QStringList({"DatoOrigen=Operario Origen", "DatoDestino=Operario Destino", "Nombre=Nombre"}));
    ASSERT_TRUE(teclear(v, "12", "40"));
    user().file(archivo("99;98\r\n"));
    v.ImportarTexto();
    auto nombres = [&] {
        QStringList out;
        for (v.Temporal->First(); !v.Temporal->Eof(); v.Temporal->Next())
            out << v.Temporal->FieldByName("DatoOrigen")->AsString() + "=" + v.Temporal->FieldByName("Nombre")->AsString();
        return out.join(", ");
    };
    EXPECT_EQ(nombres(), "12=Ana, 99=") << "no operator 99: no name";

    // The import of operators through the record filter window.
    v.InicializarTabla();
    fGENEFILT = new TfGENEFILT;
    user().answer("C", "SI").dialog([&](QDialog& d) {
        auto& f = static_cast<TfGENEFILT&>(d);
        f.ListaCampos->setCurrentText("Nombre");
        f.Operador->setCurrentText("=");
        f.Valor->setText("Luis");
        f.pb_AgregarClick();
        return int(QDialog::Accepted);
    });
    v.ImportarOperarios();
    EXPECT_EQ(filas(v), "15>15 Pendiente");
    EXPECT_EQ(nombres(), "15=Luis");
    delete fGENEFILT;
    fGENEFILT = nullptr;
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));

    // Esc reaches the framework's standard keys.
    v.show();
    QApplication::setActiveWindow(&v);
    v.DBGrid1->setFocus();
    fGENEINIC->CancelarProceso = false;
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(v.DBGrid1, &esc);
    EXPECT_TRUE(fGENEINIC->CancelarProceso);
    fGENEINIC->CancelarProceso = false;
}

// The import's file dialog, as the desktop shows it: Qt's list of filters,
// and the text files of the folder in letters of either case.
TEST_P(OperatorInterchangeTest, TheImportDialogListsTheTextFilesInEitherCase)
{
    QTemporaryDir carpeta;
    for (const char* nombre : {"PARES.TXT", "pares.txt", "Otros.Txt", "notas.doc"}) {
        QFile f(carpeta.filePath(nombre));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(nombre) == "pares.txt" ? "12;40\r\n" : "");
    }
    TfPRESIOPE v;
    QAction* importar = nullptr;
    for (QAction* a : v.PopupMenu1->actions())
        if (a->text() == "&Importar desde Archivo de Texto...")
            importar = a;
    ASSERT_NE(importar, nullptr);
    QStringList filtros, vistos;
    // The dialog, once it shows: what it offers, then the file chosen.
    QTimer mirar;
    mirar.setInterval(20);
    QObject::connect(&mirar, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                mirar.stop();
                filtros = d->nameFilters();
                d->setDirectory(carpeta.path());
                // The folder is read in the background: wait for its files.
                auto* lista = d->findChild<QAbstractItemView*>("listView");
                for (int i = 0; lista && i < 500 && lista->model()->rowCount(lista->rootIndex()) < 3; ++i)
                    QTest::qWait(10);
                if (lista)
                    for (int fila = 0; fila < lista->model()->rowCount(lista->rootIndex()); ++fila)
                        vistos << lista->model()->index(fila, 0, lista->rootIndex()).data().toString();
                // The name typed, as a user does, and "Abrir".
                if (auto* nombre = d->findChild<QLineEdit*>("fileNameEdit"))
                    nombre->setText("pares.txt");
                static_cast<QDialog*>(d)->accept();  // QFileDialog's own accept reads the choice
                if (d->isVisible())
                    d->reject();
                return;
            }
    });
    mirar.start();
    {
        WidgetInteraction escritorio;
        ScopedInteraction usar{escritorio};
        importar->trigger();
    }
    EXPECT_EQ(s(filtros.join("\n")), "Archivos de Texto (*.TXT)\nTodos los Archivos (*)");
    vistos.sort();
    EXPECT_EQ(s(vistos.join("\n")), "Otros.Txt\nPARES.TXT\npares.txt");
    EXPECT_EQ(filas(v), "12>40 Pendiente");
}

VOSKELT_DATAMODULE_BACKENDS(OperatorInterchangeTest);

}  // namespace
