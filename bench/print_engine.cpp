// The print engine's document loop to a PDF file: 1,000 documents of two pages
// (a header, 30 body lines of 20 to a page, carried sums, a total), against a
// baseline that hands the same texts to the PDF writer directly. The ratio
// is what the loop costs over the writer: forms, tables, sums and page bitmaps.
#include "bench/BenchSupport.h"
#include "genew/printing/engine/MotorImpreso.h"
#include "platform/core/FormatSettings.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Fields.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kDocuments = 1000;
// Twenty lines fit on a page, so 30 give a full page and one of ten. The baseline has the two
// pages and the 20 lines written into its loops, so a change here that alters the page count must
// be made there too.
constexpr int kLines = 30;

// Lines start at 60 and advance by 5 up to 160, which is room for (160 - 60) / 5 = 20 of them. The
// positions, texts and two-decimal amounts are repeated by hand in BM_BaselineWriterOnly; the
// ratio only means something while both agree.
const QString kForm = QStringLiteral(
    "[SISTEMA]\r\nInicioLineas=60\r\nAlturaLinea=5\r\nFinLineas=160\r\n"
    "[CABECERA]\r\nFont=Arial;10\r\nText=20;20;0;FACTURA\r\nCamp=20;30;0;Cliente\r\nVari=150;20;0;NumeroPagina\r\n"
    "[LINEAS]\r\nCamp=20;0;0;Descripcion\r\nCamp=120;0;0;Importe;;0.00\r\n"
    "[PIESUMAYSIGUE]\r\nText=20;170;0;Suma y sigue\r\nSuma=120;170;0;Importe;;0.00\r\n"
    "[PIE]\r\nText=20;180;0;Total\r\nSuma=120;180;0;Importe;;0.00\r\n");

// Answers the engine's requests from memory. LeerImpreso ignores the code asked for and returns
// the one form for any of them.
struct Services : ServiciosImpreso {
    bool LeerImpreso(const QString&, TRegistroImpreso& r) override
    {
        r.Codigo = QStringLiteral("FAC");
        r.Formato = QStringLiteral("A4");
        r.Instrucciones = kForm;
        return true;
    }
    QString ParametroGeneral(const QString& n) override
    {
        // Page bitmaps at a modest resolution: the file holds vectors anyway.
        return n == QLatin1String("ResolucionImpresosPDF") ? QStringLiteral("72") : QString();
    }
};

// Two in-memory datasets joined by CodigoTemporal: one record per document in temporal and its 30
// lines in lineas.
struct Tables {
    TClientDataSet temporal, lineas;
    Tables()
    {
        // The field definitions have to be in place before CreateDataSet, which builds the dataset
        // from them.
        temporal.MutableFieldDefs() << TFieldDef{"CodigoTemporal", ftInteger} << TFieldDef{"Cliente", ftString, 40};
        temporal.CreateDataSet();
        lineas.MutableFieldDefs() << TFieldDef{"CodigoTemporal", ftInteger} << TFieldDef{"Linea", ftInteger}
                                  << TFieldDef{"LineaMemo", ftInteger} << TFieldDef{"Descripcion", ftString, 60}
                                  << TFieldDef{"Importe", ftFloat};
        lineas.CreateDataSet();
        // The index keeps the lines of one document together and in order. The same field list is
        // passed to SetTablas, so change both together.
        lineas.SetIndexFieldNames(QStringLiteral("CodigoTemporal;Linea;LineaMemo"));
        for (int d = 1; d <= kDocuments; ++d) {
            // Values are given by position and must follow the order of the field definitions
            // above.
            temporal.AppendRecord({d, QStringLiteral("Cliente %1").arg(d)});
            for (int l = 1; l <= kLines; ++l)
                lineas.AppendRecord({d, l, 0, QStringLiteral("Artículo %1 del documento %2").arg(l).arg(d), l * 1.5});
        }
    }
};

void BM_Loop1000DocumentsOf2PagesToPdf(benchmark::State& state)
{
    ScopedFormatSettings spanish;
    Services services;
    // Declared after services, so it is destroyed first and does not outlive the object it refers
    // to.
    ScopedSeam<ServiciosImpreso> seam(services);
    // Filled once, before the loop, so building 30,000 lines is not part of the measured time.
    Tables t;
    QTemporaryDir dir;
    int pages = 0;
    for (auto _ : state) {
        // EntregaImpreso() is shared state outside the engine, so the form code and the preview
        // flag are set on each pass before the engine is created.
        EntregaImpreso().CodigoFormatoImpreso = QStringLiteral("FAC");
        EntregaImpreso().VistaPrevia = false;
        TMotorImpreso m;
        m.SetTablas(&t.temporal, &t.lineas, QStringLiteral("CodigoTemporal"), QStringLiteral("CodigoTemporal;Linea;LineaMemo"));
        // The output path travels inside the printer name, behind the "PDF:" prefix.
        m.ImpresoraIncondicional = QStringLiteral("PDF:") + dir.filePath(QStringLiteral("run.pdf"));
        m.ImprimirDocumento();
        // Copied out because m ends with the pass. Two pages for each of 1,000 documents make
        // 2,000; another figure would mean the form no longer breaks pages as the baseline does.
        pages = m.ContadorPaginas;
    }
    state.counters["pages"] = pages;
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_Loop1000DocumentsOf2PagesToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same texts and pages straight into the writer, saved the same way.
void BM_BaselineWriterOnly(benchmark::State& state)
{
    QTemporaryDir dir;
    TPdfVectorialWriter w;
    for (auto _ : state) {
        // The writer lives across the three passes, so the pages of the previous one must be
        // dropped or each file would be longer than the last.
        w.Clear();
        for (int d = 1; d <= kDocuments; ++d) {
            // Runs over both pages of a document: page 1 prints 1.5 * 210 = 315.00 as the carried
            // sum and page 2 prints 1.5 * 465 = 697.50 as the total.
            double suma = 0;
            for (int page = 1; page <= 2; ++page) {
                w.BeginPage(210, 297);
                w.SetFont(QStringLiteral("Arial"), 10, 0, {});
                w.DrawText(20, 20, QStringLiteral("FACTURA"));
                w.DrawText(20, 30, QStringLiteral("Cliente %1").arg(d));
                w.DrawText(150, 20, QString::number(page));
                for (int l = (page - 1) * 20 + 1; l <= std::min(kLines, page * 20); ++l) {
                    const double y = 60 + (l - 1 - (page - 1) * 20) * 5;
                    w.DrawText(20, y, QStringLiteral("Artículo %1 del documento %2").arg(l).arg(d));
                    suma += l * 1.5;
                    w.DrawText(120, y, QString::number(l * 1.5, 'f', 2));
                }
                w.DrawText(20, page == 1 ? 170 : 180, page == 1 ? QStringLiteral("Suma y sigue") : QStringLiteral("Total"));
                w.DrawText(120, page == 1 ? 170 : 180, QString::number(suma, 'f', 2));
            }
        }
        w.SaveToFile(dir.filePath(QStringLiteral("base.pdf")));
    }
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_BaselineWriterOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    benchsupport::startAsTheProgram();
    // Qt picks its platform plugin when the QApplication is constructed, so the variable must be
    // set before that. A value already in the environment is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
