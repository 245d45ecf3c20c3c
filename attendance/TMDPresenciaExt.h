#pragma once
// The time-and-attendance override module (global MDPresenciaExt): no operation is replaced in this program.
#include <QObject>

class TMDPresenciaExt : public QObject {
    Q_OBJECT
public:
    explicit TMDPresenciaExt(QObject* parent = nullptr);
    ~TMDPresenciaExt() override;
    // ":Name:" entries of the operations this module replaces.
    QString MetodosExtendidos;
    void TraspasarMarcajeAProduccion(int NumeroMarcajeInicio, int NumeroMarcajeFinal, const QString& Parametros);

public slots:
    void ModuloDatosCreate(QObject* Sender);
};

extern TMDPresenciaExt* MDPresenciaExt;
