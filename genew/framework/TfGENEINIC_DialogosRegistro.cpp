// The record dialog of the service form: one record of named values edited
// in the field viewer (genew/framework/VentanasRegistro.h), described by an
// option text (genew/framework/DialogosEjecucion.h).
#include "genew/framework/VentanasRegistro.h"
#include "genew/framework/DialogosEjecucion.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/helpers/Textos.h"
#include "platform/core/Numbers.h"
#include "platform/core/TDateTime.h"

// Builds a field viewer from an option text and a record's values, shows it, and turns the edited
// rows back into text. Parametros yields the field definitions and Datos one value per line,
// paired by position. Each field adds a row and a matching search entry, and memo fields also
// carry their text in a separate list. If the viewer is accepted, the rows come back as name=value
// lines, otherwise the result is empty.
QString TfGENEINIC::MantenimientoRegistro(const QString& Parametros, const QString& Datos)
{
    const QList<QStringList> definiciones = DefinicionesCampos(Parametros);
    QStringList datos = Datos.split(CRLF);
    // Missing trailing values become empty texts, so datos[i] below is valid for every definition.
    while (datos.size() < definiciones.size())
        datos << QString();

    TVisorCampos v;
    v.Modo = QStringLiteral("VisorAgregarDatos");
    v.Caption = ValorOpcionDialogo(Parametros, QStringLiteral("Titulo"));
    v.Opciones = ValorOpcionDialogo(Parametros, QStringLiteral("Opciones"));
    v.Filas << QStringList{QStringLiteral("Campo"), QStringLiteral("Valor")};
    for (int i = 0; i < definiciones.size(); ++i) {
        const QStringList& def = definiciones[i];
        const QString nombre = def.value(0).trimmed();
        const QString tipo = def.value(1).trimmed();
        const QString dato = datos[i];
        QString valor = QString(dato).replace(CRLF, QStringLiteral(" "));
        double numero = 0;
        // A time is stored as the fraction of a day, so 0.75 shows as six in the evening. Text
        // that is not a number stays as it came.
        if (tipo == QLatin1String("ftDateTime") && nombre.contains(QLatin1String("HORA"), Qt::CaseInsensitive) &&
            TryStrToFloat(dato, numero))
            valor = TimeToStr(TDateTime(numero));
        if (tipo == QLatin1String("ftMemo"))
            v.ListaCamposMemo << nombre + QStringLiteral("ÿ") + QString(dato).replace(CRLF, QStringLiteral("·"));
        v.Filas << QStringList{nombre, valor};
        // The search of a row: its lookup table, else its fixed values.
        QString entrada;
        if (!def.value(4).trimmed().isEmpty())
            entrada = def.value(4).trimmed() + QLatin1Char('>') + nombre + QStringLiteral(">>") + def.value(6).trimmed();
        else if (!def.value(5).trimmed().isEmpty())
            entrada = QLatin1Char('?') + nombre + QLatin1Char('>') + nombre + QLatin1Char('>') + def.value(5).trimmed() +
                      QLatin1Char('>') + def.value(4).trimmed();
        // Added even when empty, so that entry i keeps belonging to row i + 1.
        v.ListaTablasConexion << entrada;
    }
    if (Seam<VentanasRegistro>::get().VisorCampos(v) != mrOkDialogo)
        return QString();
    QString r;
    // Row 0 holds the column headings, so the values start at 1.
    for (int i = 1; i < v.Filas.size(); ++i)
        r += v.Filas[i].value(0) + QLatin1Char('=') + v.Filas[i].value(1) + CRLF;
    return r;
}
