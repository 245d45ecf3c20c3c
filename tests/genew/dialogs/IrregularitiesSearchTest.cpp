// The irregularities search on both backends: orphan document links and
// stored files found by their owner's typed key, and overlapping series.
#include "genew/dialogs/BusquedaIrregularidades.h"
#include "tests/platform/db/DbTestSupport.h"

#include <gtest/gtest.h>

using namespace irregularidades;

namespace {

// Builds a set of small tables whose primary keys differ in type: an integer, a text with a date,
// a decimal, a text with an integer, and one table with no key. Cases plant rows in DOCUTRON or
// BLOBTAB through link() and file(), run Buscar with the switches made by only(), and judge the
// HTML text it returns. Where correction is on, keys() shows which rows survived.
class IrregularitiesSearch : public dbtest::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A return inside the base SetUp does not leave this override, so the connection is tested
        // again here. Without the test the loop below would call exec through a null pointer.
        if (!m_db)
            return;
        // Order matters: a table must exist before its rows go in. The dates are written month
        // first here, '03/15/2026', while the keys planted by the cases are written day first,
        // "15/03/2026", so a match needs the key read as a date and not compared as text.
        for (const char* sql : {
                 "CREATE TABLE DOCUTRON (NombreTabla VARCHAR(30) DEFAULT '', ClaveTabla VARCHAR(136) DEFAULT '', "
                 "Nombre VARCHAR(30) DEFAULT '', CONSTRAINT DOCUTRON_Clave1 PRIMARY KEY (NombreTabla, ClaveTabla, Nombre))",
                 "CREATE TABLE BLOBTAB (NombreTabla VARCHAR(30) DEFAULT '', ClaveTabla VARCHAR(136) DEFAULT '', "
                 "IdObjeto VARCHAR(30) DEFAULT '', FechaCreacion DATETIME NULL, "
                 "CONSTRAINT BLOBTAB_Clave1 PRIMARY KEY (NombreTabla, ClaveTabla, IdObjeto))",
                 "CREATE TABLE SERIE (Codigo INTEGER DEFAULT 0, NumeroDigitos SMALLINT DEFAULT 0 NULL, "
                 "CONSTRAINT SERIE_Clave1 PRIMARY KEY (Codigo))",
                 "CREATE TABLE CLIENTE (Codigo INTEGER DEFAULT 0, Nombre VARCHAR(40) DEFAULT '' NULL, "
                 "CONSTRAINT CLIENTE_Clave1 PRIMARY KEY (Codigo))",
                 "CREATE TABLE TARIFA (Articulo VARCHAR(20) DEFAULT '', Fecha DATETIME DEFAULT '12/30/1899 00:00:00', "
                 "CONSTRAINT TARIFA_Clave1 PRIMARY KEY (Articulo, Fecha))",
                 "CREATE TABLE ESCALA (Tramo DECIMAL(28,8) DEFAULT 0, CONSTRAINT ESCALA_Clave1 PRIMARY KEY (Tramo))",
                 "CREATE TABLE NOTAS (Texto VARCHAR(40) DEFAULT '' NULL)",
                 "CREATE TABLE ARTICULO (Codigo VARCHAR(20) DEFAULT '', Almacen INTEGER DEFAULT 0, "
                 "CONSTRAINT ARTICULO_Clave1 PRIMARY KEY (Codigo, Almacen))",
                 "INSERT INTO ARTICULO (Codigo, Almacen) VALUES ('TORNILLO', 1)",
                 "INSERT INTO CLIENTE (Codigo, Nombre) VALUES (1, 'Uno')",
                 "INSERT INTO CLIENTE (Codigo, Nombre) VALUES (2, 'Dos')",
                 "INSERT INTO TARIFA (Articulo, Fecha) VALUES ('A1', '03/15/2026 00:00:00')",
                 "INSERT INTO TARIFA (Articulo, Fecha) VALUES ('A2', '03/15/2026 10:30:00.250')",
                 "INSERT INTO ESCALA (Tramo) VALUES (12.5)",
             })
            m_db->exec(QString::fromLatin1(sql));
    }

    // Stores the key text exactly as given, separators included, because its form is what the
    // cases are about. Nombre is part of the primary key, so two links with the same table and key
    // need different names.
    void link(const QString& tabla, const QString& clave, const QString& nombre = QStringLiteral("doc"))
    {
        m_db->exec(QStringLiteral("INSERT INTO DOCUTRON (NombreTabla, ClaveTabla, Nombre) VALUES (?, ?, ?)"),
                   {tabla, clave, nombre});
    }
    // IdObjeto is fixed, so a case can store one file for a given table and key; a second would
    // break the primary key. The creation date is what matters: it is weighed against the
    // desdeFecha set in only().
    void file(const QString& tabla, const QString& clave, const QDate& creado)
    {
        m_db->exec(QStringLiteral("INSERT INTO BLOBTAB (NombreTabla, ClaveTabla, IdObjeto, FechaCreacion) VALUES (?, ?, ?, ?)"),
                   {tabla, clave, QStringLiteral("o1"), QDateTime(creado, QTime(10, 0))});
    }
    // Returns "table/key" texts in the server's own order. The slash is added here, and any "|" or
    // ";" inside the key stays. The table name is joined into the SQL text because a name cannot
    // be bound as a parameter, so pass fixed names.
    QStringList keys(const QString& tabla)
    {
        const db::Result r = m_db->exec(QStringLiteral("SELECT NombreTabla, ClaveTabla FROM ") + tabla +
                                        QStringLiteral(" ORDER BY NombreTabla, ClaveTabla"));
        QStringList l;
        for (qsizetype i = 0; i < r.rows.size(); ++i)
            l << r.rows[i].value(0).toString() + QLatin1Char('/') + r.rows[i].value(1).toString();
        return l;
    }
    // Correction is off unless the fourth argument asks for it, so a short call does not delete
    // rows. The start date is a constant, which keeps the stored-files case independent of the day
    // it runs.
    static Opciones only(bool documentos, bool objetos, bool series, bool corregir = false)
    {
        Opciones o;
        o.documentos = documentos;
        o.objetos = objetos;
        o.series = series;
        o.corregir = corregir;
        o.desdeFecha = QDate(2025, 1, 1);
        return o;
    }
};

// The whole report when no search is chosen, and the start of the others. It is compared character
// by character in two cases, so a change of markup in the report has to be made here too.
const QString kHeading =
    QStringLiteral("<center><b><font color=\"blue\">INFORME DE BUSQUEDA DE IRREGULARIDADES</font></b></center>");

// Ten links go in and three of them have lost their owner: client 99, tariff A1 of the 16th, and
// tariff A2 at half a second. The same data is searched three times: first to report, then to
// correct, then to confirm that the seven live links no longer raise anything.
TEST_P(IrregularitiesSearch, OrphanIsReportedAndCorrectedWhileLiveLinksOfAnyKeyTypeStay)
{
    link(QStringLiteral("CLIENTE"), QStringLiteral("1"));
    link(QStringLiteral("CLIENTE"), QStringLiteral("2;"));           // the ";" form of a record's key
    link(QStringLiteral("CLIENTE"), QStringLiteral("99"));           // gone
    link(QStringLiteral("TARIFA"), QStringLiteral("A1|15/03/2026")); // keyed by a date
    link(QStringLiteral("TARIFA"), QStringLiteral("A1;16/03/2026;"));// gone
    // Keyed by a time with fractions of a second, as attachments are filed.
    link(QStringLiteral("TARIFA"), QStringLiteral("A2|15/03/2026 10:30:00.250"));
    // It shares its second with the stored 10:30:00.250, so only a comparison that keeps the
    // fraction can tell the two apart.
    link(QStringLiteral("TARIFA"), QStringLiteral("A2|15/03/2026 10:30:00.500")); // gone
    link(QStringLiteral("ESCALA"), QStringLiteral("12.5"));          // keyed by a decimal
    // The same stored 12.5 written with a decimal comma. Both writings must lead to the one row of
    // ESCALA.
    link(QStringLiteral("ESCALA"), QStringLiteral("12,5"));
    link(QStringLiteral("NOTAS"), QStringLiteral("x"));              // no primary key: skipped

    // The searching run must come before the correcting one, which removes the rows it reports.
    const QString report = Buscar(*m_db, only(true, false, false));
    EXPECT_TRUE(report.contains(QStringLiteral("Los siguientes registros de Documentación Electrónica son huérfanos: ")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("CLIENTE/99"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("TARIFA/A1;16/03/2026;"))) << report.toStdString();
    // In the report the "|" between key fields is written as "/", while the ";" form above keeps
    // its separators. That is why this text differs from the planted key.
    EXPECT_TRUE(report.contains(QStringLiteral("TARIFA/A2/15/03/2026 10:30:00.500"))) << report.toStdString();
    // Fragments are cut to match one link without touching an orphan. "TARIFA/A1/15" is the live
    // bar-separated key in its reported form, and "10:30:00.250" differs from the orphan's time
    // just in the fraction.
    for (const char* vivo : {"CLIENTE/1,", "CLIENTE/2;", "TARIFA/A1/15", "10:30:00.250", "ESCALA/", "NOTAS/"})
        EXPECT_FALSE(report.contains(QLatin1String(vivo))) << vivo << " in " << report.toStdString();
    EXPECT_EQ(keys(QStringLiteral("DOCUTRON")).size(), 10) << "a search without correction deletes nothing";

    // The links are unchanged since the first run, so what disappears from DOCUTRON afterwards is
    // the work of this call.
    const QString corrected = Buscar(*m_db, only(true, false, false, true));
    EXPECT_TRUE(corrected.contains(
        QStringLiteral("Todos los registros de Documentación Electrónica huérfanos han sido corregidos.")));
    // Seven of the ten links remain. NOTAS/x stays although no such record could be checked: a
    // table without a primary key gives no ground for deleting. The expected order is that of the
    // ORDER BY in keys().
    EXPECT_EQ(keys(QStringLiteral("DOCUTRON")),
              QStringList({QStringLiteral("CLIENTE/1"), QStringLiteral("CLIENTE/2;"), QStringLiteral("ESCALA/12,5"),
                           QStringLiteral("ESCALA/12.5"), QStringLiteral("NOTAS/x"),
                           QStringLiteral("TARIFA/A1|15/03/2026"), QStringLiteral("TARIFA/A2|15/03/2026 10:30:00.250")}));

    // A second run is a report of its own: nothing is left to find.
    const QString again = Buscar(*m_db, only(true, false, false, true));
    // Equality over the whole text, not a search inside it, so leftovers of the two earlier runs
    // would show. Links still exist at this point, hence the sentence ending in "huérfanos".
    EXPECT_EQ(again, kHeading + QStringLiteral("<hr><b>Informe de Registros de Documentación Electrónica Huérfanos:</b>"
                                               "<br><br>No hay registros de Documentación Electrónica huérfanos.<br>"));
}

// Text keys of several fields: the stored key is matched as the server
// compares texts (trailing blanks do not count, and the typed look-up
// ignores case as the column does), each field in its place.
TEST_P(IrregularitiesSearch, TextKeysOfSeveralFieldsMatchAsTheServerComparesThem)
{
    // One stored key and whether the report must list it. Keys that cannot be matched to the
    // table's fields expect false, since correction would delete a link wrongly taken for an
    // orphan.
    struct Caso {
        const char* clave;
        bool huerfano;
    } casos[] = {
        {"TORNILLO|1", false},
        {"TORNILLO;1;", false},
        {"tornillo|1", false},     // another case: the column does not tell them apart
        {"TORNILLO|1 ", false},    // a trailing blank
        {"TORNILLO|2", true},      // another warehouse
        // Keys that cannot be read as the table's key are never called orphan.
        {"1|TORNILLO", false},     // fields out of their order
        {"TORNILLO", false},       // a field missing
        {"TUERCA|1", true},
    };
    // Gives the links the names doc1 to doc8. On a server that ignores case and trailing blanks,
    // "TORNILLO|1", "tornillo|1" and "TORNILLO|1 " are the same key text, and without different
    // names the inserts would break the primary key of DOCUTRON.
    int n = 0;
    for (const Caso& c : casos)
        link(QStringLiteral("ARTICULO"), QString::fromLatin1(c.clave), QStringLiteral("doc%1").arg(++n));
    const QString report = Buscar(*m_db, only(true, false, false));
    const QString inicio = QStringLiteral("son huérfanos: ");
    const qsizetype desde = report.indexOf(inicio) + inicio.size();
    // Takes the text between the opening phrase and the next closing font tag and splits it into
    // entries. Whole entries are needed because a plain text search would find
    // "ARTICULO/TORNILLO", a key that must not be listed, inside the listed "ARTICULO/TORNILLO/2".
    const QStringList listados = report.mid(desde, report.indexOf(QStringLiteral("</font>"), desde) - desde).split(", ");
    // The "|" is replaced to follow the report's writing: "TUERCA|1" is looked for as
    // "ARTICULO/TUERCA/1". Keys with ";" are looked for unchanged.
    for (const Caso& c : casos)
        EXPECT_EQ(listados.contains(QStringLiteral("ARTICULO/") + QString::fromLatin1(c.clave).replace('|', '/')),
                  c.huerfano)
            << c.clave << "\n" << report.toStdString();
}

// Keys the server's writing of a record's key does not match are looked up
// many a statement: 250 of them ("n;" for client n, the even ones there)
// take a few statements, not one or two each, and the odd ones are the
// orphans.
TEST_P(IrregularitiesSearch, KeysOfAnotherWritingAreLookedUpManyAStatement)
{
    // Starts at 3 because SetUp already stores clients 1 and 2. From 3 to 252 there are 250 links;
    // the 125 even numbers also get a client, which leaves 125 orphans.
    for (int n = 3; n <= 252; ++n) {
        if (n % 2 == 0)
            m_db->exec(QStringLiteral("INSERT INTO CLIENTE (Codigo, Nombre) VALUES (?, 'x')"), {n});
        link(QStringLiteral("CLIENTE"), QStringLiteral("%1;").arg(n));
    }
    int sentencias = 0;
    // Registered after the inserts, so that the count covers just the search. The lambda holds a
    // reference to a local, so the listener has to be removed before the function ends.
    const int escucha = db::AddStatementListener([&](const db::StatementLogEntry&) { ++sentencias; });
    const QString report = Buscar(*m_db, only(true, false, false));
    db::RemoveStatementListener(escucha);
    // An upper bound leaves room for how the keys are grouped. One look-up for each key would take
    // at least 250 statements and fail clearly.
    EXPECT_LT(sentencias, 12);
    const QString inicio = QStringLiteral("son huérfanos: ");
    const qsizetype desde = report.indexOf(inicio) + inicio.size();
    const QStringList listados = report.mid(desde, report.indexOf(QStringLiteral("</font>"), desde) - desde).split(", ");
    // The size is checked as well as the members: the loop below looks for the expected names but
    // would not notice a foreign entry or a repeated one.
    EXPECT_EQ(listados.size(), 125) << report.toStdString();
    for (int n = 3; n <= 252; ++n)
        EXPECT_EQ(listados.contains(QStringLiteral("CLIENTE/%1;").arg(n)), n % 2 == 1) << n;
}

// A table a search reads that is not there yet is made when it can be; when
// it cannot, that search says so and the others still run. Whatever happens,
// the progress text does not stay behind.
TEST_P(IrregularitiesSearch, MissingTablesAreMadeOrTheirSearchLeftOutAndTheProgressAlwaysEnds)
{
    // Keeps the progress texts in the order they arrive, so a case can ask for the first shown and
    // check that the last one is empty.
    struct Progresos : Progreso {
        QStringList textos;
        void Mensaje(const QString& t) override { textos << t; }
    };
    // Notes which tables the search asks for and can make just one of them. That gives both
    // outcomes in a single run: SERIE is created and BLOBTAB is refused. The connection must be
    // set before the search, since creating the table goes through it.
    struct Tablas : CreacionTablas {
        db::Connection* c = nullptr;
        QStringList pedidas;
        bool crear = true;
        // The answer must agree with what was done: true is returned solely when SERIE has really
        // been created, because the search goes on to read the table after a true.
        bool CrearTabla(const QString& tabla) override
        {
            pedidas << tabla;
            if (crear && tabla == QLatin1String("SERIE"))
                c->exec(QStringLiteral("CREATE TABLE SERIE (Codigo INTEGER DEFAULT 0, NumeroDigitos SMALLINT DEFAULT 0 "
                                       "NULL, CONSTRAINT SERIE_Clave1 PRIMARY KEY (Codigo))"));
            return crear && tabla == QLatin1String("SERIE");
        }
    };
    m_db->exec(QStringLiteral("DROP TABLE SERIE"));
    m_db->exec(QStringLiteral("DROP TABLE BLOBTAB"));
    link(QStringLiteral("CLIENTE"), QStringLiteral("99"));
    Tablas tablas;
    tablas.c = m_db.get();
    Progresos progreso;
    const QString report = Buscar(*m_db, only(true, true, true), &progreso, &tablas);
    // DOCUTRON exists, so it is not asked for. The order of the two requests shows that stored
    // files are handled before series.
    EXPECT_EQ(tablas.pedidas, QStringList({QStringLiteral("BLOBTAB"), QStringLiteral("SERIE")}));
    EXPECT_TRUE(report.contains(QStringLiteral("CLIENTE/99"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("<b>Informe de Registros de Objetos Binarios Huérfanos:</b><br><br>"
                                               "<font color=\"red\">No existe la tabla BLOBTAB y no ha sido posible "
                                               "crearla: la búsqueda no se ha realizado.</font><br>")))
        << report.toStdString();
    // Matching the end of the report shows that the series search ran after the refused one, and
    // that it read the new, empty table.
    EXPECT_TRUE(report.endsWith(QStringLiteral("<b>Informe de Series Solapadas:</b><br><br>No hay series solapadas.<br>")))
        << report.toStdString();
    ASSERT_FALSE(progreso.textos.isEmpty());
    // An empty text is how the message is cleared, so it must come last even though one of the
    // searches was left out.
    EXPECT_EQ(progreso.textos.last(), QString());

    // Without a way to make tables, a missing one leaves its search out.
    m_db->exec(QStringLiteral("DROP TABLE SERIE"));
    EXPECT_TRUE(Buscar(*m_db, only(false, false, true)).contains(QStringLiteral("No existe la tabla SERIE")));

    // A search that fails still ends its progress text.
    progreso.textos.clear();
    m_db->exec(QStringLiteral("DROP TABLE DOCUTRON"));
    // The table exists, so nobody is asked to create it, but it lacks the columns the search
    // reads. The statement therefore fails on the server.
    m_db->exec(QStringLiteral("CREATE TABLE DOCUTRON (Otra INTEGER NULL)"));
    {
        // The braces limit this object to the one call that is meant to fail, and it is gone
        // before the checks that follow.
        testsupport::ExpectStatementFailures esperadas;
        EXPECT_ANY_THROW(Buscar(*m_db, only(true, false, false), &progreso, &tablas));
    }
    EXPECT_EQ(progreso.textos.value(0), QStringLiteral("Buscando Registros de Documentación Electrónica Huérfanos..."));
    EXPECT_EQ(progreso.textos.last(), QString());
}

TEST_P(IrregularitiesSearch, StoredFilesAreSearchedOnlyInTablesWithAFileSinceTheDate)
{
    // Dated June 2024, before the start date of 1 January 2025. As it is the one file of its
    // table, CLIENTE is left out although client 98 does not exist.
    file(QStringLiteral("CLIENTE"), QStringLiteral("98"), QDate(2024, 6, 1));  // table not searched
    EXPECT_TRUE(Buscar(*m_db, only(false, true, false)).contains(QStringLiteral("No hay registros de Objetos Binarios.")));

    // The date chooses tables and not single files. One file from 2026 brings CLIENTE into the
    // search, and the old file of client 98 is then examined, reported and deleted, while that of
    // client 1 stays.
    file(QStringLiteral("CLIENTE"), QStringLiteral("1"), QDate(2026, 2, 1));
    const QString report = Buscar(*m_db, only(false, true, false, true));
    EXPECT_TRUE(report.contains(QStringLiteral("Los siguientes registros de Objetos Binarios son huérfanos: CLIENTE/98")))
        << report.toStdString();
    EXPECT_EQ(keys(QStringLiteral("BLOBTAB")), QStringList({QStringLiteral("CLIENTE/1")}));
}

TEST_P(IrregularitiesSearch, NothingCheckedGivesTheHeadingAndSeriesOverlapBothWays)
{
    // An orphan is planted first, so a report of just the heading proves that the search did not
    // run, not that it had nothing to find.
    link(QStringLiteral("CLIENTE"), QStringLiteral("99"));
    EXPECT_EQ(Buscar(*m_db, only(false, false, false)), kHeading);

    EXPECT_TRUE(Buscar(*m_db, only(false, false, true)).contains(QStringLiteral("No hay series solapadas.")));
    // Taken as numbers of four digits, series 1 runs from 1000 to 1999 and series 15 from 1500 to
    // 1599, so one lies inside the other. Series 3 would run from 3000 to 3999 and touches
    // neither. The overlap is reported once from each side.
    m_db->exec(QStringLiteral("INSERT INTO SERIE (Codigo, NumeroDigitos) VALUES (1, 4)"));
    m_db->exec(QStringLiteral("INSERT INTO SERIE (Codigo, NumeroDigitos) VALUES (15, 4)"));
    m_db->exec(QStringLiteral("INSERT INTO SERIE (Codigo, NumeroDigitos) VALUES (3, 4)"));
    const QString report = Buscar(*m_db, only(false, false, true));
    EXPECT_TRUE(report.contains(QStringLiteral("Las siguientes series están solapadas: ")));
    EXPECT_TRUE(report.contains(QStringLiteral("1 con 15"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("15 con 1"))) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("3 con"))) << report.toStdString();
}

// The TEST_P cases above get their parameters from an instantiation of the suite. The rules case
// below is a plain TEST and needs neither a parameter nor a database.
VOSKELT_DB_BACKENDS(IrregularitiesSearch);

TEST(IrregularitiesRules, SeriesRangesAndKeyItems)
{
    // The last entry repeats code 1 with six digits. It must not count as overlapping the
    // four-digit one: 100000 to 199999 is far from 1000 to 1999.
    const QList<Serie> series = {{QStringLiteral("1"), 4}, {QStringLiteral("15"), 4}, {QStringLiteral("2"), 4},
                                 {QStringLiteral("12"), 0}, {QStringLiteral("1"), 6}};
    // Series 1 is in the list it is compared with and must not name itself. Of the others, just 15
    // shares numbers with it.
    EXPECT_EQ(SeriesSolapadas(series, series[0]), QStringList({QStringLiteral("15")}));
    EXPECT_EQ(SeriesSolapadas(series, series[1]), QStringList({QStringLiteral("1")}));
    EXPECT_TRUE(SeriesSolapadas(series, series[3]).isEmpty()) << "no digits, no range";

    // A closing separator ends the last item and does not open an empty one, so "1502;3;" gives
    // two items and "A|" gives one. An empty key still gives a list with one empty item, not an
    // empty list.
    struct Caso {
        const char* clave;
        QStringList items;
    } casos[] = {
        {"1502|3", {QStringLiteral("1502"), QStringLiteral("3")}},
        {"1502;3;", {QStringLiteral("1502"), QStringLiteral("3")}},
        {"A|", {QStringLiteral("A")}},
        {"", {QString()}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ItemsClave(QString::fromLatin1(c.clave)), c.items) << c.clave;
}

}  // namespace

