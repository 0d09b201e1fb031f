// The large-file import's sheet: control characters, the estimate, the preview cut, types, validation.
#include "KvdFileImpSheet.h"
#include "KvdFileImpStream.h"
#include "SQLiteTestUtil.h"

#include <QFile>
#include <QStringEncoder>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace KvdFileImpSheet;

namespace {
TParseSettings commaSettings()
{
    TParseSettings s;
    s.ColSep = "044 < Comma , > (CSV)";
    s.EOLSep = "013,010 < CR+LF >";
    s.QuoteChar = "034 <Double-Quotes \" >";
    return s;
}
}  // namespace

TEST(FileImpSheet, ControlCharacterBoxes)
{
    struct Case {
        QString text;
        char16_t want;
    };
    const Case cases[] = {
        {"013,010 < CR+LF >", u'\r'}, {"044 < Comma , > (CSV)", u','}, {"000 < Null >", 0},
        {"12", NoChar},               {"255", NoChar},                  {"", NoChar},
    };
    for (const Case& c : cases) EXPECT_EQ(readCharCode(c.text), QChar(c.want)) << c.text;
    EXPECT_EQ(charCodeItem(u';', ColSepItems()), "059 < Semicolon ; > (Alt CSV)");
    EXPECT_EQ(charCodeItem(u'!', ColSepItems()), "033 ");

    const TFormatEstimate f = estimateFormat("a;b;c\n1;2;3\n");
    EXPECT_EQ(f.ColSep, "059 < Semicolon ; > (Alt CSV)");
    EXPECT_FALSE(f.DoubledSep);
    EXPECT_TRUE(f.UseQuotes);
    EXPECT_EQ(f.EOLSep, "013,010 < CR+LF >");
    EXPECT_EQ(f.QuoteChar, "034 <Double-Quotes \" >");

    // tab-separated text reads its quotes unless a field that opens with one goes on after its
    // closing quote; the preview of part of a file may end inside a quoted field
    struct QuoteCase {
        const char* preview;
        bool whole;
        bool useQuotes;
    };
    const QuoteCase quoteCases[] = {
        {"id\tname\r\n1\t\"Eine Kleine Nachtmusik\" KV 525\r\n2\tx\r\n", true, false},
        {"id\tname\r\n1\t\"a\tb\"\r\n", true, true},
        {"id\tname\r\n1\t\"two\r\nlines\"\t\r\n", true, true},
        {"id\tname\r\n1\t\"say \"\"hi\"\"\"", true, true},
        {"\"Id\"\t\"Name\"\n\"1\"\t\"Rock\"\n", true, true},
        {"id\tname\r\n1\t  \"Heroes\"\r\n2\t5\" screen\r\n", true, true},
        // blanks after the closing quote, a quote never closed
        {"id\tname\r\n1\t\"Heroes\" \r\n", true, false},
        {"id\tname\r\n1\t\"open\r\n2\tx\r\n", true, false},
        {"id\tname\r\n1\t\"open\r\n2\tx\r\n", false, true},
        {"id,name\r\n1,\"Eine Kleine Nachtmusik\" KV 525\r\n", true, true},
    };
    for (const QuoteCase& c : quoteCases)
        EXPECT_EQ(estimateFormat(c.preview, c.whole).UseQuotes, c.useQuotes) << c.preview << " " << c.whole;
    EXPECT_FALSE(estimateFormat("a;;b\n1;;2\n").UseQuotes);

    // fed in pieces, cut anywhere, the scan decides as over the whole text
    for (const QByteArray& text : {QByteArray("id\tn\n1\t\"a\"\"b\"\n2\t\"c\"\r\n"), QByteArray("1\t\"a\"\"b\"\n3\t\"d\" e\n")}) {
        TTabQuoteScan whole;
        whole.Feed(text);
        for (qsizetype cut = 0; cut <= text.size(); ++cut) {
            TTabQuoteScan pieces;
            pieces.Feed(QByteArrayView(text).first(cut));
            pieces.Feed(QByteArrayView(text).sliced(cut));
            EXPECT_EQ(pieces.ReadsQuotes(), whole.ReadsQuotes()) << cut;
            EXPECT_EQ(pieces.Broken(), whole.Broken()) << cut;
        }
        EXPECT_EQ(whole.ReadsQuotes(), text.startsWith("id")) << text.toStdString();
    }
}

// Tab-separated text whose quotes disagree: a closed quoted field holding a TAB or a line break
// (a span) and one that goes on after its closing quote (broken), in either order. The scan goes
// on past a broken field from its next TAB or line end, names the line where the first of each
// opens (LF, CR LF and a lone CR each end a line; the text's end closes a field), and stops once
// it has both; cut anywhere, in UTF-16 or UTF-8, it finds the same.
TEST(FileImpSheet, TabQuotesThatDisagreeNameTheirLines)
{
    struct Case {
        QString text;
        bool reads;
        qint64 span, broken;   // 0, 0: they do not disagree
    };
    const Case cases[] = {
        {"Id\tName\tNote\n1\t\"a\tb\"\tx\n2\t\"Eine\" Kleine\ty\n3\tend\tz", false, 2, 3},
        {"Id\tName\n1\t\"Eine\" Kleine\n2\t\"a\tb\"", false, 3, 2},
        // line ends inside quotes, CR LF and a lone CR
        {"h\r\n\"x\r\ny\"\r\n\"p\" q\r\n", false, 2, 4},
        {"h\r\"a\tb\"\r\r\"c\" d\r", false, 2, 4},
        {"h\n\"a\"x\n\"b\nc\"\n", false, 3, 2},
        {"\"a\"\"\tb\"\t\"c\"d", false, 1, 1},
        // one kind only; a broken field's rest taken up at its TAB; a span never closed
        {"h\n\"a\tb\"\n\"c\nd\"\n", true, 0, 0},
        {"h\n\"E\" K\n\"plain\"\n", false, 0, 0},
        {"h\n\"a\" b \"c\td\"\n", false, 0, 0},
        {"h\n\"E\" K\n\"open\tx", false, 0, 0},
    };
    for (const Case& c : cases) {
        const QByteArray utf8 = c.text.toUtf8();
        for (qsizetype cut = 0; cut <= c.text.size(); ++cut) {
            TTabQuoteScan wide, bytes;
            wide.Feed(QStringView(c.text).first(cut));
            wide.Feed(QStringView(c.text).sliced(cut));
            bytes.Feed(QByteArrayView(utf8).first(cut));
            bytes.Feed(QByteArrayView(utf8).sliced(cut));
            wide.End();
            bytes.End();
            for (const TTabQuoteScan* s : {&wide, &bytes}) {
                const TMixedQuotes m = MixedQuotesOf(*s);
                EXPECT_EQ(s->ReadsQuotes(), c.reads) << c.text << " " << cut;
                EXPECT_EQ(m.SpanLine, c.span) << c.text << " " << cut;
                EXPECT_EQ(m.BrokenLine, c.broken) << c.text << " " << cut;
            }
        }
        TMixedQuotes m;
        EXPECT_EQ(ReadsQuotes(c.text, u'\t', false, &m), c.reads);
        EXPECT_EQ(m.IsMixed(), c.span > 0);
        if (!c.text.startsWith("Id")) continue;
        // the estimate of such a preview: the box off, the lines kept
        const TFormatEstimate f = estimateFormat(c.text);
        EXPECT_EQ(f.ColSep, "009 < Tab > (Spreadsheet)");
        EXPECT_FALSE(f.UseQuotes);
        EXPECT_EQ(f.Mixed.SpanLine, c.span);
        EXPECT_EQ(f.Mixed.BrokenLine, c.broken);
    }
    // once both are seen, more text changes nothing
    TTabQuoteScan s;
    s.Feed(cases[0].text + "\n\"x\" y\n\"p\tq\"\n");
    EXPECT_EQ(MixedQuotesText(MixedQuotesOf(s)),
              "The quoted value on line 2 holds a TAB or a line break,\nbut the one on line 3 goes on after its closing quote.");
    // comma text and doubled separators read as before
    TMixedQuotes m;
    EXPECT_TRUE(ReadsQuotes("a,\"x\ty\"\n\"b\" c,d\n", u',', false, &m));
    EXPECT_FALSE(m.IsMixed());
}

// The quotes of a tab-separated file decided over the whole file: a quoted field that goes on
// after its closing quote past the preview keeps every quote as data; UTF-16 is read as such.
TEST(FileImpSheet, TabQuotesDecidedOverTheWholeFile)
{
    const QString folder = NewTestFolder("file_imp_tabquotes");
    QByteArray rows = "id\tname\n";
    for (int i = 1; rows.size() < 70000; ++i) rows += QByteArray::number(i) + "\tplain\n";
    const auto write = [&folder](const QString& Name, const QByteArray& Data) {
        QFile f(folder + "/" + Name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Data);
        return f.fileName();
    };
    QStringEncoder le(QStringEncoder::Utf16LE);
    struct Case {
        QString file;
        QString encoding;
        bool reads;
    };
    const Case cases[] = {
        {write("well.tsv", rows + "9\t\"Smith, \"\"Bob\"\"\"\n"), "UTF-8", true},
        {write("kept.tsv", rows + "9\t\"Eine Kleine\" Serenade\n"), "UTF-8", false},
        {write("open.tsv", rows + "9\t\"open\n"), "UTF-8", false},
        {write("bom.tsv", "\xEF\xBB\xBF\"id\" x\tname\n" + rows), "UTF-8", false},
        {write("wide.tsv", le.encode(QString::fromLatin1(rows + "9\t\"a\" b\n"))), "Unicode", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileReadsQuotes(c.file, c.encoding), std::optional<bool>(c.reads)) << c.file.toStdString();
        QFile f(c.file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString err;
        const QString preview = DecodePreview(f.read(PreviewBytes), c.encoding, false, err);
        const TFormatEstimate e = estimateFileFormat(preview, false, c.file, c.encoding);
        EXPECT_EQ(e.ColSep, "009 < Tab > (Spreadsheet)") << c.file.toStdString();
        EXPECT_EQ(e.UseQuotes, c.reads) << c.file.toStdString();
    }
    // a cancelled scan decides nothing: the preview's decision stays
    EXPECT_EQ(FileReadsQuotes(cases[1].file, "UTF-8", [](qint64, qint64) { return false; }), std::nullopt);
    EXPECT_EQ(FileReadsQuotes(folder + "/missing.tsv", "UTF-8"), std::nullopt);
    EXPECT_TRUE(estimateFileFormat(QString::fromLatin1(rows.left(65536)), false, cases[1].file, "UTF-8",
                                   [](qint64, qint64) { return false; })
                    .UseQuotes);
}

// The encoding of a file's head: a mark, the NUL bytes of UTF-16 without one, the box kept from
// the last file; and a head that tells it makes one line without a line end a row.
TEST(FileImpSheet, EncodingOfTheHead)
{
    QStringEncoder le(QStringEncoder::Utf16LE), be(QStringEncoder::Utf16BE);
    const QByteArray leText = le.encode(QString("id,name\r\n1,Rock\r\n")), beText = be.encode(QString("id,name"));
    struct Case {
        QByteArray head;
        QString kept;
        bool newFile;
        QString want;
        bool certain;
    };
    const Case cases[] = {
        {leText, "UTF-8", true, "Unicode", true},
        {beText, "ANSI", true, "BE Unicode", true},
        {leText, "UTF-8", false, "UTF-8", false},   // chosen by hand
        {leText, "BE Unicode", false, "BE Unicode", false},
        {"\xFF\xFE" + beText, "UTF-8", false, "Unicode", true},
        {"id,name\r\n", "Unicode", true, "UTF-8", false},
        {QByteArray("a,b\r\n1,\0\r\n", 10), "BE Unicode", true, "BE Unicode", false},
    };
    for (const Case& c : cases) {
        const QString enc = PreviewEncoding(c.kept, c.head, c.newFile);
        EXPECT_EQ(enc, c.want) << c.head.toHex().toStdString();
        EXPECT_EQ(EncodingCertain(enc, c.head), c.certain) << c.head.toHex().toStdString();
    }
    TParseSettings s = commaSettings();
    s.Encoding = "BE Unicode";
    TStringGrid g(2, 4, 0, 3);
    QString err;
    EXPECT_FALSE(showPreview(g, "id,name", true, s, err));
    EXPECT_EQ(err, "The text does not read as BE Unicode - choose the file's encoding");
    s.EncodingCertain = true;
    ASSERT_TRUE(showPreview(g, "id,name", true, s, err)) << err;
    EXPECT_EQ(g.RowList(3), QStringList({"id", "name"}));
}

TEST(FileImpSheet, PreviewCutKeepsQuotedFieldsWhole)
{
    const QString rows = QString("1,abc\r\n").repeated(400);
    // a quoted two-line field open at the preview's end: cut before it
    const QString open = rows + "2,\"first\r\nsecond";
    EXPECT_EQ(cutPreview(open, u'"', u',', false), rows);
    // a quote inside a field is data, not an opening quote
    const QString inch = rows + "5\" screen,x\r\ny";
    EXPECT_EQ(cutPreview(inch, u'"', u',', false), rows + "5\" screen,x\r\n");
    // no line end at all in the last 2,048 characters
    const QString flat = QString("x").repeated(3000);
    EXPECT_EQ(cutPreview(flat, u'"', u',', false).size(), 952);
    // the whole file stays whole
    EXPECT_EQ(cutPreview("a,b\r\n1,2", u'"', u',', true), "a,b\r\n1,2");
}

TEST(FileImpSheet, PreviewAndTypes)
{
    TStringGrid g(2, 4, 0, 3);
    QString err;
    TParseSettings s = commaSettings();
    s.HeaderRow = true;
    ASSERT_TRUE(showPreview(g, "id,price,name\r\n1,1.5,a\r\n2,2,b\r\n", true, s, err)) << err;
    analyzeTypes(g);
    EXPECT_EQ(g.RowList(0), QStringList({"id", "price", "name"}));
    EXPECT_EQ(g.RowList(1), QStringList({"id", "price", "name"}));
    EXPECT_EQ(g.RowList(2), QStringList({"INTEGER", "REAL", "TEXT"}));
    EXPECT_EQ(g.RowCount(), 5);

    // names typed survive a re-parse
    g.SetCells(2, 1, "label");
    ASSERT_TRUE(showPreview(g, "id,price,name\r\n1,1.5,a\r\n", true, s, err));
    EXPECT_EQ(g.Cells(2, 1), "label");

    // a pipe as the line end
    TStringGrid p(2, 4, 0, 3);
    s.EOLSep = "124 < Pipe | >";
    ASSERT_TRUE(showPreview(p, "h1,h2|1,2|3,4", true, s, err)) << err;
    EXPECT_EQ(p.RowCount(), 5);
    EXPECT_EQ(p.RowList(4), QStringList({"3", "4"}));

    EXPECT_FALSE(showPreview(p, "", true, s, err));
    EXPECT_EQ(err, "Preview Data is Empty");
    s.EOLSep = "010 < LineFeed > (Unix/iOS)";
    EXPECT_FALSE(showPreview(p, QString("x").repeated(1000), false, s, err));
    EXPECT_EQ(err, "The selected End-of-Line (Row Delimeter) is not found in the file.");
    // a header line longer than the preview: no names from half a line
    QString names;
    for (int c = 1; names.size() < 65536; ++c) names += QString("c%1,").arg(c);
    EXPECT_FALSE(showPreview(p, names.left(65536), false, s, err));
    EXPECT_EQ(err, "The header line is longer than the preview (64 KiB)");
}

TEST(FileImpSheet, Validation)
{
    TStringGrid g(2, 4, 0, 3);
    g.SetRowList(0, {"A1", "B1"});
    g.SetRowList(1, {"Name", "NAME"});
    TValidation v = validateSheet(g, true, true, 0, "all rows");
    EXPECT_EQ(v.Error, "Duplicate Column: \"NAME\"");
    EXPECT_EQ(v.ImpRows, 0);
    EXPECT_EQ(v.RowLimitText, "All");
    g.SetCells(1, 1, "b c!");
    v = validateSheet(g, true, true, 0, "12x");
    EXPECT_EQ(v.Error, "");
    EXPECT_EQ(g.Cells(1, 1), "bc");
    EXPECT_EQ(v.ImpRows, 12);
    EXPECT_EQ(v.RowLimitText, "12");
    EXPECT_EQ(validateSheet(g, true, false, 0, "All").Error, "Problem with Table Name.");
    EXPECT_EQ(validateSheet(g, true, false, 1, "All").Error, "");
    EXPECT_EQ(validateSheet(g, false, true, 0, "All").Error, "Invalid Preview Data - Re-load file.");
}

// The sheet holds the text's own columns, and each of them is imported under a name: a one-column
// file makes a one-column table, and a column without any name is refused.
TEST(FileImpSheet, EverySheetColumnIsTheTextsAndNamed)
{
    TParseSettings s = commaSettings();
    s.HeaderRow = true;
    TStringGrid g(2, 4, 0, 3);
    QString err;
    ASSERT_TRUE(showPreview(g, "name\r\nalpha\r\nbeta\r\n", true, s, err)) << err;
    analyzeTypes(g);
    ASSERT_EQ(g.ColCount(), 1);
    ASSERT_EQ(validateSheet(g, true, true, 0, "All").Error, "");

    const QString file = NewTestFolder("one_col") + "/one.csv";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("name\r\nalpha\r\nbeta\r\n");
    }
    KvdFileImpStream::TSettings st;
    for (int c = 0; c < g.ColCount(); ++c) {
        st.Names << g.Cells(c, 1);
        st.Types << g.Cells(c, 2);
    }
    st.HeaderRow = true;
    auto db = OpenNewDB("one_col");
    auto sink = KvdFileImpStream::TableSink(*db, "t");
    ASSERT_TRUE(KvdFileImpStream::importFile(file, st, *sink, true, {}, err)) << err;
    EXPECT_EQ(CSV(*db, "SELECT group_concat(name || ' ' || type, '|') FROM pragma_table_info('t')"), "name TEXT\r\n");
    EXPECT_EQ(CSV(*db, "SELECT * FROM t"), "alpha\r\nbeta\r\n");

    // a header field left empty, or blank with white space kept, names nothing
    struct Case {
        const char* header;
        bool keepWhiteSpace;
        const char* error;
    };
    for (const Case& c : {Case{"a,,c", false, "Column 2 has no name"}, Case{"a,b,  ", true, "Column 3 has no name"}}) {
        s.KeepWhiteSpace = c.keepWhiteSpace;
        TStringGrid h(2, 4, 0, 3);
        ASSERT_TRUE(showPreview(h, QString(c.header) + "\r\n1,2,3\r\n", true, s, err)) << err;
        analyzeTypes(h);
        EXPECT_EQ(validateSheet(h, true, true, 0, "All").Error, c.error) << c.header;
        EXPECT_EQ(validateSheet(h, true, true, 1, "All").Error, c.error) << c.header;
    }
}

// Wide sheets: a CSV file takes any width, a table at most the database's column limit; the
// last of 5,000 names repeating the first (case-blind) is found.
TEST(FileImpSheet, WideSheetsAndTheColumnLimit)
{
    auto db = OpenNewDB("wide_limit");
    const int limit = sqlite3_limit(db->Handle(), SQLITE_LIMIT_COLUMN, -1);
    ASSERT_EQ(limit, 2000);
    const auto sheet = [](int Cols, QStringList Extra = {}) {
        QStringList names, values;
        for (int c = 1; c <= Cols; ++c) {
            names << QString("c%1").arg(c);
            values << QString::number(c);
        }
        names << Extra;
        for (qsizetype k = 0; k < Extra.size(); ++k) values << "x";
        auto g = std::make_unique<TStringGrid>(2, 4, 0, 3);
        TParseSettings s = commaSettings();
        s.HeaderRow = true;
        QString err;
        EXPECT_TRUE(showPreview(*g, names.join(',') + "\r\n" + values.join(',') + "\r\n", true, s, err)) << err;
        analyzeTypes(*g);
        return g;
    };
    struct Case {
        int cols;
        int dest;
        QString error;
    };
    const Case cases[] = {
        {2000, 0, ""},
        {2001, 0, "Too many Columns for a Table: 2001 (the database allows 2000)"},
        {5000, 0, "Too many Columns for a Table: 5000 (the database allows 2000)"},
        {5000, 1, ""},
    };
    for (const Case& c : cases) {
        auto g = sheet(c.cols);
        ASSERT_EQ(g->ColCount(), c.cols);
        EXPECT_EQ(validateSheet(*g, true, true, c.dest, "All", limit).Error, c.error) << c.cols << " " << c.dest;
    }
    auto dup = sheet(4999, {"C1"});
    EXPECT_EQ(validateSheet(*dup, true, true, 1, "All", limit).Error, "Duplicate Column: \"C1\"");
}
