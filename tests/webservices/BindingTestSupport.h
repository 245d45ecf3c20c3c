#pragma once
// What the tests of the binding units share: the registration calls of a unit
// checked against a golden list, canonical request bodies checked against
// fixture files, and answers read from fixture files the way a call reads them.
#include "platform/soap/HTTPRIO.h"

#include <gtest/gtest.h>

// A text written in the tests' own (UTF-8) encoding.
inline QString S(const char* s) { return QString::fromUtf8(s); }

namespace bindingtest {

using RegisterFn = void (*)(TInvokableClassRegistry&, TRemotableTypeRegistry&);

// The calls a unit's registration makes, in order, into registries of their own.
QStringList RegistrationCalls(RegisterFn registerTypes);

// Compares with tests/webservices/golden/<unit>.txt, one call a line. With
// VOSKELT_UPDATE_GOLDEN=1 in the environment the file is written instead.
::testing::AssertionResult MatchesGolden(const QString& unit, const QStringList& calls);

// The text of tests/webservices/fixtures/<name>.
QByteArray Fixture(const QString& name);

// The canonical content of the SOAP body of the request a call of `method`
// with `args` sends (the global registries), and of a body fixture file, so
// that the two can be compared.
QString RequestBody(const soap::TIntfMetaData& intf, const QString& method, const QList<soap::TValue>& args,
                    const QList<TSOAPHeader*>& headers = {});
QString CanonicalBodyFixture(const QString& name);
// The canonical header block of that request (empty without headers).
QString RequestHeader(const soap::TIntfMetaData& intf, const QString& method, const QList<soap::TValue>& args,
                      const QList<TSOAPHeader*>& headers);

// Reads an answer envelope (a fixture's text) as a call of `method` does; the
// result belongs to the caller.
soap::TValue ReadAnswer(const soap::TIntfMetaData& intf, const QString& method, const QByteArray& envelope);

// A SOAP 1.1 envelope around a body text.
QByteArray Envelope(const QByteArray& body);

// Owns the object of a result value.
template <class T>
std::unique_ptr<T> Take(const soap::TValue& v)
{
    if (TRemotable* const* p = std::get_if<TRemotable*>(&v))
        return std::unique_ptr<T>(dynamic_cast<T*>(*p));
    return nullptr;
}

}  // namespace bindingtest
