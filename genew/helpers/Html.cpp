/*
 * Reduces HTML to plain text through a fixed chain of regular-expression replacements, without
 * building a document tree. HtmlToText works on one copy of the input: breaks become CRLF, markup
 * goes, character references are decoded and white space is tidied last. decodeEntities does the
 * decoding and looks names up in a table built once, on first use. The order of the steps matters,
 * since a later step sees what the earlier ones left.
 */
#include "genew/helpers/Html.h"

#include "platform/core/Text.h"

#include <QHash>
#include <QRegularExpression>

namespace {

const QHash<QString, char32_t>& namedEntities()
{
    // The markup characters and the Latin-1 set (accented letters and signs
    // of Spanish texts), plus the typographic ones mail programs write.
    static const QHash<QString, char32_t> entities = [] {
        QHash<QString, char32_t> h{
            {"quot", 34},      {"amp", 38},      {"apos", 39},    {"lt", 60},       {"gt", 62},
            {"OElig", 338},    {"oelig", 339},   {"Scaron", 352}, {"scaron", 353},  {"Yuml", 376},
            {"circ", 710},     {"tilde", 732},   {"ensp", 8194},  {"emsp", 8195},   {"thinsp", 8201},
            {"ndash", 8211},   {"mdash", 8212},  {"lsquo", 8216}, {"rsquo", 8217},  {"sbquo", 8218},
            {"ldquo", 8220},   {"rdquo", 8221},  {"bdquo", 8222}, {"dagger", 8224}, {"Dagger", 8225},
            {"bull", 8226},    {"hellip", 8230}, {"permil", 8240}, {"lsaquo", 8249}, {"rsaquo", 8250},
            {"euro", 8364},    {"trade", 8482},
        };
        // Position is the value here: entry i stands for character 160 + i, so the 96 names must
        // stay complete and in this order. "ntilde" is entry 81 and gives 241, the ñ. A name left
        // out would shift those after it.
        static const char* const latin1[] = {
            "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
            "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
            "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
            "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
            "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
            "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
            "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
            "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
            "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
            "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
        for (int i = 0; i < 96; ++i)
            h.insert(QString::fromLatin1(latin1[i]), static_cast<char32_t>(160 + i));
        return h;
    }();
    return entities;
}

// Works in one pass from left to right. Decoded characters are not scanned again, so "&amp;lt;"
// gives "&lt;" and not "<".
QString decodeEntities(const QString& text)
{
    // The digit limits keep a number within 32 bits (at most 9999999, or FFFFFF in hexadecimal),
    // so the conversion below cannot overflow. The closing semicolon is required: "&copy 2" stays
    // as it is.
    static const QRegularExpression ref(QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{1,7});"));
    QString r;
    r.reserve(text.size());
    qsizetype last = 0;
    auto it = ref.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1);
        char32_t code = 0;
        if (name.startsWith(QLatin1Char('#'))) {
            const bool hex = name.size() > 1 && (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X'));
            // Skips "#" or "#x": "&#233;" and "&#xE9;" both give 233.
            code = name.mid(hex ? 2 : 1).toUInt(nullptr, hex ? 16 : 10);
            // Refuses zero, values past the end of Unicode and surrogate halves. Since last is not
            // moved, the skipped reference is copied with the next piece of text.
            if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                continue;  // not a character: left as written
        } else {
            const auto found = namedEntities().constFind(name);
            // The lookup minds case, as "Ntilde" and "ntilde" are different letters. An unknown
            // name stays in the text.
            if (found == namedEntities().cend())
                continue;
            code = *found;
        }
        r += QStringView(text).mid(last, m.capturedStart() - last);
        r += QString::fromUcs4(&code, 1);
        last = m.capturedEnd();
    }
    r += QStringView(text).mid(last);
    return r;
}

}  // namespace

QString HtmlToText(const QString& Html)
{
    using RE = QRegularExpression;
    static const RE br(QStringLiteral("<\\s*br\\s*/?\\s*>"), RE::CaseInsensitiveOption);
    static const RE hr(QStringLiteral("<\\s*hr\\s*?\\s*>"), RE::CaseInsensitiveOption);
    static const RE closeBlock(QStringLiteral("<\\s*/\\s*(p|div|h[1-6]|tr)\\s*>"), RE::CaseInsensitiveOption);
    static const RE closeItem(QStringLiteral("<\\s*/\\s*(li)\\s*>"), RE::CaseInsensitiveOption);
    static const RE openBlock(QStringLiteral("<\\s*(p|div|ul|ol|table|tr|li|h[1-6])(\\s[^>]*)?>"),
                              RE::CaseInsensitiveOption);
    static const RE script(QStringLiteral("<\\s*script\\b.*?</\\s*script\\s*>"),
                           RE::CaseInsensitiveOption | RE::DotMatchesEverythingOption);
    static const RE style(QStringLiteral("<\\s*style\\b.*?</\\s*style\\s*>"),
                          RE::CaseInsensitiveOption | RE::DotMatchesEverythingOption);
    static const RE anyTag(QStringLiteral("<[^>]*>"), RE::DotMatchesEverythingOption);
    static const RE blanks(QStringLiteral("[ \\t]+"));
    static const RE blankLine(QStringLiteral("(\\r\\n)\\s+(\\r\\n)"));
    static const RE manyBreaks(QStringLiteral("(\\r\\n){3,}"));

    const QString crlf = QStringLiteral("\r\n");
    QString t = Html;
    t.replace(br, crlf);
    t.replace(hr, crlf);
    t.replace(closeBlock, QString());
    t.replace(closeItem, QString());
    t.replace(openBlock, QString());
    // The contents go together with the tags, so this must run before anyTag, which would leave
    // the script code behind as text. The lazy ".*?" stops at the first closing tag and so keeps
    // the text between two scripts.
    t.replace(script, QString());
    t.replace(style, QString());
    t.replace(anyTag, QString());
    // Decoding waits until the tags are gone: "&lt;b&gt;" becomes the visible text "<b>", which
    // anyTag would otherwise delete.
    t = decodeEntities(t);
    // Non-breaking blanks become plain ones so that the next steps can collapse them.
    t.replace(QChar(0x00A0), QLatin1Char(' '));
    // Catches "&amp;nbsp;", which the single decoding pass has turned into "&nbsp;".
    t.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    t.replace(blanks, QStringLiteral(" "));
    // White space between two CRLFs, further CRLFs included, is dropped and the outer two breaks
    // stay, which leaves one empty line.
    t.replace(blankLine, QStringLiteral("\\1\\2"));
    t.replace(manyBreaks, crlf + crlf);
    return Trim(t);
}
