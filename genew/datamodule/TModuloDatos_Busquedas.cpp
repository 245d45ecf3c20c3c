// Record lookups by key text: existence, locating, reading, changing and
// deleting one record of a table given as a component or by name, and sums
// of a column.
#include "components/QZLComponents.h"
#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "genew/datamodule/ValoresRegistro.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Fechas.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"
#include "platform/data/Fields.h"

#include <QHash>
#include <memory>

using registros::Item;
using registros::TextoCampo;

namespace {

// Empty parts are dropped, so "SERIE;NUMERO;" gives two names and a closing ";" adds no key field.
QStringList camposBusqueda(const QString& campos) { return campos.split(QLatin1Char(';'), Qt::SkipEmptyParts); }

// The connection name of a table's statements.
QString conexionTabla(const QString& tabla)
{
    return EsTablaBDGeneral(tabla) ? QStringLiteral("DatabaseGeneral") : QStringLiteral("Database");
}

// The database of a table's queries.
QString baseDatosTabla(const QString& tabla)
{
    return fGENEINIC ? fGENEINIC->DatabaseNameTabla(tabla) : QString();
}

// A key item with exactly two "/" read as day/month/year and written in the
// SQL date format; unchanged when it is no valid date. A time of day after
// the date (a date-time key) is kept after the date when it is a valid time,
// with its fractions of a second.
QString itemFechaSQL(const QString& item)
{
    if (item.count(QLatin1Char('/')) != 2)
        return item;
    // The first space parts date from time: "05/03/2024 10:30" gives "05/03/2024" and "10:30".
    const QString fechaTexto = item.section(QLatin1Char(' '), 0, 0);
    const QString horaTexto = item.section(QLatin1Char(' '), 1).trimmed();
    const int dia = TextoAEntero(ExtraerToken(0, fechaTexto, QStringLiteral("/")));
    const int mes = TextoAEntero(ExtraerToken(1, fechaTexto, QStringLiteral("/")));
    const int ano = AnoCuatroCifras(TextoAEntero(ExtraerToken(2, fechaTexto, QStringLiteral("/"))));
    TDateTime fecha;
    if (!TryEncodeDate(ano, mes, dia, fecha))
        return item;
    const QString sql = FormatDateTime(AjustesSQL().FormatoFechaSQL, fecha);
    if (horaTexto.isEmpty())
        return sql;
    TDateTime hora;
    // A valid date followed by an unreadable time returns the whole item as written, so that no
    // part of the key is lost.
    if (!TryStrToTime(horaTexto, hora))
        return item;
    return sql + QLatin1Char(' ') + FormatDateTime(FormatoConMilisegundos(QStringLiteral("hh:nn:ss"), hora), hora);
}

// The key items of a table's statements by the types of its columns: an
// item of a date-time column written as day/month/year (with a time or not)
// goes in the SQL date format, so that the backends read it as the date it
// is; an item of any other column stays as written, a text that looks like
// a date included. A column the catalogue does not know is taken for a date
// when its item reads as one.
class ItemsClave {
public:
    // Only the original table name is kept here; the catalogue is read later, by the first item
    // that needs it.
    explicit ItemsClave(const QString& tabla) : m_tabla(TModuloDatos::NombreTablaOriginal(tabla)) {}

    QString Item(const QString& campo, const QString& item)
    {
        // Only an item with a "/" can change: the catalogue is not asked for others.
        if (!item.contains(QLatin1Char('/')))
            return item;
        if (!m_leidos) {
            // Set before the read, so a catalogue that returns nothing is not asked again for
            // every item.
            m_leidos = true;
            // Each entry starts with the column name and its type, parted by commas. Names are
            // stored trimmed and in upper case, and looked up the same way, so the case of the key
            // fields does not matter.
            for (const QString& d :
                 TModuloDatos::NombreCamposTabla(m_tabla, QStringLiteral("CfgExtendida")).split(QLatin1Char(';'), Qt::SkipEmptyParts))
                m_tipos.insert(d.section(QLatin1Char(','), 0, 0).trimmed().toUpper(), d.section(QLatin1Char(','), 1, 1));
        }
        const auto t = m_tipos.constFind(campo.trimmed().toUpper());
        // Only a column known to have another type returns here. For a text column "01/02/2024"
        // stays as it is, while an ftDateTime or unknown column goes on to the date reading.
        if (t != m_tipos.constEnd() && *t != QLatin1String("ftDateTime"))
            return item;
        return itemFechaSQL(item);
    }

private:
    QString m_tabla;
    bool m_leidos = false;
    QHash<QString, QString> m_tipos;
};

// A keyed table object for a table by name: its physical name on the
// database of its kind, not opened. The caller owns it.
TQZLTable* objetoTabla(QObject* propietario, const QString& NombreTabla)
{
    auto* t = new TQZLTable(propietario);
    // The database is chosen from the name as given, and the physical name is set after it; both
    // are in place before Loaded().
    t->SetDatabaseName(baseDatosTabla(NombreTabla));
    t->SetTableName(TModuloDatos::NombreTablaReal(NombreTabla));
    t->Loaded();
    return t;
}

}  // namespace

// Tabla must already be open. On success it stands on the record found, and EditarRegistro and
// EliminarRegistro rely on that for their Edit and Delete. A table without key fields, or with
// more than MaxCampos, gives false without a search.
bool TModuloDatos::BuscarClave(TQZLTable* Tabla, const QString& Posicion, int MaxCampos)
{
    const QStringList clave = camposBusqueda(NombreCamposIndice(Tabla->TableName(), QString()));
    if (clave.isEmpty() || clave.size() > MaxCampos)
        return false;
    QVariantList valores;
    for (int i = 0; i < clave.size(); ++i) {
        const QString item = Item(Posicion, i);
        // Items are matched to key fields by position. Those of time fields are first put in the
        // form TextoHora gives; the others are searched as written.
        valores << (registros::EsCampoHora(Tabla->FindField(clave[i])) ? registros::TextoHora(item) : item);
    }
    return Tabla->FindKey(valores);
}

// ------------------------------------------------------------ existence

bool TModuloDatos::ExisteRegistro(TDataSet* Tabla, const QString& Posicion)
{
    const QString tabla = registros::TablaDataSet(Tabla);
    if (tabla.isEmpty())
        return false;
    return ExisteRegistroSinTabla(tabla, Posicion, QString());
}

bool TModuloDatos::ExisteRegistroSinTabla(const QString& NombreTabla, const QString& Posicion, const QString& Opciones)
{
    if (NombreTabla.isEmpty())
        return false;
    const QStringList clave = camposBusqueda(NombreCamposIndice(NombreTabla, QString()));
    const bool parcial = Opciones.contains(QLatin1String("ClaveParcial"));
    // "WHERE 1=1" lets each condition below begin with AND, whichever of them is the first to be
    // added.
    QString sql = QStringLiteral("SELECT TOP 1 ") + clave.value(0) + QStringLiteral(" FROM ") +
                  NombreTablaReal(NombreTabla) + QStringLiteral("  WHERE 1=1 ");
    ItemsClave items(NombreTabla);
    for (int i = 0; i < clave.size(); ++i) {
        const QString item = Item(Posicion, i);
        // With "ClaveParcial" an empty item is no condition: for the key SERIE;NUMERO, "A;" asks
        // whether any record has SERIE A. If all items are empty, any record of the table will do.
        // Without the option the empty item is compared like any other.
        if (parcial && item.isEmpty())
            continue;
        sql += QStringLiteral("  AND ") + clave[i] + QStringLiteral(" = ") + ValorASQL(items.Item(clave[i], item));
    }
    const QString r = EjecutarSentenciaSQL(sql, conexionTabla(NombreTabla));
    // A statement that fails answers with an "Error." text and counts as no record, so false does
    // not tell a missing record from a failed query.
    return !r.isEmpty() && !r.contains(QLatin1String("Error."));
}

bool TModuloDatos::ExisteRegistroSinTablaIndiceAlt(const QString& NombreTabla, const QString& Posicion,
                                                   const QString& Indice)
{
    try {
        // The index is looked up as the original table name, "_" and Indice: CLIENTES with NOMBRE
        // gives CLIENTES_NOMBRE.
        const QStringList campos =
            camposBusqueda(NombreCamposIndice(NombreTabla, NombreTablaOriginal(NombreTabla) + QLatin1Char('_') + Indice));
        if (campos.isEmpty())
            return false;
        QString condiciones;
        ItemsClave items(NombreTabla);
        for (int i = 0; i < campos.size(); ++i)
            condiciones += QLatin1Char('(') + campos[i] + QLatin1Char('=') +
                           ValorASQL(items.Item(campos[i], Item(Posicion, i))) + QStringLiteral(") AND ");
        // Removes the five characters of the last " AND ". There is always one, because an empty
        // field list has already returned.
        condiciones.chop(5);
        const QString r = EjecutarSentenciaADOSQL(QStringLiteral("SELECT * FROM ") + NombreTablaReal(NombreTabla) +
                                                      QLatin1Char(' ') + QStringLiteral("WHERE ") + condiciones,
                                                  QStringLiteral("Database"));
        return !r.isEmpty() && !r.startsWith(QLatin1String("Error."));
    } catch (const std::exception&) {
        return false;
    }
}

// ------------------------------------------------------------- locating

bool TModuloDatos::LocalizarRegistro(TQZLTable* Tabla, const QString& Posicion, const QString& Campos)
{
    try {
        // With one field Posicion is passed whole, so it may itself contain a ";". With several it
        // is cut into one item per field, in the order of Campos.
        if (!Campos.contains(QLatin1Char(';')))
            return Tabla->Locate(Campos, Posicion);
        QVariantList valores;
        const int n = int(Campos.split(QLatin1Char(';')).size());
        for (int i = 0; i < n; ++i)
            valores << Item(Posicion, i);
        return Tabla->Locate(Campos, QVariant(valores));
    } catch (const std::exception&) {
        return false;
    }
}

bool TModuloDatos::LocalizarRegistroSinTabla(const QString& NombreTabla, const QString& Posicion, const QString& Campos)
{
    try {
        // The search runs on a work table that is destroyed on return, so the caller learns
        // whether the record exists but gets no position on it.
        std::unique_ptr<TQZLTable> t(CrearTablaTrabajoSinTabla(NombreTabla));
        return AbrirEIniciarTablaOK(t.get()) && LocalizarRegistro(t.get(), Posicion, Campos);
    } catch (const std::exception&) {
        return false;
    }
}

// -------------------------------------------------------- reading by key

QVariant TModuloDatos::MirarRegistroSinTabla(const QString& NombreTabla, const QString& Posicion,
                                             const QString& Campos)
{
    // No fields asked for means all columns; otherwise "NOMBRE;SALDO" becomes "NOMBRE, SALDO" for
    // the SELECT list.
    QString campos = Campos.isEmpty() ? QStringLiteral("*") : Campos;
    campos.replace(QLatin1Char(';'), QStringLiteral(", "));
    QStringList condiciones;
    const QStringList clave = camposBusqueda(NombreCamposIndice(NombreTabla, QString()));
    ItemsClave items(NombreTabla);
    for (int i = 0; i < clave.size(); ++i) {
        const QString item = items.Item(clave[i], Item(Posicion, i));
        if (!item.isEmpty())
            condiciones << QLatin1Char('(') + clave[i] + QStringLiteral(" = ") + ValorASQL(item) + QLatin1Char(')');
        else
            condiciones << QLatin1Char('(') + clave[i] + QStringLiteral(" = '' OR ") + clave[i] +
                               QStringLiteral(" IS NULL)");
    }
    // Query1 belongs to the module and also serves the column sums, so it is closed before its
    // database and text change, and again once the values are copied out. A result another method
    // still has open on it is lost.
    Query1->Close();
    Query1->SetDatabaseName(baseDatosTabla(NombreTabla));
    Query1->SQL.SetText(QStringLiteral("SELECT ") + campos + QStringLiteral(" FROM ") + NombreTablaReal(NombreTabla) +
                        (condiciones.isEmpty() ? QString()
                                               : QStringLiteral(" WHERE ") + condiciones.join(QStringLiteral(" AND "))));
    // Null stands for both no record and a failed query. A record found gives a list of texts,
    // even for a single column.
    QVariant resultado = Null();
    try {
        if (EjecutarQuery(Query1, QStringLiteral("Silencio")) && !Query1->IsEmpty()) {
            QVariantList valores;
            for (int i = 0; i < Query1->FieldCount(); ++i)
                valores << TextoCampo(Query1->Fields(i));
            resultado = QVariant(valores);
        }
    } catch (const std::exception&) {
        resultado = Null();
    }
    Query1->Close();
    return resultado;
}

QVariant TModuloDatos::MirarRegistro(TQZLTable* Tabla, const QString& Posicion, const QString& Campos)
{
    try {
        // A second table on the same database does the search, so the caller's Tabla keeps its
        // position.
        std::unique_ptr<TQZLTable> t(CrearTablaTrabajo(Tabla->DatabaseName(), Tabla->TableName()));
        if (!AbrirEIniciarTablaOK(t.get()))
            return Null();
        const QStringList clave = camposBusqueda(NombreCamposIndice(t->TableName(), QString()));
        QStringList items;
        for (int i = 0; i < clave.size(); ++i) {
            const QString item = Item(Posicion, i);
            items << (registros::EsCampoHora(t->FindField(clave[i])) ? registros::TextoHora(item) : item);
        }
        QStringList campos = camposBusqueda(Campos);
        // Without requested fields all are returned, in the order of the table.
        if (campos.isEmpty())
            for (const TField* f : t->FieldList())
                campos << f->FieldName();
        // "Ant:" before the last key item asks for the record before it.
        bool anterior = false;
        if (!items.isEmpty() && items.last().startsWith(QLatin1String("Ant:"))) {
            items.last().remove(0, 4);
            anterior = true;
        }
        bool hallado = false;
        // A table without key fields answers with its first record.
        if (clave.isEmpty()) {
            t->First();
            // Keys of up to four fields are searched; with a longer key hallado stays false and
            // the result is Null.
            hallado = true;
        } else if (clave.size() <= 4) {
            QVariantList valores;
            for (const QString& i : items)
                valores << i;
            hallado = t->FindKey(valores);
        }
        // For a key SERIE;NUMERO, "A;Ant:15" finds A/15 and steps back one record. That record
        // counts only if its SERIE is still A, so the last record of another series is not
        // returned. The record named must itself exist for the step to be made.
        if (hallado && anterior) {
            t->Prior();
            // Bof after Prior means the record found was the first one, so there is none before
            // it.
            if (t->Bof()) {
                hallado = false;
            } else {
                for (int i = 0; i + 1 < clave.size() && hallado; ++i) {
                    const TField* f = t->FieldByName(clave[i]);
                    // Time fields are compared as text because their items were already put
                    // through TextoHora; the others are compared as variants. The last key field
                    // is left out, since it is the one expected to differ.
                    hallado = registros::EsCampoHora(f) ? TextoCampo(f) == items[i]
                                                        : VarSameValue(f->AsVariant(), QVariant(items[i]));
                }
            }
        }
        if (!hallado)
            return Null();
        QVariantList valores;
        for (const QString& c : campos) {
            const TField* f = t->FindField(c);
            // A name the table lacks gives an empty variant, so each value keeps the position of
            // its field in Campos.
            valores << (f ? QVariant(TextoCampo(f)) : QVariant());
        }
        return QVariant(valores);
    } catch (const std::exception&) {
        return Null();
    }
}

QVariant TModuloDatos::ConsultarRegistro(TQZLTable* Tabla, const QString& CamposPosicion,
                                         const QString& ValoresPosicion, const QString& Campos)
{
    QString campos = Campos;
    campos.replace(QLatin1Char(';'), QLatin1Char(','));
    if (campos.endsWith(QLatin1Char(',')))
        campos.chop(1);
    QString sql = QStringLiteral("SELECT TOP 1 ") + campos + QStringLiteral(" FROM ") + Tabla->TableName();
    const QStringList camposPosicion = CamposPosicion.split(QLatin1Char(';'));
    ItemsClave items(Tabla->TableName());
    bool primero = true;
    for (int i = 0; i < camposPosicion.size(); ++i) {
        // Empty names are skipped without moving the index, so "A;;C" takes items 0 and 2 of
        // ValoresPosicion. Since the first name may be the one skipped, primero and not i decides
        // between WHERE and AND.
        if (camposPosicion[i].isEmpty())
            continue;
        sql += (primero ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + camposPosicion[i] +
               QStringLiteral(" = ") + ValorASQL(items.Item(camposPosicion[i], Item(ValoresPosicion, i)));
        primero = false;
    }
    QString orden = CamposPosicion;
    orden.replace(QLatin1Char(';'), QLatin1Char(','));
    // Trailing commas have to go, since SQL does not accept a list that ends in one.
    while (orden.endsWith(QLatin1Char(',')))
        orden.chop(1);
    sql += QStringLiteral(" ORDER BY ") + orden;
    const QString r =
        EjecutarSentenciaADOSQL(sql, Tabla->DatabaseName(), QStringLiteral("Silenciosa,DelimitadorCRLFMemo=·"));
    // Both marks are required for a failure, so a field value that merely begins with "Error." is
    // still returned as data.
    if (r.isEmpty() || (r.startsWith(QLatin1String("Error.")) && r.contains(QLatin1String("Motivo"))))
        return Null();
    QVariantList valores;
    // The answer is one text with its columns parted by "|"; they are returned as texts in the
    // order of Campos.
    for (const QString& v : r.split(QLatin1Char('|')))
        valores << v;
    return QVariant(valores);
}

QVariant TModuloDatos::ConsultarRegistroSinTabla(const QString& NombreTabla, const QString& CamposPosicion,
                                                 const QString& ValoresPosicion, const QString& Campos)
{
    // The object only carries the database and table names, which is all ConsultarRegistro reads
    // from it, so it is never opened.
    std::unique_ptr<TQZLTable> t(objetoTabla(this, NombreTabla));
    return ConsultarRegistro(t.get(), CamposPosicion, ValoresPosicion, Campos);
}

// ------------------------------------------------------------- changing

bool TModuloDatos::EditarRegistro(TQZLTable* Tabla, const QString& Posicion, const QString& Campos,
                                  const QString& Valores)
{
    // With no key or no fields there is nothing to change, and that counts as success.
    if (Posicion.isEmpty() || Campos.isEmpty())
        return true;
    // The change is made on a separate work table, so Tabla is neither moved nor put into edit
    // mode. It is declared outside the first try because the second one still needs the record
    // located there.
    std::unique_ptr<TQZLTable> t;
    try {
        t.reset(CrearTablaTrabajo(Tabla->DatabaseName(), Tabla->TableName()));
        // A record that does not exist is not changed, and the caller is told.
        if (!AbrirEIniciarTablaOK(t.get()) || !BuscarClave(t.get(), Posicion, 6))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    try {
        t->Edit();
        // Empty names are kept here, unlike in camposBusqueda, so that each value stays with its
        // field: in "A;;C" the field C takes item 2.
        const QStringList campos = Campos.split(QLatin1Char(';'));
        for (int i = 0; i < campos.size(); ++i)
            if (!campos[i].isEmpty())
                registros::AsignarTextoCampo(t->FieldByName(campos[i]), Item(Valores, i));
        t->Post();
    } catch (const std::exception&) {
        try {
            t->Cancel();
        } catch (const std::exception&) {
        }
        return false;
    }
    try {
        // The record is already saved at this point, so a failed refresh does not change the
        // result.
        Tabla->Refresh();
    } catch (const std::exception&) {
    }
    return true;
}

bool TModuloDatos::EditarRegistroSinTabla(const QString& NombreTabla, const QString& Posicion, const QString& Campos,
                                          const QString& Valores)
{
    std::unique_ptr<TQZLTable> t(objetoTabla(this, NombreTabla));
    return EditarRegistro(t.get(), Posicion, Campos, Valores);
}

// False means only that the deletion itself failed. An empty key, a table that does not open and a
// record that is not found all give true, so true is no proof that a record was deleted.
bool TModuloDatos::EliminarRegistro(TQZLTable* Tabla, const QString& Posicion)
{
    if (Posicion.isEmpty())
        return true;
    try {
        std::unique_ptr<TQZLTable> t(CrearTablaTrabajo(Tabla->DatabaseName(), Tabla->TableName()));
        if (!AbrirEIniciarTablaOK(t.get()) || !BuscarClave(t.get(), Posicion, 5))
            return true;
        // The inner try keeps a refused deletion, which gives false, apart from a failure to open
        // or search, which gives true.
        try {
            t->Delete();
        } catch (const std::exception&) {
            return false;
        }
        return true;
    } catch (const std::exception&) {
        return true;
    }
}

bool TModuloDatos::EliminarRegistroSinTabla(const QString& NombreTabla, const QString& Posicion)
{
    std::unique_ptr<TQZLTable> t(objetoTabla(this, NombreTabla));
    return EliminarRegistro(t.get(), Posicion);
}

// ------------------------------------------------------------------ sums

namespace {

// SUM(Columna) of a table over the records whose fields hold the values
// given (a field with an empty value is no condition; the fields end at the
// first empty one), read through the module's query; 0 on failure.
double sumaColumna(TQZLQuery* q, const QString& baseDatos, const QString& tabla, const QString& Campos,
                   const QString& Valores, const QString& Columna)
{
    QStringList condiciones;
    const QStringList campos = Campos.split(QLatin1Char(';'));
    for (int i = 0; i < campos.size(); ++i) {
        if (campos[i].isEmpty())
            break;
        const QString valor = Item(Valores, i);
        // The same text as both limits makes a range of a single value. Skipping empty values
        // widens the sum: SERIE;NUMERO with "A;" adds up all of series A.
        if (!valor.isEmpty())
            condiciones << CondicionRangoSQL(campos[i], valor, valor, QStringLiteral("ftString"));
    }
    const QString where =
        condiciones.isEmpty() ? QString() : QStringLiteral("WHERE ") + condiciones.join(QStringLiteral(" AND "));
    double suma = 0;
    q->Close();
    q->SetDatabaseName(baseDatos);
    q->SQL.SetText(QStringLiteral("SELECT SUM(") + Columna + QStringLiteral(") FROM ") + tabla + QLatin1Char(' ') +
                   where);
    try {
        // SUM over no records is NULL in SQL, so the check leaves 0. A result of 0 may therefore
        // mean no records, a true zero or a failed query.
        if (TModuloDatos::EjecutarQuery(q, QStringLiteral("Silencio")) && !q->IsEmpty() && !q->Fields(0)->IsNull())
            suma = q->Fields(0)->AsFloat();
    } catch (const std::exception&) {
        suma = 0;
    }
    q->Close();
    return suma;
}

}  // namespace

double TModuloDatos::SumaColumnaTablaSinTabla(const QString& NombreTabla, const QString& Campos,
                                              const QString& Valores, const QString& Columna)
{
    // The sum is read from the database of fGENEINIC, with an empty database name when there is no
    // fGENEINIC.
    return sumaColumna(Query1, fGENEINIC ? fGENEINIC->Database->DatabaseName() : QString(), NombreTabla, Campos,
                       Valores, Columna);
}

double TModuloDatos::SumaColumnaTabla(TQZLTable* Tabla, const QString& Campos, const QString& Valores,
                                      const QString& Columna)
{
    // Without Campos the fields of the table's current index are used, so Valores must follow the
    // order of that index and its meaning changes with IndexName.
    const QString campos = Campos.isEmpty() ? NombreCamposIndice(Tabla->TableName(), Tabla->IndexName()) : Campos;
    return sumaColumna(Query1, Tabla->DatabaseName(), Tabla->TableName(), campos, Valores, Columna);
}
