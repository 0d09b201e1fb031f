// Small files through both imports as the import command sends them: the sheet import of a small
// UTF-8 file, and the large-file import with its preview, estimate, types and streaming run. Each
// table is read back through a second connection: its column names, then every row's values by
// storage class.
#include "KvdCSVImpSheet.h"
#include "KvdFileImpSheet.h"
#include "KvdFileImpStream.h"
#include "KvdImportRoute.h"
#include "SQLiteTestUtil.h"

#include <QProcess>
#include <QStringEncoder>
#include <functional>
#include <gtest/gtest.h>

namespace {
QString writeFile(const QString& Folder, const QString& Name, const QByteArray& Data)
{
    const QString path = Folder + "/" + Name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Data);
    return path;
}

// Table t of the database file through a connection of its own: the column names, then each row
// with each value as Cell makes it from the quoted name ("<NUL>" for a NUL character), "|"
// between, a line each; "no table" without one.
QString tableDump(const QString& DbFile, const std::function<QString(const QString&)>& Cell)
{
    TSQLite3Database db;
    EXPECT_TRUE(db.Open(DbFile, 0, false, false, false));
    if (!db.TableExists("t", "")) return "no table";
    const QStringList names = CSV(db, "SELECT name FROM pragma_table_info('t')").split("\r\n", Qt::SkipEmptyParts);
    QStringList cells;
    for (const QString& n : names) cells << Cell(QuoteIdent(n, false, true));
    QStringList lines{names.join('|')};
    auto st = db.Prepare("SELECT " + cells.join(" || '|' || ") + " FROM t ORDER BY rowid");
    while (st && st->Step() == SQLITE_ROW) lines << st->ColumnText(0).replace(QChar(0), "<NUL>");
    return lines.join('\n');
}

// Each value as storage class and value.
QString tableText(const QString& DbFile)
{
    return tableDump(DbFile, [](const QString& N) { return "typeof(" + N + ") || ':' || " + N; });
}

// Each value as text, quoted.
QString textDump(const QString& DbFile)
{
    return tableDump(DbFile, [](const QString& N) { return "quote(CAST(" + N + " AS TEXT))"; });
}

// The sheet import of File as the command reads it (Tag 0): Read false when the file does not go
// to the sheet; else the table made or "ERR " and the reason; the reader's notice in Warnings.
// The question of quotes that disagree goes to Asked, answered Yes as told, and finds no table
// stored yet; without Asked it fails the test.
QString sheetRoad(const QString& DbFile, const QString& File, bool& Read, QString* Warnings = nullptr,
                  QString* Asked = nullptr, bool Yes = false)
{
    const TImportRoute route = ImportRouteFor(File, 0);
    Read = route.ToSheet;
    if (!Read) return QString();
    using namespace KvdCSVImpSheet;
    TCSVTableRec data;
    QString err;
    const auto ask = [&](const QString& Question) {
        EXPECT_TRUE(Asked) << "asked: " << Question.toStdString();
        if (Asked) *Asked = Question;
        EXPECT_EQ(tableText(DbFile), "no table");
        return Yes;
    };
    if (!ParseSheetText(route.Text, data, err, QString(), ask)) return "ERR " + err;
    if (Warnings) *Warnings = ReadWarnings(data);
    TStringGrid g(2, 6, 0, 5);
    LoadSheet(g, data);
    analyzeColumns(g);
    err = CheckColumnNames(g);
    if (!err.isEmpty()) return "ERR " + err;
    TSQLite3Database db;
    EXPECT_TRUE(db.Open(DbFile, 0, false, false, false));
    TImportResult r;
    if (!importSheet(db, g, "t", "", {}, r, QString(), data.Cfg.RowCount == 0)) return "ERR " + r.LastError;
    db.Close();
    return tableText(DbFile);
}

struct LargeCase {
    QString kept;     // the encoding box as the last file left it, or as the user chose it
    bool newFile;     // false: the encoding chosen by hand on this file
    bool header;      // "Data contains a Header Row"
    int useQuotes = -1;   // "Preserve Quoted Text": -1 as the estimate sets it, else as ticked
};

// The large-file import of File: the preview in the encoding the window reads it in, the format
// estimate, the header box as given, white space kept, the types, a name typed for a column
// without one, the validation, Accept; the warning question (answered No) in Asked. The notice of
// quotes that disagree goes to Notice; without Notice it fails the test.
QString largeRoad(const QString& DbFile, const QString& File, const LargeCase& C, QString& Asked,
                  QString* Notice = nullptr)
{
    using namespace KvdFileImpSheet;
    QFile f(File);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const bool whole = f.size() < PreviewBytes;
    const QByteArray head = f.read(PreviewBytes);
    TParseSettings s;
    s.Encoding = PreviewEncoding(C.kept, head, C.newFile);
    QString err;
    s.EncodingCertain = EncodingCertain(s.Encoding, head);
    const QString preview = DecodePreview(head, s.Encoding, whole, err);
    if (preview.isEmpty()) return "ERR " + err;
    const TFormatEstimate fmt = estimateFileFormat(preview, whole, File, s.Encoding);
    if (fmt.Mixed.IsMixed()) {
        EXPECT_TRUE(Notice) << "notice: " << MixedQuotesNotice(fmt.Mixed).toStdString();
        if (Notice) *Notice = MixedQuotesNotice(fmt.Mixed);
    }
    s.ColSep = fmt.ColSep;
    s.EOLSep = fmt.EOLSep;
    s.QuoteChar = fmt.QuoteChar;
    s.DoubledSep = fmt.DoubledSep;
    s.UseQuotes = C.useQuotes < 0 ? fmt.UseQuotes : C.useQuotes == 1;
    s.HeaderRow = C.header;
    s.KeepWhiteSpace = true;
    TStringGrid g(3, 4, 0, 3);
    if (!showPreview(g, preview, whole, s, err)) return "ERR " + err;
    analyzeTypes(g);
    for (int c = 0; c < g.ColCount(); ++c)
        if (g.Cells(c, 1).trimmed().isEmpty()) g.SetCells(c, 1, QString("col%1").arg(c + 1));
    err = validateSheet(g, true, true, 0, "All").Error;
    if (!err.isEmpty()) return "ERR " + err;
    TSQLite3Database db;
    EXPECT_TRUE(db.Open(DbFile, 0, false, false, false));
    auto sink = KvdFileImpStream::TableSink(db, "t");
    KvdFileImpStream::TPorts ports;
    ports.AskUndo = [&Asked](const QString& W) {
        Asked = W;
        return false;
    };
    const bool ok = KvdFileImpStream::importFile(File, importSettings(g, s, 0), *sink, true, ports, err);
    sink.reset();
    db.Close();
    return ok ? tableText(DbFile) : "ERR " + err;
}

QByteArray utf16le(const QString& Text)
{
    QStringEncoder e(QStringEncoder::Utf16LE);
    return e.encode(Text);
}

// A literal's bytes, NUL characters included.
template <size_t N>
QByteArray bytesOf(const char (&Literal)[N])
{
    return QByteArray(Literal, qsizetype(N - 1));
}

QByteArray utf16be(const QString& Text)
{
    QStringEncoder e(QStringEncoder::Utf16BE);
    return e.encode(Text);
}

// The sqlite3 shell's own ".import" of File into table t of DbFile in Mode ("tabs", "csv"): what
// it wrote to stderr, its warnings.
QString shellImport(const QString& DbFile, const QString& File, const QString& Mode)
{
    QProcess sh;
    sh.start("sqlite3", {DbFile, ".mode " + Mode, ".import \"" + File + "\" t"});
    EXPECT_TRUE(sh.waitForFinished(60000));
    return QString::fromUtf8(sh.readAllStandardError());
}
}  // namespace

TEST(ImportRoads, SmallFilesThroughBothRoads)
{
    const QByteArray genre = "GenreId,Name\r\n1,Rock\r\n2,Jazz\r\n";
    const QString genreTable = "GenreId|Name\ninteger:1|text:Rock\ninteger:2|text:Jazz";
    // an ASCII head longer than the preview, then a row with é in Windows-1252
    QByteArray pastPreview = "id,name\r\n";
    QString pastTable = "id|name";
    for (int i = 1; pastPreview.size() < 70000; ++i) {
        pastPreview += QByteArray::number(i) + ",plain\r\n";
        pastTable += QString("\ninteger:%1|text:plain").arg(i);
    }
    pastPreview += "0,caf\xE9\r\n";
    pastTable += QString::fromUtf8("\ninteger:0|text:caf\xC3\xA9");
    // UTF-8 whose é the preview's 64 KiB cut in two: its first byte is the 65,536th
    QByteArray cutChar = "id,name\r\n";
    QString cutTable = "id|name";
    for (int i = 1; cutChar.size() < 65000; ++i) {
        cutChar += QByteArray::number(i) + ",plain\r\n";
        cutTable += QString("\ninteger:%1|text:plain").arg(i);
    }
    const QByteArray pad = "," + QByteArray(65535 - cutChar.size() - 5, 'p');
    cutChar += "9999" + pad + "\xC3\xA9\r\n99999,end\r\n";
    cutTable += "\ninteger:9999|text:" + QString::fromLatin1(pad.mid(1)) + QString::fromUtf8("\xC3\xA9") + "\ninteger:99999|text:end";
    // the same with a first line longer than the format estimate's sample of 64 characters
    const QByteArray longNames = "name_of_the_customer_as_written,,city_where_the_customer_lives_now\r\nAnn,x,Oslo\r\n";

    const QString NotRead = "the file does not go to the sheet";
    struct Case {
        const char* name;
        QByteArray data;
        LargeCase large;
        QString largeTable;   // the large-file road's table or "ERR " and its reason
        QString sheetTable;       // the same for the sheet road, or NotRead
        QString asked;            // the large-file road's warning question
    };
    const Case cases[] = {
        // a wide encoding kept from the last file: a file without a mark or a NUL starts from UTF-8
        {"genre.csv", genre, {"Unicode", true, true}, genreTable, genreTable, ""},
        {"genre_nohead.csv", genre, {"BE Unicode", true, false},
         "A1|B1\ntext:GenreId|text:Name\ntext:1|text:Rock\ntext:2|text:Jazz", genreTable, ""},
        {"latin.csv", "a,b\r\n\xE9t\xE9,2\r\n", {"Unicode", true, true},
         "ERR Invalid code-point data for UTF-8 - choose the file's encoding", NotRead, ""},
        // UTF-16 without a mark holds NULs: kept, or chosen by hand
        {"utf16.csv", utf16le(QString::fromUtf8("h1,h2\r\n1,\xC3\xA9\r\n")), {"Unicode", true, true},
         QString::fromUtf8("h1|h2\ninteger:1|text:\xC3\xA9"), NotRead, ""},
        {"utf16_hand.csv", utf16le(QString::fromUtf8("h1,h2\r\n1,\xC3\xA9\r\n")), {"Unicode", false, true},
         QString::fromUtf8("h1|h2\ninteger:1|text:\xC3\xA9"), NotRead, ""},
        // 8-bit text chosen as UTF-16 by hand gives no line end
        {"genre_as16.csv", genre, {"Unicode", false, false}, "ERR The text does not read as Unicode - choose the file's encoding",
         genreTable, ""},
        {"nul_as16.csv", QByteArray("a,b\r\n1,\0\r\n", 10), {"BE Unicode", true, false},
         "ERR The text does not read as BE Unicode - choose the file's encoding", "a|b\ninteger:1|text:<NUL>", ""},
        {"cut.csv", cutChar, {"Unicode", true, true}, cutTable, cutTable, ""},
        // an 8-bit box stays: the byte past the preview reads as the box says
        {"ansi.csv", pastPreview, {"ANSI", true, true}, pastTable, NotRead, ""},
        // a stray quote and two NUL characters: each kind named
        {"kinds.csv", QByteArray("a,b\n1,\"x\n2,\"y\n3,z\0\n4,w\0\n", 23), {"UTF-8", true, true},
         "a|b\ninteger:1|text:x\n2,y\ninteger:3|text:z<NUL>\ninteger:4|text:w<NUL>",
         "a|b\ninteger:1|text:x\n2,y\ninteger:3|text:z<NUL>\ninteger:4|text:w<NUL>",
         "Line 1: a quoted field runs over a line end\rLine 2 holds a NUL character (and 1 more)"},
        // an empty name in the first line: the data lines say the separator is single
        {"empty_name.csv", "name,,city\r\nAnn,x,Oslo\r\nBob,y,Rome\r\n", {"UTF-8", true, true},
         "name|col2|city\ntext:Ann|text:x|text:Oslo\ntext:Bob|text:y|text:Rome",
         "name|A|city\ntext:Ann|text:x|text:Oslo\ntext:Bob|text:y|text:Rome", ""},
        {"empty_name_long.csv", longNames, {"UTF-8", true, true},
         "name_of_the_customer_as_written|col2|city_where_the_customer_lives_now\ntext:Ann|text:x|text:Oslo",
         "name_of_the_customer_as_written|A|city_where_the_customer_lives_now\ntext:Ann|text:x|text:Oslo", ""},
        {"doubled.csv", "a;;b;;c\r\n1;;2;;3\r\n", {"UTF-8", true, true}, "a|b|c\ninteger:1|integer:2|integer:3",
         "a|b|c\ninteger:1|integer:2|integer:3", ""},
        // tab-separated values whose quoted fields are all closed before a TAB or a line end
        {"heroes.tsv", "id\tname\r\n1\t\"Heroes\"\r\n2\t\"40\"\r\n3\tplain\r\n", {"UTF-8", true, true},
         "id|name\ninteger:1|text:Heroes\ninteger:2|text:40\ninteger:3|text:plain",
         "id|name\ninteger:1|text:Heroes\ninteger:2|text:40\ninteger:3|text:plain", ""},
        {"quoted.tsv", "id\tname\r\n1\t\"a\r\nb\"\r\n2\t\"x\"\"y\"\r\n3\t\"Heroes\"\r\n", {"UTF-8", true, true},
         "id|name\ninteger:1|text:a\r\nb\ninteger:2|text:x\"y\ninteger:3|text:Heroes",
         "id|name\ninteger:1|text:a\r\nb\ninteger:2|text:x\"y\ninteger:3|text:Heroes", ""},
        // no data row; an empty key value
        {"header_only.csv", "id,name\r\n", {"UTF-8", true, true}, "ERR No rows imported", "ERR No rows imported", ""},
        {"empty_id.csv", "id,v\r\n1,a\r\n,b\r\n3,c\r\n", {"UTF-8", true, true},
         "id|v\ninteger:1|text:a\ntext:|text:b\ninteger:3|text:c", "id|v\ninteger:1|text:a\ntext:|text:b\ninteger:3|text:c",
         ""},
        // names apart in SQLite: other than ASCII letters, case is not folded
        {"case.csv", QString::fromUtf8("\xC3\x89,\xC3\xA9,\xCE\xA3,\xCF\x83,\xE2\x84\xAA,k\r\n1,2,3,4,5,6\r\n").toUtf8(),
         {"UTF-8", true, true},
         QString::fromUtf8("\xC3\x89|\xC3\xA9|\xCE\xA3|\xCF\x83|\xE2\x84\xAA|k\ninteger:1|integer:2|integer:3|integer:4|integer:5|integer:6"),
         "\xC3\x89|\xC3\xA9|\xCE\xA3|\xCF\x83|\xE2\x84\xAA|k\ninteger:1|integer:2|integer:3|integer:4|integer:5|integer:6", ""},
    };
    const QString folder = NewTestFolder("import_roads");
    for (const Case& c : cases) {
        const QString file = writeFile(folder, c.name, c.data);
        QString asked;
        EXPECT_EQ(largeRoad(folder + "/large_" + c.name + ".sqlite", file, c.large, asked), c.largeTable) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
        EXPECT_EQ(tableText(folder + "/large_" + c.name + ".sqlite") == "no table", c.largeTable.startsWith("ERR "))
            << c.name;
        bool read = false;
        const QString sheet = sheetRoad(folder + "/sheet_" + c.name + ".sqlite", file, read);
        EXPECT_EQ(read, c.sheetTable != NotRead) << c.name;
        if (!read) continue;
        EXPECT_EQ(sheet, c.sheetTable) << c.name;
        EXPECT_EQ(tableText(folder + "/sheet_" + c.name + ".sqlite") == "no table", sheet.startsWith("ERR ")) << c.name;
    }
}

// Chinook's tracks as the sqlite3 shell writes them with .mode tabs (no quoting): through both
// roads every name comes back whole, the three that begin with a double quote too, though the
// first of those lies past the large-file preview. (The shell's own .import of the file warns and
// merges rows 3412 to 3417.)
TEST(ImportRoads, TabSeparatedTracksKeepEveryName)
{
    const QString original = ChinookCopy("roads_tracks");
    ASSERT_FALSE(original.isEmpty());
    const QString folder = original.section('/', 0, -2);
    const QString file = folder + "/Track.txt";
    QProcess sh;
    sh.setStandardOutputFile(file);
    sh.start("sqlite3", {"-tabs", "-header", original, "SELECT * FROM Track"});
    ASSERT_TRUE(sh.waitForFinished(60000));
    ASSERT_EQ(sh.exitCode(), 0);
    const QString shellDb = folder + "/shell.sqlite";
    EXPECT_TRUE(shellImport(shellDb, file, "tabs").contains("unescaped \" character"));
    {
        TSQLite3Database db;
        ASSERT_TRUE(db.Open(shellDb, 0, false, false, false));
        EXPECT_EQ(CSV(db, "SELECT count(*) FROM t"), "3498\r\n");
    }
    const auto compare = [&original](const QString& DbFile) {
        TSQLite3Database db;
        EXPECT_TRUE(db.Open(DbFile, 0, false, false, false));
        RawExec(db, QString("ATTACH '%1' AS o;").arg(original).toUtf8().constData());
        return CSV(db, "SELECT count(*), sum(a.Name IS b.Name), sum(b.Name LIKE '\"%'), sum(typeof(b.TrackId) = 'integer') "
                       "FROM o.Track a JOIN main.t b ON b.TrackId = a.TrackId") +
               CSV(db, "SELECT TrackId, Name FROM main.t WHERE Name LIKE '\"%' ORDER BY TrackId");
    };
    const QString quoted = "2918,\"\"\"?\"\"\"\r\n3027,\"\"\"40\"\"\"\r\n"
                           "3412,\"\"\"Eine Kleine Nachtmusik\"\" Serenade In G, K. 525: I. Allegro\"\r\n";
    QString asked;
    const QString large = largeRoad(folder + "/large.sqlite", file, {"UTF-8", true, true}, asked);
    EXPECT_FALSE(large.startsWith("ERR ")) << large.toStdString();
    EXPECT_EQ(asked, "");
    EXPECT_EQ(compare(folder + "/large.sqlite"), "3503,3503,3,3503\r\n" + quoted);
    bool read = false;
    const QString sheet = sheetRoad(folder + "/sheet.sqlite", file, read);
    EXPECT_TRUE(read);
    EXPECT_FALSE(sheet.startsWith("ERR ")) << sheet.toStdString();
    EXPECT_EQ(compare(folder + "/sheet.sqlite"), "3503,3503,3,3503\r\n" + quoted);
}

// Quoted text through both roads beside the sqlite3 shell's ".import": where the shell reads a
// file without a warning, both roads give its values, value by value as text; where it warns,
// the rows and values stated. Tab-separated text reads its quotes unless a field that opens with
// one goes on after its closing quote, decided over the whole file; comma text always reads them.
TEST(ImportRoads, QuotedTextBesideTheShell)
{
    QByteArray past = "id\tname\tnote\n";
    for (int i = 1; i <= 3999; ++i) past += QByteArray::number(i) + "\tperson " + QByteArray::number(i) + "\tplain\n";
    ASSERT_GT(past.size(), 65536);
    const QByteArray pastQuoted = past + "4000\t\"Smith, \"\"Bob\"\"\"\t\"two\nlines\"\n4001\tend\tplain\n";
    const QByteArray pastKept = past + "4000\t\"40\"\tx\n4001\t\"Eine Kleine\" Serenade\ty\n";
    const QByteArray everyQuoted = "\"Id\"\t\"Name\"\n\"1\"\t\"Rock\"\n\"2\"\t\"Jazz\"\n";
    struct Case {
        const char* name;
        QByteArray data;
        const char* mode;          // the shell's mode for the file
        int useQuotes;             // "Preserve Quoted Text" on the large-file road: -1 the estimate
        bool sheet;                // the sheet road too
        bool shellReads;           // the shell reads the file without a warning
        QString stated;            // else (or with the box unticked) the table, when not empty
        QString check;             // a query on each road's table, and its answer
        QString checkWant;
    };
    const Case cases[] = {
        {"every_quoted.tsv", everyQuoted, "tabs", -1, true, true, "", "SELECT group_concat(typeof(Id)) FROM t",
         "\"integer,integer\"\r\n"},
        {"past_preview.tsv", pastQuoted, "tabs", -1, true, true, "",
         "SELECT count(*), max(id), (SELECT name || '|' || note FROM t WHERE id = 4000) FROM t",
         "4001,4001,\"Smith, \"\"Bob\"\"|two\nlines\"\r\n"},
        {"tab_break_quote.tsv", "id\tnote\n1\t\"a\tb\nc \"\"d\"\"\"\n2\tplain\n", "tabs", -1, true, true, "", "", ""},
        {"heroes.tsv", "id\tname\r\n1\t\"Heroes\"\r\n2\t\"40\"\r\n3\tplain\r\n", "tabs", -1, true, true, "", "", ""},
        // a quoted field past the preview that goes on after its quote: every quote is data
        {"past_preview_kept.tsv", pastKept, "tabs", -1, true, false, "",
         "SELECT count(*), (SELECT group_concat(name, '|') FROM t WHERE id >= 4000) FROM t",
         "4001,\"\"\"40\"\"|\"\"Eine Kleine\"\" Serenade\"\r\n"},
        // the box unticked: quotes are data
        {"unticked.tsv", everyQuoted, "tabs", 0, false, true, "Id|Name\n'\"1\"'|'\"Rock\"'\n'\"2\"'|'\"Jazz\"'", "", ""},
        // shapes of an outside suite of comma files
        {"comma_in_quotes.csv", "first,last,address,city,zip\nJohn,Doe,120 any st.,\"Anytown, WW\",98123\n", "csv", -1, true,
         true, "", "", ""},
        {"empty.csv", "a,b,c\n1,\"\",\"\"\n2,3,4\n", "csv", -1, true, true, "", "", ""},
        {"empty_crlf.csv", "a,b,c\r\n1,\"\",\"\"\r\n2,3,4\r\n", "csv", -1, true, true, "", "", ""},
        {"escaped_quotes.csv", "a,b\n1,\"ha \"\"ha\"\" ha\"\n3,4\n", "csv", -1, true, true, "", "", ""},
        {"json.csv", "key,val\n1,\"{\"\"type\"\": \"\"Point\"\", \"\"coordinates\"\": [102.0, 0.5]}\"\n", "csv", -1, true, true,
         "", "", ""},
        {"newlines.csv", "a,b,c\n1,2,3\n\"Once upon \na time\",5,6\n7,8,9\n", "csv", -1, true, true, "", "", ""},
        {"newlines_crlf.csv", "a,b,c\r\n1,2,3\r\n\"Once upon \r\na time\",5,6\r\n7,8,9\r\n", "csv", -1, true, true, "", "", ""},
        {"quotes_and_newlines.csv", "a,b\n1,\"ha \n\"\"ha\"\" \nha\"\n3,4\n", "csv", -1, true, true, "", "", ""},
        {"simple.csv", "a,b,c\n1,2,3\n", "csv", -1, true, true, "", "", ""},
        {"simple_crlf.csv", "a,b,c\r\n1,2,3\r\n", "csv", -1, true, true, "", "", ""},
        {"utf8.csv", "a,b,c\n1,2,3\n4,5,\xCA\xA4\n", "csv", -1, true, true, "", "", ""},
    };
    const QString folder = NewTestFolder("import_roads_quotes");
    for (const Case& c : cases) {
        const QString file = writeFile(folder, c.name, c.data);
        const QString shellDb = folder + "/shell_" + c.name + ".sqlite";
        const QString shellErr = shellImport(shellDb, file, c.mode);
        EXPECT_EQ(shellErr.isEmpty(), c.shellReads) << c.name << " " << shellErr.toStdString();
        const QString want = !c.stated.isEmpty() ? c.stated : c.shellReads ? textDump(shellDb) : QString();
        QString asked;
        const QString largeDb = folder + "/large_" + c.name + ".sqlite";
        const QString large = largeRoad(largeDb, file, {"UTF-8", true, true, c.useQuotes}, asked);
        EXPECT_FALSE(large.startsWith("ERR ")) << c.name << " " << large.toStdString();
        EXPECT_EQ(asked, "") << c.name;
        EXPECT_TRUE(want.isEmpty() || textDump(largeDb) == want) << c.name << "\n" << textDump(largeDb).left(300);
        QStringList dbs{largeDb};
        if (c.sheet) {
            bool read = false;
            const QString sheetDb = folder + "/sheet_" + c.name + ".sqlite";
            const QString sheet = sheetRoad(sheetDb, file, read);
            EXPECT_TRUE(read) << c.name;
            EXPECT_FALSE(sheet.startsWith("ERR ")) << c.name << " " << sheet.toStdString();
            EXPECT_TRUE(want.isEmpty() || textDump(sheetDb) == want) << c.name << "\n" << textDump(sheetDb).left(300);
            dbs << sheetDb;
        }
        if (!c.check.isEmpty())
            for (const QString& db : dbs) {
                TSQLite3Database d;
                ASSERT_TRUE(d.Open(db, 0, false, false, false));
                EXPECT_EQ(CSV(d, c.check), c.checkWant) << c.name << " " << db.toStdString();
            }
    }
}

// Tab-separated files whose quotes disagree (a quoted field holding a TAB or a line break, another
// going on after its closing quote), through both roads: each names the lines before anything is
// stored. The large-file road's notice comes with "Preserve Quoted Text" off, and its tick reads
// the quotes; the sheet road asks, Yes reads them, No splits at every TAB and line end.
TEST(ImportRoads, TabQuotesThatDisagreeAreSaidFirst)
{
    using KvdFileImpSheet::MixedQuotesNotice;
    using KvdFileImpSheet::TMixedQuotes;
    // the broken field past the first 1 MiB the large-file scan reads; line 2 spans two lines
    QByteArray big = "id\tname\tnote\n1\t\"a\tb\"\t\"c\nd\"\n";
    int rows = 1;
    while (big.size() < 1100000) big += QByteArray::number(++rows) + "\tperson\tplain\n";
    const int eine = ++rows;
    big += QByteArray::number(eine) + "\t\"Eine\" Kleine\tx\n";
    while (big.size() < 1150000) big += QByteArray::number(++rows) + "\tperson\tplain\n";
    const QString names = "SELECT (SELECT count(*) FROM pragma_table_info('t')), group_concat(Name, '|') FROM t";
    struct Case {
        const char* name;
        QByteArray data;
        qint64 span, broken;
        QString check;
        QString quoted, split;   // its answer with the quotes read, and split
    };
    const Case cases[] = {
        {"mixed.tsv", "Id\tName\tNote\n1\t\"a\tb\"\tx\n2\t\"Eine\" Kleine\ty\n3\tend\tz", 2, 3, names,
         "3,a\tb|Eine Kleine|end\r\n", "4,\"\"\"a|\"\"Eine\"\" Kleine|end\"\r\n"},
        {"broken_first.tsv", "Id\tName\n1\t\"Eine\" Kleine\n2\t\"a\tb\"", 3, 2, names, "2,Eine Kleine|a\tb\r\n",
         "3,\"\"\"Eine\"\" Kleine|\"\"a\"\r\n"},
        {"big.tsv", big, 2, eine + 2,
         "SELECT count(*), (SELECT type FROM pragma_table_info('t') WHERE name = 'id'), "
         "(SELECT name || '|' || note FROM t WHERE rowid = 1), (SELECT name FROM t WHERE note = 'x') FROM t",
         QString("%1,INTEGER,\"a\tb|c\nd\",Eine Kleine\r\n").arg(rows),
         QString("%1,TEXT,\"\"\"a|b\"\"\",\"\"\"Eine\"\" Kleine\"\r\n").arg(rows + 1)},
    };
    EXPECT_GT(big.size(), 1048576 + 50000);
    const QString folder = NewTestFolder("import_roads_mixed");
    for (const Case& c : cases) {
        const QString file = writeFile(folder, c.name, c.data);
        const TMixedQuotes lines{c.span, c.broken};
        const auto answer = [&c](const QString& Db) {
            TSQLite3Database d;
            EXPECT_TRUE(d.Open(Db, 0, false, false, false));
            return CSV(d, c.check);
        };
        for (const bool read : {true, false}) {
            const QString tag = QString(c.name) + (read ? " read" : " split");
            const QString want = read ? c.quoted : c.split;
            QString asked, notice;
            const QString largeDb = folder + "/large_" + tag + ".sqlite";
            const QString large = largeRoad(largeDb, file, {"UTF-8", true, true, read ? 1 : -1}, asked, &notice);
            EXPECT_FALSE(large.startsWith("ERR ")) << tag << " " << large.toStdString();
            EXPECT_EQ(notice, MixedQuotesNotice(lines)) << tag;
            EXPECT_EQ(asked, "") << tag;
            EXPECT_EQ(answer(largeDb), want) << tag;
            bool toSheet = false;
            QString question;
            const QString sheetDb = folder + "/sheet_" + tag + ".sqlite";
            const QString sheet = sheetRoad(sheetDb, file, toSheet, nullptr, &question, read);
            ASSERT_TRUE(toSheet);
            EXPECT_FALSE(sheet.startsWith("ERR ")) << tag << " " << sheet.toStdString();
            EXPECT_EQ(question, KvdCSVImpSheet::MixedQuotesQuestion(lines)) << tag;
            EXPECT_EQ(answer(sheetDb), want) << tag;
        }
    }
    EXPECT_EQ(MixedQuotesNotice({2, 3}),
              "The quoted value on line 2 holds a TAB or a line break,\nbut the one on line 3 goes on after its closing "
              "quote.\n\n\"Preserve Quoted Text\" is off, so the value on line 2 is split.\nTick it to read the "
              "quotes, or go on as shown.");
    EXPECT_EQ(KvdCSVImpSheet::MixedQuotesQuestion({2, 3}),
              "The quoted value on line 2 holds a TAB or a line break,\nbut the one on line 3 goes on after its closing "
              "quote.\n\nRead the quotes (Yes), or split at every TAB and line end\nand keep the quotes as text (No)?");
}

// Encoded files through the import command's route and both roads, each table read back through
// a second connection: UTF-16 without a mark reads as UTF-16 on the large-file road (or, chosen
// as UTF-8 by hand, warns that it looks like UTF-16); a one-line file with a mark reads as its
// UTF-8 twin; the sheet road's NUL notice says each line once and names the header.
TEST(ImportRoads, EncodedFilesThroughTheRouteAndBothRoads)
{
    const QString genre = "id,name\r\n1,Rock\r\n2,Jazz\r\n";
    const QString genreTable = "id|name\ninteger:1|text:Rock\ninteger:2|text:Jazz";
    const QString euro = QString::fromUtf8("id,name\r\n1,\xE2\x82\xAC" "5\r\n2,Jazz\r\n");
    const QString euroTable = QString::fromUtf8("id|name\ninteger:1|text:\xE2\x82\xAC" "5\ninteger:2|text:Jazz");
    const QString oneLine = "A1|B1\ntext:id|text:name";
    const QString nulTable = "id|name\ninteger:1|text:a\ninteger:2|text:b";
    const QString NotRead = "the file does not go to the sheet";
    struct Case {
        const char* name;
        QByteArray data;
        LargeCase large;
        QString largeTable;
        QString asked;        // the large-file road's warning question
        QString sheetTable;   // or NotRead
        QString sheetNotice;
    };
    const Case cases[] = {
        {"le.csv", utf16le(genre), {"UTF-8", true, true}, genreTable, "", NotRead, ""},
        {"be.csv", utf16be(genre), {"UTF-8", true, true}, genreTable, "", NotRead, ""},
        {"le_euro.csv", utf16le(euro), {"UTF-8", true, true}, euroTable, "", NotRead, ""},
        {"be_euro.csv", utf16be(euro), {"ANSI", true, true}, euroTable, "", NotRead, ""},
        // the box chosen by hand decides; the warning names the encoding (the header, line 1, and
        // the NUL after the last LF on a line of its own)
        {"le_hand.csv", utf16le("id,name\r\n1,Rock\r\n"), {"UTF-8", false, true},
         "id|name\ntext:<NUL>1<NUL>|text:<NUL>R<NUL>o<NUL>c<NUL>k<NUL>",
         "The header holds a NUL character - the file looks like UTF-16 (\"Unicode\") (and 2 more)", NotRead, ""},
        // one line without a line end, with a mark, and its UTF-8 twin
        {"one_le.csv", "\xFF\xFE" + utf16le("id,name"), {"UTF-8", true, false}, oneLine, "", NotRead, ""},
        {"one_be.csv", "\xFE\xFF" + utf16be("id,name"), {"UTF-8", true, false}, oneLine, "", NotRead, ""},
        {"one_utf8.csv", "id,name", {"UTF-8", true, false}, oneLine, "", "ERR No rows imported", ""},
        // NUL characters in the header, and between the CR and LF of line ends
        {"nul_header.csv", bytesOf("id,na\0me\r\n1,Rock\r\n"), {"UTF-8", true, true},
         "id|name\ninteger:1|text:Rock", "The header holds a NUL character", "id|name\ninteger:1|text:Rock",
         "The header holds a NUL character"},
        {"nul_crlf.csv", bytesOf("id,name\r\n1,Ro\0ck\r\0\n2,Jazz\r\0\n3,Pop\r\n"), {"UTF-8", true, true},
         "id|name\ninteger:1|text:Ro<NUL>ck\ninteger:2|text:Jazz\ninteger:3|text:Pop",
         "Line 1 holds a NUL character (and 1 more)",
         "id|name\ninteger:1|text:Ro<NUL>ck\ninteger:2|text:Jazz\ninteger:3|text:Pop",
         "Line 1 holds a NUL character\r\nLine 2 holds a NUL character"},
        // NULs on a line of their own: a blank line after the last line kept
        {"nul_line.csv", bytesOf("id,name\n1,a\n\0\n2,b"), {"UTF-8", true, true}, nulTable,
         "A blank line after line 1 holds a NUL character", nulTable, "A blank line after line 1 holds a NUL character"},
        {"nul_line_crlf.csv", bytesOf("id,name\r\n1,a\r\n\0\r\n2,b\r\n"), {"UTF-8", true, true}, nulTable,
         "A blank line after line 1 holds a NUL character", nulTable, "A blank line after line 1 holds a NUL character"},
        {"nul_4000.csv", "id,name\n" + QByteArray(4000, '\0') + "\n1,a\n2,b\n", {"UTF-8", true, true}, nulTable,
         "A blank line after the header holds a NUL character", nulTable,
         "A blank line after the header holds a NUL character"},
        // after a CR that ended a blank line; before any line
        {"nul_after_blank.csv", bytesOf("id,name\r\n1,a\r\n\r\0\n2,b\r\n"), {"UTF-8", true, true}, nulTable,
         "A blank line after line 1 holds a NUL character", nulTable, "A blank line after line 1 holds a NUL character"},
        {"nul_first.csv", bytesOf("\0\nid,name\n1,a\n2,b\n"), {"UTF-8", true, true}, nulTable,
         "A blank line at the start holds a NUL character", nulTable, "A blank line at the start holds a NUL character"},
    };
    const QString folder = NewTestFolder("import_roads_encoded");
    for (const Case& c : cases) {
        const QString file = writeFile(folder, c.name, c.data);
        const TImportRoute route = ImportRouteFor(file, 0);
        EXPECT_EQ(route.ToSheet, c.sheetTable != NotRead) << c.name;
        QString asked;
        EXPECT_EQ(largeRoad(folder + "/large_" + c.name + ".sqlite", file, c.large, asked), c.largeTable) << c.name;
        EXPECT_EQ(tableText(folder + "/large_" + c.name + ".sqlite"), c.largeTable) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
        if (!route.ToSheet) continue;
        bool read = false;
        QString notice;
        const QString sheetDb = folder + "/sheet_" + c.name + ".sqlite";
        EXPECT_EQ(sheetRoad(sheetDb, file, read, &notice), c.sheetTable) << c.name;
        EXPECT_EQ(notice, c.sheetNotice) << c.name;
        if (!c.sheetTable.startsWith("ERR ")) {
            EXPECT_EQ(tableText(sheetDb), c.sheetTable) << c.name;
        }
    }
}
