#pragma once
// The component units' own copy of the shared text helper they use (the
// database components do not depend on the general units).
#include <QString>

namespace qzl {

// Item N (from 0) of Texto split by Separador ("|" when empty); empty when
// N is out of range or the text is empty.
QString ExtraerToken(int N, const QString& Texto, const QString& Separador = QString());

}  // namespace qzl
