// Copying the records a keyed table shows to another company of the same
// installation, in the three modes, with keys holding a quote, a failing
// insert and the companies a user may reach; on both backends.
#include "components/RegistroConexiones.h"
#include "genew/records/CopiaEmpresas.h"
#include "platform/db/Connection.h"
#include "tests/genew/datamodule/DataModuleFixture.h"

namespace {

using namespace datamoduletest;
using namespace copiaempresas;

class CompanyCopyTest : public CreatedModuleTest {
protected:
    void SetUp() override
    {
        CreatedModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(form().CreacionBDEmpresaOK(2));
        otra = "?" + form().DatabaseNameEmpresa(2);
        // The other company's table, made as the program makes it on first use.
        auto d = std::make_unique<TQZLTable>(modulo.get());
        form().AsignarDatabaseNameAlternativo(d.get(), 2);
        d->SetTableName("dbo.TEXTO");
        d->Loaded();
        ASSERT_TRUE(form().AperturaTablaOK(d.get()));
        run("INSERT INTO EMPRESA (Codigo, Nombre) VALUES (2, 'Segunda')", "DatabaseGeneral");
        for (const char* v : {"('A', 'uno')", "('O''N', 'dos')", "('Z', 'tres')"})
            run(QString("INSERT INTO TEXTO (Codigo, Descripcion) VALUES %1").arg(v));
    }
    void destino(const QStringList& filas)
    {
        run("DELETE FROM TEXTO", otra);
        for (const QString& f : filas)
            run("INSERT INTO TEXTO (Codigo, Descripcion) VALUES " + f, otra);
    }
    QString enDestino() { return sql("SELECT Codigo, Descripcion FROM TEXTO ORDER BY Codigo", otra); }
    // The company's records but Z: the active records of the source.
    TQZLTable* origen()
    {
        TQZLTable* t = tabla("dbo.TEXTO");
        t->SetFiltroUsuario("(Codigo <> 'Z')");
        t->SetFiltered(true);
        return t;
    }
    QString otra;
};

TEST_P(CompanyCopyTest, TheThreeModes)
{
    struct Case {
        ModoCopia modo;
        const char* esperado;
        const char* dicho;              // what the user is told of the copy
        const char* dichoConsistente;  // of the copy header by header
    };
    const Case cases[] = {
        {ModoCopia::AgregarYSustituir, "A|uno\r\nO'N|dos\r\nQ|queda", "TEXTO: 1 añadidos, 1 sustituidos",
         "TEXTO: 1 añadidos, 1 sustituidos"},
        {ModoCopia::Agregar, "A|uno\r\nO'N|viejo\r\nQ|queda", "TEXTO: 1 añadidos, 1 ya existían y no se han cambiado",
         "TEXTO: 1 añadidos, 0 sustituidos, 1 sin copiar"},
        {ModoCopia::Sustituir, "O'N|dos\r\nQ|queda", "TEXTO: 1 sustituidos, 1 no existían y no se han copiado",
         "TEXTO: 1 sustituidos, 1 no existían y no se han copiado"},
    };
    TQZLTable* t = origen();
    for (const Case& c : cases) {
        destino({"('O''N', 'viejo')", "('Q', 'queda')"});
        user().messages.clear();
        ASSERT_TRUE(CopiarRegistrosEmpresas(t, {}, {1, 2}, c.modo, false));
        EXPECT_EQ(s(enDestino()), c.esperado) << s(TextoModo(c.modo));
        EXPECT_EQ(s(warnings().join("\n")), s("I: Copia de registros terminada.\r\nEmpresa 2 - Segunda. " + QString(c.dicho)));
        // Consistent copies go header by header with the same outcome (but the
        // replacement of Sustituir, which copies as the plain copy does).
        destino({"('O''N', 'viejo')", "('Q', 'queda')"});
        user().messages.clear();
        ASSERT_TRUE(CopiarRegistrosEmpresas(t, {}, {2}, c.modo, true));
        EXPECT_EQ(s(enDestino()), c.esperado) << "consistent " << s(TextoModo(c.modo));
        EXPECT_EQ(s(warnings().join("\n")),
                  s("I: Copia de registros terminada.\r\nEmpresa 2 - Segunda. " + QString(c.dichoConsistente)));
    }
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM TEXTO")), "3");  // the source is left as it was
    EXPECT_FALSE(form().TransaccionActiva());
}

TEST_P(CompanyCopyTest, AFailingInsertLeavesTheDestinationAsItWas)
{
    destino({"('O''N', 'viejo')", "('Q', 'queda')"});
    db::Connection* c = form().Database->Handle();
    const QString base = form().DatabaseNameEmpresa(2);
    if (GetParam().backend == Backend::SQLite) {
        c->execNative("CREATE TRIGGER \"" + base + "\".noA BEFORE INSERT ON TEXTO WHEN NEW.Codigo = 'A' "
                      "BEGIN SELECT RAISE(ABORT, 'no A'); END", {});
    } else {
        const QString esquema = "\"" + base.toLower() + "\"";
        c->execNative("CREATE FUNCTION " + esquema + ".noa() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
                      "NEW.codigo = 'A' THEN RAISE EXCEPTION 'no A'; END IF; RETURN NEW; END $$", {});
        c->execNative("CREATE TRIGGER noa BEFORE INSERT ON " + esquema + ".texto FOR EACH ROW EXECUTE FUNCTION " + esquema
                      + ".noa()", {});
    }
    TQZLTable* t = origen();
    user().messages.clear();
    EXPECT_FALSE(CopiarRegistrosEmpresas(t, {}, {2}, ModoCopia::AgregarYSustituir, false));
    EXPECT_EQ(s(enDestino()), "O'N|viejo\r\nQ|queda");
    // The statement service told the failure; the closing message counts
    // nothing as written and tells what was left uncopied.
    ASSERT_GE(warnings().size(), 2) << s(warnings().join("\n"));
    EXPECT_EQ(s(warnings().last()), "A: Copia de registros terminada con errores.\r\nEmpresa 2 - Segunda. "
                                    "TEXTO: 0 añadidos, 0 sustituidos, 2 sin copiar por un error");
    // A line table copied header by header counts what each header's copy wrote.
    TQZLTable* cabecera = tabla("dbo.TEXTO");
    cabecera->SetFiltroUsuario("(Codigo = 'Z')");
    cabecera->SetFiltered(true);
    destino({});
    user().messages.clear();
    EXPECT_FALSE(CopiarRegistrosEmpresas(cabecera, {t}, {2}, ModoCopia::Agregar, false));
    EXPECT_EQ(s(enDestino()), "Z|tres");
    EXPECT_EQ(s(warnings().last()), "A: Copia de registros terminada con errores.\r\nEmpresa 2 - Segunda. "
                                    "TEXTO: 1 añadidos, 0 ya existían y no se han cambiado; "
                                    "TEXTO: 0 añadidos, 0 ya existían y no se han cambiado, 2 sin copiar por un error");
    destino({"('O''N', 'viejo')", "('Q', 'queda')"});
    user().messages.clear();
    CopiarRegistrosEmpresas(t, {}, {2}, ModoCopia::AgregarYSustituir, true);
    EXPECT_EQ(s(enDestino()), "O'N|dos\r\nQ|queda");  // consistent: only the header that failed is left out
    EXPECT_FALSE(form().TransaccionActiva());
}

TEST_P(CompanyCopyTest, TheStatementsMatchKeysByTheirValues)
{
    TQZLTable* t = origen();
    auto d = std::make_unique<TQZLTable>(modulo.get());
    form().AsignarDatabaseNameAlternativo(d.get(), 2);
    d->SetTableName("dbo.TEXTO");
    d->Loaded();
    const QString b1 = form().DatabaseNameEmpresa(1), b2 = form().DatabaseNameEmpresa(2);
    const QList<Sentencia> r = SentenciasCopia(t, d.get(), ModoCopia::AgregarYSustituir);
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(s(r[0].Conexion), s("?" + b2));
    EXPECT_EQ(s(r[0].SQL), s("DELETE FROM dbo.TEXTO WHERE EXISTS (SELECT 1 FROM " + b1
                             + ".dbo.TEXTO O WHERE O.Codigo = dbo.TEXTO.Codigo AND (((Codigo <> 'Z'))))"));
    EXPECT_EQ(s(r[1].SQL), s("INSERT INTO " + b2 + ".dbo.TEXTO SELECT * FROM dbo.TEXTO WHERE (((Codigo <> 'Z')))"));
    EXPECT_EQ(s(SentenciasCopia(t, d.get(), ModoCopia::Agregar)[0].SQL),
              s("INSERT INTO " + b2 + ".dbo.TEXTO SELECT * FROM dbo.TEXTO WHERE NOT EXISTS (SELECT 1 FROM " + b2
                + ".dbo.TEXTO X WHERE X.Codigo = dbo.TEXTO.Codigo) AND (((Codigo <> 'Z')))"));
}

TEST_P(CompanyCopyTest, TheCompaniesOfTheUser)
{
    run("INSERT INTO EMPRESA (Codigo, Nombre) VALUES (3, 'Tercera')", "DatabaseGeneral");
    // A user with a profile: the profile's company list counts.
    run("DELETE FROM USUARIO WHERE Codigo IN ('ana', 'perfil')", "DatabaseGeneral");
    run("INSERT INTO USUARIO (Codigo, CodigoUsuarioPerfil, Empresas) VALUES ('ana', 'perfil', '3')", "DatabaseGeneral");
    run("INSERT INTO USUARIO (Codigo, Empresas) VALUES ('perfil', '1' + CHAR(13) + CHAR(10) + '2')", "DatabaseGeneral");
    form().CodigoUsuarioActual = "ana";
    QList<Empresa> e = EmpresasDelUsuario(false);
    ASSERT_EQ(e.size(), 1);
    EXPECT_EQ(e[0].Codigo, 2);
    EXPECT_EQ(s(e[0].Nombre), "Segunda");
    e = EmpresasDelUsuario(true);
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(e[0].Codigo, 1);
}

VOSKELT_DATAMODULE_BACKENDS(CompanyCopyTest);

}  // namespace
