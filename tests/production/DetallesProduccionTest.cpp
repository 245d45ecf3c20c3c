// The detail views of an order in the general detail viewer (captions,
// columns, the rows and the statements they read), and the schedule and
// calendar of a process centre's day with their fallbacks.
#include "components/QZLDBGrid.h"
#include "components/QZLQuery.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/records/DetalleRejilla.h"
#include "platform/data/DataSource.h"
#include "tests/production/PostingFixture.h"

#include <QCoreApplication>
#include <functional>

namespace {

using namespace productiontest;

// What a shown viewer held.
struct Visto {
    // Stays false unless the scripted dialog step runs, which is how ver tells a viewer that never
    // opened from one that opened empty.
    bool mostrado = false;
    QString titulo;
    QStringList columnas;  // "caption,field,width"
    QStringList filas;     // the asked fields of each row, joined by "/"
};

// Both helpers take the call as a lambda so that they can prepare before the view runs. ver
// scripts one dialog step and reads the viewer from inside it; sinVisor scripts nothing and checks
// that the list of unexpected interactions did not grow.
class DetallesProduccionTest : public PostingTest {
protected:
    // Runs the view expecting the viewer; reads it as it is shown.
    Visto ver(const std::function<void()>& accion, const QStringList& campos)
    {
        // The step below captures this local and campos by reference and fills r while accion
        // runs, so it must have run by the time ver returns.
        Visto r;
        user().dialog([&](QDialog& d) {
            // The cast is unchecked: accion must open the detail viewer and no other dialog first.
            auto& v = static_cast<TfGENEVDET&>(d);
            r.mostrado = true;
            r.titulo = v.windowTitle();
            for (int i = 0; i < v.DBGrid1->Columns().Count(); ++i) {
                const TColumn* c = v.DBGrid1->Columns().Items(i);
                // Builds the text that columnas lists are compared with, for example
                // "Oper,CodigoOperario,33". Caption, field and width are thus checked together,
                // and so is the order of the columns.
                r.columnas << c->Title.Caption + ',' + c->FieldName + ',' + QString::number(c->Width);
                EXPECT_NE(c->Field(), nullptr) << s(c->FieldName);  // every column shows a field read
            }
            // Shown and painted once with its columns and rows.
            d.show();
            // show only queues the painting, which needs the event loop to be delivered. Without
            // this call hide would come first and the grid would not have drawn its rows.
            QCoreApplication::processEvents();
            d.hide();
            EXPECT_EQ(v.DBGrid1->DataSource(), v.DataSource1);
            EXPECT_EQ(v.DataSource1->DataSet(), v.QueryDetalle);
            TDataSet* q = v.QueryDetalle;
            // A query that is not open gives no rows instead of an error, so filas stays empty and
            // the test's own comparison reports it.
            if (q->Active())
                for (q->First(); !q->Eof(); q->Next()) {
                    QStringList f;
                    for (const QString& c : campos)
                        f << q->FieldByName(c)->AsString();
                    // A row asked for CodigoOperario and NumeroSecuencia becomes "1/10". Rows keep
                    // the order in which the query gives them, so tests that expect several sort
                    // them first.
                    r.filas << f.join('/');
                }
            return int(QDialog::Accepted);
        });
        // The view runs here, and the step registered above is called from inside it.
        accion();
        EXPECT_TRUE(r.mostrado);
        return r;
    }
    // Runs the view expecting no viewer.
    void sinVisor(const std::function<void()>& accion)
    {
        // Comparing the count before and after leaves out what earlier calls in the same test may
        // have added to the list.
        const qsizetype antes = user().unexpected.size();
        accion();
        EXPECT_EQ(user().unexpected.size(), antes) << s(user().unexpected.join("\n"));
    }
    // Compares whole statements, trimmed because a query's text can end with a line break. A
    // statement with an extra condition is no match: expecting the bare select fails if the view
    // added " AND NumeroSecuencia = 10".
    static bool dicho(const Registro& r, const QString& sentencia)
    {
        for (const QString& x : r.sentencias)
            if (x.trimmed() == sentencia)
                return true;
        return false;
    }
    static QStringList columnas(std::initializer_list<const char*> l)
    {
        // Read as UTF-8 because captions hold accented letters, such as "Línea"; taken as Latin-1
        // each of those letters would become two characters and match no caption.
        QStringList r;
        for (const char* c : l)
            r << QString::fromUtf8(c);
        return r;
    }
};

TEST_P(DetallesProduccionTest, WorkPartsWithAndWithoutTheSequenceColumn)
{
    orden();
    orden(101);
    parte(1, 1, 10);
    parte(2, 2, 10, QString(), QString(), Hora(9));
    parte(3, 3, 20);
    // Operator 4 worked on the same sequence 10 but for order 101. The row "4/10" would turn up in
    // both cases if the condition on the order were lost.
    parte(4, 4, 10, QString(), QString(), Hora(8), 101);
    const char* select =
        "SELECT CodigoOperario, Fecha, NumeroSecuencia, CodigoProceso, CantidadTerminada, CantidadDefectuosas, "
        "CantidadRecuperable, TiempoPreparacion, TiempoEjecucion, TiempoOperario, GradoAvance FROM PARTE WHERE "
        "NumeroOrden = 100";
    // filtro is what the view adds to the common select, so select plus filtro is the exact
    // statement expected.
    struct Case {
        int secuencia;
        const char* titulo;
        const char* filtro;
        QStringList filas;
    };
    // Sequence 0 stands for the whole order: no condition is added and the title carries the order
    // alone. With 10 the title ends in 100/10 and the part of sequence 20 drops out.
    const Case cases[] = {
        {0, "Detalle de Partes de Trabajo de la Orden: 100", "", {"1/10", "2/10", "3/20"}},
        {10, "Detalle de Partes de Trabajo de la Orden/Secuencia: 100/10", " AND NumeroSecuencia = 10", {"1/10", "2/10"}},
    };
    for (const Case& c : cases) {
        // A new recorder in each pass, created before the view runs, so that the statement found
        // belongs to this case and not to the one before.
        Registro r;
        Visto v = ver([&] { prod->VerDetalledePartesdeTrabajo(100, c.secuencia); },
                      {"CodigoOperario", "NumeroSecuencia"});
        // The select has no ORDER BY, so the two backends may give the rows in different orders.
        v.filas.sort();
        EXPECT_EQ(s(v.titulo), c.titulo);
        EXPECT_EQ(v.filas, c.filas) << c.secuencia;
        EXPECT_TRUE(dicho(r, QString::fromLatin1(select) + c.filtro)) << s(r.sentencias.join("\n"));
        QStringList esperadas = columnas({"Oper,CodigoOperario,33", "Fecha,Fecha,53", "Sec,NumeroSecuencia,33",
                                          "Proceso,CodigoProceso,51", "Cantidad,CantidadTerminada,57",
                                          "Defctuosas,CantidadDefectuosas,57", "Recuperab,CantidadRecuperable,57",
                                          "T.Prep,TiempoPreparacion,57", "T.Ejec,TiempoEjecucion,57",
                                          "T.Oper,TiempoOperario,57", "GA,GradoAvance,17"});
        // With one sequence chosen the "Sec" column would repeat the value already in the title,
        // so the view leaves it out. It stands at index 2, after "Oper" and "Fecha".
        if (c.secuencia != 0)
            esperadas.removeAt(2);
        EXPECT_EQ(v.columnas, esperadas) << c.secuencia;
    }
}

TEST_P(DetallesProduccionTest, MaterialPartsWithAndWithoutTheComponentColumn)
{
    // The component goes into a quoted SQL literal, so its quotes are doubled here: O'X is written
    // as 'O''X' and stored as O'X.
    auto linea = [&](const char* componente, int n, const char* material) {
        run(QStringLiteral("INSERT INTO PARTMAT (NumeroOrden, CodigoComponente, Linea, CodigoMaterial, Cantidad) "
                           "VALUES (100, '%1', %2, '%3', 1)")
                .arg(QString::fromUtf8(componente).replace("'", "''"))
                .arg(n)
                .arg(material));
    };
    linea("C1", 1, "M1");
    linea("C1", 2, "M2");
    linea("O'X", 1, "M3");
    struct Case {
        const char* componente;
        const char* titulo;
        const char* filtro;
        QStringList filas;
    };
    // An empty component stands for the whole order, as sequence 0 does for the work parts. Two of
    // the three materials belong to C1, so the filtered case must lose exactly M3.
    const Case cases[] = {
        {"", "Detalle de Partes de Materiales de la Orden: 100", "", {"M1", "M2", "M3"}},
        {"C1", "Detalle de Partes de Materiales de la Orden/Componente: 100/C1", " AND CodigoComponente = 'C1'",
         {"M1", "M2"}},
        // A code with a quote stays one literal.
        {"O'X", "Detalle de Partes de Materiales de la Orden/Componente: 100/O'X", " AND CodigoComponente = 'O''X'",
         {"M3"}},
    };
    for (const Case& c : cases) {
        Registro r;
        Visto v = ver([&] { prod->VerDetalledePartesdeMateriales(100, QString::fromUtf8(c.componente)); },
                      {"CodigoMaterial"});
        v.filas.sort();
        EXPECT_EQ(s(v.titulo), c.titulo);
        EXPECT_EQ(v.filas, c.filas) << c.componente;
        EXPECT_TRUE(dicho(r, QStringLiteral("SELECT CodigoComponente, CodigoMaterial, Descripcion, Fecha, Cantidad, "
                                            "Precio, Importe FROM PARTMAT WHERE NumeroOrden = 100") +
                                 c.filtro));
        QStringList esperadas =
            columnas({"Componente,CodigoComponente,67", "Material,CodigoMaterial,67", "Descripción,Descripcion,140",
                      "Fecha,Fecha,53", "Cantidad,Cantidad,57", "Precio,Precio,57", "Importe,Importe,57"});
        // Tests the first character, which is the terminating zero for "". The component column is
        // expected for the whole order and left out when the view is of one component, whose code
        // is in the title.
        if (*c.componente)
            esperadas.removeFirst();
        EXPECT_EQ(v.columnas, esperadas) << c.componente;
    }
}

TEST_P(DetallesProduccionTest, PurchaseLinesOfAnOutsideOperationAndTheFailureWarning)
{
    run("INSERT INTO PROVEEDR (Codigo, Nombre) VALUES (3, 'Talleres')");
    // A purchase line is tied to an operation through its article code, which packs order and
    // sequence as "OF:100/10".
    run("INSERT INTO LPEDIDOC (NumeroPedido, Linea, CodigoProveedor, CodigoArticulo, Cantidad) VALUES (50, 1, 3, "
        "'OF:100/10', 4)");
    run("INSERT INTO LPEDIDOC (NumeroPedido, Linea, CodigoProveedor, CodigoArticulo, Cantidad) VALUES (50, 2, 3, "
        "'OF:100/20', 5)");
    run("INSERT INTO LPEDIDOC (NumeroPedido, Linea, CodigoProveedor, CodigoArticulo, Cantidad) VALUES (51, 1, 3, "
        "'OF:1000/10', 6)");
    Registro r;
    const Visto v = ver([&] { prod->VerDetalledePedidosaProveedorOrden(100, 10); },
                        {"NumeroPedido", "Linea", "Nombre", "Cantidad"});
    EXPECT_EQ(s(v.titulo), "Detalle de Pedidos a Proveedor de la Orden: 100");
    EXPECT_EQ(v.filas, QStringList{"50/1/Talleres/4"});
    // The supplier's name comes from PROVEEDR through the join, while the rest of the columns are
    // read from the purchase line itself.
    EXPECT_EQ(v.columnas, columnas({"N.Pedido,NumeroPedido,53", "Línea,Linea,33", "Proveedor,CodigoProveedor,53",
                                    "Nombre,Nombre,120", "Fecha,Fecha,60", "FechaEntrega,FechaEntrega,60",
                                    "Cantidad,Cantidad,57", "Precio,Precio,57"}));
    EXPECT_TRUE(dicho(r, "SELECT T1.NumeroPedido, T1.Linea, T1.CodigoProveedor, T2.Nombre, T1.Fecha, T1.FechaEntrega, "
                         "T1.Cantidad, T1.Precio FROM LPEDIDOC T1 JOIN PROVEEDR T2 ON T1.CodigoProveedor = T2.Codigo "
                         "WHERE T1.CodigoArticulo = 'OF:100/10'"));

    // Opened directly: a failure is warned with its reason and nothing is shown.
    run("DROP TABLE PROVEEDR");
    // The join needs the dropped table, so opening the query fails. The warning is checked apart,
    // through avisado, because sinVisor looks at the unexpected interactions.
    sinVisor([&] { prod->VerDetalledePedidosaProveedorOrden(100, 10); });
    EXPECT_TRUE(avisado("¡Imposible ejecutar la sentencia SQL!. Motivo: ")) << s(warnings().join("\n"));
}

TEST_P(DetallesProduccionTest, CustomerLinesAreExactlyTheOrdersItems)
{
    run("INSERT INTO CLIENTE (Codigo, Nombre) VALUES (7, 'Cliente Siete')");
    // Each text fills two columns at once: "120, 1" replaces %1 and gives both NumeroRegistro and
    // Linea.
    for (const char* l : {"120, 1", "120, 2", "121, 1", "121, 3", "122, 1"})
        run(QStringLiteral("INSERT INTO LPEDIDO (NumeroRegistro, Linea, CodigoCliente, SuLineaPedido, Cantidad) "
                           "VALUES (%1, 7, 'L', 2)")
                .arg(l));
    orden();
    run("UPDATE ORDEN SET NumeroPedido = '120/1,121/3' WHERE Numero = 100");
    Registro r;
    Visto v = ver([&] { prod->VerDetalledePedidosdeClienteOrden(100); }, {"NumeroRegistro", "Linea", "Nombre"});
    v.filas.sort();
    EXPECT_EQ(s(v.titulo), "Detalle de Pedidos de Cliente de la Orden: 100");
    // Compared after sorting, since the statement sets no order.
    EXPECT_EQ(v.filas, (QStringList{"120/1/Cliente Siete", "121/3/Cliente Siete"}));
    EXPECT_EQ(v.columnas, columnas({"N.Registro,NumeroRegistro,53", "Línea,Linea,33", "Fecha,Fecha,53",
                                    "Cliente,CodigoCliente,53", "Nombre,Nombre,120", "S/Lin,SuLineaPedido,33",
                                    "Cantidad,Cantidad,53", "F.Entrega,FechaEntrega,53", "Estado,Estado,53"}));
    EXPECT_TRUE(dicho(r, "SELECT T1.NumeroRegistro, T1.Linea, T1.Fecha, T1.CodigoCliente, T2.Nombre, T1.SuLineaPedido, "
                         "T1.Cantidad, T1.FechaEntrega, T1.Estado FROM LPEDIDO T1 JOIN CLIENTE T2 ON T1.CodigoCliente "
                         "= T2.Codigo WHERE (T1.NumeroRegistro = '120' AND T1.Linea = '1') OR (T1.NumeroRegistro = "
                         "'121' AND T1.Linea = '3')"))
        << s(r.sentencias.join("\n"));

    // Items stop at the first empty one.
    run("UPDATE ORDEN SET NumeroPedido = '122/1,,120/1' WHERE Numero = 100");
    EXPECT_EQ(ver([&] { prod->VerDetalledePedidosdeClienteOrden(100); }, {"NumeroRegistro"}).filas,
              QStringList{"122"});

    // No reference, or none before the first empty item, or no order: no viewer.
    for (const char* ref : {"", ",120/1"}) {
        SCOPED_TRACE(ref);
        // In ",120/1" the first item is already empty, so reading ends before the valid one and
        // nothing is left to build a condition from, just as with an empty reference.
        run(QStringLiteral("UPDATE ORDEN SET NumeroPedido = '%1' WHERE Numero = 100").arg(ref));
        sinVisor([&] { prod->VerDetalledePedidosdeClienteOrden(100); });
    }
    sinVisor([&] { prod->VerDetalledePedidosdeClienteOrden(999); });

    // A reference written to widen the filter stays a literal: no line leaks.
    run("UPDATE ORDEN SET NumeroPedido = '1/1'') OR (''1''=''1' WHERE Numero = 100");
    // (On a server that refuses the comparison the viewer is not shown.)
    ScriptedInteraction aparte;
    // The doubled quotes in the UPDATE belong to its literal: the stored reference reads 1/1') OR
    // ('1'='1. No line has that number, so a row collected here would mean that the text had been
    // read as a condition.
    QStringList robadas;
    // A separate script is used because the viewer may open or not: ver would fail if it stayed
    // closed, and sinVisor would fail if it opened.
    aparte.dialog([&](QDialog& d) {
        auto& w = static_cast<TfGENEVDET&>(d);
        if (w.QueryDetalle->Active())
            for (w.QueryDetalle->First(); !w.QueryDetalle->Eof(); w.QueryDetalle->Next())
                robadas << w.QueryDetalle->FieldByName("NumeroRegistro")->AsString();
        return int(QDialog::Accepted);
    });
    {
        // The block limits the guard to this one call, so that the separate script answers for the
        // user just while the view runs.
        ScopedInteraction guarda(aparte);
        prod->VerDetalledePedidosdeClienteOrden(100);
    }
    EXPECT_TRUE(robadas.isEmpty()) << s(robadas.join(","));
    // Shown or not as the server takes the comparison: the viewer's step may stay.
    aparte.takeUnused();
}

TEST_P(DetallesProduccionTest, ComponentsOfAnOrderByOperation)
{
    run("INSERT INTO ARTICULO (Codigo, Descripcion) VALUES ('C1', 'Chapa')");
    run("INSERT INTO ARTICULO (Codigo, Descripcion) VALUES ('C2', 'Tornillo')");
    run("INSERT INTO CORDEN (NumeroOrden, CodigoArticulo, Linea, CodigoComponente, NumeroOperacion, Cantidad, Tipo) "
        "VALUES (100, 'P', 1, 'C1', 10, 2, 'Material')");
    run("INSERT INTO CORDEN (NumeroOrden, CodigoArticulo, Linea, CodigoComponente, NumeroOperacion, Cantidad, Tipo) "
        "VALUES (100, 'P', 2, 'C2', 20, 4, 'Material')");
    // Same order and operation 10, but article Q. Without the condition on the article, the view
    // of the whole order would list C2 twice.
    run("INSERT INTO CORDEN (NumeroOrden, CodigoArticulo, Linea, CodigoComponente, NumeroOperacion, Cantidad, Tipo) "
        "VALUES (100, 'Q', 1, 'C2', 10, 1, 'Material')");
    // The numbers are quoted in this statement, as in '100', unlike in the one for work parts.
    // dicho compares the text exactly, so the quotes count.
    const char* select = "SELECT T1.NumeroOrden, T1.CodigoComponente, T2.Descripcion, T1.Cantidad, T1.Tipo, "
                         "T1.NumeroOperacion FROM CORDEN T1 JOIN ARTICULO T2 ON T1.CodigoComponente = T2.Codigo WHERE "
                         "T1.NumeroOrden = '100' AND T1.CodigoArticulo = 'P'";
    struct Case {
        int operacion;
        const char* titulo;
        const char* filtro;
        QStringList filas;
    };
    // Operation 0 stands for every operation of the article; with 20 the title gains a third part
    // and the component of operation 10 drops out.
    const Case cases[] = {
        {0, "Detalle de Componentes de la Orden/Componente: 100/P", "", {"C1/Chapa", "C2/Tornillo"}},
        {20, "Detalle de Componentes de la Orden/Componente/Op: 100/P/20", " AND T1.NumeroOperacion = '20'",
         {"C2/Tornillo"}},
    };
    for (const Case& c : cases) {
        Registro r;
        Visto v = ver([&] { prod->VerDetalledeComponentesOrden(100, "P", c.operacion); },
                      {"CodigoComponente", "Descripcion"});
        v.filas.sort();
        EXPECT_EQ(s(v.titulo), c.titulo);
        EXPECT_EQ(v.filas, c.filas) << c.operacion;
        EXPECT_TRUE(dicho(r, QString::fromLatin1(select) + c.filtro)) << s(r.sentencias.join("\n"));
        // The same columns are expected in both cases, so the operation column stays even when one
        // operation is chosen. NumeroOrden is selected but has no column.
        EXPECT_EQ(v.columnas, columnas({"Componente,CodigoComponente,67", "Descripcioón,Descripcion,180",
                                        "Cantidad,Cantidad,53", "Tipo,Tipo,53", "Op,NumeroOperacion,33"}));
    }
}

TEST_P(DetallesProduccionTest, ScheduleAndCalendarOfAProcessCentre)
{
    // Names calendar 5 as the one for outside work, which is where the "Exterior" cases get their
    // schedule from.
    produccion({"CodigoCalendarioPExternos=5"});
    auto calendario = [&](int codigo, int dia, int horario) {
        run(QStringLiteral("INSERT INTO CALENDAR (Codigo, Fecha, NumeroHorario) VALUES (%1, '%2', %3)")
                .arg(codigo)
                .arg(fechaSQL(Dia(dia)))
                .arg(horario));
    };
    // Writes a day of the centre's own, which is tied to a calendar as well as to the centre. It
    // counts only while that calendar is the one the centre has.
    auto propio = [&](const char* proceso, int codigo, int dia, int horario) {
        run(QStringLiteral("INSERT INTO CALENPRO (CodigoProceso, CodigoCalendario, Fecha, NumeroHorario) VALUES "
                           "('%1', %2, '%3', %4)")
                .arg(proceso)
                .arg(codigo)
                .arg(fechaSQL(Dia(dia)))
                .arg(horario));
    };
    calendario(5, 1, 7);  // outside work
    calendario(2, 1, 3);
    calendario(2, 2, 4);
    run("INSERT INTO PROCESO (Codigo, CodigoCalendario) VALUES ('CP', 2)");
    // Exists but has no calendar, which must give the same answer as the centre "XX", which does
    // not exist.
    run("INSERT INTO PROCESO (Codigo) VALUES ('SC')");
    propio("CP", 2, 1, 9);
    propio("CP", 3, 2, 8);  // of another calendar: not the centre's
    propio("CP", 2, 4, 6);  // a day only the centre has
    // A trap: outside work has a row of its own for day 2, yet 0 is expected there, because
    // CALENPRO is not consulted for "Exterior".
    propio("Exterior", 5, 2, 1);
    run("INSERT INTO PROCESO (Codigo, CodigoCalendario) VALUES ('C;P', 3)");  // a code holding the key separator
    propio("C;P", 3, 5, 2);

    // Schedule 0 is the answer when nothing is found, and in each of these cases it goes together
    // with hay being false.
    struct Case {
        const char* proceso;
        int dia;
        int horario;
        bool hay;
    };
    // For CP, day 1 has 9 of its own and 3 in calendar 2, and its own wins. On day 2 its own row
    // belongs to calendar 3, so calendar 2 gives 4. Day 3 is in neither table. For "C;P", calendar
    // 3 has a day 2 row, but of centre CP, so it gives 0.
    const Case cases[] = {
        {"Exterior", 1, 7, true},  {"Exterior", 2, 0, false},  // only the outside-work calendar counts
        {"CP", 1, 9, true},        {"CP", 2, 4, true},         // the centre's own day, else its calendar's
        {"CP", 4, 6, true},        {"CP", 3, 0, false},
        {"SC", 1, 0, false},       {"XX", 1, 0, false},        // no calendar, no centre
        {"C;P", 5, 2, true},       {"C;P", 2, 0, false},       // a code holding ";" is one code
    };
    for (const Case& c : cases) {
        EXPECT_EQ(prod->NumeroHorarioProceso(c.proceso, Dia(c.dia)), c.horario) << c.proceso << " " << c.dia;
        EXPECT_EQ(prod->HayCalendarioProceso(c.proceso, Dia(c.dia)), c.hay) << c.proceso << " " << c.dia;
    }

    // Created after the loop, so it holds the statements of the single call below and not those of
    // the cases above.
    Registro r;
    // Day 2 of CP goes through the three steps: the centre's calendar, its own day, which is not
    // found, and then the calendar's day. Day 1 would already be answered by the second step.
    prod->NumeroHorarioProceso("CP", Dia(2));
    // The date literal is built with the helper, so the expected text does not fix a date format
    // of its own.
    const QString fecha = ValorASQL(VarFromDateTime(Dia(2)));
    for (const QString& sentencia :
         {QStringLiteral("SELECT CodigoCalendario FROM PROCESO WHERE Codigo = 'CP'"),
          "SELECT NumeroHorario FROM CALENPRO WHERE CodigoProceso = 'CP' AND CodigoCalendario = 2 AND Fecha = " + fecha,
          "SELECT NumeroHorario FROM CALENDAR WHERE Codigo = 2 AND Fecha = " + fecha})
        EXPECT_TRUE(r.contiene(sentencia)) << s(sentencia) << "\n" << s(r.sentencias.join("\n"));
    // A code with a quote is one literal.
    EXPECT_EQ(prod->NumeroHorarioProceso("C'P", Dia(1)), 0);
    EXPECT_FALSE(prod->HayCalendarioProceso("C'P", Dia(1)));
}

// Instantiates the TEST_P cases above for the backends; without it they would be defined but would
// have no parameter to run with.
VOSKELT_DATAMODULE_BACKENDS(DetallesProduccionTest);

}  // namespace
