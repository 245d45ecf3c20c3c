// The rules of posting a work part, on plain values: no database, no program.
#include "production/ActualizacionPartes.h"

#include <gtest/gtest.h>

namespace {

std::string s(const QString& t) { return t.toStdString(); }
std::string v(const QVariant& x) { return x.isNull() ? "null" : x.toString().toStdString(); }

TEST(ActualizacionPartesRules, TheStandardExecutionTimeOfTheReportedPieces)
{
    struct Caso {
        const char* unidad;
        double estandar, piezas, actual, esperado;
    } casos[] = {
        {"Horas", 0.05, 12, 9, 0.6},   // 10 finished, 2 defective: times the standard
        {"P/Hora", 120, 12, 9, 0.1},   // pieces an hour: over it
        {"P/Hora", 0, 12, 9, 9},       // a standard of 0 keeps the recorded time
        {"Minutos", 0.333, 1, 9, 0.33},  // any other unit multiplies, rounded to 2
        {"Horas", 0.0125, 2, 9, 0.03},   // half away from zero
    };
    for (const Caso& c : casos)
        EXPECT_DOUBLE_EQ(TiempoEjecucionEstandar(c.unidad, c.estandar, c.piezas, c.actual), c.esperado) << c.unidad;
}

// Whether a part writes a bono, and which one: execution or set-up of its
// operation, a stop by its incidence, nothing of an operation not found.
TEST(ActualizacionPartesRules, TheBonoOfAPart)
{
    TOperacionParte op;
    op.TiempoEjecucionPrev = 0.2;
    op.TiempoPreparacionPrev = 1.5;
    op.UnidadTiempo = "P/Hora";
    TOperacionParte cronometrada = op;
    cronometrada.OperacionCronometrada = "SI";
    const ActividadesBono actividades{70, 80, 60};
    struct Caso {
        const char* nombre;
        QString grado;
        double tp, te, terminada;
        int incidencia;
        std::optional<bool> imputable;
        const TOperacionParte* op;
        bool soloInicio;
        const char* esperado;  // TipoTrabajo|UnidadTiempo|TiempoPrevisto|Tiempo|Actividad|Cantidad
    } casos[] = {
        {"a bare start", "1", 0, 0, 0, 0, {}, &op, true, "A No Control|P/Hora|0.2|0|70|0"},
        {"a start with set-up time", "1", 0.5, 0, 0, 0, {}, &op, false, "A No Control|Horas|1.5|0.5|70|0"},
        {"execution of a timed operation", "2", 0, 2, 10, 0, {}, &cronometrada, false, "A Prima|P/Hora|0.2|2|null|11"},
        {"execution of another", "2", 0, 2, 10, 0, {}, &op, false, "A No Control|P/Hora|0.2|2|70|11"},
        {"set-up and execution: a set-up bono", "3", 0.5, 2, 10, 0, {}, &op, false, "A No Control|Horas|1.5|0.5|70|11"},
        {"a stop that counts", "2", 0, 1.25, 0, 5, true, &op, false, "Parada Imputable|P/Hora|0.2|1.25|80|1"},
        {"a stop that does not count", "2", 0, 1.25, 0, 4, false, &op, false, "Parada No Imputable|P/Hora|0.2|1.25|60|1"},
        {"a stop of an unknown incidence counts", "2", 0, 1.25, 0, 9, {}, nullptr, false, "Parada Imputable||null|1.25|80|1"},
        {"no operation found", "2", 0, 2, 10, 0, {}, nullptr, false, "||null|null|null|11"},
    };
    for (const Caso& c : casos) {
        TDatosParteProduccion p;
        p.GradoAvance = c.grado;
        p.TiempoPreparacion = c.tp;
        p.TiempoEjecucion = c.te;
        p.CantidadTerminada = c.terminada;
        p.CantidadRecuperable = c.terminada != 0 ? 1 : 0;
        p.CantidadDefectuosas = c.incidencia != 0 ? 1 : 0;
        p.CodigoIncidencia = c.incidencia;
        EXPECT_EQ(EsSoloInicio(p), c.soloInicio) << c.nombre;
        const TBonoParte b = BonoDeParte(p, c.op, actividades, c.imputable);
        EXPECT_EQ(s(b.TipoTrabajo) + "|" + s(b.UnidadTiempo) + "|" + v(b.TiempoPrevisto) + "|" + v(b.Tiempo) + "|" +
                      v(b.Actividad) + "|" + QString::number(b.Cantidad).toStdString(),
                  c.esperado)
            << c.nombre;
    }
    // Without PARAPRIM's row the activity stays empty.
    TDatosParteProduccion p;
    p.TiempoEjecucion = 1;
    EXPECT_TRUE(BonoDeParte(p, &op, {}, {}).Actividad.isNull());
}

// 2 per piece, 10 finished and 1 defective: 22 to cover from the reserved
// lots first (one with no stock passed over, one of another article and a
// repeated one adding nothing), then the oldest lots the order does not
// reserve.
TEST(ActualizacionPartesRules, AComponentsQuantitySplitsOverReservedThenOldestLots)
{
    const QStringList reservados{"C;A", "D;Z", "C;V", "C;B", "C;A"};
    EXPECT_EQ(LotesReservadosDe("C", reservados), (QStringList{"A", "V", "B", "A"}));
    const QHash<QString, double> stock{{"A", 15}, {"V", 0}, {"B", 30}};
    QStringList leidos;
    auto lee = [&](const QString& lote) {
        leidos << lote;
        return stock.value(lote);
    };
    TLineaMaterial c;
    c.Codigo = "C";
    c.Precio = 2;
    double resto = 2 * (10 + 1);
    const QList<TLineaMaterial> l = LineasLotesReservados(c, resto, LotesReservadosDe("C", reservados), lee);
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(s(l[0].Lote) + ":" + QString::number(l[0].Cantidad).toStdString(), "A:15");
    EXPECT_EQ(s(l[1].Lote) + ":" + QString::number(l[1].Cantidad).toStdString(), "B:7");
    EXPECT_EQ(l[1].Precio, 2);
    EXPECT_EQ(resto, 0);
    EXPECT_EQ(leidos, (QStringList{"A", "V", "B"}));  // the walk stops once covered

    // What the reserved lots leave comes from the oldest lots with stock,
    // never from one the order reserves.
    resto = 12;
    const QList<TLineaMaterial> a = LineasLotesAntiguos(
        c, resto, {{"A", 5, {}}, {"E", 0, {}}, {"F", -1, {}}, {"G", 4, {}}, {"H", 30, {}}, {"I", 1, {}}}, reservados);
    QStringList tomadas;
    for (const TLineaMaterial& x : a)
        tomadas << x.Lote + ":" + QString::number(x.Cantidad);
    EXPECT_EQ(tomadas, (QStringList{"G:4", "H:8"}));
    EXPECT_EQ(resto, 0);
    // nothing to take: nothing taken
    resto = 0;
    EXPECT_TRUE(LineasLotesAntiguos(c, resto, {{"G", 4, {}}}, {}).isEmpty());
}

TEST(ActualizacionPartesRules, TheMaterialMovementsOfAPartsMemo)
{
    EXPECT_EQ(MovimientosSalida("12\r\n0\r\nx\r\n 13 \r\n-4\r\n"), (QList<int>{12, 13}));
    EXPECT_TRUE(MovimientosSalida("").isEmpty());
}

// The proposal dialog gives the lines back: untouched lines are the proposed
// ones whole (texts with the separator in them), changed ones are read from
// the dialog's text, deleted ones go.
TEST(ActualizacionPartesRules, TheLinesKeptInTheProposal)
{
    TLineaMaterial a;
    a.Codigo = "A";
    a.Descripcion = "tubo | 3/4";
    a.Cantidad = 2;
    TLineaMaterial b;
    b.Codigo = "B";
    b.Cantidad = 5;
    b.Lote = "L1";
    const QList<TLineaMaterial> propuestas{a, b};
    const QString mostrado = TextoLineaMaterial(a) + "\r\n" + TextoLineaMaterial(b);
    EXPECT_EQ(LineasDevueltas(propuestas, mostrado, mostrado).size(), 2);
    const QList<TLineaMaterial> sinB = LineasDevueltas(propuestas, mostrado, TextoLineaMaterial(a));
    ASSERT_EQ(sinB.size(), 1);
    EXPECT_EQ(s(sinB[0].Descripcion), "tubo | 3/4");
    TLineaMaterial b2 = b;
    b2.Cantidad = 4;
    const QList<TLineaMaterial> cambiada =
        LineasDevueltas(propuestas, mostrado, TextoLineaMaterial(a) + "\r\n" + TextoLineaMaterial(b2));
    ASSERT_EQ(cambiada.size(), 2);
    EXPECT_EQ(s(cambiada[0].Descripcion), "tubo | 3/4");
    EXPECT_EQ(cambiada[1].Cantidad, 4);
    EXPECT_EQ(s(cambiada[1].Lote), "L1");
    // the hidden columns follow the switches
    EXPECT_TRUE(ParametrosPropuestaMateriales(false, true).contains("Version,ftString,-1;NumeroLote,ftString,20;"));
    EXPECT_TRUE(ParametrosPropuestaMateriales(true, false).contains("Version,ftString,15;NumeroLote,ftString,-1;"));
}

// The follow-up part of a chained operation: the posted part's pieces and
// grade, the next operation's set-up when finished, its execution time by
// unit, and for an external operation no operator and a charge.
TEST(ActualizacionPartesRules, TheFollowUpPart)
{
    OperacionSiguiente horas;
    horas.TiempoPreparacionPrev = 1.5;
    horas.TiempoEjecucionPrev = 0.2;
    horas.UnidadTiempo = "Horas";
    horas.Tarifa = 5;
    OperacionSiguiente porHora = horas;
    porHora.UnidadTiempo = "P/Hora";
    porHora.TiempoEjecucionPrev = 0;
    OperacionSiguiente porLotes = horas;
    porLotes.TipoOperacion = "Externa";
    porLotes.CantidadLote = 4;
    OperacionSiguiente porFactor = porLotes;
    porFactor.CantidadLote = 0;
    porFactor.FactorConversionCompra = 2;
    OperacionSiguiente simple = porFactor;
    simple.FactorConversionCompra = 0;
    struct Caso {
        const char* nombre;
        const char* grado;
        const OperacionSiguiente* op;
        const char* esperado;  // operator|grade|pieces|set-up|execution|charge
    } casos[] = {
        {"finished", "3", &horas, "9|3|10|1.5|2|0"},
        {"in progress: no set-up", "2", &horas, "9|2|10|0|2|0"},
        {"pieces an hour with no standard: no time", "3", &porHora, "9|3|10|1.5|null|0"},
        {"external, charged by lots", "3", &porLotes, "0|3|10|1.5|2|15"},
        {"external, by the purchase factor", "3", &porFactor, "0|3|10|1.5|2|100"},
        {"external, by the pieces", "3", &simple, "0|3|10|1.5|2|50"},
    };
    for (const Caso& c : casos) {
        TDatosParteProduccion p;
        p.CantidadTerminada = 10;
        p.GradoAvance = c.grado;
        const TParteSiguiente sg = ParteSiguiente(p, *c.op, 9);
        const std::string te = sg.TiempoEjecucion ? QString::number(*sg.TiempoEjecucion).toStdString() : "null";
        EXPECT_EQ(QString("%1|%2|%3|%4|").arg(sg.CodigoOperario).arg(sg.GradoAvance).arg(sg.CantidadTerminada)
                          .arg(sg.TiempoPreparacion)
                          .toStdString() +
                      te + "|" + QString::number(sg.Importe).toStdString(),
                  c.esperado)
            << c.nombre;
    }
}

}  // namespace
