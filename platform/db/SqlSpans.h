#pragma once
// The parts of a statement's text that are not its own words: text literals
// ('…' with doubled quotes, "…"), [bracketed] names and comments (-- to the
// end of the line, /* … */ nested as the server nests them). Code that
// rewrites or searches a statement as text looks only outside them, so that
// a value, a name or a note goes to the server as it was written.
#include <QStringView>

namespace db {

// When such a part opens at s[i], the position just past it (the text's
// length when it is never closed); otherwise i.
qsizetype SqlSpanEnd(QStringView s, qsizetype i);

}  // namespace db
