#pragma once
// The quality data module (global MDCalidad): the quality parameters and the
// quality calculations other modules call: the category of a supplier from
// the demerit points of its inspections, the exemption of an inspection by
// its frequency level, the pending inspections of a lot, whether an order
// operation counts its pieces through an inspection, and the calibration
// dates of measuring equipment. It keeps no state between calls.
#include "platform/core/Exceptions.h"
#include "platform/core/TDateTime.h"
#include "platform/db/Connection.h"

#include <QObject>
#include <QString>

class TQZLTable;

// A level step of the inspection frequency that cannot be applied (a
// frequency of 0).
VOSKELT_EXCEPTION_CLASS(ENivelInspeccion, Exception)

class TMDCalidad : public QObject {
    Q_OBJECT
public:
    explicit TMDCalidad(QObject* parent = nullptr);
    ~TMDCalidad() override;
    TQZLTable* Parametros = nullptr;  // PARACALI, one row that the module never writes

    // "A" to "D" by the supplier's quality index over the period (IQS, 1 to
    // 100; -1 without inspections), "?" below every level. A read that fails
    // counts as no rows (logged).
    QString CategoriaProveedor(int CodigoProveedor, TDateTime DesdeFecha, TDateTime HastaFecha, double& IQS);
    // A lot with an entry from a manufacturing order that still has a
    // pending inspection report; false when the check cannot run (logged).
    bool TieneInspeccionesPendientes(const QString& CodigoArticulo, const QString& NumeroLote);
    // The inspection may be skipped by the frequency level of the supplier,
    // article and range. A level step with frequency 0 is a data error:
    // ENivelInspeccion naming the level, so the caller makes no report for it.
    bool EsInspeccionExenta(int CodigoProveedor, const QString& CodigoArticulo, const QString& CodigoGama);
    // 0 when the equipment has no calibration or it cannot be read (the
    // failure goes to the program's log).
    TDateTime FechaUltimaCalibracion(const QString& CodigoEquipo);
    void AjustaFechaProximaCalibracion(const QString& CodigoEquipo);
    // The order operation's good pieces are counted by an inspection (its
    // work parts then count none).
    bool HayInspeccionConPiezasContables(int NumeroOrden, int NumeroSecuencia);
    // The equipment in service due on or before DesdeFecha, earliest first:
    // due date, code and description.
    db::Result EquiposSinCalibrar(TDateTime DesdeFecha);
    // The same rows as text, rows by CR/LF and columns by "|" (the due date
    // as the program writes a date-time).
    QString GetEquiposSinCalibrar(TDateTime DesdeFecha);

public slots:
    void ModuloDatosCreate(QObject* Sender);
};

extern TMDCalidad* MDCalidad;
