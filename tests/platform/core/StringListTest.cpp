#include "platform/core/Exceptions.h"
#include "platform/core/StringList.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TStringList lines(std::initializer_list<const char*> items)
{
    TStringList l;
    for (const char* s : items)
        l.Add(QString::fromUtf8(s));
    return l;
}

TEST(StringList, NameValueAccess)
{
    TStringList l = lines({"Titulo=Uno", "titulo=Dos", "sin separador", "Vacio=", "Formato=a=b", "=anonimo"});
    // The first line of a name wins, whatever the letter case.
    EXPECT_EQ(l.Values("TITULO").toStdString(), "Uno");
    EXPECT_EQ(l.IndexOfName("titulo"), 0);
    // Missing names, lines without "=", and empty values all read as empty.
    EXPECT_EQ(l.Values("Falta").toStdString(), "");
    EXPECT_EQ(l.IndexOfName("sin separador"), -1);
    EXPECT_EQ(l.Names(2).toStdString(), "");
    EXPECT_EQ(l.ValueFromIndex(2).toStdString(), "");
    EXPECT_EQ(l.IndexOfName("Vacio"), 3);
    // Only the first "=" separates.
    EXPECT_EQ(l.Values("Formato").toStdString(), "a=b");
    EXPECT_EQ(l.Values("").toStdString(), "anonimo");

    l.SetValue("titulo", "Tres");  // replaces the first, keeps the name as asked
    EXPECT_EQ(l[0].toStdString(), "titulo=Tres");
    l.SetValue("Nuevo", "x");
    EXPECT_EQ(l[l.Count() - 1].toStdString(), "Nuevo=x");
    l.SetValue("titulo", "");  // an empty value deletes the line
    EXPECT_EQ(l.Values("Titulo").toStdString(), "Dos");
    EXPECT_THROW(l[99], EListError);
}

TEST(StringList, CaseSensitiveWhenAsked)
{
    TStringList l = lines({"A=1", "a=2"});
    l.CaseSensitive = true;
    EXPECT_EQ(l.Values("a").toStdString(), "2");
    EXPECT_EQ(l.IndexOf("A=1"), 0);
    EXPECT_EQ(l.IndexOf("a=1"), -1);
}

TEST(StringList, TextJoinsWithCrLfAndSplitsAnyLineEnd)
{
    TStringList l = lines({"a", "", "b"});
    EXPECT_EQ(l.Text().toStdString(), "a\r\n\r\nb\r\n");
    TStringList m;
    m.SetText("x\r\ny\rz\n\nw\r\n");
    EXPECT_EQ(m.lines(), QStringList({"x", "y", "z", "", "w"}));
    m.SetText("");
    EXPECT_EQ(m.Count(), 0);
}

TEST(StringList, CommaText)
{
    TStringList l = lines({"uno", "dos tres", "", "co\"mi,llas", "ñ"});
    EXPECT_EQ(l.CommaText().toStdString(), "uno,\"dos tres\",\"\",\"co\"\"mi,llas\",ñ");
    TStringList back;
    back.SetCommaText(l.CommaText());
    EXPECT_EQ(back.lines(), l.lines());
    // Unquoted blanks split too, unless the delimiter is strict.
    back.SetCommaText("a b,c ,  d,");
    EXPECT_EQ(back.lines(), QStringList({"a", "b", "c", "d", ""}));
    TStringList strict;
    strict.Delimiter = ';';
    strict.StrictDelimiter = true;
    strict.SetDelimitedText("a b;c");
    EXPECT_EQ(strict.lines(), QStringList({"a b", "c"}));
}

TEST(StringList, FilesInUtf8AndOldCodePage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("l.txt");
    TStringList l = lines({"Configuración", "año"});
    l.SaveToFile(path);
    TStringList r;
    r.LoadFromFile(path);
    EXPECT_EQ(r.lines(), l.lines());
    // A file written in Windows-1252 by an older version reads the same.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Configuraci\xF3n\r\na\xF1o \x80\r\n");
    f.close();
    r.LoadFromFile(path);
    EXPECT_EQ(r.lines(), QStringList({"Configuración", "año €"}));
    EXPECT_THROW(r.LoadFromFile(dir.filePath("missing.txt")), EInOutError);
}

}  // namespace
