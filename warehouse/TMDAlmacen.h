#pragma once
// The warehouse data module (global MDAlmacen): the warehouse parameters; the stock operations are added to it as they are built.
#include <QObject>

class TQZLTable;

class TMDAlmacen : public QObject {
    Q_OBJECT
public:
    explicit TMDAlmacen(QObject* parent = nullptr);
    ~TMDAlmacen() override;
    TQZLTable* Parametros = nullptr;  // PARAALMA, one row that the module never writes

public slots:
    void ModuloDatosCreate(QObject* Sender);
};

extern TMDAlmacen* MDAlmacen;
