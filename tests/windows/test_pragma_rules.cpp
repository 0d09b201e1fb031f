// The Pragma page's rules: the table, value matching, the statements it shows and sends.
#include "KvdPragmaRules.h"
#include "StdSQLite3.h"

#include <gtest/gtest.h>

#include "SQLiteTestUtil.h"

using namespace KvdPragmaRules;

namespace {
// The page is built on the first call and shared by the tests as one const object, so the row
// references taken from it stay valid for the whole run. A test that wants to alter a row has to
// copy it first.
const TPragmaPage& page()
{
    static const TPragmaPage p = BuildPragmaPage(QStringLiteral("https://doc.example/"));
    return p;
}

// Looks a row up by its exact name. A missing name records a non-fatal failure and hands back a
// default item, so the calling test goes on and its own checks run against an empty row. That item
// is static because the function returns a reference.
const TPragmaSettingItem& rowNamed(const QString& Name)
{
    for (const TPragmaSettingItem& it : page().Values)
        if (it.sName == Name) return it;
    static TPragmaSettingItem none;
    ADD_FAILURE() << Name.toStdString();
    return none;
}
}  // namespace

TEST(PragmaRules, TableGivesValueRowsAndSideButtons)
{
    EXPECT_EQ(PragmaTable().size(), 52);
    EXPECT_EQ(page().Values.size(), 35);
    EXPECT_EQ(page().Sides.size(), 17);
    int buttons = 0;
    for (const TPragmaSideGroup& g : page().Sides) buttons += int(g.Buttons.size());
    EXPECT_EQ(buttons, 23);
    const TPragmaSettingItem& bt = rowNamed("busy_timeout");
    EXPECT_EQ(bt.sTitle, "Busy Timeout");
    EXPECT_EQ(bt.sUnits, "ms");
    EXPECT_EQ(bt.sParamTempl, " = x");
    EXPECT_EQ(bt.iKind, 1);
    EXPECT_EQ(bt.Options.size(), 11);
    // The leading empty option is counted in the 11 above.
    EXPECT_EQ(bt.Options.first(), "");
    EXPECT_EQ(bt.sLink, "https://doc.example/pragma.html#pragma_busy_timeout");
    EXPECT_EQ(rowNamed("page_size").sParamTempl, " = x; VACUUM");
    EXPECT_EQ(rowNamed("journal_size_limit").Options.size(), 17);
    EXPECT_EQ(rowNamed("soft_heap_limit").Options.last(), "268435456 - 256MB");
    EXPECT_EQ(rowNamed("threads").iDefOpt, 4);
    EXPECT_EQ(rowNamed("application_id").iMax, 4294967295LL);
    EXPECT_EQ(rowNamed("cache_size").iMin, -1024000);
    // row indexes follow the value rows
    for (int i = 0; i < page().Values.size(); ++i) EXPECT_EQ(page().Values[i].iIdx, i);

    const TPragmaSideGroup* fkc = nullptr;
    for (const TPragmaSideGroup& g : page().Sides)
        if (g.Title == "Foreign Key Check") fkc = &g;
    // The two fatal checks stop the test before a null group is dereferenced or a missing button
    // is indexed.
    ASSERT_TRUE(fkc);
    ASSERT_EQ(fkc->Buttons.size(), 2);
    EXPECT_EQ(fkc->Buttons[0].Hint, "PRAGMA foreign_key_check;");
    EXPECT_EQ(fkc->Buttons[1].Hint, "PRAGMA foreign_key_check(TABLE);");
    EXPECT_EQ(fkc->Buttons[1].Caption, "Foreign Key Check (TABLE)");
    EXPECT_EQ(fkc->Link, "https://doc.example/pragma.html#pragma_foreign_key_check");
    // a template without x keeps its option out
    EXPECT_EQ(page().Sides.first().Buttons.first().Hint, "PRAGMA collation_list;");
}

TEST(PragmaRules, ValueSelectsItsItem)
{
    struct Case {
        const char* name;
        const char* value;
        const char* shown;  // nullptr: nothing selected
        // Whether the value had to be appended to the box's items because none of them matched.
        bool added;
    };
    // A value matches an item by its whole text or by the part before " - ", ignoring case: "wal"
    // finds "WAL" and "4096" finds "4096 - 4KB". The match is never on a mere prefix, so "100" is
    // added to cache_size although "1000" is there. An unmatched value is appended on some rows,
    // as 2000 on cache_spill, while 7 on auto_vacuum leaves the box with nothing selected.
    const Case cases[] = {
        {"journal_mode", "wal", "WAL", false},
        {"journal_mode", "delete", "Delete", false},
        {"foreign_keys", "1", "1 - On", false},
        {"foreign_keys", "", "0 - Off", false},
        {"page_size", "4096", "4096 - 4KB", false},
        {"page_size", "512", "512", false},
        {"encoding", "UTF-8", "UTF-8", false},
        {"encoding", "UTF-16le", "UTF-16le", false},
        {"locking_mode", "normal", "Normal - Unlocked", false},
        {"auto_vacuum", "7", nullptr, false},
        {"cache_spill", "2000", "2000", true},
        {"cache_spill", "1", "1 - On", false},
        {"mmap_size", "0", "0", true},
        {"busy_timeout", "0", "0", true},
        {"busy_timeout", "20", "20", false},
        {"cache_size", "100", "100", true},
        {"cache_size", "1000", "1000", false},
        {"cache_size", "-2000", "-2000", true},
        {"journal_size_limit", "-1", "-1 - Unlimited", false},
        {"threads", "0", "0 - Off", false},
        {"wal_autocheckpoint", "1000", "1000", false},
    };
    for (const Case& c : cases) {
        const TPragmaSettingItem& it = rowNamed(c.name);
        // The box starts from the row's own options with nothing selected, so a longer list
        // afterwards can only come from ShowPragmaValue.
        TPragmaBox box{it.Options, -1};
        ShowPragmaValue(int(it.iKind), c.value, box);
        const std::string what = std::string(c.name) + "=" + c.value;
        EXPECT_EQ(box.Text(), c.shown ? QString::fromLatin1(c.shown) : QString()) << what;
        EXPECT_EQ(box.Items.size() > it.Options.size(), c.added) << what;
        // An empty text could also mean that an empty option is selected, so the index is checked
        // as well.
        if (!c.shown) {
            EXPECT_EQ(box.Index, -1) << what;
        }
    }
    // A copy, so that setting the current value does not touch the shared page.
    TPragmaSettingItem it = rowNamed("journal_mode");
    it.sVal = "WAL";
    // The comparison ignores case, because SQLite answers "wal" where the box says "WAL". Without
    // that, an untouched row would count as changed.
    EXPECT_FALSE(PragmaChanged(it, "wal"));
    EXPECT_TRUE(PragmaChanged(it, "Delete"));
}

TEST(PragmaRules, ShownAndSentStatements)
{
    struct Case {
        const char* name;
        const char* box;
        const char* shown;
        // The part of the shown text that SelStart and SelLength mark, which is the value alone.
        const char* selected;
        const char* sent;
    };
    // The box text is split at " - ": "-1 - Unlimited" gives the value -1 and the note Unlimited.
    // The shown statement carries the unit and the note in a trailing comment, and the sent one
    // leaves both out. A bare word such as WAL gets quotes that stay outside the selection, but
    // quotes or brackets already typed are part of the value and are selected with it.
    const Case cases[] = {
        {"journal_size_limit", "-1 - Unlimited", "PRAGMA journal_size_limit = -1;   --  (Bytes)  Unlimited", "-1",
         "PRAGMA journal_size_limit = -1;"},
        {"page_size", "4096 - 4KB", "PRAGMA page_size = 4096; VACUUM;   --  (Bytes)  4KB", "4096",
         "PRAGMA page_size = 4096; VACUUM;"},
        {"journal_mode", "WAL", "PRAGMA journal_mode = 'WAL';", "WAL", "PRAGMA journal_mode = 'WAL';"},
        {"synchronous", "1 - Normal", "PRAGMA synchronous = 1;   --  Normal", "1", "PRAGMA synchronous = 1;"},
        {"incremental_vacuum", "512", "PRAGMA incremental_vacuum(512);   --  (Pages)", "512",
         "PRAGMA incremental_vacuum(512);"},
        // one quoted string or name stands as written
        {"journal_mode", "[wal]", "PRAGMA journal_mode = [wal];", "[wal]", "PRAGMA journal_mode = [wal];"},
        {"journal_mode", "'it''s'", "PRAGMA journal_mode = 'it''s';", "'it''s'", "PRAGMA journal_mode = 'it''s';"},
        {"cache_size", "+200", "PRAGMA cache_size = +200;   --  (Pages)", "+200", "PRAGMA cache_size = +200;"},
    };
    for (const Case& c : cases) {
        const TPragmaSettingItem& it = rowNamed(c.name);
        const TPragmaEditorText t = PragmaSetSQL(it, c.box);
        EXPECT_EQ(t.Text, c.shown) << c.name;
        EXPECT_EQ(t.Text.mid(t.SelStart, t.SelLength), c.selected) << c.name;
        EXPECT_EQ(PragmaUpdateStatement(it, c.box), c.sent) << c.name;
    }
    // anything but one literal builds no statement
    const TPragmaSettingItem& id = rowNamed("application_id");
    for (const char* box : {"'1'; DROP TABLE InvoiceLine; --", "1; VACUUM", "it's", "1 2", "'open", "x'00'",
                            "1 -- note", "/* c */ 1", "(1)", "- 1", "\"a\" \"b\""}) {
        QString literal;
        EXPECT_FALSE(PragmaLiteral(box, literal)) << box;
        EXPECT_EQ(PragmaSetSQL(id, box).Text, "") << box;
        EXPECT_EQ(PragmaUpdateStatement(id, box), "") << box;
        EXPECT_EQ(PragmaValueError(id, box), QString("Error: Not a single value for pragma application_id: ") + box);
    }
    // an empty box is named as such
    for (const char* box : {"", "   "}) {
        EXPECT_EQ(PragmaUpdateStatement(id, box), "") << box;
        EXPECT_EQ(PragmaValueError(id, box), "Error: Not a single value for pragma application_id: the box is empty");
    }
    EXPECT_EQ(PragmaValueError(id, "7 - seven"), "");
    EXPECT_EQ(PragmaUpdateSuccess({"journal_mode"}), "Success updating pragma journal_mode.");
    EXPECT_EQ(PragmaUpdateSuccess({"journal_mode", "synchronous"}), "Success updating 2 pragmas.");
}

// Box texts that hide a second line after the value: every line break and control character
// refuses the box, so nothing after it reaches SQL.
const QStringList& brokenBoxes()
{
    // "5\t" has nothing after the tab, which shows that the control character alone refuses the
    // box and is not trimmed away. The NUL is joined on as a QChar so that the text behind it
    // stays part of the string.
    static const QStringList boxes = {
        QStringLiteral("5 - On\nDROP TABLE victim"),
        QStringLiteral("7 - x\nDELETE FROM victim; --"),
        QStringLiteral("5 - On\rDELETE FROM victim"),
        QStringLiteral("5 - On\r\nDELETE FROM victim"),
        QStringLiteral("5 - On\vDELETE FROM victim"),
        QStringLiteral("5 - On\fDELETE FROM victim"),
        QString::fromUtf16(u"5 - On\u0085DELETE FROM victim"),
        QString::fromUtf16(u"5 - On\u2028DELETE FROM victim"),
        QString::fromUtf16(u"5 - On\u2029DELETE FROM victim"),
        QStringLiteral("5 - On\tDELETE FROM victim"),
        QStringLiteral("5\t"),
        QStringLiteral("5 - On") + QChar(0) + QStringLiteral("DELETE FROM victim"),
    };
    return boxes;
}

TEST(PragmaRules, LineBreakInBoxReachesNoSQL)
{
    auto db = OpenNewDB("pragma_lines");
    RawExec(*db, "CREATE TABLE victim(x); INSERT INTO victim VALUES (1), (2), (3);");
    // The count is read once up front and compared as text after the boxes have been tried, so a
    // row deleted by any of them shows up.
    const QString victims = CSV(*db, "SELECT count(*) FROM victim");
    for (const char* name : {"user_version", "application_id", "busy_timeout"}) {
        const TPragmaSettingItem& it = rowNamed(name);
        QString before;
        ASSERT_TRUE(ReadPragmaValue(*db, name, before));
        for (const QString& box : brokenBoxes()) {
            const TPragmaEditorText t = PragmaSetSQL(it, box);
            EXPECT_EQ(t.Text, "") << name << " " << box.toStdString();
            if (!t.Text.isEmpty()) db->ExecuteList(t.Text);
            EXPECT_EQ(PragmaUpdateStatement(it, box), "") << name;
            // named by the text before its first break
            const QString first = box.startsWith("7") ? "7 - x" : box.startsWith("5\t") ? "5" : "5 - On";
            // The error quotes only the text before the break and marks the rest with " ...", so
            // the message itself stays on one line.
            EXPECT_EQ(PragmaValueError(it, box),
                      QString("Error: Not a single value for pragma ") + name + ": " + first + QStringLiteral(" ..."));
            QString after;
            ASSERT_TRUE(ReadPragmaValue(*db, name, after));
            EXPECT_EQ(after, before) << name;
        }
        EXPECT_EQ(CSV(*db, "SELECT count(*) FROM victim"), victims) << name;
        // the same value on one line is set, its comment kept
        const TPragmaEditorText t = PragmaSetSQL(it, "5 - On");
        // The counterpart to the refusals: the same value and note without a break are accepted
        // and executed, so it was the break that refused the boxes above and not the note.
        EXPECT_TRUE(t.Text.endsWith("  On")) << t.Text.toStdString();
        ASSERT_TRUE(db->ExecuteList(t.Text)) << db->LastError().toStdString();
        QString set;
        ASSERT_TRUE(ReadPragmaValue(*db, name, set));
        EXPECT_EQ(set, "5") << name;
    }
    EXPECT_EQ(CSV(*db, "SELECT count(*) FROM victim"), victims);
}

TEST(PragmaRules, KeptValuesAndTheirReasons)
{
    struct Case {
        const char* sent;
        const char* before;
        const char* after;
        bool kept;
    };
    const Case cases[] = {
        {"'WAL'", "delete", "delete", true}, {"'WAL'", "delete", "wal", false}, {"4096", "1024", "1024", true},
        {"1", "0", "1", false},              {"+8", "4", "8", false},           {"'it''s'", "a", "it's", false},
        {"64", "4", "8", false},   // another value than either: SQLite took it, limited
    };
    for (const Case& c : cases) EXPECT_EQ(PragmaKept(c.sent, c.before, c.after), c.kept) << c.sent << " " << c.after;
    TPragmaSetState s;
    EXPECT_EQ(PragmaKeptReason("journal_mode", s), "SQLite kept the old value");
    // The state is built up step by step, so the order of these checks matters. An open
    // transaction explains an unchanged journal_mode but not an unchanged page_size, which gets
    // its own reason only once WalMode is set too.
    s.InTransaction = true;
    EXPECT_EQ(PragmaKeptText("journal_mode", "delete", s),
              "journal_mode is still delete: it cannot change inside a transaction");
    EXPECT_EQ(PragmaKeptReason("page_size", s), "SQLite kept the old value");
    s.WalMode = true;
    EXPECT_EQ(PragmaKeptReason("page_size", s), "it cannot change while the journal mode is WAL");
}

// A number row takes a whole number in the range SQLite keeps for it, in any form SQLite reads as
// that number; every other value is refused, and SQLite would indeed have stored something else.
TEST(PragmaRules, NumberRowsTakeOnlyWhatSQLiteKeeps)
{
    for (const TPragmaSettingItem& it : page().Values) {
        TPragmaRange r;
        // The kind alone does not decide it: soft_heap_limit has a range without being of kind 1.
        // Rows that have none, such as journal_mode, skip the number check.
        EXPECT_EQ(PragmaNumberRange(it.sName, r), it.iKind == 1 || it.sName == "soft_heap_limit") << it.sName.toStdString();
    }
    auto db = OpenNewDB("pragma_numbers");
    const TPragmaSettingItem& id = rowNamed("application_id");
    struct Case {
        const char* box;
        const char* stored;   // what SQLite reads back; nullptr: refused
    };
    // The bounds are those of a signed 32-bit number: 0x7fffffff is 2147483647 and passes,
    // 0x80000000 is one more and is refused. Leading zeros in hex do not count towards the size.
    // Quotes matter: +0x10 is read as 16, but '+0x10' is refused, and a quoted number may have a
    // blank after it but not before it.
    const Case cases[] = {
        {"9", "9"},           {"+9", "9"},          {"-9", "-9"},         {"'9'", "9"},
        {"0x7fffffff", "2147483647"},               {"-2147483648 - least", "-2147483648"},
        {"0x80000000", nullptr},                    {"-0x10", nullptr},   {"1.5", nullptr},
        {"0xFFFFFFFFFFFFFFFF", nullptr},            {"0xFFFFFFFF80000000", nullptr},
        {"0x00000000ffffffff", nullptr},            {"0x7FFFFFFF0", nullptr},
        {"0X1F", "31"},       {"+0x10", "16"},      {"'0x10'", "16"},     {"'+0x10'", nullptr},
        {"0x000000000000000000007fffffff", "2147483647"},                 {"' 9'", nullptr},
        {"'9 '", "9"},
        {"1e3", nullptr},     {"abc", nullptr},     {"'- 5'", nullptr},   {"2147483648", nullptr},
        {"123456789012345678901234567890", nullptr}, {"0x10000000000000000", nullptr},
    };
    for (const Case& c : cases) {
        const QString e = PragmaSetError(id, c.box);
        QString literal;
        ASSERT_TRUE(PragmaLiteral(c.box, literal)) << c.box;
        // Every case starts from 1, so a value stored by the case before cannot pass for this
        // one's result.
        ASSERT_TRUE(db->Execute("PRAGMA application_id = 1;"));
        // The statement succeeds for the refused values too. SQLite reports no error and stores
        // some other number, which is why the rule has to catch them before anything is sent.
        ASSERT_TRUE(db->Execute("PRAGMA application_id = " + literal + ";")) << c.box;
        QString read;
        ASSERT_TRUE(ReadPragmaValue(*db, "application_id", read));
        if (c.stored) {
            EXPECT_EQ(e, "") << c.box;
            EXPECT_EQ(read, c.stored) << c.box;
        } else {
            EXPECT_EQ(e, "Error: pragma application_id takes a whole number from -2147483648 to 2147483647, not " +
                             literal);
            EXPECT_NE(read, QString(c.box).remove('\'')) << c.box;
        }
    }
    // As a 64-bit number this hex text is -2147483648, which lies within the bounds, but the row
    // is read as 32 bits and so must refuse it.
    EXPECT_EQ(PragmaSetError(rowNamed("user_version"), "0xFFFFFFFF80000000"),
              "Error: pragma user_version takes a whole number from -2147483648 to 2147483647, not 0xFFFFFFFF80000000");
    EXPECT_EQ(PragmaSetError(rowNamed("max_page_count"), "0"),
              "Error: pragma max_page_count takes a whole number from 1 to 4294967294, not 0");
    // The single-value check comes before the range check, so the user is told about the malformed
    // text and not about a number range.
    EXPECT_EQ(PragmaSetError(rowNamed("busy_timeout"), "'x'; --"),
              "Error: Not a single value for pragma busy_timeout: 'x'; --");
    EXPECT_EQ(PragmaSetError(rowNamed("journal_mode"), "WAL"), "");

    // after a set: kept, taken, or another value SQLite took in its place
    TPragmaSetState s;
    struct Miss {
        const char *name, *sent, *before, *after, *said;
    };
    // An empty message means the set did what was asked, even if SQLite words the value
    // differently: 0x10 reads back as 16, sixteen hex F digits as -1 on a 64-bit row, and
    // cache_spill switched on with 1 as 483. Otherwise the message tells an unchanged value from a
    // different one taken in its place.
    const Miss misses[] = {
        {"threads", "64", "4", "8", "SQLite took 8 for threads in place of 64"},
        {"mmap_size", "4294967296", "0", "2147418112", "SQLite took 2147418112 for mmap_size in place of 4294967296"},
        {"journal_mode", "'WAL'", "delete", "delete", "journal_mode is still delete: SQLite kept the old value"},
        {"encoding", "'UTF-16'", "UTF-8", "UTF-16le", ""},   // the same setting in SQLite's words
        {"cache_spill", "1", "0", "483", ""},
        {"mmap_size", "0x10", "0", "16", ""},
        {"user_version", "+0x10", "0", "16", ""},
        {"journal_size_limit", "0xFFFFFFFFFFFFFFFF", "0", "-1", ""},
        {"user_version", "+5", "0", "5", ""},
        {"journal_size_limit", "9223372036854775807", "-1", "9223372036854775807", ""},
    };
    for (const Miss& m : misses) EXPECT_EQ(PragmaSetMiss(m.name, m.sent, m.before, m.after, s), m.said) << m.sent;
}

// Every spelling of a number on every number row: the row takes it exactly when SQLite reads it
// as that number. SQLite reads some rows as 32 bits, the rest as 64 (some of them only when the
// whole text is a number), and a sign before 0x, or blanks before a quoted number, as 0 or not
// at all. The numbers tried are kept as they are by every row that takes them.
TEST(PragmaRules, NumberRowsReadEverySpellingAsSQLiteDoes)
{
    auto db = OpenNewDB("pragma_spellings");
    struct Spelling {
        const char* box;
        // The number the spelling stands for as a signed 64-bit value, whether or not a given row
        // can read it that way.
        qint64 means;
    };
    const Spelling spellings[] = {
        {"3", 3},           {"+3", 3},          {"0x3", 3},          {"0X3", 3},         {"0x00000003", 3},
        {"0x000000000000000000003", 3},         {"'3'", 3},          {"'+3'", 3},        {"' 3'", 3},
        {"'3 '", 3},        {"'0x3'", 3},       {"\"0X3\"", 3},      {"'0x3 '", 3},      {"' 0x3'", 3},
        {"'+0x3'", 3},      {"+0x3", 3},        {"-3", -3},          {"'-3'", -3},       {"-0x3", -3},
        {"'-0x3'", -3},     {"0x0", 0},         {"-0x0", 0},         {"' 0x0'", 0},      {"'+0x0'", 0},
        {"0xFFFFFFFFFFFFFFFF", -1},             {"0xffffffffffffffff", -1},              {"-0x1", -1},
        {"0xFFFFFFFF80000000", -2147483648LL},  {"0x0000000000000000FFFFFFFF80000000", -2147483648LL},
    };
    for (const TPragmaSettingItem& it : page().Values) {
        TPragmaRange range;
        // incremental_vacuum reads as user_version does, and answers no value to compare
        if (!PragmaNumberRange(it.sName, range) || !PragmaReadable(it)) continue;
        for (const Spelling& s : spellings) {
            SCOPED_TRACE(it.sName.toStdString() + " = " + s.box);
            QString literal;
            ASSERT_TRUE(PragmaLiteral(s.box, literal));
            // 2 is not the meaning of any spelling in the list, so a set that SQLite ignores reads
            // back as 2 and cannot be mistaken for success.
            ASSERT_TRUE(db->Execute("PRAGMA " + it.sName + " = 2;"));
            ASSERT_TRUE(db->Execute("PRAGMA " + it.sName + " = " + literal + ";"));
            QString read;
            ASSERT_TRUE(ReadPragmaValue(*db, it.sName, read));
            EXPECT_EQ(PragmaSetError(it, s.box).isEmpty(), read == QString::number(s.means))
                << "SQLite read " << read.toStdString();
        }
    }
}

TEST(PragmaRules, SideButtonArguments)
{
    struct Case {
        const char* hint;
        const char* table;
        const char* index;
        const char* text;
        const char* selected;
    };
    // The chosen name replaces the placeholder in double quotes, with any quote inside it doubled:
    // a"b becomes "a""b". With no index chosen, the word Index stands in unquoted and selected,
    // ready to be typed over. A hint without a placeholder ignores the table and selects nothing.
    const Case cases[] = {
        {"PRAGMA index_info(INDEX);", "t", "", "PRAGMA index_info(Index);", "Index"},
        {"PRAGMA index_info(INDEX);", "t", "ix a", "PRAGMA index_info(\"ix a\");", "\"ix a\""},
        {"PRAGMA table_info(TABLE);", "my table", "", "PRAGMA table_info(\"my table\");", "\"my table\""},
        {"PRAGMA table_info(TABLE);", "a\"b", "", "PRAGMA table_info(\"a\"\"b\");", "\"a\"\"b\""},
        {"PRAGMA foreign_key_check;", "t", "", "PRAGMA foreign_key_check;", ""},
    };
    for (const Case& c : cases) {
        const TPragmaEditorText t = PragmaSideText(c.hint, c.table, c.index, QString());
        EXPECT_EQ(t.Text, c.text) << c.hint;
        EXPECT_EQ(t.Text.mid(t.SelStart, t.SelLength), c.selected) << c.hint;
    }
    const TPragmaEditorText t = PragmaSideText("PRAGMA foreign_key_check;", "t", "", "");
    // With nothing to select, the position is just before the closing semicolon: 24 in this text
    // of 25 characters.
    EXPECT_EQ(t.SelStart, t.Text.size() - 1);
}

TEST(PragmaRules, ReadingLeavesTheFreelist)
{
    auto db = OpenNewDB("pragma_freelist");
    // With 1024-byte pages two 900-byte rows cannot share a page, so 250 rows fill at least 250
    // pages, and the delete frees them. The auto_vacuum mode 2 is incremental, which leaves freed
    // pages on the freelist until incremental_vacuum runs; full mode would drop them at commit.
    RawExec(*db, "PRAGMA page_size=1024; PRAGMA auto_vacuum=2; VACUUM; CREATE TABLE t(x);"
                 "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i<250)"
                 " INSERT INTO t SELECT zeroblob(900) FROM c; DELETE FROM t;");
    QString before;
    ASSERT_TRUE(ReadPragmaValue(*db, "freelist_count", before));
    // Makes sure there is a freelist to lose, as the comparison at the end would prove nothing
    // with an empty one.
    EXPECT_GE(before.toInt(), 250);
    for (const TPragmaSettingItem& it : page().Values) {
        QString v;
        if (PragmaReadable(it)) ReadPragmaValue(*db, it.sName, v);
    }
    QString after;
    ASSERT_TRUE(ReadPragmaValue(*db, "freelist_count", after));
    EXPECT_EQ(after, before);
    EXPECT_FALSE(PragmaReadable(rowNamed("incremental_vacuum")));
    QString v;
    EXPECT_FALSE(ReadPragmaValue(*db, "no such(", v));
}
