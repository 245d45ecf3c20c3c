#pragma once
// The payroll data module (global MDNominas): the payroll parameters; the payslip operations are added to it as they are built.
#include <QObject>

class TQZLTable;

class TMDNominas : public QObject {
    Q_OBJECT
public:
    explicit TMDNominas(QObject* parent = nullptr);
    ~TMDNominas() override;
    TQZLTable* Parametros = nullptr;  // PARANOMI, one row that the module never writes

public slots:
    void ModuloDatosCreate(QObject* Sender);
};

extern TMDNominas* MDNominas;
