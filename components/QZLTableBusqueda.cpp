// The keyed table: ranges, key search, nearest search, locate and the table's
// side of a master-detail link.
#include "components/QZLComponents.h"
#include "components/QZLDataSource.h"
#include "components/QZLTable.h"
#include "components/QZLTableInterno.h"
#include "platform/core/Numbers.h"
#include "platform/core/Variant.h"
#include "platform/db/SqlValues.h"
#include "platform/db/TextCollation.h"

using namespace qzltable;

namespace {

// Variant equality as key values are compared: texts exactly, numbers by
// value, dates to the millisecond, Null equal to Null.
bool IgualVariant(const QVariant& a, const QVariant& b)
{
    const bool na = VarIsClear(a), nb = VarIsClear(b);
    if (na || nb)
        return na == nb;
    if (VarIsStr(a) && VarIsStr(b))
        return a.toString() == b.toString();
    if (VarIsNumeric(a) && VarIsNumeric(b))
        return a.toDouble() == b.toDouble();
    return TextoValorClave(a) == TextoValorClave(b);
}

QStringList Textos(const QVariantList& valores)
{
    QStringList t;
    for (const QVariant& v : valores)
        t << TextoValorClave(v);
    return t;
}

QVariant UnoOVarios(const QVariantList& valores) { return valores.size() == 1 ? valores[0] : VarArrayOf(valores); }

}  // namespace

// ====================================================================== ranges

QString TQZLTable::CondicionRango(int k, const QVariantList& valores, const QString& sentido) const
{
    const int h = int(valores.size()) - 1;
    const QString op = sentido == QLatin1String("Desde") ? QStringLiteral(">") : QStringLiteral("<");
    auto literal = [&](int i) { return Literal(i, TextoValorClave(valores.value(i))); };
    auto nulo = [&](int i) { return VarIsClear(valores.value(i)); };
    if (h == 0 && !nulo(0))
        return QLatin1Char('(') + CampoIndice(0) + op + QStringLiteral("= ") + literal(0) + QLatin1Char(')');
    if (k <= 0)
        return valores.isEmpty() ? QStringLiteral("(1=2)") : QString();
    if (k == 1)
        return nulo(0) ? QString() : QLatin1Char('(') + CampoIndice(0) + op + literal(0) + QLatin1Char(')');
    QString P;
    for (int i = 0; i < k - 1; ++i)
        if (!nulo(i))
            P += CampoIndice(i) + QStringLiteral(" = ") + literal(i) + QStringLiteral(" AND ");
    if (nulo(k - 1)) {
        if (!P.isEmpty())
            P.chop(5);
    } else {
        P += CampoIndice(k - 1) + op + (k == h + 1 ? QStringLiteral("= ") : QString()) + literal(k - 1);
    }
    const QString R = CondicionRango(k - 1, valores, sentido);
    if (!P.isEmpty() && !R.isEmpty())
        return QStringLiteral("((") + P + QStringLiteral(") OR ") + R + QLatin1Char(')');
    if (!R.isEmpty())
        return R;
    if (!P.isEmpty())
        return QLatin1Char('(') + P + QLatin1Char(')');
    return QString();
}

void TQZLTable::SetRange(const QVariantList& startValues, const QVariantList& endValues)
{
    TQZLDataSource* ds = MyDataSource;
    if (ds)
        ds->AplicandoSetRange = true;
    AlSalir fin([ds] {
        if (ds)
            ds->AplicandoSetRange = false;
    });
    if (AplicandoMasterDetail && !Active() && fDatabaseName.isEmpty())
        SetDatabaseName(fDatabaseName);

    const int n = int(std::max(startValues.size(), endValues.size()));
    if (NombresCamposIndice.isEmpty())
        ResolverIndice();
    else if (TiposCamposIndice.isEmpty())
        TiposCamposIndice = ObtenerTiposCampos(fTableName, NombresCamposIndice);
    Range.clear();

    QVariantList desde, hasta;
    int i = 0;
    for (; i < startValues.size() && i < endValues.size() && IgualVariant(startValues[i], endValues[i]); ++i) {
        if (i < IndexFieldCount() && !VarIsClear(startValues[i]))
            Range += QLatin1Char('(') + CampoIndice(i) + QStringLiteral(" = ") + Literal(i, TextoValorClave(startValues[i])) +
                     QStringLiteral(") AND ");
        desde << Null();
        hasta << Null();
    }
    const bool todasIguales = i >= n;
    for (; i < n; ++i) {
        desde << (i < startValues.size() ? startValues[i] : Null());
        hasta << (i < endValues.size() ? endValues[i] : Null());
    }
    if (todasIguales) {
        Range.chop(5);
    } else {
        const QString D = CondicionRango(n, desde, QStringLiteral("Desde"));
        if (!D.isEmpty())
            Range += D + QStringLiteral(" AND ");
        const QString H = CondicionRango(n, hasta, QStringLiteral("Hasta"));
        if (!H.isEmpty())
            Range += H;
        else
            Range.chop(5);
    }

    if (Active() || AplicandoMasterDetail) {
        if (!Range.isEmpty()) {
            ControlesEnPausa pausa(this, GridVisible());
            EjecutarYCargar(ConstruirSentenciaSQL(QStringLiteral("range")));
            FijarSinFilasAntes(true);
            MarcarFinSiIncompleto();
        } else {
            CancelRange();
        }
    }
}

void TQZLTable::CancelRange()
{
    Range.clear();
    if (Active()) {
        Close();
        Open();
    }
}

// ====================================================================== key search

bool TQZLTable::BordesTrasBusqueda(bool inmediato)
{
    // The found row stands first among the rows held: it is the table's
    // beginning when no row lies before it; the end is known only when it is
    // also the last row held. Without `inmediato` the probes wait until the
    // answer is wanted (Bof, a move beyond the rows held, an edit); the
    // result is then meaningless.
    m_sondas = {};
    const bool alPrincipio = RecNo() == 1;
    const bool alFinal = RecNo() == RecordCount();
    if (inmediato) {
        const bool primero = EsPrimerRegistro();
        const bool ultimo = alFinal && EsUltimoRegistro();
        SetBofEof(primero && Bof(), Eof());
        FijarSinFilasAntes(primero && alPrincipio);
        FijarSinMasFilas(ultimo);
        return primero;
    }
    if (alPrincipio) {
        if (Bof())
            DeferBof();
        m_sondas.antes = true;
    } else {
        FijarSinFilasAntes(false);
    }
    if (alFinal)
        m_sondas.despues = true;
    else
        FijarSinMasFilas(false);
    return false;
}

bool TQZLTable::FindKey(const QVariantList& keyValues)
{
    if (Eliminando || !Active())
        return false;
    const int n = IndexFieldCount();
    const int m = int(keyValues.size());

    // The rows already loaded first.
    const int k = std::min(m == 1 ? 1 : m, n);
    if (k > 0 && TADOQuery::Locate(NombresCamposIndice.mid(0, k).join(QLatin1Char(';')), UnoOVarios(keyValues.mid(0, k))))
        return true;

    if (SegundoIntentoFindKey) {
        SegundoIntentoFindKey = false;
        return false;
    }
    bool hallada = true;
    {
        ControlesEnPausa pausa(this, GridVisible());
        auto* aux = static_cast<TConsultaAux*>(ADOQueryAux);
        AlSalir fin([this, aux] {
            aux->Close();
            SegundoIntentoFindKey = false;
        });

        const QStringList textos = Textos(keyValues);
        const QString sql = ConstruirSentenciaSQL(QStringLiteral("findkey"), &textos);
        TRecordSetPtr filas = LeerFilas(sql);
        const int encontradas = int(filas->rows.size());
        int comparados = 0;
        bool iguales = true;
        if (encontradas > 0) {
            // The first row's key is read straight from the rows read: opening a
            // dataset on them only to read a few values cost more than the search.
            // A key column missing from them goes through the dataset for its error.
            QList<int> columnas;
            for (int i = 0; i < std::min(n, m); ++i)
                columnas << filas->columnIndex(CampoIndice(i));
            const bool directo = !columnas.contains(-1);
            if (!directo)
                aux->AbrirFilas(filas, sql);
            for (int i = 0; i < std::min(n, m); ++i) {
                QString valor;
                if (directo) {
                    const QVariant v = filas->rows.value(0, columnas[i]);
                    if (v.isValid() && !v.isNull())
                        valor = TextoValorClave(v);
                } else {
                    valor = TextoCampoClave(*aux->FieldByName(CampoIndice(i)));
                }
                const QString buscado = Literal(i, textos[i].trimmed());
                const QString hallado = Literal(i, valor.trimmed());
                ++comparados;
                // Compared as the database compares text, so that a key found by
                // the statement is not refused for its letter case or accents.
                if (!db::SameText(buscado, hallado))
                    iguales = false;
            }
            if (!directo)
                aux->Close();
        }
        if (!iguales || comparados == 0)
            return false;

        // The rows read bring the record found: one move for the window,
        // told once it stands there and the data sources were told, whatever
        // blocks the search passes on its way.
        DoBeforeScroll();
        ScrollEventsHeld enPasos(this);
        CargarDesdeConsultaAux(filas, sql, 1);
        // Only a grid's block needs to know at once whether rows lie before
        // the row found.
        const bool conGrid = Grid() != nullptr;
        const bool primero = BordesTrasBusqueda(conGrid);
        if (conGrid && encontradas < NumRegistrosBloqueInicial.toInt() && !primero) {
            if (EnPrimerBloque())
                First();
            else if (EnUltimoBloque())
                Last();
            SegundoIntentoFindKey = true;
            hallada = FindKey(keyValues);
        } else if (!LeeEnBloques() || !EsIndiceUnico) {
            First();
            SegundoIntentoFindKey = true;
            hallada = FindKey(keyValues);
        }
    }
    DoAfterScroll();
    return hallada;
}

void TQZLTable::FindNearest(const QVariantList& keyValues)
{
    if (Eliminando || !Active())
        return;
    // One move for the window, told once the table stands on the record
    // reached and the data sources were told.
    DoBeforeScroll();
    {
        ScrollEventsHeld enPasos(this);
        ControlesEnPausa pausa(this, GridVisible());
        const QStringList textos = Textos(keyValues);
        const QString sql = ConstruirSentenciaSQL(QStringLiteral("findnearest"), &textos, QStringLiteral("1"));
        TRecordSetPtr filas = LeerFilas(sql);
        if (!filas->rows.empty()) {
            CargarDesdeConsultaAux(filas, sql, 1);
            const bool conGrid = Grid() != nullptr;
            BordesTrasBusqueda(conGrid);
            if (conGrid) {
                const QVariantList clave = ValoresClaveActual();
                if (EnPrimerBloque()) {
                    if (Bof())
                        Next();
                    First();
                } else {
                    Last();
                }
                FindKey(clave);
            }
        } else {
            if (Eof())
                First();
            Last();
        }
    }
    DoAfterScroll();
}

// ====================================================================== locate

QString TQZLTable::CondicionCampoValor(const QString& campo, const QVariant& valor) const
{
    const QString nombre = campo.contains(QLatin1Char(' ')) ? QLatin1Char('[') + campo + QLatin1Char(']') : campo;
    if (VarIsClear(valor))
        return QLatin1Char('(') + nombre + QStringLiteral("=Null)");
    const TField* f = FindField(campo);
    const TFieldType tipo = f ? f->DataType() : ftUnknown;
    const QString texto = VarToStr(valor);
    QString literal;
    switch (tipo) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftBCD: {
        // A number is written as SQL reads numbers; a value that is no
        // number matches no row (as a Null value does), so that no value can
        // change the statement.
        double d = 0;
        if (VarIsNumeric(valor))
            literal = QString::number(valor.toDouble(), 'g', 17);
        else if (TryStrToFloat(texto, d))
            literal = QString::number(d, 'g', 17);
        else
            literal = QStringLiteral("Null");
        break;
    }
    case ftBoolean:
        literal = VarToBool(valor) ? QStringLiteral("1") : QStringLiteral("0");
        break;
    default:
        // Texts, dates and anything else: a text literal with its quotes doubled.
        literal = db::QuoteSqlString(texto);
        break;
    }
    return QLatin1Char('(') + nombre + QLatin1Char('=') + literal + QLatin1Char(')');
}

bool TQZLTable::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    if (Eliminando)
        return false;
    const QStringList campos = keyFields.split(QLatin1Char(';'));
    if (keyFields == NombresCamposIndice.join(QLatin1Char(';'))) {
        QVariantList textos;
        if (campos.size() == 1) {
            textos << TextoValorClave(keyValues);
        } else {
            for (const QVariant& e : keyValues.toList()) {
                QString t = TextoValorClave(e);
                if (VarIsFloat(e))
                    t.replace(QLatin1Char(','), QLatin1Char('.'));
                textos << t;
            }
        }
        return FindKey(textos);
    }
    if (TADOQuery::Locate(keyFields, keyValues, options))
        return true;

    QString condicion;
    if (campos.size() > 1) {
        const QVariantList valores = keyValues.toList();
        QStringList partes;
        for (int i = 0; i < campos.size(); ++i)
            partes << CondicionCampoValor(campos[i], valores.value(i));
        condicion = partes.join(QStringLiteral(" AND "));
    } else {
        condicion = campos.value(0) + QStringLiteral(" = ") + db::QuoteSqlString(VarToStr(keyValues));
    }
    const QString W = CalculaRangoFiltro();
    if (!W.isEmpty())
        condicion += QStringLiteral(" AND ") + W;
    const QString O = NombresCamposIndice.join(QLatin1Char(','));
    const QString sql = QStringLiteral("SELECT TOP 1 ") + O + QStringLiteral(" FROM ") + fTableName +
                        QStringLiteral(" WHERE ") + condicion + QStringLiteral(" ORDER BY ") + O;
    TRecordSetPtr filas = LeerFilas(sql);
    if (filas->rows.empty())
        return false;
    auto* aux = static_cast<TConsultaAux*>(ADOQueryAux);
    QVariantList clave;
    {
        aux->AbrirFilas(filas, sql);
        AlSalir cerrar([aux] { aux->Close(); });
        for (const QString& c : NombresCamposIndice)
            clave << TextoCampoClave(*aux->FieldByName(c));
    }
    return FindKey(clave);
}

// ====================================================================== master link, table side

void TQZLTable::SetMasterSource(TDataSource* value)
{
    fMasterSource = value;
    if (!value) {
        CancelRange();
        return;
    }
    TDataSet* maestro = value->DataSet();
    if (!maestro || !maestro->Active())
        return;
    ControlesEnPausa pausa(maestro, Active() && GridVisible());
    if (auto* ds = qobject_cast<TQZLDataSource*>(value))
        ds->actualizarTableDetail(this);
}

void TQZLTable::NuevoRegistroMaestro(TDataSet* dataSet)
{
    try {
        TDataSet* maestro = fMasterSource ? fMasterSource->DataSet() : nullptr;
        if (maestro) {
            for (int i = 0;; ++i) {
                const QString campo = Item(fMasterFields, i, QLatin1Char(';'));
                if (campo.isEmpty())
                    break;
                FieldByName(CampoIndice(i))->SetAsString(TextoCampoClave(*maestro->FieldByName(campo)));
            }
        }
        if (FOldOnNewRecord)
            FOldOnNewRecord(dataSet);
    } catch (const std::exception&) {
    }
}
