// The Table Structure page's cells and texts, and what the page reads of a table or view.
#include "KvdTableCells.h"
#include "KvdTablePage.h"
#include "StdToolsText.h"

#include <gtest/gtest.h>
#include <QFile>

#include "SQLiteTestUtil.h"

using namespace KvdTableCells;

namespace {

// A copy of the Chinook sample with a trigger and a view of its own.
std::unique_ptr<TSQLite3Database> Chinook()
{
    // The checks in this helper are EXPECT, not ASSERT: a fatal assertion returns from the
    // function without a value, which only a void function allows.
    const QString file = ChinookCopy("tablecells");
    EXPECT_FALSE(file.isEmpty());
    auto db = std::make_unique<TSQLite3Database>();
    EXPECT_TRUE(db->Open(file, 0, false, false, false));
    // The trigger names UnitPrice twice, in UPDATE OF and in its WHEN clause. That gives the
    // column both trigger codes in the test of Track below.
    RawExec(*db, "CREATE TRIGGER trk_price BEFORE UPDATE OF UnitPrice ON Track WHEN NEW.UnitPrice < 0 BEGIN "
                 "SELECT RAISE(ABORT, 'negative price'); END;"
                 "CREATE VIEW CustomerNames AS SELECT CustomerId, FirstName || ' ' || LastName AS FullName, Country "
                 "FROM Customer;");
    return db;
}

// Keeps the wording and number of the lines and drops colour, alignment and style, for checks
// where only the text matters.
QStringList Texts(const TCellLines& L)
{
    QStringList s;
    for (const TCellLine& l : L) s << l.s;
    return s;
}

// The expected form of a caption inside a cell. Captions share colour, style and offset, so a test
// has to give only the text.
const TCellLine Label(const char* s) { return TCellLine{s, 0xA8A0A0, 0, 2, -2}; }

} // namespace

TEST(TableCells, ChinookTrackRows)
{
    auto db = Chinook();
    const TTablePage p = KvdTablePage::ReadTablePage(*db, "Track", "");
    // Fatal on purpose: the rows are indexed directly further down, which needs a table that was
    // found and the right number of columns.
    ASSERT_EQ(p.Kind, "okTable");
    EXPECT_FALSE(p.Refused);
    ASSERT_EQ(p.N(), 9);
    // A row is six strings, one for each grid column. The parts inside a string are separated by
    // ";" and keep their places when empty, so a column without comment and default still gives ";
    // ".
    EXPECT_EQ(p.Rows[0], QStringList({"1 -", "TrackId; INTEGER; ", "N P ", "; ", "; ; ", "; ; "}));
    EXPECT_EQ(p.Rows[2][2], "I1 ");
    EXPECT_EQ(p.Rows[2][5], "IFK_TrackAlbumId, ; ; ");
    EXPECT_EQ(p.Rows[8][1], "UnitPrice; NUMERIC(10,2); ");
    // T counts the triggers that an update of this column activates, E those that use it in their
    // code. trk_price does both, so its name also stands in both trigger parts of the last string.
    EXPECT_EQ(p.Rows[8][2], "N T1 E1 ");
    EXPECT_EQ(p.Rows[8][5], "; trk_price, ; trk_price, ");
    EXPECT_EQ(FieldsCellPaint(2, 9, p.Rows[8][2], FieldsRowHeight).Lines[2].s, "Activates a Trigger");
    EXPECT_EQ(p.PriKey, "TrackId");
    EXPECT_FALSE(p.OtherConstraints);
    // Without other constraints in the table, column 4 gets width 0 and its room goes to the last
    // column.
    EXPECT_EQ(FieldsColWidths(false, p.OtherConstraints, 1000)[4], 0);
    EXPECT_EQ(p.Fields.first(), "TrackId");

    // a composite table key counts for each of its columns
    const TTablePage pt = KvdTablePage::ReadTablePage(*db, "PlaylistTrack", "");
    EXPECT_EQ(pt.Rows[0][2], "N P I1 ");
    EXPECT_EQ(pt.Rows[1][2], "N P I1 ");

    // the objects of Track: the table, three indexes and the trigger, line breaks as blanks
    QList<QStringList> objs;
    ASSERT_TRUE(KvdTablePage::ReadObjects(*db, "Track", "", objs));
    QStringList kinds;
    for (const QStringList& r : objs) kinds << r[0];
    // The list opens with a heading row of kind "-", so the table is at index 1 and the first
    // index at 2. Each row holds kind, name and SQL.
    EXPECT_EQ(kinds, QStringList({"-", "table", "index", "index", "index", "trigger"}));
    EXPECT_EQ(objs[2][2], "CREATE INDEX [IFK_TrackAlbumId] ON [Track] ([AlbumId])");
    EXPECT_FALSE(objs[1][2].contains('\n'));
    // an automatic index has no SQL
    ASSERT_TRUE(KvdTablePage::ReadObjects(*db, "PlaylistTrack", "", objs));
    // Searched by name, so the check does not depend on where the automatic index is listed. The
    // ASSERT after it keeps the end iterator from being dereferenced.
    const auto autoIdx = std::find_if(objs.begin(), objs.end(),
                                      [](const QStringList& r) { return r[1] == "sqlite_autoindex_PlaylistTrack_1"; });
    ASSERT_NE(autoIdx, objs.end());
    EXPECT_EQ((*autoIdx)[2], "");
    // Empty SQL still gets a row 48 pixels high, the height into which ObjectsGridRows paints the
    // three letters of the type.
    EXPECT_EQ(IndicesRowLines((*autoIdx)[2]) * IndicesLineHeight, 48);

    // a view: its result columns, nothing else
    const TTablePage v = KvdTablePage::ReadTablePage(*db, "CustomerNames", "");
    EXPECT_EQ(v.Kind, "okView");
    ASSERT_EQ(v.N(), 3);
    EXPECT_EQ(v.Rows[1][0], "2 -");
    // FullName is an expression. Only the start and the end of the string are pinned, which leaves
    // open what type is reported between them.
    EXPECT_TRUE(v.Rows[1][1].startsWith("FullName; "));
    EXPECT_TRUE(v.Rows[1][1].endsWith(";"));
    EXPECT_EQ(v.Rows[1].mid(2), QStringList({"", "", "", ""}));
    EXPECT_EQ(v.PriKey, "");
    // An unknown name is no error here: it comes back with the kind "okColumn", which callers have
    // to tell apart from "okTable" and "okView".
    EXPECT_EQ(KvdTablePage::ReadTablePage(*db, "nosuch", "").Kind, "okColumn");
}

TEST(TableCells, FieldsLineRecords)
{
    const int H = FieldsRowHeight; // lines of 19 px, font 17 px
    struct Case {
        const char* what;
        int col;
        // The cell's text as the page reader builds it: flag codes each followed by a blank in
        // column 2, parts separated by ";" in columns 1, 3, 4 and 5.
        QString text;
        // Counts from 0 to 3 inside the cell, not grid rows.
        int line;
        // Text, colour, alignment (1 centred, 2 right), style bits (1 is bold) and an offset.
        TCellLine expect;
    } cases[] = {
        {"position", 0, "3 -", 0, {"3 -", 0xD0C040, 1, 2, 2}},
        {"key before index count", 2, "N P I1 ", 0, {"Primary Key ", 0x8000A0, 1, 0, 0}},
        {"key line 2", 2, "N P I1 ", 1, {"Not Null", 0x0000FF, 1, 0, -2}},
        {"one index", 2, "I1 ", 0, {"Used in an Index", 0x808000, 1, 0, 0}},
        {"two indices", 2, "U I2 ", 0, {"Used in 2 Indices", 0x808000, 1, 0, 0}},
        {"unique and not null", 2, "N U ", 1, {"Unique Not Null", 0x0000FF, 1, 0, -2}},
        {"body use", 2, "E2 ", 2, {"Used in 2 Triggers", 0x008000, 1, 0, 0}},
        {"activates replaces body use", 2, "T3 E1 ", 2, {"Activates 3 Triggers", 0x008000, 1, 0, 0}},
        {"no codes", 2, "", 2, {"", 0x008000, 1, 0, 0}},
        {"name", 1, "id; VARCHAR(20); NOCASE", 0, {"id", 0x815238, 0, 1, 0}},
        {"collation right", 1, "id; VARCHAR(20); NOCASE", 2, {"NOCASE", 0x008000, 2, 0, 0}},
        {"type right", 1, "id; VARCHAR(20); NOCASE", 3, {"VARCHAR(20)", 0x000080, 2, 0, 0}},
        {"comment", 3, "the key; ", 0, {"the key", 0x008080, 1, 3, 0}},
        {"default alone", 3, "; 42", 3, {"42", 0, 1, 0, 0}},
        {"default label", 3, "; 42", 2, Label("Default:")},
        {"constraint name", 4, "ck; ; a > 0", 0, {"ck", 0, 2, 0, 0}},
        {"check", 4, "ck; ; a > 0", 3, {"a > 0", 0x008080, 2, 0, 0}},
        {"index names", 5, "ix1, ix2, ; tu, ; tb, ", 0, {"ix1, ix2,", 0x808000, 0, 0, -2}},
        {"update of triggers", 5, "ix1, ; tu, ; tb, ", 2, {"tu, ", 0x004060, 0, 0, -2}},
        {"other triggers", 5, "ix1, ; tu, ; tb, ", 3, {"tb, ", 0x800080, 0, 0, -2}},
    };
    for (const Case& c : cases) {
        const TCellPaint p = FieldsCellPaint(c.col, 1, c.text, H);
        // value() gives a default line when the index is out of range, so a cell with too few
        // lines fails the comparison and does not read past the list.
        EXPECT_EQ(p.Lines.value(c.line), c.expect) << c.what;
        EXPECT_EQ(p.Step, 19) << c.what;
        EXPECT_EQ(p.FontHeight, 17) << c.what;
    }

    // labels are drawn under the values: type and collation, constraint name, key and check
    const TCellPaint names = FieldsCellPaint(1, 1, "id; VARCHAR(20); NOCASE", H);
    EXPECT_EQ(names.Labels[2], Label("Collate:"));
    EXPECT_EQ(names.Labels[3], Label("Type:"));
    EXPECT_EQ(FieldsCellPaint(1, 1, "id; ; ", H).Labels[3].s, "");
    EXPECT_EQ(Texts(FieldsCellPaint(4, 1, "ck; REFERENCES p(a); a > 0", H).Labels),
              QStringList({"Const:", "", "F/Key:", "Check:"}));

    // a name of 30 characters without blanks: 23, then the rest
    const TCellPaint longName = FieldsCellPaint(1, 1, "abcdefghijklmnopqrstuvwxyz1234; INT; ", H);
    EXPECT_EQ(Texts(longName.Lines), QStringList({"abcdefghijklmnopqrstuvw", "xyz1234", "", "INT"}));
    EXPECT_EQ(longName.Lines[2].c, 0x815238);

    // a comment reaching the third line and a default: line 2 cut at 22 characters
    const TCellPaint comment = FieldsCellPaint(3, 1, "the customer number that the billing system hands out; 0", H);
    EXPECT_EQ(Texts(comment.Lines),
              QStringList({"the customer number that", "the billing system han...", "Default:", "0"}));

    // the header band: bold, black, centred, cut before an "_" after the first character
    const TCellPaint head = FieldsCellPaint(1, 0, "Names_and Types", 22);
    EXPECT_TRUE(head.Header);
    EXPECT_EQ(head.Lines, TCellLines({{"Names", 0, 1, 1, 0}}));
    // The first underscore decides. At position 0 it prevents the cut even though a second one
    // follows; in "a_b_c" it is at position 1, so "a" remains.
    EXPECT_EQ(HeaderText("_x_y"), "_x_y");
    EXPECT_EQ(HeaderText("a_b_c"), "a");
}

TEST(TableCells, WrapAndExpand)
{
    // Lines break at blanks, and a line may fill the width exactly: "three four" has 10
    // characters. Text beyond the allowed count is dropped without a mark, and an empty text gives
    // no line at all, not one empty line.
    struct Wrap {
        QString text;
        int width, count;
        QStringList lines;
    } wraps[] = {
        {"short", 23, 4, {"short"}},
        {"one two three four five six seven", 10, 4, {"one two", "three four", "five six", "seven"}},
        {"one two three four five six seven", 10, 2, {"one two", "three four"}},
        {"abcdefghij klm", 10, 4, {"abcdefghij", "klm"}},
        {"", 10, 4, {}},
    };
    for (const Wrap& w : wraps) EXPECT_EQ(WrapText(w.text, w.width, w.count), w.lines) << w.text;

    // Runs of blanks stand for line breaks in the shown SQL: two or four blanks give one break,
    // six give two, and a single blank stays as it is.
    struct Expand {
        QString in, out;
    } expands[] = {
        {"CREATE INDEX i ON t(a)", "CREATE INDEX i ON t(a)"},
        {"CREATE TABLE t  (a,  b)", "CREATE TABLE t\r\n(a,\r\nb)"},
        {"a    b", "a\r\nb"},
        {"a      b", "a\r\n\r\nb"},
        {"", ""},
    };
    for (const Expand& e : expands) EXPECT_EQ(ExpandSchemaSQL(e.in), e.out) << e.in;
}

TEST(TableCells, ObjectsGridRows)
{
    // 40 lines of SQL: a row of 32 lines showing the name and the first 31 lines
    QString sql = "l1";
    // The double blank before each piece turns into a line break when the SQL is expanded, which
    // makes 40 lines.
    for (int i = 2; i <= 40; ++i) sql += "  l" + QString::number(i);
    // The name and 40 SQL lines would need 41 lines; the row is capped at 32.
    EXPECT_EQ(IndicesRowLines(sql), 32);
    const TCellPaint p = IndicesCellPaint(1, 1, "trigger", "tr", sql, 512);
    ASSERT_EQ(p.Lines.size(), 32);
    EXPECT_EQ(p.Lines[0], TCellLine({"tr", 0x815238, 0, 1, 2}));
    EXPECT_EQ(p.Lines[31], TCellLine({"    l31", 0x9F6546, 0, 0, -2}));
    EXPECT_EQ(p.Top, 0);
    // The name and two SQL lines fill three lines; the row gets four.
    EXPECT_EQ(IndicesRowLines("CREATE INDEX i  ON t(a)"), 4);

    // the type written down the first column, one letter a line
    const TCellPaint t = IndicesCellPaint(0, 1, "index", "i", "", 48);
    // Capitals, and only as many letters as the row holds. Three letters of 11 pixels take 33 of
    // the 48, and half of the remaining 15, cut to 7, is the space above them.
    EXPECT_EQ(Texts(t.Lines), QStringList({"I", "N", "D"}));
    EXPECT_EQ(t.Lines[0].c, 0xFFFF80);
    EXPECT_EQ(t.Step, 11);
    EXPECT_EQ(t.Top, 7);

    // Each kind of object is told apart by a tint mixed at 0.3 into the grid colour. An automatic
    // index is recognised by its name, not its type. A table blends the grid colour with itself,
    // so it has no tint.
    struct Back {
        QString shown, type;
        int to;
    } backs[] = {
        {"sqlite_autoindex_t_1", "index", 0xA0A0FF},
        {"i", "index", 0xFFFFA0},
        {"tr", "trigger", 0xA0FFA0},
        {"t", "table", IndicesColor},
    };
    for (const Back& b : backs)
        EXPECT_EQ(IndicesCellBack(1, false, b.shown, b.type), BlendColors(IndicesColor, b.to, 0.3)) << b.shown;
    // The fixed first column ignores name and type and keeps its plain colour.
    EXPECT_EQ(IndicesCellBack(0, true, "x", "index"), IndicesFixedColor);
    // In the flags column the codes choose the tint: one for a key, another for use in a trigger.
    // The second argument selects the base colour it is mixed into.
    EXPECT_EQ(FieldsCellBack(2, false, "N P I1 "), BlendColors(FieldsColor, 0xA0A0FF, 0.3));
    EXPECT_EQ(FieldsCellBack(2, true, "E1 "), BlendColors(FieldsFixedColor, 0x80F0FF, 0.3));
}

TEST(TableCells, WidthsTitlesAndTexts)
{
    // The first five widths sum to 684; the last column takes the rest of 1200 less 8 pixels, 508.
    EXPECT_EQ(FieldsColWidths(false, true, 1200), QList<int>({24, 180, 120, 180, 180, 508}));
    // 504 pixels are already more than 400, so the last column falls back to its minimum of 120
    // and the grid becomes wider than the room.
    EXPECT_EQ(FieldsColWidths(false, false, 400), QList<int>({24, 180, 120, 180, 0, 120}));
    EXPECT_EQ(FieldsColWidths(true, true, 1000), QList<int>({24, 180, 120, 0, 0, 668}));
    // texts wider than a column widen it; short of room the others give back what their texts leave
    const QList<int> need{30, 200, 130, 160, 0, 210};
    EXPECT_EQ(FieldsColWidths(false, false, 1200, need), QList<int>({30, 200, 130, 180, 0, 652}));
    // 30 + 200 + 130 + 180 + 210 and the 8 spare pixels make 758, 8 too many. Column 3 needs only
    // 160 of its 180, so it gives back 8 and ends at 172.
    EXPECT_EQ(FieldsColWidths(false, false, 750, need), QList<int>({30, 200, 130, 172, 0, 210}));
    // Here 158 pixels are missing, but column 3 can give only 20. No column shrinks below what its
    // text needs.
    EXPECT_EQ(FieldsColWidths(false, false, 600, need), QList<int>({30, 200, 130, 160, 0, 210}));
    EXPECT_EQ(FieldsHeaders(true), QStringList({"Col", "Names and Types", "", "", "", ""}));

    // headers break at blanks; ten pixels a character
    const auto advance = [](const QString& s) { return int(s.size()) * 10; };
    struct Wrap {
        QString text;
        int width;
        QStringList lines;
    } wraps[] = {
        {"Index and Trigger References", 280, {"Index and Trigger References"}},
        {"Index and Trigger References", 170, {"Index and Trigger", "References"}},
        {"Index and Trigger References", 100, {"Index and", "Trigger", "References"}},
        {"Col", 10, {"Col"}},
        {"", 100, {}},
    };
    // "Col" needs 30 pixels and gets 10: a single word is never broken, it stays whole and
    // overflows.
    for (const Wrap& x : wraps) EXPECT_EQ(WrapHeader(x.text, x.width, advance), x.lines) << x.text << " " << x.width;
    // the least width for two lines: the best break, not the first that fits
    EXPECT_EQ(HeaderWidth("Index and Trigger References", 2, advance), 170);
    // Breaking after "Index and" would need 180 pixels for "Trigger References"; breaking one word
    // later needs 170. With a single line the full 280 remain.
    EXPECT_EQ(HeaderWidth("Index and Trigger References", 1, advance), 280);
    EXPECT_EQ(HeaderWidth("Comments and Defaults", 2, advance), 120);
    // A word without blanks gains nothing from a second line.
    EXPECT_EQ(HeaderWidth("Constraints", 2, advance), 110);

    // The main schema is left out of the title. An empty name counts as main, and blanks around
    // the name and its case are ignored; temp is named like an attached schema.
    struct Title {
        QString schema, table, title;
        bool main;
    } titles[] = {
        {"aux", "t", "[aux.t]", false}, {"main", "t", "[t]", true},     {"", "t", "[t]", true},
        {" MAIN ", "t", "[t]", true},   {"a b", "t", "[a b.t]", false}, {"temp", "x", "[temp.x]", false},
    };
    for (const Title& t : titles) {
        EXPECT_EQ(TableTitle(t.schema, t.table), t.title);
        EXPECT_EQ(IsMainSchema(t.schema), t.main) << t.schema;
    }

    // Both texts use words for 0 and 1; from larger counts on they show the figure, with thousands
    // grouped by a blank.
    struct Count {
        qint64 n;
        QString message, cached;
    } counts[] = {
        {12345, "Success - Table \"t\" has 12 345 rows.", "12 345"},
        {0, "Success - Table \"t\" is Empty.", "Empty"},
        {1, "Success - Table \"t\" has a single row.", "One"},
    };
    for (const Count& c : counts) {
        EXPECT_EQ(RowCountMessage("t", c.n), c.message);
        EXPECT_EQ(RowCountText(c.n), c.cached);
    }
    EXPECT_EQ(LastCheckText(0), "Last check: Never");
    // The added 0.5 is noon of that day; the time part does not show in the text.
    EXPECT_EQ(LastCheckText(EncodeDate(2026, 3, 5) + 0.5), "Last check: 05 March '26");
    EXPECT_EQ(RowCountLabelHint("Last check: Never"),
              " Table Size (Row-count) - Click to refresh \r Last check: Never ");

    TSQLiteColumnMetaData m;
    m.isValidTable = m.isValidColumn = m.isNotNull = m.isPrimaryKey = m.isAutoInc = true;
    m.sDataType = "INTEGER";
    m.sCollation = "BINARY";
    EXPECT_EQ(ColumnMetaText(m), "Type: INTEGER;   Colation: BINARY\rNot Null;  Primary Key;  Auto-Incrememnt;");
    // Only this flag changes, so the message replaces type, collation and the other flags, which
    // are still set.
    m.isValidColumn = false;
    EXPECT_EQ(ColumnMetaText(m), "Invalid Column...");
    EXPECT_EQ(ColumnMetaHeader("Track", "Name"), "Column Metadata for \"Track\".\"Name\"");
}

TEST(TableCells, SelectionCommands)
{
    // the hints are command lines: name and SQL CSV-quoted, so a comma cannot cut them
    const TObjectCommands ix = ObjectCommandsOf(" index ", "x'y", "CREATE INDEX \"x'y\" ON u(a, b)");
    EXPECT_EQ(ix.RemoveCaption, "Remove index \"x'y\"");
    EXPECT_EQ(ix.AlterCaption, "Edit index \"x'y\"");
    EXPECT_EQ(ix.AlterHint, "Alter, index, x'y, \"CREATE INDEX \"\"x'y\"\" ON u(a, b)\"");
    EXPECT_EQ(ix.RemoveHint, "Remove, index, x'y, \"CREATE INDEX \"\"x'y\"\" ON u(a, b)\"");
    EXPECT_TRUE(ix.RemoveEnabled && ix.AlterEnabled && ix.ShowSQLEnabled);
    EXPECT_EQ(ObjectCommandsOf("trigger", "a,b", "x").AlterHint, "Alter, trigger, \"a,b\", x");
    const TObjectCommands autoIdx = ObjectCommandsOf("index", "sqlite_autoindex_t_1", "");
    EXPECT_TRUE(autoIdx.RemoveEnabled);
    // Empty SQL switches off editing and showing, since there is no statement to work on; removing
    // does not depend on it.
    EXPECT_FALSE(autoIdx.AlterEnabled || autoIdx.ShowSQLEnabled);
    // For a table only its SQL can be shown. The captions turn neutral and the hints are empty, so
    // no command line for a table is left behind.
    const TObjectCommands table = ObjectCommandsOf("table", "t", "CREATE TABLE t(a)");
    EXPECT_EQ(table.RemoveCaption, "Remove Item");
    EXPECT_EQ(table.AlterCaption, "Edit Item");
    EXPECT_TRUE(table.RemoveHint.isEmpty() && table.AlterHint.isEmpty());
    EXPECT_FALSE(table.RemoveEnabled || table.AlterEnabled);
    EXPECT_TRUE(table.ShowSQLEnabled);

    // The heading is part of the list, so the result is directly the grid row: "Track" is 1.
    const QStringList names{"DB Object Name and Definition", "Track", "IFK_TrackAlbumId", "trk_price"};
    struct Ref {
        QString refs;
        int row;
    } refs[] = {
        {"IFK_TrackAlbumId, ; ; ", 2},
        {"ifk_trackalbumid, x, ; ; ", 2},
        {"; trk_price, ; trk_price, ", 3},
        {"; ; ", -1},
        {", x; ; ", -1},
        {"nosuch, ; ; ", -1},
    };
    // Index names come first; without one, the first trigger name is used. Case is ignored, and -1
    // means that there is no row to go to.
    for (const Ref& r : refs) EXPECT_EQ(ReferencedObjectRow(r.refs, names), r.row) << r.refs;
    EXPECT_EQ(CellColumnName(" Name ; NVARCHAR(200); "), "Name");
    // The name is the trimmed part before the first ";". A text without any ";", such as a header,
    // gives an empty name.
    EXPECT_EQ(CellColumnName("; x"), "");
    EXPECT_EQ(CellColumnName("x"), "");
}

TEST(TablePage, RefusedTablesShowTheirColumns)
{
    auto db = OpenNewDB("refused");
    // Each of these has something that sets Refused: STRICT, generated columns, a virtual table,
    // and a foreign key that names no parent column. Table p is the counterexample checked at the
    // end.
    RawExec(*db, "CREATE TABLE st(a INTEGER PRIMARY KEY, b TEXT NOT NULL) STRICT;"
                 "CREATE INDEX st_b ON st(b);"
                 "CREATE TABLE gc(a INT, c INT GENERATED ALWAYS AS (a + 1) STORED, d AS (a * 2));"
                 "CREATE VIRTUAL TABLE ft USING fts5(title, body, tokenize = 'porter ascii');"
                 "CREATE TABLE p(x PRIMARY KEY); CREATE TABLE c2(a, FOREIGN KEY(a) REFERENCES p);");
    struct Case {
        const char* table;
        // The 3 for gc includes both generated columns, while the 2 for ft leaves out the hidden
        // columns that FTS5 adds.
        int n;
        QString names;
    } cases[] = {
        {"st", 2, "a; INTEGER; "},
        {"gc", 3, "a; INT; "},
        {"ft", 2, "title; ; "},
        {"c2", 1, "a; ; "},
    };
    for (const Case& c : cases) {
        const TTablePage p = KvdTablePage::ReadTablePage(*db, c.table, "");
        EXPECT_TRUE(p.Refused) << c.table;
        ASSERT_EQ(p.N(), c.n) << c.table;
        EXPECT_EQ(p.Rows[0][1], c.names) << c.table;
    }
    // the pragma's columns keep their flags, and the stored index is read
    const TTablePage st = KvdTablePage::ReadTablePage(*db, "st", "");
    EXPECT_EQ(st.Rows[0][2], "P ");
    EXPECT_EQ(st.Rows[1][2], "N I1 ");
    EXPECT_EQ(st.Rows[1][5], "st_b, ; ; ");
    EXPECT_FALSE(KvdTablePage::ReadTablePage(*db, "p", "").Refused);
}

TEST(TablePage, NamesAsStoredAndAttachedSchemas)
{
    auto db = OpenNewDB("hostile");
    // The apostrophe in the path and the blank in the schema name below make an unquoted use of
    // either fail.
    const QString other = NewTestFolder("hostile-other") + "/it's other.db";
    {
        // The inner block destroys this connection before the file is attached to the other one.
        TSQLite3Database o;
        ASSERT_TRUE(o.Open(other, 0, false, false, false));
        RawExec(o, "CREATE TABLE t(p, q, r); INSERT INTO t VALUES (1, 2, 3), (4, 5, 6);");
    }
    // " t" differs from t only by its leading blank, and the last name would drop t if it reached
    // SQL unquoted. The five rows tell this t from the attached one, which has two.
    RawExec(*db, "CREATE TABLE t(a); INSERT INTO t VALUES (1), (2), (3), (4), (5);"
                 "CREATE TABLE \" t\"(z); CREATE TABLE \"x\"\"; DROP TABLE t; --\"(c TEXT);");
    ASSERT_TRUE(db->Execute("ATTACH DATABASE " + QuoteSQLText(other) + " AS \"a b\";"));

    // Names must match exactly: blanks are not trimmed and case counts, so "T" is not found
    // although SQL itself would accept it. An unknown schema gives the same answer as an unknown
    // table.
    struct Kind {
        QString table, schema, kind;
    } kinds[] = {
        {" t", "", "okTable"},
        {"t ", "", "okColumn"},
        {"T", "main", "okColumn"},
        {"t", "a b", "okTable"},
        {"x\"; DROP TABLE t; --", "", "okTable"},
        {"t", "nosuch", "okColumn"},
    };
    for (const Kind& k : kinds) EXPECT_EQ(KvdTablePage::ObjectKind(*db, k.table, k.schema), k.kind) << k.table;

    EXPECT_EQ(KvdTablePage::ReadTablePage(*db, " t", "").Fields, QStringList({"z"}));
    EXPECT_EQ(KvdTablePage::ReadTablePage(*db, "t", "a b").Fields, QStringList({"p", "q", "r"}));
    QList<QStringList> objs;
    ASSERT_TRUE(KvdTablePage::ReadObjects(*db, "t", "a b", objs));
    // The heading row and the table itself.
    EXPECT_EQ(objs.size(), 2);

    int notices = 0;
    TQueryPorts ports;
    ports.Notice = [&] { ++notices; };
    const TRowCount n = KvdTablePage::CountRows(*db, "t", "a b", ports);
    EXPECT_TRUE(n.Ok);
    EXPECT_EQ(n.Message, "Success - Table \"t\" has 2 rows.");
    EXPECT_EQ(n.Cached, "2");
    // One count raises one notice. This must be checked before the further counts, which share the
    // same ports.
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(KvdTablePage::CountRows(*db, "x\"; DROP TABLE t; --", "", ports).Message,
              "Success - Table \"x\"; DROP TABLE t; --\" is Empty.");
    // Still five rows, so t survived the count of the table whose name contains a DROP.
    EXPECT_EQ(KvdTablePage::CountRows(*db, "t", "", ports).N, 5);

    // failures: the error of the connection
    const TRowCount bad = KvdTablePage::CountRows(*db, "nosuch", "", ports);
    EXPECT_FALSE(bad.Ok);
    // LastError belongs to the connection, so it is read before another call can change it.
    EXPECT_EQ(bad.Message, "Error counting rows: " + db->LastError());
    EXPECT_TRUE(bad.Message.contains("no such table")) << bad.Message;
    // Starts as true, so the false below must have been written by the call; the later true is
    // proved the same way.
    bool ok = true;
    const QString meta = KvdTablePage::ColumnMetaNotice(*db, "nosuch", "", "a", ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(meta.startsWith("Request Error: ")) << meta;
    EXPECT_TRUE(meta.contains("no such table")) << meta;
    // A column declared without type has an empty type and SQLite's default collation. With no
    // flags set, the text ends right after the break.
    EXPECT_EQ(KvdTablePage::ColumnMetaNotice(*db, "t", "a b", "q", ok), "Type: ;   Colation: BINARY\r");
    EXPECT_TRUE(ok);
}
