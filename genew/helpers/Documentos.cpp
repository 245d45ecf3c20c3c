/*
 * Recognises the kind of a document reference by its two-letter prefix and cuts single parts out
 * of it. The EsDocumento tests look for the prefix, and ParteDocumento first picks one side of a
 * comma, then uses those tests to decide whether the part asked for exists. A part that does not
 * fit the reference comes back empty rather than as an error.
 */
#include "genew/helpers/Documentos.h"

#include "genew/helpers/Textos.h"

namespace {

// The prefix may stand anywhere in the text, not just at its start, so a reference with two halves
// can pass the tests of both kinds.
bool has(const QString& r, const char* kind) { return r.contains(QLatin1String(kind)); }

const QString kSlash = QStringLiteral("/");

// The number after the three-character kind, up to the first "/".
QString number(const QString& r) { return ExtraerToken(0, r.mid(3), kSlash); }

}  // namespace

bool EsDocumentoOF(const QString& Referencia) { return has(Referencia, "OF:"); }
bool EsDocumentoII(const QString& Referencia) { return has(Referencia, "II:"); }
bool EsDocumentoOT(const QString& Referencia) { return has(Referencia, "OT:"); }
bool EsDocumentoUC(const QString& Referencia) { return has(Referencia, "UC:"); }
bool EsDocumentoUE(const QString& Referencia) { return has(Referencia, "UE:"); }
bool EsDocumentoUI(const QString& Referencia) { return has(Referencia, "UI:"); }
bool EsDocumentoPP(const QString& Referencia) { return has(Referencia, "PP:"); }
bool EsDocumentoRE(const QString& Referencia) { return has(Referencia, "RE:"); }
bool EsDocumentoPC(const QString& Referencia) { return has(Referencia, "PC:"); }
bool EsDocumentoAL(const QString& Referencia) { return has(Referencia, "AL:"); }
bool EsDocumentoOE(const QString& Referencia) { return has(Referencia, "OE:"); }
bool EsDocumentoRU(const QString& Referencia) { return has(Referencia, "RU:"); }

bool EsDocumentoSinPrefijo(const QString& Referencia)
{
    // An empty reference does not count as one without prefix.
    if (Referencia.isEmpty())
        return false;
    for (const char* kind : {"OF:", "UC:", "UE:", "UI:", "OT:", "OE:", "II:", "RE:", "PP:", "PC:", "RU:"})
        if (has(Referencia, kind))
            return false;
    return true;
}

QString ParteDocumento(const QString& Parte, const QString& Referencia)
{
    QString r = Referencia;
    const qsizetype comma = r.indexOf(QLatin1Char(','));
    // Of two halves, "PP" and "LPP" read the one before the first comma and every other part the
    // one after it. With "PP:7/2,OF:15/3", "PP" gives 7, "LPP" 2, "OF" 15 and "SEC" 3.
    if (comma >= 0)
        r = Parte == QLatin1String("PP") || Parte == QLatin1String("LPP") ? r.left(comma) : r.mid(comma + 1);

    if (Parte.compare(QLatin1String("Doc"), Qt::CaseInsensitive) == 0) {
        // Cutting at the slash before looking for the colon keeps a colon further on from being
        // taken for the prefix. Both "OF:15/3" and a bare "15/3" give 15.
        const QString doc = ExtraerToken(0, r, kSlash);
        const qsizetype colon = doc.indexOf(QLatin1Char(':'));
        return colon < 0 ? doc : doc.mid(colon + 1);
    }
    if (Parte.compare(QLatin1String("Lin"), Qt::CaseInsensitive) == 0 || Parte == QLatin1String("LPP"))
        return ExtraerToken(1, r, kSlash);

    struct Kind {
        const char* part;
        bool (*test)(const QString&);
    };
    static const Kind kinds[] = {{"OF", EsDocumentoOF}, {"OE", EsDocumentoOE}, {"PP", EsDocumentoPP},
                                 {"RE", EsDocumentoRE}, {"II", EsDocumentoII}, {"PC", EsDocumentoPC},
                                 {"AL", EsDocumentoAL}};
    // A part found here ends the search even when the reference is of another kind; the answer is
    // then empty.
    for (const Kind& k : kinds)
        if (Parte == QLatin1String(k.part))
            return k.test(r) ? number(r) : QString();
    // "OT" stays out of the table because it accepts four kinds of reference, not one.
    if (Parte == QLatin1String("OT"))
        return EsDocumentoOT(r) || EsDocumentoUC(r) || EsDocumentoUE(r) || EsDocumentoUI(r) ? number(r) : QString();
    if (Parte == QLatin1String("SEC"))
        return EsDocumentoOF(r) ? ExtraerToken(1, r.mid(3), kSlash) : QString();
    if (Parte == QLatin1String("LEX"))
        return EsDocumentoOE(r) ? ExtraerToken(1, r.mid(3), kSlash) : QString();
    if (Parte == QLatin1String("UC") || Parte == QLatin1String("UE") || Parte == QLatin1String("UI")) {
        const bool kind = Parte == QLatin1String("UC") ? EsDocumentoUC(r) : Parte == QLatin1String("UE") ? EsDocumentoUE(r)
                                                                                                           : EsDocumentoUI(r);
        // Everything after the first slash is returned, further slashes included: "UC" of
        // "UC:4/2/1" is "2/1". Without a slash the result is empty.
        const qsizetype slash = r.indexOf(QLatin1Char('/'));
        return kind && slash >= 0 ? r.mid(slash + 1) : QString();
    }
    return QString();
}
