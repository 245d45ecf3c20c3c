/*
 * Tests the language of print forms from the page format down to the coordinates of an element.
 * Tests of whole forms follow one path: form() builds a record, CargarImpreso takes it in,
 * SepararSecciones divides its text into sections and at the same time runs the [SISTEMA] lines,
 * and the public state is then compared. State that the system lines depend on therefore has to be
 * set before SepararSecciones, and state they overwrite after it. RecordingEnvironment takes the
 * engine's place where a test needs to see what was drawn, asked or warned about. Groups of
 * similar inputs are tables of cases, each with its own << operator.
 */
#include "genew/printing/forms/TLenguajeImpreso.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FormatSettings.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace {

// The engine's side, recorded: warnings, questions with scripted answers,
// element lines, and physical table names in capitals.
class RecordingEnvironment : public TEntornoImpreso {
public:
    void Advertencia(const QString& texto) override { warnings.append(texto); }
    // Records the question together with the default passed in, before an answer overwrites it, so
    // a default of 1 shows up as "text [1]". With no scripted answer left it returns false and
    // leaves respuesta alone, which plays a question that was cancelled.
    bool Preguntar(const QString& texto, QString& respuesta) override
    {
        questions.append(texto + QStringLiteral(" [") + respuesta + QLatin1Char(']'));
        if (answers.isEmpty())
            return false;
        // Answers are used up in order, so a question that is repeated after a refused answer gets
        // the next one.
        respuesta = answers.takeFirst();
        return true;
    }
    // The suffix as well as the capitals make the real name differ from the written one, so a link
    // such as "Articulo" proves the lookup took place only when it comes back as "ARTICULO_R".
    QString NombreTablaReal(const QString& tabla) override { return tabla.toUpper() + QStringLiteral("_R"); }
    // Records the element before it may throw, so a failing element also appears in the list. The
    // word "falla" as first parameter, where a coordinate normally stands, triggers the failure;
    // Item counts from 1.
    void EjecutarElemento(const TInstruccion& i) override
    {
        elements.append(i.Clave + QLatin1Char(':') + i.Parametros);
        if (i.Item(1) == QLatin1String("falla"))
            throw Exception(QStringLiteral("element failed"));
    }

    QStringList warnings, questions, answers, elements;
};

// Joins with CR LF and puts no break after the last line, so a form built here does not end in an
// extra empty line. The literals are read as UTF-8 because several hold accented letters.
QString lines(std::initializer_list<const char*> l)
{
    QStringList r;
    for (const char* s : l)
        r.append(QString::fromUtf8(s));
    return r.join(QStringLiteral("\r\n"));
}

// Builds a record with A4 and Grafico as defaults, so that a test names only what it is about.
// Codigo is the same for all forms made here.
TRegistroImpreso form(const QString& instrucciones, const QString& formato = QStringLiteral("A4"),
                      const QString& modo = QStringLiteral("Grafico"))
{
    TRegistroImpreso r;
    r.Codigo = QStringLiteral("PRUEBA");
    r.Modo = modo;
    r.Formato = formato;
    r.Instrucciones = instrucciones;
    return r;
}

// --- Page formats -------------------------------------------------------

struct FormatCase {
    const char* formato;
    int width, height;
    TFormatoPagina::TPapel papel;
    // Tenths of a millimetre, filled only for a custom paper: 100x50 gives 1000 and 500. They keep
    // the order in which the format was written even when the page is turned, so 210x297-Apaisado
    // has a page of 297 x 210 but a paper of 2100 x 2970.
    int papelAncho, papelLargo;
    bool apaisado;
};
// Googletest prints a failing parameter through this operator; without it the report would show
// the raw bytes of the struct. The other case types below have one for the same reason.
std::ostream& operator<<(std::ostream& o, const FormatCase& c) { return o << '"' << c.formato << '"'; }
class PageFormats : public ::testing::TestWithParam<FormatCase> {};

// Compares all six fields for each format, since page size, paper and orientation are decided
// separately and one can be right while another is wrong.
TEST_P(PageFormats, SizePaperAndOrientation)
{
    const FormatCase& c = GetParam();
    const TFormatoPagina f = FormatoPagina(QString::fromUtf8(c.formato));
    EXPECT_EQ(f.PaginaWidth, c.width);
    EXPECT_EQ(f.PaginaHeight, c.height);
    EXPECT_EQ(f.Papel, c.papel);
    EXPECT_EQ(f.PapelAnchoDecimas, c.papelAncho);
    EXPECT_EQ(f.PapelLargoDecimas, c.papelLargo);
    EXPECT_EQ(f.Apaisado, c.apaisado);
}

using P = TFormatoPagina;
// Names are matched exactly: "a4" and "100X50" fall back to 210 x 297 with the paper left
// unchanged, as do sizes that are zero, negative, unreadable or too large for an int in tenths.
// Apaisado turns the page even when the name before it is unknown, as in Carta-Apaisado. With a
// trailing space after A4-Apaisado the page is still 297 x 210 on A4 paper, but the Apaisado flag
// stays false.
INSTANTIATE_TEST_SUITE_P(
    Formats, PageFormats,
    ::testing::Values(FormatCase{"A4", 210, 297, P::PapelA4, 0, 0, false},
                      FormatCase{"A4-Apaisado", 297, 210, P::PapelA4, 0, 0, true},
                      FormatCase{"A5", 149, 210, P::PapelA5, 0, 0, false},
                      FormatCase{"A5-Apaisado", 210, 149, P::PapelA5, 0, 0, true},
                      FormatCase{"297x210", 297, 210, P::PapelUsuario, 2970, 2100, false},
                      FormatCase{"100x50", 100, 50, P::PapelUsuario, 1000, 500, false},
                      FormatCase{"210x297-Apaisado", 297, 210, P::PapelUsuario, 2100, 2970, true},
                      FormatCase{"100x150-Apaisado", 150, 100, P::PapelUsuario, 1000, 1500, true},
                      FormatCase{"abcx10", 210, 297, P::PapelSinCambio, 0, 0, false},
                      FormatCase{"0x0", 210, 297, P::PapelSinCambio, 0, 0, false},
                      FormatCase{"-5x100", 210, 297, P::PapelSinCambio, 0, 0, false},
                      FormatCase{"2147483647x2147483647-Apaisado", 297, 210, P::PapelSinCambio, 0, 0, true},
                      FormatCase{"100X50", 210, 297, P::PapelSinCambio, 0, 0, false},
                      FormatCase{"Carta-Apaisado", 297, 210, P::PapelSinCambio, 0, 0, true},
                      FormatCase{"A4-Apaisado ", 297, 210, P::PapelA4, 0, 0, false},
                      FormatCase{"Apaisado", 297, 210, P::PapelSinCambio, 0, 0, true},
                      FormatCase{"a4", 210, 297, P::PapelSinCambio, 0, 0, false},
                      FormatCase{"Sin Formato", 210, 297, P::PapelSinCambio, 0, 0, false},
                      FormatCase{"", 210, 297, P::PapelSinCambio, 0, 0, false}));

TEST(PrintFormLanguage, LoadingTakesModeAndPageSize)
{
    // The page size is there right after CargarImpreso, before any splitting. The second load on
    // the same object shows that the mode is set anew each time and that only the exact spelling
    // "Texto" turns it on.
    TLenguajeImpreso l;
    l.CargarImpreso(form(QString(), QStringLiteral("A5-Apaisado"), QStringLiteral("Texto")));
    EXPECT_TRUE(l.EsModoTexto);
    EXPECT_EQ(l.PaginaWidth, 210);
    EXPECT_EQ(l.PaginaHeight, 149);
    l.CargarImpreso(form(QString(), QStringLiteral("A4"), QStringLiteral("texto")));
    EXPECT_FALSE(l.EsModoTexto);
}

// --- Sections ---------------------------------------------------------------

TEST(PrintFormLanguage, SectionsAreSplitAtExactHeaderLines)
{
    TLenguajeImpreso l;
    // A header counts only when the whole line matches, in capitals. "[PIE] " with its trailing
    // blank and "[cabecera]" are therefore ordinary lines of the section that is open, and the
    // first Text line, which stands before any header, lands in no section at all.
    l.CargarImpreso(form(lines({"Text=1;1;0;antes de toda sección", "[SISTEMA]", "AlturaLinea=5", "[CABECERA]",
                                "Text=10;10;0;Cabecera", "[PIE] ", "[cabecera]", "Text=10;20;0;sigue en cabecera",
                                "[LINEAS]", "Camp=10;0;0;Descripcion", "", "// comentario", "[PIESUMAYSIGUE]",
                                "[PIE]", "Text=1;1;0;Total", "[PIEPAGINA]", "Vari=100;290;0;NumeroPagina"})));
    l.SepararSecciones();
    EXPECT_EQ(l.InstrucSis, QStringList({"[SISTEMA]", "AlturaLinea=5"}));
    EXPECT_EQ(l.InstrucCab, QStringList({"[CABECERA]", "Text=10;10;0;Cabecera", "[PIE] ", "[cabecera]",
                                         "Text=10;20;0;sigue en cabecera"}));
    // Each list begins with its own header line, and blank lines and comments are kept rather than
    // filtered out, so code that walks a section has to cope with them.
    EXPECT_EQ(l.InstrucLin, QStringList({"[LINEAS]", "Camp=10;0;0;Descripcion", "", "// comentario"}));
    EXPECT_EQ(l.InstrucPieSumaYSigue, QStringList({"[PIESUMAYSIGUE]"}));
    EXPECT_EQ(l.InstrucPie, QStringList({"[PIE]", "Text=1;1;0;Total"}));
    EXPECT_EQ(l.InstrucPiePag, QStringList({"[PIEPAGINA]", "Vari=100;290;0;NumeroPagina"}));
    EXPECT_TRUE(l.TieneInstrucciones);
    // No line was run explicitly here: the value comes from SepararSecciones, which executes the
    // system section itself.
    EXPECT_EQ(l.AlturaLinea, 5);
}

// Uses one object for two forms, so the flag has to be worked out again at each split. Settings
// alone, such as Margenes, do not count as something to draw.
TEST(PrintFormLanguage, OnlyASystemSectionHasNoDrawingInstructions)
{
    TLenguajeImpreso l;
    l.CargarImpreso(form(lines({"[SISTEMA]", "Margenes=5;5"})));
    l.SepararSecciones();
    EXPECT_FALSE(l.TieneInstrucciones);
    l.CargarImpreso(form(lines({"[SISTEMA]", "[PIEPAGINA]"})));
    l.SepararSecciones();
    EXPECT_TRUE(l.TieneInstrucciones);  // the header line alone is a line of its section
}

// Checks how the running totals get their slots: numbered from 1, in the order of the footers
// [PIESUMAYSIGUE], [PIE] and [PIEPAGINA], with sums of the header left out.
TEST(PrintFormLanguage, SumLinesOfTheFootersFillTheSlots)
{
    // This part fills slots 1 to 5. The short line "Suma=1;2" still takes a slot, an empty one, so
    // later totals keep their position; SumaX is taken as well, while ISum takes none.
    QStringList text = {"[CABECERA]", "Suma=1;1;20;EnCabecera;D", "[PIESUMAYSIGUE]", "Suma=150;250;30;Importe;D",
                        "[PIE]", "Suma=150;260;30;Importe;D;#,##0.00", "Suma=150;265;30;Horas", "Suma=1;2",
                        "SumaX=1;2;3;Cantidad", "ISum=Importe", "[PIEPAGINA]"};
    // Runs past the end of the table on purpose. With five slots in use, C0 to C94 fill 6 to 100
    // and C95 to C109 are dropped without an error.
    for (int i = 0; i < 110; ++i)
        text.append(QStringLiteral("Suma=1;1;1;C%1").arg(i));
    TLenguajeImpreso l;
    l.CargarImpreso(form(text.join(QStringLiteral("\r\n"))));
    l.SepararSecciones();
    const auto& campo = l.SumaYSigue.Campo;
    EXPECT_EQ(campo[1], QStringLiteral("Importe"));
    EXPECT_EQ(campo[2], QStringLiteral("Importe"));  // duplicates keep their own slot
    EXPECT_EQ(campo[3], QStringLiteral("Horas"));
    EXPECT_EQ(campo[4], QString());                  // a Suma line with too few items
    EXPECT_EQ(campo[5], QStringLiteral("Cantidad"));
    EXPECT_EQ(campo[6], QStringLiteral("C0"));
    EXPECT_EQ(campo[100], QStringLiteral("C94"));    // lines past the hundredth are not kept
    // A lookup gives the first slot that matches, so the second Importe cannot be reached by name.
    // The comparison minds capitals, and 0 means not found, which is why numbering starts at 1.
    EXPECT_EQ(l.SumaYSigue.Slot(QStringLiteral("Importe")), 1);
    EXPECT_EQ(l.SumaYSigue.Slot(QStringLiteral("importe")), 0);
    EXPECT_EQ(l.SumaYSigue.Slot(QStringLiteral("EnCabecera")), 0);

    // A form without sums must not see the slots of the form before it.
    l.CargarImpreso(form(lines({"[PIE]", "Text=1;1;0;x"})));
    l.SepararSecciones();
    EXPECT_EQ(l.SumaYSigue.Slot(QStringLiteral("Importe")), 0);
}

// --- Reading a line --------------------------------------------------------

struct LineCase {
    const char* linea;
    TClaveInstruccion tipo;
    const char* clave;
    const char* parametros;  // "|" separates the items, the substitute shown as "ÿ"
};
std::ostream& operator<<(std::ostream& o, const LineCase& c) { return o << c.linea; }
class LineReading : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineReading, KeyParametersAndItems)
{
    const LineCase& c = GetParam();
    // The substitute is handed in directly, so these cases do not depend on the character a real
    // form would choose for itself.
    const TInstruccion i = AnalizarInstruccion(QString::fromUtf8(c.linea), QStringLiteral("ÿ"));
    EXPECT_EQ(i.Tipo, c.tipo);
    EXPECT_EQ(i.Clave.toStdString(), c.clave);
    EXPECT_EQ(i.Parametros.toStdString(), c.parametros);
    // Also holds for a line without parameters: splitting an empty string gives one empty item,
    // not an empty list.
    EXPECT_EQ(i.Items, i.Parametros.split(QLatin1Char('|')));
}

using K = TClaveInstruccion;
// The value ends at a second "=", so "A=B;I" keeps only "A" and loses the alignment after it. A
// "|" in the text becomes the substitute, because ";" is turned into "|" to separate the items.
// Unknown keys, among them the lower-case "text", get the type Ninguna but are still taken apart.
// A line without "=" has an empty key and is all parameters. A GrupoAnalisis key needs a number
// above 0; its commas are left for later.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineReading,
    ::testing::Values(LineCase{"Text=10;20;0;Hola;C", K::Text, "Text", "10|20|0|Hola|C"},
                      LineCase{"Conc=1;2;3;A=B;I", K::Conc, "Conc", "1|2|3|A"},
                      LineCase{"Text=1;2;0;a|b;D", K::Text, "Text", "1|2|0|aÿb|D"},
                      LineCase{"Text=1;2;0;fin=", K::Text, "Text", "1|2|0|fin"},
                      LineCase{"Text=", K::Text, "Text", ""},
                      LineCase{"text=1;2;0;x", K::Ninguna, "text", "1|2|0|x"},
                      LineCase{"// Text=1;2", K::Ninguna, "// Text", "1|2"},
                      LineCase{"[CABECERA]", K::Ninguna, "", "[CABECERA]"},
                      LineCase{"", K::Ninguna, "", ""},
                      LineCase{"GrupoAnalisis5=ARTICULO,FAMILIA,CodigoArticulo", K::GrupoAnalisis, "GrupoAnalisis5",
                               "ARTICULO,FAMILIA,CodigoArticulo"},
                      LineCase{"GrupoAnalisis07=A,B,C", K::GrupoAnalisis, "GrupoAnalisis07", "A,B,C"},
                      LineCase{"GrupoAnalisis0=A,B,C", K::Ninguna, "GrupoAnalisis0", "A,B,C"},
                      LineCase{"GrupoAnalisisX=A,B,C", K::Ninguna, "GrupoAnalisisX", "A,B,C"},
                      LineCase{"Margenes=5;5", K::Margenes, "Margenes", "5|5"},
                      LineCase{"ISum=Importe", K::ISum, "ISum", "Importe"}));

TEST(PrintFormLanguage, TheDelimiterSubstituteIsTheHighestUnusedCharacter)
{
    // The substitute depends on the text of the form. With ÿ (255) and þ (254) both in use, the
    // search goes down to ý (253).
    TLenguajeImpreso l;
    l.CargarImpreso(form(lines({"[CABECERA]", "Text=1;1;0;a|b"})));
    l.SepararSecciones();
    EXPECT_EQ(l.DelimitadorStdAlt, QStringLiteral("ÿ"));
    l.CargarImpreso(form(lines({"[CABECERA]", "Text=1;1;0;ÿ þ|x"})));
    l.SepararSecciones();
    EXPECT_EQ(l.DelimitadorStdAlt, QStringLiteral("ý"));
    // EjecutarInstruccion returns the parsed line, so the substitute chosen for this form can be
    // seen in the item. The environment is not needed for that.
    EXPECT_EQ(l.EjecutarInstruccion(QStringLiteral("Text=1;1;0;a|b;D")).Item(4), QStringLiteral("aýb"));

    QString all;
    for (int c = 0; c < 256; ++c)
        all.append(QChar(static_cast<char16_t>(c)));
    // With all 256 characters in use there is nothing left to choose and the result is empty. The
    // two lines after it free just one character, at the top and at the bottom of the range, to
    // show that both ends are searched.
    EXPECT_EQ(DelimitadorNoUsado(all), QString());
    EXPECT_EQ(DelimitadorNoUsado(all.left(255)), QStringLiteral("ÿ"));
    EXPECT_EQ(DelimitadorNoUsado(all.mid(1)), QString(QChar(0)));
}

TEST(PrintFormLanguage, ElementItems)
{
    // Puts the comma in place as decimal separator for the length of the test, which "10,5" and
    // "2,5" below rely on.
    ScopedFormatSettings spanish;
    const auto read = [](const char* linea) { return AnalizarInstruccion(QString::fromUtf8(linea), QStringLiteral("ÿ")); };

    // Six items: the fourth is the text, the fifth the alignment.
    TElementoTexto t = TElementoTexto::De(read("Text=10,5;20.25;0;Hola;D;sobra"));
    EXPECT_DOUBLE_EQ(t.X, 10.5);
    EXPECT_DOUBLE_EQ(t.Y, 20.25);  // a "." reads as well
    EXPECT_EQ(t.Texto, QStringLiteral("Hola"));
    EXPECT_EQ(t.Alineacion, QStringLiteral("D"));
    // Coordinates that are unreadable or empty become 0 and a missing text stays empty, so a short
    // line gives a usable element instead of an error.
    t = TElementoTexto::De(read("Text=abc;;;"));
    EXPECT_EQ(t.X, 0);
    EXPECT_EQ(t.Texto, QString());

    // The fifth item, the pen width, is empty here and reads as 1. The last two items are the
    // corner radii.
    TElementoTrazo r = TElementoTrazo::DeRect(read("Rect=10;20;100;50;;Rojo;Puntos;Azul;Solido;3;4"));
    EXPECT_EQ(r.AnchoPluma, 1);
    EXPECT_EQ(r.ColorPluma, QStringLiteral("Rojo"));
    EXPECT_EQ(r.EstiloPluma, psDot);
    EXPECT_EQ(r.ColorBrocha, QStringLiteral("Azul"));
    EXPECT_EQ(r.EstiloBrocha, bsSolid);
    EXPECT_DOUBLE_EQ(r.RX, 3);
    EXPECT_DOUBLE_EQ(r.RY, 4);
    // Style names are compared exactly: "solido" in lower case gives no fill. "Ninguno" gives a
    // pen that draws nothing, though its width of 2 is still read.
    r = TElementoTrazo::DeRect(read("Rect=1;2;3;4;2;;Ninguno;;solido"));
    EXPECT_EQ(r.AnchoPluma, 2);
    EXPECT_EQ(r.EstiloPluma, psClear);
    EXPECT_EQ(r.EstiloBrocha, bsClear);
    // A width of 0 is raised to 1, and "Guiones" ends up as a solid pen.
    r = TElementoTrazo::DeLine(read("Line=1;2;3;4;0;Verde;Guiones"));
    EXPECT_EQ(r.AnchoPluma, 1);
    EXPECT_EQ(r.EstiloPluma, psSolid);
    EXPECT_DOUBLE_EQ(r.X2, 3);

    const TElementoFuente f = TElementoFuente::De(read("Font=Arial;12;Rojo;Negrita,Italica"));
    EXPECT_EQ(f.Nombre, QStringLiteral("Arial"));
    EXPECT_DOUBLE_EQ(f.Tamano, 12);
    EXPECT_EQ(f.Estilos, QStringList({"Negrita", "Italica"}));
    // An empty style item must give an empty list, not a list holding one empty name.
    EXPECT_TRUE(TElementoFuente::De(read("Font=;;;")).Estilos.isEmpty());

    // An empty magnification reads as 1. The rotation keeps its place as eighth item, so the empty
    // item between has to be counted.
    TElementoCaja b = TElementoCaja::De(read("CBar=10;10;60;25;Camp:Codigo;EAN13;;Girar+90"));
    EXPECT_DOUBLE_EQ(b.Magnificacion, 1);
    EXPECT_EQ(b.Valor, QStringLiteral("Camp:Codigo"));
    EXPECT_EQ(b.Rotacion, QStringLiteral("Girar+90"));
    b = TElementoCaja::De(read("CBar=10;10;60;25;123;Code39;2,5"));
    EXPECT_DOUBLE_EQ(b.Magnificacion, 2.5);

    // The items after the alignment are up to three formats and the language.
    TElementoValor v = TElementoValor::De(read("Camp=10;20;30;Importe;D;#,##0.00;-#,##0.00;Cero;EN"));
    EXPECT_EQ(v.Valor, QStringLiteral("Importe"));
    EXPECT_EQ(v.Formato, QStringLiteral("#,##0.00"));
    EXPECT_EQ(v.Formato2, QStringLiteral("-#,##0.00"));
    EXPECT_EQ(v.Formato3, QStringLiteral("Cero"));
    EXPECT_EQ(v.Idioma, QStringLiteral("EN"));
    // The same two items can be read in two ways. For a memo the fifth is the number of lines and
    // the sixth the alignment, where the line above has the alignment fifth and a format sixth;
    // both readings are filled in, and the caller uses the one that fits.
    v = TElementoValor::De(read("Camp=10;20;80;Observaciones;3;J"));
    EXPECT_EQ(v.MaximoLineas, 3);
    EXPECT_EQ(v.AlineacionMemo, QStringLiteral("J"));
    // ISum has a single item, so its name is taken from the first place instead of the fourth.
    EXPECT_EQ(TElementoValor::De(read("ISum=Importe")).Valor, QStringLiteral("Importe"));

    // A plain field name is reduced to simple letters: ñ becomes n and the hyphen goes. What
    // follows the comma is the item number.
    TReferenciaCampo c = TReferenciaCampo::De(QStringLiteral("Año-Fiscal,2"));
    EXPECT_EQ(c.Nombre, QStringLiteral("AnoFiscal"));
    EXPECT_EQ(c.NumeroItem, 2);
    EXPECT_FALSE(c.EsConexion);
    // Dots mark a field reached through a link. Such a reference is kept exactly as written,
    // accents included, in contrast to the plain name above.
    c = TReferenciaCampo::De(QStringLiteral("ARTICULO.prov.Descripción"));
    EXPECT_TRUE(c.EsConexion);
    EXPECT_EQ(c.Nombre, QStringLiteral("ARTICULO.prov.Descripción"));

    // An empty entry ends the list, so 65 is not reached, while an entry that is not a number is
    // only skipped.
    EXPECT_EQ(CodigosAsci(QStringLiteral("27,64,,65")), QList<int>({27, 64}));
    EXPECT_EQ(CodigosAsci(QStringLiteral("27,x,65")), QList<int>({27, 65}));
}

// --- Running lines ---------------------------------------------------------

TEST(PrintFormLanguage, ElementsGoToTheEngineUnderTheSectionRules)
{
    RecordingEnvironment env;
    TLenguajeImpreso l(&env);
    l.CargarImpreso(form(lines({"[CABECERA]", "Text=1;1;0;x"})));
    l.SepararSecciones();

    // No section flag is set yet, so the known keys go straight to the engine. "Nada" has an
    // unknown key and never reaches it.
    l.EjecutarInstruccion(QStringLiteral("Text=1;2;0;a;b"));
    l.EjecutarInstruccion(QStringLiteral("Nada=1;2"));
    l.EjecutarInstruccion(QStringLiteral("Font=Arial;10"));
    // While the body lines are being processed, Suma and ISum are held back but Camp goes through.
    // The same Suma is run again once the flag is off and then does arrive, which shows that the
    // flag, not the line, decides.
    l.EstaProcesandoLineas = true;
    l.EjecutarInstruccion(QStringLiteral("Suma=1;2;3;Importe"));
    l.EjecutarInstruccion(QStringLiteral("ISum=Importe"));
    l.EjecutarInstruccion(QStringLiteral("Camp=1;2;3;Importe"));
    l.EstaProcesandoLineas = false;
    l.EjecutarInstruccion(QStringLiteral("Suma=1;2;3;Importe"));
    EXPECT_EQ(l.Instruccion, QStringLiteral("Suma"));
    EXPECT_EQ(env.elements, QStringList({"Text:1|2|0|a|b", "Font:Arial|10", "Camp:1|2|3|Importe", "Suma:1|2|3|Importe"}));

    // Codes that fail draw nothing and the run goes on; other elements
    // report their own errors to the engine.
    EXPECT_NO_THROW(l.EjecutarInstruccion(QStringLiteral("QRCd=falla;1;2;3;x")));
    EXPECT_NO_THROW(l.EjecutarInstruccion(QStringLiteral("CBar=falla;1;2;3;x")));
    // The exception from the environment passes through unchanged, so a caller that runs drawing
    // elements has to be ready for it.
    EXPECT_THROW(l.EjecutarInstruccion(QStringLiteral("Graf=falla;1;2;3;x")), Exception);

    // The failing elements were recorded before they threw, so the list is emptied before the next
    // comparison.
    env.elements.clear();
    l.CargarImpreso(form(lines({"[SISTEMA]", "Font=Courier New;12", "Text=1;1;0;en sistema"}), QStringLiteral("A4"),
                         QStringLiteral("Texto")));
    // Drawing elements placed in the system section run during the split itself, without a call to
    // EjecutarInstruccion from the test.
    l.SepararSecciones();
    EXPECT_EQ(env.elements, QStringList({"Text:1|1|0|en sistema"}));  // no Font in Texto mode
}

struct SetupCase {
    const char* name;
    std::vector<const char*> sistema;
    double margenX, margenY, compresionX, compresionY;
    int altura, inicio, fin, finContinuo, lineasMax, lineasMaxContinuo;
};
std::ostream& operator<<(std::ostream& o, const SetupCase& c) { return o << c.name; }
class PageSetup : public ::testing::TestWithParam<SetupCase> {};

// Runs the system lines of each case on a fresh object and compares the full set of settings, so a
// line that changes a setting it should leave alone is noticed too.
TEST_P(PageSetup, StateAndLineLimits)
{
    ScopedFormatSettings spanish;
    const SetupCase& c = GetParam();
    QStringList text = {"[SISTEMA]"};
    for (const char* s : c.sistema)
        text.append(QString::fromUtf8(s));
    // Closes the system section, so the lines of the case are the only ones in it.
    text.append(QStringLiteral("[CABECERA]"));
    TLenguajeImpreso l;
    l.FinLineasContinuo = 9999;  // as the engine sets it at the start of a run
    l.CargarImpreso(form(text.join(QStringLiteral("\r\n"))));
    l.SepararSecciones();
    EXPECT_DOUBLE_EQ(l.MargenX, c.margenX);
    EXPECT_DOUBLE_EQ(l.MargenY, c.margenY);
    EXPECT_DOUBLE_EQ(l.CompresionX, c.compresionX);
    EXPECT_DOUBLE_EQ(l.CompresionY, c.compresionY);
    EXPECT_EQ(l.AlturaLinea, c.altura);
    EXPECT_EQ(l.InicioLineas, c.inicio);
    EXPECT_EQ(l.FinLineas, c.fin);
    EXPECT_EQ(l.FinLineasContinuo, c.finContinuo);
    // The limit is the distance from InicioLineas to the end, divided by the line height and cut
    // to a whole number: (200 - 90) / 5 = 22. The continuous limit uses FinLineasContinuo in the
    // same way: (260 - 90) / 5 = 34. An end of 9999 stands for no limit and is passed on as it is,
    // and without a line height the result is 0 instead of a division by zero.
    EXPECT_EQ(l.NumeroLineasMax, c.lineasMax);
    EXPECT_EQ(l.NumeroLineasMaxContinuo, c.lineasMaxContinuo);
}

// Whole numbers may have blanks around them or be hexadecimal, so "$10" is 16 and (16 - 0) / 5
// gives 3 lines; "4,5" is no whole number and reads as 0. A compression that is 0, unreadable or
// missing becomes 1, since positions are divided by it. Margins may be negative and accept a point
// as well as a comma. When a key is repeated, the last line wins.
INSTANTIATE_TEST_SUITE_P(
    Setup, PageSetup,
    ::testing::Values(
        SetupCase{"defaults", {}, 0, 0, 1, 1, 0, 0, 0, 9999, 0, 9999},
        SetupCase{"body", {"InicioLineas=100", "AlturaLinea=5", "FinLineas=250"}, 0, 0, 1, 1, 5, 100, 250, 9999, 30, 9999},
        SetupCase{"partial line", {"InicioLineas=100", "AlturaLinea=6", "FinLineas=250"}, 0, 0, 1, 1, 6, 100, 250, 9999, 25, 9999},
        SetupCase{"continuous", {"InicioLineas=90", "AlturaLinea=5", "FinLineas=200", "FinLineasContinuo=260"},
                  0, 0, 1, 1, 5, 90, 200, 260, 22, 34},
        SetupCase{"no page limit", {"InicioLineas=90", "AlturaLinea=5", "FinLineas=9999"}, 0, 0, 1, 1, 5, 90, 9999, 9999, 9999, 9999},
        SetupCase{"no line height", {"InicioLineas=90", "FinLineas=200"}, 0, 0, 1, 1, 0, 90, 200, 9999, 0, 9999},
        SetupCase{"margins", {"Margenes=2,5;-3"}, 2.5, -3, 1, 1, 0, 0, 0, 9999, 0, 9999},
        SetupCase{"margins with a point", {"Margenes=2.5;x"}, 2.5, 0, 1, 1, 0, 0, 0, 9999, 0, 9999},
        SetupCase{"compression", {"Compresion=0,5;0,75"}, 0, 0, 0.5, 0.75, 0, 0, 0, 9999, 0, 9999},
        SetupCase{"compression half given", {"Compresion=0,5"}, 0, 0, 0.5, 1, 0, 0, 0, 9999, 0, 9999},
        SetupCase{"compression 0", {"Compresion=0;abc"}, 0, 0, 1, 1, 0, 0, 0, 9999, 0, 9999},
        SetupCase{"integers", {"AlturaLinea= 5 ", "InicioLineas=4,5", "FinLineas=$10"}, 0, 0, 1, 1, 5, 0, 16, 9999, 3, 9999},
        SetupCase{"last line counts", {"AlturaLinea=5", "AlturaLinea=4", "FinLineas=40"}, 0, 0, 1, 1, 4, 0, 40, 9999, 10, 9999}));

// Margins start again at 0 with each form, but the start and the ends of the body stay until a
// form sets them. The limits are worked out again from the old range and the new height: (250 -
// 100) / 10 = 15 and (270 - 100) / 10 = 17.
TEST(PrintFormLanguage, LineSettingsCarryOverToTheNextFormOfTheRun)
{
    TLenguajeImpreso l;
    l.CargarImpreso(form(lines({"[SISTEMA]", "Margenes=5;5", "AlturaLinea=5", "InicioLineas=100", "FinLineas=250",
                                "FinLineasContinuo=270", "[LINEAS]"})));
    l.SepararSecciones();
    l.CargarImpreso(form(lines({"[SISTEMA]", "AlturaLinea=10", "[LINEAS]"})));
    l.SepararSecciones();
    EXPECT_EQ(l.MargenX, 0);
    EXPECT_EQ(l.InicioLineas, 100);
    EXPECT_EQ(l.FinLineas, 250);
    EXPECT_EQ(l.FinLineasContinuo, 270);
    EXPECT_EQ(l.NumeroLineasMax, 15);
    EXPECT_EQ(l.NumeroLineasMaxContinuo, 17);
}

TEST(PrintFormLanguage, LinksAnalysisGroupsAndKeysLookedUpByName)
{
    RecordingEnvironment env;
    TLenguajeImpreso l(&env);
    // The first Directiva stands before any header and must be ignored. The one in capitals counts
    // because this key is found whatever its case, and it wins over "segunda" because the first
    // match is taken.
    l.CargarImpreso(form(lines({"Directiva=fuera de toda sección", "[SISTEMA]", "Conexion=Articulo>CodigoArticulo",
                                "Conexion=Cliente.envio>CodigoCliente;\"01\"", "GrupoAnalisis3=ARTICULO,FAMILIA,Codigo",
                                "DIRECTIVA=Normas TicketBAI;x", "Directiva=segunda",
                                "DocumentosAdjuntos=Auto", "[PIE]", "ConexionDocumentosAdjuntos=PEDIDO>Serie;Numero",
                                "DocumentoModelo=/plantillas/carta.dotx"})));
    l.SepararSecciones();
    // Only the table name is translated, up to the first dot or the ">"; the alias ".envio" stays
    // as written. The items after it are joined with "|", since the line has already been parsed.
    EXPECT_EQ(l.ListaConexion, QStringList({"ARTICULO_R>CodigoArticulo", "CLIENTE_R.envio>CodigoCliente|\"01\""}));
    EXPECT_EQ(l.ListaGruposAnalisis, QStringList({"GrupoAnalisis3;ARTICULO,FAMILIA,Codigo"}));
    // Lookups by key give the text after "=" as it was written, with its semicolons, unlike the
    // parsed links above. They also search outside the system section, as the two values from
    // [PIE] show.
    EXPECT_EQ(l.Directiva(), QStringLiteral("Normas TicketBAI;x"));
    EXPECT_EQ(l.ValorClave(QStringLiteral("DocumentosAdjuntos")), QStringLiteral("Auto"));
    EXPECT_EQ(l.ValorClave(QStringLiteral("ConexionDocumentosAdjuntos")), QStringLiteral("PEDIDO>Serie;Numero"));
    EXPECT_EQ(l.ValorClave(QStringLiteral("DocumentoModelo")), QStringLiteral("/plantillas/carta.dotx"));
    EXPECT_EQ(l.ValorClave(QStringLiteral("Nada")), QString());

    // Links and groups belong to one form and are emptied for the next, unlike the line settings.
    l.CargarImpreso(form(lines({"[SISTEMA]"})));
    l.SepararSecciones();
    EXPECT_TRUE(l.ListaConexion.isEmpty());
    EXPECT_TRUE(l.ListaGruposAnalisis.isEmpty());
}

TEST(PrintFormLanguage, AlternativeDriverIsCopiedOrWarnedAbout)
{
    QTemporaryDir dir;
    const QString origen = dir.filePath(QStringLiteral("driver.ppd"));
    const QString destino = dir.filePath(QStringLiteral("activo.ppd"));
    {
        // The block closes both files before the copy, so their contents are on disk. The old
        // driver is longer than the new one, which would leave a visible tail if the copy did not
        // cut the file.
        QFile f(origen);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("nuevo");
        QFile g(destino);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write("viejo controlador");
    }
    RecordingEnvironment env;
    TLenguajeImpreso l(&env);
    l.CargarImpreso(form(QStringLiteral("[SISTEMA]\r\nDriverAlternativo=%1>%2").arg(origen, destino)));
    l.SepararSecciones();
    EXPECT_TRUE(env.warnings.isEmpty());
    QFile copia(destino);
    ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
    EXPECT_EQ(copia.readAll(), QByteArray("nuevo"));

    // The source does not exist. The failure is reported as a warning to the engine and does not
    // throw, so the form can still be processed.
    l.CargarImpreso(form(QStringLiteral("[SISTEMA]\r\nDriverAlternativo=%1>%2").arg(dir.filePath("falta.ppd"), destino)));
    l.SepararSecciones();
    EXPECT_EQ(env.warnings, QStringList({"¡Imposible copiar el Driver Alternativo!"}));

    // A driver copied onto another name of itself stays as it is.
    env.warnings.clear();
    // "./driver.ppd" is the same file under another path, so comparing the two texts would not
    // reveal it. Opening the target for writing would empty the source before it was read.
    l.CargarImpreso(form(QStringLiteral("[SISTEMA]\r\nDriverAlternativo=%1>%2").arg(origen, dir.filePath("./driver.ppd"))));
    l.SepararSecciones();
    EXPECT_TRUE(env.warnings.isEmpty());
    QFile mismo(origen);
    ASSERT_TRUE(mismo.open(QIODevice::ReadOnly));
    EXPECT_EQ(mismo.readAll(), QByteArray("nuevo"));
}

// --- Labels and coordinates ----------------------------------------------------

struct LabelCase {
    const char* name;
    const char* linea;
    const char* dispositivo;
    bool sinDialogo;
    std::vector<const char*> answers;
    // The position the sheet should start at, counted from 1, after all questions have been
    // answered.
    int posicion;
    std::vector<const char*> questions;
    std::vector<const char*> warnings;
};
std::ostream& operator<<(std::ostream& o, const LabelCase& c) { return o << c.name; }
class FirstLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(FirstLabel, PositionOnTheFirstSheet)
{
    const LabelCase& c = GetParam();
    RecordingEnvironment env;
    for (const char* a : c.answers)
        env.answers.append(QString::fromUtf8(a));
    TLenguajeImpreso l(&env);
    // These three must be set before the split, because the FormatoEtiqueta line is run there and
    // reads them. The position of 1 is both the default offered in the question and what remains
    // when no valid position is given.
    l.Dispositivo = QString::fromUtf8(c.dispositivo);
    l.SinDialogoImpresora = c.sinDialogo;
    l.PosicionContadorImpresosPorHoja = 1;
    l.CargarImpreso(form(QStringLiteral("[SISTEMA]\r\n") + QString::fromUtf8(c.linea)));
    l.SepararSecciones();
    EXPECT_EQ(l.PosicionContadorImpresosPorHoja, c.posicion);
    QStringList questions, warnings;
    for (const char* q : c.questions)
        questions.append(QString::fromUtf8(q));
    for (const char* w : c.warnings)
        warnings.append(QString::fromUtf8(w));
    EXPECT_EQ(env.questions, questions);
    EXPECT_EQ(env.warnings, warnings);
    // The counter is left one past the last place, 25 for a sheet of 24, whatever the first
    // position is.
    EXPECT_EQ(l.NumeroImpresosPorHoja, l.NumColumnasX * l.NumColumnasY);
    EXPECT_EQ(l.ContadorImpresosPorHoja, l.NumeroImpresosPorHoja + 1);
}

// The first of the two blanks ends the question itself; the second is added by
// RecordingEnvironment before the default.
const char* const kAsk = "Introduzca la posición de la primera etiqueta:  [1]";
// A sheet of 3 x 8 has 24 places, so 25 is refused with a warning. With the dialog the question
// follows, and an answer of 30 is refused and asked again until 7 fits; without it the position
// stays 1. A missing position is asked for, but "tres" is not, and on the device "Pantalla" the
// position 5 is not used. Column counts of 0 and "x" both read as 1, which leaves one place and
// makes position 2 too high.
INSTANTIATE_TEST_SUITE_P(
    Labels, FirstLabel,
    ::testing::Values(
        LabelCase{"given", "FormatoEtiqueta=3;8;70;37;3", "Impresora", false, {}, 3, {}, {}},
        LabelCase{"asked", "FormatoEtiqueta=3;8;70;37", "Impresora", false, {"5"}, 5, {kAsk}, {}},
        LabelCase{"not asked without dialog", "FormatoEtiqueta=3;8;70;37;", "Impresora", true, {}, 1, {}, {}},
        LabelCase{"beyond the sheet, asked again", "FormatoEtiqueta=3;8;70;37;25", "Impresora", false, {"30", "7"}, 7,
                  {kAsk, kAsk}, {"La posición no puede ser mayor que 24", "La posición no puede ser mayor que 24"}},
        LabelCase{"beyond the sheet without dialog", "FormatoEtiqueta=3;8;70;37;25", "Impresora", true, {}, 1, {},
                  {"La posición no puede ser mayor que 24"}},
        LabelCase{"question cancelled", "FormatoEtiqueta=3;8;70;37", "Impresora", false, {}, 1, {kAsk}, {}},
        LabelCase{"not a number", "FormatoEtiqueta=3;8;70;37;tres", "Impresora", false, {}, 1, {}, {}},
        LabelCase{"preview", "FormatoEtiqueta=3;8;70;37;5", "Pantalla", false, {}, 1, {}, {}},
        LabelCase{"zero columns read as one", "FormatoEtiqueta=0;x;70;37;2", "Impresora", false, {"1"}, 1, {kAsk},
                  {"La posición no puede ser mayor que 1"}}));

struct LabelPlace {
    int contador;
    // The corner of the label in millimetres, without margins and without the position inside the
    // label.
    double x, y;
};
std::ostream& operator<<(std::ostream& o, const LabelPlace& c) { return o << "label " << c.contador; }
class LabelPositions : public ::testing::TestWithParam<LabelPlace> {};

// Places are counted from 1, across first and then down. For label 20 the index is 19: 19 mod 3 =
// 1 gives x = 70, and 19 / 3 = 6 full rows give y = 6 x 37 = 222.
TEST_P(LabelPositions, ThreeAcrossEightDown)
{
    TLenguajeImpreso l;
    l.CargarImpreso(form(lines({"[SISTEMA]", "Margenes=2;4", "FormatoEtiqueta=3;8;70;37", "[CABECERA]"})));
    l.SepararSecciones();
    EXPECT_EQ(l.NumeroImpresosPorHoja, 24);
    // Set after the split, which leaves the counter past the end of the sheet.
    l.ContadorImpresosPorHoja = GetParam().contador;
    // 7 is the position 5 plus the margin of 2, and 14 below is 10 plus the margin of 4.
    EXPECT_DOUBLE_EQ(l.PosicionX(5), GetParam().x + 7);
    EXPECT_DOUBLE_EQ(l.PosicionY(10), GetParam().y + 14);
}

INSTANTIATE_TEST_SUITE_P(Labels, LabelPositions,
                         ::testing::Values(LabelPlace{1, 0, 0}, LabelPlace{2, 70, 0}, LabelPlace{3, 140, 0},
                                           LabelPlace{4, 0, 37}, LabelPlace{5, 70, 37}, LabelPlace{6, 140, 37},
                                           LabelPlace{20, 70, 222}, LabelPlace{24, 140, 259}));

TEST(PrintFormLanguage, LinePositionsInTheBodyAndTheFooters)
{
    TLenguajeImpreso l;
    l.CargarImpreso(form(lines({"[SISTEMA]", "Margenes=10;6", "Compresion=0,5;2", "InicioLineas=100", "AlturaLinea=5",
                                "FinLineas=250", "[LINEAS]"})));
    l.SepararSecciones();
    l.NumeroLinea = 3;
    // The margin is divided by the compression because the whole position is multiplied by it
    // later. That keeps the margin at its real size: PdfX(4) = 24 x 0.5 = 12, which is 4 x 0.5 +
    // 10.
    EXPECT_DOUBLE_EQ(l.PosicionX(4), 24);  // 4 + 10 / 0.5
    EXPECT_DOUBLE_EQ(l.PosicionY(2), 5);   // 2 + 6 / 2, outside the body
    l.EstaProcesandoLineas = true;
    EXPECT_DOUBLE_EQ(l.PosicionY(2), 115);  // + 100 + (3 - 1) x 5
    EXPECT_DOUBLE_EQ(l.PdfX(4), 12);
    EXPECT_DOUBLE_EQ(l.PdfY(2), 230);
    l.EstaProcesandoLineas = false;
    // With a fixed end of page a footer stands at its own place, so the offset of the lines is not
    // added.
    l.EstaProcesandoPie = true;
    EXPECT_DOUBLE_EQ(l.PosicionY(2), 5);

    // With no page limit the footers follow the last body line.
    l.FinLineas = 9999;
    EXPECT_DOUBLE_EQ(l.PosicionY(2), 115);
    // In Texto mode the footer follows PosYModoTexto instead of the line number: 2 + 3 + 40 = 45.
    l.EsModoTexto = true;
    l.PosYModoTexto = 40;
    EXPECT_DOUBLE_EQ(l.PosicionY(2), 45);
}

TEST(PrintFormLanguage, ScreenPrinterAndPdfUnits)
{
    TLenguajeImpreso l;
    l.CargarImpreso(form(lines({"[SISTEMA]", "Compresion=0,5;1", "[CABECERA]"})));
    l.SepararSecciones();
    // The page at 150 dots per inch, rounded to whole pixels: 210 / 25.4 x 150 = 1240.2. The
    // visual size has to be set before PantallaX or PantallaY can scale by it.
    l.PantallaVisualWidth = TLenguajeImpreso::PixelesPDF(150, l.PaginaWidth);
    l.PantallaVisualHeight = TLenguajeImpreso::PixelesPDF(150, l.PaginaHeight);
    EXPECT_EQ(l.PantallaVisualWidth, 1240);
    EXPECT_EQ(l.PantallaVisualHeight, 1754);
    EXPECT_EQ(l.PantallaX(20), 59);    // 1240 / 210 x 20 x 0.5 = 59.05
    EXPECT_EQ(l.PantallaY(20), 118);   // 1754 / 297 x 20 = 118.11
    l.AnchuraPaginaImpresora = 4960;
    l.LongitudPaginaImpresora = 7016;
    EXPECT_EQ(l.ImpresoraX(10), 118);  // 4960 / 210 x 10 x 0.5 = 118.10
    EXPECT_EQ(l.ImpresoraY(10), 236);  // 7016 / 297 x 10 = 236.23

    // Halves go to the even neighbour, as the platform rounds.
    l.CompresionX = 1;
    // A width of 210 pixels for 210 mm makes one pixel per millimetre, so the halves reach the
    // rounding unchanged.
    l.PantallaVisualWidth = 210;
    EXPECT_EQ(l.PantallaX(0.5), 0);
    EXPECT_EQ(l.PantallaX(1.5), 2);
    EXPECT_EQ(l.PantallaX(2.5), 2);

    // Texto mode: columns of 2.54 mm and lines of 25.4 / 6 mm; no compression.
    l.EsModoTexto = true;
    // A compression other than 1 is set on purpose, to show that Texto mode leaves it out.
    l.CompresionX = 0.5;
    l.PantallaVisualWidth = 1240;
    EXPECT_EQ(l.PantallaX(10), 150);   // 10 x 1240 / 210 x 2.54 = 149.98
    EXPECT_EQ(l.PantallaY(6), 150);    // 6 x 1754 / 297 x 25.4 / 6 = 150.01
    EXPECT_EQ(l.ImpresoraX(10), 600);  // 10 x 4960 / 210 x 2.54 = 599.92
    // Down the page the printer gets a line number in Texto mode, not dots: 12.5 is only rounded,
    // to the even 12, and the page length plays no part.
    EXPECT_EQ(l.ImpresoraY(12.5), 12);
}

}  // namespace
