// Script parameters and the per-script settings' bracketed texts.
#include "KvdScriptParams.h"
#include "TStringList.h"
#include "testmain.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace KvdScriptParams;

namespace {
QStringList Lines(const TStringList& l)
{
    QStringList out;
    for (int k = 0; k < l.Count(); ++k) out << l[k];
    return out;
}
TStringList List(const QStringList& lines)
{
    TStringList l;
    for (const QString& s : lines) l.Add(s);
    return l;
}
}  // namespace

TEST(ScriptParams, NamesAndMarkers)
{
    struct Case { QString inside; QString name; QString def; };
    const Case cases[] = {
        {" First name - 23!# ", "FirstName23", ""},
        {" Customer id DEFAULT 42 ", "CustomerId", "42"},
        {"customerID", "Customerid", ""},
        {" x DEFAULT", "XDefault", ""},
        {" Rate default  0.99 ", "Rate", "0.99"},
        {" ", "", ""},
    };
    for (const Case& c : cases) {
        QString n, d;
        ReadMarker(c.inside, n, d);
        EXPECT_EQ(n, c.name) << c.inside.toStdString();
        EXPECT_EQ(d, c.def) << c.inside.toStdString();
    }
}

TEST(ScriptParams, CollectKeepsTypedValuesAndLastSpelling)
{
    TStringList out;
    CollectParams({"SELECT <@ Customer id DEFAULT 42 @>, <@customerID@>;"}, TStringList(), out);
    EXPECT_EQ(Lines(out), QStringList({"Customerid=42"}));
    CollectParams({"SELECT <@ Customer id DEFAULT 42 @>, <@customerID@>;", "<@ City @> <@ unclosed"},
                  List({"Customerid=7", "Gone=1"}), out);
    EXPECT_EQ(Lines(out), QStringList({"City=", "Customerid=7"}));
}

TEST(ScriptParams, Substitution)
{
    struct Case { QString text; QStringList params; QString out; };
    const Case cases[] = {
        {"SELECT <@ Customer id DEFAULT 42 @>, <@customerID@>;", {"Customerid=7"}, "SELECT 7, 7;"},
        {"SELECT <@ A DEFAULT 1 @>, <@ a DEFAULT 2 @>;", {"A="}, "SELECT 1, 2;"},
        {"SELECT 1<@ @>;", {}, "SELECT 1;"},
        {"SELECT '<@P@>';", {"P=x<@P@>"}, "SELECT 'x<@P@>';"},
        {"SELECT '<@ open", {"Open=1"}, "SELECT '<@ open"},
        {"SELECT '<@ q @>'", {"Q=it's"}, "SELECT 'it's'"},
    };
    for (const Case& c : cases) {
        QString t = c.text;
        writeParams(t, List(c.params));
        EXPECT_EQ(t, c.out) << c.text.toStdString();
    }
}

TEST(ScriptParams, FileAndBrackets)
{
    const QString f = NewTestFolder("params") + "/run.param.txt";
    QString err;
    ASSERT_TRUE(SaveParamFile(f, List({"City=Oslo", "Customer=7"}), err));
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "City=Oslo\r\nCustomer=7\r\n");
    file.close();
    TStringList back;
    LoadParamFile(f, back);
    EXPECT_EQ(Lines(back), QStringList({"City=Oslo", "Customer=7"}));
    LoadParamFile(f + ".missing", back);
    EXPECT_EQ(back.Count(), 0);
    for (const QString& v : {QString(" "), QString("  "), QString(" , "), QString("---"), QString("\"x\"")}) {
        EXPECT_EQ(UnbracketValue(BracketedValue(v)), v) << v.toStdString();
        EXPECT_EQ(UnbracketValue(BracketedValue(v).trimmed()), v) << v.toStdString();
    }
    EXPECT_EQ(BracketedValue(" "), "[ ]");
}
