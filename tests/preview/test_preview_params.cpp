// The command line of the style preview program, its style choice and its reply file.
#include <gtest/gtest.h>
#include "SkinpaneParams.h"
#include "testmain.h"

#include <QFile>
#include <functional>

// Runs parameter lists through PreviewCommandLine and compares the result field by field. Each row
// starts from a default TPreviewParams and changes only what it expects, so fields it leaves alone
// are checked to keep their defaults.
TEST(PreviewCommandLine, ReadsEachParameterLaterOnesWinning)
{
    using P = TPreviewParams;
    // The rows fix the lenient reading of values. Blanks inside a number are dropped, so " y = 2 0
    // " gives 20; "12ab" gives 12 and "abc" gives 0. A caption loses only its outer blanks. An
    // empty value clears an earlier one, and a later list replaces an earlier one, with its names
    // sorted.
    struct Case { QStringList params; std::function<void(P&)> want; };
    const Case cases[] = {
        {{}, [](P&) {}},
        {{"x=10"}, [](P& p) { p.Left = 10; }},
        {{" y = 2 0 "}, [](P& p) { p.Top = 20; }},
        {{"L=5", "T=7"}, [](P& p) { p.Left = 5, p.Top = 7; }},
        {{"X=abc"}, [](P& p) { p.Left = 0; }},
        {{"x=12ab"}, [](P& p) { p.Left = 12; }},
        {{"x=10", "l=3"}, [](P& p) { p.Left = 3; }},
        {{"c=My caption"}, [](P& p) { p.Caption = "My caption"; }},
        {{"c=My caption", "H="}, [](P& p) { p.Caption = ""; }},
        {{"h= Two  blanks = kept "}, [](P& p) { p.Caption = "Two  blanks = kept"; }},
        {{"a=Cyan Dusk", "s=Sky"}, [](P& p) { p.StartStyle = "Sky"; }},
        {{"a=Cyan Dusk", "D="}, [](P&) {}},
        {{"z=1", "nothing", "="}, [](P&) {}},
        {{"f= /tmp/r.cfg "}, [](P& p) { p.OutFile = "/tmp/r.cfg"; }},
        {{"\"Sky\",\"Cyan Dusk\""}, [](P& p) { p.HasFilter = true, p.Filter = {"Cyan Dusk", "Sky"}; }},
        {{"b,a", "Sky,Obsidian"}, [](P& p) { p.HasFilter = true, p.Filter = {"Obsidian", "Sky"}; }},
        // a keyed value with a comma is a list, so no reply file
        {{"f=a,b/r.cfg"}, [](P& p) { p.HasFilter = true, p.Filter = {"b/r.cfg", "f=a"}; }},
    };
    for (const Case& c : cases) {
        P w;
        c.want(w);
        const P p = PreviewCommandLine(c.params);
        const std::string what = c.params.join('|').toStdString();
        EXPECT_EQ(p.Caption, w.Caption) << what;
        EXPECT_EQ(p.Left, w.Left) << what;
        EXPECT_EQ(p.Top, w.Top) << what;
        EXPECT_EQ(p.StartStyle, w.StartStyle) << what;
        EXPECT_EQ(p.OutFile, w.OutFile) << what;
        EXPECT_EQ(p.HasFilter, w.HasFilter) << what;
        EXPECT_EQ(p.Filter, w.Filter) << what;
    }
}

TEST(PreviewStyleChoice, StartNameThenActiveThenWindowsThenFirst)
{
    // The lower-case name checks that sorting and the start name both ignore case.
    const QStringList reg{"Windows", "Sky", "cyan dusk", "Obsidian"};
    // The index points into the sorted and filtered names, not into the registered list. With
    // "Nope" as start name, an active "Sky" gives 2, an active "Gone" falls back to Windows at 3,
    // and a filter that holds neither gives 0. No names at all gives -1.
    struct Case { QStringList params; QString active; QStringList names; int index; };
    const Case cases[] = {
        {{}, "Windows", {"cyan dusk", "Obsidian", "Sky", "Windows"}, 3},
        {{"a=Cyan Dusk"}, "Windows", {"cyan dusk", "Obsidian", "Sky", "Windows"}, 0},
        {{"a=Nope"}, "Sky", {"cyan dusk", "Obsidian", "Sky", "Windows"}, 2},
        {{"a=Nope"}, "Gone", {"cyan dusk", "Obsidian", "Sky", "Windows"}, 3},
        {{"Sky,Obsidian,Nope"}, "Windows", {"Obsidian", "Sky"}, 0},
        {{"a=Nope", "Sky,Obsidian"}, "Windows", {"Obsidian", "Sky"}, 0},
        {{"Nope,Nada"}, "Windows", {}, -1},
    };
    for (const Case& c : cases) {
        const TPreviewStyleChoice ch = PreviewStyleChoice(reg, PreviewCommandLine(c.params), c.active);
        EXPECT_EQ(ch.Names, c.names) << c.params.join('|').toStdString();
        EXPECT_EQ(ch.Index, c.index) << c.params.join('|').toStdString();
    }
}

TEST(PreviewReply, WholeLineOrAnErrorAndNothingWritten)
{
    const QString dir = NewTestFolder("reply");
    QString err;
    ASSERT_TRUE(WritePreviewReply(dir + "/r.cfg", "Cyan Dusk", err)) << err.toStdString();
    // The second write must replace the first: the file then holds only this name, in UTF-8 and
    // ended by CR LF.
    ASSERT_TRUE(WritePreviewReply(dir + "/r.cfg", "Ünï", err));
    QFile f(dir + "/r.cfg");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xc3\x9cn\xc3\xaf\r\n"));

    // A plain file stands where the path needs a folder, so the write fails whatever rights the
    // user has.
    QFile plain(dir + "/plain");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_FALSE(WritePreviewReply(dir + "/plain/r.cfg", "Sky", err));
    EXPECT_FALSE(err.isEmpty());
}
