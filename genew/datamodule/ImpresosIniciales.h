#pragma once
// The print forms an installation ships as data, so that what the program
// prints (the bonus strips) prints on a new installation without anybody
// writing a form first. Each form is a text file of the folder "Impresos"
// beside the structure files: "field=value" lines of the IMPRESO record, an
// empty line, then the instruction text as the print-form window exports it.
#include <QList>
#include <QString>

struct ImpresoInicial {
    QString Codigo;
    QString Descripcion;
    QString TipoDocumento;
    QString Modo;
    QString Formato;
    QString ImpresoraPorDefecto;
    QString Instrucciones;  // lines joined by CR LF
};

// One shipped form from its file's text; an empty Codigo when the text has
// no record part.
ImpresoInicial LeerImpresoInicial(const QString& Texto);
// The forms of the folder, in the order of their file names.
QList<ImpresoInicial> ImpresosIniciales(const QString& Carpeta);
// The folder the installation ships them in (beside DATABASE.TXT).
QString CarpetaImpresosIniciales();
// Adds to the current company's IMPRESO every shipped form whose document
// type the company has no form of (and whose code is free): the forms a new
// company needs, never one the user changed or a second copy of a type the
// user already keeps. Answers how many were added; a failing statement
// raises.
int CargarImpresosIniciales(const QList<ImpresoInicial>& Impresos);
