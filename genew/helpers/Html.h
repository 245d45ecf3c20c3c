#pragma once
// HTML (mail bodies, answers shown as text) turned into plain text.
#include <QString>

// Line breaks only for <br> and <hr>; block tags, scripts, styles and every
// other tag are removed; character references and entities decoded; runs of
// blanks collapsed, at most one empty line kept, the ends trimmed.
QString HtmlToText(const QString& Html);
