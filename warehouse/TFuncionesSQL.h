#pragma once
// Calls of the company database's scalar functions through a plain ADO
// query on the connection given (not owned). Errors are kept in UltimoError.
#include <QList>
#include <QString>
#include <QVariantList>

class TADOConnection;

class TFuncionesSQL {
public:
    explicit TFuncionesSQL(TADOConnection* Conexion = nullptr) : ConexionADO(Conexion) {}
    TADOConnection* ConexionADO;
    QString UltimoError;
    double CantidadEnviadaPedido(int NumeroRegistro, int Linea);
    // An empty text clears the errors; another is added on a line of its own.
    void AnadirError(const QString& Texto);
};

// The list and choice dialogs of the warehouse's detail lists; the plain
// form is the service form's run-time dialogs.
class DialogosAlmacen {
public:
    virtual ~DialogosAlmacen() = default;
    virtual QString MantenimientoLista(const QString& Parametros, const QString& Datos);
    // The list of typed rows: each value reaches its column as it is.
    virtual QString MantenimientoLista(const QString& Parametros, const QList<QVariantList>& Filas);
    virtual QString SeleccionOpciones(const QString& Parametros, const QString& Datos);
};
