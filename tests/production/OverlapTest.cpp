// The overlap resolution: cuts and shares in memory, and a run over PARTE
// that replaces the parts found.
#include "genew/framework/Proveedores.h"
#include "genew/framework/VentanasRegistro.h"
#include "production/TfPRODPART.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "tests/production/PostingFixture.h"
#include "tests/production/VigilanciaSentencias.h"

#include <QLineEdit>
#include <random>

namespace {

using namespace productiontest;

// Builds a part in memory. Start and end are in seconds and the execution time in hours, so 8 *
// 3600 to 10 * 3600 gives 2. The identifier joins operator, start and number; parts that agree in
// the first two need different numbers to be told apart.
solapes::DatosParte Parte(const char* centro, int operario, int seq, qint64 desde, qint64 hasta, double q,
                          int numero = 0)
{
    solapes::DatosParte p;
    p.CodigoProceso = centro;
    p.CodigoOperario = operario;
    p.CodigoOF = 100;
    p.NumeroSecuencia = seq;
    p.Inicio = desde;
    p.Fin = hasta;
    p.Cant.Cantidad = q;
    p.TiempoEjecucion = double(hasta - desde) / 3600.0;
    p.NumeroParte = numero;
    p.Identificador = QString::number(operario) + "|" + QString::number(desde) + "|" + QString::number(numero);
    return p;
}

// Writes the cuts as one line of text, such as "C 8-9 op1 q5". An entry holds the index of its
// part, so the same vector that was cut has to be passed. Hours come from a whole division, which
// suits cuts on the full hour.
QString Cortes(const std::vector<solapes::DatosParte>& partes, const std::vector<solapes::Entrada>& e)
{
    QStringList out;
    for (const solapes::Entrada& x : e)
        out << QString("%1 %2-%3 op%4 q%5").arg(x.CodigoProceso).arg(x.Inicio / 3600).arg(x.Fin / 3600)
                   .arg(partes[x.Parte].CodigoOperario).arg(x.Cant.Cantidad);
    return out.join("; ");
}

TEST(OverlapCuts, PartsAreCutAtEveryStartAndEndAndShareTheirPieces)
{
    const qint64 h = 3600;
    struct Case {
        const char* nombre;
        std::vector<solapes::DatosParte> partes;
        const char* cortes;
    };
    // In the first case the cuts fall at 8, 9, 10 and 11. The 10 pieces split into 5 and 5; the 3
    // pieces split into 1 and 2, whole numbers that still add up to 3. The last case also shows
    // that the result is ordered by centre, not by input.
    const Case cases[] = {
        {"two operators overlapping",
         {Parte("C", 1, 10, 8 * h, 10 * h, 10), Parte("C", 2, 20, 9 * h, 11 * h, 3)},
         "C 8-9 op1 q5; C 9-10 op1 q5; C 9-10 op2 q1; C 10-11 op2 q2"},
        {"one starts when the other ends",
         {Parte("C", 1, 10, 8 * h, 9 * h, 4), Parte("C", 2, 20, 9 * h, 10 * h, 4)},
         "C 8-9 op1 q4; C 9-10 op2 q4"},
        {"a gap makes no part", {Parte("C", 1, 10, 8 * h, 9 * h, 4), Parte("C", 1, 10, 11 * h, 12 * h, 2, 1)},
         "C 8-9 op1 q4; C 11-12 op1 q2"},
        {"centres apart", {Parte("B", 1, 10, 8 * h, 9 * h, 4), Parte("A", 1, 20, 8 * h, 9 * h, 2)},
         "A 8-9 op1 q2; B 8-9 op1 q4"},
    };
    for (const Case& c : cases) {
        const std::vector<solapes::Entrada> e = solapes::CalcularCortes(c.partes);
        EXPECT_EQ(s(Cortes(c.partes, e)), c.cortes) << c.nombre;
    }
    // One operator on two centres at once: each entry sees the other, and
    // the operator's time is split between them.
    const std::vector<solapes::DatosParte> partes{Parte("A", 1, 10, 8 * h, 10 * h, 2), Parte("B", 1, 20, 8 * h, 10 * h, 2)};
    std::vector<solapes::Entrada> e = solapes::CalcularCortes(partes);
    ASSERT_EQ(e.size(), 2u);
    // Checked with ASSERT because the next line reads the first element.
    ASSERT_EQ(e[0].Otras.size(), 1u);
    EXPECT_EQ(e[0].Otras[0].Entrada, 1);
    // The first callback answers 0.5 hours for whatever it is asked, so both parts weigh the same;
    // the second drops the text it is given.
    solapes::CalcularTiempos(partes, e, [](int, int, bool) { return std::make_pair(0.5, QString("Horas")); },
                             [](const QString&) {});
    // The times are fractions of a day, hence the factor 24. The two entries last from 8 to 10, so
    // the shares of the operator must add up to 2 hours, not 4.
    EXPECT_NEAR(e[0].TiempoCentroProceso * 24, 2.0, 1e-9);
    EXPECT_NEAR(e[0].PorcentajeDedicacionReal, 0.5, 1e-9);
    EXPECT_NEAR(e[0].TiempoOperario * 24 + e[1].TiempoOperario * 24, 2.0, 1e-9);
}

// Compares the lists of overlapping entries made by CalcularCortes with those of the plain walk
// over all pairs, which serves as the reference for them.
TEST(OverlapCuts, TheSweepGivesTheListsOfTheAllPairsWalk)
{
    // The fixed seed repeats the same draw on each run, so a failure can be reproduced.
    std::mt19937 rnd(7);
    std::vector<solapes::DatosParte> partes;
    // Starts fall within 2000 minutes and lengths run from 1 to 120, over three centres and eight
    // operators. That packs 600 parts closely enough for many overlaps, including several of one
    // operator.
    for (int i = 0; i < 600; ++i) {
        const qint64 desde = qint64(rnd() % 2000) * 60;
        const qint64 largo = qint64(1 + rnd() % 120) * 60;
        const char* centros[] = {"A", "B", "C"};
        partes.push_back(Parte(centros[rnd() % 3], int(1 + rnd() % 8), int(10 * (1 + rnd() % 4)), desde, desde + largo,
                               double(rnd() % 20), i));
    }
    std::vector<solapes::Entrada> barrido = solapes::CalcularCortes(partes);
    // The copy gives both sides the same cuts in the same order, so the indices in Otras can be
    // compared directly. The order within each list is part of the comparison.
    std::vector<solapes::Entrada> pares = barrido;
    solapes::CalcularOtrasOFsTodosLosPares(partes, pares);
    ASSERT_EQ(barrido.size(), pares.size());
    for (size_t i = 0; i < barrido.size(); ++i) {
        ASSERT_EQ(barrido[i].Otras.size(), pares[i].Otras.size()) << i;
        for (size_t k = 0; k < barrido[i].Otras.size(); ++k) {
            EXPECT_EQ(barrido[i].Otras[k].Entrada, pares[i].Otras[k].Entrada);
            EXPECT_EQ(barrido[i].Otras[k].Solapado, pares[i].Otras[k].Solapado);
            EXPECT_EQ(barrido[i].Otras[k].Cant.Cantidad, pares[i].Otras[k].Cant.Cantidad);
        }
    }
}

class OverlapRunTest : public PostingTest {};

TEST_P(OverlapRunTest, TheFoundPartsAreReplacedByTheCutsAndExcludedCentresAreValues)
{
    orden();
    operacion(10, "P", 1, ", TiempoEjecucionPrev, UnidadTiempo", ", 0.1, 'Horas'");
    operacion(20, "P", 2, ", TiempoEjecucionPrev, UnidadTiempo", ", 0.1, 'Horas'");
    // The fixture writes CP as the centre; operations and parts are moved to C1 together, before
    // posting, so that they agree.
    run("UPDATE OORDEN SET CodigoProceso = 'C1'");
    parte(1, 5, 10, ", CantidadTerminada, TiempoEjecucion, GradoAvance", ", 10, 2, '2'", Hora(8));
    parte(2, 6, 20, ", CantidadTerminada, TiempoEjecucion, GradoAvance", ", 3, 2, '2'", Hora(9));
    run("UPDATE PARTE SET CodigoProceso = 'C1'");
    // the end stored disagrees with start plus time: it is corrected first
    run("UPDATE PARTE SET FechaFinal = '" + fechaSQL(Dia(2)) + "', HoraFinal = '" + fechaSQL(Hora(9, 30)) +
        "' WHERE NumeroParte = 5");
    // Both parts are posted first, so the run has to undo real postings before it replaces the
    // parts.
    ASSERT_TRUE(prod->ActualizarParte(1, Dia(2), Hora(8), 5));
    ASSERT_TRUE(prod->ActualizarParte(2, Dia(2), Hora(9), 6));
    // The notes typed on a part go to each part cut from it as they were.
    const QString notas = "Obs | 'uno'\r\n\"dos\" ñ";
    // Sent as a bound value because the text holds quotes, a bar and a line break, which would not
    // survive being pasted into a statement or split on the bar.
    bd::Ejecutar("UPDATE PARTE SET Observaciones = ? WHERE NumeroParte = 5", {notas});
    SentenciasEnviadas reg;
    TFiltroSolapamientos f;
    f.DesdeFecha = Dia(2);
    f.HastaFecha = Dia(2);
    // The excluded centres are separated by commas. A'B has to reach the statement with its quote
    // doubled, and X|Y must stay one value.
    f.Excluidos = "A'B,X|Y";
    TfPRODPART run;
    ASSERT_TRUE(run.Resolver(f)) << s(run.Motivo);
    // The same figures as the first case in memory: 10 pieces over 8 to 10 give 5 and 5, and 3
    // over 9 to 11 give 1 and 2. The new parts carry number 0, which tells them from the originals
    // 5 and 6.
    EXPECT_EQ(s(uno("SELECT CodigoOperario, NumeroSecuencia, CantidadTerminada, NumeroParte, NumeroMovimientoSalida "
                    "FROM PARTE ORDER BY Hora, CodigoOperario")),
              "1|10|5|0|\r\n1|10|5|0|\r\n2|20|1|0|\r\n2|20|2|0|");
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM PARTE WHERE NumeroParte IN (5, 6)")), "0");
    // One bono for each of the four new parts, so they were posted again and the bonos of the
    // originals are gone.
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM BONO")), "4");
    bool excluidos = false;
    for (const QString& t : reg.sentencias)
        excluidos = excluidos || t.contains(" CodigoProceso NOT IN ('A''B','X|Y') AND ");
    EXPECT_TRUE(excluidos);
    const db::Result obs = bd::Filas("SELECT Observaciones FROM PARTE WHERE CodigoOperario = 1");
    ASSERT_EQ(obs.rows.size(), 2);
    for (const auto& o : obs.rows)
        EXPECT_EQ(s(bd::TextoDe(o.at(0))), s(notas));
}

TEST_P(OverlapRunTest, AFailedUnpostingFailsTheRunAndLeavesThePartsAsTheyWere)
{
    orden();
    operacion(10, "P", 1);
    parte(1, 5, 10, ", CantidadTerminada, CantidadDefectuosas, TiempoEjecucion, GradoAvance", ", 10, 1, 2, '2'", Hora(8));
    run("UPDATE PARTE SET CodigoProceso = 'C1'");
    ASSERT_TRUE(prod->ActualizarParte(1, Dia(2), Hora(8), 5));
    // Taken after posting, so it includes the bono and the movements that the failed run must
    // leave in place.
    const QString antes = estado();
    AlmacenQueFalla falla;
    falla.fallarEn = 1;
    // Put in place only after the posting above; otherwise the posting would make the first
    // warehouse write and be the one refused, instead of the undoing inside the run.
    ScopedSeam<ServiciosAlmacenProduccion> usar(falla);
    TFiltroSolapamientos f;
    f.DesdeFecha = Dia(2);
    f.HastaFecha = Dia(2);
    TfPRODPART run;
    EXPECT_FALSE(run.Resolver(f));
    EXPECT_EQ(estado(), antes);
}

// The filter editor answers prepared lines and keeps what it was opened with.
struct EditorFiltro : VentanasRegistro {
    QString respuesta;
    QStringList abierto;
    QString EditarRegistroINI(const QString& PorDefecto, const QString& Lineas, const QString& Titulo,
                              const QString& Columnas, const QString& Opciones, const QString& Parametros) override
    {
        // Kept in the order of the parameters, which lets the test join them with bars and compare
        // them as one text.
        abierto = {PorDefecto, Lineas, Titulo, Columnas, Opciones, Parametros};
        return respuesta;
    }
};

// A progress window that keeps every title and text it showed.
struct ProgresoEspia : ServiciosDialogos {
    QStringList vistos;
    QWidget* CrearVentanaProgreso() override
    {
        auto* w = new QWidget;
        w->setObjectName("fGENEPROGespia");
        auto* e = new QLineEdit(w);
        e->setObjectName("EditProgreso");
        // Titles are kept in brackets and texts bare, in one list, so their order across both is
        // visible. Qt signals only a change, so the same text set twice in a row appears once. The
        // handlers write to this object, which therefore has to outlive the window.
        QObject::connect(w, &QWidget::windowTitleChanged, [this](const QString& t) { vistos << "[" + t + "]"; });
        QObject::connect(e, &QLineEdit::textChanged, [this](const QString& t) { vistos << t; });
        return w;
    }
};

TEST_P(OverlapRunTest, TheFilterComesFromTheEditorAndEachStepShowsItsProgress)
{
    orden();
    operacion(10, "P", 1, ", TiempoEjecucionPrev, UnidadTiempo", ", 0.1, 'Horas'");
    parte(1, 5, 10, ", CantidadTerminada, TiempoEjecucion, GradoAvance", ", 10, 2, '2'", Hora(8));
    run("UPDATE PARTE SET CodigoProceso = 'C1'");
    ASSERT_TRUE(prod->ActualizarParte(1, Dia(2), Hora(8), 5));
    const QString antes = estado();
    EditorFiltro editor;
    ScopedSeam<VentanasRegistro> usarEditor(editor);
    ProgresoEspia progreso;
    ScopedSeam<ServiciosDialogos> usarProgreso(progreso);
    const QString hoy = DateToStr(Date());
    const QString dia = DateToStr(Dia(2));
    // The case that resolves comes last: it replaces the part, and the refused ones are compared
    // with the state taken before the loop.
    struct Case {
        const char* respuesta;
        bool resuelve;
        const char* aviso;
    } cases[] = {
        {"Cancelada\r\n", false, nullptr},
        {"Desde Fecha=31/02/2020\r\nHasta Fecha=@\r\nDesde Proceso=\r\nHasta Proceso=zzz\r\n"
         "Centros de Proceso Excluidos=\r\n",
         false, "¡La fecha de Desde Fecha es incorrecta! Repita por favor."},
        {"Desde Fecha=@\r\nHasta Fecha=xx\r\n", false, "¡La fecha de Hasta Fecha es incorrecta! Repita por favor."},
        {"Desde Fecha=@\r\nHasta Fecha=@\r\nDesde Proceso=C1\r\nHasta Proceso=C1\r\n"
         "Centros de Proceso Excluidos=X\r\n",
         true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.respuesta);
        // The mark @ becomes day 2 in the date format of the program, the day on which the fixture
        // writes its parts.
        editor.respuesta = QString::fromUtf8(c.respuesta).replace("@", dia);
        // Emptied for each case, so that after the loop the list holds the steps of the resolving
        // run alone.
        progreso.vistos.clear();
        TfPRODPART run;
        EXPECT_EQ(run.ResolverSolapamientosPartesTrabajo(), c.resuelve) << s(run.Motivo);
        if (c.aviso) {
            EXPECT_TRUE(avisado(c.aviso)) << s(warnings().join("\n"));
        }
        if (!c.resuelve) {
            EXPECT_EQ(estado(), antes);
        }
    }
    // The editor opens with today in both dates and an open range of centres, given both as
    // default and as current lines; the empty fifth field is the options.
    const QString lineas = "Desde Fecha=" + hoy + "\r\nHasta Fecha=" + hoy +
                           "\r\nDesde Proceso=\r\nHasta Proceso=zzz\r\nCentros de Proceso Excluidos=\r\n";
    EXPECT_EQ(s(editor.abierto.join("|")),
              s(lineas + "|" + lineas + "|Filtrar Partes de Trabajo|Campo;Valor||Accion=CancelacionEfectiva"));
    // Each title is followed by what was shown under it: the deleted part by operator, date, time
    // and number, the created one by operator, date and time. A single part has nothing to
    // overlap, so one goes and one comes.
    EXPECT_EQ(s(progreso.vistos.join("/")),
              "[Calculando intervalos de tiempo estables...]/Conectando.../[Calculando Cortes...]/Procesando.../"
              "[Eliminando Partes]/1|" +
                  s(FormatDateTime("yyyymmdd", Dia(2))) + "|080000|5/[Calculando Tiempo Centro Proceso]/"
                  "[Creando Partes]/1," + s(dia) + ",08:00:00");
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM PARTE WHERE NumeroParte = 5")), "0");
}

VOSKELT_DATAMODULE_BACKENDS(OverlapRunTest);

}  // namespace
