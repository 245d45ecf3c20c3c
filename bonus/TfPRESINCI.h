#pragma once
// The incidence master: the reasons for absences and stops (INCIDENC).
#include "genew/framework/TfMantenimientoStd.h"

class TfPRESINCI : public TfMantenimientoStd {
    Q_OBJECT
public:
    explicit TfPRESINCI(QWidget* parent = nullptr);
    ~TfPRESINCI() override;

public slots:
    void CampoClaveChange() {}

protected:
    void ValoresPorDefecto(TDataSet* DataSet) override;
};

extern TfPRESINCI* fPRESINCI;
