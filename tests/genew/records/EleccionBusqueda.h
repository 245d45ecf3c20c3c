#pragma once
// The general search window as the scripted user answers it (a step of
// ScriptedInteraction::dialog): the search runs when the window did not run
// it at its opening, the codes it lists (its first column) and the text it
// opened on are kept, and the row of the code wanted is chosen; a code it
// does not list cancels the search.
#include "genew/records/Ventanas.h"

#include <QDialog>
#include <QStringList>
#include <QTableWidget>
#include <functional>

struct BusquedaVista {
    QString Tabla;        // the object searched
    QString TextoInicial; // the search text it opened on
    QString Filtro;       // the caller's condition
    QStringList Codigos;  // the first column of the rows listed
};

inline std::function<int(QDialog&)> ElegirEnBusqueda(const QString& Codigo, BusquedaVista* Vista = nullptr)
{
    return [=](QDialog& d) {
        auto& b = dynamic_cast<TfGENEBUSG&>(d);
        if (Vista) {
            Vista->Tabla = b.NombreTabla;
            Vista->TextoInicial = b.TextoABuscar->text();
            Vista->Filtro = b.FiltroRestrictivo;
        }
        if (b.DBGrid1->rowCount() == 0) {
            b.TextoABuscar->clear();
            b.pbBuscarClick();
        }
        int fila = -1;
        for (int r = 0; r < b.DBGrid1->rowCount(); ++r) {
            const QString codigo = b.DBGrid1->item(r, 0) ? b.DBGrid1->item(r, 0)->text() : QString();
            if (Vista)
                Vista->Codigos << codigo;
            if (codigo == Codigo && fila < 0)
                fila = r;
        }
        if (fila < 0)
            return int(QDialog::Rejected);
        b.DBGrid1->setCurrentCell(fila, 0);
        b.DBGrid1->selectRow(fila);
        return int(QDialog::Accepted);
    };
}
