// The list window's row styles, detail viewer and programmable listing.
#include "components/QZLDBGrid.h"
#include "genew/dialogs/EstiloLinea.h"
#include "genew/dialogs/TfGENEMLIS.h"
#include "genew/framework/Proveedores.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/Fields.h"
#include "genew/framework/VentanasRegistro.h"
#include "tests/genew/datamodule/DataModuleFixture.h"

#include <QApplication>

using namespace datamoduletest;

// Checks how a row's style text is read: font colour, font style and background colour, parted by
// commas, any of which may be missing. A missing part must leave the cell's own look alone, so the
// cases tell "not given" apart from a value.
TEST(RowStyles, ColoursAndFontStylesOfTheStyleText)
{
    struct Case {
        const char* valor;
        const char* fuente;  // "" none
        int estilo;          // -2 untouched
        const char* fondo;
    };
    // A colour may be a name or a number whose lowest byte is red, so 255 gives #ff0000. An
    // unknown style name gives -1, which still counts as a style given, unlike an empty one.
    const Case cases[] = {
        {"clRed,fsBold,clYellow", "#ff0000", 0, "#ffff00"},
        {",Italica,", "", 1, ""},
        {"255,,", "#ff0000", -2, ""},
        {"Azul,Desconocido", "#0000ff", -1, ""},
        {"", "", -2, ""},
    };
    for (const Case& c : cases) {
        const TEstiloLinea e = TEstiloLinea::Leer(c.valor);
        EXPECT_EQ(e.Fuente ? e.Fuente->name().toStdString() : std::string(), c.fuente) << c.valor;
        EXPECT_EQ(e.Fondo ? e.Fondo->name().toStdString() : std::string(), c.fondo) << c.valor;
        EXPECT_EQ(e.ConEstilo ? e.Estilo : -2, c.estilo) << c.valor;
    }
    // The given style replaces the one the font had and is not added to it, so the italic goes.
    QFont f;
    f.setItalic(true);
    TEstiloLinea::Leer(",Negrita").Aplicar(f);
    EXPECT_TRUE(f.bold());
    EXPECT_FALSE(f.italic());
}

namespace {

// initStyleOption is protected in Qt's delegate. Deriving from the real delegate lets a case read
// the final colours, font and text of a cell without painting it.
struct Delegado : TDelegadoEstiloLinea {
    using TDelegadoEstiloLinea::TDelegadoEstiloLinea;
    QStyleOptionViewItem opcion(const QModelIndex& i) const
    {
        QStyleOptionViewItem o;
        initStyleOption(&o, i);
        return o;
    }
};

struct Registros : ServiciosRegistros {
    QStringList detalles;
    void MostrarDetalle(const QString& t, const QString& titulo, const QString&) override { detalles << titulo + "#" + t; }
};

// Notes the row count while the call lasts, as the data set belongs to the open window.
struct Listados : VentanasRegistro {
    QStringList listados;
    void ListadoProgramableDataSet(TDataSet* d, const QString& f, const QString& t) override
    {
        listados << f + "#" + t + "#" + QString::number(d->RecordCount());
    }
};

}  // namespace

class ListWindowMenuTest : public CreatedModuleTest {};

TEST_P(ListWindowMenuTest, StylesDetailAndListingOfTheRows)
{
    Registros registros;
    ScopedSeam<ServiciosRegistros> usarRegistros(registros);
    Listados listados;
    ScopedSeam<VentanasRegistro> usarListados(listados);
    const QString parametros =
        "Titulo=Pedidos\r\nNumeroCampos=4\r\n"
        "DefinicionCampos=Codigo,ftString,10;Notas,ftMemo,10;EstiloLinea,ftString,40;Fecha,ftDateTime";
    // Queued before the list is opened; the body runs while the window is up, and its return value
    // closes it, 2 being a cancel.
    user().dialog([&](QDialog& d) {
        auto& w = dynamic_cast<TfGENEMLIS&>(d);
        w.show();
        QApplication::processEvents();
        TDataSetModel* m = w.DBGrid1->Model();
        Delegado delegado(w.DBGrid1);
        // Plain numbers, so that the theme maps nothing.
        const QStyleOptionViewItem primera = delegado.opcion(m->index(0, 0));
        EXPECT_EQ(s(primera.palette.color(QPalette::Text).name()), "#fe0000");
        EXPECT_TRUE(primera.font.bold());
        const QStyleOptionViewItem segunda = delegado.opcion(m->index(1, 0));
        EXPECT_FALSE(segunda.font.bold());
        EXPECT_EQ(s(segunda.backgroundBrush.color().name()), "#feff00");

        // The detail viewer shows a memo cell whole; other columns show nothing.
        int memo = -1, fecha = -1;
        for (int c = 0; c < m->columnCount(); ++c) {
            if (m->FieldAt(c) && m->FieldAt(c)->FieldName() == "Notas")
                memo = c;
            if (m->FieldAt(c) && m->FieldAt(c)->FieldName() == "Fecha")
                fecha = c;
        }
        // An empty date shows nothing.
        EXPECT_GE(fecha, 0);
        if (fecha < 0)
            return 2;
        EXPECT_EQ(s(delegado.opcion(m->index(0, fecha)).text), "05/03/2026");
        EXPECT_EQ(s(delegado.opcion(m->index(1, fecha)).text), "");
        EXPECT_GE(memo, 0);
        // The viewer is asked twice, on the memo and then on the first column, yet a single detail
        // is expected at the end.
        w.DBGrid1->setCurrentIndex(m->index(0, memo));
        w.VerDetalle1Click();
        w.DBGrid1->setCurrentIndex(m->index(0, 0));
        w.VerDetalle1Click();
        w.ListadoProgramable1Click();
        return 2;
    });
    // 254 is fe in the red byte, giving #fe0000; 65534 is fffe, red fe and green ff, giving
    // #feff00. The "·" in the memo stands for a line break, as the expected detail shows.
    form().MantenimientoLista(parametros + "\r\nModo=Consulta", "A|uno·dos|254,fsBold|05/03/2026\r\nB||,,65534|");
    EXPECT_EQ(s(registros.detalles.join(";")), "Detalle del campo Notas#uno\r\ndos");
    EXPECT_EQ(s(listados.listados.join(";")), "fGENEMLIS#Pedidos#2");
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

VOSKELT_STARTUP_BACKENDS(ListWindowMenuTest);
