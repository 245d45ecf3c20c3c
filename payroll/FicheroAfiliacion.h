#pragma once
// The social-security affiliation file ("AFI") of the Sistema RED: fixed
// records of 70 characters built from the employee master, the contract and
// bonus histories and the payslips. The generator is a unit without windows:
// the affiliation window (TfNOMIMAFI) fills the options and saves the lines.
#include "platform/core/Exceptions.h"
#include "platform/core/TDateTime.h"
#include "platform/db/Connection.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// A file that must not be saved: a record that is not 70 characters of
// Windows-1252, an option out of range. The message says why. (A statement
// that fails raises its own database error.)
VOSKELT_EXCEPTION_CLASS(EFicheroAfiliacion, Exception)

struct OpcionesAfiliacion {
    enum class Comunicacion { Ninguna, ERE, Huelga, ReduccionCuotas };
    enum class TipoContrato { Normal, Aprendizaje, Parcial };

    // The option codes as the window cuts them from the chosen texts.
    QString Accion;              // three characters ("MA ", "ASA" ...)
    QString Situacion;           // two characters, two blanks when none
    QString TipoInactividad;     // two characters
    QString TipoInactividad2;    // two characters or empty
    QString SituacionAdicional;  // three characters, three blanks when none
    QString Peculiaridades;      // codes separated by commas
    QString NumeroConcepto = QStringLiteral("116");
    QString EntidadGestora = QStringLiteral("00178");
    QString PorcentajeActividad;  // whole part and one decimal after a comma
    Comunicacion comunicacion = Comunicacion::Ninguna;
    bool Parcial = false;
    TDateTime DesdeFecha, HastaFecha;  // the period, midnight both
    int DesdeOperario = 0, HastaOperario = 9999;
    TDateTime FechaPresentacion;
    QString HoraPresentacion;     // as typed; read as a time of day
    QString IndicadorPrueba;      // "P" or empty
    QString IndicadorImpresion;   // the chosen print option's text
    TipoContrato tipoContrato = TipoContrato::Normal;
    QString NombreArchivo;        // the chosen file, folder included
};

class TFicheroAfiliacion : public QObject {
    Q_OBJECT
public:
    explicit TFicheroAfiliacion(QObject* parent = nullptr);
    ~TFicheroAfiliacion() override;

    OpcionesAfiliacion Opciones;
    // The lines of the last generation (emptied by each run).
    QStringList ListaFichero;
    // Told "Calculando Operario ..." and the code after every employee.
    std::function<void(const QString&)> Progreso;

    // Builds the lines of one file. Raises EFicheroAfiliacion (or the
    // conversion and database errors) and leaves the lines built so far.
    void GenerarFicheroAFI();

    // The lines in the file's code page, CR LF after each; raises when a
    // line is not 70 characters the code page can write.
    static QByteArray Codificar(const QStringList& Lineas);
    // Writes the file whole or not at all; raises EInOutError naming it.
    static void Guardar(const QString& Ruta, const QStringList& Lineas);

    // Field widths of the layouts.
    static QString Texto(const QString& Valor, int N);
    static QString Derecha(const QString& Valor, int N);
    static QString Numero(qint64 Valor, int N);
    static QString Fecha8(TDateTime Fecha);  // "00000000" for no date

    // The activity percentage as three digits: "7" 070, "50,5" 505;
    // raises for a text that is not a percentage up to 99,9.
    static QString PorcentajeTresCifras(const QString& Porcentaje);

    // One record per step, each counted.
    void AgregarRegistroTRA();
    void AgregarRegistroAYN();
    void AgregarRegistroDOM();
    void AgregarRegistroLDD();
    void AgregarRegistroFAB(const QString& FechaMovimiento);
    void AgregarRegistroDAM();
    void AgregarRegistroODL(double Importe);
    void AgregarRegistroFCT(const QString& V, const QString& S, const QString& E);
    void AgregarAccionMA();
    void AgregarAccionMB();
    void AgregarAccionMC();
    void AgregarAccionME();
    void AgregarAccionASA();
    void AgregarAccionMSA();
    void AgregarAccionESA();
    void AgregarAccionMIN();
    void AgregarAccionMOC();

private:
    struct Campo {
        const char* nombre;
        QString valor;
        int ancho;  // 0: as stored, whatever its length
    };
    void Agregar(const char* registro, const QList<Campo>& campos);
    void LeerContratos();
    void LeerBonificaciones();
    void ElegirUltimoContrato();
    bool EnPeriodo(TDateTime d) const;
    QString Instruccion(const char* nombre) const;
    QString CampoPersonal(const char* nombre) const;
    TDateTime FechaPersonal(const char* nombre) const;
    QString FechaVacaciones();
    void BloqueOperario(const QString& FechaMovimiento);
    void BloqueBonificaciones(bool PorFechaFin);

    struct Contrato {
        int NumeroContrato = 0, CodigoContrato = 0;
        TDateTime Inicio, Final;
        QString ClaveColectivo, TarifaPlana;
    };
    struct Bonificacion {
        TDateTime Inicio, Fin;
    };
    int contador = 0;
    QString garantiaJuvenil = QStringLiteral("00");
    QString primerApellido, segundoApellido, nombrePila;
    // The employees of the run and the one in hand (-1: none).
    db::Result personal;
    int filaPersonal = -1;
    QList<Contrato> contratos;
    QList<Bonificacion> bonificaciones;
    Contrato contrato;  // the one FAB and DAM read
    int codigoOperario = 0;
    QString clave8, fecha8, hora4, nombre8, convenio;
};
