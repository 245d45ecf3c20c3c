#pragma once
// The operator code interchange's pair typed in its grid as a user types it
// (Insert, "2", Enter, "20", Enter: the cursor then stands on the name), and
// what of the two codes and their titles the grid then leaves out of sight.
#include "attendance/TfPRESIOPE.h"
#include "platform/data/DBGrid.h"
#include "tests/support/Teclado.h"

#include <QHeaderView>
#include <QRect>
#include <QString>
#include <QStringList>

namespace partecleado {

// Types the pair in `v`'s grid, which has the focus; the codes or titles out
// of sight, in words (empty when both codes show with their titles).
inline QStringList TeclearParFueraDeVista(TfPRESIOPE& v)
{
    teclado::tecla(v.DBGrid1, Qt::Key_Insert);
    teclado::teclear(v.DBGrid1, QStringLiteral("2"));
    teclado::tecla(v.DBGrid1, Qt::Key_Return);
    teclado::teclear(v.DBGrid1, QStringLiteral("20"));
    teclado::tecla(v.DBGrid1, Qt::Key_Return);
    QStringList fuera;
    const QHeaderView* titulos = v.DBGrid1->horizontalHeader();
    const int fila = v.DBGrid1->currentIndex().row();
    for (int columna : {0, 1}) {
        const QRect celda = v.DBGrid1->visualRect(v.DBGrid1->model()->index(fila, columna));
        if (!v.DBGrid1->viewport()->rect().contains(celda))
            fuera << QStringLiteral("the code of column %1 at %2+%3 in a grid %4 wide")
                         .arg(columna)
                         .arg(celda.x())
                         .arg(celda.width())
                         .arg(v.DBGrid1->viewport()->width());
        const QRect titulo(titulos->sectionViewportPosition(columna), 0, titulos->sectionSize(columna), titulos->height());
        if (!titulos->viewport()->rect().contains(titulo))
            fuera << QStringLiteral("the title of column %1").arg(columna);
    }
    return fuera;
}

}  // namespace partecleado
