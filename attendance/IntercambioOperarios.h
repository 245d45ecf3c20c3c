#pragma once
// The interchange of operator codes without the window: which pairs may run,
// the columns that hold operator codes, and one pair changed (or merged) in
// every table inside the caller's transaction, with the incidents gathered.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace intercambio {

// Operator codes are whole numbers 1..9999.
constexpr int CodigoMaximo = 9999;

// A pair may run when both codes are such numbers and differ; Motivo tells
// why not.
bool ParValido(const QString& Origen, const QString& Destino, int* O = nullptr, int* D = nullptr,
               QString* Motivo = nullptr);

struct Columna {
    QString Tabla, Campo;
    bool operator==(const Columna&) const = default;
};
// The columns of the structure text whose name holds "CodigoOperario" (in
// that letter case), in its order, outside the table "ORIGEN".
QList<Columna> ColumnasOperario(const QString& Estructura);

enum class Resultado { Hecho, NoProcesable, FilaNoGrabada };

class TIntercambio {
public:
    explicit TIntercambio(QString Estructura) : m_estructura(std::move(Estructura)) {}
    QStringList Incidencias;
    std::function<void(const QString&)> MostrarEstado;

    // Changes Viejo to Nuevo in the column (with the condition, when given).
    Resultado SustituirDato(const QString& Tabla, const QString& Campo, int Viejo, int Nuevo,
                            const QString& Condicion = QString());
    bool EliminarDato(const QString& Tabla, const QString& Campo, int Viejo);
    // The whole pair; true when it may be committed.
    bool ProcesarEquivalencia(int Origen, int Destino);

private:
    bool TablaConFilas(const QString& Tabla);
    void Estado(const QString& Campo, int Origen, const QString& Tabla);

    QString m_estructura;
    QObject m_duenio;
};

}  // namespace intercambio
