#include <gtest/gtest.h>
#include "StdSQLite3Schema.h"
#include <QSet>

TEST(Quoting, QuoteIdent)
{
    struct Case { QString name; bool splitDots, force; QString out; };
    const Case cases[] = {
        {"Name_1", false, false, "Name_1"},
        {"My Table", false, false, "\"My Table\""},
        {"a\"b", false, false, "\"a\"\"b\""},
        {"x", false, true, "\"x\""},
        {"", false, false, ""},
        {"", false, true, "\"\""},
        {"main.t", true, false, "\"main\".\"t\""},
        {"main.t", false, false, "\"main.t\""},
        {"order", false, false, "\"order\""},
        {"ORDER", false, false, "\"ORDER\""},
        {"1abc", false, false, "\"1abc\""},
        {"current_date", false, false, "\"current_date\""},
        {"rowid", false, false, "\"rowid\""},      // in the program's keyword list
        {"window", false, false, "\"window\""},    // a keyword of the library only
        {"Größe", false, false, "\"Größe\""},
        {"abc1", false, false, "abc1"},
        {"\"quoted\"", false, false, "\"\"\"quoted\"\"\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuoteIdent(c.name, c.splitDots, c.force), c.out) << c.name.toStdString();

    TStringList items;
    for (const char* s : {" a ", "b c", "order"}) items.Add(s);
    EXPECT_EQ(QuoteIdentList(items, false), "a, \"b c\", \"order\"");
    EXPECT_EQ(QuoteIdentList(items, true), "\"a\", \"b c\", \"order\"");
}

TEST(Quoting, UnquoteQualifyAndMasterTable)
{
    struct Case { QString in, out; };
    const Case unquote[] = {
        {"[My Table]", "My Table"}, {"\"a\"\"b\"", "ab"}, {"'x'", "x"}, {"  abc  ", "abc"},
        {"`t`", "t"}, {"]a[", "a"}, {"a\"b", "a\"b"}, {"", ""},
    };
    for (const Case& c : unquote) EXPECT_EQ(UnquoteIdent(c.in), c.out) << c.in.toStdString();

    const Case qualified[] = {
        {"main.orders", "\"main\".\"orders\""},
        {"\"My Table\"", "\"My Table\""},
        {"[My Table]", "\"My Table\""},
        {"a\"b", "\"a\"\"b\""},
        {"\"a\"\"b\"", "\"a\"\"b\""},
        {" orders ", "\"orders\""},
        {"", ""},
    };
    for (const Case& c : qualified)
        EXPECT_EQ(StdSQLite3Schema::QualifiedTableName(c.in), c.out) << c.in.toStdString();

    const Case master[] = {
        {"", "sqlite_master"}, {"main", "sqlite_master"}, {" MAIN ", "sqlite_master"},
        {"TEMP", "sqlite_temp_master"}, {"aux", "\"aux\".sqlite_master"},
        {"x\".sqlite_master; --", "\"x\"\".sqlite_master; --\".sqlite_master"},
    };
    for (const Case& c : master) EXPECT_EQ(MasterTableFor(c.in), c.out) << c.in.toStdString();
}

TEST(Quoting, IsSQLiteWord)
{
    struct Case { QString word; int list; bool out; };
    const Case cases[] = {
        {"select", 1, true}, {"strftime", 2, true}, {"strftime", 3, false}, {"integer", 0, true},
        {"", 1, false}, {"  pragma ", 7, true}, {"page_size", 4, true}, {"page_size", 1, false},
        {"varchar", 3, true}, {"nosuchword", 0, false}, {"abs,avg", 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSQLiteWord(c.word, c.list), c.out) << c.word.toStdString() << " " << c.list;
}

TEST(Quoting, CleanTableName)
{
    struct Case { QString in, out; };
    const Case cases[] = {
        {"", "New_Table_1"}, {"My Table (Copy)", "MyTableCopy"}, {"sqlite_data", "sqldb_data"},
        {"SQLite", "sqldb"}, {"sqlit", "sqlit"}, {"a\"b'c,d.e[f]g\\h`i", "abcdefghi"}, {"Größe", "Größe"},
    };
    for (const Case& c : cases) EXPECT_EQ(StdSQLite3Schema::CleanTableName(c.in), c.out) << c.in.toStdString();
}

TEST(Quoting, NextFreeName)
{
    const QSet<QString> taken{"New_Table_1", "T_007", "T_008", "Orders", "Orders2", "x9", "x10", "A_9999999"};
    auto exists = [&](const QString& n) { return taken.contains(n); };
    struct Case { QString in, out; };
    const Case cases[] = {
        {"free", "free"}, {"New_Table_1", "New_Table_2"}, {"T_007", "T_009"}, {"Orders", "Orders3"},
        {"x9", "x11"}, {"A_9999999", "A_10000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(StdSQLite3Schema::NextFreeName(c.in, exists), c.out) << c.in.toStdString();
}
