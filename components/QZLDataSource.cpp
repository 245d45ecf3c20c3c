/*
 * Keeps detail tables in step with the current row of a master data set. Loaded puts two lambdas
 * in front of the owner's handlers; from then on a data change runs through AplicarMasterDetail to
 * Aplicar, which collects the details, lets the grid place its thumb and sets the ranges, and then
 * reaches the owner's handler. A detail's range can also be set alone through
 * actualizarTableDetail.
 */
#include "components/QZLDataSource.h"

#include "components/QZLComponents.h"
#include "components/QZLTable.h"
#include "components/QZLTableInterno.h"
#include "platform/data/DBGrid.h"

#include <QMetaObject>

using namespace qzltable;

TQZLDataSource::TQZLDataSource(QObject* owner) : TDataSource(owner) {}

TQZLDataSource::~TQZLDataSource() = default;

TDBGrid* TQZLDataSource::MyGrid() const { return static_cast<TDBGrid*>(fMyGrid.data()); }

void TQZLDataSource::SetMyGrid(TDBGrid* grid) { fMyGrid = grid; }

// Call it once, after the owner's handlers are set: a second call would save this object's own
// lambda as the old handler, which would then call itself without end.
void TQZLDataSource::Loaded()
{
    AplicandoSetRange = false;
    AsignandoDisplayWidth = false;
    FOldDataChangeEvent = OnDataChange;
    OnDataChange = [this](QObject* sender, TField* field) { AplicarMasterDetail(sender, field); };
    FOldStateChangeEvent = OnStateChange;
    OnStateChange = [this](QObject* sender) { StateChangeDataSource(sender); };
}

void TQZLDataSource::Aplicar(TField* campo, TQZLTable* unica)
{
    TDataSet* datos = DataSet();
    if (auto* tabla = qobject_cast<TQZLTable*>(datos))
        tabla->MyDataSource = this;

    QList<TQZLTable*> detalles;
    if (unica) {
        if (unica->MasterSource() == this)
            detalles << unica;
    } else if (parent()) {
        // The scan also drops stale back links: a table that points here but is no longer the data
        // set, as after DataSet was switched, loses its MyDataSource.
        for (TQZLTable* t : parent()->findChildren<TQZLTable*>(Qt::FindDirectChildrenOnly)) {
            if (t != datos && t->MyDataSource.data() == this)
                t->MyDataSource = nullptr;
            if (t->MasterSource() == this)
                detalles << t;
        }
    }

    if (fMyGrid && fMyGrid->metaObject()->indexOfMethod("SetScrollPosicion()") >= 0)
        QMetaObject::invokeMethod(fMyGrid, "SetScrollPosicion", Qt::DirectConnection);

    for (TQZLTable* detalle : detalles) {
        const QStringList campos = detalle->MasterFields().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (campos.isEmpty())
            continue;
        // With MasterFields "A;B", a change of field C leaves this detail's range alone; a null
        // campo sets it whatever changed.
        if (campo && !campos.contains(campo->FieldName(), Qt::CaseInsensitive))
            continue;
        detalle->AplicandoMasterDetail = true;
        AlSalir fin([detalle] { detalle->AplicandoMasterDetail = false; });
        if (campos.size() > 6) {
            MensajeSimple(QStringLiteral("Error en el evento OnDataChange de ") + objectName() +
                          QStringLiteral(". Número de campos MasterFields excesivo (>6) en ") + detalle->objectName());
            continue;
        }
        // The same list serves as lower and upper bound, so master values 12 and X select just the
        // rows equal to 12 and X. A failure is reported here and the loop goes on to the next
        // detail.
        try {
            QVariantList valores;
            for (const QString& c : campos)
                valores << TextoCampoClave(*datos->FieldByName(c));
            detalle->SetRange(valores, valores);
        } catch (const Exception& e) {
            MensajeSimple(QStringLiteral("Error en el evento OnDataChange de ") + objectName() +
                          QStringLiteral(". Error aplicando SetRange (Master/Detail) en ") + detalle->objectName() +
                          QStringLiteral("\r\n") + e.Message);
            MensajeSimple(e.Message);
        }
    }
}

void TQZLDataSource::AplicarMasterDetail(QObject* Sender, TField* Field)
{
    // While AsignandoDisplayWidth is set the ranges stay as they are, yet the owner's handler
    // still runs.
    try {
        if (!AsignandoDisplayWidth)
            Aplicar(Field, nullptr);
        if (FOldDataChangeEvent)
            FOldDataChangeEvent(Sender, Field);
    } catch (const EOleException& e) {
        // Engine errors are let through only for an invalid column name.
        if (e.Message.contains(QLatin1String("El nombre de columna")))
            throw;
    }
}

// The null field turns off the filter by changed field. Pass a real table: a null one makes
// Aplicar go over every detail of the owner.
void TQZLDataSource::actualizarTableDetail(TQZLTable* TableDetail)
{
    if (AsignandoDisplayWidth)
        return;
    try {
        Aplicar(nullptr, TableDetail);
    } catch (const EOleException& e) {
        if (e.Message.contains(QLatin1String("El nombre de columna")))
            throw;
    }
}

void TQZLDataSource::StateChangeDataSource(QObject* Sender)
{
    // State changes arriving meanwhile are dropped, not replayed later.
    if (AplicandoSetRange)
        return;
    try {
        if (FOldStateChangeEvent)
            FOldStateChangeEvent(Sender);
    } catch (const std::exception&) {
    }
}
