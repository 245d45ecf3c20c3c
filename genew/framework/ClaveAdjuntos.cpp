/*
 * Ties attachments to their record by a text, the values of its key fields joined with "|", and
 * finds which writing of that text the stored attachments use. A ClavesAdjuntos object writes the
 * current text and the differing earlier ones when it is built; Archivada then asks the attachment
 * tables which of them are in use. A joined text can be read in several ways, so an earlier text
 * is accepted only after Leer finds no other record of the table that writes it too. Answers from
 * the database are kept in the object, so they reflect the moment of the first question.
 */
#include "genew/framework/ClaveAdjuntos.h"

#include "components/QZLComponents.h"
#include "components/QZLQuery.h"
#include "components/QZLDatabase.h"
#include "components/QZLTable.h"
#include "components/RegistroConexiones.h"
#include "genew/framework/ServiciosSQL.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"
#include "platform/data/ADODB.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/db/TextCollation.h"

#include <QMultiHash>
#include <algorithm>
#include <functional>

// Values are joined without escaping, so different records can give one text: "A|B" with "C" and
// "A" with "B|C" both give "A|B|C". Compartida exists to detect this. The order of Campos is part
// of the key.
QString ClaveAdjuntos(const TDataSet& DataSet, const QStringList& Campos)
{
    QStringList valores;
    for (const QString& campo : Campos)
        valores << TextoCampoCompleto(*DataSet.FieldByName(campo.trimmed()));
    return valores.join(QLatin1Char('|'));
}

// The names come as one text separated by ";". An empty list means the table has no key to file
// under, which Preparar and Nombran check for. Names are not trimmed here, so whoever uses them
// trims them.
QStringList CamposClaveAdjuntos(const QString& NombreTabla)
{
    return ServiciosSQLPrograma().NombreCamposIndice(NombreTabla, QString()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QString ClaveAdjuntos(const TQZLTable& Tabla) { return ClaveAdjuntos(Tabla, CamposClaveAdjuntos(Tabla.TableName())); }

namespace {

// The tables attachments are filed in: the group, and the columns of the
// record's table name and key.
struct Almacen {
    // Archivado selects this as a number, so that one statement can answer for several groups.
    GrupoAdjuntos grupo;
    const char* tabla;
    const char* columnaTabla;
    const char* columnaClave;
};

// A group may have more than one row, and an entry found through any of them counts for the group.
// RELACION stands twice because the record may be on either side of a relation.
constexpr Almacen kAlmacenes[] = {
    {GrupoAdjuntos::Responsabilidad, "RESPDOC", "NombreTabla", "ClaveTabla"},
    {GrupoAdjuntos::Documentos, "DOCUTRON", "NombreTabla", "ClaveTabla"},
    {GrupoAdjuntos::Documentos, "BLOBTAB", "NombreTabla", "ClaveTabla"},
    {GrupoAdjuntos::GruposAnalisis, "GRANTAB", "NombreTabla", "ClaveTabla"},
    {GrupoAdjuntos::Contactos, "CONTACTO", "NombreTabla", "CodigoTabla"},
    {GrupoAdjuntos::Relaciones, "RELACION", "NombreTablaA", "ClaveTablaA"},
    {GrupoAdjuntos::Relaciones, "RELACION", "NombreTablaB", "ClaveTablaB"},
    {GrupoAdjuntos::DatosExtra, "EXTRADATA", "FKeyNombreTabla", "FKeyClaveRegistro"},
};

// The types whose values may themselves hold a "|". Lecturas lets such a field take several
// pieces, and Leer compares it as text.
bool EsTexto(TFieldType t)
{
    switch (t) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftMemo:
    case ftWideMemo:
    case ftFmtMemo:
    case ftGuid:
        return true;
    default:
        return false;
    }
}

// For these types a piece that is not a whole number rules the reading out. Types that are neither
// text, integer nor date get no condition for a filled value, and the row is judged by its written
// text.
bool EsEntero(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint;
}

bool EsFecha(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime; }

// More ways than this of reading a text are not narrowed by the statement:
// every row is read and judged.
constexpr int kLecturasMaximas = 64;
// Nor more than this in all, for several texts.
constexpr int kAlternativasMaximas = 256;

// A text as the database compares it: without case or accents, trailing
// blanks not counted.
QString Comparable(const QString& Texto)
{
    // Only blanks at the end go: "AB  " and "ab" become equal, while " AB" stays different.
    qsizetype n = Texto.size();
    while (n > 0 && Texto.at(n - 1) == QLatin1Char(' '))
        --n;
    return db::FoldText(QStringView(Texto).left(n));
}

bool Contiene(const QStringList& Lista, const QString& Campo) { return Lista.contains(Campo, Qt::CaseInsensitive); }

// The ways the pieces of a text cut at every "|" give one value text per
// field, in order: a field whose values cannot hold a "|" takes one piece,
// a text field one or more. False when there are more than kLecturasMaximas.
bool Lecturas(const QStringList& Piezas, const QList<bool>& ConBarra, QList<QStringList>& Resultado)
{
    // Three pieces A, B, C for two text fields give two readings: "A" with "B|C", and "A|B" with
    // "C". If the second field is an integer only the latter is left, since that field takes a
    // single piece.
    const int piezas = int(Piezas.size()), campos = int(ConBarra.size());
    QStringList actual;
    bool demasiadas = false;
    std::function<void(int, int)> seguir = [&](int pieza, int campo) {
        if (demasiadas)
            return;
        // A reading counts only when fields and pieces run out together; pieces left over mean
        // that this division does not fit.
        if (campo == campos) {
            if (pieza == piezas) {
                Resultado << actual;
                // The flag is raised by the first reading past the limit, and the calls still open
                // then stop without adding more.
                demasiadas = Resultado.size() > kLecturasMaximas;
            }
            return;
        }
        // Leaves at least one piece for each field still to come. With 3 pieces and 2 text fields,
        // the first may take 3 - 0 - 1 = 2.
        const int maximo = ConBarra[campo] ? piezas - pieza - (campos - campo - 1) : 1;
        for (int k = 1; k <= maximo && pieza + k <= piezas; ++k) {
            actual << Piezas.mid(pieza, k).join(QLatin1Char('|'));
            seguir(pieza + k, campo + 1);
            // Takes the piece back before a longer one is tried, so that actual again holds just
            // the earlier fields.
            actual.removeLast();
        }
    };
    seguir(0, 0);
    return !demasiadas;
}

}  // namespace

ClavesAdjuntos::ClavesAdjuntos(const TQZLTable& Tabla)
    : ClavesAdjuntos(Tabla, CamposClaveAdjuntos(Tabla.TableName()))
{
}

ClavesAdjuntos::ClavesAdjuntos(const TQZLTable& Tabla, const QStringList& Campos)
    : m_registro(Tabla), m_tabla(Tabla.TableName())
{
    m_conexion = Tabla.Connection();
    QStringList indice;
    // The fields for the Cortada writing are the table's first ones by position, as many as the
    // index has.
    for (int i = 0; i < Tabla.IndexFieldCount() && i < Tabla.FieldCount(); ++i)
        indice << Tabla.Fields(i)->FieldName();
    Preparar(Campos, indice);
    // Set here so that Identidad does not look the fields up again; it must follow Preparar, which
    // fills m_formas. Without key fields value(0) gives an empty list.
    m_identidad = m_formas.value(0).campos;  // the primary index
}

ClavesAdjuntos::ClavesAdjuntos(const TDataSet& Registro, const QString& Tabla, const QStringList& Campos,
                               const QStringList& CamposIndice)
    : m_registro(Registro), m_tabla(Tabla)
{
    // Only an ADO dataset brings its own connection. Leer falls back on the registered "Database"
    // connection when it is given none.
    if (const auto* d = dynamic_cast<const TCustomADODataSet*>(&Registro))
        m_conexion = d->Connection();
    Preparar(Campos, CamposIndice);
}

// The same record in each writing: the full value, the value as AsString gives it, or that with
// every ";" turned into "|". In the last one "A;B" followed by "C" becomes "A|B|C", which looks
// like three values.
QString ClavesAdjuntos::Texto(const TDataSet& Registro, const Forma& F)
{
    QStringList valores;
    for (const QString& campo : F.campos) {
        const TField& f = *Registro.FieldByName(campo);
        switch (F.escritura) {
        case Escritura::Completa:
            valores << TextoCampoCompleto(f);
            break;
        case Escritura::Cortada:
            valores << f.AsString();
            break;
        case Escritura::CortadaSinPuntoYComa:
            valores << f.AsString().replace(QLatin1Char(';'), QLatin1Char('|'));
            break;
        }
    }
    return valores.join(QLatin1Char('|'));
}

// The current writing comes first, and Preparar, Compartida and Identidad rely on that. The order
// of the others is the order in which Archivada tries them.
QList<ClavesAdjuntos::Forma> ClavesAdjuntos::Formas(const TDataSet& Registro, const QStringList& Campos,
                                                    const QStringList& CamposIndice)
{
    QList<Forma> formas{Forma{Escritura::Completa, Campos}};
    // Earlier texts are looked for only in the fields of the table itself
    // (a calculated field is not in its rows).
    auto deDatos = [&Registro](const QStringList& l) {
        for (const QString& c : l)
            if (Registro.FieldByName(c)->FieldKind() != fkData)
                return false;
        return true;
    };
    if (!deDatos(Campos))
        return formas;
    formas << Forma{Escritura::CortadaSinPuntoYComa, Campos};
    if (!CamposIndice.isEmpty() && deDatos(CamposIndice))
        formas << Forma{Escritura::Cortada, CamposIndice};
    return formas;
}

// Writes the texts once, from the values the record has at this moment. Without key fields
// everything stays empty: Archivada then answers an empty text and Compartida answers false.
void ClavesAdjuntos::Preparar(const QStringList& Campos, const QStringList& CamposIndice)
{
    // The attachment tables are searched by this name, while the record's own rows are read from
    // m_tabla.
    m_nombre = ServiciosSQLPrograma().NombreTablaOriginal(m_tabla);
    QStringList campos;
    for (const QString& c : Campos)
        campos << c.trimmed();
    if (campos.isEmpty())
        return;
    m_formas = Formas(m_registro, campos, CamposIndice);
    m_actual = Texto(m_registro, m_formas.first());
    for (int i = 1; i < m_formas.size(); ++i) {
        const QString texto = Texto(m_registro, m_formas[i]);
        // Keeps each text once. When all writings agree, as for "A1" and "7", m_anteriores stays
        // empty and Archivada needs no statement. A text given by both earlier writings keeps the
        // first one's entry, and so is looked for in every group.
        const bool repetido = texto == m_actual || std::any_of(m_anteriores.cbegin(), m_anteriores.cend(),
                                                               [&](const Anterior& a) { return a.texto == texto; });
        if (!repetido)
            m_anteriores << Anterior{texto, m_formas[i].escritura == Escritura::Cortada};
    }
}

// The fields that tell one record from another: the primary index if the dataset has all of it as
// data fields, otherwise the key fields. Worked out at the first call and kept.
const QStringList& ClavesAdjuntos::Identidad()
{
    if (!m_identidad) {
        // By the primary index where the dataset has its fields.
        QStringList primarios;
        for (const QString& c : CamposClaveAdjuntos(m_tabla))
            primarios << c.trimmed();
        const auto deDatos = [this](const QString& c) {
            const TField* f = m_registro.FindField(c);
            return f && f->FieldKind() == fkData;
        };
        const bool tiene = !primarios.isEmpty() && std::all_of(primarios.cbegin(), primarios.cend(), deDatos);
        m_identidad = tiene ? primarios : m_formas.value(0).campos;
    }
    return *m_identidad;
}

// Candidata 0 is the current text and i is m_anteriores[i - 1]. The first call asks for all groups
// and texts together; later calls, for whatever group, only look in the kept set.
bool ClavesAdjuntos::Archivado(GrupoAdjuntos Grupo, int Candidata)
{
    if (!m_archivados) {
        // One statement for every group and text: each part answers the
        // group and the text it found something under.
        QStringList partes;
        QVariantList valores;
        for (const Almacen& a : kAlmacenes) {
            for (int i = 0; i <= m_anteriores.size(); ++i) {
                // Texts of the Cortada writing are looked for only among the responsibility
                // entries. With one such text the statement has 8 + 1 = 9 parts, against 16 for a
                // text that every group may hold.
                if (i > 0 && m_anteriores[i - 1].soloResponsabilidad && a.grupo != GrupoAdjuntos::Responsabilidad)
                    continue;
                const QString texto = i == 0 ? m_actual : m_anteriores[i - 1].texto;
                const QString columna = QString::fromLatin1(a.columnaClave);
                QString parte = QStringLiteral("SELECT %1 AS Grupo, %2 AS Clave FROM %3 WHERE %4 = ? AND ")
                                    .arg(int(a.grupo))
                                    .arg(i)
                                    .arg(QString::fromLatin1(a.tabla), QString::fromLatin1(a.columnaTabla));
                // Values are bound by position, so they must be added in the order of the question
                // marks: the table name, then the text, twice for a responsibility entry.
                valores << m_nombre;
                // A responsibility entry may be stored with a final "|".
                if (a.grupo == GrupoAdjuntos::Responsabilidad) {
                    parte += QStringLiteral("(%1 = ? OR %1 = ?)").arg(columna);
                    valores << texto << texto + QLatin1Char('|');
                } else {
                    parte += columna + QStringLiteral(" = ?");
                    valores << texto;
                }
                partes << parte;
            }
        }
        // UNION drops repeated rows, so a group with many attachments under one text answers with
        // a single row.
        const db::Result r =
            ServiciosSQLPrograma().Filas(partes.join(QStringLiteral(" UNION ")), valores, QStringLiteral("Database"));
        QSet<QPair<int, int>> archivados;
        for (qsizetype f = 0; f < r.rows.size(); ++f)
            archivados.insert({r.rows[f].value(0).toInt(), r.rows[f].value(1).toInt()});
        m_archivados = archivados;
    }
    return m_archivados->contains({int(Grupo), Candidata});
}

// The text to look up a group's attachments with. The current text wins whenever something is
// filed under it; an earlier one is used only if the group has entries there and it names no other
// record. For a key "A;B" with documents only under "A|B", the answer is "A|B" unless another
// record writes that too.
QString ClavesAdjuntos::Archivada(GrupoAdjuntos Grupo)
{
    if (m_actual.isEmpty())
        return m_actual;
    QList<int> candidatas;
    for (int i = 0; i < m_anteriores.size(); ++i)
        if (!m_anteriores[i].soloResponsabilidad || Grupo == GrupoAdjuntos::Responsabilidad)
            candidatas << i + 1;
    if (candidatas.isEmpty() || Archivado(Grupo, 0))
        return m_actual;
    // The attachment tables are asked first because their answer is already kept, while
    // NombraOtroRegistro may have to read the record's table.
    for (int i : candidatas)
        if (Archivado(Grupo, i) && !NombraOtroRegistro(m_anteriores[i - 1].texto))
            return m_anteriores[i - 1].texto;
    return m_actual;
}

// True when another record of the table writes the same current text, so that attachments under it
// cannot be told apart. Only the current writing is compared here; NombraOtroRegistro compares all
// of them.
bool ClavesAdjuntos::Compartida()
{
    if (!m_compartida) {
        // Values without "|" read one way only: the record's own, when its
        // key fields tell it.
        m_compartida = false;
        if (!m_actual.isEmpty()) {
            const QStringList& campos = m_formas.first().campos;
            const QStringList& identidad = Identidad();
            const bool identifica = std::all_of(identidad.cbegin(), identidad.cend(),
                                                [&](const QString& c) { return Contiene(campos, c); });
            // Two fields need one "|" between them. "A|B" therefore reads one way and asks
            // nothing, while "A|B|C" has two bars and the table is searched. If the key fields
            // lack part of the identity, the search is made whatever the bars.
            m_compartida = (!identifica || m_actual.count(QLatin1Char('|')) >= campos.size())
                           && OtroRegistro(m_actual, {m_formas.first()});
        }
    }
    return *m_compartida;
}

bool ClavesAdjuntos::NombraOtroRegistro(const QString& Texto)
{
    // Kept by text, since several groups may ask about the same earlier text and each search can
    // read many rows.
    auto it = m_nombraOtro.constFind(Texto);
    if (it == m_nombraOtro.cend())
        it = m_nombraOtro.insert(Texto, OtroRegistro(Texto, m_formas));
    return *it;
}

// A row that agrees in all identity fields is the record itself and reading goes on; the first row
// that differs settles the answer and stops Leer.
bool ClavesAdjuntos::OtroRegistro(const QString& Buscado, const QList<Forma>& Formas)
{
    bool otro = false;
    const QStringList& identidad = Identidad();
    Leer(m_registro, m_tabla, m_conexion, identidad, {Buscado}, Formas, [&](const TDataSet& Fila, const QString&) {
        // The record itself: the same value in every field that tells it.
        for (const QString& c : identidad)
            if (TextoCampoCompleto(*Fila.FieldByName(c)) != TextoCampoCompleto(*m_registro.FieldByName(c))) {
                otro = true;
                return false;
            }
        return true;
    });
    return otro;
}

// Calls Leida for each row that writes one of Buscados in one of Formas, until it returns false.
// Modelo only supplies the field types; Campos are further columns Leida needs in the row.
void ClavesAdjuntos::Leer(const TDataSet& Modelo, const QString& Tabla, TADOConnection* Conexion,
                          const QStringList& Campos, const QStringList& Buscados, const QList<Forma>& Formas,
                          const std::function<bool(const TDataSet& Fila, const QString& Buscado)>& Leida)
{
    // The rows that may read so are asked for by the values each way of
    // reading each text gives (a date to the second around, so that a value
    // cut at the second is among them); each row read is then written as a
    // record is and compared. Too many ways: every row is read.
    QMultiHash<QString, QString> buscados;  // as compared, and as given
    // Several given texts may compare equal, such as "ab" and "AB ". All are kept, so that each is
    // reported as it was given.
    for (const QString& b : Buscados)
        buscados.insert(Comparable(b), b);
    QStringList campos = Campos;
    for (const Forma& f : Formas)
        for (const QString& c : f.campos)
            if (!Contiene(campos, c))
                campos << c;
    QStringList alternativas;
    QVariantList valores;
    // todas drops the WHERE clause and reads the whole table; alguna tells that at least one
    // reading can match a row.
    bool todas = false;
    bool alguna = false;
    for (const QString& buscado : Buscados) {
        const QStringList piezas = buscado.split(QLatin1Char('|'));
        for (const Forma& f : Formas) {
            if (todas)
                break;
            QList<bool> conBarra;
            for (const QString& c : f.campos)
                conBarra << EsTexto(Modelo.FieldByName(c)->DataType());
            QList<QStringList> lecturas;
            if (!Lecturas(piezas, conBarra, lecturas)) {
                todas = true;
                break;
            }
            for (const QStringList& lectura : lecturas) {
                QStringList condiciones;
                QVariantList propios;
                auto parametro = [&](const QVariant& v) {
                    propios << v;
                    // Numbers go on from the parameters already accepted: with three in valores,
                    // the next is ":v3". Values of a rejected reading are not added, so the
                    // numbers keep matching the positions in valores.
                    return QStringLiteral(":v%1").arg(valores.size() + propios.size() - 1);
                };
                bool posible = true;
                for (int i = 0; i < f.campos.size() && posible; ++i) {
                    const QString& c = f.campos[i];
                    const QString& v = lectura[i];
                    const TFieldType tipo = Modelo.FieldByName(c)->DataType();
                    if (EsTexto(tipo)) {
                        // A "|" written for a ";" leaves the value unknown: any
                        // value of the field is read.
                        if (f.escritura == Escritura::CortadaSinPuntoYComa && v.contains(QLatin1Char('|')))
                            continue;
                        const QString p = parametro(v);
                        // An empty piece may come from an empty text or from NULL, so both are
                        // asked for.
                        condiciones << (v.isEmpty() ? QStringLiteral("(%1 = %2 OR %1 IS NULL)").arg(c, p)
                                                    : c + QStringLiteral(" = ") + p);
                    } else if (v.isEmpty()) {
                        condiciones << c + QStringLiteral(" IS NULL");
                    } else if (EsEntero(tipo)) {
                        // A piece such as "12A" clears posible, and this reading is dropped as no
                        // integer field could have written it.
                        const qlonglong n = v.toLongLong(&posible);
                        if (posible)
                            condiciones << c + QStringLiteral(" = ") + parametro(n);
                    } else if (TDateTime t; EsFecha(tipo) && TryStrToDateTime(v, t)) {
                        const QString desde = parametro(VarFromDateTime(t - 1 / SecsPerDay));
                        const QString hasta = parametro(VarFromDateTime(t + 2 / SecsPerDay));
                        // A range because a stored fraction of a second is missing from the cut
                        // text, and an equality would miss the row. A date text that cannot be
                        // converted adds no condition, leaving the row to the later comparison.
                        condiciones << QStringLiteral("(%1 >= %2 AND %1 < %3)").arg(c, desde, hasta);
                    }
                }
                if (!posible)
                    continue;
                alguna = true;
                // Without a condition any row may match, and an empty pair of brackets would not
                // be valid SQL; todas leaves the alternatives out.
                if (condiciones.isEmpty())
                    todas = true;
                alternativas << QLatin1Char('(') + condiciones.join(QStringLiteral(" AND ")) + QLatin1Char(')');
                valores << propios;
            }
        }
        if (todas || alternativas.size() > kAlternativasMaximas) {
            todas = true;
            break;
        }
    }
    // No reading fits the field types, for example "ABC" for a lone integer key, so no row can
    // write the text and no statement is run.
    if (!alguna && !todas)
        return;
    TQZLQuery q(fGENEINIC);
    q.SetConnection(Conexion ? Conexion : RegistroConexiones().Conexion(QStringLiteral("Database")));
    q.SQL.SetText(QStringLiteral("SELECT ") + campos.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + Tabla
                  + (todas ? QString() : QStringLiteral(" WHERE ") + alternativas.join(QStringLiteral(" OR "))));
    q.Parameters().ParseSQL(q.SQL.Text());
    // Readings accepted before todas was set have left values behind, but the statement without
    // WHERE has no parameters for them.
    if (!todas)
        for (int i = 0; i < valores.size(); ++i)
            q.Parameters().ParamByName(QStringLiteral("v%1").arg(i)).Value = valores[i];
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        // Two writings of a row often agree; this reports the row once for the text and not once
        // for each writing.
        QSet<QString> leidos;
        for (const Forma& f : Formas) {
            // The conditions only narrow the rows. This comparison decides, so a row let in by a
            // date range or an unknown value is dropped here if its text differs.
            const QString texto = Comparable(Texto(q, f));
            if (leidos.contains(texto))
                continue;
            leidos.insert(texto);
            for (const QString& buscado : buscados.values(texto))
                if (!Leida(q, buscado))
                    return;
        }
    }
}

// Answers which of Claves are written by some row of Tabla, in the current or the ";" replacing
// writing. No record is needed, and the texts come back as they were given.
QSet<QString> ClavesAdjuntos::Nombran(const QString& Tabla, const QStringList& Claves)
{
    QStringList campos;
    for (const QString& c : CamposClaveAdjuntos(Tabla))
        campos << c.trimmed();
    if (campos.isEmpty() || Claves.isEmpty())
        return {};
    // The fields as the table's rows have them.
    TQZLQuery modelo(fGENEINIC);
    modelo.SetConnection(RegistroConexiones().Conexion(QStringLiteral("Database")));
    // The condition is false for every row: the query is opened just for its fields, whose kinds
    // and types Formas and Leer need.
    modelo.SQL.SetText(QStringLiteral("SELECT ") + campos.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + Tabla
                       + QStringLiteral(" WHERE 1 = 0"));
    modelo.Open();
    const QList<Forma> formas = Formas(modelo, campos, QStringList());
    QSet<QString> nombran;
    // No extra columns are asked for, since only the matched text matters. Reading stops once
    // every text has been found; a text repeated in Claves counts once in the set, so the rows are
    // then read to the end.
    Leer(modelo, Tabla, nullptr, QStringList(), Claves, formas, [&](const TDataSet&, const QString& Buscado) {
        nombran.insert(Buscado);
        return nombran.size() < Claves.size();
    });
    return nombran;
}
