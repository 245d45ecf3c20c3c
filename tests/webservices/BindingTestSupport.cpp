/*
 * Turns registrations, requests and answers into plain values that a test can compare.
 * Registration is recorded through a journal shared by two private registries and then checked
 * line by line against a text file. Requests and answers go through the global registries instead,
 * so RegistrarEnlacesServiciosWeb must have run before any of those helpers is used. Requests and
 * body fixtures are both reduced to canonical XML and cut down to one section of the envelope,
 * which makes them comparable as strings.
 */
#include "tests/webservices/BindingTestSupport.h"

#include "tests/support/TestSupport.h"

#include <QFile>

namespace bindingtest {

namespace {

// The path starts at the source directory, so a run that updates the golden lists writes straight
// into the source tree.
QString dataPath(const QString& folder, const QString& name)
{
    return testsupport::sourceDir() + QStringLiteral("/tests/webservices/") + folder + QLatin1Char('/') + name;
}

// The children of the element named {env}tag of a canonical envelope.
QString section(const QString& canonical, const QString& tag)
{
    // Canonical XML spells a name as {namespace}local, so the search does not depend on the prefix
    // a document used. The opening tag is matched up to its ">", which means an element carrying
    // attributes is not found and gives an empty string.
    const QString env = soap::SoapEnvelopeNamespace(soap::TSoapVersion::Soap11);
    const QString open = QStringLiteral("<{%1}%2>").arg(env, tag);
    const QString close = QStringLiteral("</{%1}%2>").arg(env, tag);
    const int from = canonical.indexOf(open);
    if (from < 0)
        return QString();
    const int start = from + open.size();
    return canonical.mid(start, canonical.indexOf(close, start) - start);
}

}  // namespace

QStringList RegistrationCalls(RegisterFn registerTypes)
{
    // One journal serves both registries, so interface and type calls keep their order relative to
    // each other. It is declared first and therefore destroyed last, after the registries that
    // point to it.
    soap::TRegistrationJournal journal;
    TInvokableClassRegistry inv;
    TRemotableTypeRegistry types;
    inv.SetJournal(&journal);
    types.SetJournal(&journal);
    registerTypes(inv, types);
    return journal.Lines();
}

::testing::AssertionResult MatchesGolden(const QString& unit, const QStringList& calls)
{
    const QString path = dataPath(QStringLiteral("golden"), unit + QStringLiteral(".txt"));
    QFile f(path);
    // In this mode nothing is compared: the file is overwritten and the test passes. Only a run
    // without the variable checks anything.
    if (qEnvironmentVariableIntValue("VOSKELT_UPDATE_GOLDEN") == 1) {
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return ::testing::AssertionFailure() << "cannot write " << path.toStdString();
        f.write((calls.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        return ::testing::AssertionSuccess();
    }
    if (!f.open(QIODevice::ReadOnly))
        return ::testing::AssertionFailure() << "no golden file " << path.toStdString();
    // The file ends with a newline, which would otherwise yield one more, empty, call at the end.
    const QStringList expected = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The loop runs to the longer of the two lists, so a missing or an extra call counts as a
    // difference. With 3 expected and 4 made, the report is call 4, expected "(nothing)". It stops
    // at the first difference, since one inserted call shifts all that follow.
    for (int i = 0; i < std::max(expected.size(), calls.size()); ++i) {
        const QString want = i < expected.size() ? expected[i] : QStringLiteral("(nothing)");
        const QString got = i < calls.size() ? calls[i] : QStringLiteral("(nothing)");
        if (want != got)
            return ::testing::AssertionFailure() << unit.toStdString() << " call " << i + 1 << ":\n  expected "
                                                 << want.toStdString() << "\n  made     " << got.toStdString();
    }
    return ::testing::AssertionSuccess();
}

QByteArray Fixture(const QString& name)
{
    QFile f(dataPath(QStringLiteral("fixtures"), name));
    // ADD_FAILURE marks the test as failed but does not leave the function; the caller then goes
    // on with an empty text.
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "no fixture " << name.toStdString();
    return f.readAll();
}

static QString canonicalRequest(const soap::TIntfMetaData& intf, const QString& method,
                                const QList<soap::TValue>& args, const QList<TSOAPHeader*>& headers)
{
    // The lookup uses the global registry. When it fails, the test is already marked as failed
    // before the empty string is returned, so a comparison of two empty strings cannot pass
    // unnoticed.
    const auto entry = InvRegistry().Entry(intf);
    const auto* m = intf.FindMethod(method);
    if (!entry || !m) {
        ADD_FAILURE() << "no registered operation " << method.toStdString();
        return QString();
    }
    return soap::CanonicalXml(soap::MakeRequest(*entry, *m, args, headers));
}

QString RequestBody(const soap::TIntfMetaData& intf, const QString& method, const QList<soap::TValue>& args,
                    const QList<TSOAPHeader*>& headers)
{
    return section(canonicalRequest(intf, method, args, headers), QStringLiteral("Body"));
}

QString RequestHeader(const soap::TIntfMetaData& intf, const QString& method, const QList<soap::TValue>& args,
                      const QList<TSOAPHeader*>& headers)
{
    return section(canonicalRequest(intf, method, args, headers), QStringLiteral("Header"));
}

QString CanonicalBodyFixture(const QString& name)
{
    // The fixture holds only what stands inside the body. Wrapping it first sends it through the
    // same canonical form and the same cut as a real request.
    return section(soap::CanonicalXml(Envelope(Fixture(name))), QStringLiteral("Body"));
}

soap::TValue ReadAnswer(const soap::TIntfMetaData& intf, const QString& method, const QByteArray& envelope)
{
    const auto entry = InvRegistry().Entry(intf);
    const auto* m = intf.FindMethod(method);
    // There is no value to hand back here, so a missing operation throws instead of recording a
    // failure as canonicalRequest does.
    if (!entry || !m)
        throw ESOAPDomConvertError(QStringLiteral("no registered operation ") + method);
    return soap::ProcessResponse(envelope, *entry, *m);
}

QByteArray Envelope(const QByteArray& body)
{
    // The body is inserted as it stands, without escaping, so it must be well-formed XML and
    // declare the prefixes it uses, apart from "soap".
    return "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>" + body
           + "</soap:Body></soap:Envelope>";
}

}  // namespace bindingtest
