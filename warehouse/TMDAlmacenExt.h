#pragma once
// The warehouse override module (global MDAlmacenExt): no operation is replaced in this program.
#include <QObject>

class TQZLTable;

class TMDAlmacenExt : public QObject {
    Q_OBJECT
public:
    explicit TMDAlmacenExt(QObject* parent = nullptr);
    ~TMDAlmacenExt() override;

public slots:
    void ModuloDatosCreate(QObject* Sender);
};

extern TMDAlmacenExt* MDAlmacenExt;
