// The query editor's pure commands: comment toggling, the context word finder, the
// documentation index and its addresses, query file decoding.
#include "KvdHeldFiles.h"
#include "KvdQryDataText.h"
#include "KvdQueryFile.h"
#include "KvdQueryHistory.h"
#include "KvdSQLDocIndex.h"
#include "StdToolsSettings.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "TestPrint.h"
#include "testmain.h"

// Each case runs one call and checks the resulting text, the new selection, and the edit that
// leads from the old text to the new one.
TEST(ToggleSQLComment, LinesAndBlocksOnSelectionOrCaretLine)
{
    struct Case {
        const char* name;
        QString text;
        int selStart, selLen;
        bool block, add;
        QString want;
        int wantStart, wantLen;
        bool select;
    };
    const Case cases[] = {
        {"caret line, block", "SELECT 1", 3, 0, true, true, "/*\r\nSELECT 1\r\n*/", 0, 16, true},
        {"caret line, line comment", "a\r\nSELECT 2\r\nc", 5, 0, false, true, "a\r\n--SELECT 2\r\nc", 3, 10, false},
        {"selection ending in CR LF keeps its break", "SELECT 1\r\nSELECT 2", 0, 10, false, true,
         "--SELECT 1\r\nSELECT 2", 0, 10, true},
        {"block on a selection ending in CR LF", "a\r\nb\r\nc", 3, 3, true, true, "a\r\n/*\r\nb\r\n*/\r\nc", 3, 9, true},
        {"blank lines get no prefix", "a\r\n\r\nb", 0, 6, false, true, "--a\r\n\r\n--b", 0, 10, true},
        {"remove line comments", "--a\r\n  --b", 0, 10, false, false, "a\r\n  b", 0, 6, true},
        {"remove a block", "x\r\n/*\r\ny\r\n*/", 3, 9, true, false, "x\r\ny", 3, 1, true},
        {"remove on the caret line only", "--a\r\n--b", 6, 0, false, false, "--a\r\nb", 5, 1, false},
    };
    for (const Case& c : cases) {
        const TSQLCommentEdit e = ToggleSQLCommentText(c.text, c.selStart, c.selLen, c.block, c.add);
        EXPECT_EQ(e.Text, c.want) << c.name;
        EXPECT_EQ(e.SelStart, c.wantStart) << c.name;
        EXPECT_EQ(e.SelLength, c.wantLen) << c.name;
        EXPECT_EQ(e.Select, c.select) << c.name;
        // From, Length and With describe the same change as a single replacement. Applied to the
        // old text it must rebuild Text exactly, so a caller may use either form.
        EXPECT_EQ(c.text.left(e.From) + e.With + c.text.mid(e.From + e.Length), e.Text) << c.name;
    }
}

TEST(QuickHelp, FindsTheDocumentationElementAtTheCaret)
{
    TStringList index, items;
    LoadSQLDocIndex(index);
    // An index row is "name,address"; the finder gets just the part before the first comma.
    for (int i = 0; i < index.Count(); ++i) items.Add(index[i].section(u',', 0, 0));
    int letters = 0;
    // A predictable letter source: A, B, C and so on, back to A after Z. The counter is shared by
    // the cases, so each search goes on where the last one stopped and a run always draws the same
    // letters.
    const auto letter = [&letters] { return QChar(char16_t(u'A' + letters++ % 26)); };

    struct Case {
        const char* name;
        QString text;
        int caret;
        QString caption;
    };
    const Case cases[] = {
        {"inside FROM", "SELECT * FROM Track", 11, "\"SELECT\" Documentation  -  [ F1 ]"},
        {"only a word", "ORDER BY x", 2, "Find Help for \"ORDER\"  -  [ F1 ]"},
        {"caret at the start finds the first word", "SELECT 1", 0, "\"SELECT\" Documentation  -  [ F1 ]"},
        {"the pair of words wins", "CREATE TABLE t(x)", 9, "\"CREATE TABLE\" Documentation  -  [ F1 ]"},
        {"the word before across lines", "DELETE\r\n  FROM t", 13, "\"DELETE\" Documentation  -  [ F1 ]"},
        {"a text holding the marker", "SELECT 'QX', 'QXA' FROM t", 21, "\"SELECT\" Documentation  -  [ F1 ]"},
        {"no SQL word", "abc def", 2, "No Selection..."},
        {"far from the start", QString(300, u'x') + " PRAGMA foo", 304, "\"PRAGMA\" Documentation  -  [ F1 ]"},
        {"empty text", "", 0, "No Selection..."},
    };
    for (const Case& c : cases) {
        const TQuickHelp h = FindQuickHelp(c.text, c.caret, items, letter);
        // The caption call also sets this flag. It must end up false for "No Selection..." and
        // true for a documentation page as well as for a search offer.
        bool enabled = false;
        EXPECT_EQ(QuickHelpCaption(h, items, enabled), c.caption) << c.name;
        EXPECT_EQ(enabled, c.caption != "No Selection...") << c.name;
    }
}

TEST(SQLDocIndex, RowsAndAddresses)
{
    TStringList index;
    // Loading has to replace what the list held: with this row kept, the count would be 34 and the
    // first row would be wrong.
    index.Add("stale");
    LoadSQLDocIndex(index);
    ASSERT_EQ(index.Count(), 33);
    EXPECT_EQ(index[0], "ALTER TABLE,lang_altertable.html");
    EXPECT_EQ(index[32], "WITH,lang_with.html");
    // The strict comparison proves two things at once: the rows are sorted without regard to case,
    // and no row occurs twice.
    for (int i = 1; i < index.Count(); ++i) EXPECT_LT(index[i - 1].toUpper(), index[i].toUpper());

    QString url;
    MakeSQLDocURL(index[index.IndexOf("PRAGMA,pragma.html#syntax")], url);
    EXPECT_EQ(url, "https://www.sqlite.org/pragma.html#syntax");
    MakeSQLDocURL("no comma", url);
    EXPECT_EQ(url, "");

    // A known value goes in first, so that the later reads show whether the search call stored its
    // own text.
    ConfigSetStr("LastDocSearch", "before");
    // The underscore is dropped, the outer blanks are trimmed and the inner run of blanks shrinks
    // to one: "groupconcat function". That form is stored, and in the address its blank becomes a
    // plus.
    MakeDocSearchURL("  group_concat  function ", url);
    EXPECT_EQ(url, "https://www.sqlite.org/search?s=d&q=groupconcat+function");
    EXPECT_EQ(ConfigGetStr("LastDocSearch", ""), "groupconcat function");
    // Nothing searchable remains of this text. The address is emptied, but the last good search
    // stays stored.
    MakeDocSearchURL("'_!?", url);
    EXPECT_EQ(url, "");
    EXPECT_EQ(ConfigGetStr("LastDocSearch", ""), "groupconcat function");

    // This base has no slash at its end, so one must be put between it and the page name. The
    // default base ends in a slash and must not get a second one.
    ConfigSetStr("SQLiteDocBaseURL", "https://docs.example/sqlite");
    MakeSQLDocURL("SELECT,lang_select.html", url);
    EXPECT_EQ(url, "https://docs.example/sqlite/lang_select.html");
    ConfigSetStr("SQLiteDocBaseURL", "");
    MakeSQLDocURL("SELECT,lang_select.html", url);
    EXPECT_EQ(url, "");
    // The setting outlives this test, so the default base that the first address check relies on
    // is put back.
    ConfigSetStr("SQLiteDocBaseURL", "https://www.sqlite.org/");
}

TEST(QueryFile, DecodesEveryEncodingAndWritesUTF8WithCRLF)
{
    struct Case {
        const char* name;
        QByteArray data;
        QString want;
    };
    // The expected text has CR LF between its lines and no break at the end, whatever the line
    // ends of the input were.
    const QString cafe = QStringLiteral("SELECT 'caf\u00e9'\r\nFROM t");
    // A byte order mark decides first. Without one, valid UTF-8 is taken as such, and the lone
    // byte E9 is not valid there, so that text is read as Windows-1252. In that code page 80 is
    // the euro sign, while 81 is unassigned and comes through as U+0081. The big-endian case gives
    // its length of 8 (2 for the mark, 6 for three letters) because its zero bytes would otherwise
    // end the array early.
    const Case cases[] = {
        {"UTF-8 with BOM", "\xEF\xBB\xBFSELECT 'caf\xC3\xA9'\r\nFROM t\r\n", cafe},
        {"UTF-8 without BOM, LF lines", "SELECT 'caf\xC3\xA9'\nFROM t\n", cafe},
        {"UTF-16 LE with BOM", QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(cafe.utf16()),
                                                                     cafe.size() * 2), cafe},
        {"UTF-16 BE with BOM", QByteArray("\xFE\xFF\0S\0E\0L", 8), "SEL"},
        {"Windows-1252", "SELECT 'caf\xE9'\rFROM t", cafe},
        {"Windows-1252 euro and an open byte", "\x80\x81", QStringLiteral("\u20ac\u0081")},
        {"only the last line end goes", "a\r\n\r\n", "a\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeQueryFile(c.data), c.want) << c.name;

    // Writing adds the final CR LF that reading takes away, which makes the round trip below
    // exact. A text that already ends in CR LF gets no second one, and an empty text stays an
    // empty file.
    EXPECT_EQ(EncodeQueryFile(cafe), QByteArray("SELECT 'caf\xC3\xA9'\r\nFROM t\r\n"));
    EXPECT_EQ(EncodeQueryFile("a\nb\r\n"), QByteArray("a\r\nb\r\n"));
    EXPECT_EQ(EncodeQueryFile(""), QByteArray());
    EXPECT_EQ(DecodeQueryFile(EncodeQueryFile(cafe)), cafe);
}

TEST(QueryFile, LoadAndSaveReportTheirErrors)
{
    const QString dir = NewTestFolder("queryfiles");
    // The marker value shows that a failed load leaves the caller's text untouched.
    QString text = "kept", err;
    EXPECT_FALSE(LoadQueryFile(dir + "/x.sql", text, err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_EQ(text, "kept");
    EXPECT_FALSE(LoadQueryFile(dir, text, err));   // a folder is no query file
    EXPECT_EQ(text, "kept");

    ASSERT_TRUE(SaveQueryFile(dir + "/q.sql", "SELECT 1\r\nFROM t", err)) << err.toStdString();
    QFile f(dir + "/q.sql");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The raw bytes carry the closing CR LF; the load that follows returns the text without it.
    EXPECT_EQ(f.readAll(), QByteArray("SELECT 1\r\nFROM t\r\n"));
    EXPECT_TRUE(LoadQueryFile(dir + "/q.sql", text, err));
    EXPECT_EQ(text, "SELECT 1\r\nFROM t");

    EXPECT_FALSE(SaveQueryFile(dir + "/q.sql/under.sql", "SELECT 1", err));   // below a file
    EXPECT_FALSE(err.isEmpty());
}

TEST(QueryFile, SaveIntoAReadOnlyFolderFails)
{
    const QString dir = NewTestFolder("queryfilesro");
    QString err;
    QDir().mkpath(dir + "/ro");
    // The folder loses its write right but keeps the execute right. Without the latter its entries
    // could not be looked up, and the last check would pass even if a file had been left there.
    QFile::setPermissions(dir + "/ro", QFile::ReadOwner | QFile::ExeOwner);
    // An administrator account can write in spite of the permissions, so the failure can't be
    // provoked there.
    if (QFileInfo(dir + "/ro").isWritable()) GTEST_SKIP() << "running with rights that ignore folder permissions";
    EXPECT_FALSE(SaveQueryFile(dir + "/ro/q.sql", "SELECT 1", err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir + "/ro/q.sql"));
}

TEST(QueryFile, LineBreaksInsideLiteralsAndNulCharacters)
{
    struct Case { const char* name; QByteArray data; QString want; };
    // A break inside single or double quotes is data and is kept as it is; one outside becomes CR
    // LF, also within a comment. The doubled quote in 'it''s\r' does not end the literal, so its
    // CR stays, while the LF at the end of the file is dropped.
    const Case cases[] = {
        {"a literal's LF stays", "SELECT 'a\nb'\nFROM t\n", "SELECT 'a\nb'\r\nFROM t"},
        {"so does a quoted name's CR", "SELECT \"x\ry\"\rFROM t", "SELECT \"x\ry\"\r\nFROM t"},
        {"a comment is no literal", "/* a\nb */ SELECT 'it''s\r'\n", "/* a\r\nb */ SELECT 'it''s\r'"},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeQueryFile(c.data), c.want) << c.name;
    EXPECT_EQ(EncodeQueryFile("SELECT 'a\nb' -- c\nFROM t"), QByteArray("SELECT 'a\nb' -- c\r\nFROM t\r\n"));

    const QString dir = NewTestFolder("queryfilenul");
    QFile f(dir + "/nul.sql");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The explicit length keeps the bytes behind the zero byte. That byte is at offset 16, and the
    // message counts from 1, hence 17.
    f.write(QByteArray("UPDATE t SET v=1\0 WHERE id=1", 29));
    f.close();
    QString text = "kept", err;
    EXPECT_FALSE(LoadQueryFile(dir + "/nul.sql", text, err));
    EXPECT_EQ(err, "DB Error: the SQL text holds a NUL character at 17");
    EXPECT_EQ(text, "kept");

    // a file of an open database is never a target
    const QString db = dir + "/open.db";
    // The first save passes no held test and succeeds, so the refusal below comes from the held
    // set and not from the path. The content "x" shows that the file need not be a real database.
    ASSERT_TRUE(SaveQueryFile(db, "x", err));
    THeldSet held;
    held.AddDatabase(db);
    EXPECT_FALSE(SaveQueryFile(db, "SELECT 1", err, HeldTestOf(held)));
    EXPECT_EQ(err, "Export failed: Error - The target file belongs to an open database");
}

TEST(QueryFile, AFullDiskSaysSoAndKeepsTheOldFile)
{
    const QString dir = NewTestFolder("queryfilefull");
    QProcess mount;
    // A file system of one megabyte can be filled quickly without touching the real disk. Mounting
    // needs special rights, so a refusal skips the test.
    mount.start("mount", {"-t", "tmpfs", "-o", "size=1m", "tmpfs", dir});
    if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
        GTEST_SKIP() << "mounting a tmpfs is refused here";
    // Created only after the mount succeeded, it unmounts on every way out, including the early
    // return of a failed ASSERT. The files opened below live in inner scopes and are closed by
    // then.
    struct Unmount {
        QString dir;
        ~Unmount() { QProcess::execute("umount", {dir}); }
    } unmount{dir};
    const QString target = dir + "/q.sql";
    QString err;
    // The old file has to be written while there is still room.
    ASSERT_TRUE(SaveQueryFile(target, "SELECT 1", err));
    {
        QFile fill(dir + "/filler");
        // Without buffering, a full disk shows at once as a short write, which is what ends the
        // loop below.
        ASSERT_TRUE(fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (fill.write(block) == block.size()) {
        }
    }
    // The two sizes can fail at different moments: 100 characters fit in a write buffer and may
    // fail only when it is flushed, 200000 fail during the writing. Both must give the same
    // message and leave the old bytes in place.
    for (const int size : {100, 200000}) {
        EXPECT_FALSE(SaveQueryFile(target, QString(size, u'x'), err)) << size;
        EXPECT_EQ(err, "Write Error: No space left on device") << size;
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("SELECT 1\r\n")) << size;
    }
}
