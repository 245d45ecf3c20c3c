#pragma once
// A tokenizer for the program's T-SQL texts: string literals with doubled
// quotes (and N'...'), [bracketed] and "quoted" names, -- and /* */ comments
// (nested, as the server nests them), numbers, @variables, @@system
// variables, ? and :name parameters, operators and parentheses. Comments
// become blanks; every token keeps the blanks before it so the text can be
// written back as it was.
#include <QString>
#include <vector>

namespace db {

struct SqlToken {
    enum Kind : unsigned char {
        Word,        // bare name or keyword
        Quoted,      // [name] or "name"; text is the name without quotes
        String,      // 'text' or N'text'; text is the value, quotes undone
        Number,
        Variable,    // @name
        SysVariable, // @@name (text without @@)
        Param,       // ? or :name (text is "?" or the name without ':')
        Operator,    // + - * / % = < > <= >= <> != !< !> || & | ^ ~
        Comma,
        Dot,
        Semicolon,
        LParen,
        RParen,
        Other,
    };
    Kind kind = Other;
    QString text;
    QString space;      // blanks (and former comments) before the token
    bool national = false;  // N'...'
    int ordinal = -1;       // a parameter's place among the text's parameters (from 0)

    bool is(Kind k) const { return kind == k; }
    // A bare word equal to kw, without regard to case.
    bool isWord(const char* kw) const;
};

// Throws db::DbError (syntax) for an unterminated literal, name or comment.
std::vector<SqlToken> TokenizeSql(const QString& sql);

// Where the number that begins at s[i] ends (decimal, with fraction and
// exponent, or 0x hexadecimal): one reading for the tokenizer and for the
// translation cache's scan of a known statement.
qsizetype SqlNumberEnd(const QChar* s, qsizetype i, qsizetype n);

// Reads the delimited text that opens at s[i] ('…', […] or "…", a doubled
// closing character standing for itself) into value and moves i past it;
// false when the text is not closed.
bool SqlReadDelimited(const QChar* s, qsizetype& i, qsizetype n, QChar close, QString& value);

}  // namespace db
