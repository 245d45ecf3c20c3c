// Each document of a long run prints its own lines and only them, whatever
// the master fields hold: texts with quotes, whole numbers, a missing value
// and a kind of value the engine cannot turn into a filter text.
#include "tests/genew/printing/engine/EngineFixture.h"
#include "tests/genew/printing/PdfTools.h"
#include "tests/support/TestSupport.h"

#include "platform/core/FormatSettings.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// One document a page: the header names it, each line prints its text.
const QString kForma = QStringLiteral(
    "[SISTEMA]\r\nInicioLineas=60\r\nAlturaLinea=5\r\nFinLineas=160\r\n"
    "[CABECERA]\r\nFont=Arial;10\r\nCamp=20;30;0;Cliente\r\n"
    "[LINEAS]\r\nCamp=20;0;0;Descripcion\r\n");

struct Case {
    const char* name;
    const char* master;  // master fields, ';' between them
    int documents;
    int nullAt;  // the document whose Numero is missing (0: none)
};

class DocumentLines : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { HandOver(QStringLiteral("DOC")); }
    ScopedFormatSettings spanish;
    FakeServices services;
    ScopedSeam<ServiciosImpreso> seam{services};
    QTemporaryDir dir;
};

TEST_P(DocumentLines, EveryDocumentOfALongRunPrintsItsOwnLines)
{
    VOSKELT_REQUIRE_TOOL("pdftotext");
    const Case& c = GetParam();
    services.form(QStringLiteral("DOC"), kForma);
    TClientDataSet temporal;
    TClientDataSet lineas;
    temporal.MutableFieldDefs() << TFieldDef{"Serie", ftString, 10} << TFieldDef{"Numero", ftInteger}
                                << TFieldDef{"Factor", ftFloat} << TFieldDef{"Cliente", ftString, 40};
    temporal.CreateDataSet();
    lineas.MutableFieldDefs() << TFieldDef{"Serie", ftString, 10} << TFieldDef{"Numero", ftInteger}
                              << TFieldDef{"Factor", ftFloat} << TFieldDef{"Linea", ftInteger}
                              << TFieldDef{"LineaMemo", ftInteger} << TFieldDef{"Descripcion", ftString, 60};
    lineas.CreateDataSet();
    lineas.SetIndexFieldNames(QStringLiteral("Serie;Numero;Factor;Linea;LineaMemo"));
    // Series alternate between a plain text and one with a quote, and
    // numbers repeat across series, so only both fields together tell
    // the documents apart.
    for (int d = 1; d <= c.documents; ++d) {
        const QString serie = d % 2 ? QStringLiteral("A") : QStringLiteral("O'B");
        const QVariant numero = d == c.nullAt ? QVariant() : QVariant((d + 1) / 2);
        const double factor = 0.5 * d;
        temporal.AppendRecord({serie, numero, factor, QStringLiteral("Doc%1").arg(d)});
        for (int l = 1; l <= 3; ++l)
            lineas.AppendRecord({serie, numero, factor, l, 0, QStringLiteral("D%1L%2").arg(d).arg(l)});
    }
    TMotorImpreso m;
    m.SetTablas(&temporal, &lineas, QString::fromLatin1(c.master),
                QString::fromLatin1(c.master) + QStringLiteral(";Linea;LineaMemo"));
    const QString pdf = dir.filePath(QStringLiteral("lineas.pdf"));
    m.ImpresoraIncondicional = QStringLiteral("PDF:") + pdf;
    m.ImprimirDocumento();
    ASSERT_TRUE(QFile::exists(pdf));

    // Page d holds the header of document d and exactly its three lines.
    QMap<int, QStringList> porPagina;
    for (const pdftools::Word& w : pdftools::words(pdf))
        porPagina[w.page] << w.text;
    ASSERT_EQ(porPagina.size(), c.documents);
    for (int d = 1; d <= c.documents; ++d) {
        QStringList esperadas{QStringLiteral("Doc%1").arg(d)};
        for (int l = 1; l <= 3; ++l)
            esperadas << QStringLiteral("D%1L%2").arg(d).arg(l);
        QStringList vistas = porPagina.value(d);
        vistas.sort();
        esperadas.sort();
        EXPECT_EQ(vistas, esperadas) << "document " << d;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Masters, DocumentLines,
    ::testing::Values(Case{"TextAndNumber", "Serie;Numero", 120, 0},
                      // A document without a number in the middle of the run:
                      // the documents after it still find their own lines.
                      Case{"MissingNumber", "Serie;Numero", 40, 17},
                      // A fractional master value is matched row by row.
                      Case{"FractionalField", "Serie;Numero;Factor", 40, 0}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
