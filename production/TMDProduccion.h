#pragma once
// The production data module (global MDProduccion): the production tables,
// the production parameters (PARAPROD, one row that the module never writes)
// and the per-customer override hook that every overridable operation asks
// first. The operations on orders and work parts are added to it as they
// are built.
#include <QObject>
#include <QString>

class TQZLTable;
class TMDProduccionExt;

class TMDProduccion : public QObject {
    Q_OBJECT
public:
    explicit TMDProduccion(QObject* parent = nullptr);
    ~TMDProduccion() override;

    // The tables of the operations come with the operations that use them.
    TQZLTable* Parametros = nullptr;  // PARAPROD
    TQZLTable* Bono = nullptr;        // BONO

    // The names of the operations the override module replaces, each between
    // two colons (":ActualizarParte::CerrarOrden:"). Empty: none is replaced.
    QString MetodosExtendidos;
    // The override module that takes the operations listed; none in this
    // program.
    TMDProduccionExt* Extension = nullptr;
    // True when ":" + Nombre + ":" occurs in MetodosExtendidos (exactly, case
    // counts).
    bool EsMetodoExtendido(const QString& Nombre) const;

    // The parameters of the one row: empty texts and 0 while it has no row
    // (so a test against "SI" and one against "NO" are both false).
    QString ParametroTexto(const QString& Campo) const;
    double ParametroNumero(const QString& Campo) const;

public slots:
    void ModuloDatosCreate(QObject* Sender);
};

// The override module: no components; one operation per overridable
// operation of TMDProduccion, with the same arguments and result. Never
// created by this program; its operations answer as the plain module's
// callers expect of "nothing replaced".
class TMDProduccionExt : public QObject {
    Q_OBJECT
public:
    explicit TMDProduccionExt(QObject* parent = nullptr);
    bool ActualizarParte(int NumeroParte) { return false; }
    bool DesactualizarParte(int NumeroParte) { return true; }
    bool GenerarPartePorDefecto() { return false; }
    bool RecalculaEntradas() { return true; }
    double TiempoMaximoOperacion() { return 0; }
    bool CerrarOrden() { return true; }
    bool CerrarOperaciones() { return false; }

public slots:
    void ModuloDatosCreate(QObject* Sender) {}
};

extern TMDProduccion* MDProduccion;
