/*
 * Replaces the work parts of a period with shorter ones, so that overlapping work shares the time
 * of the process centre and of the operator. Resolver runs the steps in one transaction: the parts
 * are loaded into m_partes, each centre's timeline is cut into m_entradas, the old parts are
 * unposted and deleted, and one new part is inserted and posted per entry. Entries name their part
 * by its index in m_partes, and overlaps name other entries by index in m_entradas, so neither
 * vector may be reordered between steps. The solapes functions only calculate; the TfPRODPART
 * methods do the database work around them.
 */
#include "production/TfPRODPART.h"

#include "components/Transaccion.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/VentanasRegistro.h"
#include "platform/core/Exceptions.h"
#include "platform/db/DbError.h"
#include "production/ProduccionSQL.h"
#include "production/TMDProduccion.h"

#include <QDate>
#include <QSet>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <map>

using namespace produccion;

namespace solapes {

namespace {

// The lists of the resolution are kept in text order without case.
struct MenorTexto {
    // Keys that differ only in case are one key to the maps: "ab" and "AB" fall in the same
    // centre, and the map keeps the spelling it met first.
    bool operator()(const QString& a, const QString& b) const { return a.compare(b, Qt::CaseInsensitive) < 0; }
};

// Cant is the part's full quantity and Repartidas what earlier cuts already took from it. The cut
// in which the part ends gets the difference, so its entries add up to the original.
struct Restante {
    Cantidades Cant, Repartidas;
};

// Seconds shared by two intervals; those that only touch share none. For 10-20 and 15-30 it is 20
// - 15 = 5; for 10-20 and 20-30 it is 0.
qint64 Solape(qint64 a1, qint64 a2, qint64 b1, qint64 b2)
{
    const qint64 o = std::min(a2, b2) - std::max(a1, b1);
    return o > 0 ? o : 0;
}

// Scales without rounding, unlike the sharing between cuts: the result only weighs overlaps and is
// not stored as pieces.
Cantidades Proporcion(const Cantidades& c, double factor)
{
    return {c.Cantidad * factor, c.Recuperables * factor, c.Defectuosas * factor};
}

// An entry without pieces counts as one, so that it still weighs by its standard time and the
// loads in CalcularTiempos do not become zero divisors.
double Piezas(const Cantidades& c)
{
    const double q = c.Cantidad + c.Recuperables + c.Defectuosas;
    return q == 0 ? 1 : q;
}

}  // namespace

// Sweeps the start and end events of each centre and closes a cut whenever the set of open parts
// changes. With A at 0-100 s (10 pieces) and B at 40-160 s (9 pieces), the cuts are 0-40 (A 4),
// 40-100 (A 6, B 4) and 100-160 (B 5). Entries of one cut are adjacent in the result and cut
// numbers run on across centres; CalcularTiempos relies on both.
std::vector<Entrada> CalcularCortes(const std::vector<DatosParte>& Partes)
{
    std::map<QString, std::vector<int>, MenorTexto> centros;
    for (int i = 0; i < int(Partes.size()); ++i)
        centros[Partes[i].CodigoProceso].push_back(i);
    // Indexed like Partes, so that a part's remainder is kept while the sweep goes from cut to
    // cut.
    std::vector<Restante> restantes(Partes.size());
    for (size_t i = 0; i < Partes.size(); ++i)
        restantes[i].Cant = Partes[i].Cant;

    std::vector<Entrada> entradas;
    int numeroCorte = 0;
    for (const auto& [centro, partes] : centros) {
        // Events in key order: at one instant the ends before the starts.
        struct Evento {
            qint64 t;
            int inicio;  // 0 "Fin", 1 "Inicio"
            int parte;
        };
        std::vector<Evento> eventos;
        eventos.reserve(partes.size() * 2);
        for (int p : partes) {
            eventos.push_back({Partes[p].Inicio, 1, p});
            eventos.push_back({Partes[p].Fin, 0, p});
        }
        // Ends must go before starts: if an operator ends one part and starts another of the same
        // operation at the same second, the end applied last would erase the new part from the
        // open cut.
        std::sort(eventos.begin(), eventos.end(), [&](const Evento& a, const Evento& b) {
            if (a.t != b.t)
                return a.t < b.t;
            if (a.inicio != b.inicio)
                return a.inicio < b.inicio;
            return Partes[a.parte].Identificador.compare(Partes[b.parte].Identificador, Qt::CaseInsensitive) < 0;
        });
        // The open cut: operation key -> operator key -> part.
        std::map<QString, std::map<QString, int, MenorTexto>, MenorTexto> abierto;
        bool hayAbierto = false;
        qint64 inicioCorte = 0;
        const int n = int(eventos.size());
        int s = 0;
        while (s < n) {
            // One event key: every part of one instant and kind.
            int fin = s;
            while (fin < n && eventos[fin].t == eventos[s].t && eventos[fin].inicio == eventos[s].inicio)
                ++fin;
            const qint64 t = eventos[s].t;
            // Brings the open cut up to date with the whole event group. Keys are text, so within
            // a cut order 10 comes before order 9, and this fixes the order of the entries.
            auto aplicar = [&] {
                for (int k = s; k < fin; ++k) {
                    const DatosParte& p = Partes[eventos[k].parte];
                    const QString op = QString::number(p.CodigoOF) + QLatin1Char('|') + QString::number(p.NumeroSecuencia);
                    const QString opr = QString::number(p.CodigoOperario);
                    if (eventos[k].inicio) {
                        abierto[op][opr] = eventos[k].parte;
                    } else {
                        auto it = abierto.find(op);
                        if (it != abierto.end()) {
                            it->second.erase(opr);
                            // An operation without operators is dropped, so that an empty map
                            // means nobody is working at the centre.
                            if (it->second.empty())
                                abierto.erase(it);
                        }
                    }
                }
            };
            // Starts at the instant where ends have just closed a cut only join the newly opened
            // one; closing again would produce a cut of zero length.
            if (s > 0 && hayAbierto && t == inicioCorte) {
                aplicar();
                s = fin;
                continue;
            }
            if (s > 0 && hayAbierto) {
                // A stretch with nothing open is a gap between parts: it gives no entries and uses
                // no cut number.
                if (!abierto.empty()) {
                    // Closing: the parts that end here take what is left of
                    // them, the others their share of the cut, truncated.
                    const qint64 d = t - inicioCorte;
                    // Filled only when the group is one of ends. When a start closes the cut,
                    // nobody is finishing and each open part takes its proportional share.
                    QSet<int> terminan;
                    if (!eventos[s].inicio)
                        for (int k = s; k < fin; ++k)
                            terminan.insert(eventos[k].parte);
                    for (const auto& [op, operarios] : abierto)
                        for (const auto& [opr, parte] : operarios) {
                            Entrada e;
                            e.CodigoProceso = centro;
                            e.Inicio = inicioCorte;
                            e.Fin = t;
                            e.Corte = numeroCorte;
                            e.Parte = parte;
                            Restante& r = restantes[parte];
                            if (terminan.contains(parte)) {
                                // The remainder picks up the pieces lost by truncation. In the
                                // example of A and B, B gets trunc(9 * 60 / 120) = 4 in its first
                                // cut and 9 - 4 = 5 in its last.
                                e.Cant = {r.Cant.Cantidad - r.Repartidas.Cantidad,
                                          r.Cant.Recuperables - r.Repartidas.Recuperables,
                                          r.Cant.Defectuosas - r.Repartidas.Defectuosas};
                            } else {
                                // The share is measured against the part's full length and full
                                // quantity, not against what is left, so earlier cuts do not
                                // distort later ones.
                                const qint64 dur = Partes[parte].Fin - Partes[parte].Inicio;
                                auto parteDe = [&](double q) { return dur > 0 ? std::trunc(q * double(d) / double(dur)) : 0.0; };
                                e.Cant = {parteDe(r.Cant.Cantidad), parteDe(r.Cant.Recuperables),
                                          parteDe(r.Cant.Defectuosas)};
                                r.Repartidas.Cantidad += e.Cant.Cantidad;
                                r.Repartidas.Recuperables += e.Cant.Recuperables;
                                r.Repartidas.Defectuosas += e.Cant.Defectuosas;
                            }
                            entradas.push_back(std::move(e));
                        }
                    ++numeroCorte;
                }
                hayAbierto = false;
            }
            // No cut is opened after the last event, as nothing would close it.
            if (s < n - 1) {
                hayAbierto = true;
                inicioCorte = t;
            }
            // Applied only after the closing above: the entries must show who was open before this
            // instant, including the parts that end at it.
            aplicar();
            s = fin;
        }
    }

    // What else each operator did during each entry: a sweep over the
    // operator's entries in time order.
    QHash<int, std::vector<int>> porOperario;
    for (int i = 0; i < int(entradas.size()); ++i)
        porOperario[Partes[entradas[i].Parte].CodigoOperario].push_back(i);
    for (auto it = porOperario.begin(); it != porOperario.end(); ++it) {
        std::vector<int>& lista = it.value();
        // Equal starts are ordered by index, so the result does not depend on how the sort treats
        // ties.
        std::sort(lista.begin(), lista.end(), [&](int a, int b) {
            return entradas[a].Inicio != entradas[b].Inicio ? entradas[a].Inicio < entradas[b].Inicio : a < b;
        });
        // The operator's longest entry limits how far back the search must go. If it lasts 60 s
        // and E starts at 500, an entry that starts before 440 has ended before 500 and cannot
        // overlap.
        qint64 maxima = 0;
        for (int i : lista)
            maxima = std::max(maxima, entradas[i].Fin - entradas[i].Inicio);
        for (int e : lista) {
            Entrada& E = entradas[e];
            auto desde = std::lower_bound(lista.begin(), lista.end(), E.Inicio - maxima,
                                          [&](int i, qint64 v) { return entradas[i].Inicio < v; });
            for (auto f = desde; f != lista.end() && entradas[*f].Inicio < E.Fin; ++f) {
                if (*f == e)
                    continue;
                const Entrada& F = entradas[*f];
                const qint64 o = Solape(E.Inicio, E.Fin, F.Inicio, F.Fin);
                if (o <= 0)
                    continue;
                // The other entry counts only for the overlapped fraction of its pieces: 30 s
                // shared with an entry of 120 s and 8 pieces gives 2. The divisor is above zero
                // because a positive overlap needs an entry with length.
                E.Otras.push_back({*f, o, Proporcion(F.Cant, double(o) / double(F.Fin - F.Inicio)), 0, 0});
            }
            // Back to index order, the order in which CalcularOtrasOFsTodosLosPares builds its
            // lists.
            std::sort(E.Otras.begin(), E.Otras.end(), [](const OtraOF& a, const OtraOF& b) { return a.Entrada < b.Entrada; });
        }
    }
    return entradas;
}

// Rebuilds the Otras lists by comparing every pair of entries. It finds the same overlaps in the
// same order as the sweep at the end of CalcularCortes, but its cost grows with the square of the
// number of entries.
void CalcularOtrasOFsTodosLosPares(const std::vector<DatosParte>& Partes, std::vector<Entrada>& Entradas)
{
    for (size_t e = 0; e < Entradas.size(); ++e) {
        Entrada& E = Entradas[e];
        E.Otras.clear();
        for (size_t f = 0; f < Entradas.size(); ++f) {
            const Entrada& F = Entradas[f];
            if (f == e || Partes[F.Parte].CodigoOperario != Partes[E.Parte].CodigoOperario)
                continue;
            const qint64 o = Solape(E.Inicio, E.Fin, F.Inicio, F.Fin);
            if (o > 0)
                E.Otras.push_back({int(f), o, Proporcion(F.Cant, double(o) / double(F.Fin - F.Inicio)), 0, 0});
        }
    }
}

// Fills in the times, in days, in passes that depend on each other: centre time, its share in each
// overlap, dedication, and then operator time. Needs the entries as CalcularCortes leaves them,
// grouped by cut and with Otras filled. Estandar gives a standard time and its unit; its last
// argument is true for parts with execution time.
void CalcularTiempos(const std::vector<DatosParte>& Partes, std::vector<Entrada>& Entradas,
                     const TiempoEstandar& Estandar, const Aviso& Avisar)
{
    // Standard time per piece. "P/Hora" is a rate and is inverted, so 20 pieces an hour weighs
    // 0.05; other units are taken as they are. A missing standard (0) weighs 1, which also avoids
    // dividing by zero.
    auto peso = [&](int parte) {
        const DatosParte& p = Partes[parte];
        const auto [valor, unidad] = Estandar(p.CodigoOF, p.NumeroSecuencia, p.TiempoEjecucion != 0);
        if (valor == 0)
            return 1.0;
        return unidad == QLatin1String("P/Hora") ? 1.0 / valor : valor;
    };
    std::vector<double> w(Entradas.size());
    for (size_t i = 0; i < Entradas.size(); ++i)
        w[i] = peso(Entradas[i].Parte);
    // Centre time: the cut shared by standard work content.
    for (size_t i = 0; i < Entradas.size();) {
        size_t j = i;
        double carga = 0;
        // Relies on the entries of one cut being adjacent; if they were scattered, each group
        // would be given the whole cut.
        while (j < Entradas.size() && Entradas[j].Corte == Entradas[i].Corte) {
            carga += w[j] * Piezas(Entradas[j].Cant);
            ++j;
        }
        const double d = double(Entradas[i].Fin - Entradas[i].Inicio) / 86400.0;
        // The shares add up to the length of the cut. In a cut of 2 hours, loads of 0.1 * 10 = 1
        // and 0.05 * 60 = 3 receive 0.5 and 1.5 hours.
        for (size_t k = i; k < j; ++k)
            Entradas[k].TiempoCentroProceso = w[k] * d * Piezas(Entradas[k].Cant) / carga;
        i = j;
    }
    // A separate pass, because an overlap may point to an entry further on, whose centre time must
    // already be known. An overlap of 30 s with an entry of 120 s takes a quarter of that entry's
    // centre time.
    for (Entrada& E : Entradas)
        for (OtraOF& o : E.Otras) {
            const Entrada& F = Entradas[o.Entrada];
            o.TiempoCentroProceso = double(o.Solapado) * F.TiempoCentroProceso / double(F.Fin - F.Inicio);
        }
    // Real dedication.
    for (size_t i = 0; i < Entradas.size(); ++i) {
        Entrada& E = Entradas[i];
        const double pe = w[i] * Piezas(E.Cant);
        double total = pe;
        std::vector<double> po;
        for (const OtraOF& o : E.Otras) {
            po.push_back(w[o.Entrada] * Piezas(o.Cant));
            total += po.back();
        }
        E.PorcentajeDedicacionReal = pe / total;
        for (size_t k = 0; k < E.Otras.size(); ++k)
            E.Otras[k].PorcentajeDedicacionReal = po[k] / total;
    }
    // Operator time: the operator's attention, and the time left over (or
    // missing) spread by the inverse (or direct) dedication.
    for (Entrada& E : Entradas) {
        const double d = double(E.Fin - E.Inicio) / 86400.0;
        double ocupado = E.TiempoCentroProceso * E.PorcentajeDedicacionReal;
        // The starting values differ on purpose: inversas gathers only the other entries, and E's
        // own inverse is added in the formula below, while directas includes E from the start.
        double inversas = 0, directas = E.PorcentajeDedicacionReal;
        bool calculable = E.PorcentajeDedicacionReal != 0;
        for (const OtraOF& o : E.Otras) {
            ocupado += o.TiempoCentroProceso * o.PorcentajeDedicacionReal;
            directas += o.PorcentajeDedicacionReal;
            if (o.PorcentajeDedicacionReal == 0)
                calculable = false;
            else
                inversas += 1 / o.PorcentajeDedicacionReal;
        }
        const double sobrante = d - ocupado;
        double a = 1;
        // A dedication of zero has no inverse. The user is warned with the order and sequence, and
        // the factor stays at 1, so E takes all of the difference.
        if (!calculable) {
            const DatosParte& p = Partes[E.Parte];
            Avisar(QStringLiteral("Error al calcular la penalización de tiempo sobrante. Compruebe que no falten tiempos "
                                  "teóricos por informar en la OF ") +
                   QString::number(p.CodigoOF) + QStringLiteral("/") + QString::number(p.NumeroSecuencia));
        } else {
            // With dedications 0.75 and 0.25, spare time goes to E by (1/0.75) / (1/0.75 + 1/0.25)
            // = 0.25, and missing time by 0.75 / 1 = 0.75. The entry with most attention thus
            // gains least and gives up most.
            a = sobrante >= 0 ? (1 / E.PorcentajeDedicacionReal) / (1 / E.PorcentajeDedicacionReal + inversas)
                              : E.PorcentajeDedicacionReal / directas;
            if (!std::isfinite(a) || a == 0)
                a = 1;
        }
        // For an operator with no other work in the interval the dedication and the factor are
        // both 1, so the result is exactly the length of the entry.
        E.TiempoOperario = E.TiempoCentroProceso * E.PorcentajeDedicacionReal + sobrante * a;
    }
}

}  // namespace solapes

// ====================================================================== the run

namespace {
const QString kCRLF = QStringLiteral("\r\n");
}

// Asks for the filter in a name=value editor that proposes today and the process range up to
// "zzz". Returns false, with Filtro untouched, when the user cancels or a date is not accepted.
bool PedirFiltroPartes::Pedir(TFiltroSolapamientos& Filtro)
{
    const QString hoy = DateToStr(Date());
    const QString lineas = QStringLiteral("Desde Fecha=") + hoy + kCRLF + QStringLiteral("Hasta Fecha=") + hoy + kCRLF +
                           QStringLiteral("Desde Proceso=") + kCRLF + QStringLiteral("Hasta Proceso=zzz") + kCRLF +
                           QStringLiteral("Centros de Proceso Excluidos=") + kCRLF;
    const QString r = Seam<VentanasRegistro>::get().EditarRegistroINI(
        lineas, lineas, QStringLiteral("Filtrar Partes de Trabajo"), QStringLiteral("Campo;Valor"), QString(),
        QStringLiteral("Accion=CancelacionEfectiva"));
    if (r.startsWith(QLatin1String("Cancelada")))
        return false;
    // The values by line position, whatever the names say.
    const QStringList l = r.split(kCRLF);
    // Takes everything after the first "=", and an empty text when the line is absent. The indexes
    // below follow the order of the lines built above, so a new line there shifts them.
    auto valor = [&](int k) { return k < l.size() ? l[k].section(QLatin1Char('='), 1) : QString(); };
    if (!ValidarFecha(valor(0), QStringLiteral("Desde Fecha")) || !ValidarFecha(valor(1), QStringLiteral("Hasta Fecha")))
        return false;
    // Only the dates are trimmed; the process codes and the excluded list keep their spaces as
    // typed.
    Filtro.DesdeFecha = StrToDate(valor(0).trimmed());
    Filtro.HastaFecha = StrToDate(valor(1).trimmed());
    Filtro.DesdeProceso = valor(2);
    Filtro.HastaProceso = valor(3);
    Filtro.Excluidos = valor(4);
    return true;
}

// False means cancelled as well as failed. A cancelled filter returns before Resolver clears
// Motivo, which then still holds the text of an earlier run.
bool TfPRODPART::ResolverSolapamientosPartesTrabajo()
{
    TFiltroSolapamientos filtro;
    filtro.DesdeFecha = filtro.HastaFecha = Date();
    if (!Seam<PedirFiltroPartes>::get().Pedir(filtro))
        return false;
    return Resolver(filtro);
}

namespace {
// The progress window of a step: switched on with its title and off when the
// step ends, however it ends.
class ProgresoPaso {
public:
    // Without a data module the step runs just the same, with no window.
    ProgresoPaso(const QString& Titulo, const QString& Mensaje = QString())
    {
        if (ModuloDatos)
            ModuloDatos->MensajeProgreso(QStringLiteral("ON"), Titulo, Mensaje);
    }
    ~ProgresoPaso()
    {
        if (ModuloDatos)
            ModuloDatos->MensajeProgreso(QStringLiteral("OFF"), QString(), QString());
    }
    // A copy would send "OFF" a second time when destroyed and could close the window of a later
    // step.
    ProgresoPaso(const ProgresoPaso&) = delete;
    ProgresoPaso& operator=(const ProgresoPaso&) = delete;
    void Mensaje(const QString& Texto) const
    {
        if (ModuloDatos)
            ModuloDatos->MensajeProgreso(QString(), QString(), Texto);
    }
};

// Text form of the four values that locate a part in the table, used to drop repeats, break ties
// in sorting and name the part in messages. Operator 12 on 5 March 2024 at 08:30:05 with number 1
// gives "12|20240305|083005|1".
QString Identificador(int operario, TDateTime fecha, TDateTime hora, int numero)
{
    return QString::number(operario) + QLatin1Char('|') + FormatDateTime(QStringLiteral("yyyymmdd"), fecha) +
           QLatin1Char('|') + FormatDateTime(QStringLiteral("hhnnss"), hora) + QLatin1Char('|') + QString::number(numero);
}
}  // namespace

// Runs the whole resolution and returns whether it was completed. The caught exceptions end as
// false with their text in Motivo, unless a step had already left a more precise reason there.
bool TfPRODPART::Resolver(const TFiltroSolapamientos& Filtro)
{
    Motivo.clear();
    m_partes.clear();
    m_entradas.clear();
    try {
        // The failed cut is told once the work is undone, not while the
        // transaction holds the parts.
        bool fallanCortes = false;
        const bool hecho = EnTransaccion(Conexion(), [&]() -> bool {
            // Cleared inside the body too, so that each run of it starts from nothing and cannot
            // add to parts loaded before.
            Motivo.clear();
            m_partes.clear();
            m_entradas.clear();
            fallanCortes = false;
            if (!CalcularIntervalosEstables(Filtro))
                return false;
            try {
                ProgresoPaso progreso(QStringLiteral("Calculando Cortes..."), QStringLiteral("Procesando..."));
                m_entradas = solapes::CalcularCortes(m_partes);
            } catch (const std::exception&) {
                fallanCortes = true;
                Motivo = QStringLiteral("Error en el cálculo de cortes.");
                return false;
            }
            // The old parts must go first: new ones can begin at the same operator and second and
            // would meet them as duplicate keys. From here on the original data lives only in
            // m_partes.
            return EliminarPartes() && CrearPartes();
        });
        if (fallanCortes)
            MensajeAdvertencia(QStringLiteral("Error en el cálculo de cortes."));
        return hecho;
    } catch (const Exception& e) {
        if (Motivo.isEmpty())
            Motivo = e.Message;
        return false;
    } catch (const std::exception& e) {
        if (Motivo.isEmpty())
            Motivo = QString::fromUtf8(e.what());
        return false;
    }
}

// Loads the parts to resolve, corrects their stored end and works out the interval of each in
// seconds. Finding no parts is also a success: the later steps then have nothing to do.
bool TfPRODPART::CalcularIntervalosEstables(const TFiltroSolapamientos& Filtro)
{
    ProgresoPaso progreso(QStringLiteral("Calculando intervalos de tiempo estables..."), QStringLiteral("Conectando..."));
    const QString R = CondicionRangoSQL(QStringLiteral("CodigoProceso"), Filtro.DesdeProceso, Filtro.HastaProceso,
                                        QStringLiteral("ftString"));
    // Excluded centres reach the statement as bound values, one each.
    QString X;
    QVariantList excluidos;
    // With no exclusions the clause is left out, since an empty IN list is not valid SQL. "A,B"
    // becomes "NOT IN (?,?)" with two bound values.
    if (!Filtro.Excluidos.isEmpty()) {
        QStringList marcas;
        for (const QString& c : Filtro.Excluidos.split(QLatin1Char(','))) {
            excluidos << c;
            marcas << QStringLiteral("?");
        }
        X = QStringLiteral(" CodigoProceso NOT IN (") + marcas.join(QLatin1Char(',')) + QStringLiteral(") AND ");
    }
    const QString D1 = Fecha(Filtro.DesdeFecha), D2 = Fecha(Filtro.HastaFecha);
    // A part enters by its start date or its stored end date, so one begun the evening before and
    // ended within the range is included. Parts with an incident are left out, which is why
    // CrearPartes can write CodigoIncidencia as 0.
    const db::Result r = Ejecutar(
        QStringLiteral("SELECT * FROM PARTE WHERE CodigoIncidencia = 0 AND       GradoAvance <> '1' AND       "
                       "CodigoOperario <> 0 AND       (TiempoPreparacion > 0 OR TiempoEjecucion > 0) AND ") +
            R + QStringLiteral(" AND ") + X + QStringLiteral("      (((Fecha >= ") + D1 +
            QStringLiteral(") AND (Fecha <= ") + D2 + QStringLiteral(")) OR ") +
            QStringLiteral("       ((FechaFinal >= ") + D1 + QStringLiteral(") AND (FechaFinal <= ") + D2 +
            QStringLiteral("))) ") + QStringLiteral("ORDER BY Fecha, Hora"),
        excluidos);
    QSet<QString> vistos;
    for (int i = 0; i < r.rows.size(); ++i) {
        auto v = [&](const char* c) { return r.value(i, QString::fromLatin1(c)); };
        solapes::DatosParte p;
        p.CodigoOperario = LeerEntero(v("CodigoOperario"));
        // Date and time are separate columns: the day is taken from one and the time of day from
        // the other.
        const TDateTime fecha = DiaDe(LeerFecha(v("Fecha"))), hora = HoraDe(LeerFecha(v("Hora")));
        p.NumeroParte = LeerEntero(v("NumeroParte"));
        p.Fecha = fecha;
        p.Hora = hora;
        p.Identificador = Identificador(p.CodigoOperario, fecha, hora, p.NumeroParte);
        // The first row with an identifier counts; a second one would have its pieces and time
        // shared out twice.
        if (vistos.contains(p.Identificador))
            continue;
        vistos.insert(p.Identificador);
        p.CodigoProceso = v("CodigoProceso").toString();
        p.CodigoOF = LeerEntero(v("NumeroOrden"));
        p.NumeroSecuencia = LeerEntero(v("NumeroSecuencia"));
        p.GradoAvance = v("GradoAvance").toString();
        p.Observaciones = v("Observaciones").toString();
        p.CodigoComponente = v("CodigoComponente").toString();
        p.PiezasContables = v("PiezasContables").toString();
        p.TiempoEjecucion = LeerNumero(v("TiempoEjecucion"));
        p.TiempoPreparacion = LeerNumero(v("TiempoPreparacion"));
        p.Tarifa = LeerNumero(v("Tarifa"));
        p.TarifaOperario = LeerNumero(v("TarifaOperario"));
        p.Cant = {LeerNumero(v("CantidadTerminada")), LeerNumero(v("CantidadRecuperable")),
                  LeerNumero(v("CantidadDefectuosas"))};
        p.NumeroOperacion = LeerEntero(v("NumeroOperacion"));
        p.NumeroInformeInspeccion = LeerEntero(v("NumeroInformeInspeccion"));
        p.CodigoTipoDefectuosas = LeerEntero(v("CodigoTipoDefectuosas"));
        // The end is the start plus the booked times.
        const qint64 inicio = Segundos(fecha) + Segundos(hora);
        // Booked times are in hours: 0.5 of preparation and 1.25 of execution are 1.75 * 3600 =
        // 6300 s, so a start at 08:00 ends at 09:45.
        const qint64 fin = inicio + std::llround((p.TiempoPreparacion + p.TiempoEjecucion) * 3600.0);
        const qint64 guardado = Segundos(DiaDe(LeerFecha(v("FechaFinal")))) + Segundos(HoraDe(LeerFecha(v("HoraFinal"))));
        // Written only when the stored end differs, and inside the transaction of Resolver.
        if (fin != guardado)
            Ejecutar(QStringLiteral("UPDATE PARTE SET FechaFinal = ") + Fecha(DiaDe(DeSegundos(fin))) +
                     QStringLiteral(", HoraFinal = ") + Fecha(HoraDe(DeSegundos(fin))) +
                     QStringLiteral(" WHERE CodigoOperario = ") + Entero(p.CodigoOperario) +
                     QStringLiteral(" AND Fecha = ") + Fecha(fecha) + QStringLiteral(" AND Hora = ") + Fecha(hora) +
                     QStringLiteral(" AND NumeroParte = ") + Entero(p.NumeroParte));
        // A run of parts one second apart counts as one start.
        qint64 s = inicio;
        // Parts of one operator at 08:00:00, 08:00:01 and 08:00:02 all get Inicio 08:00:00. This
        // takes back the one-second shifts that CrearPartes makes on duplicate keys. The search
        // looks at the whole table, not just the filtered parts, and goes back one day at most.
        for (int k = 0; k < 86400; ++k) {
            // Day and time are both taken from the earlier second, so the search crosses midnight:
            // before 00:00:00 comes 23:59:59 of the previous day.
            const TDateTime antes = DeSegundos(s - 1);
            const db::Result a = Ejecutar(QStringLiteral("SELECT Fecha FROM PARTE WHERE Fecha = ") +
                                          ValorASQL(VarFromDateTime(DiaDe(antes))) + QStringLiteral(" AND ") +
                                          QStringLiteral("      Hora = ") + ValorASQL(VarFromDateTime(HoraDe(antes))) +
                                          QStringLiteral(" AND ") + QStringLiteral("      CodigoOperario = ") +
                                          ValorASQL(QVariant(p.CodigoOperario)));
            if (a.rows.isEmpty())
                break;
            --s;
        }
        // Only the interval moves. Fecha and Hora keep the stored values, which EliminarPartes
        // needs to find the row.
        p.Inicio = s;
        p.Fin = fin;
        m_partes.push_back(std::move(p));
    }
    return true;
}

// Unposts and deletes the original parts one by one; the first that cannot be unposted stops the
// run with its identifier in Motivo.
bool TfPRODPART::EliminarPartes()
{
    // Centres in their order, parts by their start.
    std::vector<int> orden(m_partes.size());
    for (size_t i = 0; i < orden.size(); ++i)
        orden[i] = int(i);
    // Sorts indexes and leaves m_partes in place, because m_entradas already refers to the parts
    // by position.
    std::stable_sort(orden.begin(), orden.end(), [&](int a, int b) {
        const int c = m_partes[a].CodigoProceso.compare(m_partes[b].CodigoProceso, Qt::CaseInsensitive);
        if (c != 0)
            return c < 0;
        if (m_partes[a].Inicio != m_partes[b].Inicio)
            return m_partes[a].Inicio < m_partes[b].Inicio;
        return m_partes[a].Identificador.compare(m_partes[b].Identificador, Qt::CaseInsensitive) < 0;
    });
    ProgresoPaso progreso(QStringLiteral("Eliminando Partes"));
    for (int i : orden) {
        const solapes::DatosParte& p = m_partes[i];
        progreso.Mensaje(p.Identificador);
        const TDateTime fecha = p.Fecha, hora = p.Hora;
        const QString clave = QStringLiteral("DELETE FROM PARTE WHERE CodigoOperario=") + Entero(p.CodigoOperario) +
                              QStringLiteral(" AND ") + QStringLiteral("      Fecha = ") + Fecha(fecha) +
                              QStringLiteral(" AND ") + QStringLiteral("      Hora = ") + Fecha(hora) +
                              QStringLiteral(" AND ") + QStringLiteral("      NumeroParte = ") + Entero(p.NumeroParte);
        // A follow-up part that its parent's unposting already removed is gone.
        const db::Result sigue = Ejecutar(QStringLiteral("SELECT NumeroParte FROM PARTE WHERE CodigoOperario = ") +
                                          Entero(p.CodigoOperario) + QStringLiteral(" AND Fecha = ") + Fecha(fecha) +
                                          QStringLiteral(" AND Hora = ") + Fecha(hora) +
                                          QStringLiteral(" AND NumeroParte = ") + Entero(p.NumeroParte));
        if (sigue.rows.isEmpty())
            continue;
        // The row is deleted only after its posting has been reversed, since DesactualizarParte is
        // given just the key of the part. A missing production module counts as a failure to
        // unpost.
        if (!MDProduccion || !MDProduccion->DesactualizarParte(p.CodigoOperario, fecha, hora, p.NumeroParte)) {
            Motivo = QStringLiteral("¡No ha sido posible desactualizar el parte ") + p.Identificador +
                     QStringLiteral("!");
            return false;
        }
        Ejecutar(clave);
    }
    return true;
}

// Calculates the times, then inserts and posts one part per entry. What a new part holds comes
// from m_entradas and m_partes, as the original rows are already deleted.
bool TfPRODPART::CrearPartes()
{
    // Standards already read, by order, sequence and field. CalcularTiempos asks once per entry,
    // and the entries cut from one part would repeat the same query.
    QHash<QString, std::pair<double, QString>> estandares;
    auto estandar = [&](int o, int s, bool ejecucion) {
        const QString campo = ejecucion ? QStringLiteral("TiempoEjecucionPrev") : QStringLiteral("TiempoPreparacionPrev");
        const QString k = QString::number(o) + QLatin1Char('|') + QString::number(s) + QLatin1Char('|') + campo;
        auto it = estandares.find(k);
        if (it == estandares.end()) {
            const db::Result r = Ejecutar(QStringLiteral("SELECT ") + campo + QStringLiteral(",UnidadTiempo ") +
                                          QStringLiteral("FROM OORDEN ") + QStringLiteral("WHERE NumeroOrden = ") +
                                          Entero(o) + QStringLiteral(" AND ") +
                                          QStringLiteral("      NumeroSecuencia = ") + Entero(s));
            // An operation that is not found is remembered as 0 without a unit, which
            // CalcularTiempos turns into a weight of 1.
            it = estandares.insert(k, r.rows.isEmpty() ? std::make_pair(0.0, QString())
                                                       : std::make_pair(LeerNumero(r.rows[0][0]), r.rows[0][1].toString()));
        }
        return it.value();
    };
    {
        // The block closes this progress window before the next one opens; otherwise its "OFF"
        // would come after the "ON" of the next step.
        ProgresoPaso tiempos(QStringLiteral("Calculando Tiempo Centro Proceso"));
        solapes::CalcularTiempos(m_partes, m_entradas, estandar, [](const QString& t) { MensajeAdvertencia(t); });
    }
    ProgresoPaso progreso(QStringLiteral("Creando Partes"));
    for (const solapes::Entrada& E : m_entradas) {
        const solapes::DatosParte& p = m_partes[E.Parte];
        progreso.Mensaje(QString::number(p.CodigoOperario) + QLatin1Char(',') + DateToStr(DiaDe(DeSegundos(E.Inicio))) +
                         QLatin1Char(',') + TimeToStr(HoraDe(DeSegundos(E.Inicio))));
        // Days become hours, and the whole centre time goes into a single column: preparation if
        // the original part had any, else execution.
        double prep = 0, exec = 0;
        if (p.TiempoPreparacion != 0)
            prep = E.TiempoCentroProceso * 24;
        else
            exec = E.TiempoCentroProceso * 24;
        double op = E.TiempoOperario * 24;
        // A copy, because a duplicate key moves the start forward while the entry keeps its own.
        qint64 inicio = E.Inicio;
        for (int intento = 1;; ++intento) {
            // Rebuilt on each attempt, as the start and the times may have changed. The order must
            // match the column list of the INSERT, and the "?" marks the order of the bound
            // values: process, progress, remarks, component and countable pieces.
            const QStringList valores{
                Entero(p.CodigoOperario),
                ValorASQL(VarFromDateTime(DiaDe(DeSegundos(inicio)))),
                ValorASQL(VarFromDateTime(HoraDe(DeSegundos(inicio)))),
                ValorASQL(VarFromDateTime(DiaDe(DeSegundos(E.Fin)))),
                ValorASQL(VarFromDateTime(HoraDe(DeSegundos(E.Fin)))),
                ValorASQL(QVariant(p.CodigoOF)),
                ValorASQL(QVariant(p.NumeroSecuencia)),
                QStringLiteral("?"),
                ValorASQL(QVariant(E.Cant.Cantidad)),
                ValorASQL(QVariant(prep)),
                ValorASQL(QVariant(exec)),
                ValorASQL(QVariant(op)),
                QStringLiteral("?"),
                QStringLiteral("?"),
                ValorASQL(QVariant(E.Cant.Defectuosas)),
                ValorASQL(QVariant(p.Tarifa)),
                ValorASQL(QVariant(p.TarifaOperario)),
                QStringLiteral("0"),
                // A new part is not posted yet: it holds no movements.
                ValorASQL(QVariant(0)),
                ValorASQL(QVariant(QString())),
                ValorASQL(QVariant(0)),
                QStringLiteral("?"),
                ValorASQL(QVariant(p.NumeroOperacion)),
                ValorASQL(QVariant(E.Cant.Recuperables)),
                QStringLiteral("?"),
                ValorASQL(QVariant(p.NumeroInformeInspeccion)),
                ValorASQL(QVariant(p.CodigoTipoDefectuosas)),
            };
            try {
                Ejecutar(QStringLiteral("INSERT INTO PARTE (CodigoOperario,Fecha,Hora,FechaFinal,HoraFinal,NumeroOrden,"
                                        "NumeroSecuencia,CodigoProceso, CantidadTerminada,TiempoPreparacion,"
                                        "TiempoEjecucion,TiempoOperario,GradoAvance, Observaciones,"
                                        "CantidadDefectuosas,Tarifa,TarifaOperario,CodigoIncidencia,"
                                        "NumeroMovimientoEntrada, NumeroMovimientoSalida,NumeroMovimientoDefect,"
                                        "CodigoComponente,NumeroOperacion,CantidadRecuperable, PiezasContables,"
                                        "NumeroInformeInspeccion,CodigoTipoDefectuosas) VALUES (") +
                             valores.join(QLatin1Char(',')) + QStringLiteral(")"),
                         {E.CodigoProceso, p.GradoAvance, p.Observaciones, p.CodigoComponente, p.PiezasContables});
                break;
            } catch (const db::DbError& e) {
                // Only a duplicate key is retried; other database errors go up to Resolver.
                if (e.kind() != db::DbError::DuplicateKey)
                    throw;
                if (intento >= kIntentosSegundo) {
                    Motivo = QStringLiteral("El operario ") + Entero(p.CodigoOperario) +
                             QStringLiteral(" tiene partes en todos los segundos siguientes al corte");
                    return false;
                }
                // The part starts a second later and keeps its end, so one second (1/3600 hour)
                // comes off both its booked time and its operator time: 1800 s become 1799.
                ++inicio;
                // One of the two columns was filled above, and the second is taken from that one.
                if (exec != 0)
                    exec -= 1.0 / 3600.0;
                else
                    prep -= 1.0 / 3600.0;
                op -= 1.0 / 3600.0;
            }
        }
        try {
            // Posts with the start that was really inserted, which may be later than E.Inicio
            // after retries; with the original one the row would not be found.
            MDProduccion->ActualizarParte(p.CodigoOperario, DiaDe(DeSegundos(inicio)), HoraDe(DeSegundos(inicio)), 0);
        } catch (const Exception& e) {
            Motivo = e.Message;
            return false;
        }
    }
    return true;
}
