// The decoding of a SOAP peer's answer before the reader sees it: the first
// line of the input is the HTTP content type, the rest the answer's bytes.
// The result is the answer itself, text of valid UTF-8, or the reader's
// error; a Windows-1252 answer (or one labelled Latin-1 or ASCII) encodes
// back to its bytes.
#include "platform/core/Cp1252.h"
#include "platform/soap/HTTPRIO.h"

#include <QStringDecoder>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype eol = input.indexOf('\n');
    THTTPReqResp::TResponse response;
    response.Status = 200;
    response.ContentType = QString::fromLatin1(eol < 0 ? input : input.left(eol));
    response.Body = eol < 0 ? QByteArray() : input.mid(eol + 1);
    QByteArray text;
    try {
        text = soap::AnswerText(response, QStringLiteral("http://127.0.0.1/fuzz"));
    } catch (const ESOAPDomConvertError&) {
        return 0;
    }
    if (text == response.Body)
        return 0;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(text);
    if (utf8.hasError())
        std::abort();
    // The one character set the content type names, when it is a Latin-1,
    // ASCII or Windows-1252 label.
    const QString type = response.ContentType.toLower();
    QString label = type.section(QStringLiteral("charset="), 1).section(QLatin1Char(';'), 0, 0).trimmed();
    if (label.size() >= 2 && label.startsWith(QLatin1Char('"')) && label.endsWith(QLatin1Char('"')))
        label = label.mid(1, label.size() - 2).trimmed();
    const bool windows1252 = type.count(QStringLiteral("charset=")) == 1 &&
                             (label == QLatin1String("windows-1252") || label == QLatin1String("iso-8859-1") ||
                              label == QLatin1String("us-ascii"));
    if (windows1252 && !response.Body.startsWith("<?xml") && Cp1252::encode(decoded) != response.Body)
        std::abort();
    return 0;
}
