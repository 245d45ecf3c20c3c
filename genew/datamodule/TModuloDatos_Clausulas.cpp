// WHERE clauses from a from/to choice of values per field.
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Textos.h"
#include "genew/framework/Proveedores.h"
#include "platform/db/SqlValues.h"

namespace {
}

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
    for (int i = 0; i < definiciones.size(); ++i) {
        const QString campo = definiciones[i].section(QLatin1Char(','), 0, 0);
        const QString tipo = definiciones[i].section(QLatin1Char(','), 1, 1);
        const QString linea = respuesta.value(i);
        const QString desde = linea.section(QLatin1Char('|'), 0, 0);
        const QString hasta = linea.section(QLatin1Char('|'), 1, 1);
        QString columna = Opciones.contains(QLatin1String("CamposCualificados"))
                              ? (alias.isEmpty() ? tabla : alias) + QLatin1Char('.') + campo
                              : campo;
        if (tipo != QLatin1String("ftMemo"))
            columna = QStringLiteral("CAST(") + columna + QStringLiteral(" AS VARCHAR(8000))");
        if (!desde.isEmpty())
            condiciones += QStringLiteral(" AND ") + columna + QStringLiteral(" >= ") + db::QuoteSqlString(desde);
        if (!hasta.isEmpty())
            condiciones += QStringLiteral(" AND ") + columna + QStringLiteral(" <= ") + db::QuoteSqlString(hasta);
        if (ini) {
            if (!desde.isEmpty() || !hasta.isEmpty())
                devueltos << campo + QLatin1Char('=') + linea;
        } else {
            devueltos << linea;
        }
    }
    ValoresDesdeHasta = devueltos.join(CRLF);
    return condiciones.isEmpty() ? QString() : QStringLiteral("WHERE ") + condiciones.mid(5);
}
