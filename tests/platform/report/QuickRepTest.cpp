// The banded report: bands in order with groups, page breaks that repeat the
// page header, sums reset per group, expressions, and every export of a
// three-band report (PDF checked with pdftotext and a reference image).
#include "platform/data/ClientDataSet.h"
#include "platform/data/Fields.h"
#include "platform/report/QRPreview.h"
#include "platform/report/QuickRep.h"
#include "tests/platform/report/ReportTools.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qr;

namespace {


// Rows (Grupo, Numero, Importe): group g has rows 1..n with Importe = numero.
void Llenar(TClientDataSet& ds, const QList<std::pair<QString, int>>& grupos)
{
    // The definitions have to be in place before CreateDataSet, and their order is the order in
    // which AppendRecord gets its values below.
    ds.MutableFieldDefs() << TFieldDef{"Grupo", ftString, 10} << TFieldDef{"Numero", ftInteger}
                          << TFieldDef{"Importe", ftFloat};
    ds.CreateDataSet();
    // Rows go in group by group, so equal Grupo values stay adjacent, which a group break on that
    // field relies on. An empty list leaves a data set that is open but has no rows.
    for (const auto& [g, n] : grupos)
        for (int i = 1; i <= n; ++i)
            ds.AppendRecord({g, i, double(i)});
    ds.First();
}

// Page header, detail and summary; the detail shows Grupo, Numero, Importe.
struct TresBandas {
    // The tests reach the bands through these pointers, which come from CreateBand and are not
    // deleted here.
    TQuickRep r;
    TQRBand* cabecera;
    TQRBand* detalle;
    TQRBand* resumen;
    explicit TresBandas(TDataSet& ds)
    {
        // The report keeps the address of the data set, so each test declares its data set before
        // this struct and lets it live longer.
        r.DataSet = &ds;
        r.ReportTitle = "Informe de prueba";
        cabecera = r.CreateBand(TQRBandType::rbPageHeader, "PageHeader");
        cabecera->Height = 40;
        auto* t = cabecera->Add<TQRLabel>("Titulo");
        t->Caption = "Informe de prueba";
        t->Font = r.Font;
        t->Font.setPointSize(12);
        t->SetBounds(0, 0, 700, 20);
        t->Alignment = TAlignment::taCenter;
        auto* linea = cabecera->Add<TQRShape>("Linea");
        linea->Shape = TQRShapeType::qrsHorLine;
        linea->SetBounds(0, 22, 700, 4);
        int x = 0;
        // The captions start at x = 0, 120 and 240; the detail loop below repeats the same steps
        // so that each value stands under its caption.
        for (const char* c : {"Grupo", "Numero", "Importe"}) {
            auto* l = cabecera->Add<TQRLabel>(QString("Cap") + c);
            l->Caption = c;
            l->Font = r.Font;
            l->SetBounds(x, 26, 100, 14);
            x += 120;
        }
        detalle = r.CreateBand(TQRBandType::rbDetail, "Detalle");
        detalle->Height = 16;
        x = 0;
        for (const char* c : {"Grupo", "Numero", "Importe"}) {
            auto* d = detalle->Add<TQRDBText>(QString("DB") + c);
            d->DataField = c;
            d->Font = r.Font;
            d->SetBounds(x, 0, 100, 14);
            x += 120;
        }
        // The control is found by the name composed in the loop, "DB" + "Importe", and cast
        // without a check, so a change of that prefix has to be made here too.
        static_cast<TQRDBText*>(detalle->FindControl("DBImporte"))->Mask = "#,##0.00";
        resumen = r.CreateBand(TQRBandType::rbSummary, "Resumen");
        resumen->Height = 20;
        auto* et = resumen->Add<TQRLabel>("Total");
        et->Caption = "Total:";
        et->Font = r.Font;
        et->SetBounds(0, 2, 100, 14);
        auto* e = resumen->Add<TQRExpr>("SumaImporte");
        // No ResetAfterPrint here: the sum runs on across groups and gives the total of the whole
        // report.
        e->SetExpression("Sum(Tabla.Importe)");
        e->Mask = "#,##0.00";
        e->Font = r.Font;
        e->SetBounds(240, 2, 100, 14);
        auto* pie = r.CreateBand(TQRBandType::rbPageFooter, "PageFooter");
        pie->Height = 20;
        auto* pag = pie->Add<TQRSysData>("Pagina");
        pag->Data = TQRSysDataType::qrsPageNumber;
        // The text goes before the number, as in "Página 1".
        pag->Text = "Página ";
        pag->Font = r.Font;
        pag->SetBounds(300, 2, 100, 14);
    }
};

}  // namespace

TEST(QuickRep, ExpressionsComputeAndReportTheirFaults)
{
    struct Case {
        const char* texto;
        const char* esperado;
    };
    const Case cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"7 / 2", "3.5"},
        {"IF(1 = 0, 'si', 'no')", "no"},
        {"IF(Importe > 2, Importe * 10, -1)", "30"},
        {"'a' + 'b'", "ab"},
        {"5 / 0", "0"},
    };
    // Answers 3 for the plain and the qualified name and an invalid QVariant for other names,
    // which is how an unknown field is reported to the expression.
    const TResolverCampo campos = [](const QString& n) {
        return n == "Importe" || n == "T.Importe" ? QVariant(3.0) : QVariant();
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.texto);
        // A new object per case, so that no parsed text or sum passes from one case to the next.
        TExpresion e;
        e.SetTexto(k.texto);
        EXPECT_EQ(s(e.Valor(campos).toString()), k.esperado);
    }
    TExpresion e;
    // An unclosed call and an unknown function are already refused when the text is set.
    EXPECT_THROW(e.SetTexto("Sum(Importe"), EExpresion);
    EXPECT_THROW(e.SetTexto("Nada(1)"), EExpresion);
    // An unknown field name passes SetTexto and fails only in Valor, because names are looked up
    // through the resolver given there.
    e.SetTexto("Desconocido + 1");
    EXPECT_THROW(e.Valor(campos), EExpresion);
    // Aggregates: the mean of the points, not of the quotients.
    e.SetTexto("IF(Sum(T.Importe)=0, 0, Sum(T.Importe)/Count())");
    EXPECT_TRUE(e.TieneAgregados());
    EXPECT_EQ(s(e.Valor(campos).toString()), "0");
    // Two rows of 3 give a sum of 6 and a count of 2, hence the mean 3. Before the first row the
    // sum is 0 and the IF answers 0.
    e.Acumular(campos);
    e.Acumular(campos);
    EXPECT_EQ(s(e.Valor(campos).toString()), "3");
    e.Reiniciar();
    EXPECT_EQ(s(e.Valor(campos).toString()), "0");
}

TEST(QuickRep, GroupsPrintTheirHeadersAndFootersWithSumsResetPerGroup)
{
    TClientDataSet ds;
    Llenar(ds, {{"A", 2}, {"B", 3}});
    TresBandas t(ds);
    // The group bands are created after the summary and the page footer, yet print around the
    // detail: the band type sets the place, not the order of creation.
    auto* g = t.r.CreateBand(TQRBandType::rbGroupHeader, "Grupo");
    g->Expression.SetTexto("Tabla.Grupo");
    g->Height = 16;
    auto* gd = g->Add<TQRDBText>("GrupoTexto");
    gd->DataField = "Grupo";
    gd->SetBounds(0, 0, 100, 14);
    auto* pie = t.r.CreateBand(TQRBandType::rbGroupFooter, "PieGrupo");
    pie->Height = 16;
    // This link ties the footer to the group, so that it prints when the group ends.
    g->FooterBand = pie;
    auto* st = pie->Add<TQRExpr>("Subtotal");
    st->SetExpression("Sum(Importe)");
    // Gives 1+2 = 3 for A and 1+2+3 = 6 for B; without the reset B would show 9.
    st->ResetAfterPrint = true;
    st->SetBounds(240, 0, 100, 14);
    int cabecerasGrupo = 0;
    // The handler only counts and leaves the flag as it came, so the header still prints.
    g->BeforePrint = [&](TQRBand&, bool&) { ++cabecerasGrupo; };
    ASSERT_TRUE(t.r.Prepare());
    EXPECT_EQ(cabecerasGrupo, 2);
    const auto filas = t.r.FilasDeTexto();
    QStringList lineas;
    for (const QStringList& f : filas)
        lineas << f.join('|');
    // Slashes part the printed rows and bars the texts of a row. The subtotals have no mask and
    // read 3 and 6, while the masked total reads 9,00.
    EXPECT_EQ(s(lineas.join('/')), "Informe de prueba/Grupo|Numero|Importe/A/A|1|1,00/A|2|2,00/3/B/B|1|1,00/"
                                   "B|2|2,00/B|3|3,00/6/Total:|9,00/Página 1");

    // A band left out by its handler prints nothing; a new page per group.
    g->ForceNewPage = true;
    t.detalle->BeforePrint = [](TQRBand&, bool& imprimir) {
        imprimir = false;
    };
    // Preparing again replaces the earlier pages, so the row indexes below start at the new page
    // 1: title, captions, group header, subtotal.
    ASSERT_TRUE(t.r.Prepare());
    EXPECT_EQ(t.r.PageCount(), 2);
    EXPECT_EQ(s(t.r.FilasDeTexto()[2].join('|')), "A");
    // The subtotal is still 3: rows whose detail band is held back count in the sums all the same.
    EXPECT_EQ(s(t.r.FilasDeTexto()[3].join('|')), "3");
}

TEST(QuickRep, EmptyDataPrintsNothingAndACancelledRunKeepsNoPages)
{
    TClientDataSet ds;
    Llenar(ds, {});
    TresBandas t(ds);
    EXPECT_FALSE(t.r.Prepare());
    EXPECT_EQ(t.r.PageCount(), 0);
    // An export returns its error text, empty on success, so a text is expected here as there are
    // no pages to write.
    EXPECT_FALSE(t.r.ExportToPDF(QDir::tempPath() + "/nada.pdf").isEmpty());

    TClientDataSet lleno;
    Llenar(lleno, {{"A", 5}});
    TresBandas u(lleno);
    int preguntas = 0;
    // Answers true only at the third question, so the report has to stop at that first true and
    // remember it for Cancelled().
    u.r.Cancelar = [&] { return ++preguntas == 3; };
    EXPECT_FALSE(u.r.Prepare());
    EXPECT_TRUE(u.r.Cancelled());
    EXPECT_EQ(u.r.PageCount(), 0);
    bool imprimir = false;
    // With the cancel handler gone, the last false can only come from BeforePrint turning the
    // whole report down.
    u.r.Cancelar = nullptr;
    u.r.BeforePrint = [&](TQuickRep&, bool& p) { p = imprimir; };
    EXPECT_FALSE(u.r.Prepare());
}

TEST(QuickRep, AThreeBandReportPagesPreviewsAndExportsToEveryFormat)
{
    VOSKELT_REQUIRE_PROGRAM("pdftotext");
    VOSKELT_REQUIRE_PROGRAM("pdftoppm");
    TClientDataSet ds;
    Llenar(ds, {{"A", 70}, {"B", 10}});
    TresBandas t(ds);
    std::vector<int> disponibles;
    // Pages are announced in order, counted from 1.
    t.r.OnPageAvailable = [&](int n) { disponibles.push_back(n); };
    ASSERT_TRUE(t.r.Prepare());
    // 80 rows of 16 px under a 40 px header and over a 20 px footer: the A4
    // body holds 60 a page.
    ASSERT_EQ(t.r.PageCount(), 2);
    EXPECT_EQ(disponibles, (std::vector<int>{1, 2}));

    QTemporaryDir dir;
    const QString base = dir.path() + "/informe";
    ASSERT_EQ(s(t.r.ExportToPDF(base + ".pdf")), "");
    // The layout option keeps "Total:" and its amount on one line, which the pattern below needs.
    const QString texto = reporttools::pdfText(base + ".pdf", true);
    EXPECT_EQ(reporttools::pdfPages(base + ".pdf"), 2);
    const QStringList paginas = texto.split('\f');
    for (int p = 0; p < 2; ++p) {
        EXPECT_TRUE(paginas[p].contains("Informe de prueba")) << p;
        EXPECT_TRUE(paginas[p].contains(QString("Página %1").arg(p + 1))) << p;
    }
    // Sum over both groups: 70*71/2 + 10*11/2.
    EXPECT_TRUE(paginas[1].contains(QRegularExpression("Total:\\s+2.540,00"))) << s(paginas[1]);
    // The summary prints once, after the last row, so page 1 must not have it.
    EXPECT_FALSE(paginas[0].contains("Total:"));
    EXPECT_EQ(reporttools::compareWithReference(reporttools::pdfPage(base + ".pdf", 2), "tests/platform/report/golden",
                                                "tres_bandas_p2"),
              "");

    ASSERT_EQ(s(t.r.ExportToText(base + ".txt")), "");
    const QString txt = reporttools::readFile(base + ".txt");
    // Here the form feed stands between pages, one for two pages, whereas pdftotext ends every
    // page with one.
    EXPECT_EQ(txt.count('\f'), 1);
    EXPECT_TRUE(txt.contains(QRegularExpression("A +70 +70,00\r\n"))) << s(txt.left(400));
    ASSERT_EQ(s(t.r.ExportToCSV(base + ".csv")), "");
    const QString csv = reporttools::readFile(base + ".csv");
    EXPECT_TRUE(csv.startsWith("Informe de prueba\r\nGrupo;Numero;Importe\r\nA;1;1,00\r\n")) << s(csv.left(200));
    // Only printed texts become fields: the summary has nothing under Numero, and its amount
    // follows the label directly.
    EXPECT_TRUE(csv.contains("Total:;2.540,00\r\n"));
    ASSERT_EQ(s(t.r.ExportToHTML(base + ".htm")), "");
    const QString html = reporttools::readFile(base + ".htm");
    // One table per page.
    EXPECT_EQ(html.count("<table"), 2);
    EXPECT_TRUE(html.contains("<td style=\"text-align:left\">Página 2</td>"));
    ASSERT_EQ(s(t.r.ExportToXLSX(base + ".xlsx")), "");
    QFile x(base + ".xlsx");
    ASSERT_TRUE(x.open(QIODevice::ReadOnly));
    // An XLSX file is a zip archive, and those begin with the letters PK.
    EXPECT_TRUE(x.read(2) == "PK");
    // An export into a folder that does not exist says why.
    EXPECT_NE(s(t.r.ExportToCSV(dir.path() + "/no/existe.csv")), "");

    // The preview shows the generated pages at a zoom.
    TQRPreview pv;
    pv.resize(600, 800);
    pv.SetReport(&t.r);
    EXPECT_EQ(pv.PageNumber(), 1);
    // A page number past the end is brought back to the last page, 2.
    pv.SetPageNumber(9);
    EXPECT_EQ(pv.PageNumber(), 2);
    pv.SetZoom(50);
    EXPECT_NEAR(pv.PageImage(1, 50).width(), t.r.PageSizePixels().width() / 2, 1);
    EXPECT_LT(pv.ZoomToFit(), 100);
}

// A control that keeps to its width: a text too long ends in "…" (only "…"
// where not even a letter fits beside it, nothing where "…" does not fit),
// a figure prints whole in a smaller face.
TEST(QuickRep, ATextTooWideEndsInAnEllipsisAndAFigurePrintsSmaller)
{
    TQuickRep r;
    TQRBand* banda = r.CreateBand(TQRBandType::rbDetail, "Detalle");
    auto* l = banda->Add<TQRLabel>("Etiqueta");
    l->FitWidth = true;
    l->Font.setPointSize(8);
    // The limits are measured with the label's own font instead of fixed, so the cases hold
    // whatever font the machine supplies.
    const double elipsis = PrintedTextWidth(l->Font, "…");
    const double i = PrintedTextWidth(l->Font, "I…");
    struct Caso {
        const char* texto;
        double ancho;
        const char* impreso;
    };
    // The width halfway between "…" and "I…" has room for the ellipsis but for no letter beside
    // it. The figure gets just 10 and must keep all its digits.
    const Caso casos[] = {
        {"Imputable", 200, "Imputable"},
        {"Imputable", PrintedTextWidth(l->Font, "Imput…"), "Imput…"},
        {"Imputable", i, "I…"},
        {"Imputable", (elipsis + i) / 2, "…"},
        {"Imputable", elipsis / 2, ""},
        {"123.456,25", 10, "123.456,25"},
    };
    for (const Caso& c : casos) {
        // Ajustar changes the text and the font in place, so it works on copies and the label
        // keeps its 8 points for the next case.
        QString texto = c.texto;
        QFont letra = l->Font;
        l->Ajustar(texto, letra, c.ancho);
        EXPECT_EQ(s(texto), c.impreso) << c.texto << " in " << c.ancho;
        // Measured with the font as Ajustar left it, which for the figure is the smaller one.
        EXPECT_TRUE(texto.isEmpty() || PrintedTextWidth(letra, texto) <= c.ancho) << c.texto << " in " << c.ancho;
    }
}
