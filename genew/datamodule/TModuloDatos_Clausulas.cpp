// WHERE clauses from a from/to choice of values per field.
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Avisos.h"
#include "genew/framework/Proveedores.h"

namespace {

// The condition of one bound of a field by its type (numbers as numbers,
// dates as dates, texts as texts); false, after the standard warning of a
// wrong value, when the value is not of the field's type.
bool condicionLimite(const QString& columna, const QString& campo, const QString& tipo, const QString& valor,
                     bool desde, QString& condicion)
{
    condicion = CondicionLimiteSQL(columna, tipo, valor, desde);
    if (!condicion.isEmpty())
        return true;
    const QString descripcion = (desde ? QStringLiteral("Desde ") : QStringLiteral("Hasta ")) + campo;
    AvisoAdvertencia(tipo == QLatin1String("ftDateTime")
                         ? QStringLiteral("¡La fecha de ") + descripcion + QStringLiteral(" es incorrecta! Repita por favor.")
                         : QStringLiteral("¡El valor de ") + descripcion + QStringLiteral(" es incorrecto! Repita por favor."));
    return false;
}

}  // namespace

QString TModuloDatos::GetClausulaWHERETabla(const QString& NombreTabla, QString& ValoresDesdeHasta,
                                            const QString& InstruccionesCampos, const QString& Opciones)
{
    const QString tabla = NombreTabla.section(QStringLiteral(" AS "), 0, 0).trimmed();
    const QString alias = NombreTabla.contains(QLatin1String(" AS ")) ? NombreTabla.section(QStringLiteral(" AS "), 1).trimmed()
                                                                      : QString();
    QStringList definiciones = NombreCamposTabla(tabla, QStringLiteral("CfgExtendida")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    TStringList instrucciones(SplitLines(InstruccionesCampos));
    for (QString& d : definiciones) {
        const int i = instrucciones.IndexOfName(d.section(QLatin1Char(','), 0, 0));
        if (i >= 0)
            d += QLatin1Char(',') + instrucciones.ValueFromIndex(i);
    }
    QStringList valores;
    const bool ini = Opciones.contains(QLatin1String("FormatoINI"));
    if (ValoresDesdeHasta.isEmpty()) {
        for (int i = 0; i < definiciones.size(); ++i)
            valores << QString();
    } else if (ini) {
        TStringList lista(SplitLines(ValoresDesdeHasta));
        for (const QString& d : definiciones)
            valores << lista.Values(d.section(QLatin1Char(','), 0, 0));
    } else {
        valores = SplitLines(ValoresDesdeHasta);
    }
    QStringList respuesta = valores;
    if (!Opciones.contains(QLatin1String("SinInterfaz"))) {
        const QString parametros = QStringLiteral("Titulo=Preselección de Datos (") + tabla + QStringLiteral(")") + CRLF
                                   + QStringLiteral("DefinicionCampos=") + definiciones.join(QLatin1Char(';'));
        const QString r = Seam<ServiciosRegistros>::get().SeleccionDesdeHasta(parametros, valores.join(CRLF));
        if (r.startsWith(QLatin1String("Cancelar"))) {
            ValoresDesdeHasta = SplitLines(r).mid(1).join(CRLF);
            return QStringLiteral("Cancelar");
        }
        respuesta = SplitLines(r);
    }
    QString condiciones;
    QStringList devueltos;
    bool erroneo = false;
    for (int i = 0; i < definiciones.size(); ++i) {
        const QString campo = definiciones[i].section(QLatin1Char(','), 0, 0);
        const QString tipo = definiciones[i].section(QLatin1Char(','), 1, 1);
        const QString linea = respuesta.value(i);
        const QString desde = linea.section(QLatin1Char('|'), 0, 0);
        const QString hasta = linea.section(QLatin1Char('|'), 1, 1);
        const QString columna = Opciones.contains(QLatin1String("CamposCualificados"))
                                    ? (alias.isEmpty() ? tabla : alias) + QLatin1Char('.') + campo
                                    : campo;
        for (const bool esDesde : {true, false}) {
            const QString& valor = esDesde ? desde : hasta;
            if (valor.isEmpty())
                continue;
            QString condicion;
            if (condicionLimite(columna, campo, tipo, valor, esDesde, condicion))
                condiciones += QStringLiteral(" AND ") + condicion;
            else
                erroneo = true;
        }
        if (ini) {
            if (!desde.isEmpty() || !hasta.isEmpty())
                devueltos << campo + QLatin1Char('=') + linea;
        } else {
            devueltos << linea;
        }
    }
    ValoresDesdeHasta = devueltos.join(CRLF);
    // A value that is not of its field's type selects nothing: the user has
    // been told, and the choice ends as if cancelled (its values kept for
    // the next try), so that no caller deletes or shows rows the user did
    // not ask for.
    if (erroneo)
        return QStringLiteral("Cancelar");
    return condiciones.isEmpty() ? QString() : QStringLiteral("WHERE ") + condiciones.mid(5);
}
