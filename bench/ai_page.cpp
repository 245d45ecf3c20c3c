// The assistant's conversation page is rebuilt whole at every answer: its
// cost per question must not grow with the length of the conversation. A
// 200-question conversation against a 20-question one, each question with a
// table, a dataset line, its SQL marker and a map; the counter `ratio` is
// the per-question time of the long one over the short one's (target <= 2).
#include "genew/ai/PaginaIA.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

QString Conversacion(int preguntas)
{
    QString md;
    for (int i = 1; i <= preguntas; ++i) {
        md += QStringLiteral("\r\n\r\n---\r\n") +
              TPaginaIA::QuestionBlock(i, QStringLiteral("¿Cuántas horas hizo cada operario en la semana %1?").arg(i)) +
              QStringLiteral("\r\n\r\nEstas son las **horas** de la semana _%1_:\r\n\r\n| Operario | Horas |\r\n|---|--:|\r\n")
                  .arg(i);
        for (int f = 0; f < 5; ++f)
            md += QStringLiteral("| Operario %1 | %2 |\r\n").arg(f).arg(38 + f);
        md += QStringLiteral("\r\n<b>Id dataset: @%1</b> [[SQLTOGGLE|ai-sql-%1|").arg(i) +
              TPaginaIA::UrlEncode(QStringLiteral("SELECT O.Nombre, SUM(B.Horas) FROM BONO B INNER JOIN OPERARIO O ON "
                                                  "O.Codigo = B.Operario WHERE B.Semana = %1 GROUP BY O.Nombre")
                                       .arg(i)) +
              QStringLiteral("]]\r\n\r\n[[MAP|40,41|-3,70|Sede %1]]\r\n").arg(i);
    }
    return md;
}

double SegundosPorPregunta(TPaginaIA& pagina, int preguntas)
{
    const QString md = Conversacion(preguntas);
    double mejor = 1e9;
    for (int vuelta = 0; vuelta < 5; ++vuelta) {
        QElapsedTimer t;
        t.start();
        const QString html = pagina.MarkdownToPage(md);
        benchmark::DoNotOptimize(html.size());
        mejor = qMin(mejor, double(t.nsecsElapsed()) / 1e9);
    }
    return mejor / preguntas;
}

void BM_ConversationPage(benchmark::State& st)
{
    TPaginaIA pagina;
    pagina.FHTMLTemplate = QStringLiteral("<html><body style=\"font-family:{{MAIN_FONT}}\">{{WARNING_HTML}}{{BODY_HTML}}</body></html>");
    pagina.FuentePrincipal = QStringLiteral("Segoe UI");
    double corta = 0, larga = 0;
    for (auto _ : st) {
        corta = SegundosPorPregunta(pagina, 20);
        larga = SegundosPorPregunta(pagina, 200);
    }
    st.counters["us_per_question_20"] = corta * 1e6;
    st.counters["us_per_question_200"] = larga * 1e6;
    st.counters["ratio"] = corta > 0 ? larga / corta : 0.0;
}
BENCHMARK(BM_ConversationPage)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
