// Schema documents: Chinook end to end, the model, the text sections, the script rebuilds, the
// HTML page and the schema check.
#include "KvdDBDocLayout.h"
#include "SQLiteTestUtil.h"
#include "DBDocTestUtil.h"

#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace KvdDBDocLayout;

namespace {
QString chinook() { return ChinookCopy(QStringLiteral("doc_chinook")); }

// A file made by running SQL on a fresh connection.
QString makeDB(const QString& Name, const char* SQL)
{
    const QString path = NewDBPath(Name);
    {
        TSQLite3Database db;
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a QString does not allow.
        EXPECT_TRUE(db.Open(path, 0, false, false, false));
        RawExec(db, SQL);
        // Closed before the path is handed out, so the document code opens a file that no other
        // connection holds.
        db.Close();
    }
    return path;
}

// The line of Lines that begins with Prefix ('' when none).
QString lineStarting(const QStringList& Lines, const QString& Prefix)
{
    // The first match wins, so a prefix must be long enough to tell its line from the earlier
    // ones. A miss gives an empty string, which then fails the caller's contains() or endsWith().
    for (const QString& l : Lines)
        if (l.startsWith(Prefix)) return l;
    return QString();
}

// Output modes used in these tests: 0 is text, 1 is the SQL script and 4 is the HTML page.
QStringList textDoc(const QString& F) { return DocLines(F, 0, GetDBDoc); }
QStringList textDocLines(const QString& F, int Mode) { return DocLines(F, Mode, GetDBDoc); }

// Runs SQL through the sqlite3 shell with -bail; the shell's error output.
QString shellRun(const QString& DB, const QByteArray& SQL)
{
    QProcess p;
    // With -bail the shell stops at the first error and exits with a code other than 0. Without
    // it, later statements would still run after a failure.
    p.start("sqlite3", {"-bail", DB});
    p.write(SQL);
    // Ends the shell's input. Without it the shell would wait for more SQL and the wait below
    // would run into its limit of 60 seconds.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) return QStringLiteral("(shell did not finish)");
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // An empty result means success with nothing on the error output, so callers compare with
    // QString(). An exit code other than 0 is put in front, which makes the result non-empty even
    // if the shell wrote nothing.
    return p.exitCode() == 0 ? err : QStringLiteral("(exit %1) ").arg(p.exitCode()) + err;
}

// A file made by the sqlite3 shell.
QString shellDB(const QString& Name, const char* SQL)
{
    const QString path = NewDBPath(Name);
    EXPECT_EQ(shellRun(path, SQL), QString());
    return path;
}

// The script of F run by the shell into an empty file rebuilds F's schema.
void expectShellRebuild(const QString& F, const QString& Name)
{
    // The script goes to the shell as bytes, just as it would be saved. The target file lies in a
    // new folder, so no table from an earlier run can hide a missing statement. The facts of the
    // source are the expected side, so nothing has to be listed per test.
    const QByteArray script = DBDocBytes(F, 1);
    const QString fresh = NewTestFolder(Name) + "/fresh.db";
    EXPECT_EQ(shellRun(fresh, script), QString()) << script.toStdString();
    EXPECT_EQ(SchemaFacts(fresh), SchemaFacts(F));
}
}  // namespace

TEST(DBDocChinook, TextDocumentation)
{
    const QStringList l = textDoc(chinook());
    // Fatal, because the lines below are read by index.
    ASSERT_GE(l.size(), 4);
    EXPECT_EQ(l[0], "Database:    Chinook_Sqlite");
    EXPECT_EQ(l[1], "Data Tables: 11");
    EXPECT_EQ(l[2], " No.                        Schema Table Name  Primary Key          Columns  Keys  Indices  Triggers  RowID");
    EXPECT_EQ(l[4], "   1                                    Album  AlbumId                   3      2       1              Yes");
    // Numbers are grouped by thousands with a blank, and the version number is treated alike:
    // 3045001 prints as 3 045 001 and stands for SQLite 3.45.1. The file size is 246 pages of 4096
    // bytes, 1007616.
    for (const char* p : {"           Page Size  :  4 096 b", "           File Size  :  1 007 616 b",
                          "      SQLite Version  :  3 045 001", "       Text Encoding  :  UTF-8"})
        EXPECT_TRUE(l.contains(QString::fromLatin1(p))) << p;
    // Matches a whole line, so the table's section is found and not its row in the list at the
    // top.
    const qsizetype album = l.indexOf("Table:        Album");
    ASSERT_GT(album, 0);
    // Enough lines to hold the whole Album section; the checks below stay inside it, so a like
    // line of another table cannot satisfy them.
    const QStringList sec = l.mid(album, 22);
    EXPECT_EQ(sec[1], "Primary Key:  AlbumId");
    const QStringList want = {"       References 2 Database Objects:", "       Used in a Foreign Key constraint",
                              "       Used in Index: IFK_AlbumArtistId", "  2 Table Constraints:",
                              "    Primary Key \"PK_Album\" on (AlbumId)",
                              "    Foreign Key on (ArtistId) referencing table \"Artist\"", "  1 Table Index:",
                              "    Index \"IFK_AlbumArtistId\" on (ArtistId)"};
    qsizetype at = 0;
    // Each search starts where the last one ended, so the lines must come in this order, with
    // others allowed between them.
    for (const QString& w : want) {
        at = sec.indexOf(w, at);
        EXPECT_GE(at, 0) << w.toStdString();
        // A miss gives -1, which the next indexOf() would count from the end of the list. Starting
        // again at 0 lets the remaining lines report for themselves.
        if (at < 0) at = 0;
    }
    // the key position column and the documented column line
    EXPECT_EQ(sec[4], "     1                        AlbumId  INTEGER" + QString(19, ' ') + "NO            1" + QString(63, ' '));
    EXPECT_EQ(sec[6], "       Used in a Primary Key constraint  [ PK_Album ]");
}

TEST(DBDocChinook, PrototypesAndCheck)
{
    const QString f = chinook();
    // A table is listed once with names only and once with the declared type and, in brackets, its
    // affinity. A star marks a key column, so both columns of PlaylistTrack have one.
    const QStringList p = DocLines(f, 0, GetPrototypes);
    for (const char* w : {"    Album (AlbumId*,  Title,  ArtistId)",
                          "    Album (AlbumId* : INTEGER [INTEGER],  Title : NVARCHAR(160) [TEXT],  ArtistId : INTEGER [INTEGER])",
                          "    PlaylistTrack (PlaylistId*,  TrackId*)"})
        EXPECT_TRUE(p.contains(QString::fromLatin1(w))) << w;
    // The comma inside NUMERIC(10,2) belongs to the type and must not split the column.
    EXPECT_TRUE(p.join('\n').contains("UnitPrice : NUMERIC(10,2) [NUMERIC]"));

    const QStringList c = DocLines(f, 0, GetDBCheck);
    ASSERT_GT(c.size(), 10);
    EXPECT_EQ(c[0], "Checking Database Chinook_Sqlite with 11 tables...");
    const qsizetype h = c.indexOf("Checking 11 Tables");
    ASSERT_GT(h, 0);
    // The underline is as long as the heading above it: "Checking 11 Tables" has 18 characters.
    EXPECT_EQ(c[h + 1], QString(18, u'-'));
    // The check counts keys and indices together. Album has 2 keys and 1 index in the text
    // document, which makes 3 here.
    const qsizetype a = c.indexOf("    Checking Table \"Album\" with 3 columns, 3 Indices and 0 triggers...");
    ASSERT_GT(a, 0);
    EXPECT_EQ(c[a + 1], "        WARNING:  Column \"Title\" has a declared SQL type \"NVARCHAR(160)\" that is not used by "
                        "SQLite - it will have TEXT affinity.");
    // Counts of one are spelled out, larger ones are digits, as in the last line of the document.
    EXPECT_EQ(c[a + 2], "        Found one warning in Table Album.");
    EXPECT_EQ(c.last(), "Found 37 warnings in 11 tables.");
    // Declared types that SQLite does not use itself are warnings, so a sound schema such as this
    // one ends without any error.
    EXPECT_FALSE(c.join('\n').contains("ERROR"));
}

TEST(DBDocChinook, ScriptRebuildsTheSchema)
{
    const QString f = chinook();
    const QByteArray script = DBDocBytes(f, 1);
    // The script's own lines end in CR LF. Splitting there leaves a single LF inside a stored
    // statement alone.
    const QStringList l = QString::fromUtf8(script).split("\r\n");
    const QStringList pragmas = l.filter(QRegularExpression("^PRAGMA "));
    ASSERT_GE(pragmas.size(), 12);
    // These come first for a reason: SQLite takes a new page size or auto_vacuum setting for a
    // file only while it is still empty, so after the first CREATE they would have no effect.
    EXPECT_EQ(pragmas[0], "PRAGMA page_size = 4096;");
    EXPECT_EQ(pragmas[1], "PRAGMA auto_vacuum = 0;");
    EXPECT_EQ(pragmas[2], "PRAGMA application_id = 0;");
    EXPECT_TRUE(pragmas.contains("PRAGMA encoding = 'UTF-8';"));
    EXPECT_TRUE(pragmas.contains("PRAGMA journal_mode = delete;"));
    EXPECT_EQ(pragmas.filter("secure_delete").size(), 1);

    const QString folder = NewTestFolder("doc_rebuild");
    const QString sqlFile = folder + "/script.sql", shellDB = folder + "/fresh.db";
    WriteBytes(sqlFile, script);
    QProcess p;
    // Input comes from the file, which has to be set before the process starts.
    p.setStandardInputFile(sqlFile);
    p.start("sqlite3", {shellDB});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    // The shell runs without -bail here and goes on after an error, so the empty error output is
    // what shows that each statement was accepted.
    EXPECT_EQ(p.readAllStandardError(), QByteArray());
    EXPECT_EQ(SchemaFacts(shellDB), SchemaFacts(f));

    // A second rebuild through ExecuteList: the script must also run when the program splits it
    // into statements itself, not only in the shell.
    const QString listDB = folder + "/fresh2.db";
    {
        TSQLite3Database db;
        ASSERT_TRUE(db.Open(listDB, 0, false, false, false));
        EXPECT_TRUE(db.ExecuteList(QString::fromUtf8(script))) << db.LastError().toStdString();
        db.Close();
    }
    EXPECT_EQ(SchemaFacts(listDB), SchemaFacts(f));
}

TEST(DBDocChinook, HTMLRows)
{
    const QString page = QString::fromUtf8(DBDocBytes(chinook(), 4));
    const QStringList l = page.split("\r\n");
    // These lines are compared by index, so anything added to the head of the page in front of
    // them moves them.
    EXPECT_EQ(l[0], "<!DOCTYPE HTML><head>");
    EXPECT_EQ(l[2], "  <meta http-equiv=\"Content-type\" content=\"text/html;charset=UTF-8\" />");
    EXPECT_EQ(l[3], "  <script type=\"text/javascript\" src=\"jquery.js\" ></script>");
    // The number in table-1 is the table's place in the list, and the links use it as their
    // target. The empty cell is the trigger count, left blank when it is zero.
    EXPECT_TRUE(l.contains("          <tr align=\"center\"><td>1</td><td class=\"key\" ><a "
                           "href=\"javascript:tref('table-1');\">Album</a></td><td>AlbumId</td><td>3</td><td>2</td><td>1</"
                           "td><td></td><td>Yes</td></tr>"));
    // The name inside the quotes is the link: Artist is the second table, so the key's text leads
    // to table-2.
    EXPECT_TRUE(page.contains("Foreign Key on (ArtistId) referencing table \"<a href=\"javascript:tref('table-2');\">Artist</a>\""));
    // The anchor list is shared between calls. It must be empty again once the page is done, or
    // names of this database would turn into links in the next document.
    EXPECT_EQ(DocAnchorList().Count(), 0);
}

TEST(DBDocModel, UsersFixture)
{
    const QString f = makeDB("doc_users",
                             "PRAGMA application_id = 3291;"
                             "CREATE TABLE users(id INTEGER PRIMARY KEY, name VARCHAR(40));"
                             "CREATE INDEX users_name ON users(name);"
                             "CREATE TRIGGER users_t AFTER INSERT ON users BEGIN SELECT 1; END;"
                             "CREATE VIEW v_names AS SELECT name FROM users;"
                             "INSERT INTO users(name) VALUES ('a');");
    // A view is written in another form than a table: one line with name:affinity, and no star for
    // a key.
    const QStringList p = DocLines(f, 0, GetPrototypes);
    for (const char* w : {"    users (id*,  name)", "    users (id* : INTEGER [INTEGER],  name : VARCHAR(40) [TEXT])",
                          "    v_names (name:TEXT)"})
        EXPECT_TRUE(p.contains(QString::fromLatin1(w))) << w << "\n" << p.join('\n').toStdString();
    // Application ids are shown as eight hex digits: 3291 is CDB in hex.
    EXPECT_TRUE(textDoc(f).contains("      Application ID  :  00000CDB"));

    TDBLayout L;
    LoadDBLayout(L, f);
    QStringList names;
    // The properties are name=value lines ended by CR LF. The empty part after a line end is
    // skipped, and only the text before the first = is compared, so values that depend on the
    // SQLite build do not matter here.
    for (const QString& line : L.sProps.split("\r\n", Qt::SkipEmptyParts)) names << line.section('=', 0, 0);
    EXPECT_EQ(names, QStringList({"application_id", "auto_vacuum", "automatic_index", "compile_options", "collation_list",
                                  "defer_foreign_keys", "encoding", "foreign_keys", "freelist_count", "journal_mode",
                                  "journal_size_limit", "max_page_count", "page_count", "page_size", "read_uncommitted",
                                  "recursive_triggers", "schema_version", "secure_delete", "user_version"}));
    // SQLite keeps foreign_keys per connection and not in the file, so this is the setting of the
    // connection that read the layout.
    EXPECT_TRUE(L.sProps.contains("\r\nforeign_keys=1\r\n"));
    // Only the numbers of the collations are in the property text; their names are kept in a
    // separate shared list, in upper case.
    EXPECT_TRUE(L.sProps.contains(QRegularExpression("collation_list=0,1,2")));
    EXPECT_TRUE(DocCollationList().contains("BINARY"));
    EXPECT_TRUE(DocCollationList().contains("NOCASE"));
    EXPECT_EQ(DocCollationList(), DocCollationList().toUpper());
    ClearDBLayout(L);
}

TEST(DBDocModel, ErrorDocumentsAndModes)
{
    const QString folder = NewTestFolder("doc_errors");
    const QString small = folder + "/small.db";
    // The file exists but does not begin with SQLite's file header, so it is reported as Invalid,
    // apart from a file that is Missing.
    WriteBytes(small, QByteArray(100, 'x'));
    EXPECT_EQ(textDoc(small), QStringList({"#ERROR: Database File not loaded (Invalid)"}));
    EXPECT_EQ(textDoc(folder + "/missing.db"), QStringList({"#ERROR: Database File not loaded (Missing)"}));
    const QString f = makeDB("doc_modes", "CREATE TABLE t(a);");
    // Mode 2 is no mode of the document, and the check and the prototypes take mode 0 but refuse
    // the script's mode 1. The answer is an error line in the document and not an empty one.
    EXPECT_EQ(DocLines(f, 2, GetDBDoc), QStringList({"#ERROR: Unsupported Output-Mode requested"}));
    EXPECT_EQ(DocLines(f, 1, GetDBCheck), QStringList({"#ERROR: Unsupported Output-Mode requested"}));
    EXPECT_EQ(DocLines(f, 1, GetPrototypes), QStringList({"#ERROR: Unsupported Output-Mode requested"}));
    // The last line is ended too, so a text appended to the document starts on its own line.
    EXPECT_TRUE(DBDocBytes(f, 0).endsWith("\r\n"));
}

TEST(DBDocModel, AffinityAndAnchors)
{
    // SQLite tests for INT before CHAR, so CHARINT is INTEGER. No declared type gives BLOB, and a
    // type that matches none of the rules, such as DECIMAL, falls through to NUMERIC.
    const QList<QPair<QString, QString>> cases = {{"VARCHAR(10)", "TEXT"}, {"BIGINT", "INTEGER"}, {"", "BLOB"},
                                                  {"DOUBLE", "REAL"},      {"DECIMAL", "NUMERIC"}, {"CHARINT", "INTEGER"}};
    for (const auto& c : cases) EXPECT_EQ(DeclaredTypeAffinity(c.first), c.second) << c.first.toStdString();
    // True empties the list before adding, which gives this test a known start whatever ran before
    // it.
    AddDocAnchor("XT0my_tableX", "a1", true);
    // The two names differ only in case and the underscore and are one entry: the later anchor
    // replaces the first, and the count stays 1.
    AddDocAnchor("XT0MyTableX", "a2", false);
    EXPECT_EQ(FindDocAnchor("XT0my_tableX"), "a2");
    EXPECT_EQ(DocAnchorList().Count(), 1);
    // An empty name with true only clears, which also leaves nothing behind for the tests that
    // follow.
    AddDocAnchor("", "x", true);
    EXPECT_EQ(DocAnchorList().Count(), 0);
}

// The table sections' edge cases: no key, a composite key, index and trigger references, a long trigger.
TEST(DBDocModel, TableSectionEdges)
{
    // Fourteen times 13 characters, 182 in all, are added to the condition, so the trigger's line
    // is sure to pass the width at which it is cut.
    const QString longBody = "UPDATE t SET a = a + 1 WHERE a > 0" + QString(" AND a < 1000").repeated(14) + ";";
    // constData() points into a temporary array. It stays valid because the temporary lives until
    // the whole call has ended; kept in a variable, the pointer would dangle.
    const QString f = makeDB("doc_edges", QString("CREATE TABLE nokey(a, b);"
                                                  "CREATE TABLE pair(a TEXT, b TEXT NOT NULL, PRIMARY KEY (a, b));"
                                                  "CREATE TABLE t(a INTEGER, b INTEGER, c);"
                                                  "CREATE INDEX t_ab ON t(a, b);"
                                                  "CREATE INDEX t_part ON t(b) WHERE b > 0;"
                                                  "CREATE TRIGGER t_tr AFTER UPDATE OF c ON t BEGIN SELECT c; END;"
                                                  "CREATE TRIGGER t_long AFTER INSERT ON t BEGIN " + longBody + " END;")
                                              .toUtf8()
                                              .constData());
    const QStringList l = textDoc(f);
    const QString all = l.join('\n');
    // no key: (None) in the section, an empty field in the list
    EXPECT_TRUE(l.contains("Primary Key:  (None)"));
    // The blanks are the empty key, key count, index count and trigger count; only the number of
    // columns and the RowID entry are printed.
    EXPECT_TRUE(l.contains("   1" + QString(36, ' ') + "nokey" + QString(28, ' ') + "2" + QString(29, ' ') + "Yes"));
    // composite key: positions 1 and 2
    EXPECT_TRUE(lineStarting(l, "     1                              a  TEXT").contains("Allow         1"));
    EXPECT_TRUE(lineStarting(l, "     2                              b  TEXT").contains("NO            2"));
    // one reference / several; WHERE and body references
    const qsizetype tB = l.indexOf(QRegularExpression("^     2 +b  INTEGER.*"));
    ASSERT_GT(tB, 0);
    // Index t_ab only lists b, so b is used in it. In t_part the column is also in the WHERE
    // clause, which gives the single line "Referenced in" and not two lines for one index.
    EXPECT_EQ(l[tB + 1], "       References 2 Database Objects:");
    EXPECT_EQ(l[tB + 2], "       Used in Index: t_ab");
    EXPECT_EQ(l[tB + 3], "       Referenced in Index: t_part");
    // One reference takes the singular "Object". The trigger fires on UPDATE OF c and its body
    // reads c too, and it is still counted once.
    EXPECT_TRUE(all.contains("       References 1 Database Object:\n       Used in Trigger: t_tr"));
    // the long trigger is cut and still closed
    const QString tl = lineStarting(l, "    After Insert Trigger \"t_long\"");
    // Four blanks of indent, then at most 139 characters. The lower bound below makes sure that
    // the text is cut near the limit and not much earlier.
    EXPECT_LE(tl.size(), 4 + 137 + 2);
    EXPECT_GT(tl.size(), 4 + 120);
    // The cut text ends with dots and its closing brace, so the line still reads as a whole
    // trigger.
    EXPECT_TRUE(tl.endsWith(" ... }"));
}

// The script in a fresh database, for each source.
TEST(DBDocScript, RebuildSources)
{
    struct TCase {
        const char* name;
        const char* sql;
    };
    const TCase cases[] = {
        {"autoinc", "CREATE TABLE a(id INTEGER PRIMARY KEY AUTOINCREMENT, v); INSERT INTO a(v) VALUES (1),(2);"
                    "CREATE INDEX a_v ON a(v); ANALYZE;"},
        {"fts", "CREATE VIRTUAL TABLE f USING fts5(a);"},
        {"refused", "CREATE TABLE parent(id INTEGER PRIMARY KEY);"
                    "CREATE TABLE s(k INTEGER PRIMARY KEY, p INTEGER REFERENCES parent(id)) STRICT, WITHOUT ROWID;"
                    "CREATE TABLE g(a INTEGER, b AS (a*2));"
                    "CREATE VIRTUAL TABLE ft USING fts5(x, tokenize = 'porter ascii');"},
        {"pragmas", "PRAGMA encoding = 'UTF-16le'; PRAGMA page_size = 1024; PRAGMA auto_vacuum = 1;"
                    "PRAGMA application_id = 3291; PRAGMA journal_mode = wal; CREATE TABLE p(a);"},
        {"inject", "CREATE TABLE \"x\nDROP TABLE b;--\"(a); CREATE TABLE b(a);"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString f = makeDB(QString("doc_src_") + c.name, c.sql);
        const QByteArray script = DBDocBytes(f, 1);
        const QString text = QString::fromUtf8(script);
        // Names that begin with sqlite_ are reserved, and a CREATE for one of them would fail.
        // SQLite makes these tables itself when they are needed.
        EXPECT_FALSE(text.contains("CREATE TABLE sqlite_", Qt::CaseInsensitive));
        EXPECT_FALSE(text.contains("\"sqlite_sequence\""));
        // CREATE VIRTUAL TABLE makes f_data on its own, so a second statement for it would fail
        // with a table that exists.
        EXPECT_FALSE(text.contains("f_data"));
        // The folder carries the case's name, so no case finds the tables of the one before.
        const QString fresh = NewTestFolder(QString("doc_fresh_") + c.name) + "/fresh.db";
        {
            TSQLite3Database db;
            ASSERT_TRUE(db.Open(fresh, 0, false, false, false));
            EXPECT_TRUE(db.ExecuteList(text)) << db.LastError().toStdString() << "\n" << text.toStdString();
            db.Close();
        }
        // Compared with the source file and not with a text, so the script is free in its wording
        // as long as the schema it makes is the same.
        EXPECT_EQ(SchemaFacts(fresh), SchemaFacts(f));
    }
}

// The views' texts as SQLite stores them, comments inside kept, a "--" comment at the end ended
// by ";" on the next line; the shell makes the same sqlite_schema.sql from the script.
TEST(DBDocScript, ViewsRebuildInTheShell)
{
    // Made by the shell, so the stored texts are those SQLite keeps from plain statements, with
    // their comments and line breaks.
    const QString f = shellDB("doc_views",
                              "CREATE TABLE t(id INTEGER PRIMARY KEY, a TEXT, b REAL);"
                              "CREATE VIEW v1 AS SELECT id, a FROM t WHERE b > 0;"
                              "CREATE VIEW v2 AS SELECT a FROM v1 ORDER BY a;"
                              "CREATE VIEW v3(x, y) AS SELECT id, b FROM t;\n"
                              "CREATE VIEW v4 AS\n  SELECT id, -- the key\n  a /* the text */, b\n  FROM t -- end\n;\n"
                              "CREATE TRIGGER v4_ins INSTEAD OF INSERT ON v4 BEGIN INSERT INTO t(a) VALUES (new.a); END;\n"
                              "CREATE TABLE s(k INTEGER PRIMARY KEY, v ANY) STRICT -- a tail\n;\n");
    const QString script = QString::fromUtf8(DBDocBytes(f, 1));
    EXPECT_TRUE(script.contains("CREATE VIEW v3(x, y) AS SELECT id, b FROM t;\r\n")) << script.toStdString();
    // Inside the view the line ends stay LF as stored, while the script's own are CR LF. The ;
    // stands on a line of its own because, put after "-- end", it would be part of the comment and
    // the statement would never end.
    EXPECT_TRUE(script.contains("-- SQL Create Script for Data View: v4\r\nCREATE VIEW v4 AS\n  SELECT id, -- the key\n  a "
                                "/* the text */, b\n  FROM t -- end\r\n;\r\n"))
        << script.toStdString();
    const QString rebuilt = NewTestFolder("doc_views_sql") + "/fresh.db";
    EXPECT_EQ(shellRun(rebuilt, script.toUtf8()), QString()) << script.toStdString();
    // Reads the stored statements with quote(), which puts a text with line breaks into one
    // literal that can be compared byte for byte.
    auto schemaSQL = [](const QString& F) {
        QProcess p;
        // the views, their trigger and the table kept as stored (the others the script writes anew)
        p.start("sqlite3", {"-bail", F, "SELECT type, name, quote(sql) FROM sqlite_schema WHERE type <> 'table' OR name = 's' "
                                        "ORDER BY type, name;"});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    // Guards the comparison below: if the shell failed on both files, two empty outputs would be
    // equal.
    EXPECT_TRUE(schemaSQL(f).contains("/* the text */")) << schemaSQL(f).toStdString();
    EXPECT_EQ(schemaSQL(rebuilt), schemaSQL(f));
    expectShellRebuild(f, "doc_views_fresh");
    const QString fresh = NewTestFolder("doc_views_list") + "/fresh.db";
    // The same script once more through the program's own statement splitter, which has to deal
    // with the comments inside the views as the shell does.
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(fresh, 0, false, false, false));
    EXPECT_TRUE(db.ExecuteList(script)) << db.LastError().toStdString();
    db.Close();
    EXPECT_EQ(SchemaFacts(fresh), SchemaFacts(f));
}

TEST(DBDocScript, ViewTriggersInEveryDocument)
{
    // The second trigger names its view "V" while the view is v. SQLite matches them without
    // regard to case, so both triggers must be found for the one view.
    const QString f = shellDB("doc_vtrig",
                              "CREATE TABLE t(id INTEGER PRIMARY KEY, a TEXT);"
                              "CREATE VIEW v AS SELECT id, a FROM t;"
                              "CREATE VIEW w AS SELECT a FROM v;"
                              "CREATE TRIGGER v_ins INSTEAD OF INSERT ON v BEGIN INSERT INTO t(a) VALUES (new.a); END;\n"
                              "CREATE TRIGGER \"v upd\" INSTEAD OF UPDATE OF a ON \"V\"\nBEGIN\n"
                              "  UPDATE t SET a = new.a WHERE id = old.id;\nEND;");
    const QStringList l = textDoc(f);
    const qsizetype sec = l.indexOf("Data View:          v");
    ASSERT_GT(sec, 0) << l.join('\n').toStdString();
    // Seven lines after the section's heading come the empty line and the triggers. A trigger's
    // body is put on one line: the line breaks and indents of "v upd" become single blanks.
    EXPECT_EQ(l.mid(sec + 7, 4), QStringList({"", "  2 View Triggers:",
                                              "    instead of Insert Trigger \"v_ins\" { INSERT INTO t(a) VALUES (new.a); }",
                                              "    instead of Update Trigger \"v upd\" { UPDATE t SET a = new.a WHERE id = old.id; }"}))
        << l.join('\n').toStdString();

    const QStringList c = DocLines(f, 0, GetDBCheck);
    EXPECT_TRUE(c.contains("    Checking Data View \"v\" producing 2 columns and referencing one other table or view, with 2 "
                           "triggers..."))
        << c.join('\n').toStdString();
    // View w has no trigger, so the sentence ends without a count. Its one reference is the view
    // v, which counts like a table.
    EXPECT_TRUE(c.contains("    Checking Data View \"w\" producing one column and referencing one other table or view..."));

    const QString page = QString::fromUtf8(DBDocBytes(f, 4));
    const qsizetype view = page.indexOf("id=\"dataview-1\"");
    ASSERT_GT(view, 0);
    const qsizetype block = page.indexOf("<br />View Triggers</div>", view);
    // The block must lie inside the section of dataview-1: after the section's id and before its
    // SQL.
    EXPECT_GT(block, view);
    EXPECT_LT(block, page.indexOf("Data View SQL", view));
    EXPECT_TRUE(page.contains("<tr align=\"center\"><td>2</td><td>v upd</td><td class=\"hilite\">instead of Update </td>"));

    const QString script = QString::fromUtf8(DBDocBytes(f, 1));
    // The triggers are written after the last view and not after their own, so whatever a trigger
    // names exists by the time it is created.
    EXPECT_GT(script.indexOf("-- SQL Create Script for View Trigger: v_ins"), script.indexOf("CREATE VIEW w"));
    expectShellRebuild(f, "doc_vtrig_fresh");
}

TEST(DBDocModel, UnreadableTableIsNamed)
{
    // CREATE VIRTUAL TABLE with an unknown module is refused, so the row is written into the
    // schema table by hand. Its root page is 0, as for any virtual table. The line break in the
    // statement matters for the script checks below.
    const QString f = shellDB("doc_nomodule",
                              "CREATE TABLE a(id INTEGER PRIMARY KEY);"
                              "PRAGMA writable_schema = ON;"
                              "INSERT INTO sqlite_master VALUES ('table', 'vx', 'vx', 0, "
                              "'CREATE VIRTUAL TABLE vx USING nosuchmod(a,\nb)');");
    const QString why = "Table \"vx\" could not be read: no such module: nosuchmod";
    const QStringList l = textDoc(f);
    ASSERT_GT(l.size(), 5);
    EXPECT_TRUE(l[4].startsWith("   1" + QString(40, ' ') + "a  id"));
    // The reason stands at the table's place in the list, right after the row of a, and no section
    // follows for it.
    EXPECT_EQ(l[5], why);
    EXPECT_FALSE(l.contains("Table:        vx"));
    EXPECT_EQ(DocLines(f, 0, GetPrototypes).mid(0, 2), QStringList({"Database:  doc_nomodule", why}));
    const QStringList c = DocLines(f, 0, GetDBCheck);
    // The unreadable table is counted among the two and adds one warning to the total; it does not
    // vanish from the figures.
    EXPECT_EQ(c.first(), "Checking Database doc_nomodule with 2 tables...");
    EXPECT_TRUE(c.contains("WARNING:  " + why + "."));
    EXPECT_EQ(c.last(), "Found one warning in 2 tables.");
    EXPECT_TRUE(QString::fromUtf8(DBDocBytes(f, 4)).contains("<div class=\"table-label\" >" + why.toHtmlEscaped() + "</div>"));

    const QString script = QString::fromUtf8(DBDocBytes(f, 1));
    // The script counts only the tables it creates, so this says 1 where the check says 2.
    EXPECT_TRUE(script.contains("-- The following 1 Tables will be created during this script:"));
    // The statement is kept as a comment. It has two lines, and the second needs its own "-- ";
    // without it "b)" would be run as SQL.
    EXPECT_TRUE(script.contains("\r\n\r\n\r\n-- " + why + "\r\n-- CREATE VIRTUAL TABLE vx USING nosuchmod(a,\r\n-- b)\r\n"))
        << script.toStdString();
    const QString fresh = NewTestFolder("doc_nomodule_fresh") + "/fresh.db";
    EXPECT_EQ(shellRun(fresh, script.toUtf8()), QString());
    // The rebuilt file equals one that was made with table a alone, so nothing of vx was executed.
    EXPECT_EQ(SchemaFacts(fresh), SchemaFacts(shellDB("doc_nomodule_a", "CREATE TABLE a(id INTEGER PRIMARY KEY);")));
}

// A table the exact reader refuses documents its keys as the same table without STRICT does.
TEST(DBDocModel, RefusedTableKeepsItsConstraints)
{
    // One body for both tables, with named and unnamed constraints, at columns and at table level.
    // Only the word STRICT differs, so the plain table's documents are the expected result for the
    // strict one.
    const char* body = "(id INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT UNIQUE COLLATE NOCASE,\n"
                       " n INT CONSTRAINT positive CHECK (n > 0), m INT, r TEXT, CONSTRAINT pair UNIQUE (code, n),\n"
                       " CONSTRAINT small CHECK (n < 100), UNIQUE (m, n), CONSTRAINT fk_r FOREIGN KEY (r) REFERENCES t(id))";
    const QString strict = makeDB("doc_strict", (QString("CREATE TABLE t") + body + " STRICT;").toUtf8().constData());
    const QString plain = makeDB("doc_plain", (QString("CREATE TABLE t") + body + ";").toUtf8().constData());
    // Starts at the table's heading, since the lines above it name the database file, which
    // differs between the two.
    auto section = [](const QString& F) {
        const QStringList l = DocLines(F, 0, GetDBDoc);
        return l.mid(l.indexOf("Table:        t"));
    };
    const QStringList s = section(strict);
    EXPECT_EQ(s, section(plain));
    // The key position is 1 for id. For code the columns show its collation, NOCASE, and Yes for
    // its own UNIQUE.
    EXPECT_EQ(s.mid(4, 2), QStringList({"     1                             id  INTEGER                   Allow         1" + QString(63, ' '),
                                        "     2                           code  TEXT           NOCASE     Allow  Yes" + QString(68, ' ')}))
        << s.join('\n').toStdString();
    // Named constraints keep their names, and the unnamed UNIQUE (m, n) is listed without one.
    // These are checked apart from the comparison, which would also hold if both documents had
    // lost them.
    EXPECT_TRUE(s.contains("    Check constraint \"small\" (n < 100)"));
    EXPECT_TRUE(s.contains("    Unique Index \"pair\" on (code, n)"));
    EXPECT_TRUE(s.contains("    Unique Index on (m, n)"));
    EXPECT_TRUE(s.contains("    Foreign Key \"fk_r\" on (r) referencing table \"t\""));
    EXPECT_TRUE(s.contains("       Used in a Foreign Key constraint  [ fk_r ]"));
    // the table's whole block of the check
    auto checkBlock = [](const QString& F) {
        const QStringList c = DocLines(F, 0, GetDBCheck);
        const qsizetype a = c.indexOf(QRegularExpression("^    Checking Table \"t\".*"));
        // The block ends at the first empty line after its heading. Nothing found gives an empty
        // list, which the checks on its content below would report.
        return a < 0 ? QStringList() : c.mid(a, c.indexOf(QString(), a) - a);
    };
    const QStringList block = checkBlock(strict);
    EXPECT_EQ(block, checkBlock(plain));
    EXPECT_TRUE(block.contains("        WARNING:  Foreign Key  [ fk_r ] has child column \"r\" with type \"TEXT\" (with TEXT "
                               "affinity), but the referenced Parent field \"id\" in table \"t\" has mismatched Type "
                               "\"INTEGER\" (with INTEGER affinity)."))
        << block.join('\n').toStdString();

    auto htmlSection = [](const QString& Page) {
        // Stops before the SQL text, the one part of the section that must differ, as it holds the
        // word STRICT.
        const qsizetype a = Page.indexOf("id=\"table-1\""), b = Page.indexOf("Table Schema SQL", a);
        return Page.mid(a, b - a);
    };
    const QString page = QString::fromUtf8(DBDocBytes(strict, 4));
    EXPECT_EQ(htmlSection(page), htmlSection(QString::fromUtf8(DBDocBytes(plain, 4))));
    // One cell for each kind of mark: the automatic key, a collation with UNIQUE, and CHECK.
    for (const char* cell : {"<td class=\"hilite\">Primary Key Auto-Inc</td>", "<td>NOCASE</td><td class=\"hilite\"> Unique</td>",
                             "<td class=\"hilite\"> CHECK</td>"})
        EXPECT_TRUE(htmlSection(page).contains(cell)) << cell;
    // the stored text's own line breaks are lines of the page
    EXPECT_TRUE(page.contains("CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT UNIQUE COLLATE NOCASE,<br />\r\n"
                              "&nbsp; n INT CONSTRAINT positive CHECK (n &gt; 0), m INT"))
        << page.toStdString();
}

namespace {
// Views that compile over a subquery, a table-valued function, a qualified name, the catalogue, a
// WITH clause and a compound SELECT.
const char* const kViewShapes =
    "CREATE TABLE t(a, j); CREATE TABLE u(a);"
    "CREATE VIEW v_sub AS SELECT x.a FROM (SELECT a FROM t) AS x;"
    "CREATE VIEW v_fn AS SELECT e.value FROM t, json_each(t.j) AS e;"
    "CREATE VIEW v_main AS SELECT a FROM main.t;"
    "CREATE VIEW v_cat AS SELECT name FROM sqlite_schema;"
    "CREATE VIEW v_cte AS WITH c AS (SELECT a FROM t) SELECT a FROM c;"
    "CREATE VIEW v_union AS SELECT a FROM t UNION SELECT a FROM u;";
// A table the exact reader refuses (STRICT) with a one-column named foreign key.
const char* const kNamedKey =
    "CREATE TABLE p(id INTEGER PRIMARY KEY);"
    "CREATE TABLE c(id INTEGER PRIMARY KEY, pa TEXT, CONSTRAINT fk_p FOREIGN KEY (pa) REFERENCES p(id)) STRICT;";
}  // namespace

// Lines of the documents, byte-exact, for schemas the documents once got wrong.
TEST(DBDocModel, DocumentLines)
{
    struct TCase {
        const char* sql;
        // The document function to call, so one table of cases covers the text, the check and the
        // prototypes.
        void (*get)(TStringList&, const QString&, int);
        QStringList lines;   // each a whole line of the document
        // Searched in the whole text, not line by line, so a part of a line is enough.
        const char* absent;  // '': nothing to miss
    };
    const QString cols4 = QString(4, ' ');
    // Some values need a word. 4294967291 is 2^32 - 5, which is -5 read as an unsigned number. A
    // bare word after DEFAULT is taken by SQLite as text, so abc and 'abc' give the same error,
    // while '7' passes as a number in an INTEGER column. In the case of v_gone the table is
    // dropped after the view was made, which SQLite permits, so the view fails only when it is
    // compiled. Indices i1 and i2 share column and WHERE and count as duplicates; i3 has no WHERE
    // and does not.
    const TCase cases[] = {
        // quoted names with blanks and brackets are whole references
        {"CREATE TABLE \"parent co\"(a); CREATE TABLE \"<script>alert(1)</script>\"(b);"
         "CREATE VIEW v AS SELECT * FROM \"parent co\" p JOIN \"<script>alert(1)</script>\" s ON p.a = s.b;",
         GetDBDoc, {"Referenced Tables:  <script>alert(1)</script>, parent co"}, ""},
        {"CREATE TABLE \"parent co\"(a); CREATE TABLE \"<script>alert(1)</script>\"(b);"
         "CREATE VIEW v AS SELECT * FROM \"parent co\" p JOIN \"<script>alert(1)</script>\" s ON p.a = s.b;",
         GetDBCheck, {"    Checking Data View \"v\" producing 2 columns and referencing 2 tables or views..."}, "does not exist"},
        // SQLite's own type names
        {"CREATE TABLE t(id INTEGER PRIMARY KEY, a UNSIGNED BIG INT, b VARYING CHARACTER(255), c DOUBLE PRECISION,"
         " d NATIVE CHARACTER (70));",
         GetDBCheck,
         {"        WARNING:  Column \"a\" has a declared SQL type \"UNSIGNED BIG INT\" that is not used by SQLite - it will "
          "have INTEGER affinity."},
         "unknown declared type"},
        // a view that does not compile names itself, once
        {"CREATE TABLE gone(x); CREATE VIEW v_gone AS SELECT x FROM gone; DROP TABLE gone;", GetDBCheck,
         {"        ERROR:    View \"v_gone\" failed to compile: no such table: main.gone.", "        Found one error.",
          "Found one error in one view."},
         "does not exist"},
        // a view that compiled names no missing table, whatever its FROM holds
        {kViewShapes, GetDBCheck,
         {"    Checking Data View \"v_sub\" producing one column. No referenced objects found (joined sub-queries are "
          "not currently checked)...",
          "    Checking Data View \"v_fn\" producing one column and referencing one other table or view...",
          "    Checking Data View \"v_main\" producing one column and referencing one other table or view...",
          "    Checking Data View \"v_cat\" producing one column and referencing one other table or view...",
          "    Checking Data View \"v_cte\" producing one column. No referenced objects found (joined sub-queries are "
          "not currently checked)...",
          "    Checking Data View \"v_union\" producing one column and referencing 2 tables or views..."},
         "does not exist"},
        {kViewShapes, GetDBDoc,
         {"Referenced Tables:  ", "Referenced Tables:  t", "Referenced Tables:  main.t", "Referenced Tables:  sqlite_schema",
          "Referenced Tables:  t, u"},
         "Referenced Tables:  AS"},
        // defaults SQLite takes: an expression, keywords; a text that is no number in a numeric column
        {"CREATE TABLE d(id INTEGER PRIMARY KEY, e INTEGER DEFAULT (1+2), ts DATETIME DEFAULT CURRENT_TIMESTAMP,"
         " b BOOLEAN DEFAULT TRUE, k INTEGER DEFAULT -5, q INTEGER DEFAULT '7', n REAL DEFAULT 'abc', w INTEGER DEFAULT abc);",
         GetDBCheck,
         {"    Checking Table \"d\" with 8 columns, 0 Indices and 0 triggers...",
          "        WARNING:  Column \"ts\" has a declared SQL type \"DATETIME\" that is not used by SQLite - it will have "
          "NUMERIC affinity.",
          "        WARNING:  Column \"b\" has a declared SQL type \"BOOLEAN\" that is not used by SQLite - it will have "
          "NUMERIC affinity.",
          "        ERROR:    Column \"n\" has REAL affinity but a default value (ABC) that is not numeric.",
          "        ERROR:    Column \"w\" has INTEGER affinity but a default value (ABC) that is not numeric.",
          "        Found 2 errors and 2 warnings in Table d."},
         "CURRENT_TIMESTAMP)"},
        // a STRICT table's ANY columns take any value
        {"CREATE TABLE s(id INTEGER PRIMARY KEY, v ANY, w ANY DEFAULT 'x', n INTEGER DEFAULT 'y') STRICT;", GetDBCheck,
         {"    Checking Table \"s\" with 4 columns, 0 Indices and 0 triggers...",
          "        ERROR:    Column \"n\" has INTEGER affinity but a default value (Y) that is not numeric.",
          "        Found one error in Table s."},
         "Column \"v\""},
        // a refused table's one-column named foreign key keeps its name
        {kNamedKey, GetDBDoc,
         {"       References 1 Database Object:", "       Used in a Foreign Key constraint  [ fk_p ]",
          "    Foreign Key \"fk_p\" on (pa) referencing table \"p\""},
         "Foreign Key on (pa)"},
        {kNamedKey, GetDBCheck,
         {"        WARNING:  Foreign Key  [ fk_p ] has child column \"pa\" with type \"TEXT\" (with TEXT affinity), but the "
          "referenced Parent field \"id\" in table \"p\" has mismatched Type \"INTEGER\" (with INTEGER affinity)."},
         ""},
        // a partial index is no duplicate of the key; the same WHERE is
        {"CREATE TABLE t(id INTEGER PRIMARY KEY, flag INT); CREATE UNIQUE INDEX u_pos ON t(id) WHERE flag > 0;", GetDBCheck,
         {"        No problems found."}, "duplicates"},
        {"CREATE TABLE t(id INTEGER PRIMARY KEY, flag INT); CREATE INDEX i1 ON t(flag) WHERE flag > 0;"
         "CREATE INDEX i2 ON t(flag) WHERE flag > 0; CREATE INDEX i3 ON t(flag);",
         GetDBCheck,
         {"        WARNING:  Index  [ i2 ] duplicates the column layout of \"Index  [ i1 ]\" - this is expensive and offers "
          "no performance gains."},
         "[ i3 ] duplicates"},
        // a negative user_version
        {"PRAGMA user_version = -5; CREATE TABLE t(a);", GetDBDoc,
         {"        User version  :  -5", "        user_version  :  -5"}, "4294967291"},
        {"PRAGMA user_version = -5; CREATE TABLE t(a);", GetDBCheck, {"        User version  :  -5"}, "4294967291"},
        // a dotted name is one name
        {"CREATE TABLE \"my.table\"(a); CREATE VIEW \"my.view\" AS SELECT a FROM \"my.table\";", GetPrototypes,
         {cols4 + "\"my.table\" (a)", cols4 + "\"my.view\" (a)"}, "\"my\".\"table\""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString f = makeDB("doc_lines", c.sql);
        const QStringList l = DocLines(f, 0, c.get);
        for (const QString& line : c.lines) EXPECT_TRUE(l.contains(line)) << line.toStdString() << "\n" << l.join('\n').toStdString();
        // An empty string is contained in any text, so without this test each case with nothing to
        // exclude would fail.
        if (*c.absent) {
            EXPECT_FALSE(l.join('\n').contains(QString::fromUtf8(c.absent)));
        }
        // All cases use one file name, so the file is removed before the next one is made.
        QFile::remove(f);
    }
}

TEST(DBDocModel, UnreadableSchemaIsNoEmptySchema)
{
    // With pages of 512 bytes the long defaults push the schema past the first page. Damage to the
    // file then hits the schema itself, and the cut file below loses a part of it.
    const char* schema = "PRAGMA page_size = 512; CREATE TABLE a(id INTEGER PRIMARY KEY, x TEXT DEFAULT "
                         "'a long default text that fills the schema page');"
                         "CREATE TABLE b(id INTEGER PRIMARY KEY, y TEXT DEFAULT 'another long default text for the page');"
                         "CREATE TABLE c(id INTEGER PRIMARY KEY, z TEXT DEFAULT 'and a third long default text as well');"
                         "CREATE INDEX a_x ON a(x); CREATE INDEX b_y ON b(y); CREATE INDEX c_z ON c(z);";
    const QString zeroed = shellDB("doc_zeroed", schema);
    {
        QFile f(zeroed);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The file header takes the first 100 bytes and stays whole, so the file is still known as
        // a database. The other 412 of the 512 bytes on page 1 hold the root of the schema table
        // and are set to zero.
        f.seek(100);
        f.write(QByteArray(412, '\0'));
    }
    const QString cut = shellDB("doc_cut", schema);
    // There must be more than the first page, or the cut would change nothing.
    ASSERT_GT(QFileInfo(cut).size(), 512);
    // Only page 1 is left. It still points to schema pages that no longer exist.
    QFile::resize(cut, 512);
    const QString locked = shellDB("doc_locked", schema);
    QProcess holder;
    // The shell's input is left open, so the process and its transaction stay alive until the
    // channel is closed further down.
    holder.start("sqlite3", {locked});
    ASSERT_TRUE(holder.waitForStarted());
    holder.write("BEGIN EXCLUSIVE; CREATE TABLE d(x);\n");
    holder.waitForBytesWritten();
    bool isLocked = false;
    // Sending the statement does not mean that the shell has run it, so the lock is looked for
    // until it is seen. 500 tries with 20 ms between them wait about 10 seconds at the most.
    for (int i = 0; i < 500 && !isLocked; ++i) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(locked.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        // Counting the rows of the schema table needs a read lock, which the exclusive transaction
        // refuses with SQLITE_BUSY. Any other result means that the lock is not there yet.
        isLocked = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) == SQLITE_BUSY;
        sqlite3_close(db);
        if (!isLocked) QThread::msleep(20);
    }
    ASSERT_TRUE(isLocked);

    const struct {
        QString file;
        const char* error;
    } cases[] = {{zeroed, "database disk image is malformed"},
                 {cut, "database disk image is malformed"},
                 {locked, "database is locked"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // SQLite's reason must reach the reader. A schema that cannot be read must not come out as
        // a document with zero tables.
        const QString line = QString("#ERROR: Database File not loaded (%1)").arg(c.error);
        // The error is one plain line in each mode, so neither the script nor the page wraps it in
        // anything that looks like a result.
        for (int mode : {0, 1, 4}) EXPECT_EQ(textDocLines(c.file, mode), QStringList{line}) << mode;
        EXPECT_EQ(DocLines(c.file, 0, GetDBCheck), QStringList{line});
        EXPECT_EQ(DocLines(c.file, 0, GetPrototypes), QStringList{line});
        for (int mode : {1, 4}) {
            // Filled beforehand, to show that a failed export empties it and leaves no old bytes
            // to be saved.
            QByteArray b = "x";
            QString e;
            EXPECT_FALSE(DBDocExportBytes(c.file, mode, b, e));
            // The eight characters dropped are "#ERROR: ", so the export gives the bare message.
            EXPECT_EQ(e, line.mid(8));
            EXPECT_TRUE(b.isEmpty());
        }
    }
    // The shell ends when its input does, and the open transaction goes with it; the lock on the
    // file is released.
    holder.closeWriteChannel();
    EXPECT_TRUE(holder.waitForFinished(10000));

    // The same schema undamaged and not locked. It proves that the failures above come from the
    // state of the files and not from the statements.
    const QString sound = shellDB("doc_sound", schema);
    QByteArray b;
    QString e;
    EXPECT_TRUE(DBDocExportBytes(sound, 1, b, e));
    EXPECT_TRUE(b.contains("-- SQL Create Script for Table: c")) << b.toStdString();
}

namespace {
// What every document shows of one table's keys.
struct TTableKeys {
    int number;                // the table's place in the documents
    QString name;
    QString listLine;          // its line in the text's table list
    // Used as a regular expression, since the blanks between the number and the name depend on the
    // name's length.
    QString keyColumn;         // a column line of the section, followed by its own key's reference
    QStringList keyLines;      // the section's constraint block
    QStringList checkLines;    // the check's heading and findings
    QStringList htmlCells;     // key text, columns, keys, indices, triggers, RowID
    QStringList htmlKeyRows;   // the descriptions of the page's constraint rows
};

// Checks one table against all four outputs that show keys: the text's list and section, the
// check, and the page's index and section. A key that one of them leaves out or counts differently
// is found here.
void expectKeysInEveryDocument(const QString& F, const TTableKeys& T)
{
    SCOPED_TRACE(T.name.toStdString());
    const QStringList l = textDoc(F);
    EXPECT_TRUE(l.contains(T.listLine)) << l.join('\n').toStdString();
    const qsizetype sec = l.indexOf("Table:        " + T.name);
    ASSERT_GT(sec, 0);
    // Searched from the table's heading on, because another table may have a column line that
    // looks the same.
    const qsizetype col = l.indexOf(QRegularExpression(T.keyColumn), sec);
    ASSERT_GT(col, sec);
    // The two lines right below the column must be its reference, so the key is tied to this
    // column and not only listed for the table.
    EXPECT_EQ(l.mid(col + 1, 2), QStringList({"       References 1 Database Object:", "       Used in a Foreign Key constraint"}));
    // Taken as one block of consecutive lines, so the order and the count in its heading are
    // checked along with the texts.
    EXPECT_EQ(l.mid(l.indexOf(T.keyLines.first(), sec), T.keyLines.size()), T.keyLines);

    const QStringList c = DocLines(F, 0, GetDBCheck);
    const qsizetype cs = c.indexOf(T.checkLines.first());
    ASSERT_GT(cs, 0) << c.join('\n').toStdString();
    EXPECT_EQ(c.mid(cs, T.checkLines.size()), T.checkLines);

    const QString page = QString::fromUtf8(DBDocBytes(F, 4));
    const QString cells = T.htmlCells.join("</td><td>") + "</td></tr>";
    // The same run of cells is expected twice: after the link in the index of tables, and after a
    // highlighted cell elsewhere on the page.
    EXPECT_TRUE(page.contains(QString("<a href=\"javascript:tref('table-%1');\">").arg(T.number) + T.name + "</a></td><td>" + cells));
    EXPECT_TRUE(page.contains("<td class=\"hilite\">" + cells));
    // Rows are numbered from 1 in the order given, so the list must follow the order of the
    // constraints in the document.
    for (int n = 0; n < T.htmlKeyRows.size(); ++n)
        EXPECT_TRUE(page.contains(QString("<tr align=\"center\"><td>%1</td><td></td><td>").arg(n + 1) + T.htmlKeyRows[n] +
                                  "</td><td></td></tr>"))
            << T.htmlKeyRows[n].toStdString();
}

QString fkWarning(const char* Child, const char* Parent)
{
    // Fits a TEXT column that refers to a column id of type INTEGER; other types or another parent
    // column need their own text.
    return QString("        WARNING:  Foreign Key has child column \"%1\" with type \"TEXT\" (with TEXT affinity), but the "
                   "referenced Parent field \"id\" in table \"%2\" has mismatched Type \"INTEGER\" (with INTEGER affinity).")
        .arg(Child, Parent);
}

QString parentLink(int N, const char* Name)
{
    // N must be the parent's place in the list of tables, which is what its anchor on the page is
    // named after.
    return QString("referencing table \"<a href=\"javascript:tref('table-%1');\">%2</a>\"").arg(N).arg(Name);
}
}  // namespace

TEST(DBDocScript, RefusedTablesInEveryDocument)
{
    // s is refused by the exact reader; its one-column keys sit on their columns
    const QString f = makeDB("doc_refused",
                             "CREATE TABLE parent(id INTEGER PRIMARY KEY);"
                             "CREATE TABLE s(k INTEGER PRIMARY KEY, p INTEGER REFERENCES parent(id),"
                             " q TEXT REFERENCES parent(id)) STRICT, WITHOUT ROWID;"
                             "CREATE TABLE g(a INTEGER, b AS (a*2));"
                             "CREATE VIRTUAL TABLE ft USING fts5(x, tokenize = 'porter ascii');");
    // The 2 in the list and the 2 Indices of the check are the two foreign keys; the column's own
    // PRIMARY KEY is not counted. Column p matches its parent's type, so only q has the warning.
    // The missing row-id is a note and adds nothing to the count of warnings.
    expectKeysInEveryDocument(
        f, {2, "s", "   2" + QString(40, ' ') + "s  k" + QString(25, ' ') + "3      2" + QString(22, ' ') + "No",
            "^     2 +p  INTEGER.*",
            {"  2 Table Constraints:", "    Foreign Key on (p) referencing table \"parent\"",
             "    Foreign Key on (q) referencing table \"parent\""},
            {"    Checking Table \"s\" with 3 columns, 2 Indices and 0 triggers...", "        NOTE:     Table has no row-id.",
             fkWarning("q", "parent"), "        Found one warning in Table s."},
            {"k", "3", "2", "", "", "No"},
            {"Foreign Key on (p) " + parentLink(1, "parent"), "Foreign Key on (q) " + parentLink(1, "parent")}});

    // the script leaves SQLite's own tables out; the other documents keep them
    const QStringList l = textDoc(f);
    EXPECT_TRUE(l.contains("Primary Key:  k"));
    // ft_data is a table that FTS5 made for ft.
    for (const char* t : {"g", "ft", "ft_data"}) EXPECT_TRUE(l.contains(QString("Table:        ") + t)) << t;
    const QStringList c = DocLines(f, 0, GetDBCheck);
    for (const char* t : {"g", "ft"})
        EXPECT_GT(c.indexOf(QRegularExpression(QString("^    Checking Table \"%1\" .*").arg(t))), 0) << t;
    const QStringList p = DocLines(f, 0, GetPrototypes);
    // The computed column b is listed like a stored one, and the virtual table shows its own
    // column x.
    for (const char* t : {"    s (k*,  p,  q)", "    g (a,  b)", "    ft (x)"}) EXPECT_TRUE(p.contains(t)) << t;
    const QString page = QString::fromUtf8(DBDocBytes(f, 4));
    // Numbers follow the order of creation: parent is 1, s is 2, g is 3 and ft is 4.
    EXPECT_TRUE(page.contains("<a href=\"javascript:tref('table-3');\">g</a>"));
    EXPECT_TRUE(page.contains("<a href=\"javascript:tref('table-4');\">ft</a>"));
}

// A column's own REFERENCES is a key of its table in every document, listed before the table
// constraints.
TEST(DBDocModel, ColumnReferencesInEveryDocument)
{
    const QString f = makeDB("doc_colrefs",
                             "CREATE TABLE p(id INTEGER PRIMARY KEY);"
                             "CREATE TABLE c(id INTEGER, a INTEGER REFERENCES p(id), b TEXT REFERENCES \"p\"(id) ON DELETE CASCADE,"
                             " PRIMARY KEY (id));");
    // Three keys are counted: the two column references first, then PRIMARY KEY (id) from the end
    // of the statement. Here the key is a table constraint and is counted, unlike one that stands
    // at its column. Only b differs in type from p.id and is warned about.
    expectKeysInEveryDocument(
        f, {2, "c", "   2" + QString(40, ' ') + "c  id" + QString(24, ' ') + "3      3" + QString(22, ' ') + "Yes",
            "^     2 +a  INTEGER.*",
            {"  3 Table Constraints:", "    Foreign Key on (a) referencing table \"p\"",
             "    Foreign Key on (b) referencing table \"p\"", "    Primary Key on (id)"},
            {"    Checking Table \"c\" with 3 columns, 3 Indices and 0 triggers...", fkWarning("b", "p"),
             "        Found one warning in Table c."},
            {"id", "3", "3", "", "", "Yes"},
            {"Foreign Key on (a) " + parentLink(1, "p"), "Foreign Key on (b) " + parentLink(1, "p"), "Primary Key on (id)"}});
    const QString page = QString::fromUtf8(DBDocBytes(f, 4));
    EXPECT_TRUE(page.contains("<td class=\"hilite\">Foreign-Key</td><td></td><td>Used in Foreign Key constraint</td>"));
}

TEST(DBDocScript, PragmaValues)
{
    // The hyphen makes this more than a plain word, so it needs quotes. Words such as wal and
    // numbers, also negative ones, go bare, and a quote inside a value is doubled.
    EXPECT_EQ(ScriptPragmaValue("UTF-8"), "'UTF-8'");
    EXPECT_EQ(ScriptPragmaValue("wal"), "wal");
    EXPECT_EQ(ScriptPragmaValue("-1"), "-1");
    EXPECT_EQ(ScriptPragmaValue("a'b"), "'a''b'");
}

TEST(DBDocHTML, ShadesAndTexts)
{
    // A global setting that pages of other tests use as well, so it is put back at the end. The
    // checks between are EXPECTs, which go on after a failure, so the line that restores it is
    // reached.
    const int keep = HTMLLineStrength;
    HTMLLineStrength = 10;
    // At strength 10 each level takes 5 % off 255: level 1 gives 242.25, or F2; level 2 gives
    // 229.5, or E6; level 3 gives 216.75, or D9; level 6 gives 178.5, or B3.
    EXPECT_EQ(HTMLShade(0xFFFFFF, 1), "#F2F2F2");
    EXPECT_EQ(HTMLShade(0xFFFFFF, 2), "#E6E6E6");
    EXPECT_EQ(HTMLShade(0xFFFFFF, 3), "#D9D9D9");
    EXPECT_EQ(HTMLShade(0xFFFFFF, 6), "#B3B3B3");
    // Level 0 changes no shade, which shows the order of the bytes alone: the number holds blue,
    // green, red and the page wants red first, so the outer two change places.
    EXPECT_EQ(HTMLShade(0x306090, 0), "#906030");
    HTMLLineStrength = 0;
    // Strength 0 switches the shading off whatever the level.
    EXPECT_EQ(HTMLShade(0x123456, 6), "#563412");
    HTMLLineStrength = 18;
    // At the other end nothing of the colour is left and the result is a middle grey.
    EXPECT_EQ(HTMLShade(0x123456, 6), "#808080");
    HTMLLineStrength = keep;

    const QString f = makeDB("doc_html",
                             "CREATE TABLE a(id INTEGER PRIMARY KEY AUTOINCREMENT, d TEXT DEFAULT '<x>');"
                             "CREATE TABLE c(k1 TEXT, k2 TEXT NOT NULL, PRIMARY KEY (k1, k2));"
                             "CREATE VIEW v1 AS SELECT id FROM a; CREATE VIEW v2 AS SELECT id FROM v1;");
    const QString page = QString::fromUtf8(DBDocBytes(f, 4));
    // The default may be shown with or without its SQL quotes. What matters is that its angle
    // brackets are escaped, or the browser would take them as a tag.
    EXPECT_TRUE(page.contains("<td>'&lt;x&gt;'</td>") || page.contains("<td>&lt;x&gt;</td>")) << page.toStdString();
    EXPECT_FALSE(page.contains("<x>"));
    EXPECT_TRUE(page.contains("<td class=\"hilite\">Primary Key Auto-Inc</td>"));
    // k2 is the second column of the key, and NOT NULL stands beside its place; both marks share
    // one cell.
    EXPECT_TRUE(page.contains("<td class=\"hilite\"> Not NULL  PK(2)</td>"));
    // A reference to a view is plain text, while one to a table is a link to the table's section.
    EXPECT_TRUE(page.contains("<td class=\"hilite\">v1</td>"));
    EXPECT_TRUE(page.contains("<td class=\"hilite\"><a href=\"javascript:tref('table-1');\">a</a></td>"));

    const QString empty = makeDB("doc_html_empty", "PRAGMA user_version = 1;");
    const QString ep = QString::fromUtf8(DBDocBytes(empty, 4));
    EXPECT_TRUE(ep.contains("Database Table Index  ( 0 Tables )"));
    // With no view the whole index is left out, while the index of tables stays with a count of 0
    // and the properties are still shown.
    EXPECT_FALSE(ep.contains("Data-Views Index"));
    EXPECT_TRUE(ep.contains("id=\"table-prop\""));
    EXPECT_FALSE(ep.contains("id=\"table-1\""));
}

TEST(DBDocCheck, Findings)
{
    struct TCase {
        const char* sql;
        // The two fields are used one at a time or together: a case may demand a finding, rule one
        // out, or do both.
        const char* finding;  // '' : none of the kind
        const char* absent;
    };
    // INT is a type name SQLite uses itself and passes in silence, BIGINT is known but warned
    // about, and STRNG matches nothing and is an error. REFERENCES parent without a column counts
    // as 0 parent fields against 1 child field. Parent(ID) finds parent(id), since names are
    // compared without regard to case.
    const TCase cases[] = {
        {"CREATE TABLE t(id INTEGER PRIMARY KEY); CREATE UNIQUE INDEX u1 ON t(id);",
         "WARNING:  Unique Index  [ u1 ] duplicates the column layout of \"Primary Key (AutoIndex)\" - this is expensive and "
         "offers no performance gains.",
         ""},
        {"CREATE TABLE t(id INTEGER PRIMARY KEY, price REAL DEFAULT 'abc');",
         "ERROR:    Column \"price\" has REAL affinity but a default value (ABC) that is not numeric.", ""},
        {"CREATE TABLE t(id INTEGER PRIMARY KEY, code TEXT DEFAULT 42);",
         "WARNING:  Column \"code\" has TEXT affinity but a valid NUMERIC default value (42) which may not be intended.", ""},
        {"CREATE TABLE t(id INTEGER PRIMARY KEY, code VARCHAR(10));",
         "WARNING:  Column \"code\" has a declared SQL type \"VARCHAR(10)\" that is not used by SQLite - it will have TEXT "
         "affinity.",
         ""},
        {"CREATE TABLE t(id INTEGER PRIMARY KEY, code BIGINT);",
         "WARNING:  Column \"code\" has a declared SQL type \"BIGINT\" that is not used by SQLite - it will have INTEGER "
         "affinity.",
         "unknown declared type"},
        {"CREATE TABLE t(id INTEGER PRIMARY KEY, code INT);", "", "Column \"code\""},
        {"CREATE TABLE t(id INTEGER PRIMARY KEY, x STRNG);",
         "ERROR:    Column \"x\" has an unknown declared type \"STRNG\" - Check spelling and syntax. Affinity will be NUMERIC.", ""},
        {"CREATE TABLE parent(id INTEGER PRIMARY KEY); CREATE TABLE child(id INTEGER PRIMARY KEY, a INTEGER, "
         "FOREIGN KEY (a) REFERENCES Parent(ID));",
         "", "Foreign Key"},
        {"CREATE TABLE parent(id INTEGER PRIMARY KEY); CREATE TABLE child(id INTEGER PRIMARY KEY, a TEXT, "
         "FOREIGN KEY (a) REFERENCES parent(id));",
         "WARNING:  Foreign Key has child column \"a\" with type \"TEXT\" (with TEXT affinity), but the referenced Parent "
         "field \"id\" in table \"parent\" has mismatched Type \"INTEGER\" (with INTEGER affinity).",
         ""},
        // a column's own REFERENCES is checked as its table's keys are
        {"CREATE TABLE parent(id INTEGER PRIMARY KEY); CREATE TABLE child(id INTEGER PRIMARY KEY, a INTEGER REFERENCES parent);",
         "ERROR:    Foreign Key has 1 child fields (a) referencing 0 parent fields ().", ""},
        {"CREATE TABLE child(id INTEGER PRIMARY KEY, a INTEGER REFERENCES nowhere(id));",
         "ERROR:    Foreign Key target Parent (nowhere) not found in DB.", ""},
        {"CREATE TABLE parent(id INTEGER PRIMARY KEY); CREATE TABLE child(id INTEGER PRIMARY KEY, a INTEGER REFERENCES parent(nope));",
         "ERROR:    Foreign Key has child column \"a\" referencing a missing column \"nope\" in the parent table \"parent\".", ""},
        {"CREATE TABLE parent(id INTEGER PRIMARY KEY); CREATE TABLE child(id INTEGER PRIMARY KEY, a INTEGER REFERENCES Parent(ID));",
         "", "Foreign Key"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString f = makeDB("doc_check", c.sql);
        const QStringList l = DocLines(f, 0, GetDBCheck);
        const QString all = l.join('\n');
        // Contained in the joined text, so a finding may stand at any indent and in any table's
        // block.
        if (*c.finding) {
            EXPECT_TRUE(all.contains(QString::fromUtf8(c.finding))) << all.toStdString();
        }
        // Skipped when empty, since any text contains the empty string.
        if (*c.absent) {
            EXPECT_FALSE(all.contains(QString::fromUtf8(c.absent))) << all.toStdString();
        }
        QFile::remove(f);
    }
    const QString notes = makeDB("doc_check_notes", "CREATE TABLE t(id INTEGER PRIMARY KEY, n) WITHOUT ROWID;");
    const QStringList nl = DocLines(notes, 0, GetDBCheck);
    // A table WITHOUT ROWID and a column without a type are both accepted, so the summary speaks
    // of no problem at all.
    EXPECT_TRUE(nl.contains("        No problems found."));
    EXPECT_EQ(nl.last(), "No problems found - This Schema is perfect.");
    // a view over a dropped table has the error, one over its own WITH clause the warning
    const QString views = makeDB("doc_check_views", "CREATE VIEW v AS WITH w(a) AS (SELECT NULL) SELECT a FROM w;"
                                                    "CREATE TABLE g(x); CREATE VIEW bad AS SELECT x FROM g; DROP TABLE g;");
    const QStringList vl = DocLines(views, 0, GetDBCheck);
    // One error for the view whose table is gone and one warning for the view over its own WITH
    // clause. The summary names both kinds and counts the views, as there is no table left.
    EXPECT_EQ(vl.last(), "Found one error and one warning in 2 views.") << vl.join('\n').toStdString();
}
