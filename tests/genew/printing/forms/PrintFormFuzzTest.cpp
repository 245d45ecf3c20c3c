// Random print forms, built from the language's own words and from noise,
// run through loading, splitting, every line and the coordinate model: no
// crash, no hang, whatever the text. Bounded by an iteration count so that it
// runs as an ordinary test; VOSKELT_FUZZ_ITERATIONS and VOSKELT_FUZZ_SEED
// run it longer or elsewhere.
#include "genew/printing/forms/TLenguajeImpreso.h"
#include "tests/genew/printing/forms/LecturaImpreso.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>

namespace {

// Answers questions at random, but gives up after a few so that a form whose
// label position never fits cannot keep the test asking.
class RandomEnvironment : public TEntornoImpreso {
public:
    // Shares the test's generator instead of owning one, so answers and forms come from a single
    // sequence and one seed repeats the whole run. The generator must outlive this object.
    explicit RandomEnvironment(QRandomGenerator& rng) : m_rng(rng) {}
    void Advertencia(const QString&) override { ++warnings; }
    bool Preguntar(const QString&, QString& respuesta) override
    {
        // Questions are counted per form, as the test sets the counter to zero before each load.
        // Passing 1000 is reported as a failure but does not stop the loop by itself; the refusals
        // below do that.
        if (++questions > 1000)
            ADD_FAILURE() << "the label question keeps coming back";
        // Questions 4, 8, 12 and so on are refused, so a caller that stops on a refusal asks at
        // most four times in a row.
        if (questions % 4 == 0)
            return false;
        // The upper bound is exclusive: answers run from -5 to 59, which covers negative
        // positions, zero and positions beyond a small sheet of labels.
        respuesta = QString::number(static_cast<int>(m_rng.bounded(-5, 60)));
        return true;
    }
    bool CopiarArchivo(const QString&, const QString&) override { return false; }  // no files touched
    void EjecutarElemento(const TInstruccion& i) override
    {
        // The values read are thrown away; reading them without a crash is the whole check.
        LeerElemento(i);
        ++elements;
    }
    // warnings and elements add up over the whole run, while questions starts again with each
    // form.
    int warnings = 0, questions = 0, elements = 0;

private:
    QRandomGenerator& m_rng;
};

// The last three are near misses: a trailing space, lower case and a missing bracket.
const char* const kHeaders[] = {"[SISTEMA]", "[CABECERA]", "[LINEAS]", "[PIESUMAYSIGUE]", "[PIE]", "[PIEPAGINA]",
                                 "[PIE] ", "[lineas]", "[SISTEMA"};
// Besides real keys there are a numbered one at 0, 1 and 99, a lower-case one, an empty one and
// one behind comment slashes.
const char* const kKeys[] = {
    "Margenes", "FormatoEtiqueta", "Compresion", "AlturaLinea", "InicioLineas", "FinLineas", "FinLineasContinuo",
    "DriverAlternativo", "Conexion", "GrupoAnalisis1", "GrupoAnalisis99", "GrupoAnalisis0", "Text", "Vari", "Rect",
    "Line", "Font", "Graf", "CBar", "DMtx", "QRCd", "Asci", "Camp", "Expr", "Conc", "Suma", "ISum", "Directiva",
    "DocumentosAdjuntos", "text", "", "// Text"};
// Mixes plausible values with the limits of int, numbers too large for it, "nan" and "inf", both
// decimal signs, hexadecimal forms, separators inside an item, and characters outside Latin-1.
const char* const kItems[] = {
    "9999", "0", "-1", "1", "3", "8", "25", "2147483647", "-2147483648", "99999999999", "1e308", "-1e308", "nan",
    "inf", "0,5", "2.5", "$7FFFFFFF", "0x10", "", "", "a|b", "x=y", "A>B", "T.l>C|\"1\"", "\"", "<N><R>Hola",
    "ÿ", "Año-Fiscal,2", "Negrita,Italica", "Puntos", "Ninguno", "Solido", "27,64,,65", "Apaisado", "€",
    "\xF0\x9F\x98\x80", " ", "\t"};

template <size_t N>
QString pick(QRandomGenerator& rng, const char* const (&words)[N])
{
    // N is deduced from the array, so adding a word to a list needs no other change. The words are
    // decoded as UTF-8 because some of them are not ASCII.
    return QString::fromUtf8(words[rng.bounded(static_cast<quint32>(N))]);
}

QString noise(QRandomGenerator& rng, int maxLength)
{
    // Any UTF-16 code unit, lone surrogates included, and the separators.
    QString s;
    // bounded excludes its upper limit, hence the + 1: with maxLength 6 the length runs from 0 to
    // 6.
    const int n = static_cast<int>(rng.bounded(0, maxLength + 1));
    for (int i = 0; i < n; ++i) {
        // One character in four is any code unit, one in four lies below 256, and the remaining
        // half are separators, which do the most to upset the splitting of items.
        switch (rng.bounded(4)) {
        case 0:
            s.append(QChar(static_cast<char16_t>(rng.bounded(0, 0x10000))));
            break;
        case 1:
            s.append(QChar(static_cast<char16_t>(rng.bounded(0, 256))));
            break;
        default:
            // The string has eight characters, so the index 0 to 7 never reaches its terminator.
            // Changing the set means changing the 8 too.
            s.append(QLatin1Char(";|=>.,\"<"[rng.bounded(8)]));
            break;
        }
    }
    return s;
}

QString randomLine(QRandomGenerator& rng)
{
    // Out of ten lines, on average two are headers, six are a key with items and two are plain
    // noise.
    const quint32 kind = rng.bounded(10);
    if (kind < 2)
        return pick(rng, kHeaders);
    if (kind < 8) {
        QStringList items;
        // From 0 to 12 items. With none the line is just the key and "=", and 12 is more than the
        // four or so that a simple element reads.
        const int n = static_cast<int>(rng.bounded(0, 13));
        for (int i = 0; i < n; ++i)
            items.append(rng.bounded(6) == 0 ? noise(rng, 6) : pick(rng, kItems));
        return pick(rng, kKeys) + QLatin1Char('=') + items.join(QLatin1Char(';'));
    }
    return noise(rng, 40);
}

QString randomForm(QRandomGenerator& rng)
{
    // "\r\n" is listed three times to make it the usual break, at three in five, with lone "\n"
    // and "\r" mixed into the same form.
    static const char* const breaks[] = {"\r\n", "\r\n", "\r\n", "\n", "\r"};
    QString s;
    // Zero lines is possible and gives an empty form, which has to load as well.
    const int lines = static_cast<int>(rng.bounded(0, 40));
    for (int i = 0; i < lines; ++i) {
        if (i > 0)
            s.append(pick(rng, breaks));
        s.append(randomLine(rng));
    }
    return s;
}

QString randomFormat(QRandomGenerator& rng)
{
    // Known sizes stand beside a zero one, a negative one, one with no numbers, and one whose
    // sides are the largest int, where arithmetic on them could overflow.
    static const char* const formats[] = {"A4", "A4-Apaisado", "A5", "A5-Apaisado", "297x210", "0x0", "-5x-7",
                                          "x-Apaisado", "2147483647x2147483647-Apaisado", "Sin Formato", "", "x"};
    if (rng.bounded(4) == 0)
        return randomForm(rng).left(20);
    return QString::fromLatin1(formats[rng.bounded(static_cast<quint32>(std::size(formats)))]);
}

double randomValue(QRandomGenerator& rng)
{
    static const double values[] = {0, 1, -1, 0.5, 1e9, -1e9, 1e300, std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::infinity()};
    if (rng.bounded(2) == 0)
        return values[rng.bounded(static_cast<quint32>(std::size(values)))];
    // Spreads ordinary values from -500 to just under 500; the other half of the calls return an
    // extreme, NaN or infinity.
    return (rng.generateDouble() - 0.5) * 1000;
}

TEST(PrintFormFuzz, AnyTextLoadsAndRunsWithoutCrashOrHang)
{
    // A variable that is set but not a number reads as 0. The loop then does not run, and the
    // closing EXPECT_GT checks fail because 0 is not greater than 0.
    const int iterations = qEnvironmentVariableIsSet("VOSKELT_FUZZ_ITERATIONS")
                               ? qEnvironmentVariableIntValue("VOSKELT_FUZZ_ITERATIONS")
                               : 20000;
    const quint32 seed = qEnvironmentVariableIsSet("VOSKELT_FUZZ_SEED")
                             ? static_cast<quint32>(qEnvironmentVariableIntValue("VOSKELT_FUZZ_SEED"))
                             : 20240611u;
    QRandomGenerator rng(seed);
    RandomEnvironment env(rng);
    // One interpreter serves every iteration, so each form meets whatever the previous one left
    // behind. A failure at iteration n may depend on that, and is repeated by running the same
    // seed from the start.
    TLenguajeImpreso l(&env);
    int totalQuestions = 0;
    for (int n = 0; n < iterations; ++n) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", iteration " << n);
        TRegistroImpreso r;
        r.Modo = rng.bounded(3) == 0 ? QStringLiteral("Texto") : QStringLiteral("Grafico");
        r.Formato = randomFormat(rng);
        r.Instrucciones = randomForm(rng);
        l.Dispositivo = rng.bounded(2) == 0 ? QStringLiteral("Impresora") : QStringLiteral("Pantalla");
        l.SinDialogoImpresora = rng.bounded(2) == 0;
        if (rng.bounded(5) == 0)
            l.FinLineasContinuo = 9999;
        env.questions = 0;

        l.CargarImpreso(r);
        l.SepararSecciones();
        // Whatever the form says, there is at least one column each way and the first label
        // position is 1. ASSERT stops the run at the first form that breaks this.
        ASSERT_GE(l.NumColumnasX, 1);
        ASSERT_GE(l.NumColumnasY, 1);
        ASSERT_GE(l.PosicionContadorImpresosPorHoja, 1);
        const bool etiquetas = std::any_of(l.InstrucSis.begin(), l.InstrucSis.end(), [](const QString& s) {
            return s.startsWith(QLatin1String("FormatoEtiqueta="));
        });
        // The upper limit is checked only for labels sent to the printer. For a form without
        // "FormatoEtiqueta=" or for the screen, nothing is claimed about it.
        if (l.Dispositivo == QLatin1String("Impresora") && etiquetas) {
            ASSERT_LE(l.PosicionContadorImpresosPorHoja, l.NumeroImpresosPorHoja);
        }
        (void)l.Directiva();
        (void)l.ValorClave(QStringLiteral("DocumentosAdjuntos"));

        // The lower bound is included, so a page or screen of width or height 0 also reaches the
        // coordinate model.
        l.PantallaVisualWidth = static_cast<int>(rng.bounded(0, 5000));
        l.PantallaVisualHeight = static_cast<int>(rng.bounded(0, 5000));
        l.AnchuraPaginaImpresora = static_cast<int>(rng.bounded(0, 10000));
        l.LongitudPaginaImpresora = static_cast<int>(rng.bounded(0, 10000));
        for (const QStringList* section : {&l.InstrucCab, &l.InstrucLin, &l.InstrucPieSumaYSigue, &l.InstrucPie,
                                           &l.InstrucPiePag}) {
            // Sets the flags to match the section: lines only for InstrucLin, footer for the three
            // kinds of footer, and neither for the header.
            l.EstaProcesandoLineas = section == &l.InstrucLin;
            l.EstaProcesandoPie = !l.EstaProcesandoLineas && section != &l.InstrucCab;
            l.NumeroLinea = static_cast<int>(rng.bounded(0, 100));
            l.ContadorImpresosPorHoja = static_cast<int>(rng.bounded(0, 100));
            l.PosYModoTexto = static_cast<int>(rng.bounded(0, 100));
            for (const QString& line : *section) {
                const TInstruccion i = l.EjecutarInstruccion(line);
                (void)i.Decimal(static_cast<int>(rng.bounded(0, 12)));
                (void)i.Entero(static_cast<int>(rng.bounded(0, 12)));
            }
            const double v = randomValue(rng);
            PreguntarPosiciones(l, v);
        }
        // A single random line, with or without the form's substitute.
        (void)l.EjecutarInstruccion(randomLine(rng));
        // Added up here because the per-form counter is cleared at the start of the next
        // iteration.
        totalQuestions += env.questions;
    }
    // The generator must keep reaching the interesting paths.
    EXPECT_GT(env.elements, iterations / 2);
    // With the default 20000 iterations this asks for more than 200 warnings, and the check above
    // for more than 10000 elements. If a change to the word lists makes most forms useless, these
    // fail instead of the test passing idly.
    EXPECT_GT(env.warnings, iterations / 100);
    EXPECT_GT(totalQuestions, iterations / 100);
    std::printf("elements %d, warnings %d, label questions %d\n", env.elements, env.warnings, totalQuestions);
}

}  // namespace
