#pragma once
// The document-responsibility record of any record (RESPDOC): who registered,
// carried out and approved it, asking only for what the table's entry in
// CONFRESP requests. No window: TfGENERESP shows it; the framework's
// responsibility service opens that window.
#include "platform/db/Connection.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace responsabilidad {

// What a table's CamposSolicitados requests: field names, and the operator
// codes allowed for RealizadoPor and AprobadoPor (empty: any operator).
struct Configuracion {
    QStringList campos;
    QList<int> operariosRealizadoPor;
    QList<int> operariosAprobadoPor;
    bool solicitado(const QString& campo) const { return campos.contains(campo); }
};

// One line per field, "Campo" or "Campo:op1,op2". List items that are not
// whole numbers are dropped: the lists end up in a search condition.
Configuracion LeerConfiguracion(const QString& camposSolicitados);

// The table's configuration; none when CONFRESP holds no row for it.
std::optional<Configuracion> ConfiguracionTabla(db::Connection& c, const QString& tabla);

// The operator whose CodigoUsuario is the user; 0 when there is none.
int OperarioDeUsuario(db::Connection& c, const QString& usuario);
// The operator's name; empty when there is no such operator.
QString NombreOperario(db::Connection& c, int codigo);

// The stored key text of the record's row: the key text, or else the key text
// followed by "|" (rows written so); none when neither is stored.
std::optional<QString> ClaveGuardada(db::Connection& c, const QString& tabla, const QString& clave);

struct Registro {
    int realizadoPor = 0;
    int aprobadoPor = 0;
    int registradoPor = 0;
    QDate fechaRealizacion;  // null: none
    QDate fechaAprobacion;
    QDate fechaRegistro;
};

enum class Parte { Realizado, Aprobado };

// The condition of the operator search for an allowed list:
// "(Codigo=3) OR (Codigo=7)".
QString CondicionOperarios(const QList<int>& operarios);

// One opening of the record: the creation's steps, assigning, unassigning
// and saving. Errors of the registration are swallowed; the others throw.
class Sesion {
public:
    // Answers the chosen operator's code for a search restricted by the
    // condition; none when nothing was chosen.
    using ElegirOperario = std::function<std::optional<int>(const QString& condicion)>;

    Sesion(db::Connection& c, const QString& tabla, const QString& clave, const QString& usuario, const QDate& hoy);

    // Reads the configuration, writes the registration when requested and,
    // when the window has something to show, loads (or starts) the record.
    // False: no configuration, or nothing but the registration requested.
    bool Preparar();

    bool Editable(const QString& campo) const { return m_config.solicitado(campo); }
    const Configuracion& Config() const { return m_config; }
    const Registro& Datos() const { return m_registro; }
    Registro& Datos() { return m_registro; }
    bool Nuevo() const { return m_nuevo; }
    int OperarioActual() const { return m_operarioActual; }

    void Asignar(Parte parte, const ElegirOperario& elegir);
    void Desasignar(Parte parte);
    // Empty when both operators are allowed; else the warning of the first
    // that is not.
    QString ComprobarOperarios() const;
    // Empty when saved. Otherwise the warning: an operator not allowed (the
    // window stays open) or a refused write (it closes anyway).
    QString Grabar(bool* cerrar = nullptr);

private:
    QString ComprobarParte(Parte parte) const;
    void EscribirRegistro();

    db::Connection& m_c;
    QString m_tabla;
    QString m_clave;
    QString m_usuario;
    QDate m_hoy;
    Configuracion m_config;
    Registro m_registro;
    bool m_nuevo = true;
    std::optional<QString> m_claveGuardada;
    int m_operarioActual = 0;
};

}  // namespace responsabilidad
