#pragma once
// The time-and-attendance data module (global MDPresencia): the attendance parameters; the terminal dialogue and time reckoning are added to it as they are built.
#include <QObject>

class TQZLTable;

class TMDPresencia : public QObject {
    Q_OBJECT
public:
    explicit TMDPresencia(QObject* parent = nullptr);
    ~TMDPresencia() override;
    TQZLTable* Parametros = nullptr;  // PARAPRES, one row that the module never writes

public slots:
    void ModuloDatosCreate(QObject* Sender);
};

extern TMDPresencia* MDPresencia;
