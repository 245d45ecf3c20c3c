// Filters and editing of the keyed table, on both backends.
#include "TableTestSupport.h"

using namespace tabletest;

class TableEdit : public TableTest {
protected:
    void SetUp() override
    {
        TableTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db->exec("CREATE TABLE dbo.MOVI (Codigo VARCHAR(10) NOT NULL, Linea INTEGER NOT NULL, Nombre VARCHAR(40) NULL, "
                   "Importe DECIMAL(28,8) NULL, Cantidad INTEGER NULL, Fecha DATETIME NULL, "
                   "CONSTRAINT MOVI_Clave1 PRIMARY KEY (Codigo, Linea))");
        // A01..A04 and B01..B04, two lines each; Importe from -40 to 300.
        fill("INSERT INTO MOVI (Codigo, Linea, Nombre, Importe, Cantidad, Fecha) VALUES (?, ?, ?, ?, ?, ?)", 16, [](int i) {
            const int n = (i - 1) / 2;
            return QVariantList{QString("%1%2").arg(n < 4 ? 'A' : 'B').arg(n % 4 + 1, 2, 10, QChar('0')), (i - 1) % 2 + 1,
                                QString("Nombre %1").arg(i), i * 20.0 - 60, i, QDateTime(QDate(2024, 12, 15 + i), QTime())};
        });
    }

    QString stored(const QString& codigo, int linea, const QString& column)
    {
        const db::Result r =
            m_db->exec("SELECT " + column + " FROM MOVI WHERE Codigo = ? AND Linea = ?", {codigo, linea});
        return r.rows.isEmpty() ? QStringLiteral("<none>") : VarToStr(r.rows[0][0]);
    }

    static QString key(TQZLTable* t) { return t->FieldByName("Codigo")->AsString() + "/" + t->FieldByName("Linea")->AsString(); }
    static QString keys(TQZLTable* t)
    {
        QStringList a = held(t, "Codigo"), b = held(t, "Linea");
        for (int i = 0; i < a.size(); ++i)
            a[i] += "/" + b[i];
        return a.join(' ');
    }
};

TEST_P(TableEdit, ComputedFiltersKeepTheRowsTheirConditionsAccept)
{
    ScopedFormatSettings spanish;
    struct Case {
        const char* filter;
        const char* rows;
    };
    const Case cases[] = {
        {"Importe > 100 OR Importe < 0", "A01/1 A01/2 B01/1 B01/2 B02/1 B02/2 B03/1 B03/2 B04/1 B04/2"},
        {"Importe > 100 AND Importe < 0", ""},
        {"Codigo = 'A01'", "A01/1 A01/2"},
        {"Codigo >= 'B03' AND Linea = 2", "B03/2 B04/2"},
        {"Fecha < '20/12/2024' AND Cantidad <> 2", "A01/1 A02/1 A02/2"},
        {"Importe >= 20,5 AND Importe <= '60'", "A03/1 A03/2"},
    };
    TQZLTable* t = table("dbo.MOVI");
    t->SetFiltered(true);
    t->Open();
    for (const Case& c : cases) {
        t->SetFiltroCalculado(c.filter);
        EXPECT_EQ(s(keys(t)), c.rows) << c.filter;
        EXPECT_EQ(s(t->BloqueActual()), "100 PERCENT");
    }
    // Off, the computed filter keeps nothing out and the table reads in blocks again.
    t->SetFiltered(false);
    EXPECT_EQ(t->RecordCount(), 16);
    t->SetFiltroCalculado("");

    // The form's handler runs first; the table's own record filter stays.
    int llamadas = 0;
    t->SetOnFilterRecord([&](TDataSet* ds, bool& accept) {
        ++llamadas;
        accept = ds->FieldByName("Linea")->AsInteger() == 1;
    });
    t->SetFiltroCalculado("Codigo < 'A03'");
    t->SetFiltered(true);
    EXPECT_EQ(s(keys(t)), "A01/1 A02/1");
    EXPECT_EQ(llamadas, 16);
    EXPECT_TRUE(bool(t->OnFilterRecord()));

    // SQL filters: an empty Filter also empties the user's filter.
    t->SetOnFilterRecord({});
    t->SetFiltroCalculado("");
    t->SetFiltroUsuario("Codigo LIKE 'b%'");
    EXPECT_EQ(t->RecordCount(), 8);
    t->SetFilter("Linea = 2");
    EXPECT_EQ(s(keys(t)), "B01/2 B02/2 B03/2 B04/2");
    t->SetFilter("");
    EXPECT_TRUE(t->FiltroUsuario().isEmpty());
    EXPECT_EQ(t->RecordCount(), 16);
}

TEST_P(TableEdit, AnOpeningRefusedByTheServerIsNotRunAgainByTheNextOne)
{
    TQZLTable* t = table("dbo.MOVI");
    t->Open();
    t->SetFiltered(true);
    EXPECT_ANY_THROW(t->SetFiltroUsuario("(NoSuchColumn = '1')"));
    EXPECT_FALSE(t->Active());
    t->SetFiltered(false);
    t->SetFiltroUsuario(QString());
    StatementLog log;
    ASSERT_NO_THROW(t->Open());
    EXPECT_EQ(t->RecordCount(), 16);
    for (const QString& sentencia : log.of("dbo.MOVI"))
        EXPECT_FALSE(sentencia.contains("NoSuchColumn")) << s(sentencia);
}

TEST_P(TableEdit, PostingGivesNullFieldsTheirDefaults)
{
    TQZLTable* t = table("dbo.MOVI");
    t->Open();
    t->Append();
    t->FieldByName("Codigo")->SetAsString("C01");
    t->FieldByName("Linea")->SetAsInteger(1);
    t->Post();
    EXPECT_EQ(s(stored("C01", 1, "Nombre")), "");
    EXPECT_EQ(s(stored("C01", 1, "Importe")), "0");
    EXPECT_EQ(s(stored("C01", 1, "Cantidad")), "0");
    EXPECT_EQ(s(stored("C01", 1, "Fecha")), "30/12/1899");
    EXPECT_EQ(s(key(t)), "C01/1");

    // Append on the first block first reads the last block.
    t->First();
    StatementLog log;
    t->Append();
    EXPECT_TRUE(log.of("dbo.MOVI").value(0).startsWith(
        "SELECT Codigo,Linea,Nombre,Importe,Cantidad,Fecha FROM (SELECT TOP 50 "))
        << s(log.of("dbo.MOVI").value(0));
    t->Cancel();
}

// A row another user changed meanwhile is not saved over: the user is told,
// with the values that were not saved, and sees the row as it is stored now.
TEST_P(TableEdit, ARowChangedMeanwhileIsReportedAndShownAsStored)
{
    TQZLTable* t = table("dbo.MOVI");
    t->Open();
    ASSERT_TRUE(t->FindKey({"A02", 1}));
    t->Edit();
    t->FieldByName("Nombre")->SetAsString("mío");
    // Another user changes the row in between.
    m_db->exec("UPDATE MOVI SET Nombre = 'suyo' WHERE Codigo = 'A02' AND Linea = 1");
    try {
        t->Post();
        FAIL() << "the post of a row changed meanwhile succeeded";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(s(e.Message), "¡El registro ha sido modificado por otro usuario mientras lo editaba! No se han "
                                "grabado sus cambios (Nombre: mío). Se muestran los datos actuales: repita los "
                                "cambios sobre ellos.");
    }
    EXPECT_EQ(t->State(), dsBrowse);
    EXPECT_EQ(s(key(t)), "A02/1");
    EXPECT_EQ(s(t->FieldByName("Nombre")->AsString()), "suyo");
    EXPECT_EQ(s(stored("A02", 1, "Nombre")), "suyo");

    // A row deleted meanwhile: the error of the post.
    t->Edit();
    t->FieldByName("Nombre")->SetAsString("otra vez");
    m_db->exec("DELETE FROM MOVI WHERE Codigo = 'A02' AND Linea = 1");
    try {
        t->Post();
        FAIL() << "the post of a deleted row succeeded";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message.indexOf("Record/Key Deleted"), -1) << s(e.Message);
    }
}

TEST_P(TableEdit, AFailedUpdateIsTriedAgainOnAFreshCopyOfTheRow)
{
    TQZLTable* t = table("dbo.MOVI");
    int intentos = 0;
    t->BeforePost = [&](TDataSet*) {
        if (++intentos == 1)
            throw EDatabaseError("Timeout expired");
    };
    t->Open();
    ASSERT_TRUE(t->FindKey({"B01", 2}));
    t->Edit();
    t->FieldByName("Importe")->SetAsFloat(77.25);
    // Another user changed another column meanwhile ...
    m_db->exec("UPDATE MOVI SET Cantidad = 500 WHERE Codigo = 'B01' AND Linea = 2");
    // ... so this attempt would lose it: reported, and the row shown as stored.
    try {
        t->Post();
        FAIL() << "the second attempt overwrote another user's change";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message.indexOf("modificado por otro usuario"), -1) << s(e.Message);
    }
    EXPECT_EQ(t->State(), dsBrowse);
    EXPECT_EQ(s(stored("B01", 2, "Cantidad")), "500");
    EXPECT_EQ(t->FieldByName("Cantidad")->AsFloat(), 500);

    m_db->exec("UPDATE MOVI SET Cantidad = 10 WHERE Codigo = 'B01' AND Linea = 2");
    intentos = 0;
    t->Refresh();
    t->Edit();
    t->FieldByName("Importe")->SetAsFloat(77.25);
    t->Post();
    EXPECT_EQ(intentos, 2);
    EXPECT_EQ(t->State(), dsBrowse);
    EXPECT_EQ(s(stored("B01", 2, "Importe")), "77,25");
    EXPECT_EQ(s(key(t)), "B01/2");
    // An insert that fails is not tried again.
    intentos = 0;
    t->Append();
    t->FieldByName("Codigo")->SetAsString("A01");
    t->FieldByName("Linea")->SetAsInteger(1);
    EXPECT_ANY_THROW(t->Post());
    EXPECT_EQ(intentos, 1);
    t->Cancel();
}

// A check that refuses the row at its save gets back only the empty fields
// the save filled and nothing since wrote, also when the save was tried again
// on the table read anew (whose fields are new ones).
TEST_P(TableEdit, ARefusedSaveGivesBackOnlyTheEmptyFieldsItFilled)
{
    m_db->exec("INSERT INTO MOVI (Codigo, Linea) VALUES ('C01', 1)");
    TQZLTable* t = table("dbo.MOVI");
    struct Case {
        const char* nombre;
        bool reintento;
    };
    for (const Case& c : {Case{"first attempt", false}, Case{"second attempt", true}}) {
        SCOPED_TRACE(c.nombre);
        int intentos = 0;
        bool importeRellenado = false;
        t->BeforePost = [&](TDataSet* d) {
            if (++intentos == 1 && c.reintento)
                throw EDatabaseError("Timeout expired");
            // The check works out a field the user left empty, then refuses.
            importeRellenado = t->RellenadoPorDefectoNulo(d->FieldByName("Importe"));
            d->FieldByName("Cantidad")->SetAsInteger(9);
            Abort();
        };
        t->Open();
        ASSERT_TRUE(t->FindKey({"C01", 1}));
        t->Edit();
        t->FieldByName("Nombre")->SetAsString("mío");
        EXPECT_THROW(t->Post(), EAbort);
        EXPECT_EQ(intentos, c.reintento ? 2 : 1);
        EXPECT_TRUE(importeRellenado);
        ASSERT_EQ(t->State(), dsEdit);
        EXPECT_EQ(s(t->FieldByName("Nombre")->AsString()), "mío");
        EXPECT_EQ(t->FieldByName("Cantidad")->AsInteger(), 9);
        EXPECT_TRUE(t->FieldByName("Importe")->IsNull());
        EXPECT_TRUE(t->FieldByName("Fecha")->IsNull());
        // Once the save has ended no field counts as filled by it.
        EXPECT_FALSE(t->RellenadoPorDefectoNulo(t->FieldByName("Importe")));
        t->Cancel();
        t->BeforePost = nullptr;
        t->Close();
    }
    EXPECT_EQ(s(stored("C01", 1, "Nombre")), "");
}

TEST_P(TableEdit, DeletingRepositionsOnTheFollowingRow)
{
    TQZLTable* t = table("dbo.MOVI");
    t->Open();
    ASSERT_TRUE(t->FindKey({"A03", 2}));
    t->Delete();
    EXPECT_EQ(s(key(t)), "A04/1");
    EXPECT_EQ(s(stored("A03", 2, "Nombre")), "<none>");
    t->Prior();
    EXPECT_EQ(s(key(t)), "A03/1");

    // The last row of a table: both ends.
    t->SetRange({"B04", 2}, {"B04", 2});
    ASSERT_EQ(t->RecordCount(), 1);
    t->Delete();
    EXPECT_TRUE(t->IsEmpty());
    EXPECT_TRUE(t->Bof());
    EXPECT_TRUE(t->Eof());

    t->CancelRange();
    t->EmptyTable();
    EXPECT_TRUE(t->Active());
    EXPECT_TRUE(t->IsEmpty());
    t->DeleteTable();
    EXPECT_FALSE(t->Active());
    EXPECT_FALSE(m_db->tableExists("MOVI"));
}

VOSKELT_DB_BACKENDS(TableEdit);
