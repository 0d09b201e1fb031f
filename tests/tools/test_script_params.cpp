// Script parameters and the per-script settings' bracketed texts.
#include "KvdScriptParams.h"
#include "KvdScriptRead.h"
#include "ScriptTestUtil.h"
#include "TStringList.h"
#include "testmain.h"

#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace KvdScriptParams;

namespace {
// Copies the list into Qt's type, so that one comparison checks texts, order and count together.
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
        // Words lose their punctuation and get a capital first letter with the rest in lower case,
        // so "Customer id" and "customerID" differ in case only. DEFAULT counts as the keyword
        // only with a value after it: " x DEFAULT" is the name XDefault.
        ReadMarker(c.inside, n, d);
        EXPECT_EQ(n, c.name) << c.inside.toStdString();
        EXPECT_EQ(d, c.def) << c.inside.toStdString();
    }
}

TEST(ScriptParams, CollectKeepsTypedValuesAndLastSpelling)
{
    TStringList out;
    CollectParams({"SELECT <@ Customer id DEFAULT 42 @>, <@customerID@>;"}, TStringList(), out);
    // Names that differ only in case are one parameter. The later marker gives the spelling, while
    // the 42 comes from the earlier one, as the later has no default.
    EXPECT_EQ(Lines(out), QStringList({"Customerid=42"}));
    CollectParams({"SELECT <@ Customer id DEFAULT 42 @>, <@customerID@>;", "<@ City @> <@ unclosed"},
                  List({"Customerid=7", "Gone=1"}), out);
    // The value 7 handed in wins over the default 42. "Gone" is dropped because no marker names
    // it, the unclosed marker adds nothing, and City comes first although its marker is the later
    // one.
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
        // A parameter with an empty value falls back to the default of the marker being replaced,
        // so two markers of A give 1 and 2. An inserted value is not searched again: P's own
        // "<@P@>" stays as text instead of being replaced without end.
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
    // The raw bytes are compared, since reading back with LoadParamFile would not show which line
    // breaks were written.
    EXPECT_EQ(file.readAll(), "City=Oslo\r\nCustomer=7\r\n");
    file.close();
    TStringList back;
    LoadParamFile(f, back);
    EXPECT_EQ(Lines(back), QStringList({"City=Oslo", "Customer=7"}));
    // The list still holds the two lines loaded before; a missing file has to empty it rather than
    // leave them.
    LoadParamFile(f + ".missing", back);
    EXPECT_EQ(back.Count(), 0);
    for (const QString& v : {QString(" "), QString("  "), QString(" , "), QString("---"), QString("\"x\"")}) {
        EXPECT_EQ(UnbracketValue(BracketedValue(v)), v) << v.toStdString();
        // The brackets protect blanks at the ends: " " is stored as "[ ]", so trimming the stored
        // text takes nothing from the value.
        EXPECT_EQ(UnbracketValue(BracketedValue(v).trimmed()), v) << v.toStdString();
    }
    EXPECT_EQ(BracketedValue(" "), "[ ]");
}

// A parameter file past the limit is not read, whatever its size, also one that grows past it
// between the open and the read; one of exactly the limit is read.
TEST(ScriptParams, FileLargerThanTheLimitIsNotRead)
{
    const QString f = NewTestFolder("params-large") + "/big.param.txt";
    const QByteArray name = QFile::encodeName(f);
    struct Case { const char* name; qint64 size; qint64 grownTo; TParamFileLoad load; };
    const Case cases[] = {
        {"exactly the limit", MaxParamFileSize, 0, TParamFileLoad::Read},
        {"one byte past it", MaxParamFileSize + 1, 0, TParamFileLoad::TooLarge},
        {"2 GiB, sparse", qint64(2) << 30, 0, TParamFileLoad::TooLarge},
        {"grown past it after the open", 64, MaxParamFileSize + 1, TParamFileLoad::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(f);
        WriteScriptFile(f, "A=1\r\n");
        // Extending a file this way leaves its first bytes, "A=1", in place and fills the rest
        // with zeros that need no disk space, which makes the 2 GiB case cheap.
        ASSERT_EQ(::truncate(name.constData(), c.size), 0);
        ScriptReadWatch().BeforeRead = [&](const QString&) {
            if (c.grownTo > 0) {
                ASSERT_EQ(::truncate(name.constData(), c.grownTo), 0);
            }
        };
        // The old entry shows whether a refused load empties the list it was given.
        TStringList list = List({"Left=over"});
        const qint64 before = ScriptReadWatch().BytesRead;
        EXPECT_EQ(LoadParamFile(f, list), c.load);
        const qint64 read = ScriptReadWatch().BytesRead - before;
        // The watch is shared, and its BeforeRead refers to this turn's case, so it is reset
        // before the case goes out of scope.
        ScriptReadWatch() = TScriptReadWatch();
        if (c.load == TParamFileLoad::Read) {
            // The zeros after the first line are read as well, so the number of lines is not fixed
            // here; only the first is known.
            ASSERT_GE(list.Count(), 1);
            EXPECT_EQ(list[0], "A=1");
        } else {
            EXPECT_EQ(list.Count(), 0);
        }
        // refused by its size before any byte; a file that grew is read no further than past the limit
        EXPECT_EQ(read, c.grownTo > 0 ? MaxParamFileSize + 1 : c.load == TParamFileLoad::Read ? c.size : 0);
    }
    EXPECT_EQ(MaxParamFileText(), "16 MiB");
}
