#pragma once
// The framework's small glyphs shared by every window (selection hand,
// electronic documents on and off, traffic lights, LEDs, the arrow of the
// record-actions button, information), found by their resource names. The
// program draws them itself: nothing is read from disk.
#include <QPixmap>
#include <QString>
#include <QStringList>

// The glyph of a resource name ("MANOD", "DOCEON", "DOCEOFF", "GNEVERDE",
// "GNEROJO", "GNEAMBAR", "LEDVON", "LEDAON", "LEDRON", "CTXTMENU",
// "BTNINFORMACION"); a null pixmap for any other name. Transparent where
// the glyph does not paint.
QPixmap MapaBitsRecurso(const QString& Nombre);

// Every resource name MapaBitsRecurso knows.
QStringList NombresMapasBitsRecursos();
