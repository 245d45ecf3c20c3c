#pragma once
// The bono summary report: its selection window TfPRIMRPRI and its report
// form TfPMQRRPRI (one line per operator, its time by work type, points,
// amount and activity, gathered into a temporary table before printing).
#include "bonus/InformesBonos.h"

class TQZLQuery;
class TQZLTable;

class TfPMQRRPRI : public TInformeBonos {
public:
    TfPMQRRPRI();
    ~TfPMQRRPRI() override;

    TQZLQuery* Bono = nullptr;      // owned by Propietario
    TQZLTable* Temporal = nullptr;  // owned by Propietario
    qr::TQRBand* BandaDetalle = nullptr;
    qr::TQRBand* BandaPiePrefijo = nullptr;
    // The join and condition texts of the analysis-group ranges (empty
    // without ranges).
    QString JoinGruposAnalisis, CondicionGruposAnalisis;

    static QString DefinicionTemporal();
    static QString Sentencia(const SeleccionInformeBonos& s, const QString& join, const QString& condicion);
    void QuickReportBeforePrint(bool& PrintReport);
};

class TfPRIMRPRI : public TfSeleccionBonos {
    Q_OBJECT
public:
    explicit TfPRIMRPRI(QWidget* parent = nullptr);
    ~TfPRIMRPRI() override;
    QPushButton* pbRangoGruposAnalisis = nullptr;
    QString GruposAnalisisSeleccionados;
    void pbRangoGruposAnalisisClick();

protected:
    std::unique_ptr<TInformeBonos> CrearInforme() override;
};

extern TfPRIMRPRI* fPRIMRPRI;
