/*
 * Checks how connection parameters become a connection string, how a component finds its
 * connection by name, and how queries and literals behave on a real database. The first tests need
 * no server: they compare strings built from parameter lists, and resolve names against a form
 * with three registered connections. The database tests then register a connection named
 * "Database", or open one directly, and read and write through it. Registration matters in both
 * settings, because a query reaches its connection through its owner and the registered names.
 * Literal formatting depends on a date format shared by the whole process, so the tests that set
 * it clear it at the end.
 */
#include "components/RegistroConexiones.h"
#include "components/QZLComponents.h"
#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "platform/core/Variant.h"
#include "platform/db/ConnectionString.h"
#include "tests/platform/db/DbTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QWidget>

namespace {


// Lets the case table below be written with plain brace lists, and converts each one when the
// routine is called.
TStringList lines(const QStringList& l) { return TStringList(l); }

}  // namespace

TEST(QZLDatabase, ParamsAndPropertiesMirrorEachOtherAndMakeTheConnectionString)
{
    TQZLDatabase db;
    // A new database already holds seven names with empty values, in this fixed order, each ended
    // by a line break.
    EXPECT_EQ(s(db.Params().Text()),
              "ALIAS NAME=\r\nDATABASE NAME=\r\nDRIVER NAME=\r\nSERVER NAME=\r\nUSER NAME=\r\nHOST NAME=\r\nPASSWORD=\r\n");
    EXPECT_FALSE(db.LoginPrompt);

    db.SetServerName("SRV01");
    EXPECT_EQ(s(db.Params().Values("SERVER NAME")), "SRV01");
    // The property writes into the existing entry, which keeps its position (index 3), and adds no
    // second one.
    EXPECT_EQ(s(db.Params()[3]), "SERVER NAME=SRV01");
    db.SetParamValue("DATABASE NAME", "KDAT7");
    EXPECT_EQ(s(db.DatabaseName()), "KDAT7");
    db.SetParamValue("USER NAME", "sa");
    db.SetParamValue("PASSWORD", "x;y");
    // This name is not among the initial seven, so setting it adds an entry, which the connection
    // string then picks up.
    db.SetParamValue("APPLICATION NAME", "KessarERP.exe|ADMIN");
    EXPECT_EQ(s(db.ConnectionString()),
              "Provider=SQLOLEDB;Persist Security Info=False;User ID=sa;Password=x;y;Connect Timeout=0;"
              "Initial Catalog=KDAT7;Data Source=SRV01;Application Name=KessarERP.exe|ADMIN");
    EXPECT_EQ(s(db.GetConnectionString()), s(db.ConnectionString()));

    // The changes are made in a separate list and take effect together when SetParams hands it
    // back.
    TStringList all = db.Params();
    all.SetValue("SERVER NAME", "SRV02");
    all.SetValue("AUTENTICACION WINDOWS", "SI");
    all.SetValue("DRIVER NAME", "MSOLEDBSQL19.1");
    db.SetParams(all);
    EXPECT_EQ(s(db.ServerName()), "SRV02");
    EXPECT_EQ(s(db.AutenticacionWindows()), "SI");
    // With Windows authentication the user, password and timeout parts disappear, although USER
    // NAME is still "sa" in the list. The MSOLEDBSQL19.1 driver brings the three settings at the
    // end.
    EXPECT_EQ(s(db.ConnectionString()),
              "Provider=MSOLEDBSQL19.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=KDAT7;"
              "Data Source=SRV02;Application Name=KessarERP.exe|ADMIN;Use Encryption for Data=Optional;"
              "DataTypeCompatibility=80;MARS Connection=True");
    db.SetSessionName("Sesion");
    // The session name is kept apart from the parameters, so it cannot end up in the connection
    // string through them.
    EXPECT_EQ(s(db.Params().Text()).find("Sesion"), std::string::npos);
    db.SetTransIsolation(tiDirtyRead);
    EXPECT_EQ(db.IsolationLevel(), ilReadUncommitted);
}

TEST(QZLComponents, ConnectionStringRoutine)
{
    struct Case {
        QStringList params;
        const char* expected;
    };
    // The cases cover an empty driver, which falls back to SQLOLEDB, Windows authentication, which
    // leaves out the credentials given, and "NO", which acts as if the entry were absent. Missing
    // values leave their key with nothing after the equals sign, and only the MSOLEDBSQL19 driver
    // gets the extra settings.
    const Case cases[] = {
        {{"DRIVER NAME=", "USER NAME=u", "PASSWORD=p", "DATABASE NAME=D", "SERVER NAME=S"},
         "Provider=SQLOLEDB;Persist Security Info=False;User ID=u;Password=p;Connect Timeout=0;Initial Catalog=D;"
         "Data Source=S;Application Name="},
        {{"AUTENTICACION WINDOWS=SI", "USER NAME=u", "PASSWORD=p", "DATABASE NAME=D", "SERVER NAME=S"},
         "Provider=SQLOLEDB;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=D;Data Source=S;"
         "Application Name="},
        {{"DRIVER NAME=MSOLEDBSQL19", "AUTENTICACION WINDOWS=NO"},
         "Provider=MSOLEDBSQL19;Persist Security Info=False;User ID=;Password=;Connect Timeout=0;Initial Catalog=;"
         "Data Source=;Application Name=;Use Encryption for Data=Optional;DataTypeCompatibility=80;MARS Connection=True"},
        {{"DRIVER NAME=SQLite", "DATABASE NAME=KDAT", "SERVER NAME=/srv/datos"},
         "Provider=SQLite;Persist Security Info=False;User ID=;Password=;Connect Timeout=0;Initial Catalog=KDAT;"
         "Data Source=/srv/datos;Application Name="},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s(ConstruirCadenaConexion(lines(c.params))), c.expected);
}

namespace {

// The service form of the framework, as the components see it: a window
// holding the named connections, registered in the order it creates them.
class ServiceForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two catalogs share srv1 and the third is on srv2, so a result shows both which
        // connection was chosen and which server a new string was taken from.
        form = new QWidget;
        database = add("Database", "KDAT1", "srv1");
        general = add("DatabaseGeneral", "KGEN", "srv1");
        alt = add("DatabaseAlt", "KDAT2", "srv2");
        owner.setObjectName("fPRUEBA");
        // The name searches start from this child, which has to go through its owner to reach the
        // connections.
        component = new QObject(&owner);
    }
    // The connections were created with the form as parent, so deleting it deletes them too.
    void TearDown() override { delete form; }

    TQZLDatabase* add(const char* name, const char* database, const char* server)
    {
        auto* db = new TQZLDatabase(form);
        db->setObjectName(name);
        db->SetDriverName("SQLite");
        db->SetDatabaseName(database);
        db->SetServerName(server);
        db->SetUserName("sa");
        db->SetPassword("clave");
        // Registered last, when the name, catalog and server by which it can be found are already
        // set.
        RegistroConexiones().Register(db);
        return db;
    }

    QWidget* form = nullptr;
    TQZLDatabase *database = nullptr, *general = nullptr, *alt = nullptr;
    QObject owner;
    QObject* component = nullptr;
};

}  // namespace

TEST_F(ServiceForm, ConnectionsAreFoundByName)
{
    // One lookup and its outcome. A case expects either a shared connection or a string of its
    // own, and the other one stays empty.
    struct Case {
        const char* name;
        bool table;
        const char* connection;  // objectName of the connection object, or ""
        const char* catalog;     // Initial Catalog of a string of its own, or ""
    };
    // An empty name leads to "Database", and a known catalog to the connection that has it. An
    // unknown one depends on the flag: "OTRA" gives a table the "Database" connection but a query
    // a string of its own. A leading "?" asks for such a string in both cases, so "?KDAT9" gives
    // catalog KDAT9.
    const Case cases[] = {
        {"", true, "Database", ""},           {"QZLPDX", true, "Database", ""},
        {"KGEN", true, "DatabaseGeneral", ""}, {"KDAT2", false, "DatabaseAlt", ""},
        {"OTRA", true, "Database", ""},       {"OTRA", false, "", "OTRA"},
        {"?KDAT9", true, "", "KDAT9"},        {"?KDAT9", false, "", "KDAT9"},
        {"", false, "Database", ""},
    };
    for (const Case& c : cases) {
        const auto r = TQZLDatabase::ResolverConexion(component, c.name, c.table);
        EXPECT_TRUE(r.resolved) << c.name;
        EXPECT_EQ(s(r.connection ? r.connection->objectName() : QString()), c.connection) << c.name << c.table;
        // Tests the first character, so an empty catalog means that no separate string is
        // expected.
        if (*c.catalog) {
            // The server and credentials of "Database" with the other database.
            EXPECT_EQ(s(r.connectionString), "Provider=SQLite;Persist Security Info=False;User ID=sa;Password=clave;"
                                             "Connect Timeout=0;Initial Catalog=" +
                                                 std::string(c.catalog) + ";Data Source=srv1;Application Name=")
                << c.name;
        } else {
            EXPECT_TRUE(r.connectionString.isEmpty()) << c.name;
        }
    }

    // Without an owner there is no way to the application: nothing, silently.
    ScriptedInteraction user;
    ScopedInteraction use(user);
    TQZLQuery orphan;
    orphan.SetDatabaseName("KGEN");
    // The name is kept as assigned even though it leads to no connection.
    EXPECT_EQ(s(orphan.DatabaseName()), "KGEN");
    EXPECT_EQ(orphan.Connection(), nullptr);
    EXPECT_TRUE(orphan.ConnectionString().isEmpty());
    EXPECT_TRUE(user.messages.empty());

    TQZLQuery q(&owner);
    q.SetDatabaseName("KGEN");
    EXPECT_EQ(q.Connection(), general);
    // Changing the name drops the connection found before: the query goes from the shared
    // "DatabaseGeneral" object to a string of its own.
    q.SetDatabaseName("?KDAT5");
    EXPECT_EQ(q.Connection(), nullptr);
    EXPECT_NE(q.ConnectionString().indexOf("Initial Catalog=KDAT5;"), -1);
    EXPECT_FALSE(q.EnableBCD);
}

class QZLQueryOnDatabase : public dbtest::DbTest {};

TEST_P(QZLQueryOnDatabase, ReadsThroughNamedConnectionsAndKeepsItsRecordOnRefresh)
{
    QWidget form;
    auto* database = new TQZLDatabase(&form);
    database->setObjectName("Database");
    RegistroConexiones().Register(database);
    // The same parameters the framework writes, on this test's server.
    const db::ConnectionString cs = db::ConnectionString::parse(connectionString(m_dbName));
    database->SetDriverName(cs.provider());
    database->SetServerName(cs.dataSource());
    database->SetUserName(cs.user());
    database->SetPassword(cs.password());
    database->SetDatabaseName(m_dbName);
    database->SetFormatoFechaSQL("dd/mm/yyyy");
    database->Open();
    ASSERT_TRUE(database->Connected());
    m_db->exec("CREATE TABLE NUMEROS (N INTEGER NOT NULL, Importe DECIMAL(28,8) NULL, CONSTRAINT NUMEROS_Clave1 "
               "PRIMARY KEY (N))");
    // Gives N = 10, 20 up to 50, with gaps below 10 where rows can be added later.
    for (int i = 1; i <= 5; ++i)
        m_db->exec("INSERT INTO NUMEROS (N, Importe) VALUES (?, ?)", {i * 10, i * 1.5});
    auto gen = openConnection(m_genName);
    gen->exec("CREATE TABLE GENERAL (Codigo VARCHAR(10) NULL)");
    gen->exec("INSERT INTO GENERAL (Codigo) VALUES ('G1')");

    QObject owner;
    TQZLQuery q(&owner);
    q.SetDatabaseName("");
    // The empty name resolves to the connection registered as "Database", by way of the owner.
    EXPECT_EQ(q.Connection(), database);
    q.SQL.SetText("SELECT * FROM NUMEROS ORDER BY N");
    q.Open();
    // The DECIMAL column reaches the caller as a floating point field.
    EXPECT_EQ(q.FieldByName("Importe")->DataType(), ftFloat);
    // Record 3 is N = 30. Once 1 and 2 are inserted before it, the same row is number 5 of 7, so
    // the refresh must find it by its content and not by its old position.
    q.SetRecNo(3);
    // Rows added before it, then a refresh: the same record.
    m_db->exec("INSERT INTO NUMEROS (N) VALUES (1)");
    m_db->exec("INSERT INTO NUMEROS (N) VALUES (2)");
    q.Refresh();
    EXPECT_EQ(q.RecordCount(), 7);
    EXPECT_EQ(q.FieldByName("N")->AsInteger(), 30);
    EXPECT_EQ(q.RecNo(), 5);

    q.SetReadOnly(true);
    // The query is open at this point, so it is the read-only flag that makes Edit throw.
    EXPECT_THROW(q.Edit(), EDatabaseError);
    q.Close();
    q.Refresh();  // closed: nothing
    EXPECT_FALSE(q.Active());

    // "?" and a database name: that database on the server of "Database".
    TQZLQuery other(&owner);
    other.SetDatabaseName("?" + m_genName);
    // There is no shared connection object for this name, yet the query below opens through its
    // own string.
    EXPECT_EQ(other.Connection(), nullptr);
    other.SQL.SetText("SELECT Codigo FROM GENERAL");
    other.Open();
    EXPECT_EQ(s(other.FieldByName("Codigo")->AsString()), "G1");
    EXPECT_EQ(other.ExecSQL(), -1);  // a query run as a statement changes nothing
    other.SQL.SetText("UPDATE GENERAL SET Codigo = 'G2'");
    // For a real change the result is the number of rows affected, here the single row of GENERAL.
    EXPECT_EQ(other.ExecSQL(), 1);
}

TEST_P(QZLQueryOnDatabase, TextResultsOfStatements)
{
    auto conn = std::make_unique<TADOConnection>();
    conn->SetConnectionString(connectionString(m_dbName));
    m_db->exec("CREATE TABLE NOTAS (N INTEGER NULL, Texto VARCHAR(20) NULL, Memo TEXT NULL)");
    // The memo contains a line break on purpose, since a line break also separates the rows of the
    // text result.
    m_db->exec("INSERT INTO NOTAS (N, Texto, Memo) VALUES (1, 'uno', 'a\r\nb')");
    m_db->exec("INSERT INTO NOTAS (N, Texto, Memo) VALUES (2, 'do''s', NULL)");
    m_db->exec("INSERT INTO NOTAS (N, Texto, Memo) VALUES (3, 'tres', 'c')");
    // A disconnected connection runs nothing.
    EXPECT_EQ(s(EjecutarConsultaTexto("SELECT N FROM NOTAS", conn.get(), QString())), "");
    conn->Open();
    EXPECT_EQ(s(EjecutarConsultaTexto("SELECT N FROM NOTAS ORDER BY N", conn.get(), QString())), "1\r\n2\r\n3");
    // Columns are joined with "|" and rows with a line break. The break inside the first memo
    // becomes a space, so each record stays on one line, and the NULL memo of row 2 leaves nothing
    // after its separator.
    EXPECT_EQ(s(EjecutarConsultaTexto("SELECT N, Texto, Memo FROM NOTAS ORDER BY N", conn.get(), QString())),
              "1|uno|a b\r\n2|do's|\r\n3|tres|c");
    // Without a connection object the given string is used. A memo read as the only column keeps
    // its line break.
    EXPECT_EQ(s(EjecutarConsultaTexto("SELECT Memo FROM NOTAS WHERE N = 1", nullptr, connectionString(m_dbName))),
              "a\r\nb");
    EXPECT_EQ(s(EjecutarConsultaTexto("SELECT N FROM NOTAS", nullptr, "Provider=SQLite;Initial Catalog=X;Data Source=;")),
              "");
    EXPECT_EQ(s(EjecutarConsultaTexto("SELECT N FROM NOTAS", nullptr, QString())), "");
    // No rows also gives empty text, so callers cannot tell this from a connection that could not
    // be used. A statement that fails on an open connection throws instead, as the next check
    // shows.
    EXPECT_EQ(s(EjecutarConsultaTexto("SELECT N FROM NOTAS WHERE N > 5", conn.get(), QString())), "");
    EXPECT_THROW(EjecutarConsultaTexto("SELECT X FROM NO_EXISTE", conn.get(), QString()), db::DbError);

    // The literals by column type read back as the value written.
    ScopedFormatSettings spanish;
    // The literals, the connection under test and the test's own connection are all given the same
    // date format, because the text written by one is read by another.
    SetFormatoFechaLiteralesSQL("mm/dd/yyyy");
    conn->SetSqlDateFormat("mm/dd/yyyy");
    // Holds a single quote and double quotes, so it only survives the round trip if the literal
    // escapes what SQL needs and leaves the rest alone.
    const QString value = "O'Brien \"el Rubio\"";
    for (const char* type : {"varchar", "text", "char"})
        EXPECT_EQ(s(EjecutarConsultaTexto("SELECT " + ValorSQLPorTipo(value, type, "Nombre"), conn.get(), QString())),
                  s(value));
    m_db->setDateFormat("mm/dd/yyyy");
    m_db->exec("CREATE TABLE TIPOS (I INTEGER NULL, D DECIMAL(28,8) NULL, F DATETIME NULL, HoraInicio DATETIME NULL)");
    m_db->exec("INSERT INTO TIPOS (I, D, F, HoraInicio) VALUES (" + ValorSQLPorTipo("5", "int", "I") + ", " +
               ValorSQLPorTipo("12,5", "decimal", "D") + ", " + ValorSQLPorTipo("15/03/2024", "datetime", "F") + ", " +
               ValorSQLPorTipo("08:30", "datetime", "HoraInicio") + ")");
    // The hour was written without a date, so it comes back on the zero date, 30/12/1899. The
    // decimal went in as 12.500000 and is shown again with a comma.
    EXPECT_EQ(s(EjecutarConsultaTexto("SELECT I, D, F, HoraInicio FROM TIPOS", conn.get(), QString())),
              "5|12,5|15/03/2024|30/12/1899 08:30:00");
    SetFormatoFechaLiteralesSQL(QString());
}

VOSKELT_DB_BACKENDS(QZLQueryOnDatabase);

TEST(QZLComponents, LiteralsByColumnType)
{
    // The inputs below use a decimal comma and day-first dates, which these settings make
    // readable.
    ScopedFormatSettings spanish;
    SetFormatoFechaLiteralesSQL("mm/dd/yyyy");
    struct Case {
        const char* value;
        const char* type;
        const char* field;
        const char* expected;
    };
    // Decimals get a point and six places without quotes, so "12,5" gives 12.500000, and text that
    // is no number gives 0. Integers are quoted, and "5,5" is no integer, so it gives '0'. The
    // hour fields keep only the time, on the zero date: 15/03/2024 10:00 becomes 12/30/1899
    // 10:00:00. Elsewhere a midnight time is left out, unless milliseconds remain, as in
    // 00:00:00.005.
    const Case cases[] = {
        {"12,5", "decimal", "Importe", "12.500000"},  {"-0,25", "decimal", "Importe", "-0.250000"},
        {"abc", "decimal", "Importe", "0"},           {"0", "decimal", "Importe", "0"},
        {"5", "int", "N", "'5'"},                     {"5,5", "smallint", "N", "'0'"},
        {"", "varchar", "N", "''"},                   {"It's", "text", "N", "'It''s'"},
        {"a\"b", "nvarchar", "N", "'a\"b'"},          {"08:30", "datetime", "HoraInicio", "'12/30/1899 08:30:00'"},
        {"15/03/2024 10:00", "datetime", "HORAFIN", "'12/30/1899 10:00:00'"},
        {"15/03/2024", "datetime", "Fecha", "'03/15/2024'"}, {"no", "datetime", "Fecha", "'12/30/1899'"},
        // A date with a time of day keeps all of it.
        {"16/03/2024 08:30", "datetime", "Fecha", "'03/16/2024 08:30:00'"},
        {"16/03/2024 08:30:15.250", "datetime", "Fecha", "'03/16/2024 08:30:15.250'"},
        {"16/03/2024 0:00:00", "datetime", "Fecha", "'03/16/2024'"},
        {"16/03/2024 0:00:00.005", "datetime", "Fecha", "'03/16/2024 00:00:00.005'"},
        {"08:30:15.250", "datetime", "HoraInicio", "'12/30/1899 08:30:15.250'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s(ValorSQLPorTipo(c.value, c.type, c.field)), c.expected) << c.value << " " << c.type;
    // This format already has a time part, so the time must not be appended a second time. Only
    // milliseconds, which the format does not cover, are added after it.
    SetFormatoFechaLiteralesSQL("yyyy-mm-dd hh:nn:ss");
    EXPECT_EQ(s(ValorSQLPorTipo("16/03/2024 08:30", "datetime", "Fecha")), "'2024-03-16 08:30:00'");
    EXPECT_EQ(s(ValorSQLPorTipo("16/03/2024 08:30:15.250", "datetime", "Fecha")), "'2024-03-16 08:30:15.250'");
    // The zero date of an hour field written once, in the format's own time.
    EXPECT_EQ(s(ValorSQLPorTipo("08:30", "datetime", "HoraInicio")), "'1899-12-30 08:30:00'");
    EXPECT_EQ(s(ValorSQLPorTipo("08:30:15.250", "datetime", "HoraInicio")), "'1899-12-30 08:30:15.250'");
    SetFormatoFechaLiteralesSQL(QString());
    // With the format cleared, the literal is day first, like the input, and a time of day is
    // still appended.
    EXPECT_EQ(s(ValorSQLPorTipo("15/03/2024", "datetime", "Fecha")), "'15/03/2024'");
    EXPECT_EQ(s(ValorSQLPorTipo("16/03/2024 08:30", "datetime", "Fecha")), "'16/03/2024 08:30:00'");

    EXPECT_EQ(s(QuitarPrefijoTabla("dbo.PARTE")), "PARTE");
    EXPECT_EQ(s(QuitarPrefijoTabla("PARTE")), "PARTE");
    // Only a "dbo." at the very start is removed, so a name that also carries its database stays
    // whole.
    EXPECT_EQ(s(QuitarPrefijoTabla("KDAT.dbo.PARTE")), "KDAT.dbo.PARTE");

    EXPECT_EQ(VarRecAVariant(TVarRec::fromInt(7)).toInt(), 7);
    EXPECT_EQ(VarRecAVariant(TVarRec::fromBool(true)).toBool(), true);
    EXPECT_EQ(s(VarRecAVariant(TVarRec::fromChar('x')).toString()), "x");
    // The number counts days from 30/12/1899: 45366 is 15/03/2024 and the half day is noon. The
    // next value, 1e10, must still read back as the same number.
    EXPECT_EQ(s(VarRecAVariant(TVarRec::fromFloat(45366.5)).toString()), "15/03/2024 12:00:00");
    EXPECT_DOUBLE_EQ(VarRecAVariant(TVarRec::fromFloat(1e10)).toDouble(), 1e10);
    EXPECT_EQ(s(VarRecAVariant(TVarRec::fromString("abc")).toString()), "abc");
    EXPECT_EQ(s(VarRecAVariant(TVarRec::fromPChar("texto")).toString()), "texto");
    // A null pointer becomes a Null variant, which is not the same as an empty string.
    EXPECT_TRUE(VarIsNull(VarRecAVariant(TVarRec::fromPChar(nullptr))));
    EXPECT_TRUE(VarIsNull(VarRecAVariant(TVarRec::fromVariant(Null()))));
}
