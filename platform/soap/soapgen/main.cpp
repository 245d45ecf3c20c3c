// voskelt_soapgen: turns the declaration file of a SOAP binding unit into C++
// (a header and a source with the unit's message classes, type information,
// interfaces and initialization), and writes the list of units the program
// initializes at start-up.
//
//   voskelt_soapgen UNIT.soap OUTDIR          -> OUTDIR/UNIT.h, OUTDIR/UNIT.cpp
//   voskelt_soapgen --units OUTFILE UNIT...   -> the list of units
//
// A host tool of the build: standard C++ only, so it runs wherever the build
// does. The format of the declaration files is described in
// webservices/README.md.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads a declaration file in three passes over one shared Unit. readLines cuts the text into
// tokens, and Parser::parse fills the Unit with types, classes and interfaces while it sets the
// registration lines aside. Generator::check then proves the names consistent, and
// Parser::registrations turns the lines set aside into C++ call texts, asking the Generator about
// names. Generator::header and source print the result, so check must run before them: the lookups
// they use take a known name for granted. Errors travel as exceptions, caught in main, that carry
// the file and line.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// --- lexical -------------------------------------------------------------------

struct Token {
    // Numbers have no kind of their own: digits count as identifier characters, so 12 arrives as
    // an Ident. String holds the text without its quotes, while Guid keeps its braces.
    enum Kind { Ident, String, Guid, Punct } kind;
    std::string text;
};

// One source line that holds at least one token. The number counts from 1 and includes blank and
// comment lines, so messages point at the line an editor shows.
struct Line {
    int number = 0;
    bool indented = false;
    std::vector<Token> tokens;
};

// The path that fail puts before the line number. main sets it before parsing; a message raised
// earlier would start with an empty name.
std::string g_file;

// Being noreturn matters to callers such as namespaceValue, which ends with this call and has no
// return statement after it.
[[noreturn]] void fail(int line, const std::string& message)
{
    throw Error(g_file + ":" + std::to_string(line) + ": " + message);
}

bool identChar(char c)
{
    // The cast is needed because isalnum is undefined for a negative char, which a byte above 127
    // is where char is signed.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '%';
}

// Turns the file into token lines. Lines left with no token, whether blank or holding just a
// comment, are dropped, so an indented comment cannot upset the parser's sections.
std::vector<Line> readLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Error("cannot read " + path);
    std::vector<Line> lines;
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        // The file is opened in binary mode, so a CR LF line end leaves its CR here; left in place
        // it would be refused below as an unexpected character.
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        Line line;
        line.number = number;
        // Indentation is the sole mark that a line belongs to the declaration above it, and it is
        // lost once the line is cut into tokens. One blank or tab is enough; the depth has no
        // meaning.
        line.indented = !raw.empty() && (raw[0] == ' ' || raw[0] == '\t');
        size_t i = 0;
        while (i < raw.size()) {
            const char c = raw[i];
            if (c == ' ' || c == '\t') {
                ++i;
            } else if (c == '#') {
                // Reached outside quotes alone, since the branch for quoted text consumes its
                // characters itself. A # inside a namespace text is therefore kept.
                break;
            } else if (c == '"' || c == '\'') {
                const char quote = c;
                std::string s;
                ++i;
                bool closed = false;
                while (i < raw.size()) {
                    // A backslash escapes in double quotes, not in single ones, and it stands for
                    // the character after it with no special letters: "a\"b" gives a"b, and "\n"
                    // gives n. A backslash that ends the line is taken as it is, after which the
                    // text fails as unterminated.
                    if (raw[i] == '\\' && quote == '"' && i + 1 < raw.size()) {
                        s += raw[i + 1];
                        i += 2;
                    } else if (raw[i] == quote) {
                        closed = true;
                        ++i;
                        break;
                    } else {
                        s += raw[i++];
                    }
                }
                if (!closed)
                    fail(number, "unterminated text");
                line.tokens.push_back({Token::String, s});
            } else if (c == '{') {
                const size_t close = raw.find('}', i);
                if (close == std::string::npos)
                    fail(number, "unterminated interface identifier");
                // The token runs from brace to brace inclusive, and its inside is not checked
                // here. A brace within quotes does not get this far, so {name} references in texts
                // stay part of their String.
                line.tokens.push_back({Token::Guid, raw.substr(i, close - i + 1)});
                i = close + 1;
            } else if (identChar(c)) {
                size_t j = i;
                while (j < raw.size() && identChar(raw[j]))
                    ++j;
                line.tokens.push_back({Token::Ident, raw.substr(i, j - i)});
                i = j;
            } else if (std::string(":,()[]=").find(c) != std::string::npos) {
                line.tokens.push_back({Token::Punct, std::string(1, c)});
                ++i;
            } else {
                fail(number, std::string("unexpected character '") + c + "'");
            }
        }
        // By this point the tokens are complete and any bad character has raised an error, so an
        // empty list means that the line had nothing to say.
        if (!line.tokens.empty())
            lines.push_back(line);
    }
    return lines;
}

// A reading position over the tokens of one line. It keeps a reference to the Line, which must
// outlive it. The peek tests leave the position alone and answer false at the end of the line; the
// reading methods fail there.
class Cursor {
public:
    explicit Cursor(const Line& l) : m_line(l) {}
    bool atEnd() const { return m_pos >= m_line.tokens.size(); }
    const Token& peek() const
    {
        // next, ident, string and expect all come through here, so a line cut short raises an
        // error instead of reading past the tokens. Loops such as "while not )" rely on it to stop
        // when the closing mark is absent.
        if (atEnd())
            fail(m_line.number, "the line ends too early");
        return m_line.tokens[m_pos];
    }
    bool peekIs(const std::string& punct) const
    {
        return !atEnd() && m_line.tokens[m_pos].kind == Token::Punct && m_line.tokens[m_pos].text == punct;
    }
    bool peekIdent(const std::string& word) const
    {
        return !atEnd() && m_line.tokens[m_pos].kind == Token::Ident && m_line.tokens[m_pos].text == word;
    }
    Token next()
    {
        const Token t = peek();
        ++m_pos;
        return t;
    }
    // The argument is the wording for the message, not the text to match: ident("the type's name")
    // accepts any identifier. A caller that needs one certain word compares the result itself.
    std::string ident(const char* what)
    {
        const Token t = next();
        if (t.kind != Token::Ident)
            fail(m_line.number, std::string("expected ") + what + ", found \"" + t.text + "\"");
        return t.text;
    }
    std::string string(const char* what)
    {
        const Token t = next();
        if (t.kind != Token::String)
            fail(m_line.number, std::string("expected ") + what + " in quotes, found \"" + t.text + "\"");
        return t.text;
    }
    void expect(const std::string& punct)
    {
        const Token t = next();
        if (t.kind != Token::Punct || t.text != punct)
            fail(m_line.number, "expected \"" + punct + "\", found \"" + t.text + "\"");
    }
    // Callers end a line with this, so that surplus tokens raise an error rather than being
    // ignored.
    void done()
    {
        if (!atEnd())
            fail(m_line.number, "unexpected \"" + peek().text + "\" at the end of the line");
    }
    int number() const { return m_line.number; }

private:
    const Line& m_line;
    size_t m_pos = 0;
};

// --- model ----------------------------------------------------------------------

struct Member {
    int line = 0;
    std::string name;
    std::string type;
    std::vector<std::string> flags;  // empty: no index
    // A required member gets no _Specified flag in the generated class and is described with
    // RequiredMember instead of OptionalMember.
    bool required = false;
};

// The parsed form of a class line and the indented lines under it. Members get accessors and an
// entry in the type information; fields become public data members that the type information does
// not list.
struct ClassDecl {
    int line = 0;
    std::string name;
    std::string base;
    bool wrapper = false;
    bool customWrite = false;  // ObjectToSOAP written by hand
    std::vector<Member> members;
    std::vector<Member> fields;  // plain fields that are not written
};

struct Param {
    std::string name;
    std::string type;
    // The name of a soap::TParamFlag value, pasted into the source as it stands. Const applies
    // when the declaration gives no modifier.
    std::string flag = "Const";
};

struct Operation {
    int line = 0;
    std::string name;
    std::vector<Param> params;
    std::string result;  // empty: none
};

struct InterfaceDecl {
    int line = 0;
    std::string name;
    std::string guid;
    std::vector<Operation> operations;
};

// One record serves three kinds of declaration: values is filled for Enum and base for the other
// two. Parser builds it with positional braces, so the order of the fields here must match those
// initializers.
struct TypeDecl {
    int line = 0;
    enum Kind { Enum, Simple, Array } kind;
    std::string name;
    std::vector<std::string> values;  // Enum
    std::string base;                 // Simple: the built-in kind; Array: the item type
};

// One registration, already translated to a C++ expression without its semicolon.
// Generator::source adds the indentation and the semicolon.
struct Call {
    int line = 0;
    std::string cpp;
};

// The data that Parser and Generator share by reference. The lists keep the order of the file, and
// that order decides the order of the generated type information and registration calls.
struct Unit {
    std::string name;
    std::vector<std::pair<std::string, std::string>> namespaces;
    std::vector<TypeDecl> types;
    std::vector<ClassDecl> classes;
    std::vector<InterfaceDecl> interfaces;
    std::vector<Call> calls;
};

// Built-in member types: C++ field type, kind, type information.
struct Builtin {
    const char* cpp;
    const char* kind;
    const char* info;
};
// The three texts are pasted into the output: kind must be the name of a soap::TTypeKind value,
// and info the name of a function. A new built-in whose C++ type is a number or a pointer also
// needs a look at zeroOf, which decides by the C++ type.
const std::map<std::string, Builtin>& builtins()
{
    static const std::map<std::string, Builtin> b{
        {"string", {"QString", "String", "soap::TypeInfo_String"}},
        {"WideString", {"QString", "WideString", "soap::TypeInfo_WideString"}},
        {"Integer", {"qint32", "Integer", "soap::TypeInfo_Integer"}},
        {"SmallInt", {"qint16", "SmallInt", "soap::TypeInfo_SmallInt"}},
        {"Int64", {"qint64", "Int64", "soap::TypeInfo_Int64"}},
        {"Boolean", {"bool", "Boolean", "soap::TypeInfo_Boolean"}},
        {"Double", {"double", "Double", "soap::TypeInfo_Double"}},
        {"Variant", {"QVariant", "Variant", "soap::TypeInfo_Variant"}},
        {"TByteDynArray", {"QByteArray", "ByteArray", "soap::TypeInfo_TByteDynArray"}},
    };
    return b;
}
// Classes that live in the global namespace, outside any unit. Generated code therefore writes
// them with a leading ::, and check refuses a unit that declares one of these names again.
const std::set<std::string>& runtimeClasses()
{
    static const std::set<std::string> c{"TRemotable", "TSOAPHeader", "TRemotableXS", "TXSDecimal",
                                         "TXSDateTime", "TXSDate", "TXMLData", "ERemotableException"};
    return c;
}
const std::set<std::string>& cppReserved()
{
    static const std::set<std::string> r{
        "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch",
        "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval", "constexpr",
        "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype", "default", "delete",
        "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for",
        "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
        "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast",
        "requires", "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct",
        "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid", "typename",
        "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
        // Qt's keywords and the names the run time gives every class
        "signals", "slots", "emit", "foreach", "forever", "StaticType", "ClassType", "SerializationOptions",
        "DataContext", "ObjectToSOAP", "SOAPToObject", "FSerializationOptions"};
    return r;
}
// Alters the C++ spelling alone. An operation called delete becomes the method delete_, while the
// name given to Invoke and to the type information is still "delete".
std::string cppId(const std::string& name)
{
    return cppReserved().count(name) ? name + "_" : name;
}
// Quotes and backslashes are the two characters that would break the literal; a text cannot
// contain a line break, since it comes from a single line. For example a"b becomes
// QStringLiteral("a\"b").
std::string cppString(const std::string& s)
{
    std::string out = "QStringLiteral(\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\")";
}

// Looks names up in the Unit and prints the two files. It copies nothing, so calls that the parser
// adds after construction are seen by source().
class Generator {
public:
    explicit Generator(Unit& u) : m_u(u) {}

    bool isClass(const std::string& n) const { return findClass(n) || runtimeClasses().count(n); }
    // The pointer leads into the Unit's vector and holds good only until a class is added. That
    // suits the order in main, where parsing is finished before a Generator exists.
    const ClassDecl* findClass(const std::string& n) const
    {
        for (const auto& c : m_u.classes)
            if (c.name == n)
                return &c;
        return nullptr;
    }
    const TypeDecl* findType(const std::string& n) const
    {
        for (const auto& t : m_u.types)
            if (t.name == n)
                return &t;
        return nullptr;
    }
    const InterfaceDecl* findInterface(const std::string& n) const
    {
        for (const auto& i : m_u.interfaces)
            if (i.name == n)
                return &i;
        return nullptr;
    }
    bool knownType(const std::string& n) const
    {
        return builtins().count(n) || isClass(n) || findType(n);
    }

    // The type information function of a type name.
    std::string infoFn(const std::string& n) const
    {
        // Gives the address of the function, not a call of it. With a unit U: string gives
        // &soap::TypeInfo_String, TXSDate gives &::TXSDate::StaticType, a class C gives
        // &::U::C::StaticType, and whatever remains is taken for a declared type T,
        // &::U::TypeInfo_T. An unknown name would also end in that last form, so callers check
        // first.
        if (auto b = builtins().find(n); b != builtins().end())
            return std::string("&") + b->second.info;
        if (runtimeClasses().count(n))
            return "&::" + n + "::StaticType";
        if (findClass(n))
            return "&::" + m_u.name + "::" + n + "::StaticType";
        return "&::" + m_u.name + "::TypeInfo_" + n;
    }
    // Drops the & and adds the call: &soap::TypeInfo_String becomes soap::TypeInfo_String().
    // Registration calls use this form, the tables of type information the other.
    std::string infoRef(const std::string& n) const { return infoFn(n).substr(1) + "()"; }

    // The C++ type of a field holding a value of this type.
    std::string fieldType(const std::string& n) const
    {
        // Class types, from the run time or the unit, become pointers. The test for a trailing *
        // in zeroOf and the cut at the end of this method both depend on that.
        if (auto b = builtins().find(n); b != builtins().end())
            return b->second.cpp;
        if (runtimeClasses().count(n))
            return "::" + n + "*";
        if (findClass(n))
            return "::" + m_u.name + "::" + n + "*";
        // The name must be known by now, as the result is used without a test for null; check
        // makes sure of it for members, fields, parameters and results.
        const TypeDecl* t = findType(n);
        if (t->kind == TypeDecl::Enum)
            return "::" + m_u.name + "::" + n;
        // A simple type is an alias of its built-in in C++ and differs from it in its type
        // information alone.
        if (t->kind == TypeDecl::Simple)
            return builtins().at(t->base).cpp;
        if (t->base == "string" || t->base == "WideString")
            return "QStringList";
        if (t->base == "TByteDynArray")
            return "QList<QByteArray>";
        // What is left is an array of objects, whose item type ends in *. The last character is
        // cut off to name the class itself: ::U::C* gives soap::TObjArray<::U::C>. An item type
        // that is not a pointer would lose a letter here, so check limits what an array may hold.
        return "soap::TObjArray<" + fieldType(t->base).substr(0, fieldType(t->base).size() - 1) + ">";
    }
    std::string zeroOf(const std::string& n) const
    {
        // Works on the C++ type, so a simple type based on Integer gets " = 0" like Integer
        // itself. Types with a constructor of their own, such as QString, QVariant and the lists,
        // need no initializer; the others would start out undefined without one.
        const std::string f = fieldType(n);
        if (f == "qint32" || f == "qint16" || f == "qint64" || f == "double")
            return " = 0";
        if (f == "bool")
            return " = false";
        if (!f.empty() && f.back() == '*')
            return " = nullptr";
        // Empty braces give the enumeration the value 0, which is the first value declared, since
        // the generated values are numbered from 0.
        if (findType(n) && findType(n)->kind == TypeDecl::Enum)
            return " = {}";
        return "";
    }
    // Decides whether the class gets a destructor. writeClass declares it and source defines it by
    // this same answer, so the two cannot disagree. Only the class's own members count; a base
    // class is asked separately and has its own destructor.
    bool ownsObjects(const ClassDecl& c) const
    {
        for (const auto& m : c.members) {
            if (isClass(m.type))
                return true;
            const TypeDecl* t = findType(m.type);
            if (t && t->kind == TypeDecl::Array && isClass(t->base))
                return true;
        }
        return false;
    }
    std::string flagsExpr(const std::vector<std::string>& flags) const
    {
        // NoIndex is the form for members; Parser::flagsOr0 writes 0 for registration calls
        // instead. Otherwise the flags are joined, as in IS_OPTN | IS_UNBD.
        if (flags.empty())
            return "NoIndex";
        std::string s;
        for (const auto& f : flags)
            s += (s.empty() ? "" : " | ") + f;
        return s;
    }

    // Makes sure that names resolve before anything is printed, and stops at the first error. The
    // lookups elsewhere in this class, and the recursion in ordered, rely on it having passed.
    void check()
    {
        std::set<std::string> names;
        // Types, classes and interfaces share one set because they end up in one C++ namespace.
        // Built-in and run-time names are refused as well, since the lookups try those first and
        // would hide the unit's own declaration.
        auto unique = [&](const std::string& n, int line) {
            if (builtins().count(n) || runtimeClasses().count(n) || !names.insert(n).second)
                fail(line, "the name " + n + " is declared twice");
        };
        for (const auto& t : m_u.types)
            unique(t.name, t.line);
        for (const auto& c : m_u.classes)
            unique(c.name, c.line);
        for (const auto& i : m_u.interfaces)
            unique(i.name, i.line);
        for (const auto& t : m_u.types) {
            if (t.kind == TypeDecl::Simple && !builtins().count(t.base))
                fail(t.line, "a simple type is one of the built-in types, not " + t.base);
            // The items allowed here mirror the cases in fieldType and the choice of array kind in
            // source. Allowing another item type means extending all three together. Arrays of
            // arrays are ruled out too, as a declared type is not a class.
            if (t.kind == TypeDecl::Array && !(isClass(t.base) || t.base == "string" || t.base == "WideString"
                                               || t.base == "TByteDynArray"))
                fail(t.line, "an array holds message objects, strings or byte arrays, not " + t.base);
        }
        for (const auto& c : m_u.classes) {
            if (!isClass(c.base))
                fail(c.line, "unknown base class " + c.base);
            for (const auto& f : c.fields)
                if (!knownType(f.type))
                    fail(f.line, "unknown type " + f.type);
            // Member names are compared within one class, because accessors and F fields are
            // generated from them. The set starts empty for the next class, and a base class's
            // members are not looked at.
            std::set<std::string> seen;
            for (const auto& m : c.members) {
                if (!knownType(m.type))
                    fail(m.line, "unknown type " + m.type);
                if (!seen.insert(m.name).second)
                    fail(m.line, "the member " + m.name + " is declared twice");
            }
            // The base chain must end in the run time.
            std::set<std::string> chain{c.name};
            // Walks up through the unit's own classes until a base is not one of them. With A : B
            // and B : A, the walk from A adds B, meets A again and fails. A repeated name anywhere
            // in the chain stops it, so the loop ends even for a class that merely derives from
            // such a ring.
            for (const ClassDecl* b = findClass(c.base); b; b = findClass(b->base))
                if (!chain.insert(b->name).second)
                    fail(c.line, "the class " + c.name + " derives from itself");
        }
        for (const auto& i : m_u.interfaces)
            for (const auto& o : i.operations) {
                for (const auto& p : o.params)
                    if (!knownType(p.type))
                        fail(o.line, "unknown type " + p.type);
                if (!o.result.empty() && !knownType(o.result))
                    fail(o.line, "unknown type " + o.result);
            }
    }

    // Classes ordered so that each base comes before its derived classes.
    std::vector<const ClassDecl*> ordered() const
    {
        std::vector<const ClassDecl*> out;
        std::set<std::string> done;
        // A base is visited first, then the class is added. If D : B stands before B in the file,
        // the result is B, D. The name is marked after the visit to its base, so a ring of bases
        // would recurse without end; check has excluded that. It is a std::function because the
        // lambda calls itself.
        std::function<void(const ClassDecl&)> visit = [&](const ClassDecl& c) {
            if (done.count(c.name))
                return;
            if (const ClassDecl* b = findClass(c.base))
                visit(*b);
            done.insert(c.name);
            out.push_back(&c);
        };
        for (const auto& c : m_u.classes)
            visit(c);
        return out;
    }

    std::string header() const
    {
        std::ostringstream h;
        const std::string& U = m_u.name;
        // THTTPRIO is only declared, which suffices for the reference that an interface class
        // keeps; the generated source includes the full header.
        h << "#pragma once\n// Generated by voskelt_soapgen from webservices/" << U << ".soap: edit that file.\n"
          << "#include \"platform/soap/Registry.h\"\n\nclass THTTPRIO;\n\nnamespace " << U << " {\n\n";
        // Declared inline so that several sources may include the header without defining the
        // constant more than once.
        for (const auto& [id, value] : m_u.namespaces)
            h << "inline const QString " << id << " = " << cppString(value) << ";\n";
        h << "\n";
        // These forward declarations must come before the types, since an array alias names the
        // class of its items, and members may point to classes defined further down.
        for (const auto& c : m_u.classes)
            h << "class " << c.name << ";\n";
        h << "\n";
        for (const auto& t : m_u.types) {
            if (t.kind == TypeDecl::Enum) {
                // The underlying type quint8 leaves room for 256 values; a longer list would not
                // compile.
                h << "enum class " << t.name << " : quint8 {";
                for (size_t i = 0; i < t.values.size(); ++i)
                    h << (i ? ", " : " ") << cppId(t.values[i]);
                h << " };\n";
            } else {
                h << "using " << t.name << " = " << fieldType(t.name) << ";\n";
            }
            h << "const soap::TTypeInfo& TypeInfo_" << t.name << "();\n";
        }
        // The order matters here, as C++ wants a base class complete before a class derives from
        // it. Types were printed above because members use the enumerations and aliases by value.
        for (const ClassDecl* c : ordered())
            writeClass(h, *c);
        for (const auto& i : m_u.interfaces) {
            // The generated class holds a reference to the THTTPRIO it is given, so that object
            // must outlive it.
            h << "\nclass " << i.name << " {\npublic:\n    static const soap::TIntfMetaData& IntfInfo();\n"
              << "    explicit " << i.name << "(THTTPRIO& rio) : m_rio(rio) {}\n";
            for (const auto& o : i.operations) {
                h << "    " << (o.result.empty() ? "void" : fieldType(o.result)) << " " << cppId(o.name) << "(";
                for (size_t p = 0; p < o.params.size(); ++p)
                    h << (p ? ", " : "") << fieldType(o.params[p].type) << " " << cppId(o.params[p].name);
                h << ");\n";
            }
            h << "\nprivate:\n    THTTPRIO& m_rio;\n};\n";
        }
        h << "\n// The registrations of the unit, made into the given registries.\n"
          << "void RegisterTypes(TInvokableClassRegistry& invRegistry, TRemotableTypeRegistry& typeRegistry);\n"
          << "// The unit's initialization: the registrations into the program's registries,\n"
          << "// once (a further call does nothing).\nvoid Initialization();\n\n}  // namespace " << U << "\n";
        return h.str();
    }

    void writeClass(std::ostringstream& h, const ClassDecl& c) const
    {
        const std::string base = runtimeClasses().count(c.base) ? "::" + c.base : c.base;
        // A wrapper's constructor is only declared here, since source() gives it a body that sets
        // the serialization options. Other classes have it defaulted in place.
        h << "\nclass " << c.name << " : public " << base << " {\n    VOSKELT_REMOTABLE(" << c.name << ")\npublic:\n"
          << "    " << c.name << "()" << (c.wrapper ? ";\n" : " = default;\n");
        if (ownsObjects(c))
            h << "    ~" << c.name << "() override;\n";
        // Only the declaration is generated. The body must be written by hand in another source
        // file, or the program will not link.
        if (c.customWrite)
            h << "    soap::TXmlNode* ObjectToSOAP(soap::TXmlNode& parent, soap::TSoapConverter& converter,\n"
              << "                                 const QString& name, const QString& uri) override;\n";
        for (const auto& m : c.members) {
            // The same type text serves the getter, the setter and the field.
            const std::string t = fieldType(m.type);
            // A getter of the class's own name would be its constructor.
            const std::string id = m.name == c.name ? m.name + "_" : cppId(m.name);
            // The accessor may carry an added underscore, but the field, the setter and the
            // _Specified name are built from the plain member name. source() forms pointers to
            // these members in the same way, so the spelling must change in both places or in
            // neither.
            h << "    " << t << " " << id << "() const { return F" << m.name << "; }\n";
            if (m.required) {
                // const& stands after the type so that it applies to the whole of it: with ::U::C*
                // the pointer is constant, not the object it points to. Written in front, it would
                // change the parameter into a pointer to a constant object, which the field cannot
                // take.
                h << "    void Set" << m.name << "(" << t << " const& AValue) { F" << m.name << " = AValue; }\n";
            } else {
                // Assigning marks the member as specified, whatever the value, so a value of 0 or
                // an empty text can be told from a member that was left alone.
                h << "    void Set" << m.name << "(" << t << " const& AValue)\n    {\n        F" << m.name
                  << " = AValue;\n        F" << m.name << "_Specified = true;\n    }\n";
                h << "    bool " << m.name << "_Specified() const { return F" << m.name << "_Specified; }\n";
            }
        }
        // These are printed before the private section and thus stay public for hand-written code.
        // They are left out of StaticType, hence the note that goes into the output.
        for (const auto& f : c.fields)
            h << "    " << fieldType(f.type) << " " << cppId(f.name) << zeroOf(f.type) << ";  // not written\n";
        if (!c.members.empty())
            h << "\nprivate:\n";
        for (const auto& m : c.members) {
            h << "    " << fieldType(m.type) << " F" << m.name << zeroOf(m.type) << ";\n";
            if (!m.required)
                h << "    bool F" << m.name << "_Specified = false;\n";
        }
        h << "};\n";
    }

    std::string source() const
    {
        std::ostringstream s;
        const std::string& U = m_u.name;
        s << "// Generated by voskelt_soapgen from webservices/" << U << ".soap: edit that file.\n"
          << "#include \"webservices/" << U << ".h\"\n\n#include \"platform/soap/HTTPRIO.h\"\n\n"
          << "namespace " << U << " {\n\n";
        for (const auto& t : m_u.types) {
            // The description is a static inside the function, built at the first call. A
            // reference to it stays good for the rest of the program, and it does not depend on
            // the order in which source files are initialized.
            s << "const soap::TTypeInfo& TypeInfo_" << t.name << "()\n{\n    static const auto t = ";
            if (t.kind == TypeDecl::Enum) {
                s << "soap::EnumTypeInfo(" << cppString(t.name) << ", " << cppString(U) << ", {";
                // The original spellings are stored, not those from cppId: a value called default
                // is default_ in C++ but "default" here. They stand in the same order as the
                // values in the header.
                for (size_t i = 0; i < t.values.size(); ++i)
                    s << (i ? ", " : "") << cppString(t.values[i]);
                s << "});\n";
            } else if (t.kind == TypeDecl::Simple) {
                s << "soap::SimpleTypeInfo(soap::TTypeKind::" << builtins().at(t.base).kind << ", "
                  << cppString(t.name) << ", " << cppString(U) << ");\n";
            } else {
                // fieldType makes the same three-way choice for the C++ type, so kind and
                // container must be kept in step.
                const char* kind = isClass(t.base)           ? "ObjectArray"
                                   : t.base == "TByteDynArray" ? "ByteArrayArray"
                                                               : "StringArray";
                s << "soap::ArrayTypeInfo(soap::TTypeKind::" << kind << ", " << cppString(t.name) << ", "
                  << cppString(U) << ", " << infoFn(t.base) << ");\n";
            }
            s << "    return t;\n}\n\n";
        }
        // The order of the file will do here, unlike in the header: by the time these bodies are
        // compiled the classes are complete.
        for (const auto& c : m_u.classes) {
            if (c.wrapper)
                s << c.name << "::" << c.name << "()\n{\n    FSerializationOptions = {xoLiteralParam};\n}\n\n";
            // StaticType() here names the class's own table. A base class that owns objects has
            // its own destructor, which runs afterwards with its own table.
            if (ownsObjects(c))
                s << c.name << "::~" << c.name << "()\n{\n    soap::FreeOwnedMembers(this, StaticType());\n}\n\n";
            const std::string base = runtimeClasses().count(c.base) ? "::" + c.base : c.base;
            // The alias C keeps the member pointers short, and they may name the private F fields
            // because they are written inside a member function. Names go into plain quotes
            // without escaping, as an identifier token cannot hold a quote or a backslash.
            s << "const soap::TTypeInfo& " << c.name << "::StaticType()\n{\n    using C = " << c.name
              << ";\n    static const auto t = soap::ClassTypeInfo<C, " << base << ">(\"" << c.name << "\", \"" << U
              << "\", {\n";
            // Entries follow the declaration order. The types are given as function addresses, so
            // writing a table does not build those of its members; two classes that refer to each
            // other can thus both be described.
            for (const auto& m : c.members) {
                if (m.required)
                    s << "        soap::RequiredMember<&C::F" << m.name << ">(\"" << m.name << "\", "
                      << infoFn(m.type) << ", " << flagsExpr(m.flags) << "),\n";
                else
                    s << "        soap::OptionalMember<&C::F" << m.name << ", &C::Set" << m.name << ", &C::"
                      << m.name << "_Specified>(\"" << m.name << "\", " << infoFn(m.type) << ", "
                      << flagsExpr(m.flags) << "),\n";
            }
            s << "    });\n    return t;\n}\n\n";
        }
        for (const auto& i : m_u.interfaces) {
            // The identifier still has its braces from the lexer, a form that QUuid reads.
            s << "const soap::TIntfMetaData& " << i.name << "::IntfInfo()\n{\n    static const soap::TIntfMetaData m{"
              << cppString(i.name) << ", " << cppString(U) << ", QUuid(" << cppString(i.guid) << "), {\n";
            for (size_t n = 0; n < i.operations.size(); ++n) {
                const Operation& o = i.operations[n];
                // Operations are numbered from 0 in declaration order, so moving an operation line
                // changes the numbers of the operations it passes.
                s << "        {" << cppString(o.name) << ", " << n << ", {";
                for (size_t p = 0; p < o.params.size(); ++p)
                    s << (p ? ", " : "") << "{" << cppString(o.params[p].name) << ", " << infoFn(o.params[p].type)
                      << ", soap::TParamFlag::" << o.params[p].flag << "}";
                // nullptr stands for an operation without a result, in place of the address of a
                // type information function.
                s << "}, " << (o.result.empty() ? "nullptr" : infoFn(o.result)) << "},\n";
            }
            s << "    }};\n    return m;\n}\n\n";
            for (const auto& o : i.operations) {
                const std::string ret = o.result.empty() ? "void" : fieldType(o.result);
                s << ret << " " << i.name << "::" << cppId(o.name) << "(";
                for (size_t p = 0; p < o.params.size(); ++p)
                    s << (p ? ", " : "") << fieldType(o.params[p].type) << " " << cppId(o.params[p].name);
                // For an operation Add with parameters a and b and an Integer result, the body
                // reads: const soap::TValue result = m_rio.Invoke(QStringLiteral("Add"),
                // {soap::ToValue(a), soap::ToValue(b)}); return soap::FromValue<qint32>(result);
                // Without a result both the variable and the return are left out.
                s << ")\n{\n    " << (o.result.empty() ? "" : "const soap::TValue result = ") << "m_rio.Invoke("
                  << cppString(o.name) << ", {";
                for (size_t p = 0; p < o.params.size(); ++p)
                    s << (p ? ", " : "") << "soap::ToValue(" << cppId(o.params[p].name) << ")";
                s << "});\n";
                if (!o.result.empty())
                    s << "    return soap::FromValue<" << ret << ">(result);\n";
                s << "}\n\n";
            }
        }
        // The registration goes in parts of a few dozen calls: the compiler
        // takes far longer over one function of a thousand calls than over
        // the same calls in small functions.
        const size_t partSize = 40;
        // Rounds up: 41 calls give (41 + 39) / 40 = 2 parts, and 100 give 3, the last with 20
        // calls. Up to 40 calls the count is 0, which means that RegisterTypes holds the calls
        // itself.
        const size_t parts = m_u.calls.size() > partSize ? (m_u.calls.size() + partSize - 1) / partSize : 0;
        for (size_t p = 0; p < parts; ++p) {
            s << "static void RegisterTypes" << p + 1
              << "(TInvokableClassRegistry& invRegistry, TRemotableTypeRegistry& typeRegistry)\n{\n";
            // The upper bound is cut to the number of calls, because the last part is seldom full.
            // The calls keep their order across the parts.
            for (size_t n = p * partSize; n < std::min(m_u.calls.size(), (p + 1) * partSize); ++n)
                s << "    " << m_u.calls[n].cpp << ";\n";
            s << "}\n\n";
        }
        s << "void RegisterTypes(TInvokableClassRegistry& invRegistry, TRemotableTypeRegistry& typeRegistry)\n{\n";
        if (parts == 0) {
            for (const auto& c : m_u.calls)
                s << "    " << c.cpp << ";\n";
        }
        // Parts are called in ascending order, so the registrations run in the order of the file,
        // just as they would in one function.
        for (size_t p = 0; p < parts; ++p)
            s << "    RegisterTypes" << p + 1 << "(invRegistry, typeRegistry);\n";
        // The generated counter is 0 at the first call, which goes on to register; later calls
        // find it above 0 and return.
        s << "}\n\nvoid Initialization()\n{\n    static int runs = 0;\n    if (runs++ > 0)\n        return;\n"
          << "    RegisterTypes(::InvRegistry(), ::RemTypeRegistry());\n}\n\n}  // namespace " << U << "\n";
        return s.str();
    }

private:
    Unit& m_u;
};

// --- parsing -------------------------------------------------------------------

class Parser {
public:
    explicit Parser(Unit& u) : m_u(u) {}

    // Handles one line at a time, with m_section as the only memory between lines. A line without
    // indentation opens a declaration and sets the section; an indented one is handed to whatever
    // the section names.
    void parse(const std::vector<Line>& lines)
    {
        for (const Line& l : lines) {
            Cursor c(l);
            if (l.indented) {
                // member and operation append to the last class or interface in the Unit. That one
                // exists, because the section is set just after it has been added.
                if (m_section == Section::Class)
                    member(c);
                else if (m_section == Section::Interface)
                    operation(c);
                else if (m_section == Section::Registration)
                    m_pending.push_back(l);
                else
                    fail(l.number, "an indented line belongs to a class, an interface or the registration");
                continue;
            }
            const std::string word = c.ident("a declaration");
            if (word == "unit") {
                m_u.name = c.ident("the unit's name");
                c.done();
                m_section = Section::None;
            } else if (word == "namespace") {
                const std::string id = c.ident("the namespace's name");
                m_u.namespaces.push_back({id, c.string("the namespace")});
                c.done();
                m_section = Section::None;
            } else if (word == "enum") {
                // Braced initializers are evaluated from left to right and just one of them reads
                // a token here, so the name is taken before the colon is expected.
                TypeDecl t{l.number, TypeDecl::Enum, c.ident("the type's name"), {}, {}};
                c.expect(":");
                t.values.push_back(c.ident("a value"));
                while (c.peekIs(",")) {
                    c.next();
                    t.values.push_back(c.ident("a value"));
                }
                c.done();
                m_u.types.push_back(t);
                m_section = Section::None;
            } else if (word == "type") {
                TypeDecl t{l.number, TypeDecl::Simple, c.ident("the type's name"), {}, {}};
                c.expect("=");
                t.base = c.ident("a built-in type");
                c.done();
                m_u.types.push_back(t);
                m_section = Section::None;
            } else if (word == "array") {
                TypeDecl t{l.number, TypeDecl::Array, c.ident("the type's name"), {}, {}};
                if (c.ident("\"of\"") != "of")
                    fail(l.number, "expected \"of\"");
                // Only the name is stored. It may belong to a class declared further down; check
                // looks it up when the whole file has been read.
                t.base = c.ident("the item type");
                c.done();
                m_u.types.push_back(t);
                m_section = Section::None;
            } else if (word == "class") {
                ClassDecl k;
                k.line = l.number;
                k.name = c.ident("the class's name");
                c.expect(":");
                k.base = c.ident("the base class");
                while (!c.atEnd()) {
                    const std::string opt = c.ident("a class option");
                    if (opt == "wrapper")
                        k.wrapper = true;
                    else if (opt == "custom")
                        k.customWrite = true;
                    else
                        fail(l.number, "unknown class option " + opt + " (wrapper, custom)");
                }
                m_u.classes.push_back(k);
                m_section = Section::Class;
            } else if (word == "interface") {
                InterfaceDecl i;
                i.line = l.number;
                i.name = c.ident("the interface's name");
                const Token g = c.next();
                if (g.kind != Token::Guid)
                    fail(l.number, "expected the interface identifier in braces");
                i.guid = g.text;
                c.done();
                m_u.interfaces.push_back(i);
                m_section = Section::Interface;
            } else if (word == "registration") {
                c.done();
                m_section = Section::Registration;
            } else {
                fail(l.number, "unknown declaration " + word);
            }
        }
        // Tested at the end, since the unit line may stand anywhere. The name goes into paths, the
        // C++ namespace and the registration calls, none of which can be built without it.
        if (m_u.name.empty())
            throw Error(g_file + ": the file names no unit");
    }

    // Runs after the whole file is parsed and checked, so a registration may name classes,
    // interfaces and namespaces declared below it. Each translated call keeps its place in the
    // file's order.
    void registrations(const Generator& g)
    {
        for (const Line& l : m_pending)
            m_u.calls.push_back({l.number, call(g, l)});
    }

private:
    enum class Section { None, Class, Interface, Registration };

    // Reads an optional list in square brackets; without one the result is empty and nothing is
    // consumed. Commas are optional, so [IS_OPTN, IS_UNBD] and [IS_OPTN IS_UNBD] give the same
    // list. A missing ] ends in an error from ident when the tokens run out.
    std::vector<std::string> flags(Cursor& c)
    {
        std::vector<std::string> f;
        if (!c.peekIs("["))
            return f;
        c.next();
        // The flags are written into the generated code unquoted, so a mistyped one is caught here
        // with its line in the declaration file instead of by the C++ compiler.
        static const std::set<std::string> known{"IS_OPTN", "IS_UNBD", "IS_NLBL", "IS_UNQL",
                                                 "IS_ATTR", "IS_TEXT", "IS_REF",  "IS_QUAL"};
        while (!c.peekIs("]")) {
            const std::string flag = c.ident("an XML flag");
            if (!known.count(flag))
                fail(c.number(), "unknown XML flag " + flag);
            f.push_back(flag);
            if (c.peekIs(","))
                c.next();
        }
        c.next();
        return f;
    }

    void member(Cursor& c)
    {
        Member m;
        m.line = c.number();
        // The word field in first place selects the other form of the line, so a member cannot
        // bear that name.
        if (c.peekIdent("field")) {
            // field <Name>: <type>, a field that hand-written code uses
            c.next();
            m.name = c.ident("the field's name");
            c.expect(":");
            m.type = c.ident("the field's type");
            c.done();
            m_u.classes.back().fields.push_back(m);
            return;
        }
        m.name = c.ident("the member's name");
        c.expect(":");
        m.type = c.ident("the member's type");
        m.flags = flags(c);
        if (c.peekIdent("required")) {
            c.next();
            m.required = true;
        }
        c.done();
        m_u.classes.back().members.push_back(m);
    }

    void operation(Cursor& c)
    {
        Operation o;
        o.line = c.number();
        // A line looks like: operation Find(const key: string, var count: Integer): Boolean. The
        // part after the closing parenthesis is left out when there is no result.
        if (c.ident("\"operation\"") != "operation")
            fail(c.number(), "an interface holds operation lines");
        o.name = c.ident("the operation's name");
        c.expect("(");
        while (!c.peekIs(")")) {
            Param p;
            std::string first = c.ident("a parameter");
            // A modifier is recognized by its word alone, and the name must follow it. The words
            // var, out and const therefore cannot serve as parameter names.
            if (first == "var" || first == "out" || first == "const") {
                p.flag = first == "var" ? "Var" : first == "out" ? "Out" : "Const";
                first = c.ident("a parameter");
            }
            p.name = first;
            c.expect(":");
            p.type = c.ident("the parameter's type");
            o.params.push_back(p);
            // As with the flags, the comma is accepted but not demanded.
            if (c.peekIs(","))
                c.next();
        }
        c.next();
        if (c.peekIs(":")) {
            c.next();
            o.result = c.ident("the result type");
        }
        c.done();
        m_u.interfaces.back().operations.push_back(o);
    }

    // A text argument: quoted, with {namespace} references replaced.
    std::string text(Cursor& c, const char* what)
    {
        const std::string raw = c.string(what);
        std::string out;
        // With a namespace ns of urn:x, the text {ns}-Find becomes urn:x-Find. The index moves to
        // the closing brace, so an inserted value is not searched for further references.
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '{') {
                const size_t close = raw.find('}', i);
                if (close == std::string::npos)
                    fail(c.number(), "unterminated {namespace} reference");
                out += namespaceValue(raw.substr(i + 1, close - i - 1), c.number());
                i = close;
            } else {
                out += raw[i];
            }
        }
        return out;
    }
    std::string namespaceValue(const std::string& id, int line)
    {
        for (const auto& [n, v] : m_u.namespaces)
            if (n == id)
                return v;
        fail(line, "unknown namespace " + id);
    }
    // A namespace argument: a declared name or a quoted text.
    std::string uri(Cursor& c)
    {
        // A quoted text becomes a literal, with its references filled in. A bare name becomes a
        // reference to the constant in the generated header, for example ::U::ns; the lookup is
        // made just for its error when the name is unknown.
        if (c.peek().kind == Token::String)
            return cppString(text(c, "a namespace"));
        const std::string id = c.ident("a namespace");
        namespaceValue(id, c.number());
        return "::" + m_u.name + "::" + id;
    }
    std::string optionalText(Cursor& c)
    {
        // A token that is not quoted stays where it is for the next reader. When two of these
        // follow one another they are filled by position, so the second cannot be given without
        // the first.
        return !c.atEnd() && c.peek().kind == Token::String ? cppString(text(c, "a name")) : "QString()";
    }

    // Translates one registration line into a C++ expression. The names of interfaces and types
    // are looked up, while words such as invoke options go into the output unchanged and are left
    // to the C++ compiler.
    std::string call(const Generator& g, const Line& l)
    {
        Cursor c(l);
        const std::string op = c.ident("a registration call");
        auto intf = [&]() {
            const std::string n = c.ident("an interface");
            if (!g.findInterface(n))
                fail(l.number, "unknown interface " + n);
            return "::" + m_u.name + "::" + n + "::IntfInfo()";
        };
        // With classOnly, enumerations, simple types, arrays and built-ins are refused, for the
        // calls that are about a class. The result is a call that yields the type information.
        auto type = [&](bool classOnly) {
            const std::string n = c.ident("a type");
            if (classOnly ? !g.isClass(n) : !g.knownType(n))
                fail(l.number, std::string("unknown ") + (classOnly ? "class " : "type ") + n);
            return g.infoRef(n);
        };
        std::ostringstream s;
        if (op == "RegisterInterface") {
            // The operands of one << chain read from the cursor as they go. This takes them in the
            // order of the line because C++17 evaluates the left side of << before the right; as
            // arguments of an ordinary function call they would have no fixed order.
            s << "invRegistry.RegisterInterface(" << intf() << ", " << uri(c) << ", " << cppString(text(c, "the encoding"));
            s << ", " << optionalText(c) << ", " << optionalText(c) << ")";
        } else if (op == "RegisterDefaultSOAPAction" || op == "RegisterAllSOAPActions") {
            s << "invRegistry." << op << "(" << intf() << ", " << cppString(text(c, "the action")) << ")";
        } else if (op == "RegisterInvokeOptions") {
            s << "invRegistry.RegisterInvokeOptions(" << intf() << ", " << c.ident("an invoke option") << ")";
        } else if (op == "RegisterHeaderClass") {
            const std::string i = intf();
            const std::string cls = type(true);
            const std::string name = cppString(text(c, "the header's name"));
            s << "invRegistry.RegisterHeaderClass(" << i << ", " << cls << ", " << name << ", " << uri(c);
            std::string method = "hmtAll";
            bool required = false;
            // The remaining words may come in any order. required sets the flag, and another word
            // replaces the method, the last one winning; with none of them the call ends in
            // hmtAll, false.
            while (!c.atEnd()) {
                const std::string w = c.ident("hmtAll, hmtRequest, hmtResponse or required");
                if (w == "required")
                    required = true;
                else
                    method = w;
            }
            s << ", " << method << ", " << (required ? "true" : "false") << ")";
        } else if (op == "RegisterMethodInfo") {
            const std::string i = intf();
            const std::string m = c.ident("an operation");
            s << "invRegistry.RegisterMethodInfo(" << i << ", " << cppString(m) << ", " << cppString(text(c, "the external name"))
              << ", " << cppString(text(c, "the return name")) << ", " << flagsOr0(c) << ")";
        } else if (op == "RegisterParamInfo") {
            const std::string i = intf();
            const std::string m = c.ident("an operation");
            const std::string p = c.ident("a parameter");
            s << "invRegistry.RegisterParamInfo(" << i << ", " << cppString(m) << ", " << cppString(p) << ", "
              << cppString(text(c, "the external name")) << ", " << cppString(text(c, "the namespace text")) << ", "
              << flagsOr0(c) << ")";
        } else if (op == "RegisterXSClass" || op == "RegisterXSInfo") {
            // RegisterXSClass demands a class, whereas RegisterXSInfo takes any known type, an
            // enumeration or an array for instance.
            const std::string t = type(op == "RegisterXSClass");
            s << "typeRegistry." << op << "(" << t << ", " << uri(c);
            s << ", " << optionalText(c) << ", " << optionalText(c) << ")";
        } else if (op == "RegisterExternalPropName") {
            const std::string t = type(false);
            s << "typeRegistry.RegisterExternalPropName(" << t << ", " << cppString(text(c, "the internal name")) << ", "
              << cppString(text(c, "the external name")) << ")";
        } else if (op == "RegisterSerializeOptions") {
            const std::string t = type(true);
            std::string set;
            // Collects names up to the end of the line, with or without commas, and writes them as
            // a braced list. With no names the list is empty: {}.
            while (!c.atEnd()) {
                set += (set.empty() ? "" : ", ") + c.ident("a serialization option");
                if (c.peekIs(","))
                    c.next();
            }
            s << "typeRegistry.RegisterSerializeOptions(" << t << ", {" << set << "})";
        } else {
            fail(l.number, "unknown registration call " + op);
        }
        // Shared by all the calls above, so a surplus argument is an error whichever call it
        // follows.
        c.done();
        return s.str();
    }
    std::string flagsOr0(Cursor& c)
    {
        const auto f = flags(c);
        std::string s;
        for (const auto& x : f)
            s += (s.empty() ? "" : " | ") + x;
        return s.empty() ? "0" : s;
    }

    Unit& m_u;
    Section m_section = Section::None;
    // Copies of the registration lines, kept from parse until registrations runs. The Cursor in
    // call refers to these copies.
    std::vector<Line> m_pending;
};

// Writes a file only when its text changes, so the build recompiles only what
// a changed declaration touches.
void writeIfChanged(const fs::path& path, const std::string& text)
{
    {
        // The inner block closes the reading stream before the same path is opened for writing.
        // Both streams are binary, so the comparison is of exact bytes and no line ends are
        // converted. A file that cannot be opened counts as changed.
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream old;
            old << in.rdbuf();
            if (old.str() == text)
                return;
        }
    }
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw Error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        if (argc >= 3 && std::string(argv[1]) == "--units") {
            std::ostringstream s;
            // Only the initializations are declared: the units' headers stay
            // out of the start-up code.
            s << "// Generated by voskelt_soapgen: the binding units of webservices/.\n#pragma once\n\n";
            for (int i = 3; i < argc; ++i)
                s << "namespace " << argv[i] << " {\nvoid Initialization();\n}\n";
            // The macro applies X to the units in the order of the command line: for A and B it
            // expands to X(A) X(B). With no units it expands to nothing, which is still valid
            // where it is used.
            s << "\n#define VOSKELT_BINDING_UNITS(X)";
            for (int i = 3; i < argc; ++i)
                s << " X(" << argv[i] << ")";
            s << "\n";
            writeIfChanged(argv[2], s.str());
            return 0;
        }
        if (argc != 3) {
            std::cerr << "usage: voskelt_soapgen UNIT.soap OUTDIR | --units OUTFILE UNIT...\n";
            // Wrong usage exits with 2 and an error in the input or the files with 1, so a build
            // script can tell them apart.
            return 2;
        }
        g_file = argv[1];
        Unit unit;
        Parser parser(unit);
        parser.parse(readLines(argv[1]));
        const std::string stem = fs::path(argv[1]).stem().string();
        // The generated source includes webservices/ plus the unit's name, and the output files
        // are named after the unit too. A file with another name would yield outputs that the
        // build does not expect from it.
        if (unit.name != stem)
            throw Error(g_file + ": the unit " + unit.name + " must live in " + unit.name + ".soap");
        Generator gen(unit);
        // The order is fixed: check first, then registrations, which asks the Generator about
        // names and fills the calls that source prints. Both come before the first write, so an
        // error in the declarations leaves the earlier output untouched.
        gen.check();
        parser.registrations(gen);
        const fs::path out(argv[2]);
        writeIfChanged(out / (unit.name + ".h"), gen.header());
        writeIfChanged(out / (unit.name + ".cpp"), gen.source());
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
