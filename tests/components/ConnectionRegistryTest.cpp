#include "components/RegistroConexiones.h"
#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "platform/core/Exceptions.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QObject>
#include <memory>

namespace {


// The named connections of a service form, registered as the framework
// registers them; each test leaves the registry as it found it.
class ConnectionRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RegistroConexiones().Conexiones().isEmpty());
        database = add("Database", "KDAT1");
        general = add("DatabaseGeneral", "KGEN");
        alt = add("DatabaseAlt", "KDAT2");
    }
    void TearDown() override
    {
        form.reset();
        EXPECT_TRUE(RegistroConexiones().Conexiones().isEmpty());
    }

    TQZLDatabase* add(const char* name, const char* database)
    {
        auto* db = new TQZLDatabase(form.get());
        db->setObjectName(name);
        db->SetDriverName("SQLite");
        db->SetServerName("/srv/datos");
        db->SetUserName("sa");
        db->SetPassword("a\"b");
        db->SetDatabaseName(database);
        RegistroConexiones().Register(db);
        return db;
    }

    std::unique_ptr<QObject> form = std::make_unique<QObject>();
    TQZLDatabase *database = nullptr, *general = nullptr, *alt = nullptr;
};

}  // namespace

TEST_F(ConnectionRegistryTest, EveryNameStandsForItsDatabase)
{
    struct Case {
        const char* name;
        const char* database;
    };
    const Case cases[] = {
        {"", "KDAT1"},      {"Database", "KDAT1"}, {"DatabaseGeneral", "KGEN"}, {"DatabaseAlt", "KDAT2"},
        {"?KDAT2", "KDAT2"}, {"?OTRA", "OTRA"},     {"master", "master"},      {"KDAT9", "KDAT9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s(RegistroConexiones().NombreBaseDatos(c.name)), c.database) << c.name;

    // The names follow the connections as they move to other databases.
    alt->SetDatabaseName("KDAT5");
    EXPECT_EQ(s(RegistroConexiones().NombreBaseDatos("DatabaseAlt")), "KDAT5");

    EXPECT_EQ(RegistroConexiones().Buscar("DatabaseGeneral"), general);
    EXPECT_EQ(RegistroConexiones().Conexiones(), (QList<TQZLDatabase*>{database, general, alt}));
    RegistroConexiones().Register(database);  // again: keeps its place
    EXPECT_EQ(RegistroConexiones().Conexiones().front(), database);
}

TEST_F(ConnectionRegistryTest, AnotherDatabaseOnTheServerOfDatabase)
{
    const db::ConnectionString cs = RegistroConexiones().CadenaConexionBaseDatos("KDAT2");
    EXPECT_EQ(s(cs.toString()), "Provider=SQLite;Persist Security Info=False;User ID=sa;Password=a\"b;"
                                "Connect Timeout=0;Initial Catalog=KDAT2;Data Source=/srv/datos;Application Name=");

    // A query on "?KDAT2" gets that string; a table on it too, from the first
    // registered connection.
    QObject owner;
    TQZLQuery q(&owner);
    q.SetDatabaseName("?KDAT2");
    EXPECT_EQ(q.Connection(), nullptr);
    EXPECT_EQ(s(q.ConnectionString()), s(cs.toString()));
}

TEST_F(ConnectionRegistryTest, AnUnregisteredNameIsAnError)
{
    delete general;
    EXPECT_EQ(RegistroConexiones().Buscar("DatabaseGeneral"), nullptr);
    try {
        RegistroConexiones().NombreBaseDatos("DatabaseGeneral");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(s(e.Message), "No hay ninguna conexión registrada con el nombre DatabaseGeneral.");
    }
    // Names that need no connection still resolve.
    EXPECT_EQ(s(RegistroConexiones().NombreBaseDatos("?KGEN")), "KGEN");
    EXPECT_EQ(s(RegistroConexiones().NombreBaseDatos("Database")), "KDAT1");
}

TEST_F(ConnectionRegistryTest, ADestroyedConnectionLeavesTheRegistry)
{
    QObject owner;
    TQZLQuery q(&owner);
    q.SetDatabaseName("KDAT2");
    EXPECT_EQ(q.Connection(), alt);

    delete alt;
    EXPECT_EQ(RegistroConexiones().Conexiones(), (QList<TQZLDatabase*>{database, general}));
    // The name is no connection's now: a query reads that database through a
    // string of its own.
    q.SetDatabaseName("KDAT2");
    EXPECT_EQ(q.Connection(), nullptr);
    EXPECT_NE(q.ConnectionString().indexOf("Initial Catalog=KDAT2;"), -1);
}
