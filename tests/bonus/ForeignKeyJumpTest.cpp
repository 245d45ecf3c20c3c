// The foreign keys the installation ships, loaded at start from the
// structure files' folder: a record's field leads to the master window of
// the record it names (Ctrl+Q), on both backends.
#include "bonus/TfNOMICATE.h"
#include "bonus/TfPRESOPER.h"
#include "bonus/TfPRIMBONO.h"
#include "genew/framework/ServiciosVentanas.h"
#include "genew/framework/TfGENEINIC.h"
#include "tests/bonus/BonusFixture.h"

#include <QApplication>
#include <QFile>
#include <QPointer>

namespace {

using namespace bonustest;

// Follows shipped foreign keys from a bono to its operator and on to that operator's category.
// SetUp seeds the linked rows, registers a factory for each master window and then loads the key
// list; the test jumps field by field, finding each opened window with abierta(), and TearDown
// deletes those windows before the base fixture goes.
class ForeignKeyJumpTest : public BonusTest {
protected:
    void SetUp() override
    {
        BonusTest::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that call, so it has to
        // be checked here before the database is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* t : {"OPERARIO", "CATEGORI", "BONO"})
            tabla(t)->Close();
        run("INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (3, 'Oficial')");
        run("INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (4, 'Peón')");
        // The links are crossed on purpose: operator 5 has category 4 and operator 6 has category
        // 3, so a master left on its lowest code would show the wrong record.
        run("INSERT INTO OPERARIO (Codigo, Nombre, CodigoCategoria) VALUES (5, 'Cinco', 4)");
        run("INSERT INTO OPERARIO (Codigo, Nombre, CodigoCategoria) VALUES (6, 'Seis', 3)");
        run("INSERT INTO BONO (NumeroBono, CodigoOperario, Fecha, Hora) VALUES (41, 6, '2026-03-02', "
            "'1899-12-30 08:00:00')");
        crearPrimas();
        // As the program's main window registers them.
        RegistrarClaseVentana("fPRESOPER", []() -> QWidget* { return new TfPRESOPER; });
        RegistrarClaseVentana("fNOMICATE", []() -> QWidget* { return new TfNOMICATE; });
        // The installation's list, next to its structure file.
        ASSERT_TRUE(QFile::copy(testsupport::sourceDir() + "/data/FORGKEYS.TXT", structures + "/FORGKEYS.TXT"));
        // Must come after the copy above, which puts the list in the structures folder.
        form().CargarClavesForaneas();
    }
    void TearDown() override
    {
        // QPointer turns null if deleting one window also destroys another in the list, and
        // deleting null does nothing.
        QList<QPointer<QWidget>> abiertas;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TfPRESOPER*>(w) || qobject_cast<TfNOMICATE*>(w))
                abiertas << w;
        for (const QPointer<QWidget>& w : abiertas)
            delete w.data();
        BonusTest::TearDown();
    }
    template <class T>
    static T* abierta()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* v = qobject_cast<T*>(w); v && v->isVisible())
                return v;
        return nullptr;
    }
};

TEST_P(ForeignKeyJumpTest, ABonosOperatorAndAnOperatorsCategoryOpenTheirMasters)
{
    TfPRIMBONO bono;
    bono.show();
    ASSERT_EQ(bono.Table1->FieldByName("NumeroBono")->AsInteger(), 41);
    ASSERT_TRUE(form().IrARegistroReferenciado(bono.Table1->FieldByName("CodigoOperario"), &bono));
    TfPRESOPER* operario = abierta<TfPRESOPER>();
    ASSERT_NE(operario, nullptr);
    EXPECT_EQ(operario->Table1->FieldByName("Codigo")->AsInteger(), 6);

    ASSERT_TRUE(form().IrARegistroReferenciado(operario->Table1->FieldByName("CodigoCategoria"), operario));
    TfNOMICATE* categoria = abierta<TfNOMICATE>();
    ASSERT_NE(categoria, nullptr);
    // Bono 41 names operator 6, whose category 3 is 'Oficial'; category 4 would give 'Peón'.
    EXPECT_EQ(s(categoria->Table1->FieldByName("Descripcion")->AsString()), "Oficial");
    // Neither jump may leave a message, so the list compared below holds just the refusal.
    EXPECT_TRUE(mensajes().isEmpty());

    // A field whose table has no window of this program says so.
    EXPECT_FALSE(form().IrARegistroReferenciado(bono.Table1->FieldByName("NumeroParte"), &bono));
    EXPECT_EQ(mensajes(), QStringList{"I: No hay acceso al registro solicitado desde este contexto"});
}

VOSKELT_DATAMODULE_BACKENDS(ForeignKeyJumpTest);

}  // namespace
