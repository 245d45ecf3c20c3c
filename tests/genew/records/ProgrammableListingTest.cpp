// The programmable listing: its column and card layouts, the per-record
// print instructions, groups and sums, the service that lists any dataset
// through a temporary copy (both backends), and the report preview window
// over a generated listing.
#include "genew/datamodule/ListadoProgramable.h"
#include "genew/records/TfGENECPRO.h"
#include "genew/records/TfGENELPRO.h"
#include "genew/records/TfGENEPREV.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Interaction.h"
#include "platform/core/Seam.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Fields.h"
#include "platform/report/QuickRep.h"
#include "tests/genew/datamodule/DataModuleFixture.h"
#include "tests/platform/report/ReportTools.h"
#include "tests/support/TestSupport.h"

#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace datamoduletest;
using qr::TAlignment;

void Llenar(TClientDataSet& ds, int filas)
{
    ds.MutableFieldDefs() << TFieldDef{"CodigoCliente", ftInteger} << TFieldDef{"Nombre Cliente", ftString, 30}
                          << TFieldDef{"Importe", ftFloat};
    ds.CreateDataSet();
    for (int i = 1; i <= filas; ++i)
        ds.AppendRecord({i, QString("Cliente %1").arg(i), i * 1.5});
    ds.First();
}

// The texts a page prints, one line per band print, cells joined by "|".
QStringList Filas(const qr::TQuickRep& r, int pagina)
{
    QStringList filas;
    int fila = -1;
    for (const qr::TQRTextoImpreso& t : r.PageTexts(pagina)) {
        if (t.fila != fila) {
            filas << QString();
            fila = t.fila;
        } else {
            filas.last() += "|";
        }
        filas.last() += t.texto;
    }
    return filas;
}

const qr::TQRTextoImpreso* Texto(const qr::TQuickRep& r, const QString& texto)
{
    for (int p = 1; p <= r.PageCount(); ++p)
        for (const qr::TQRTextoImpreso& t : r.PageTexts(p))
            if (t.texto == texto)
                return &t;
    return nullptr;
}

TEST(ProgrammableListing, ColumnWidthsShareThePrintableWidth)
{
    TClientDataSet ds;
    Llenar(ds, 1);
    struct Case {
        const char* formato;
        const char* noVisibles;
        const char* tamanio;
        bool apaisado;
        double ancho;
        QList<int> anchos;
    };
    const Case cases[] = {
        {"10|20|10", "", "", false, 750, {187, 375, 187}},
        {"10|20|10", "", "A4", true, 1047, {261, 523, 261}},
        {"10|20.0|10", "", "A3", true, 1511, {377, 755, 377}},
        // Any paper but A4 takes the widths of the larger paper.
        {"1|1|2", "", "B5", false, 1047, {261, 261, 523}},
        // Items go by the field's position: a hidden field's item is left out.
        {"5|10|30", "Nombre Cliente", "", false, 750, {107, 642}},
        // A hidden name hides every field whose name occurs in it.
        {"", "XCodigoClienteX Importe", "", false, 750, {750}},
    };
    for (const Case& c : cases) {
        TfGENELPRO l;
        l.SetDataSet(&ds);
        for (TField* f : ds.FieldList())
            f->Tag = 0;
        l.FormatoColumnas = c.formato;
        l.CamposNoVisibles = c.noVisibles;
        l.TamanioPagina = c.tamanio;
        l.SetApaisado(c.apaisado);
        EXPECT_EQ(l.AnchoImprimible(), c.ancho) << c.formato << " " << c.tamanio;
        EXPECT_EQ(l.AnchosColumnas(), c.anchos) << c.formato << " " << c.noVisibles;
    }
}

TEST(ProgrammableListing, ColumnLayoutCaptionsValuesAndSums)
{
    ScopedFormatSettings spanish;
    TClientDataSet ds;
    ds.MutableFieldDefs() << TFieldDef{"Codigo", ftInteger} << TFieldDef{"NombreCliente", ftString, 30}
                          << TFieldDef{"Importe", ftFloat} << TFieldDef{"Coste", ftFloat}
                          << TFieldDef{"Fecha", ftDateTime} << TFieldDef{"HoraEntrada", ftDateTime};
    ds.CreateDataSet();
    ds.AppendRecord({1, "Uno", 2.5, 1.0, 0.0, 45000.5});
    ds.AppendRecord({2, "Dos", 4.0, 2.0, 45000.0, 45000.25});
    ds.First();

    TfGENELPRO l;
    l.SetDataSet(&ds);
    l.SetTitulo("Clientes");
    l.FormatoColumnas = "1|2|1|1|1|1";
    l.ColumnasConTotales = "Todas";
    ASSERT_TRUE(l.QuickReport->Prepare());

    // Captions: one letter a word, on black at the top of the column.
    ASSERT_TRUE(l.Cabecera(1));
    EXPECT_EQ(static_cast<qr::TQRLabel*>(l.Cabecera(1))->Caption, "N.Cliente");
    EXPECT_EQ(l.Cabecera(1)->Left, 107);
    EXPECT_EQ(l.Cabecera(1)->Width, 199);  // its share less the gap to the next column
    EXPECT_EQ(l.Cabecera(1)->Top, 79);
    EXPECT_EQ(l.Detalle(2)->Alignment, TAlignment::taRightJustify);
    EXPECT_EQ(l.Detalle(1)->Alignment, TAlignment::taLeftJustify);

    // A zero date prints empty; a field named "Hora..." prints the time only.
    const QStringList filas = Filas(*l.QuickReport, 1);
    EXPECT_TRUE(filas.contains("1|Uno|2,5|1|12:00:00")) << s(filas.join("\n"));
    EXPECT_TRUE(filas.contains("2|Dos|4|2|15/03/2023|06:00:00")) << s(filas.join("\n"));
    // Every float column is summed; the integer column never is.
    EXPECT_TRUE(filas.contains("6,5|3")) << s(filas.join("\n"));

    // Named columns: only those that are floats.
    l.ColumnasConTotales = "Codigo,Coste";
    ASSERT_TRUE(l.QuickReport->Prepare());
    EXPECT_TRUE(Filas(*l.QuickReport, 1).contains("3")) << s(Filas(*l.QuickReport, 1).join("\n"));
    EXPECT_FALSE(Texto(*l.QuickReport, "6,5"));

    // No totals named: no totals band; only totals: no detail lines.
    l.ColumnasConTotales.clear();
    ASSERT_TRUE(l.QuickReport->Prepare());
    EXPECT_FALSE(Texto(*l.QuickReport, "3"));
    l.ColumnasConTotales = "Todas";
    l.ListarSoloTotales = true;
    ASSERT_TRUE(l.QuickReport->Prepare());
    EXPECT_FALSE(Texto(*l.QuickReport, "Uno"));
    EXPECT_TRUE(Texto(*l.QuickReport, "6,5"));
}

// Narrow columns of figures, times and texts: what each column prints stays
// in its column, and a gap parts it from the next one's.
TEST(ProgrammableListing, ColumnsKeepAGapAndNoFigureRunsIntoTheNextOne)
{
    ScopedFormatSettings spanish;
    TClientDataSet ds;
    for (int i = 0; i < 4; ++i)
        ds.MutableFieldDefs() << TFieldDef{QString("Importe%1").arg(i), ftFloat} << TFieldDef{QString("Linea%1").arg(i), ftInteger}
                              << TFieldDef{QString("HoraEntrada%1").arg(i), ftDateTime}
                              << TFieldDef{QString("Nombre%1").arg(i), ftString, 30};
    ds.CreateDataSet();
    for (const double importe : {120.0, 12.0, 123456789.25}) {
        QVariantList fila;
        for (int i = 0; i < 4; ++i)
            fila << importe << 1 << 46387.0 + 86399.0 / 86400.0 << "Nombre muy largo de cliente";
        ds.AppendRecord(fila);
    }
    ds.First();
    TfGENELPRO l;
    l.SetDataSet(&ds);
    l.SetTitulo("Columnas");
    l.ColumnasConTotales = "Todas";
    ASSERT_TRUE(l.QuickReport->Prepare());
    const qr::TQuickRep& r = *l.QuickReport;
    struct Tramo {
        double desde, hasta;
        QString texto;
    };
    // A line of print: the band print and the height within it.
    QMap<QPair<int, int>, QList<Tramo>> filas;
    for (const qr::TQRTextoImpreso& t : r.PageTexts(1)) {
        const double ancho = qr::PrintedTextWidth(t.letra, t.texto);
        EXPECT_LE(ancho, t.ancho + 0.5) << s(t.texto) << " leaves its column";
        const double desde = t.alineacion == TAlignment::taRightJustify ? t.x + t.ancho - ancho : t.x;
        filas[{t.fila, qRound(t.y)}] << Tramo{desde, desde + ancho, t.texto};
    }
    int pares = 0;
    for (QList<Tramo>& tramos : filas) {
        std::sort(tramos.begin(), tramos.end(), [](const Tramo& a, const Tramo& b) { return a.desde < b.desde; });
        for (int i = 1; i < tramos.size(); ++i, ++pares)
            EXPECT_GE(tramos[i].desde - tramos[i - 1].hasta, qr::MMaPixeles(3.5))
                << s(tramos[i - 1].texto) << " runs into " << s(tramos[i].texto);
    }
    EXPECT_GT(pares, 40);
    // Figures print whole, smaller when they must; texts are cut short.
    EXPECT_TRUE(Texto(r, "123.456.789,25")) << "the figure whole";
    EXPECT_TRUE(Texto(r, "23:59:59"));
}

// A column is never narrower than its caption: a narrow field (the two
// letters of an incidence's "Imputable", a column of 1 % in a custom report)
// takes the room its caption needs from the wider ones. When the page cannot
// hold every caption whole, each caption prints cut with "…", none empty.
TEST(ProgrammableListing, EveryColumnIsAsWideAsItsCaptionWhereThePageAllows)
{
    ScopedFormatSettings spanish;
    struct Caso {
        const char* nombre;
        QList<TFieldDef> campos;
        QVariantList fila;
        const char* formato;
        bool enteros;  // every caption whole
    };
    QList<TFieldDef> muchos;
    QVariantList muchosValores;
    for (int i = 1; i <= 20; ++i) {
        muchos << TFieldDef{QString("ColumnaNumero%1").arg(i), ftString, 1};
        muchosValores << "x";
    }
    const Caso casos[] = {
        {"the incidences as the designer lists them",
         {{"Codigo", ftSmallint}, {"CodigoConcepto", ftSmallint}, {"Descripcion", ftString, 30},
          {"HorasMaximoAno", ftFloat}, {"Imputable", ftString, 2}, {"Tipo", ftString, 15}},
         {1, 1, "Avería de máquina", 40.0, "SI", "Parada"},
         "",
         true},
        {"a column of 1 %", {{"Imputable", ftString, 2}, {"Descripcion", ftString, 30}, {"Tipo", ftString, 15}},
         {"NO", "Falta de material", "Parada"}, "1|60|39", true},
        {"more captions than the page holds", muchos, muchosValores, "", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        TClientDataSet ds;
        for (const TFieldDef& d : c.campos)
            ds.MutableFieldDefs() << d;
        ds.CreateDataSet();
        ds.AppendRecord(c.fila);
        ds.First();
        TfGENELPRO l;
        l.SetDataSet(&ds);
        l.SetTitulo("Columnas");
        l.FormatoColumnas = c.formato;
        ASSERT_TRUE(l.QuickReport->Prepare());
        const qr::TQuickRep& r = *l.QuickReport;
        const double x0 = qr::MMaPixeles(r.LeftMargin);
        double derecha = 0;
        for (int n = 0; n < c.campos.size(); ++n) {
            const auto* cap = static_cast<const qr::TQRLabel*>(l.Cabecera(n));
            ASSERT_TRUE(cap);
            SCOPED_TRACE(s(cap->Caption));
            derecha = cap->Left + cap->Width;
            // The caption as it printed: the topmost text at its place.
            const qr::TQRTextoImpreso* impreso = nullptr;
            for (const qr::TQRTextoImpreso& t : r.PageTexts(1))
                if (std::abs(t.x - x0 - cap->Left) < 0.01 && std::abs(t.ancho - cap->Width) < 0.01 &&
                    (!impreso || t.y < impreso->y))
                    impreso = &t;
            ASSERT_TRUE(impreso) << "an empty caption";
            if (c.enteros) {
                EXPECT_EQ(s(impreso->texto), s(cap->Caption));
            } else if (impreso->texto != cap->Caption) {
                EXPECT_TRUE(impreso->texto.size() > 1 && impreso->texto.endsWith("…") &&
                            cap->Caption.startsWith(impreso->texto.chopped(1)))
                    << s(impreso->texto);
            }
        }
        EXPECT_LE(derecha, l.AnchoImprimible());
        // The values print whole beside them.
        for (const QVariant& v : c.fila) {
            if (v.typeId() == QMetaType::QString) {
                EXPECT_TRUE(Texto(r, v.toString())) << s(v.toString());
            }
        }
    }
}

// How the page is shared: the relative widths first; a column keeps what
// its values need of its share, and the room they leave goes to a caption's
// "…", to values that need more, to the captions' first letters and then to
// whole captions.
TEST(ProgrammableListing, ThePageIsSharedByTheValuesFirstAndTheCaptionsAfter)
{
    struct Caso {
        const char* nombre;
        QList<AnchoColumna> columnas;  // relative, values, whole, first letter, "…"
        QList<int> anchos;
    };
    const Caso casos[] = {
        {"a narrow column takes its caption's room from a wider one's spare",
         {{1, 40, 60, 30, 25}, {3, 60, 60, 30, 25}}, {60, 140}},
        {"a long caption takes the room a short one's values leave",
         {{1, 40, 150, 30, 25}, {1, 60, 20, 20, 20}}, {140, 60}},
        {"values wider than their share keep it from the captions",
         {{1, 150, 20, 20, 20}, {1, 150, 150, 30, 25}}, {100, 100}},
        {"values that need more come before a caption",
         {{1, 120, 20, 20, 20}, {1, 30, 90, 30, 25}}, {120, 80}},
        {"a caption's first letter comes before values that need more",
         {{1, 190, 20, 20, 20}, {1, 20, 90, 40, 25}}, {160, 40}},
        {"a caption's \"…\" comes first of all, from the values too",
         {{1, 50, 60, 30, 27}, {99, 300, 30, 30, 27}}, {27, 173}},
        {"a picture keeps its share", {{1, -1, 20, 20, 20}, {1, 30, 150, 30, 25}}, {100, 100}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(RepartirAnchos(c.columnas, 200), c.anchos) << c.nombre;
}

// Where the page cannot print every figure whole at its size, none prints
// smaller than in its column's share of the page (the relative widths alone):
// a short caption's column gives no room to the long captions beside it.
TEST(ProgrammableListing, NoFigurePrintsSmallerThanInItsShareOfThePage)
{
    ScopedFormatSettings spanish;
    const QStringList nombres{"Kg",           "ImporteAcumulado", "Total",           "PuntosAcumulados",
                              "Pts",          "TiempoAcumulado",  "Prima",           "ActividadMovil",
                              "Uds",          "HorasTrabajadas",  "Plus",            "ImporteBruto"};
    TClientDataSet ds;
    for (const QString& n : nombres)
        ds.MutableFieldDefs() << TFieldDef{n, ftFloat};
    ds.CreateDataSet();
    for (const double v : {123456.78, 98765.43}) {
        QVariantList fila;
        for (qsizetype i = 0; i < nombres.size(); ++i)
            fila << v;
        ds.AppendRecord(fila);
    }
    ds.First();
    TfGENELPRO l;
    l.SetDataSet(&ds);
    l.SetTitulo("Importes");
    l.FormatoColumnas = QStringList(nombres.size(), "1").join("|");
    l.ColumnasConTotales = "Todas";
    ASSERT_TRUE(l.QuickReport->Prepare());
    const qr::TQuickRep& r = *l.QuickReport;
    // The value box of an equal share: the page's width over the columns,
    // less the gap to the next column.
    const double cuota = std::trunc(l.AnchoImprimible() / nombres.size()) - 15;
    qr::TQuickRep medida;
    auto* caja = medida.CreateBand(qr::TQRBandType::rbDetail, "Medida")->Add<qr::TQRLabel>("Caja");
    caja->FitWidth = true;
    int figuras = 0;
    for (const qr::TQRTextoImpreso& t : r.PageTexts(1)) {
        if (!t.texto.contains(QRegularExpression("^[0-9.,]+$")))
            continue;
        ++figuras;
        QString texto = t.texto;
        QFont enCuota = t.letra;
        enCuota.setPointSizeF(8);
        caja->Ajustar(texto, enCuota, cuota);
        EXPECT_GE(t.letra.pointSizeF(), enCuota.pointSizeF() - 1e-9) << s(t.texto) << " at x " << t.x;
    }
    EXPECT_EQ(figuras, 3 * int(nombres.size()));
}

TEST(ProgrammableListing, RecordsCarryTheirOwnPrintInstructions)
{
    TClientDataSet ds;
    ds.MutableFieldDefs() << TFieldDef{"Nombre", ftString, 20} << TFieldDef{"Importe", ftFloat}
                          << TFieldDef{"InstruccionesListado", ftMemo};
    ds.CreateDataSet();
    ds.AppendRecord({"Normal", 1.0, ""});
    ds.AppendRecord({"Resaltado", 2.0, "Negrita\r\nNombre=JR"});
    ds.First();
    for (bool ficha : {false, true}) {
        TfGENELPRO l;
        l.SetDataSet(&ds);
        l.EsFormatoFicha = ficha;
        l.NumeroColumnasFicha = 1;
        ASSERT_TRUE(l.QuickReport->Prepare());
        EXPECT_TRUE(l.TieneInstruccionesListado());
        EXPECT_FALSE(l.Cabecera(2)) << "the instructions are never listed";
        EXPECT_EQ(ds.FieldByName("InstruccionesListado")->Tag, 0);
        EXPECT_EQ(Texto(*l.QuickReport, "Normal")->alineacion, TAlignment::taLeftJustify) << ficha;
        EXPECT_EQ(Texto(*l.QuickReport, "Resaltado")->alineacion, TAlignment::taRightJustify) << ficha;
        // Bold for the record whose instructions say so, and back for the next.
        bool imprimir = true;
        ds.Last();
        l.BandaDetalle()->BeforePrint(*l.BandaDetalle(), imprimir);
        EXPECT_TRUE(l.Detalle(0)->Font.bold());
        ds.First();
        l.BandaDetalle()->BeforePrint(*l.BandaDetalle(), imprimir);
        EXPECT_FALSE(l.Detalle(0)->Font.bold());
    }
}

TEST(ProgrammableListing, CardLayout)
{
    TClientDataSet ds;
    for (const char* n : {"A", "B", "C", "D", "E"})
        ds.MutableFieldDefs() << TFieldDef{n, ftString, 10};
    ds.MutableFieldDefs() << TFieldDef{"Notas", ftMemo};
    ds.CreateDataSet();
    ds.AppendRecord({"a", "b", "c", "d", "e", "notas"});
    ds.AppendRecord({"a2", "b2", "c2", "d2", "e2", "notas2"});
    ds.First();
    TfGENELPRO l;
    l.SetDataSet(&ds);
    l.EsFormatoFicha = true;
    l.NumeroColumnasFicha = 2;
    l.NumeroLineasMemoFicha = 4;
    l.SepararPorPaginas = true;
    l.PrepararListado();
    // Six fields in two card columns: three lines each, the fourth field
    // starts the second column at the top.
    struct Case {
        int j;
        double left, top, height;
    };
    for (const Case& c : {Case{0, 4, 17, 15}, Case{2, 4, 51, 15}, Case{3, 379, 17, 15}, Case{5, 379, 51, 15}}) {
        ASSERT_TRUE(l.Cabecera(c.j)) << c.j;
        EXPECT_EQ(l.Cabecera(c.j)->Left, c.left) << c.j;
        EXPECT_EQ(l.Cabecera(c.j)->Top, c.top) << c.j;
        EXPECT_EQ(l.Cabecera(c.j)->Width, 121) << c.j;
        EXPECT_EQ(l.Detalle(c.j)->Left, c.left + 125) << c.j;
        EXPECT_EQ(l.Detalle(c.j)->Width, 242) << c.j;
    }
    EXPECT_EQ(l.Detalle(5)->Height, 62);  // a memo gets its lines
    // The memo grows the running top by 4 lines less 13: 51 + 47 = 98.
    EXPECT_EQ(l.BandaDetalle()->Height, 98 + 32);
    // Every record starts a page.
    ASSERT_TRUE(l.QuickReport->Prepare());
    EXPECT_EQ(l.QuickReport->PageCount(), 2);
    EXPECT_TRUE(Filas(*l.QuickReport, 2).join("|").contains("A|a2")) << s(Filas(*l.QuickReport, 2).join("\n"));

    // One card column: every field under the one before.
    l.NumeroColumnasFicha = 1;
    l.PrepararListado();
    EXPECT_EQ(l.Cabecera(4)->Left, 4);
    EXPECT_EQ(l.Cabecera(4)->Top, 17 + 4 * 17);
}

TEST(ProgrammableListing, GroupsPrintTheirHeaderAndSums)
{
    ScopedFormatSettings spanish;
    TClientDataSet ds;
    ds.MutableFieldDefs() << TFieldDef{"Zona", ftString, 10} << TFieldDef{"Cliente", ftString, 20}
                          << TFieldDef{"Importe", ftFloat};
    ds.CreateDataSet();
    ds.AppendRecord({"Norte", "Uno", 1.0});
    ds.AppendRecord({"Norte", "Dos", 2.0});
    ds.AppendRecord({"Sur", "Tres", 4.0});
    ds.First();
    TfGENELPRO l;
    l.SetDataSet(&ds);
    ds.FieldByName("Zona")->Tag = 999;
    l.GroupExpression = "Zona";
    l.ColumnasConTotales = "Todas";
    ASSERT_TRUE(l.QuickReport->Prepare());
    const QStringList filas = Filas(*l.QuickReport, 1);
    // Each group is headed by its hidden field and value, printed as text.
    EXPECT_EQ(filas.mid(filas.indexOf("Cliente|Importe") + 1, 8),
              (QStringList{"Zona:|Norte", "Uno|1", "Dos|2", "3", "Zona:|Sur", "Tres|4", "4", "7"}))
        << s(filas.join("\n"));
    // The header names the group's hidden field and its value.
    ds.Last();
    const auto textos = l.TextosCabeceraGrupo();
    ASSERT_EQ(textos.size(), 2u);
    EXPECT_EQ(textos[0].texto, "Zona:");
    EXPECT_TRUE(textos[0].etiqueta);
    EXPECT_EQ(textos[1].texto, "Sur");
    EXPECT_GT(textos[1].x, textos[0].x);

    // Separated by pages: each group, and the totals, on a page of its own.
    ds.First();
    l.SepararPorPaginas = true;
    ASSERT_TRUE(l.QuickReport->Prepare());
    EXPECT_EQ(l.QuickReport->PageCount(), 3);
}

// With columns as wide as the layout gives them, the captions, a full date
// and a time print whole; the date and time of printing print whole at the
// page's right edge in both orientations.
TEST(ProgrammableListing, CaptionsDatesAndTheTimeOfPrintingPrintWhole)
{
    ScopedFormatSettings spanish;
    TClientDataSet ds;
    ds.MutableFieldDefs() << TFieldDef{"Fecha Alta", ftDateTime} << TFieldDef{"HoraEntrada", ftDateTime}
                          << TFieldDef{"Nombre Cliente", ftString, 30};
    ds.CreateDataSet();
    ds.AppendRecord({46387.0, 46387.0 + 86399.0 / 86400.0, "Uno"});  // 31/12/2026 23:59:59
    ds.First();
    for (bool apaisado : {false, true}) {
        SCOPED_TRACE(apaisado ? "landscape" : "portrait");
        TfGENELPRO l;
        l.SetDataSet(&ds);
        l.SetTitulo("Clientes");
        l.SetApaisado(apaisado);
        l.FormatoColumnas = "1|1|2";
        ASSERT_TRUE(l.QuickReport->Prepare());
        const qr::TQuickRep& r = *l.QuickReport;
        const double derecha = qr::MMaPixeles(r.LeftMargin) + l.AnchoImprimible();
        QStringList enteros = {"31/12/2026", "23:59:59"};
        for (int n = 0; n < 3; ++n)
            enteros << static_cast<qr::TQRLabel*>(l.Cabecera(n))->Caption;
        int vistos = 0;
        for (const qr::TQRTextoImpreso& t : r.PageTexts(1)) {
            const bool entero = enteros.contains(t.texto) || t.texto.startsWith("Impreso el ");
            if (!entero)
                continue;
            ++vistos;
            EXPECT_LE(qr::PrintedTextWidth(t.letra, t.texto), t.ancho) << s(t.texto) << " prints cut";
            EXPECT_LE(t.x + t.ancho, derecha + 0.5) << s(t.texto);
        }
        EXPECT_EQ(vistos, 6) << "three captions, the date, the time and the time of printing";
    }
}

TEST(ReportPreview, PagesZoomAndExportsOfAGeneratedReport)
{
    ScopedFormatSettings spanish;
    QTemporaryDir dir;
    TClientDataSet ds;
    Llenar(ds, 120);
    TfGENELPRO l;
    l.SetDataSet(&ds);
    l.SetTitulo("Clientes");
    ASSERT_TRUE(l.QuickReport->Prepare());
    ASSERT_GE(l.QuickReport->PageCount(), 2);

    ScriptedInteraction user;
    ScopedInteraction guarda(user);
    TfGENEPREV v;
    v.resize(800, 600);
    v.SetReport(l.QuickReport.get());
    EXPECT_EQ(v.UltimaPagina, l.QuickReport->PageCount());
    EXPECT_EQ(v.SpinEditZoom->value(), 100);  // no general parameter: zoom 100
    // A page past the last shows the last; the wheel turns pages, with Ctrl it zooms.
    v.SpinEditPagina->setValue(99);
    EXPECT_EQ(v.SpinEditPagina->value(), v.UltimaPagina);
    v.RuedaRaton(120, Qt::NoModifier);
    EXPECT_EQ(v.SpinEditPagina->value(), v.UltimaPagina);
    v.RuedaRaton(-120, Qt::NoModifier);
    EXPECT_EQ(v.SpinEditPagina->value(), v.UltimaPagina - 1);
    v.RuedaRaton(120, Qt::ControlModifier);
    EXPECT_EQ(v.SpinEditZoom->value(), 110);
    // Enter in the page box goes to the page typed and leaves the preview open.
    v.show();
    v.SpinEditPagina->setFocus();
    v.SpinEditPagina->selectAll();
    QTest::keyClicks(v.SpinEditPagina, "1");
    QTest::keyClick(v.SpinEditPagina, Qt::Key_Return);
    EXPECT_TRUE(v.isVisible());
    EXPECT_EQ(v.SpinEditPagina->value(), 1);
    EXPECT_EQ(s(v.NombreExportacion()), "Clientes");

    // CSV uses ";"; a failed export says so.
    ASSERT_TRUE(v.Exportar(dir.filePath("INFORME"), 2));
    EXPECT_TRUE(reporttools::readFile(dir.filePath("INFORME.CSV")).contains("120;Cliente 120;180\r\n"));
    EXPECT_FALSE(v.Exportar(dir.filePath("no/existe/INFORME"), 3));
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(s(user.messages[0].text), "¡No ha sido posible grabar el informe!");
    // No second print while one is under way.
    v.SituacionImpresion = "En Progreso";
    v.pbImprimirClick();
    EXPECT_EQ(s(user.messages.back().text), "¡Debe esperar a que finalice el informe en curso!");
}

TEST(ProgrammableListing, TheCopyOfADatasetHasItsFieldsInOrderUnderALineKey)
{
    TClientDataSet ds;
    Llenar(ds, 0);
    EXPECT_EQ(s(ListadoProgramableRegistros::EstructuraCopia(&ds)),
              "Tabla Temporal\r\n/C/1/GENEMLISLinea/ftInteger/0/*/\r\n/C/2/CodigoCliente/ftInteger/0/\r\n"
              "/C/3/Nombre Cliente/ftString/30/\r\n/C/4/Importe/ftFloat/0/\r\n/I/1/<Primary>/GENEMLISLinea");
}

class ProgrammableListingService : public CreatedModuleTest {};

TEST_P(ProgrammableListingService, ADatasetIsListedThroughATemporaryCopy)
{
    VOSKELT_REQUIRE_PROGRAM("pdftotext");
    ScopedFormatSettings spanish;
    QTemporaryDir pdfs;
    ListadoProgramableRegistros servicio;
    ScopedSeam<ServicioListadoProgramable> instalado(servicio);

    TClientDataSet ds;
    ds.MutableFieldDefs() << TFieldDef{"Codigo", ftInteger} << TFieldDef{"Nombre", ftString, 30}
                          << TFieldDef{"Importe", ftFloat};
    ds.CreateDataSet();
    for (int i = 1; i <= 3; ++i)
        ds.AppendRecord({i, QString("Cliente %1").arg(i), i * 1.5});
    // The designer as it opens, and the preview's PDF.
    const QString pdf = pdfs.filePath("listado.pdf");
    user().dialog([](QDialog& d) {
        d.findChild<QPushButton*>("pbConforme")->click();
        return int(QDialog::Rejected);
    });
    user().dialog([&](QDialog& d) {
        EXPECT_EQ(s(dynamic_cast<TfGENEPREV&>(d).QuickReport->ExportToPDF(pdf)), "");
        return int(QDialog::Rejected);
    });
    Seam<ServicioListadoProgramable>::get().ListadoProgramableDataSet(&ds, "CLIENTE", QString());
    const QString texto = reporttools::pdfText(pdf, true);
    EXPECT_TRUE(texto.contains("Listado programable de la tabla CLIENTE")) << s(texto);
    EXPECT_TRUE(texto.contains(QRegularExpression("3\\s+Cliente 3\\s+4,5\\s"))) << s(texto);
    EXPECT_TRUE(texto.contains(QRegularExpression("\\n\\s+9\\s*\\n"))) << s(texto);
    // The copy is gone afterwards.
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME LIKE 'TEMP0%'", "DatabaseGeneral")),
              "0");

    // A closed dataset, and a long one the user does not want.
    TClientDataSet cerrado;
    Seam<ServicioListadoProgramable>::get().ListadoProgramableDataSet(&cerrado, "X", "T");
    EXPECT_EQ(warnings().last(), "I: No hay registros para listar");
    TClientDataSet largo;
    Llenar(largo, 1001);
    user().answer("C", "NO");
    Seam<ServicioListadoProgramable>::get().ListadoProgramableDataSet(&largo, "X", "T");
    EXPECT_EQ(warnings().last(), "C: El informe tiene más de 1000 registros. ¿Desea continuar?");
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
    delete fGENECPRO;
}

VOSKELT_DATAMODULE_BACKENDS(ProgrammableListingService);

}  // namespace
