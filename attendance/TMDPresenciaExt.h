#pragma once
// The time-and-attendance override module (global MDPresenciaExt): no operation is replaced in this program.
#include <QObject>

class TQZLTable;

class TMDPresenciaExt : public QObject {
    Q_OBJECT
public:
    explicit TMDPresenciaExt(QObject* parent = nullptr);
    ~TMDPresenciaExt() override;

public slots:
    void ModuloDatosCreate(QObject* Sender);
};

extern TMDPresenciaExt* MDPresenciaExt;
