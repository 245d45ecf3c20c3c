// What a window hears of the keyed table's moves, on both backends: every
// move, whatever blocks it reads, runs BeforeScroll on the record it leaves
// and AfterScroll once, on the record it reaches, after the data sources
// were told of it.
#include "TableTestSupport.h"

#include "platform/data/DBGrid.h"

#include <QApplication>
#include <functional>

using namespace tabletest;

namespace {

class TableMoves : public TableTest {
protected:
    static constexpr int kRows = 1100;
    void SetUp() override
    {
        TableTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db->exec("CREATE TABLE dbo.T (Id INTEGER NOT NULL, Nombre VARCHAR(40) NULL, CONSTRAINT T_Clave1 PRIMARY KEY (Id))");
        QStringList marks;
        for (int j = 0; j < 100; ++j)
            marks << "(?, ?)";
        m_db->beginTransaction();
        for (int i = 1; i <= kRows; i += 100) {
            QVariantList params;
            for (int j = i; j < i + 100; ++j)
                params << j << QString("N%1").arg(j);
            m_db->exec("INSERT INTO T (Id, Nombre) VALUES " + marks.join(", "), params);
        }
        m_db->commit();
    }

    // The table of a window with its data source, and a grid shown when asked.
    TQZLTable* abrir(bool conGrid)
    {
        auto* t = table("dbo.T", conGrid ? "ConGrid" : "SinGrid");
        auto* ds = new TQZLDataSource(form.get());
        ds->SetDataSet(t);
        ds->Loaded();
        t->Loaded();
        if (conGrid) {
            auto* grid = new TDBGrid(form.get());
            grid->SetDataSource(ds);
            ds->SetMyGrid(grid);
            form->resize(400, 600);
            grid->setGeometry(0, 0, 400, 600);
            form->show();
            QApplication::processEvents();
        }
        t->Open();
        // "B<id>" the record a move leaves, "A<id>" the one it reaches, marked
        // "?" when the data sources were not told of it yet and with the
        // state when it is not browsing.
        const auto id = [t] { return t->IsEmpty() ? QString("-") : t->FieldByName("Id")->AsString(); };
        ds->OnDataChange = [this, id](QObject*, TField* campo) {
            if (!campo)
                contado = id();
        };
        t->BeforeScroll = [this, id](TDataSet*) { eventos << "B" + id(); };
        t->AfterScroll = [this, id](TDataSet* d) {
            eventos << "A" + id() + (contado == id() ? "" : "?") + (d->State() == dsBrowse ? "" : " not browsing");
        };
        return t;
    }

    QStringList eventos;
    QString contado;
};

TEST_P(TableMoves, EveryMoveIsToldOnceOnTheRecordItReaches)
{
    struct Caso {
        const char* nombre;
        std::function<void(TQZLTable*)> antes;  // not heard
        std::function<void(TQZLTable*)> mover;
        const char* oido;
    };
    auto hasta = [](int id) {
        return [id](TQZLTable* t) {
            while (t->FieldByName("Id")->AsInteger() < id)
                t->Next();
            while (t->FieldByName("Id")->AsInteger() > id)
                t->Prior();
        };
    };
    auto buscar = [](int id) { return [id](TQZLTable* t) { ASSERT_TRUE(t->FindKey({id})); }; };
    auto primero = [](TQZLTable* t) { t->First(); };
    const Caso casos[] = {
        {"a search among the rows held", nullptr, buscar(7), "B1 A7"},
        {"|< after it", nullptr, primero, "B7 A1"},
        {"a search beyond the rows held", nullptr, buscar(700), "B1 A700"},
        {"|< after it", nullptr, primero, "B700 A1"},
        {"|< on the first record", nullptr, primero, ""},
        {"> past the first block", hasta(50), [](TQZLTable* t) { t->Next(); }, "B50 A51"},
        {"> past the block after it", hasta(1050), [](TQZLTable* t) { t->Next(); }, "B1050 A1051"},
        {"< back over its edge", nullptr, [](TQZLTable* t) { t->Prior(); }, "B1051 A1050"},
        {"|< from there", nullptr, primero, "B1050 A1"},
        {">|", nullptr, [](TQZLTable* t) { t->Last(); }, "B1 A1100"},
        {"< past the last block", hasta(1051), [](TQZLTable* t) { t->Prior(); }, "B1051 A1050"},
        {"a search near the end", primero, buscar(1090), "B1 A1090"},
        {"a nearest search", nullptr, [](TQZLTable* t) { t->FindNearest({"600"}); }, "B1090 A600"},
        {"|< from a record being edited",
         [](TQZLTable* t) {
             t->Edit();
             t->FieldByName("Nombre")->SetAsString("cambiado");
         },
         primero, "B600 A1"},
        // As any move of a dataset: the window hears of the move, the
        // controls of the record when they are enabled again.
        {"|< with the controls disabled", buscar(400),
         [](TQZLTable* t) {
             t->DisableControls();
             t->First();
         },
         "B400 A1?"},
    };
    for (bool conGrid : {false, true}) {
        TQZLTable* t = abrir(conGrid);
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(c.nombre) + (conGrid ? " with a grid" : ""));
            if (c.antes)
                c.antes(t);
            eventos.clear();
            c.mover(t);
            EXPECT_EQ(s(eventos.join(' ')), c.oido);
            if (t->ControlsDisabled())
                t->EnableControls();
            EXPECT_EQ(s(contado), s(t->FieldByName("Id")->AsString()));
        }
        EXPECT_EQ(s(m_db->exec("SELECT Nombre FROM T WHERE Id = 600").value(0, u"Nombre").toString()), "cambiado");
        m_db->exec("UPDATE T SET Nombre = 'N600' WHERE Id = 600");
        delete t;
    }
}

VOSKELT_DB_BACKENDS(TableMoves);

}  // namespace
