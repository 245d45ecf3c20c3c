/*
 * Checks how a document reference such as "OF:1234/2" is taken apart and recognised.
 * ParteDocumento is driven by a table of part, reference and expected text, where a part that does
 * not fit the reference gives an empty text. The kind tests are run against each other's prefixes,
 * so one that accepts a neighbour's prefix fails.
 */
#include "genew/helpers/Documentos.h"

#include <gtest/gtest.h>

namespace {

struct PartCase {
    const char* part;
    const char* reference;
    const char* expected;
};
std::ostream& operator<<(std::ostream& o, const PartCase& c) { return o << c.part << " of «" << c.reference << "»"; }

class ParteDocumentoCases : public ::testing::TestWithParam<PartCase> {};

TEST_P(ParteDocumentoCases, Part)
{
    EXPECT_EQ(ParteDocumento(GetParam().part, GetParam().reference).toStdString(), GetParam().expected);
}

// The prefix decides which parts exist: SEC is the second piece of an OF but empty for an OE,
// which has LEX instead. In "PP:5/1,OF:8/2" each part is read from the entry of its own kind, so
// OF gives 8. "Doc" and "doc" give the same, but "of" finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Documents, ParteDocumentoCases,
    ::testing::Values(PartCase{"OF", "OF:1234/2", "1234"}, PartCase{"SEC", "OF:1234/2", "2"},
                      PartCase{"Doc", "OF:1234/2", "1234"}, PartCase{"doc", "OF:1234/2", "1234"},
                      PartCase{"Lin", "OF:1234/2", "2"}, PartCase{"LIN", "OF:1234/2/7", "2"},
                      PartCase{"Doc", "123/4", "123"}, PartCase{"OF", "OT:5/1", ""}, PartCase{"SEC", "OE:9/3", ""},
                      PartCase{"OE", "OE:9/3", "9"}, PartCase{"LEX", "OE:9/3", "3"}, PartCase{"OT", "UC:77/A/B", "77"},
                      PartCase{"OT", "OT:77/1", "77"}, PartCase{"UC", "UC:77/A/B", "A/B"}, PartCase{"UE", "UC:77/A", ""},
                      PartCase{"UE", "UE:77", ""}, PartCase{"PP", "PP:5/1,OF:8/2", "5"}, PartCase{"LPP", "PP:5/1,OF:8/2", "1"},
                      PartCase{"OF", "PP:5/1,OF:8/2", "8"}, PartCase{"AL", "AL:31", "31"}, PartCase{"of", "OF:1/2", ""},
                      PartCase{"XX", "OF:1/2", ""}, PartCase{"Doc", "", ""}));

TEST(Documents, KindTests)
{
    using Test = bool (*)(const QString&);
    const std::pair<const char*, Test> kinds[] = {
        {"OF:", EsDocumentoOF}, {"II:", EsDocumentoII}, {"OT:", EsDocumentoOT}, {"UC:", EsDocumentoUC},
        {"UE:", EsDocumentoUE}, {"UI:", EsDocumentoUI}, {"PP:", EsDocumentoPP}, {"RE:", EsDocumentoRE},
        {"PC:", EsDocumentoPC}, {"AL:", EsDocumentoAL}, {"OE:", EsDocumentoOE}, {"RU:", EsDocumentoRU}};
    // kind == other compares pointers, not text; that is enough because both loops walk the same
    // array, so a row equals itself alone.
    for (const auto& [kind, test] : kinds)
        for (const auto& [other, unused] : kinds)
            EXPECT_EQ(test(QStringLiteral("x ") + QLatin1String(other) + "12/3"), kind == other) << kind << " " << other;
    EXPECT_TRUE(EsDocumentoOF("x OF:1"));
    EXPECT_FALSE(EsDocumentoOF("of:1"));
    EXPECT_TRUE(EsDocumentoRU("RU:3"));
    EXPECT_TRUE(EsDocumentoAL("AL:5"));
    EXPECT_FALSE(EsDocumentoSinPrefijo(""));
    EXPECT_TRUE(EsDocumentoSinPrefijo("123/4"));
    // AL: does not count as a prefix here, though EsDocumentoAL knows it, while RU: counts even in
    // the middle of the text.
    EXPECT_TRUE(EsDocumentoSinPrefijo("AL:5"));
    EXPECT_FALSE(EsDocumentoSinPrefijo("12 RU:4"));
    for (const char* k : {"OF:", "UC:", "UE:", "UI:", "OT:", "OE:", "II:", "RE:", "PP:", "PC:"})
        EXPECT_FALSE(EsDocumentoSinPrefijo(k)) << k;
}

}  // namespace
