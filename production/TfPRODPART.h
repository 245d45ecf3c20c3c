#pragma once
// The overlap resolution of work parts: per process centre, the time line is
// cut at every start and end of a part; each cut becomes one part per
// operation and operator active in it, with a share of the quantities, of
// the centre's time and of the operator's attention. The parts found are
// unposted and deleted, the new ones inserted and posted, in one
// transaction. The calculation (solapes::) needs no database; TfPRODPART
// runs it over PARTE.
#include "platform/core/Seam.h"
#include "platform/core/TDateTime.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace solapes {

struct Cantidades {
    double Cantidad = 0, Recuperables = 0, Defectuosas = 0;
};

// One work part as read from PARTE; instants in whole seconds from day 0.
struct DatosParte {
    QString Identificador;  // operator|yyyymmdd|hhnnss|NumeroParte of the stored start
    TDateTime Fecha, Hora;  // the stored start, as the part's key holds it
    QString CodigoProceso;
    int CodigoOF = 0, NumeroSecuencia = 0, CodigoOperario = 0, NumeroParte = 0;
    qint64 Inicio = 0, Fin = 0;  // effective start, stored end
    QString GradoAvance, Observaciones, CodigoComponente, PiezasContables;
    double TiempoEjecucion = 0, TiempoPreparacion = 0, Tarifa = 0, TarifaOperario = 0;
    Cantidades Cant;
    int NumeroOperacion = 0, NumeroInformeInspeccion = 0, CodigoTipoDefectuosas = 0;
};

// A share of another entry of the same operator that overlaps an entry.
struct OtraOF {
    int Entrada = 0;      // index of that entry
    qint64 Solapado = 0;  // seconds of overlap
    Cantidades Cant;      // that entry's quantities pro-rated to the overlap
    double TiempoCentroProceso = 0, PorcentajeDedicacionReal = 0;
};

// One operator on one operation in one cut: a new part.
struct Entrada {
    QString CodigoProceso;
    qint64 Inicio = 0, Fin = 0;
    int Corte = 0;  // the cut's number within the run (cuts in centre and time order)
    int Parte = 0;  // index of the part it comes from
    Cantidades Cant;
    std::vector<OtraOF> Otras;
    double TiempoCentroProceso = 0, PorcentajeDedicacionReal = 0, TiempoOperario = 0;  // days
};

// The standard time of an operation: the value of TiempoEjecucionPrev (or
// TiempoPreparacionPrev) and its UnidadTiempo.
using TiempoEstandar = std::function<std::pair<double, QString>(int Orden, int Secuencia, bool Ejecucion)>;
// Warned once per entry whose share cannot be worked out.
using Aviso = std::function<void(const QString&)>;

// The cuts with their entries, each entry's quantities and its overlaps with
// the same operator's other entries (sorted sweep per operator).
std::vector<Entrada> CalcularCortes(const std::vector<DatosParte>& Partes);
// The same overlaps by the walk of every entry against every cut of every
// centre; gives the same lists (the benchmarks and tests compare them).
void CalcularOtrasOFsTodosLosPares(const std::vector<DatosParte>& Partes, std::vector<Entrada>& Entradas);
// Centre time, real dedication and operator time of every entry.
void CalcularTiempos(const std::vector<DatosParte>& Partes, std::vector<Entrada>& Entradas,
                     const TiempoEstandar& Estandar, const Aviso& Avisar);

}  // namespace solapes

// The filter of a run: dates, process-centre range and excluded centres
// (comma-separated). The window asks for it through this seam; false is a
// cancelled filter.
struct TFiltroSolapamientos {
    TDateTime DesdeFecha, HastaFecha;
    QString DesdeProceso, HastaProceso = QStringLiteral("zzz"), Excluidos;
};
class PedirFiltroPartes {
public:
    virtual ~PedirFiltroPartes() = default;
    virtual bool Pedir(TFiltroSolapamientos& Filtro);
};

class TfPRODPART {
public:
    // The whole run with the filter asked through the seam; true when it
    // committed.
    bool ResolverSolapamientosPartesTrabajo();
    // The run for a given filter.
    bool Resolver(const TFiltroSolapamientos& Filtro);

    // The most seconds a new part moves past a clash with the same
    // operator's part at its instant.
    static constexpr int kIntentosSegundo = 100;
    QString Motivo;  // why the last run was rolled back

private:
    bool CalcularIntervalosEstables(const TFiltroSolapamientos& Filtro);
    bool EliminarPartes();
    bool CrearPartes();
    std::vector<solapes::DatosParte> m_partes;
    std::vector<solapes::Entrada> m_entradas;
};
