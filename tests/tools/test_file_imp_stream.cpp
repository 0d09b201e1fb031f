// The streaming import: the state machine, the table and CSV sinks, failures, encodings, chunks.
#include "KvdFileImpSheet.h"
#include "KvdFileImpStream.h"
#include "SQLiteTestUtil.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStringEncoder>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mount.h>

using namespace KvdFileImpStream;

namespace {
// The columns are named from c1 on, so settings(2) gives c1 and c2, the names the SQL in the tests
// below queries by. HeaderRow is left at its default; a test whose text begins with a header line
// sets it itself.
TSettings settings(int Cols, QChar Sep = u',')
{
    TSettings s;
    for (int c = 0; c < Cols; ++c) {
        s.Names << QString("c%1").arg(c + 1);
        s.Types << "TEXT";
    }
    s.Sep = Sep;
    return s;
}

// The rows the machine gives for Text fed as UTF-8 in pieces of Step bytes (0: whole).
QList<QStringList> machineRows(const QString& Text, const TSettings& S, qsizetype Step = 0)
{
    QList<QStringList> rows;
    // Returning true from the row callback tells the machine to go on, and the empty third
    // argument leaves the warnings without a receiver; machineWarnings is the counterpart that
    // listens to them.
    TFieldMachine m(S, [&rows](const TRowValues& v, qint64) { rows << v.Texts(); return true; }, {});
    const QByteArray u = Text.toUtf8();
    const qsizetype step = Step > 0 ? Step : std::max<qsizetype>(u.size(), 1);
    // The pieces are cut by bytes, not characters, so with Step 1 an é (C3 A9) reaches the machine
    // in two calls and must be put together there. The last piece is shortened to what remains.
    // End() then closes the row that has no line end, such as the "e" of "d\n\ne".
    for (qsizetype i = 0; i < u.size(); i += step) m.Feed(QByteArrayView(u).sliced(i, std::min(step, u.size() - i)));
    m.End();
    return rows;
}

// The warnings the machine gives for Text fed in pieces of Step bytes (0: whole).
QStringList machineWarnings(const QByteArray& Text, const TSettings& S, qsizetype Step = 0)
{
    QStringList warnings;
    TFieldMachine m(S, [](const TRowValues&, qint64) { return true; }, [&warnings](TWarnKind, const QString& W) { warnings << W; });
    const qsizetype step = Step > 0 ? Step : std::max<qsizetype>(Text.size(), 1);
    for (qsizetype i = 0; i < Text.size(); i += step) m.Feed(QByteArrayView(Text).sliced(i, std::min(step, Text.size() - i)));
    m.End();
    return warnings;
}

// A tmpfs of KiB kilobytes on a new folder, unmounted at the end; Error says why none could be
// mounted (it needs root).
struct SmallDisk {
    QString Dir, Error;
    SmallDisk(const QString& Name, int KiB)
    {
        const QString dir = NewTestFolder(Name) + "/disk";
        QDir().mkpath(dir);
        const QByteArray options = "size=" + QByteArray::number(KiB) + "k";
        // Dir is set only once the mount has succeeded, so an empty Dir serves both as the
        // caller's sign of failure and as the destructor's sign that there is nothing to unmount.
        // errno has to be read straight after the failed call.
        if (::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, options.constData()) == 0) Dir = dir;
        else Error = QString("no tmpfs could be mounted: ") + std::strerror(errno);
    }
    ~SmallDisk()
    {
        // MNT_DETACH takes the mount out of the tree at once, even while a file on it is still
        // open; a plain unmount would fail as busy and leave the tmpfs behind.
        if (!Dir.isEmpty()) ::umount2(QFile::encodeName(Dir).constData(), MNT_DETACH);
    }
};

QString writeFile(const QString& Name, const QByteArray& Data)
{
    // The folder carries the file's own name, so different names never share a folder. The QFile
    // is closed when the function returns, which flushes the data before the caller imports the
    // path.
    const QString path = NewTestFolder(Name) + "/" + Name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Data);
    return path;
}

QByteArray readFile(const QString& Path)
{
    QFile f(Path);
    // A missing file yields a marker text instead of an empty array, so a test cannot take it for
    // a file that exists but is empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Imports Path into table t of Db with S; LastError in Err.
bool intoTable(TSQLite3Database& Db, const QString& Path, const TSettings& S, QString& Err, const TPorts& Ports = {})
{
    // The sink lives only for this call and is destroyed before the caller looks at the database.
    // The flag after it is true with a table sink and false wherever these tests write a CSV file.
    auto sink = TableSink(Db, "t");
    return importFile(Path, S, *sink, true, Ports, Err);
}

QList<QStringList> tableRows(TSQLite3Database& Db)
{
    QList<QStringList> rows;
    // Ordering by rowid gives the rows in the order they were inserted, which lets the tests
    // compare whole lists. If the statement cannot be prepared, for instance because t does not
    // exist, the result is an empty list.
    auto st = Db.Prepare("SELECT * FROM t ORDER BY rowid");
    while (st && st->Step() == SQLITE_ROW) {
        QStringList r;
        for (int c = 0; c < st->ColumnCount(); ++c) r << st->ColumnText(c);
        rows << r;
    }
    return rows;
}

QByteArray iconvTo(const char* Encoding, const QByteArray& Utf8)
{
    QProcess p;
    p.start("iconv", {"-f", "UTF-8", "-t", Encoding});
    p.write(Utf8);
    // iconv reads its input until the end, so the channel must be closed before the wait or the
    // process would not finish. Where iconv is not installed the result is empty, which
    // EncodingsGiveTheSameRows checks for before it imports.
    p.closeWriteChannel();
    p.waitForFinished();
    return p.readAllStandardOutput();
}
}  // namespace

TEST(FileImpStream, StateMachine)
{
    struct Case {
        QString text;
        int cols;
        bool doubled;
        QChar sep;
        QList<QStringList> rows;
    };
    // A quote inside an unquoted field is data, while text after a closing quote joins the field:
    // "a"b gives ab. Rows whose fields are all blank are dropped and short ones are filled up with
    // empty fields. Without KeepWhiteSpace a CR LF inside quotes becomes "; ", or "| " when the
    // semicolon is the separator, so the replacement never looks like a separator.
    const Case cases[] = {
        {"a\"b,c\"d,e", 3, false, u',', {{"a\"b", "c\"d", "e"}}},
        {"\"x\"\"y\"", 1, false, u',', {{"x\"y"}}},
        {"\"a\"b,c", 2, false, u',', {{"ab", "c"}}},
        {"a, \"b,c\"", 2, false, u',', {{"a", "b,c"}}},
        {"a,b,,c", 2, true, u',', {{"a,b", "c"}}},
        {"a\r\nb\n\rc\r\rd\n\ne", 1, false, u',', {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}}},
        {"a\r\n\r\n \r\n\t,\r\nb", 2, false, u',', {{"a", ""}, {"b", ""}}},
        {"\"a\r\nb\",x", 2, false, u',', {{"a; b", "x"}}},
        {"\"a\r\nb\";x", 2, false, u';', {{"a| b", "x"}}},
        {"1\r\n2,3", 3, false, u',', {{"1", "", ""}, {"2", "3", ""}}},
        // a separator outside ASCII, also inside quotes; blanks outside ASCII trimmed
        {"a\u00E9\"b\u00E9c\"\u00E9 d", 3, false, QChar(0xE9), {{"a", "b\u00E9c", "d"}}},
        {"\u00A0a\u3000,\u00E9b", 2, false, u',', {{"a", "\u00E9b"}}},
    };
    for (const Case& c : cases) {
        TSettings s = settings(c.cols, c.sep);
        // Step 1 parts a CR from its LF, the two halves of a doubled quote and the bytes of é;
        // steps 2 and 3 move the cuts elsewhere. Any state the machine failed to carry from one
        // Feed to the next would show up as different rows.
        s.DoubledSep = c.doubled;
        // the same rows whatever the pieces the text comes in
        for (qsizetype step : {0, 1, 2, 3}) EXPECT_EQ(machineRows(c.text, s, step), c.rows) << c.text << " step " << step;
    }
    // a further line end, and no quoting
    TSettings pipe = settings(2);
    pipe.LineEnd = u'|';
    EXPECT_EQ(machineRows("h1,h2|1,2|3,4", pipe), QList<QStringList>({{"h1", "h2"}, {"1", "2"}, {"3", "4"}}));
    TSettings euro = settings(2);
    // The euro sign takes three bytes in UTF-8, so steps 1 and 2 cut through the quote character
    // itself. Of the three signs after b, the first two are a doubled quote and give one € as
    // data, and the third closes the field.
    euro.Quote = QChar(0x20AC);
    for (qsizetype step : {0, 1, 2})
        EXPECT_EQ(machineRows("\u20ACa,b\u20AC\u20AC\u20AC,c", euro, step), QList<QStringList>({{"a,b\u20AC", "c"}}));
    TSettings bare = settings(2);
    // A null QChar switches quoting off: the quotes stay in the data and the comma between them
    // separates, giving "a and b".
    bare.Quote = QChar();
    EXPECT_EQ(machineRows("\"a,b\"", bare), QList<QStringList>({{"\"a", "b\""}}));
    // white space kept
    TSettings keep = settings(1);
    // With white space kept the line break inside the quotes stays as CR LF and the blank after
    // the closing quote stays too. The blank before the opening quote is still dropped; otherwise
    // the quote would not stand at the field's start.
    keep.KeepWhiteSpace = true;
    EXPECT_EQ(machineRows(" \"a\r\nb\" ", keep), QList<QStringList>({{"a\r\nb "}}));
}

TEST(FileImpStream, WarningsAskBeforeKeepingATable)
{
    const QString path = writeFile("warn.csv", "a,b\n1,2,3\n");
    TSettings s = settings(2);
    s.Names = QStringList{"a", "b"};
    s.HeaderRow = true;
    const QString warning = "Line 1 has more columns than the Header: 1,2,   +[, 3]";
    // Answering true undoes the import: importFile returns false and the table is gone. Answering
    // false keeps the rows and returns true, yet err still carries the warning, so a filled err
    // alone does not mean failure. The value beyond the second column is dropped in either case.
    for (const bool undo : {true, false}) {
        auto db = OpenNewDB(undo ? "warn_yes" : "warn_no");
        QString asked, err;
        TPorts ports;
        ports.AskUndo = [&asked, undo](const QString& W) {
            asked = W;
            return undo;
        };
        EXPECT_EQ(intoTable(*db, path, s, err, ports), !undo);
        EXPECT_EQ(asked, warning);
        EXPECT_EQ(err, warning);
        EXPECT_EQ(db->TableExists("t", ""), !undo);
        if (!undo) {
            EXPECT_EQ(CSV(*db, "SELECT * FROM t"), "1,2\r\n");
        }
    }
    // the CSV destination asks nothing
    const QString out = NewTestFolder("warn_out") + "/out.csv";
    auto sink = CSVFileSink(out);
    QString err;
    TPorts ports;
    // The callback fails the test if it is called at all. The surplus 3 is cut from the output
    // here as well, without a question.
    ports.AskUndo = [](const QString&) -> bool { ADD_FAILURE() << "asked"; return true; };
    EXPECT_TRUE(importFile(path, s, *sink, false, ports, err));
    EXPECT_EQ(readFile(out), "a,b\r\n1,2\r\n");
}

// Warnings of several kinds: the question names the first of each kind, one a line, and how many
// more of it came; a later warning no longer hides an earlier one.
TEST(FileImpStream, TheQuestionNamesEachKindOfWarning)
{
    QByteArray data = "a,b\n";
    for (int i = 1; i <= 12000; ++i) {
        if (i == 10) data += "10,\"x\n";          // a stray quote: the field runs on to row 11's quote
        else if (i == 11) data += "11,\"y\n";
        else if (i >= 11999) data += QByteArray::number(i) + ",v,extra\n";
        else data += QByteArray::number(i) + ",v\n";
    }
    const QString path = writeFile("kinds.csv", data);
    TSettings s = settings(2);
    s.HeaderRow = true;
    auto db = OpenNewDB("kinds");
    QString asked, err;
    TPorts ports;
    ports.AskUndo = [&asked](const QString& W) {
        asked = W;
        return false;
    };
    ASSERT_TRUE(intoTable(*db, path, s, err, ports)) << err;
    const QString want = "Line 10: a quoted field runs over a line end\r"
                         "Line 11998 has more columns than the Header: 11999,v,   +[, extra] (and 1 more)";
    EXPECT_EQ(asked, want);
    EXPECT_EQ(err, want);
    // A second connection sees only what has been committed, so reading the rows through it proves
    // that the import ended its transaction. Of the 11,999 rows, all but the merged one have v in
    // c2, hence 11998.
    TSQLite3Database second;
    ASSERT_TRUE(second.Open(db->FileName(), 0, false, false, false));
    EXPECT_EQ(CSV(second, "SELECT count(*), sum(c2 = 'v') FROM t"), "11999,11998\r\n");
    EXPECT_EQ(CSV(second, "SELECT c2 FROM t WHERE c1 = '10'"), "\"x 11,y\"\r\n");

    // Counts are kept per kind: the second Nul warning adds to the first one's count and its text
    // is not shown, while MoreColumns starts a part of its own after a CR. A kind that came once
    // gets no suffix.
    TWarnings w;
    w.Add(TWarnKind::Nul, "Line 3 holds a NUL character");
    EXPECT_EQ(w.Text(), "Line 3 holds a NUL character");
    w.Add(TWarnKind::Nul, "Line 4 holds a NUL character");
    w.Add(TWarnKind::MoreColumns, "Line 5 has more columns than the Header: 1,2,   +[, 3]");
    EXPECT_EQ(w.Text(), "Line 3 holds a NUL character (and 1 more)\rLine 5 has more columns than the Header: 1,2,   +[, 3]");
}

// Text the machine takes as it stands but the user should look at before keeping the rows.
TEST(FileImpStream, SuspectTextWarns)
{
    const QString stray = "Line 1: a quoted field runs over a line end";
    struct Case {
        QByteArray text;
        QStringList warnings;
    };
    // A quoted field is reported when it has run over a line end and text follows its closing
    // quote; either of the two alone is accepted. Texts with NUL characters are given with their
    // length, since a QByteArray built from the bare literal would end at the first NUL. Several
    // NULs in one row give one warning.
    const Case cases[] = {
        // a stray opening quote: the field runs on to the next row's quote and text follows it
        {"a,b\n1,\"x\n2,\"y\n3,z\n", {stray}},
        {"a,b\r\n1,\"x\r\n2,\" y\r\n", {stray}},
        {"a,b|1,\"x|2,\"y|3,z", {stray}},
        // quoted line breaks closed before a separator or a row end, blanks after the quote
        {"a,b\n1,\"x\ny\"\n\"p\nq\"  ,r\n", QStringList()},
        // text after a quote on one line
        {"a,b\n1,\"x\"y\n", QStringList()},
        // a NUL character, said once a row
        {QByteArray("a,b\n1,x\0y\0\n2,\"p\0q\"\n3,z\n", 23), {"Line 1 holds a NUL character", "Line 2 holds a NUL character"}},
        // in the header; between the CR and LF of a line end, the line before
        {QByteArray("a,\0b\n1,x\n", 9), {"The header holds a NUL character"}},
        {QByteArray("a,b\r\0\n1,x\0\r\0\n2,y\r\0\n3,z\n", 23),
         {"The header holds a NUL character", "Line 1 holds a NUL character", "Line 2 holds a NUL character"}},
        // on a blank line of their own; after a CR but ended by the row separator, or with a blank
        {QByteArray("a,b\n1,x\n\0\n\0\0\n2,y\n", 17), {"A blank line after line 1 holds a NUL character"}},
        {QByteArray("a,b\r\0|1,x\r \0\n", 13),
         {"A blank line after the header holds a NUL character", "A blank line after line 1 holds a NUL character"}},
    };
    TSettings s = settings(2);
    s.HeaderRow = true;
    s.LineEnd = u'|';
    for (const Case& c : cases)
        for (qsizetype step : {0, 1, 2, 3}) EXPECT_EQ(machineWarnings(c.text, s, step), c.warnings) << c.text << " step " << step;
    TSettings plain = settings(2);
    plain.HeaderRow = true;
    TSettings nulSep = plain;
    // Once NUL is the separator it divides fields like any other separator and gives no warning.
    nulSep.Sep = QChar(0);
    EXPECT_EQ(machineWarnings(QByteArray("a\0b\n1\0x\n", 8), nulSep), QStringList());
    TSettings noHeader = settings(2);
    EXPECT_EQ(machineWarnings(QByteArray("a,\0b\n1,x\n", 9), noHeader), QStringList({"Line 0 holds a NUL character"}));
    // The header row is left out of the result. The field opened before x takes in the LF, which
    // turns into a blank, then 2 and the comma, and y joins after the closing quote: "x 2,y".
    EXPECT_EQ(machineRows("a,b\n1,\"x\n2,\"y\n3,z\n", plain), QList<QStringList>({{"1", "x 2,y"}, {"3", "z"}}));

    // the table import asks before it keeps such rows
    const QString path = writeFile("stray.csv", "a,b\n1,\"x\n2,\"y\n3,z\n");
    auto db = OpenNewDB("stray");
    QString asked, err;
    TPorts ports;
    ports.AskUndo = [&asked](const QString& W) {
        asked = W;
        return true;
    };
    EXPECT_FALSE(intoTable(*db, path, plain, err, ports));
    EXPECT_EQ(asked, stray);
    EXPECT_EQ(err, stray);
    EXPECT_FALSE(db->TableExists("t", ""));
}

TEST(FileImpStream, RowLimitCountsDataRows)
{
    QByteArray data = "h\n";
    for (int i = 1; i <= 30; ++i) data += QByteArray::number(i) + "\n";
    const QString path = writeFile("limit.csv", data);
    // The file has 31 lines, more than the limit in both runs. With a header, h is skipped and
    // does not use up one of the 10 rows; without one it is the first of them.
    for (const bool header : {true, false}) {
        auto db = OpenNewDB(header ? "limit_h" : "limit_n");
        TSettings s = settings(1);
        s.HeaderRow = header;
        s.ImpRows = 10;
        QString err;
        ASSERT_TRUE(intoTable(*db, path, s, err)) << err;
        EXPECT_EQ(CSV(*db, "SELECT count(*) FROM t"), "10\r\n");
    }
}

TEST(FileImpStream, FailuresLeaveNothingBehind)
{
    struct Case {
        const char* name;
        QByteArray data;
        TTextEncoding enc;
        const char* encName;
        qint64 limit;
        QString error;
    };
    // The bad byte comes after 2 MiB of good text, so the error arises when earlier chunks have
    // already been taken in, and those have to be discarded as well. E9 opens a three-byte
    // sequence in UTF-8, which the LF after it breaks.
    QByteArray bigBad = "h\n" + QByteArray(2 * 1048576, 'x') + "\xE9\n";
    // An unclosed quote swallows the rest of the file, and the error names the line where it
    // opened, 2. The 12 bytes of utf8as16.csv pair up into six UTF-16 units, none of them a CR or
    // LF, so everything is one header line and no data row remains.
    const Case cases[] = {
        {"open.csv", "h1,h2\n1,a\n2,\"open\n3,c\n", TTextEncoding::UTF8, "UTF-8", 1000000000,
         "Line 2 contained invalid data"},
        {"long.csv", "h\n" + QByteArray(2000, 'v') + "\n", TTextEncoding::UTF8, "UTF-8", 1000,
         "Line 1 contained invalid data: a field is longer than 1000 characters"},
        {"bad8.csv", bigBad, TTextEncoding::UTF8, "UTF-8", 1000000000, "Invalid code-point data for UTF-8"},
        {"bad7.csv", "h\n\x80\n", TTextEncoding::ASCII, "ASCII", 1000000000, "Invalid code-point data for ASCII"},
        // UTF-8 read as UTF-16: one line, the header; a header alone
        {"utf8as16.csv", "h1,h2\r\n1,2\r\n", TTextEncoding::UTF16LE, "Unicode", 1000000000, "No rows imported"},
        {"header.csv", "h1,h2\r\n\r\n", TTextEncoding::UTF8, "UTF-8", 1000000000, "No rows imported"},
    };
    for (const Case& c : cases) {
        const QString path = writeFile(c.name, c.data);
        TSettings s = settings(2);
        s.HeaderRow = true;
        s.Encoding = c.enc;
        s.EncodingName = c.encName;
        s.MaxFieldLength = c.limit;
        auto db = OpenNewDB(QString(c.name).remove(".csv"));
        QString err;
        EXPECT_FALSE(intoTable(*db, path, s, err)) << c.name;
        EXPECT_EQ(err, c.error) << c.name;
        EXPECT_FALSE(db->TableExists("t", "")) << c.name;
        // an existing destination file stays as it was
        const QString out = writeFile(QString("out_") + c.name, "keep me");
        auto sink = CSVFileSink(out);
        EXPECT_FALSE(importFile(path, s, *sink, false, {}, err)) << c.name;
        EXPECT_EQ(err, c.error) << c.name;
        EXPECT_EQ(readFile(out), "keep me") << c.name;
    }

    const QString path = writeFile("cancel.csv", "h\n" + QByteArray(3 * 1048576, 'x') + "\n");
    auto db = OpenNewDB("cancel");
    TPorts cancel;
    cancel.Progress = [](qint64, qint64) { return false; };
    QString err;
    EXPECT_FALSE(intoTable(*db, path, settings(1), err, cancel));
    EXPECT_EQ(err, "User Aborted Import");
    EXPECT_FALSE(db->TableExists("t", ""));

    // the user's open transaction is not joined
    RawExec(*db, "BEGIN;");
    // The import fails instead of working inside the open transaction. Autocommit being off
    // afterwards shows that BEGIN is still in force, so the failed import has not rolled back the
    // user's work. The ROLLBACK below ends it before the next imports use this connection.
    EXPECT_FALSE(intoTable(*db, writeFile("small.csv", "a\n1\n"), settings(1), err));
    EXPECT_TRUE(err.startsWith("Error Importing Data: ")) << err;
    EXPECT_FALSE(sqlite3_get_autocommit(db->Handle()));
    RawExec(*db, "ROLLBACK;");

    EXPECT_FALSE(intoTable(*db, "/no/such/file.csv", settings(1), err));
    EXPECT_EQ(err, "File \"/no/such/file.csv\" not Found");
    EXPECT_FALSE(intoTable(*db, writeFile("empty.csv", ""), settings(1), err));
    EXPECT_EQ(err, "File is Empty");
}

// A row the database or the destination refuses: the failed step's own error after the line.
TEST(FileImpStream, FailedWritesSayWhy)
{
    struct Case {
        const char* name;
        QByteArray data;
        const char* tableSQL;   // the table t made before the import
        bool smallDisk;         // the destination on a full disk
        bool csv;
        QString error;
    };
    // One row of 3 MiB cannot fit on the 256 KiB disk, so the write is bound to fail during the
    // import.
    const QByteArray big = "h1,h2\n1," + QByteArray(3 * 1048576, 'x') + "\n";
    const Case cases[] = {
        {"unique", "h1,h2\n1,a\n1,b\n", "CREATE TABLE t(c1 UNIQUE, c2);", false, false,
         "Line 2 contained invalid data: UNIQUE constraint failed: t.c1"},
        {"check", "h1,h2\n1,a\n2,bbb\n", "CREATE TABLE t(c1, c2 CHECK(length(c2) < 3));", false, false,
         "Line 2 contained invalid data: CHECK constraint failed: length(c2) < 3"},
        {"fulldb", big, nullptr, true, false, "Line 1 contained invalid data: database or disk is full"},
        {"fullcsv", big, nullptr, true, true, "Error Importing Data: No space left on device"},
    };
    TSettings s = settings(2);
    s.HeaderRow = true;
    for (const Case& c : cases) {
        const QString path = writeFile(QString(c.name) + ".csv", c.data);
        // The disk is declared before the database so that it is destroyed after it: the
        // connection closes first, then the tmpfs is unmounted. GTEST_SKIP leaves the whole test,
        // but the constraint cases come earlier in the list and have run by then.
        std::unique_ptr<SmallDisk> disk;
        QString folder = NewTestFolder(QString("dest_") + c.name);
        if (c.smallDisk) {
            disk = std::make_unique<SmallDisk>(QString("disk_") + c.name, 256);
            if (disk->Dir.isEmpty()) GTEST_SKIP() << disk->Error.toStdString();
            folder = disk->Dir;
        }
        QString err;
        if (c.csv) {
            auto sink = CSVFileSink(folder + "/out.csv");
            EXPECT_FALSE(importFile(path, s, *sink, false, {}, err)) << c.name;
            EXPECT_EQ(err, c.error) << c.name;
            EXPECT_FALSE(QFile::exists(folder + "/out.csv")) << c.name;
            continue;
        }
        // The database is opened by path, because it has to lie on the small disk in the "fulldb"
        // case.
        auto db = std::make_unique<TSQLite3Database>();
        ASSERT_TRUE(db->Open(folder + "/db.sqlite", 0, false, false, false)) << db->LastError().toStdString();
        if (c.tableSQL) RawExec(*db, c.tableSQL);
        EXPECT_FALSE(intoTable(*db, path, s, err)) << c.name;
        EXPECT_EQ(err, c.error) << c.name;
        // nothing of the import is left
        EXPECT_TRUE(sqlite3_get_autocommit(db->Handle())) << c.name;
        // A table made before the import must survive its failure, while one the import made
        // itself must be gone. Autocommit being on, checked above, means no transaction was left
        // open.
        EXPECT_EQ(CSV(*db, "SELECT count(*) FROM sqlite_master WHERE name = 't'"), c.tableSQL ? "1\r\n" : "0\r\n") << c.name;
    }
}

TEST(FileImpStream, ThreeMegabytesAcrossChunkBoundaries)
{
    // rows of a known shape; é, € and 😀 placed across each 1 MiB boundary
    const QString specials[] = {QString::fromUtf8("\xC3\xA9"), QString::fromUtf8("\xE2\x82\xAC"),
                                QString::fromUtf8("\xF0\x9F\x98\x80")};
    QByteArray data = "id,text,note\r\n";
    QList<QStringList> want;
    int id = 0;
    for (int k = 1; k <= 3; ++k) {
        const qint64 boundary = k * ChunkBytes;
        const QString& sp = specials[k - 1];
        // filler rows up to near the boundary, then a row whose special character starts one
        // byte before it
        while (data.size() < boundary - 200) {
            // Filler rows stay well under 200 bytes, so the last one cannot pass the boundary and
            // room is left for the special row.
            ++id;
            const QString text = QString("v%1, \"q\"").arg(id);
            const QString note = QString("line\r\nbreak%1").arg(id);
            data += QByteArray::number(id) + ",\"" + text.toUtf8().replace("\"", "\"\"") + "\",\"" + note.toUtf8() +
                    "\"\r\n";
            want << QStringList{QString::number(id), text, note};
        }
        ++id;
        const QByteArray head = QByteArray::number(id) + ",";
        // The run of p ends so that the special character starts at byte boundary - 1. With
        // 1,048,400 bytes written and a head of 6, that is 1,048,575 - 1,048,400 - 6 = 169
        // letters. The first byte of é then ends one chunk and its second begins the next; the
        // repeated character lies wholly in the next chunk.
        const QString text = QString(int(boundary - 1 - data.size() - head.size()), u'p') + sp + sp;
        data += head + text.toUtf8() + ",x\r\n\r\n";   // and a blank row, skipped
        want << QStringList{QString::number(id), text, "x"};
    }
    data += "999,last,no line end";
    want << QStringList{"999", "last", "no line end"};
    const QString path = writeFile("big.csv", data);
    TSettings s;
    s.Names = QStringList{"id", "text", "note"};
    s.Types = QStringList{"INTEGER", "TEXT", "TEXT"};
    s.HeaderRow = true;
    // Without this the CR LF inside the notes would be replaced and the rows would differ from
    // want.
    s.KeepWhiteSpace = true;

    auto db = OpenNewDB("big");
    QString err;
    ASSERT_TRUE(intoTable(*db, path, s, err)) << err;
    const QList<QStringList> got = tableRows(*db);
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);

    // the CSV destination: the rows as the file writes them, read back by the shell
    const QString out = NewTestFolder("big_out") + "/big_out.csv";
    auto sink = CSVFileSink(out);
    ASSERT_TRUE(importFile(path, s, *sink, false, {}, err)) << err;
    QByteArray golden = "id,text,note\r\n";
    // The expected file quotes a field only if it holds a comma, a quote, a CR or an LF, and
    // doubles the quotes inside it. The last row gets a CR LF although the source had none, and
    // the blank rows do not appear.
    for (const QStringList& r : want) {
        QStringList q;
        for (const QString& v : r)
            q << (v.contains(QRegularExpression("[,\"\r\n]")) ? "\"" + QString(v).replace("\"", "\"\"") + "\"" : v);
        golden += q.join(',').toUtf8() + "\r\n";
    }
    EXPECT_TRUE(readFile(out) == golden);
    const QString back = NewTestFolder("big_back") + "/back.sqlite";
    QProcess sh;
    // The shell creates t itself and takes the column names from the first line, so the count
    // equals the data rows alone.
    sh.start("sqlite3", {back, ".import --csv " + out + " t", "SELECT count(*) FROM t"});
    ASSERT_TRUE(sh.waitForFinished(60000));
    EXPECT_EQ(sh.readAllStandardOutput().trimmed(), QByteArray::number(want.size()));
    TSQLite3Database b;
    ASSERT_TRUE(b.Open(back, 0, false, false, false));
    EXPECT_EQ(CSV(b, "SELECT note FROM t WHERE text = 'last'"), "no line end\r\n");
    // Four rows have no line break in their note: the three boundary rows with x and the last row.
    EXPECT_EQ(CSV(b, "SELECT count(*) FROM t WHERE note LIKE 'line' || char(13, 10) || 'break%'"),
              QString::number(want.size() - 4) + "\r\n");
}

TEST(FileImpStream, EncodingsGiveTheSameRows)
{
    const QString text = QString::fromUtf8("h1,h2\r\n\xC3\xA9,\"\xE2\x82\xAC\r\n\xF0\x9F\x98\x80\"\r\nplain,x\r\n");
    const QByteArray utf8 = text.toUtf8();
    struct Case {
        const char* item;   // the encoding box's item
        QByteArray data;
    };
    // WriteBom puts the byte order mark before the first text an encoder converts, so each of
    // these two encoders is used for one file.
    QStringEncoder le(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QStringEncoder be(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
    const Case cases[] = {
        {"UTF-8", utf8},
        {"UTF-8", "\xEF\xBB\xBF" + utf8},
        {"(Sys Deflt)", utf8},
        {"Unicode", le.encode(text)},
        {"BE Unicode", be.encode(text)},
        {"UTF-7", iconvTo("UTF-7", utf8)},
    };
    TSettings s = settings(2);
    s.HeaderRow = true;
    s.KeepWhiteSpace = true;
    const QList<QStringList> want{{QString::fromUtf8("\xC3\xA9"), QString::fromUtf8("\xE2\x82\xAC\r\n\xF0\x9F\x98\x80")},
                                  {"plain", "x"}};
    int k = 0;
    for (const Case& c : cases) {
        ASSERT_FALSE(c.data.isEmpty()) << c.item;
        const QString name = QString("enc%1").arg(++k);
        auto db = OpenNewDB(name);
        s.Encoding = KvdFileImpSheet::EncodingOf(c.item);
        QString err;
        ASSERT_TRUE(intoTable(*db, writeFile(name + ".csv", c.data), s, err)) << c.item << err.toStdString();
        EXPECT_EQ(tableRows(*db), want) << c.item;
    }
    // Windows-1252 without the emoji (0x81 reads U+0081); an ASCII-only copy
    const struct {
        const char* item;
        QByteArray data;
        QString hex;
    } narrow[] = {{"ANSI", "h1,h2\r\n\xE9\x81,\x80\r\n", "C3A9C281,E282AC\r\n"},
                  {"ASCII", "h1,h2\r\nplain,\"x\r\ny\"\r\n", "706C61696E,780D0A79\r\n"}};
    for (const auto& n : narrow) {
        auto db = OpenNewDB(QString("enc_") + n.item);
        s.Encoding = KvdFileImpSheet::EncodingOf(n.item);
        QString err;
        ASSERT_TRUE(intoTable(*db, writeFile(QString(n.item) + ".csv", n.data), s, err)) << err.toStdString();
        // hex() shows the stored UTF-8 bytes, so a wrongly mapped character cannot hide behind its
        // display: ANSI E9 is stored as C3A9, 81 as C281 and 80 as E282AC.
        EXPECT_EQ(CSV(*db, "SELECT hex(c1), hex(c2) FROM t"), n.hex) << n.item;
    }

    // a surrogate pair in UTF-16 and a UTF-7 run across the first chunk's end stay whole
    const QString sample = QString::fromUtf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    const auto across = [&sample](const QString& Item, qsizetype Filler) {
        const QString filler(Filler, u'f');
        const QString t = "h\r\n" + filler + sample + "\r\n";
        QStringEncoder le16(QStringEncoder::Utf16LE);
        const QByteArray data = Item == "Unicode" ? QByteArray(le16.encode(t)) : iconvTo("UTF-7", t.toUtf8());
        TSettings one = settings(1);
        one.HeaderRow = true;
        one.Encoding = KvdFileImpSheet::EncodingOf(Item);
        auto db = OpenNewDB("across_" + QString(Item).remove('-'));
        QString err;
        EXPECT_TRUE(intoTable(*db, writeFile("across.csv", data), one, err)) << Item.toStdString() << err.toStdString();
        EXPECT_EQ(tableRows(*db), QList<QStringList>({{filler + sample}})) << Item.toStdString();
        return data;
    };
    // the emoji's high half ends the chunk; the UTF-7 run starts three bytes before its end
    const QByteArray utf16 = across("Unicode", ChunkBytes / 2 - 6);
    EXPECT_TRUE(QChar(char16_t(uchar(utf16[ChunkBytes - 2]) | uchar(utf16[ChunkBytes - 1]) << 8)).isHighSurrogate());
    EXPECT_EQ(across("UTF-7", ChunkBytes - 6).indexOf('+'), ChunkBytes - 3);
}
