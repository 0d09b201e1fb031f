/*
 * Checks the in-memory log that collects failed queries, the SQLite library's own messages and
 * entries added directly. Each test sets a level with LogLevelScope, causes entries, then takes
 * the lines with TakeLog, which also empties the log for the next step. A line is a 26-character
 * time stamp, a padded label and the text, which is why many checks compare from position 26.
 */
#include "SQLiteTestUtil.h"
#include <QRegularExpression>

namespace {
// Other tests open the library directly; its log must be configured before any of them runs.
class LibrarySetUpFirst : public ::testing::Environment {
public:
    void SetUp() override { SQLite3LibrarySetUp(); }
};
// Initialised before main runs, so the environment is registered before any test starts.
// GoogleTest takes ownership of the object and deletes it.
const ::testing::Environment* const kLibrarySetUpFirst = ::testing::AddGlobalTestEnvironment(new LibrarySetUpFirst);
}  // namespace

// Level 1 records the error, and level 2 puts the statement in front of it. Levels 0, 3 and -1
// record nothing for a failed query.
TEST(SQLiteLog, FailedQueryLinesPerLevel)
{
    auto db = OpenNewDB();
    struct Case { int level; QStringList lines; };
    const Case cases[] = {
        {0, {}},
        {1, {"INTERFACE   : DB Error: no such table: nope"}},
        {2, {"QUERY       : Failed Query: SELECT * FROM nope", "INTERFACE   : DB Error: no such table: nope"}},
        {3, {}},
        {-1, {}},
    };
    for (const Case& c : cases) {
        LogLevelScope scope(c.level);
        bool ok = true;
        CSV(*db, "SELECT * FROM nope", &ok);
        EXPECT_FALSE(ok);
        const QStringList log = TakeLog();
        // ASSERT, because the loop below indexes both lists with the same i.
        ASSERT_EQ(log.size(), c.lines.size()) << "level " << c.level << ": " << log.join("|").toStdString();
        for (int i = 0; i < log.size(); ++i)
            EXPECT_EQ(log[i].mid(26), c.lines[i]) << "level " << c.level;
    }
}

// Level 0 still keeps what the library reports, although it drops the lines for failed queries.
// Level 3 drops both.
TEST(SQLiteLog, LibraryMessagesKeptAtLevelsZeroToTwo)
{
    OpenNewDB();   // the library is set up by the first open
    for (int level : {0, 1, 2, 3}) {
        LogLevelScope scope(level);
        sqlite3_log(284, "x");
        const QStringList log = TakeLog();
        if (level == 3) {
            EXPECT_TRUE(log.isEmpty());
            continue;
        }
        ASSERT_EQ(log.size(), 1) << "level " << level;
        EXPECT_EQ(log[0].mid(26), "ERROR (284) : x") << "level " << level;
    }
}

TEST(SQLiteLog, LibraryRepeatsOfFailedStatementsLeftOut)
{
    auto db = OpenNewDB();
    RawExec(*db, "CREATE TABLE t(a NOT NULL)");
    // At level 0 the connection's own lines are not recorded but the library's are, so an empty
    // log proves that the library's repeat was left out.
    LogLevelScope scope(0);
    // parse error, step error, constraint abort: the connection reports each itself
    for (const char* sql : {"SELECT decode('x','pw') FROM nope", "SELECT abs(-9223372036854775808)",
                            "INSERT INTO t VALUES(NULL)"}) {
        // ok starts true so the helper has to clear it. The abs statement fails only when run:
        // 9223372036854775808 is one more than a signed 64-bit integer can hold.
        bool ok = true;
        CSV(*db, sql, &ok);
        EXPECT_FALSE(ok) << sql;
        EXPECT_TRUE(TakeLog().isEmpty()) << sql;
    }
}

TEST(SQLiteLog, LineShapeAndLabels)
{
    LogLevelScope scope(2);
    AddLogEntry("q", 0, SQLiteLogQuery);
    LogApplicationMsg("app");
    AddLogEntry("s", 0, SQLiteLogSystem);
    // A kind without a label of its own is still logged, as UNKNOWN.
    AddLogEntry("u", 0, 9);
    const QStringList log = TakeLog();
    ASSERT_EQ(log.size(), 4);
    // 1 + 10 + 1 + 12 + 1 characters from bracket to bracket and a blank make the 26 that the
    // other checks skip.
    static const QRegularExpression stamp(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] )");
    for (const QString& l : log) EXPECT_TRUE(stamp.match(l).hasMatch()) << l.toStdString();
    EXPECT_EQ(log[0].mid(26), "QUERY       : q");
    EXPECT_EQ(log[1].mid(26), "APPLICATION : app");
    EXPECT_EQ(log[2].mid(26), "SYSTEM      : s");
    EXPECT_EQ(log[3].mid(26), "UNKNOWN     : u");
}

TEST(SQLiteLog, CapAndQueryCut)
{
    LogLevelScope scope(2);
    for (int i = 1; i <= 1030; ++i) LogApplicationMsg(QString::number(i));
    QStringList log = TakeLog();
    // The log keeps the newest 1024 entries: of 1030, the first 6 are dropped, so the oldest one
    // left is 7.
    ASSERT_EQ(log.size(), 1024);
    EXPECT_EQ(LogText(log.first()), "7");
    EXPECT_EQ(LogText(log.last()), "1030");

    // 200 characters is the longest query text kept whole. One more and it becomes 197 characters
    // plus three dots, 200 again.
    const QString q200(200, u'a'), q201(201, u'b');
    AddLogEntry(q200, 0, SQLiteLogQuery);
    AddLogEntry(q201, 0, SQLiteLogQuery);
    AddLogEntry(q201, 0, SQLiteLogApplication);   // only QUERY texts are cut
    log = TakeLog();
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(LogText(log[0]), q200);
    EXPECT_EQ(LogText(log[1]), QString(197, u'b') + "...");
    EXPECT_EQ(LogText(log[2]), q201);
}

TEST(SQLiteLog, GetKeepsOrClears)
{
    LogLevelScope scope(2);
    EXPECT_FALSE(HasSQLiteLog());
    LogApplicationMsg("one");
    LogApplicationMsg("two");
    EXPECT_TRUE(HasSQLiteLog());
    TStringList lines;
    lines.Add("before");
    GetSQLiteLog(lines, false);
    // The lines are appended, so the entry already in the list stays first.
    ASSERT_EQ(lines.Count(), 3);
    EXPECT_EQ(LogText(lines[1]), "one");
    EXPECT_EQ(LogText(lines[2]), "two");
    EXPECT_TRUE(HasSQLiteLog());
    TStringList again;
    GetSQLiteLog(again, true);
    EXPECT_EQ(again.Count(), 2);
    EXPECT_FALSE(HasSQLiteLog());
    // Reading an empty log adds nothing and leaves the list at its two lines.
    GetSQLiteLog(again, true);
    EXPECT_EQ(again.Count(), 2);
}

TEST(SQLiteLog, FailedLongStatementIsCutWithoutControls)
{
    auto db = OpenNewDB();
    LogLevelScope scope(2);
    QString sql = "SELECT * FROM nope\r\nWHERE ";
    while (sql.size() < 200) sql += "x=1 AND ";
    // Exactly 200 characters, with the line break near the start so that it lies within the part
    // that is kept.
    sql = sql.left(200);
    bool ok = true;
    CSV(*db, sql, &ok);
    EXPECT_FALSE(ok);
    const QStringList log = TakeLog();
    ASSERT_EQ(log.size(), 2) << log.join("|").toStdString();
    const QString text = LogText(log[0]);
    // The statement is cut to 125 characters. With the 14-character prefix and the dots the text
    // is 142 long, so the general limit of 200 does not cut it again. CR and LF each become one
    // blank.
    QString expected = sql.left(125);
    expected.replace(u'\r', u' ').replace(u'\n', u' ');
    EXPECT_EQ(text, "Failed Query: " + expected + "...");
    for (QChar c : text) EXPECT_GE(c.unicode(), 32);
}

// Literals inside encode and decode calls must not reach the log, in whatever way the call is
// written.
TEST(SQLiteLog, EncodeDecodeLiteralsMasked)
{
    auto db = OpenNewDB();
    LogLevelScope scope(2);
    struct Case { const char* sql; const char* logged; };
    // The function name matches in any case, quoted, or with a blank or comment before the
    // bracket. A doubled quote stays within its literal, and an unclosed one hides the rest of the
    // text. A name inside a string starts no call, and an apostrophe in a comment opens no
    // literal.
    const Case cases[] = {
        {"SELECT decode('abc','secret') FROM nope", "SELECT decode('***','***') FROM nope"},
        {"SELECT ENCODE ('it''s','pw') FROM nope", "SELECT ENCODE ('***','***') FROM nope"},
        {"SELECT encode(x,'pw FROM nope", "SELECT encode(x,'***"},
        {"SELECT 'kept' FROM nope", "SELECT 'kept' FROM nope"},
        {"SELECT decode(x, \"pw\") FROM nope", "SELECT decode(x, \"***\") FROM nope"},
        {"SELECT decode /* c */ (x, \"p\"\"w\") FROM nope", "SELECT decode /* c */ (x, \"***\") FROM nope"},
        {"SELECT \"Encode\"('a', \"pw\") FROM nope", "SELECT \"***\"('***', \"***\") FROM nope"},
        {"SELECT encode(x, \"pw FROM nope", "SELECT encode(x, \"***"},
        {"SELECT decode(x, 'pw') -- it's FROM nope", "SELECT decode(x, '***') -- it's FROM nope"},
        {"SELECT 'decode(' || \"kept\" FROM nope", "SELECT 'decode(' || \"kept\" FROM nope"},
    };
    for (const Case& c : cases) {
        bool ok = true;
        CSV(*db, c.sql, &ok);
        EXPECT_FALSE(ok) << c.sql;
        const QStringList log = TakeLog();
        // Only the first line, the statement, is compared; what follows it is left open.
        ASSERT_GE(log.size(), 1) << c.sql;
        EXPECT_EQ(LogText(log[0]), QString("Failed Query: ") + c.logged) << c.sql;
    }
}
