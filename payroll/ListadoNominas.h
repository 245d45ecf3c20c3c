#pragma once
// The payslip listing without its window: the definitions of the print
// engine's two tables, the payslip selection and the fillers of ordinary and
// arrears payslips. The window TfNOMILNOM reads its controls into the filter
// values, creates the tables on the engine and runs a filler; tests run the
// fillers on tables of their own.
#include "platform/core/TDateTime.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class QObject;
class TQZLTable;
namespace db {
struct Result;
}

// The filter values as the window's controls hold them (texts as typed).
struct FiltrosListadoNominas {
    QString DesdeOperario = QStringLiteral("0"), HastaOperario = QStringLiteral("9999");
    QString DesdeFecha, HastaFecha;
    QString DesdeCentroTrabajo = QStringLiteral("0"), HastaCentroTrabajo = QStringLiteral("9999");
    QString DesdeSeccion, HastaSeccion = QStringLiteral("zzzzzz");
    QString DesdeGrupoCotizacion = QStringLiteral("0"), HastaGrupoCotizacion = QStringLiteral("11");
    QString FechaNomina;
    QString NumeroCopias = QStringLiteral("2");
    QStringList TiposNomina;  // the selected items of the payslip types
    bool EmisionNormal = true, EmisionEMail = false, ListarPorNombre = false;
    QString CodigoUsuario;  // whose rights decide which employees are listed
};

class TListadoNominas {
public:
    // The tables are the engine's Temporal and LTemporal, created from the
    // two definitions below and open.
    TListadoNominas(const FiltrosListadoNominas& Filtros, TQZLTable& Temporal, TQZLTable& LTemporal,
                    QObject* Owner = nullptr);
    ~TListadoNominas();
    TListadoNominas(const TListadoNominas&) = delete;
    TListadoNominas& operator=(const TListadoNominas&) = delete;

    static QString DefinicionTemporal();
    static QString DefinicionTemporalLineas();
    // The key of the lines and the link to their header, for the engine.
    static QString CamposIndiceLineas();
    static QString CamposMaestroLineas();

    // The ordinary selection of NOMINA, and the arrears conditions (S) of the
    // whole run or of one employee.
    QString SentenciaNominas() const;
    QString CondicionAtrasos(const QString& DesdeOperario, const QString& HastaOperario) const;

    // Every payslip of the selection (arrears when "Atrasos" is selected).
    void Llenar();
    void LlenarNominas();
    void LlenarNominasAtrasos();

    // Asked before each payslip (arrears: each employee) and after each one
    // filled, with the employee's code (0 before); true stops the run.
    std::function<bool(int CodigoOperario)> Progreso;
    // The status texts of the run.
    std::function<void(const QString&)> Estado;
    // What the run selected and printed.
    int NominasIncluidas() const { return m_incluidas; }
    int CabecerasEscritas() const { return m_cabeceras; }
    int LineasEscritas() const { return m_lineas; }

private:
    struct Cabecera;
    struct Nomina;
    struct LineaTemporal;
    bool IncluirNomina(int CodigoOperario, const QString& TipoEmision);
    QString Clasificacion() const;
    Cabecera& CabeceraNomina(const Nomina& n, int Ano, int Mes, const QString& TipoContrato, bool Atrasos);
    void AportacionesNomina(Cabecera& c, const Nomina& n, bool Atrasos);
    void LlenarLineasNomina(const Nomina& n, Cabecera& c);
    void LlenarLineasAtrasos(const Nomina& n, Cabecera& c, bool Agrupadas);
    void EscribirTablas();
    void AnadirLinea(const Cabecera& c, const QString& ConceptoSalarial, const QString& Descripcion,
                     const QVariant& Cantidad, const QVariant& Precio, const QVariant& Devengos,
                     const QVariant& Deducciones, const QVariant& Totales, int Linea = -1);
    int LineaLibre(const Cabecera& c, const QString& ConceptoSalarial, int Propuesta);
    void LineaDeduccion(const Cabecera& c, const QString& Descripcion, double Importe, double& Suma,
                        int Linea = -1);
    static db::Result LineasNomina(const Nomina& n);

    FiltrosListadoNominas f;
    TQZLTable& m_temporal;
    TQZLTable& m_ltemporal;
    QObject* m_owner;
    // The employee of the payslip in hand (PERSONAL), column -> value.
    QHash<QString, QVariant> m_personal;
    // Headers are kept here while their payslips are added and written once.
    QList<std::shared_ptr<Cabecera>> m_cabecerasPendientes;
    QHash<QString, std::shared_ptr<Cabecera>> m_indice;
    // The line numbers used under each header and salary group.
    QHash<QString, QSet<int>> m_lineasUsadas;
    QHash<QString, int> m_lineaMaxima;
    // Lines are kept here too and written with the headers at the end of
    // the run, in one transaction.
    QList<LineaTemporal> m_lineasPendientes;
    QHash<QString, int> m_lineaPorDescripcion;
    int m_incluidas = 0, m_cabeceras = 0, m_lineas = 0;
    int m_contador = 0;  // the running line number of the payslip in hand
};
