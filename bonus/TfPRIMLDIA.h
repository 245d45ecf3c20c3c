#pragma once
// The bonos-per-day report: its selection window TfPRIMLDIA and its report
// form TfPMQRLDIA (bonos grouped by operator and date, a subtotal per day and
// a total per operator).
#include "bonus/InformesBonos.h"

class TQZLQuery;
namespace qr {
class TQRLabel;
}

class TfPMQRLDIA : public TInformeBonos {
public:
    TfPMQRLDIA();
    ~TfPMQRLDIA() override;

    TQZLQuery* Bono = nullptr;  // owned by Propietario
    qr::TQRBand* BandaCabeceraPrefijo = nullptr;
    qr::TQRBand* BandaCabecera = nullptr;
    qr::TQRBand* BandaDetalle = nullptr;
    qr::TQRBand* BandaPie = nullptr;
    qr::TQRBand* BandaPiePrefijo = nullptr;
    qr::TQRLabel* QRDescripcionGrupoPrefijo = nullptr;
    qr::TQRLabel* QRDescripcionGrupo = nullptr;

    static QString Sentencia(const SeleccionInformeBonos& s);
    void QuickReportBeforePrint(bool& PrintReport);
};

class TfPRIMLDIA : public TfSeleccionBonos {
    Q_OBJECT
public:
    explicit TfPRIMLDIA(QWidget* parent = nullptr);
    ~TfPRIMLDIA() override;
    QCheckBox* SepararEnPaginas = nullptr;

protected:
    std::unique_ptr<TInformeBonos> CrearInforme() override;
};

extern TfPRIMLDIA* fPRIMLDIA;
