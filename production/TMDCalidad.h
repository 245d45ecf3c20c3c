#pragma once
// The quality data module (global MDCalidad): the quality parameters; the quality calculations are added to it as they are built.
#include <QObject>

class TQZLTable;

class TMDCalidad : public QObject {
    Q_OBJECT
public:
    explicit TMDCalidad(QObject* parent = nullptr);
    ~TMDCalidad() override;
    TQZLTable* Parametros = nullptr;  // PARACALI, one row that the module never writes

public slots:
    void ModuloDatosCreate(QObject* Sender);
};

extern TMDCalidad* MDCalidad;
