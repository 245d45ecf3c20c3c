// What the attendance readers get back from the database: texts holding "|",
// line breaks, quotes and accents come back whole, and a statement that
// fails is seen instead of being read as no row; on both backends.
#include "tests/attendance/ReckoningFixture.h"

#include "attendance/CalendarioAnual.h"
#include "components/QZLDatabase.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <functional>

namespace {

using namespace attendancetest;

// Texts as users type them into descriptions, names and labels (at most 20
// characters, the narrowest of the columns they go into).
const char* const kTextos[] = {
    "Paro | Avería", "línea 1\r\nlínea 2", "O'Brien \"jefe\"", "Ñandú àèìòü ç", "|\r\n|'\"|", "",
};

class ReadersTest : public ReckoningTest {
protected:
    db::Connection& c() { return *form().Database->Handle(); }
    // Takes a column away behind the program's back: every statement that
    // names it fails from then on.
    void quitarColumna(const QString& tabla, const QString& columna)
    {
        const QString base = form().Database->DatabaseName();
        if (GetParam().backend == Backend::SQLite)
            c().execNative("ALTER TABLE \"" + base + "\"." + tabla + " DROP COLUMN " + columna, {});
        else
            c().execNative("ALTER TABLE \"" + base.toLower() + "\"." + tabla.toLower() + " DROP COLUMN " + columna.toLower(), {});
    }
    QString dec(const QString& t) { return QString(t).replace('.', FormatSettings().DecimalSeparator); }
    const TDateTime d = Fec(10);
};

TEST_P(ReadersTest, IncidenceDescriptionsAndCounterLabelsComeBackWhole)
{
    run("SELECT COUNT(*) FROM INCIDENC");
    run("SELECT COUNT(*) FROM CONTADOR");
    int n = 0;
    for (const char* texto : kTextos) {
        ++n;
        c().exec("INSERT INTO INCIDENC (Codigo, Descripcion, Imputable, HorasMaximoAno) VALUES (?, ?, 'NO', 12.5)",
                 {n, QString::fromUtf8(texto)});
        c().exec("INSERT INTO CONTADOR (Codigo, Tipo, Formula, HorariosAplicables, TiempoMinimo, DescripcionAbreviada) "
                 "VALUES (?, 'Calculado', ?, '', 0, ?)",
                 {50 + n, QString::number(n), QString::fromUtf8(texto)});
    }
    n = 0;
    for (const char* texto : kTextos) {
        ++n;
        int codigo = 0;
        QString descripcion, tipo;
        bool imputable = true;
        double horas = 0, maximo = 0;
        md->DesencadenaListaIncidencias(QString("%1;2;Parada").arg(n), codigo, descripcion, imputable, tipo, horas, maximo);
        EXPECT_EQ(descripcion, QString::fromUtf8(texto)) << n;
        EXPECT_FALSE(imputable) << n;
        EXPECT_DOUBLE_EQ(maximo, 12.5) << n;
        EXPECT_EQ(tipo, "Parada");
    }
    // The listing of the counters: one "label: value" line each.
    TArrayContadores contadores;
    const QString lista = md->VerListaContadores(1, d, "TODOS", contadores);
    n = 0;
    for (const char* texto : kTextos) {
        ++n;
        EXPECT_TRUE(lista.contains(QString::fromUtf8(texto) + dec(QString(": %1.00\r\n").arg(n)))) << n << "\n" << s(lista);
        EXPECT_DOUBLE_EQ(contadores[50 + n], n);
    }
}

TEST_P(ReadersTest, AScheduleTypeWithASeparatorDoesNotShiftItsTimes)
{
    // The schedule's type comes before its periods in the same row.
    horario({.numero = 2, .tipo = "Fijo|08", .i1 = H(8), .f1 = H(13)});
    EXPECT_DOUBLE_EQ(md->AplicarToleranciaEntrada(2, H(8, 5), 0.1), 8.0);
    horario({.numero = 3, .tipo = "Variable", .i1 = H(8), .f1 = H(13)});
    EXPECT_NEAR(md->AplicarToleranciaEntrada(3, H(8, 5), 0.1), 8 + 5 / 60.0, 1e-9);
}

// Each case runs once as the data stand, then with a column of its statement
// gone: the failure reaches the caller. Before, each of them read the failure
// as "no row" and answered 0, no schedule or no statistics.
TEST_P(ReadersTest, AFailingStatementIsSeenWhereItUsedToReadAsNoRow)
{
    horario({.numero = 1, .i1 = H(8), .f1 = H(16), .horas = 8});
    operario(1, 1);
    calendario(1, d, 1);
    calenope(1, d, 1);
    incidencia(3, "SI", 100);
    marcaje(1, d, H(7), "Incidencia", 1, 3);
    marcaje(1, d, H(8), "Entrada", 1);
    marcaje(1, d, H(16), "Salida", 1);
    run("INSERT INTO CONTADOR (Codigo, Tipo, Formula, HorariosAplicables, TiempoMinimo, DescripcionAbreviada) "
        "VALUES (30, 'Calculado', '2', '', 0, 'Dos')");
    run("INSERT INTO CALEANIO (CodigoCalendario, Ejercicio, HorasVacaciones) VALUES (1, 2026, 40)");
    TArrayContadores contadores{};
    const struct {
        const char *tabla, *columna;
        std::function<void()> llamada;
    } casos[] = {
        {"CALEANIO", "HorasVacaciones", [] { EXPECT_DOUBLE_EQ(calendario::LeerHorasVacaciones(1, 2026), 40); }},
        {"CONTADOR", "TiempoMinimo", [&] {
             md->CalculaContadores(1, d, 1, contadores);
             EXPECT_DOUBLE_EQ(contadores[30], 2);
         }},
        {"INCIDENC", "Imputable", [&] {
             md->InicializarCalculoEstadistico(1, 1, d, 0);
             EXPECT_TRUE(md->CalculoInicializado);
             md->FinalizarCalculoEstadistico();
         }},
        {"MARCAJE", "NumeroHorario", [&] { EXPECT_DOUBLE_EQ(md->CalculaHorasIncidencia(1, d, d, 3, 0), 1); }},
        {"CALENOPE", "NumeroHorario", [&] { EXPECT_EQ(md->CalculaNumeroHorario(1, d, H(0), H(0)), 1); }},
        {"PARAPRES", "DepurarMarcajes", [&] { EXPECT_FALSE(md->HayCopiaMarcaje(1, d, H(8), "Entrada")); }},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(std::string(k.tabla) + "." + k.columna);
        ASSERT_NO_THROW(k.llamada());
        quitarColumna(k.tabla, k.columna);
        EXPECT_THROW(k.llamada(), db::DbError);
    }
    EXPECT_FALSE(md->CalculoInicializado);
}

TEST_P(ReadersTest, AFailingIncidenceLookUpIsSwallowedAsTheSplitOfTheListIs)
{
    incidencia(3, "NO", 8);
    quitarColumna("INCIDENC", "HorasMaximoAno");
    int codigo = 0;
    QString descripcion, tipo;
    bool imputable = false;
    double horas = 0, maximo = 0;
    md->DesencadenaListaIncidencias("3;2;Ausencia", codigo, descripcion, imputable, tipo, horas, maximo);
    EXPECT_EQ(codigo, 3);
    EXPECT_DOUBLE_EQ(horas, 2);
    EXPECT_EQ(descripcion, "Incidencia NO Definida") << "what was set before the failure stays";
    EXPECT_TRUE(imputable);
}

VOSKELT_DATAMODULE_BACKENDS(ReadersTest);

}  // namespace
