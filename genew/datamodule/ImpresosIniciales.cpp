/*
 * Reads print forms from text files and adds to the company's IMPRESO those it lacks.
 * LeerImpresoInicial turns one text into a form, ImpresosIniciales does so for the files of a
 * folder and drops those without a code, and CargarImpresosIniciales inserts the resulting list.
 * The three share no state: the list passed from one to the next is the only link.
 */
#include "genew/datamodule/ImpresosIniciales.h"

#include "genew/datamodule/SentenciasSQL.h"
#include "genew/helpers/Ficheros.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

ImpresoInicial LeerImpresoInicial(const QString& Texto)
{
    ImpresoInicial r;
    const QStringList lineas = Texto.split(QRegularExpression(QStringLiteral("\r\n|\n")));
    int i = 0;
    // The record part ends at the first blank line, or at the end of the text. Lines without "="
    // and unknown field names are passed over, and a repeated field keeps its last value.
    for (; i < lineas.size() && !lineas[i].trimmed().isEmpty(); ++i) {
        const QString& l = lineas[i];
        // Only the first "=" separates, so a value may contain others: "Descripcion=A=B" gives
        // "A=B".
        const int igual = l.indexOf(QLatin1Char('='));
        if (igual < 0)
            continue;
        const QString campo = l.left(igual).trimmed();
        const QString valor = l.mid(igual + 1).trimmed();
        if (campo == QLatin1String("Codigo"))
            r.Codigo = valor;
        else if (campo == QLatin1String("Descripcion"))
            r.Descripcion = valor;
        else if (campo == QLatin1String("TipoDocumento"))
            r.TipoDocumento = valor;
        else if (campo == QLatin1String("Modo"))
            r.Modo = valor;
        else if (campo == QLatin1String("Formato"))
            r.Formato = valor;
        else if (campo == QLatin1String("ImpresoraPorDefecto"))
            r.ImpresoraPorDefecto = valor;
    }
    // Here i is the blank line's index, or the line count when there is none; mid then answers an
    // empty list and the form has no instructions.
    QStringList instrucciones = lineas.mid(i + 1);
    // Only empty lines at the end go; empty lines between instructions are kept.
    while (!instrucciones.isEmpty() && instrucciones.last().isEmpty())
        instrucciones.removeLast();
    r.Instrucciones = instrucciones.join(QStringLiteral("\r\n"));
    return r;
}

QList<ImpresoInicial> ImpresosIniciales(const QString& Carpeta)
{
    QList<ImpresoInicial> out;
    const QDir dir(Carpeta);
    for (const QString& nombre : dir.entryList({QStringLiteral("*.TXT"), QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(nombre));
        // A file that cannot be opened is passed over and the rest are still read.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        ImpresoInicial i = LeerImpresoInicial(QString::fromUtf8(f.readAll()));
        if (!i.Codigo.isEmpty())
            out << i;
    }
    return out;
}

QString CarpetaImpresosIniciales() { return QFileInfo(RutaDatabaseTXT()).path() + QStringLiteral("/Impresos"); }

int CargarImpresosIniciales(const QList<ImpresoInicial>& Impresos)
{
    int anadidos = 0;
    // The check runs before each insert, so it also sees the forms added earlier in this loop: of
    // two with the same TipoDocumento, only the first goes in.
    for (const ImpresoInicial& i : Impresos) {
        // The first statement on a company makes its IMPRESO when missing.
        if (bd::Existe(QStringLiteral("SELECT Codigo FROM IMPRESO WHERE TipoDocumento = ? OR Codigo = ?"),
                       {i.TipoDocumento, i.Codigo}))
            continue;
        bd::Ejecutar(QStringLiteral("INSERT INTO IMPRESO (Codigo, Descripcion, TipoDocumento, Modo, Formato, "
                                    "ImpresoraPorDefecto, Instrucciones) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {i.Codigo, i.Descripcion, i.TipoDocumento, i.Modo, i.Formato, i.ImpresoraPorDefecto,
                      i.Instrucciones});
        ++anadidos;
    }
    return anadidos;
}
