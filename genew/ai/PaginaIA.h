#pragma once
// The assistant's page without a browser: the conversation's Markdown made
// into the page the window shows (the window's answer markers rendered,
// addresses geocoded, the template filled), the token-cost page, and the
// edits of the conversation text the page asks for.
#include <QHash>
#include <QList>
#include <QString>

// One question's token counts, as the information page lists them.
struct TTokenUsage {
    qint32 ConversationId = 0;
    QString Question;
    qint64 InputTokens = 0;
    qint64 OutputTokens = 0;
};

// Addresses into coordinates through the map search service; successful
// look-ups are kept for the life of the object, failures are asked again.
class TGeocodificador {
public:
    // HTTPS, or plain HTTP to 127.0.0.1 only; empty: every look-up fails.
    static void SetDireccionBusqueda(const QString& Direccion);
    static QString DireccionBusqueda();
    // Caps the wait of a look-up (0: 5 s to connect and 10 s to answer).
    static void SetEsperaMaxima(int Milisegundos);

    bool GeocodeAddress(const QString& Address, QString& Latitude, QString& Longitude);

    QHash<QString, QString> FGeocodedLocations;  // trimmed address -> "lat|lon"
};

class TPaginaIA {
public:
    QString FHTMLTemplate;
    QString FuentePrincipal;  // the framework's standard font
    TGeocodificador Geocodificador;

    // The site of embedded maps and their links (HTTPS; a setting).
    static void SetDireccionMapas(const QString& Direccion);
    static QString DireccionMapas();

    // The conversation page: Markdown, the markers, the template.
    QString MarkdownToPage(const QString& Markdown);
    // The information page: the tokens of every question of every
    // conversation from 1 to Conversations.
    QString RenderTokenUsage(const QList<TTokenUsage>& Rows, int Conversations) const;

    // The steps, for the window and for tests.
    static QString MarkdownToHtml(const QString& Markdown);
    static QString SanitizeHtml(const QString& Html);
    static QString RenderSqlToggles(const QString& Html);
    QString ResolveMapAddresses(const QString& Html);
    static QString RenderMaps(const QString& Html);
    QString ApplyTemplate(const QString& Body, bool WithWarning) const;

    static QString HtmlEscape(const QString& Text);
    static bool TryFormatCoordinate(const QString& Text, double Min, double Max, QString& Formatted);
    // Form encoding of the SQL markers and its reverse.
    static QString UrlEncode(const QString& Text);
    static QString UrlDecode(const QString& Text);

    // The conversation text the window keeps.
    static QString QuestionBlock(int QuestionId, const QString& Question);
    static QString DeleteQuestion(const QString& Conversation, const QString& QuestionId);
    static QString NormalizeLineBreaks(const QString& Text);
    static QString CleanSqlText(const QString& Sql);
    static QString FormatSqlText(const QString& Sql);
};
