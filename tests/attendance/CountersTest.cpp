// The counters of a day and their formula language: the language alone,
// whatever is typed into it, and the listing of a day on both backends.
#include "tests/attendance/ReckoningFixture.h"

#include "attendance/FormulasContadores.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Numbers.h"

#include <random>

namespace {

using namespace attendancetest;

// Unset counters are 0. Counter 203 is the one reached as I3, because In reads position 200 + n,
// and 999 is the last position of the array.
TArrayContadores Valores()
{
    TArrayContadores c{};
    c[100] = 8;
    c[101] = 8.5;
    c[104] = 9.5;
    c[105] = 1.5;
    c[1] = 1;
    c[203] = 1.25;
    c[999] = 7;
    return c;
}

TEST(CounterFormulas, ArithmeticIsReadFromLeftToRight)
{
    const TArrayContadores c = Valores();
    // There is no precedence: 2+3*4 is (2+3)*4 = 20. The letter x multiplies, a division by zero
    // gives 0, a trailing operator is ignored and a comma may mark the decimals. A surplus C
    // inside a reference is skipped, so C1C00 reads C100, while a lower-case c is no reference.
    struct Case {
        const char* formula;
        double esperado;
    } casos[] = {
        {"C101-C100", 0.5}, {"2+3*4", 20},   {"C104x2", 19},  {"C104/0", 0},  {"I3", 1.25},   {"I4", 0},
        {"C999", 7},        {"I799", 7},     {"CC1C", 1},     {"C1C00", 8},     {"Cx", 0},      {"c101+1", 1},
        {"2+c101", 4},      {"", 0},         {"5-", 5},       {"10/4", 2.5},  {"1\r\n2+3", 5}, {"2 +3", 5},
        {"0-0,2", -0.2},
    };
    for (const Case& k : casos)
        EXPECT_NEAR(TMDPresencia::ProcesarExpresion(k.formula, c), k.esperado, 1e-9) << k.formula;
}

TEST(CounterFormulas, ConditionsSplitAtYThenOThenTheComparison)
{
    TArrayContadores c = Valores();
    // O binds tighter than Y, the reverse of the usual order. With C1 = 1 and C2 = C3 = 0, "C1=1
    // OR C2=1 AND C3=1" is (true or false) and false, hence false. Text without a comparison is
    // false as well.
    struct Case {
        const char* condicion;
        bool esperado;
    } casos[] = {
        {"C101>=8 AND C105>0", true}, {"C101>=9 AND C105>0", false}, {"C101>=8 Y C105<0", false},
        {"C1=1 OR C2=1 AND C3=1", false}, {"C2=1 OR C1=1", true},     {"C101<>8", true},
        {"C101", false},              {"C100<=8", true},             {"C100<8", false},
        {"C1=1 Y C2=0 Y C3=5", true}, {"C100=8", true},              {"C100>7", true},
    };
    for (const Case& k : casos)
        EXPECT_EQ(TMDPresencia::EvaluarExpresion(k.condicion, c), k.esperado) << k.condicion;
    c[3] = 1;
    EXPECT_TRUE(TMDPresencia::EvaluarExpresion("C1=1 OR C2=1 AND C3=1", c)) << "(C1=1 or C2=1) and C3=1";
    // C3 alone is not enough: now both sides of the OR fail.
    c[1] = 0;
    EXPECT_FALSE(TMDPresencia::EvaluarExpresion("C1=1 OR C2=1 AND C3=1", c));
}

TEST(CounterFormulas, AReferenceOutsideTheCountersIsAClearError)
{
    const TArrayContadores c = Valores();
    // I800 would be position 200 + 800 = 1000, one past the end, which makes I799 the highest. The
    // numbers of many digits must be refused too instead of wrapping round to a valid index.
    for (const char* f : {"C1000", "1+C1000", "I800", "C99999999999", "I99999999999999999999", "C101>=8 AND C2000>1"}) {
        try {
            // A bare reference becomes a comparison with 0; the entry that already contains one is
            // evaluated as it stands.
            TMDPresencia::EvaluarExpresion(QString(f).contains('>') ? f : QString(f) + "=0", c);
            ADD_FAILURE() << f << " was accepted";
        } catch (const EConvertError& e) {
            EXPECT_TRUE(e.Message.contains("fórmula")) << e.Message.toStdString();
        }
    }
    // A counter code has to be a whole number from 0 to 999: empty text is refused, while blanks
    // around the number are ignored.
    EXPECT_THROW(formulas::IndiceContador("1000", "CONTADOR.Codigo"), EConvertError);
    EXPECT_THROW(formulas::IndiceContador("-1", "CONTADOR.Codigo"), EConvertError);
    EXPECT_THROW(formulas::IndiceContador("", "lista"), EConvertError);
    EXPECT_EQ(formulas::IndiceContador(" 999", "lista"), 999);
}

// Arbitrary input: random bytes and tokens of the language, and long runs of
// them. Nothing but the conversion error may come out, and the evaluator
// must not hang (the test's time-out would tell).
TEST(CounterFormulas, AnyTypedTextEvaluatesOrFailsCleanly)
{
    const TArrayContadores c = Valores();
    // The fixed seed gives the same texts in each run, so a failure can be repeated.
    std::mt19937 rng(20261213);
    const QStringList fichas = {"C",  "I",   "x",  "+",  "-",   "*",  "/",  "=",    "<",    ">",  "<=", ">=", "<>",
                                "Y",  "O",   "AND", "OR", " ",   "0",  "9",  "999",  "1e308", ",",  ".",  "\r\n",
                                "C1", "I799", "C0", "(", "NaN", "INF", "99999999999999999999", "\xE9"};
    // Only EConvertError is swallowed; another exception would leave the function and fail the
    // test.
    auto prueba = [&](const QString& texto) {
        try {
            TMDPresencia::ProcesarExpresion(texto, c);
        } catch (const EConvertError&) {
        }
        try {
            TMDPresencia::EvaluarExpresion(texto, c);
        } catch (const EConvertError&) {
        }
    };
    for (int i = 0; i < 3000; ++i) {
        QString texto;
        const int n = int(rng() % 40);
        for (int k = 0; k < n; ++k) {
            if (rng() % 3 == 0)
                texto += QChar(char16_t(rng() % 0x300));
            else
                texto += fichas[int(rng() % fichas.size())];
        }
        prueba(texto);
    }
    // Long inputs stay linear: 200,000 characters of each kind.
    prueba(QString("C1+").repeated(70000));
    // These runs break into about 100,000 pieces at the Y or the O, which a recursion per piece
    // would turn into an equally deep stack.
    prueba(QString("1Y").repeated(100000));
    prueba(QString("O=").repeated(100000));
    prueba(QString("x").repeated(200000));
    prueba(QString("C").repeated(200000) + "1");
    EXPECT_DOUBLE_EQ(TMDPresencia::ProcesarExpresion(QString("1+").repeated(100000) + "1", c), 100001);
}

class CountersTest : public ReckoningTest {
protected:
    void contador(int codigo, const QString& tipo, const QString& formula, const QString& horarios, double minimo,
                  const QString& etiqueta)
    {
        run(QString("INSERT INTO CONTADOR (Codigo, Tipo, Formula, HorariosAplicables, TiempoMinimo, DescripcionAbreviada) "
                    "VALUES (%1, '%2', '%3', '%4', %5, '%6')")
                .arg(codigo).arg(tipo, formula, horarios).arg(minimo).arg(etiqueta));
    }
    // A day: shift 8 hours, present 08:00-16:30, absent (incidence 3) 07:00-08:00.
    void dia()
    {
        horario({.numero = 1, .i1 = H(7), .f1 = H(16), .horas = 8});
        operario(1, 1);
        calendario(1, d, 1);
        incidencia(3, "SI", 100);
        marcaje(1, d, H(7), "Incidencia", 1, 3);
        marcaje(1, d, H(8), "Entrada", 1);
        marcaje(1, d, H(16, 30), "Salida", 1);
        // Block 4 covers 08:00 to 12:00, wholly inside the presence, so its four hours go to
        // counters 20 and 21, and 22 and 23 are for absence. The second band has block 0, which
        // has no LBLOQUE lines and feeds no counter.
        run(QString("INSERT INTO FRANJAHO (NumeroHorario, DesdeHora, HastaHora, NumeroBloque) VALUES (1, %1, %2, 4)").arg(Lit(H(8)), Lit(H(12))));
        run(QString("INSERT INTO FRANJAHO (NumeroHorario, DesdeHora, HastaHora, NumeroBloque) VALUES (1, %1, %2, 0)").arg(Lit(H(12)), Lit(H(14))));
        run("INSERT INTO LBLOQUE (CodigoBloque, ContadorPresencia, ContadorAusencia) VALUES (4, 20, 22)");
        run("INSERT INTO LBLOQUE (CodigoBloque, ContadorPresencia, ContadorAusencia) VALUES (4, 21, 23)");
        contador(30, "Calculado", "C101-C100", "", 0, "Dif");
        // Counter 31 applies to schedule 1 and gives 4 * 2 = 8, above its minimum of 0.25. Counter
        // 32 gives -0.2, which is under the same minimum and becomes 0.
        contador(31, "Calculado", "C20x2", "1", 0.25, "Banda");
        contador(32, "Calculado", dec("0-0.2"), "", 0.25, "Poco");
        contador(33, "Condicional", "C101>=8 AND C105>0", "", 0, "Extra");
        contador(34, "Calculado", "I3", "2, 1", 0, "Otro");
        contador(35, "Calculado", dec("2.5"), "", 0, "Noct");
        contador(36, "Condicional", "C30>1", "", 0, "Mas");
    }
    // Formulas and listings use the decimal separator in force, so the texts are adapted instead
    // of assuming a point.
    QString dec(const QString& t) { return QString(t).replace('.', FormatSettings().DecimalSeparator); }
    const TDateTime d = Fec(10);
};

TEST_P(CountersTest, TheCountersOfADay)
{
    dia();
    TArrayContadores c;
    // The array starts full of fives so that a counter that was not reset would show.
    c.fill(5);
    EXPECT_EQ(md->VerListaContadores(1, d, "", c), "");
    EXPECT_TRUE(std::all_of(c.begin(), c.end(), [](double v) { return v == 0; })) << "reset even without a list";

    param("ListaContadores = '35,30,33,31,20,999'");
    const QString lista = md->VerListaContadores(1, d, "", c);
    // The lines follow the order of the parameter and not the counter numbers. Counters 20 and 999
    // have no definition, so their label is empty but the value is still listed.
    EXPECT_EQ(lista, dec("Noct: 2.50\r\nDif: 0.50\r\nExtra: 1.00\r\nBanda: 8.00\r\n: 4.00\r\n: 0.00\r\n"));
    EXPECT_DOUBLE_EQ(c[100], 8);
    EXPECT_DOUBLE_EQ(c[101], 8.5);
    EXPECT_DOUBLE_EQ(c[102], 1);
    EXPECT_DOUBLE_EQ(c[103], 0);
    // Incidence 3 lands in 200 + 3. Its hour and the 8.5 present make the 9.5 of counter 104, 1.5
    // more than the shift's 8.
    EXPECT_DOUBLE_EQ(c[203], 1);
    EXPECT_DOUBLE_EQ(c[104], 9.5);
    EXPECT_DOUBLE_EQ(c[105], 1.5);
    EXPECT_DOUBLE_EQ(c[20], 4) << "the band's presence fed to its block";
    EXPECT_DOUBLE_EQ(c[21], 4);
    EXPECT_DOUBLE_EQ(c[22], 0) << "absence hours of a band are 0";
    EXPECT_DOUBLE_EQ(c[32], 0) << "below the minimum time";
    EXPECT_DOUBLE_EQ(c[34], 0) << "\" 1\" is no item of the list";
    // Counter 36 asks for C30>1, and C30 is 8.5 - 8 = 0.5.
    EXPECT_DOUBLE_EQ(c[36], 0) << "conditions see the calculated counters";

    const QString todos = md->VerListaContadores(1, d, "todos", c);
    // One line for each of the seven definitions, 30 to 36, zeros included; the word is accepted
    // in either case.
    EXPECT_EQ(todos.count("\r\n"), 7);
    EXPECT_TRUE(todos.contains(dec("Poco: 0.00\r\n")));
    EXPECT_EQ(md->VerListaContadores(1, d, "TODOS", c), todos);

    // Definitions and lists that name no counter of the array.
    EXPECT_THROW(md->VerListaContadores(1, d, "ALGUNOS", c), EConvertError);
    param("ListaContadores = '30,1000'");
    EXPECT_THROW(md->VerListaContadores(1, d, "", c), EConvertError);
    // The trailing comma leaves an empty item, which is refused rather than skipped.
    param("ListaContadores = '30,'");
    EXPECT_THROW(md->VerListaContadores(1, d, "", c), EConvertError);
    contador(1000, "Calculado", "1", "", 0, "Fuera");
    EXPECT_THROW(md->VerListaContadores(1, d, "TODOS", c), EConvertError);
    // The definition numbered 1000 has to go first, or it could be the one that raises the next
    // error.
    run("DELETE FROM CONTADOR WHERE Codigo = 1000");
    contador(40, "Calculado", "I900", "", 0, "Mal");
    try {
        md->CalculaContadores(1, d, 1, c);
        ADD_FAILURE() << "I900 was accepted";
    } catch (const EConvertError& e) {
        EXPECT_TRUE(e.Message.contains("I900")) << e.Message.toStdString();
    }
}

TEST_P(CountersTest, ComputingWithoutAScheduleTakesTheDaysOwn)
{
    dia();
    TArrayContadores c{};
    // The two inputs are set by hand because CalculaContadores works on the values it is given:
    // C30 is 9 - 8 = 1.
    c[101] = 9;
    c[100] = 8;
    md->CalculaContadores(1, d, 0, c);
    EXPECT_DOUBLE_EQ(c[30], 1);
    EXPECT_DOUBLE_EQ(c[20], 4) << "schedule 1 from the calendar, its bands";
    EXPECT_DOUBLE_EQ(c[36], 0) << "\"C30>1\" is false for 1";
    c[101] = 9.5;
    md->CalculaContadores(1, d, 1, c);
    EXPECT_DOUBLE_EQ(c[36], 1);
    // The array is not reset between the two calls, unlike in VerListaContadores, so the band's 4
    // hours are added to the 4 already there. A caller that wants fresh totals must clear it
    // first.
    EXPECT_DOUBLE_EQ(c[20], 8) << "bands add to what the counter holds";
}

VOSKELT_DATAMODULE_BACKENDS(CountersTest);

}  // namespace
