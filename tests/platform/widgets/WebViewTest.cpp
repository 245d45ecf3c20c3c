// The plain browser control reads a page in the character set its server
// names, a Latin-1 or ASCII label as Windows-1252, as web clients read it.
#include "platform/widgets/WebView.h"
#include "tests/support/FakeHttpServer.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(TextWebView, APageIsReadInTheCharacterSetItsServerNames)
{
    struct Case {
        const char* contentType;
        QByteArray body;
    };
    const Case cases[] = {
        {"text/html; charset=ISO-8859-1", "<p>Precio del a\xf1o: 5 \x80</p>"},
        {"text/html; charset=us-ascii", "<p>Precio del a\xf1o: 5 \x80</p>"},
        {"text/html; charset=windows-1252", "<p>Precio del a\xf1o: 5 \x80</p>"},
        {"text/html; charset=utf-8", "<p>Precio del a\xc3\xb1o: 5 \xe2\x82\xac</p>"},
        {"text/html", "<p>Precio del a\xc3\xb1o: 5 \xe2\x82\xac</p>"},
    };
    testsupport::FakeHttpServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contentType);
        server.contentType = c.contentType;
        server.body = c.body;
        std::unique_ptr<WebView> control(createWebView());
        control->load(QUrl(server.url("/pagina")));
        ASSERT_TRUE(control->waitForLoad(10000)) << qPrintable(control->lastError());
        EXPECT_EQ(control->pageText().trimmed(), QStringLiteral("Precio del año: 5 €"));
    }
}

}  // namespace
