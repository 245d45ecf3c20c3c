/*
 * Sets up the grid window over the INCIDENC table. The constructor hands the caption, the table
 * and the columns to Construir, names the key field and gives the hours their format, while
 * ValoresPorDefecto fills in what a row starts with.
 */
#include "bonus/TfPRESINCI.h"

#include "components/QZLTable.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QPushButton>

TfPRESINCI* fPRESINCI = nullptr;

TfPRESINCI::TfPRESINCI(QWidget* parent) : TfMantenimientoStd(parent)
{
    setObjectName(QStringLiteral("fPRESINCI"));
    fPRESINCI = this;
    Construir(QStringLiteral("Maestro de Incidencias"), QStringLiteral("INCIDENC"),
              {{QStringLiteral("Código"), QStringLiteral("Codigo"), 60, {}},
               {QStringLiteral("Descripción"), QStringLiteral("Descripcion"), 220, {}},
               {QStringLiteral("Imputable"), QStringLiteral("Imputable"), 70, {QStringLiteral("SI"), QStringLiteral("NO")}},
               {QStringLiteral("Horas Máx. Año"), QStringLiteral("HorasMaximoAno"), 100, {}},
               {QStringLiteral("Concepto"), QStringLiteral("CodigoConcepto"), 70, {}},
               {QStringLiteral("Tipo"), QStringLiteral("Tipo"), 100, {QStringLiteral("Presencia"), QStringLiteral("Fabricacion")}}});
    CampoClave = QStringLiteral("Codigo");
    IndiceBusqueda = 0;
    if (fGENEINIC)
        fGENEINIC->AbrirTablasForm(this);
    // The cast gives null for a missing or non-numeric field, and the format is then left out.
    if (auto* horas = qobject_cast<TNumericField*>(Table1->FindField(QStringLiteral("HorasMaximoAno"))))
        horas->DisplayFormat = QStringLiteral("#,###.##");
    ActivarModoEdicion();
    pbSalir->setFocus();
}

TfPRESINCI::~TfPRESINCI()
{
    // Another window may have taken the global over since; its pointer must then stay.
    if (fPRESINCI == this)
        fPRESINCI = nullptr;
}

void TfPRESINCI::ValoresPorDefecto(TDataSet* DataSet)
{
    // Matches one of the two values the column's list offers.
    DataSet->FieldByName(QStringLiteral("Imputable"))->SetAsString(QStringLiteral("NO"));
}
