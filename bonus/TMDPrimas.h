#pragma once
// The bonus data module (global MDPrimas): keeps the bonus parameters
// (PARAPRIM, one row) open while a company is open, and answers the latest
// moving activity of an operator.
#include "platform/core/TDateTime.h"

#include <QObject>
#include <QString>

class TQZLTable;

class TMDPrimas : public QObject {
    Q_OBJECT
public:
    // Creates the components and runs the creation event; MDPrimas points at
    // the module from the start.
    explicit TMDPrimas(QObject* parent = nullptr);
    ~TMDPrimas() override;

    TQZLTable* Parametros = nullptr;  // PARAPRIM, the one row
    TQZLTable* Bono = nullptr;        // BONO, not opened here

    // The parameters of the one row: empty texts and 0 while the table has
    // no row (or could not be opened).
    QString ParametrosSistemaPrimas() const;
    int ParametrosNumeroBonosActMovil() const;
    double ParametrosActANoControl() const;
    double ParametrosActParadaImputable() const;
    double ParametrosActParadaNoImputable() const;
    double ParametrosFactorCorrectorAhorro() const;
    QString ParametrosTipoTiraPrima() const;
    double ParametrosActMaxANoControl() const;
    double ParametrosActMaxParadaImputable() const;
    double ParametrosActMaxParadaNoImputable() const;
    QString ParametrosIniciarActMovilAcumulados() const;
    int ParametrosDecimalesActividad() const;
    QString ParametrosModoCalculoActMovil() const;

    // The operator's latest non-zero moving activity of the year up to Fecha
    // (the same day and month a year earlier); 0 for operator 0, when there is
    // none, or when the query cannot run.
    double ActividadMovilOperario(int CodigoOperario, TDateTime Fecha);
    // The statement ActividadMovilOperario runs.
    static QString SentenciaActividadMovil(int CodigoOperario, TDateTime Fecha);

public slots:
    // Sender null: the module was created by the program (Tag 1).
    void ModuloDatosCreate(QObject* Sender);

private:
    QString texto(const char* campo) const;
    double numero(const char* campo) const;
};

extern TMDPrimas* MDPrimas;
