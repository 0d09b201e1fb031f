// The script cache: the cut into items, reuse, item operations and the write-back.
#include "ScriptTestUtil.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <optional>
#include <sqlite3.h>

namespace {
// Line end that the cut puts between a comment line and its statement, even where the source has a
// bare \n. Line breaks inside a quoted literal keep their own form.
const QString CRLF = "\r\n";
// One statement with an inner semicolon before the last END, and with a CASE whose own END comes
// earlier. Cutting at the first semicolon, or taking the first END as the end of the body, would
// split it.
const QByteArray kTrigger =
    "CREATE TRIGGER upd_total AFTER INSERT ON InvoiceLine BEGIN UPDATE Invoice SET Total = Total + CASE WHEN "
    "NEW.Quantity > 1 THEN NEW.UnitPrice * NEW.Quantity ELSE NEW.UnitPrice END WHERE InvoiceId = NEW.InvoiceId; END;";
}  // namespace

TEST(ScriptCache, NamesAndTables)
{
    // Folder and extension fall away, the space and the hyphen are dropped and the rest is put in
    // upper case.
    EXPECT_EQ(KvdScriptCache::ScriptNameOf("/data/Monthly run-2.sql"), "MONTHLYRUN2");
    // Nothing usable is left of this name. The empty result is what makes an opening fail with -1
    // in StatusMessagesOfTheCut.
    EXPECT_EQ(KvdScriptCache::ScriptNameOf("/data/--.sql"), "");
    const QString a = KvdScriptCache::ItemTableOf("RUN", "/a/run.sql");
    EXPECT_TRUE(a.startsWith("RUN_"));
    // The four characters of "RUN_" plus a 16-character part that depends on the path, so scripts
    // of the same name in different folders get different tables.
    EXPECT_EQ(a.size(), 4 + 16);
    EXPECT_NE(a, KvdScriptCache::ItemTableOf("RUN", "/b/run.sql"));
    EXPECT_EQ(KvdScriptCache::ItemStatement("  sqlite> SELECT 1;\r\n"), "SELECT 1;");
    // Text made of comments alone has no statement; saveItem relies on the same distinction when
    // it leaves an item unchanged.
    EXPECT_EQ(KvdScriptCache::ItemStatement("-- only\r\n/* c */"), "");
}

// Each file cut and the stored texts compared; the count includes dropped segments.
TEST(ScriptCache, CutStoresTheItems)
{
    // items holds the texts that are stored, count what loadScript returns. They differ in
    // "comment only segments": "-- a" with its semicolon and SELECT 1 are stored, the trailing "--
    // tail" is counted but dropped, so 3 against 2 items.
    struct Case { const char* name; QByteArray file; QStringList items; int count; };
    const Case cases[] = {
        {"two", "SELECT 1; SELECT 2;", {"SELECT 1;", "SELECT 2;"}, 2},
        {"trigger", kTrigger + "\n", {QString::fromUtf8(kTrigger)}, 1},
        {"prompt", "sqlite> SELECT 1;", {"SELECT 1;"}, 1},
        {"comment after", "SELECT 1; -- note\nSELECT 2;", {"SELECT 1;", "-- note" + CRLF + "SELECT 2;"}, 2},
        {"comment only segments", "-- a\n;\nSELECT 1;\n-- tail", {"-- a" + CRLF + ";", "SELECT 1;"}, 3},
        {"no final semicolon", "SELECT 1 -- tail", {"SELECT 1 -- tail"}, 1},
        {"literal with blank line", "UPDATE t SET x = 'a\n\nb';\n", {"UPDATE t SET x = 'a\n\nb';"}, 1},
    };
    TScriptCacheFixture fx("cut");
    for (const Case& c : cases) {
        const QString path = WriteScriptFile(fx.folder + "/cut.sql", c.file);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // loadScript gets just a device and a size, so the script must be named first. The cases
        // share one path, and comparing the complete list also shows that a new cut replaces the
        // items of the case before.
        fx.cache.setScript(path);
        EXPECT_EQ(fx.cache.loadScript(f, f.size()), c.count) << c.name;
        EXPECT_EQ(fx.texts(), c.items) << c.name;
    }
}

TEST(ScriptCache, ChunkEndsKeepCharactersAndStatements)
{
    TScriptCacheFixture fx("chunks");
    QByteArray file;
    QStringList want;
    // The number in each statement is its own byte offset, so the texts are all different and a
    // lost, doubled or wrongly joined statement shows up in the comparison.
    while (file.size() < 1020) {
        const QByteArray s = "SELECT " + QByteArray::number(file.size()) + ";\n";
        file += s;
        want << QString::fromUtf8(s.trimmed());
    }
    file += QByteArray(1022 - file.size(), ' ');
    file += "SELECT '\xe2\x82\xac';\n";   // the euro sign across byte 1024
    want << QString::fromUtf8("SELECT '\xe2\x82\xac';");
    const QString path = WriteScriptFile(fx.folder + "/c.sql", file);
    EXPECT_EQ(fx.open(path), want.size());
    EXPECT_EQ(fx.texts(), want);
}

TEST(ScriptCache, StatusMessagesOfTheCut)
{
    TScriptCacheFixture fx("status");
    QStringList seen;
    // Collects the messages in order. The checks look at the last one, as an opening may report
    // more than its result.
    fx.cache.Ports.Status = [&](const QString& t, int) { seen << t; };
    WriteScriptFile(fx.folder + "/s.sql", "SELECT 1;\nSELECT 2;\n");
    EXPECT_EQ(fx.open(fx.folder + "/s.sql"), 2);
    EXPECT_EQ(seen.last(), "Loaded 2 Script items.");
    WriteScriptFile(fx.folder + "/--.sql", "SELECT 1;");
    EXPECT_EQ(fx.open(fx.folder + "/--.sql"), -1);
    EXPECT_EQ(seen.last(), "Script Load Error: Empty Script-Name");
    // These bytes cannot occur in UTF-8, and they stand inside the literal rather than at the file
    // start, so they are not taken for a byte-order mark. Just the prefix of the message is fixed
    // here.
    WriteScriptFile(fx.folder + "/bad.sql", "SELECT '\xff\xfe\xfd';");
    EXPECT_EQ(fx.open(fx.folder + "/bad.sql"), -1);
    EXPECT_TRUE(seen.last().startsWith("Script Load Error: ")) << seen.last().toStdString();
}

TEST(ScriptCache, SaveItemSplitsAndDeleteToggles)
{
    TScriptCacheFixture fx("saveitem");
    const QString path = WriteScriptFile(fx.folder + "/s.sql", "SELECT 1;\nSELECT 2;\nSELECT 3;\n");
    ASSERT_EQ(fx.open(path), 3);
    // Columns as used in these tests: 0 is the id, 1 the position, 2 the status and 3 the log
    // mode.
    QList<QStringList> r = fx.rows();
    const qint64 id2 = r[1][0].toLongLong();
    // Three statements typed into one item replace it in place: 3 rows less 1 plus 3 gives 5, and
    // SELECT 3 stays last.
    ASSERT_TRUE(fx.cache.saveItem(id2, -1, "SELECT 'A'; SELECT 'B';\nSELECT 'C';"));
    r = fx.rows();
    ASSERT_EQ(r.size(), 5);
    EXPECT_EQ(fx.texts(), QStringList({"SELECT 1;", "SELECT 'A';", "SELECT 'B';", "SELECT 'C';", "SELECT 3;"}));
    for (int k = 1; k <= 3; ++k) {
        // Status 2 marks the parts as edited, against 1 for an item as cut; the log mode is still
        // 1.
        EXPECT_EQ(r[k][2], "2");
        EXPECT_EQ(r[k][3], "1");
    }
    // a typed trigger and a typed comment line stay in their item
    const QString trig = QString::fromUtf8(kTrigger);
    ASSERT_TRUE(fx.cache.saveItem(r[0][0].toLongLong(), -1, "-- c\n" + trig));
    EXPECT_EQ(fx.texts().first(), "-- c" + CRLF + trig);
    // comments only leave the item as it was
    ASSERT_TRUE(fx.cache.saveItem(r[4][0].toLongLong(), -1, "-- nothing"));
    EXPECT_EQ(fx.texts().last(), "SELECT 3;");
    // delete toggles 1 -> 0 -> 1 and 2 -> -1 -> 2
    const qint64 id5 = r[4][0].toLongLong();
    const qint64 idA = r[1][0].toLongLong();
    // Reads the rows afresh for each call. An id that is gone gives an empty string, which matches
    // none of the expected states.
    auto statusOf = [&](qint64 id) {
        for (const QStringList& x : fx.rows())
            if (x[0].toLongLong() == id) return x[2];
        return QString();
    };
    EXPECT_TRUE(fx.cache.deleteItem(id5));
    // Going to 0 and not to -1 also proves that the comment-only save above left the status at 1.
    EXPECT_EQ(statusOf(id5), "0");
    EXPECT_TRUE(fx.cache.deleteItem(id5));
    EXPECT_EQ(statusOf(id5), "1");
    EXPECT_TRUE(fx.cache.deleteItem(idA));
    // The sign keeps the fact that the item was edited, so a second delete can bring back 2
    // instead of 1.
    EXPECT_EQ(statusOf(idA), "-1");
    EXPECT_TRUE(fx.cache.deleteItem(idA));
    EXPECT_EQ(statusOf(idA), "2");
}

TEST(ScriptCache, AddMoveResetAndLogMode)
{
    TScriptCacheFixture fx("ops");
    const QString path = WriteScriptFile(fx.folder + "/o.sql", "SELECT 1;\nSELECT 2;\n");
    ASSERT_EQ(fx.open(path), 2);
    // Empty text still adds an item, a placeholder comment, although the cut of a file drops a
    // trailing segment of comments.
    EXPECT_GT(fx.cache.addItemsAfter(1, ""), 0);
    EXPECT_EQ(fx.texts(), QStringList({"SELECT 1;", "-- New Script Item", "SELECT 2;"}));
    // New items go directly behind the first one, in their typed order, and push the earlier
    // placeholder back.
    EXPECT_GT(fx.cache.addItemsAfter(1, "SELECT 7; SELECT 8;"), 0);
    EXPECT_EQ(fx.texts(), QStringList({"SELECT 1;", "SELECT 7;", "SELECT 8;", "-- New Script Item", "SELECT 2;"}));
    QList<QStringList> r = fx.rows();
    // The arguments are the id of the item and the position it shall take. The item that held this
    // position moves behind it.
    ASSERT_TRUE(fx.cache.moveItem(r[4][0].toLongLong(), r[0][1].toInt()));
    EXPECT_EQ(fx.texts().first(), "SELECT 2;");
    ASSERT_TRUE(fx.cache.saveItem(r[0][0].toLongLong(), -1, "SELECT 11;"));
    // Reset brings back the text from the cut and discards SELECT 11. r was read before the move,
    // but its ids still name the same items; the row is no longer first, hence the contains check.
    ASSERT_TRUE(fx.cache.resetItem(r[0][0].toLongLong()));
    EXPECT_TRUE(fx.texts().contains("SELECT 1;"));
    // An id of -1 sets the mode for all items; a real id, as below, changes one row, which the
    // count of zeros confirms.
    ASSERT_TRUE(fx.cache.setLogMode(-1, 2));
    for (const QStringList& x : fx.rows()) EXPECT_EQ(x[3], "2");
    ASSERT_TRUE(fx.cache.setLogMode(r[0][0].toLongLong(), 0));
    int zeros = 0;
    for (const QStringList& x : fx.rows()) zeros += x[3] == "0";
    EXPECT_EQ(zeros, 1);
}

TEST(ScriptCache, ReuseReloadAndOneTablePerFile)
{
    TScriptCacheFixture fx("reuse");
    QDir().mkpath(fx.folder + "/a");
    QDir().mkpath(fx.folder + "/b");
    // Both files are called run.sql, so they share the script name RUN and just the path keeps
    // their items apart.
    const QString a = WriteScriptFile(fx.folder + "/a/run.sql", "SELECT 'a1';\nSELECT 'a2';\n");
    const QString b = WriteScriptFile(fx.folder + "/b/run.sql", "SELECT 'b1';\n");
    ASSERT_EQ(fx.open(a), 2);
    const qint64 id2 = fx.rows()[1][0].toLongLong();
    ASSERT_TRUE(fx.cache.saveItem(id2, -1, "SELECT 'edited';"));
    ASSERT_EQ(fx.open(b), 1);
    bool reused = false;
    // A reused script returns 0, not its number of items. The edit made before b was opened is
    // still there, so the items came from the cache and not from the file.
    EXPECT_EQ(fx.open(a, &reused), 0);
    EXPECT_TRUE(reused);
    EXPECT_EQ(fx.texts(), QStringList({"SELECT 'a1';", "SELECT 'edited';"}));
    // The edits are committed before the file is written, and the edited text then has to appear
    // in it.
    ASSERT_TRUE(fx.cache.commitItems());
    ASSERT_TRUE(fx.cache.saveScriptFile(a, nullptr));
    EXPECT_EQ(ReadAll(a), "SELECT 'a1';\r\n\r\nSELECT 'edited';\r\n\r\n");
    EXPECT_EQ(fx.open(b, &reused), 0);
    EXPECT_EQ(fx.texts(), QStringList({"SELECT 'b1';"}));
    // Re-load: the age of day 1 makes the next opening cut again
    fx.cache.setScript(a);
    ASSERT_TRUE(fx.cache.storeAge(a, KvdScriptCache::Day1Age()));
    EXPECT_EQ(fx.cache.storedAge(a), "1899-12-31 00:00:00");
    // The file now holds the edited text with its bytes unchanged since the Save, so the stored
    // age alone forces this cut.
    EXPECT_EQ(fx.open(a, &reused), 2);
    EXPECT_FALSE(reused);
    // case-different names are two files
    QDir().mkpath(fx.folder + "/x");
    // Needs a file system that tells upper and lower case apart; elsewhere both paths would name
    // one file.
    WriteScriptFile(fx.folder + "/x/Run.sql", "SELECT 1;");
    WriteScriptFile(fx.folder + "/x/run.sql", "SELECT 2;");
    EXPECT_EQ(fx.open(fx.folder + "/x/Run.sql"), 1);
    EXPECT_EQ(fx.open(fx.folder + "/x/run.sql"), 1);
    EXPECT_NE(fx.cache.storedAge(fx.folder + "/x/Run.sql"), "");
    EXPECT_NE(fx.cache.storedAge(fx.folder + "/x/run.sql"), "");
    EXPECT_EQ(fx.texts(), QStringList({"SELECT 2;"}));
}

// A run log or parameter file chosen in the Open dialog opens its script when there is one.
TEST(ScriptCache, ChosenTextFileOpensItsScript)
{
    const QString d = NewTestFolder("choice");
    // The files must exist, as the choice depends on which scripts are found beside the chosen
    // file.
    for (const char* f : {"X.sql", "X.output.txt", "X.param.txt", "notes.txt", "notes.sql", "lone.output.txt",
                          "a.b.txt", "a.sql", "Y.OUTPUT.TXT", "Y.sql"})
        WriteScriptFile(d + "/" + f, "SELECT 1;");
    struct Case { const char* chosen; const char* opened; };
    // lone.output.txt has no lone.sql and stays itself. a.b.txt stays too, although a.sql exists,
    // because .b is not one of the endings that are removed. Y.OUTPUT.TXT shows that those endings
    // match in any case.
    const Case cases[] = {
        {"X.output.txt", "X.sql"},        {"X.param.txt", "X.sql"},   {"notes.txt", "notes.sql"},
        {"lone.output.txt", "lone.output.txt"}, {"a.b.txt", "a.b.txt"}, {"Y.OUTPUT.TXT", "Y.sql"},
        {"X.sql", "X.sql"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KvdScriptCache::ScriptFileOfChoice(d + "/" + c.chosen), d + "/" + c.opened) << c.chosen;
}

TEST(ScriptCache, WriteBackAndNothingToSave)
{
    TScriptCacheFixture fx("writeback");
    const QByteArray src = "SELECT 1;\nUPDATE t SET x = 'a\n\nb';\nSELECT 3;\n";
    const QString path = WriteScriptFile(fx.folder + "/w.sql", src);
    ASSERT_EQ(fx.open(path), 3);
    QList<QStringList> r = fx.rows();
    ASSERT_TRUE(fx.cache.deleteItem(r[0][0].toLongLong()));
    // Item 3 takes the place of item 2 and item 1 is deleted, so the file must hold SELECT 3 and
    // then the UPDATE. Its literal keeps the bare \n, while the items are separated by CRLF pairs.
    ASSERT_TRUE(fx.cache.moveItem(r[2][0].toLongLong(), r[1][1].toInt()));
    ASSERT_TRUE(fx.cache.commitItems());
    ASSERT_TRUE(fx.cache.saveScriptFile(path, nullptr));
    EXPECT_EQ(ReadAll(path), "SELECT 3;\r\n\r\nUPDATE t SET x = 'a\n\nb';\r\n\r\n");
    const QByteArray before = ReadAll(path);
    // deleteItem toggles, so this relies on the item deleted earlier having left the rows;
    // otherwise it would be switched on again and there would be something to save.
    for (const QStringList& x : fx.rows()) ASSERT_TRUE(fx.cache.deleteItem(x[0].toLongLong()));
    QStringList seen;
    fx.cache.Ports.Status = [&](const QString& t, int) { seen << t; };
    EXPECT_FALSE(fx.cache.saveScriptFile(path, nullptr));
    EXPECT_EQ(seen.last(), "Nothing to Save");
    // The refused Save must leave the old contents in place instead of an empty file.
    EXPECT_EQ(ReadAll(path), before);
}

// A rewrite is cut again whenever its bytes changed: another size, the same size with the old
// time put back exactly (as cp -p does) or within the same second; a row of an older cache (no
// size, no digest) counts as changed.
TEST(ScriptCache, SizeAndDigestBesideTheAgeDecideTheReuse)
{
    TScriptCacheFixture fx("size");
    const QString path = WriteScriptFile(fx.folder + "/s.sql", "SELECT 'version A';\n");
    const QString full = QFileInfo(path).absoluteFilePath();
    const QDateTime time = QFileInfo(path).lastModified();
    // A failed ASSERT in here leaves just the lambda: the failure is recorded, but the test goes
    // on.
    auto setTime = [&] {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
    };
    ASSERT_EQ(fx.open(path), 1);
    enum Forget { Nothing, Size, Hash };
    // keep: how a same-size rewrite keeps the old time; none for another size at the old time
    struct Case { const char* name; QByteArray text; std::optional<TKeepTime> keep; Forget forget; bool reused; const char* item; };
    const auto otherSize = std::nullopt;
    // The cases run in order on one file and one cache, each starting from what the last one
    // stored. The first three texts are 20 bytes long, so the size cannot tell them apart. The
    // last two repeat the 11 bytes of the case before, so just the cleared column can cause the
    // new cut.
    const Case cases[] = {
        {"same bytes and age", "SELECT 'version A';\n", TKeepTime::Exact, Nothing, true, "SELECT 'version A';"},
        {"same size, old time put back", "DELETE FROM t -- B;\n", TKeepTime::Exact, Nothing, false,
         "DELETE FROM t -- B;"},
        {"same size, same second", "SELECT 'version C';\n", TKeepTime::SameSecond, Nothing, false,
         "SELECT 'version C';"},
        {"other size, same age", "SELECT 22;\n", otherSize, Nothing, false, "SELECT 22;"},
        {"size unknown", "SELECT 22;\n", otherSize, Size, false, "SELECT 22;"},
        {"digest unknown", "SELECT 22;\n", otherSize, Hash, false, "SELECT 22;"},
    };
    for (const Case& c : cases) {
        if (c.keep) {
            RewriteKeepingTime(path, c.text, *c.keep);
        } else {
            WriteScriptFile(path, c.text);
            setTime();
        }
        if (c.forget != Nothing) {
            ASSERT_TRUE(fx.dbs.Execute(c.forget == Size ? "UPDATE \"Sys_File_Specs\" SET \"Size\" = NULL;"
                                                        : "UPDATE \"Sys_File_Specs\" SET \"Hash\" = NULL;"));
        }
        bool reused = false;
        fx.open(path, &reused);
        EXPECT_EQ(reused, c.reused) << c.name;
        EXPECT_EQ(fx.texts(), QStringList({c.item})) << c.name;
        // Whether reused or cut again, the stored row must describe the present file afterwards,
        // or the next case would start from stale values.
        const TScriptFileSpec stored = fx.cache.storedSpec(full);
        EXPECT_TRUE(KvdScriptCache::HasBytesOf(path, stored)) << c.name;
        EXPECT_TRUE(fx.cache.scriptSpec().sameBytes(stored)) << c.name;
    }
    // a Save stores what it wrote: the next opening reuses it
    ASSERT_TRUE(fx.cache.saveScriptFile(path, nullptr));
    // The Save turns the 11 bytes into 14, as \n becomes two CRLF pairs. Without storing the new
    // size and digest the next opening would cut again.
    EXPECT_TRUE(KvdScriptCache::HasBytesOf(path, fx.cache.storedSpec(full)));
    bool reused = false;
    EXPECT_EQ(fx.open(path, &reused), 0);
    EXPECT_TRUE(reused);
    // a cache made before the size and digest were kept gets the columns, its rows cut again
    ASSERT_TRUE(fx.dbs.Execute("ALTER TABLE \"Sys_File_Specs\" DROP COLUMN \"Hash\";"));
    ASSERT_TRUE(fx.dbs.Execute("ALTER TABLE \"Sys_File_Specs\" DROP COLUMN \"Size\";"));
    // Opening the same cache file again is what adds the two missing columns.
    ASSERT_TRUE(fx.cache.openCache(fx.folder + "/cache.sqlitedb")) << fx.cache.LastError().toStdString();
    // Set to true first, so that the check for false proves the opening wrote the flag.
    reused = true;
    EXPECT_EQ(fx.open(path, &reused), 1);
    EXPECT_FALSE(reused);
    const TScriptFileSpec stored = fx.cache.storedSpec(full);
    EXPECT_EQ(stored.Size, QFileInfo(path).size());
    EXPECT_EQ(stored.Hash, KvdScriptCache::FileHash(path));
    // Two empty digests would also be equal in the line above; the length rules that out.
    EXPECT_EQ(stored.Hash.size(), 64);
}

// A script with a byte-order mark is read in its encoding, also across chunk ends; a Save
// writes UTF-8 without a mark.
TEST(ScriptCache, ByteOrderMarkPicksTheEncoding)
{
    TScriptCacheFixture fx("bom");
    // The characters take 2, 3 and 4 bytes in UTF-8, and the last one is a surrogate pair in
    // UTF-16.
    QString text = QString::fromUtf8("SELECT 'é€😀';\n");
    QStringList want{QString::fromUtf8("SELECT 'é€😀';")};
    // At least 700 code units make 1400 bytes or more in UTF-16, so those files run past byte
    // 1024.
    while (text.size() < 700) {
        const QString s = "SELECT " + QString::number(text.size()) + QString::fromUtf8(" AS \"ü\";\n");
        text += s;
        want << s.trimmed();
    }
    // Builds the bytes by hand from the code units, mark first, so the result does not depend on
    // the byte order of the machine. A surrogate pair comes out as two units in turn.
    auto utf16 = [&](bool little) {
        QByteArray b = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (const QChar c : text) {
            const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
            b.append(little ? lo : hi).append(little ? hi : lo);
        }
        return b;
    };
    struct Case { const char* name; QByteArray file; bool ok; };
    // The last file lacks one byte, which leaves half a code unit at its end; it must be refused
    // as a whole.
    const Case cases[] = {
        {"UTF-8 with mark", "\xEF\xBB\xBF" + text.toUtf8(), true},
        {"UTF-16 LE", utf16(true), true},
        {"UTF-16 BE", utf16(false), true},
        {"UTF-16 LE cut short", utf16(true).chopped(1), false},
    };
    for (const Case& c : cases) {
        const QString path = WriteScriptFile(fx.folder + "/bom.sql", c.file);
        fx.cache.setScript(path);
        // Day 1 as the stored age rules out a reuse, so each encoding is really read. The path is
        // the one the cache itself holds after setScript.
        ASSERT_TRUE(fx.cache.storeAge(fx.cache.scriptFile(), KvdScriptCache::Day1Age()));
        QStringList seen;
        fx.cache.Ports.Status = [&](const QString& t, int) { seen << t; };
        bool reused = false;
        const int n = fx.cache.openScript(reused);
        if (!c.ok) {
            EXPECT_EQ(n, -1) << c.name;
            // value(0) gives an empty string when no message came, so the check fails cleanly
            // instead of reading past the list.
            EXPECT_EQ(seen.value(0), "Script Load Error: The file is not valid UTF-16 text") << c.name;
            continue;
        }
        EXPECT_EQ(n, want.size()) << c.name << seen.join("|").toStdString();
        EXPECT_EQ(fx.texts(), want) << c.name;
        ASSERT_TRUE(fx.cache.saveScriptFile(path, nullptr));
        // The same UTF-8 bytes are expected whatever the encoding of the source: no mark, and a
        // blank line after each item, the last one included.
        EXPECT_EQ(ReadAll(path), (want.join("\r\n\r\n") + "\r\n\r\n").toUtf8()) << c.name;
    }
}
