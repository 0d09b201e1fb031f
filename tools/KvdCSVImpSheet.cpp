/*
 * Turns CSV text into an editable grid, proposes a type, flags and a key for its columns, and
 * writes the sheet to a SQLite table. ParseSheetText reads the text into a TCSVTableRec, LoadSheet
 * puts that into the grid, and analyzeColumns then fills the head rows. The grid is the only state
 * the steps share: row 0 holds the headers, row 1 the column names, row 2 the types, row 3 the
 * constraints, row 4 the flags, and the data starts at HeadCount. The edit commands change that
 * grid in place, so whatever moves rows or columns has to keep this layout. importSheet builds its
 * SQL from rows 1 to 3 as they stand, so names should be checked before it runs. Questions, notes
 * and progress go through optional callbacks, each tested before it is called.
 */
#include "KvdCSVImpSheet.h"

#include "KvdFileImpSheet.h"
#include "KvdFileImpStream.h"
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"
#include "StdToolsGrid.h"
#include "StdToolsText.h"

#include <algorithm>
#include <QHash>
#include <QSet>
#include <cctype>
#include <sqlite3.h>

namespace KvdCSVImpSheet {
namespace {
// Nine places, of which analyzeColumns fills index 1 with I, 3 with U, 5 with S and 7 with E. The
// literals in InsertColumn and AdjustColumnValues follow the same places.
const QString NoFlags = QStringLiteral("_________");

bool flagged(const QString& Flags, QChar Letter)
{
    return Flags.contains(Letter);
}

void sizeColumns(TStringGrid& G)
{
    AutoSizeGridCols(G, 4, 360, false, false, false, 6);
    G.SetRowHeights(1, 25);
}

// The key under which two names are the same: ASCII letters fold, others stay, as SQLite
// compares names (É and é, or the Kelvin sign and k, are two columns there).
QString nameKey(const QString& Name)
{
    const auto upper = [](QChar c) { return c >= u'A' && c <= u'Z'; };
    // A name without capitals is its own key, so it is returned as it is and no changed copy is
    // built.
    if (std::none_of(Name.begin(), Name.end(), upper)) return Name;
    QString k = Name;
    for (QChar& c : k)
        if (upper(c)) c = QChar(char16_t(c.unicode() + (u'a' - u'A')));
    return k;
}

// The row-0 headers made unique left to right: a header that an earlier column holds (case-blind)
// or an empty one takes the first of base + "A".."Z", base + "XA".. that no other column holds.
// Counted in hashes, so a wide sheet is one pass. Returns the new header of each column.
QStringList uniqueHeaders(const TStringGrid& G)
{
    const int n = G.ColCount();
    QStringList headers;
    headers.reserve(n);
    // all counts the columns that hold a key now, including those further right; earlier counts
    // only the columns already settled. For a, a, aA the second column cannot become aA, because
    // the third still holds it, and takes aB.
    QHash<QString, int> all, earlier;
    all.reserve(n);
    earlier.reserve(n);
    for (int c = 0; c < n; ++c) {
        headers << G.Cells(c, 0);
        ++all[nameKey(headers.last())];
    }
    // a candidate once held stays held, so each base's search goes on where it stopped
    QHash<QString, int> nextCandidate;
    for (int c = 0; c < n; ++c) {
        // The trimmed text is what gets compared and kept, so a header with outer blanks changes
        // even when nothing clashes with it.
        const QString base = headers[c].trimmed();
        const QString own = nameKey(headers[c]);
        QString header = base;
        if (base.isEmpty() || earlier.value(nameKey(base)) > 0) {
            int& i = nextCandidate[nameKey(base)];
            for (;; ++i) {
                // i / 26 gives the number of X letters and i % 26 the last letter: 0 is A, 25 is
                // Z, 26 is XA and 52 is XXA. An empty header has an empty base and becomes just
                // these letters.
                header = base + QString(i / 26, u'X') + QChar(char16_t(u'A' + i % 26));
                const QString key = nameKey(header);
                if (all.value(key) - (key == own ? 1 : 0) <= 0) break;
            }
            ++i;
        }
        if (header != headers[c]) {
            // The counts move along with the header: the old key is given up and the new one
            // taken, so that the columns to the right test against the present headers.
            if (--all[own] == 0) all.remove(own);
            ++all[nameKey(header)];
            headers[c] = header;
        }
        ++earlier[nameKey(header)];
    }
    return headers;
}

}  // namespace

// True for 0x or 0X followed by at least one whole byte in hex digits: 0x1F passes, while 0x alone
// and 0x1F2 with its odd digit do not. Outer blanks are not skipped, so callers trim first.
bool IsHexBlobText(const QString& S)
{
    if (S.size() < 4 || S.size() % 2 != 0 || S[0] != u'0' || (S[1] != u'x' && S[1] != u'X')) return false;
    // Characters beyond ASCII are passed as 0, since isxdigit is only defined for the values of an
    // unsigned char and EOF.
    for (qsizetype i = 2; i < S.size(); ++i)
        if (!isxdigit(S[i].unicode() < 128 ? int(S[i].unicode()) : 0)) return false;
    return true;
}

QString MixedQuotesQuestion(const KvdFileImpSheet::TMixedQuotes& M)
{
    return KvdFileImpSheet::MixedQuotesText(M) +
           QStringLiteral("\n\nRead the quotes (Yes), or split at every TAB and line end\nand keep the quotes as "
                          "text (No)?");
}

// Works in two ways. With an empty NullText the delimiter and the use of quotes are found from the
// text; with a NullText the format is fixed to commas and double quotes, and nothing is guessed or
// asked. On failure it returns false with the reason in e; on success e is left untouched.
bool ParseSheetText(QString csvData, TCSVTableRec& Data, QString& e, const QString& NullText,
                    const std::function<bool(const QString&)>& AskQuotes)
{
    ClearCSVTable(Data);
    if (NullText.isEmpty()) {
        QChar delim;
        bool doubled = false;
        GuessCSVTableDelimiter(csvData, delim, doubled);
        // the quotes as the large-file estimate reads them: in tab-separated text unless a
        // quoted field goes on after its closing quote; when another holds a TAB or a line
        // break, the user decides
        KvdFileImpSheet::TMixedQuotes mixed;
        bool reads = KvdFileImpSheet::ReadsQuotes(csvData, delim, doubled, &mixed);
        // Without an AskQuotes callback the finding of ReadsQuotes stands, so the function also
        // works where nobody can be asked.
        if (mixed.IsMixed() && AskQuotes) reads = AskQuotes(MixedQuotesQuestion(mixed));
        const QChar quote = reads ? QChar(u'"') : QChar();
        SetupCSVConfig(Data.Cfg, true, false, false, false, doubled, delim, quote);
    } else {
        SetupCSVConfig(Data.Cfg, true, true, true, false, false, u',', u'"');
        Data.Cfg.NullText = NullText;
    }
    Data.Cfg.KeepLineBreaks = true;
    ReadCSVTable(csvData, Data);
    if (!Data.Cfg.ErrorDescr.isEmpty()) {
        e = QStringLiteral("Import CSV Data Error - ") + Data.Cfg.ErrorDescr;
        return false;
    }
    return true;
}

QString ReadWarnings(const TCSVTableRec& Data)
{
    return Data.Cfg.Warnings.mid(0, 10).join(QStringLiteral("\r\n"));
}

// Returns false when the table was not set up or has no columns; the grid is then left blank with
// three columns and one data row. The fixed rows are lifted to 0 while the table is filled in and
// set back to HeadCount for both outcomes.
bool LoadSheet(TStringGrid& G, const TCSVTableRec& Data)
{
    G.BeginUpdate();
    ClearGrid(G, true, false);
    G.SetFixedCols(0);
    G.SetRowHeightDefault(16);
    const bool ok = Data.Cfg.Initialized && !Data.Col.isEmpty();
    if (ok) {
        G.SetFixedRows(0);
        G.SetRowCount(HeadCount + 1);
        CSVTableToGrid(G, Data, HeadCount, 0);
        // the text's own columns only: a column added for the look would be imported
        G.SetRowCount(std::max(G.RowCount(), HeadCount + 1));
        G.SetColCount(int(Data.Col.size()));
        // row 1 starts as the header read
        G.SetRowList(1, G.RowList(0));
    } else {
        G.SetRowCount(HeadCount + 1);
        G.SetColCount(3);
    }
    G.SetFixedRows(HeadCount);
    for (int r = 0; r < HeadCount; ++r) G.SetRowHeights(r, 20);
    G.EndUpdate();
    return ok;
}

// ---- names ----

QString TableNameError(const QString& Name, const TStringList& Tables, const QString& ReplaceTable,
                       QString& Suggestion)
{
    // Stays empty when the name is empty; in the other cases it holds a usable name, which equals
    // Name when that is accepted.
    Suggestion.clear();
    if (Name.trimmed().isEmpty()) return QStringLiteral("Tablename may not be Empty");
    // The table about to be replaced counts as free, so that its own name can be used again.
    const auto exists = [&Tables, &ReplaceTable](const QString& N) {
        if (!ReplaceTable.isEmpty() && N.compare(ReplaceTable, Qt::CaseInsensitive) == 0) return false;
        const QString up = N.toUpper();
        for (int i = 0; i < Tables.Count(); ++i)
            if (Tables[i].compare(up, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    const QString clean = StdSQLite3Schema::CleanTableName(Name);
    Suggestion = StdSQLite3Schema::NextFreeName(clean, exists);
    // Only a name that comes through cleaning and the search for a free name unchanged, case
    // included, is accepted. The lines after this only choose which reason the user is told.
    if (Suggestion == Name) return QString();
    if (exists(Name.trimmed())) return QStringLiteral("Tablename already Exists, try: ") + Suggestion;
    return QStringLiteral("Tablename not accepted, try: ") + Suggestion;
}

// Keeps ASCII letters, digits and underscores of the names in row 1, writes them back and returns
// them: Unit Price (1) becomes UnitPrice1.
QStringList ReduceColumnNames(TStringGrid& G)
{
    const QStringList headers = G.RowList(0);
    QStringList names = G.RowList(1);
    bool changed = false;
    const auto kept = [](QChar ch) {
        return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') || ch == u'_';
    };
    for (int c = 0; c < G.ColCount(); ++c) {
        // most names are made of those characters already
        if (!names[c].isEmpty() && std::all_of(names[c].begin(), names[c].end(), kept)) continue;
        QString n;
        for (QChar ch : names[c])
            if (kept(ch)) n += ch;
        // A name with nothing left falls back to the row 0 header, which is not reduced. The
        // result may therefore still hold other characters, and importSheet quotes the names in
        // its SQL.
        if (n.isEmpty()) n = headers[c];
        if (n != names[c]) {
            names[c] = n;
            changed = true;
        }
    }
    if (changed) G.SetRowList(1, names);   // one write: a cell written alone rewrites its row
    return names;
}

// Returns an error text naming the second of two equal columns, or an empty string. Names are
// compared by nameKey, so ID and id clash while É and é do not.
QString DuplicateColumnName(const QStringList& Names)
{
    QSet<QString> seen;
    seen.reserve(Names.size());
    for (const QString& name : Names) {
        // A set that has not grown after the insert already held the key; this takes one lookup
        // instead of two.
        const qsizetype before = seen.size();
        seen.insert(nameKey(name));
        if (seen.size() == before) return QStringLiteral("Duplicate Column: \"") + name + u'"';
    }
    return QString();
}

QString ColumnLimitError(int Cols, int Limit)
{
    // A Limit of 0 or less means that no limit is known, and nothing is refused.
    if (Limit <= 0 || Cols <= Limit) return QString();
    return QStringLiteral("Too many Columns for a Table: ") + QString::number(Cols) +
           QStringLiteral(" (the database allows ") + QString::number(Limit) + u')';
}

QString CheckColumnNames(TStringGrid& G)
{
    // The names must be reduced before they are compared, because the reduction can make two of
    // them equal: a-b and ab both end as ab.
    return DuplicateColumnName(ReduceColumnNames(G));
}

// ---- analysis ----

QString describeFlags(const QString& Flags)
{
    QString r;
    if (flagged(Flags, u'I')) r += QStringLiteral("I - Integer-Iterated\r\n");
    if (flagged(Flags, u'U')) r += QStringLiteral("U - Unique\r\n");
    if (flagged(Flags, u'S')) r += QStringLiteral("S - Single-Value\r\n");
    if (flagged(Flags, u'E')) r += QStringLiteral("E - Empty\r\n");
    return r;
}

// The first choice contains a dash, which SetConstraint takes as the order to clear the cell. NOT
// NULL is left out for a column flagged E, and the unique and key choices are offered only for one
// flagged U.
QStringList constraintChoices(const QString& Flags)
{
    QStringList r{QStringLiteral("---")};
    if (!flagged(Flags, u'E')) r << QStringLiteral("NOT NULL");
    if (flagged(Flags, u'U'))
        r << QStringLiteral("UNIQUE") << QStringLiteral("PRIMARY KEY") << QStringLiteral("PRIMARY KEY ASC")
          << QStringLiteral("PRIMARY KEY DESC");
    return r;
}

// Goes over each column once for its type and for a rising run of integers, and, if there is no
// such run, a second time over sorted values to find duplicates. Types, constraints and flags are
// written anew, so choices made earlier in rows 2 to 4 are lost.
void analyzeColumns(TStringGrid& G, const QString& NullText, const TPorts& Ports)
{
    G.BeginUpdate();
    int candidate = -1;
    const int rows = G.RowCount(), cols = G.ColCount();
    // the header rows are built whole and written once: a cell written alone rewrites its row
    const QStringList headers = uniqueHeaders(G);
    QStringList names = G.RowList(1), types = G.RowList(2), allFlags = G.RowList(4);
    for (int c = 0; c < cols; ++c) {
        if (Ports.Progress) Ports.Progress(c, cols, QStringLiteral("Analyzing Col: ") + G.Cells(c, 0));
        QString flags = NoFlags;
        // 0 is integer, 1 is real and 2 is text. The kind only ever goes up, so 1, 2.5, x ends as
        // text, and a later integer cannot bring it back.
        int kind = 0;
        // Row 1 follows row 0 only where the header had to change; elsewhere a name already edited
        // is kept.
        if (headers[c] != G.Cells(c, 0)) names[c] = headers[c];
        bool iterated = true;
        int values = 0;
        qint64 last = 0;
        bool blob = false, notBlob = false, emptyValue = false;
        for (int r = HeadCount; r < rows; ++r) {
            const QString v = G.Cells(c, r).trimmed();
            if (v.isEmpty()) emptyValue = true;
            // Empty cells and the null text have no say in the type, so a column with nothing else
            // stays at kind 0 and becomes INTEGER.
            if (v.isEmpty() || (!NullText.isEmpty() && v == NullText)) continue;
            // The word NULL counts neither for nor against BLOB: 0x01, NULL, 0x02 is still a BLOB
            // column. This test has to come before the text shortcut below, or hex values after
            // the first text value would go unseen.
            if (v != QLatin1String("NULL")) (IsHexBlobText(v) ? blob : notBlob) = true;
            if (kind == 2) continue;
            if (!IsNumeric(v)) {
                kind = 2;
                continue;
            }
            if (kind == 0 && v.contains(u'.')) kind = 1;
            if (kind == 0 && iterated) {
                const qint64 n = StrToIntSafe(v);
                // The first number must be above 0 and each later one above the one before it: 1,
                // 2, 5 is a run, while 0, 1 and 3, 2 are not.
                if (values == 0 ? n <= 0 : n <= last) iterated = false;
                last = n;
                ++values;
            }
        }
        // BLOB is tested first and needs at least one hex value and no other kind of value; a
        // single plain value sends the column back to the type its kind gives.
        types[c] = blob && !notBlob ? QStringLiteral("BLOB")
                   : kind == 0      ? QStringLiteral("INTEGER")
                   : kind == 1      ? QStringLiteral("REAL")
                                    : QStringLiteral("TEXT");
        // an INTEGER PRIMARY KEY takes no empty text: such a column is no key proposal
        const bool keyable = !(emptyValue && types[c] == QLatin1String("INTEGER"));
        // All three tests are needed: iterated is still true for 1, 2, x, where the kind has
        // become text, and for a column without values, where nothing was ever compared.
        if (kind == 0 && iterated && values > 0) {
            flags[1] = u'I';
            flags[3] = u'U';
            // The first suitable column from the left becomes the key proposal; later ones are
            // only flagged.
            if (candidate < 0 && keyable) candidate = c;
        } else {
            QStringList vals;
            // Blanks inside a value and its case are ignored here, so a b and AB count as
            // duplicates and the column is not flagged U.
            for (int r = HeadCount; r < rows; ++r) vals << G.Cells(c, r).remove(u' ').toUpper();
            std::sort(vals.begin(), vals.end(),
                      [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
            bool dup = false;
            // Sorting puts equal values side by side, so comparing neighbours is enough. In the
            // same way, equal first and last values below mean that the whole column holds one
            // value.
            for (qsizetype i = 1; i < vals.size() && !dup; ++i) dup = vals[i] == vals[i - 1];
            if (!dup) {
                flags[3] = u'U';
                if (candidate < 0 && keyable) candidate = c;
            } else if (vals.first() == vals.last()) {
                flags[5] = u'S';
                if (vals.first().isEmpty()) flags[7] = u'E';
            }
        }
        allFlags[c] = flags;
    }
    QStringList constraints(cols);
    if (candidate >= 0) constraints[candidate] = QStringLiteral("PRIMARY KEY");
    G.SetRowList(0, headers);
    G.SetRowList(1, names);
    G.SetRowList(2, types);
    G.SetRowList(3, constraints);
    G.SetRowList(4, allFlags);
    sizeColumns(G);
    G.EndUpdate();
}

// Sets the constraint of one column, or clears it for NONE and for any text with a dash.
void SetConstraint(TStringGrid& G, int Col, const QString& Constraint)
{
    if (Constraint == QLatin1String("NONE") || Constraint.contains(u'-')) {
        G.SetCells(Col, 3, QString());
        return;
    }
    // A table can have only one PRIMARY KEY clause among its column definitions, so the key is
    // taken from every column before it is given to this one. The short text also matches the ASC
    // and DESC forms.
    if (Constraint.contains(QLatin1String("PRIMA")))
        for (int c = 0; c < G.ColCount(); ++c)
            if (G.Cells(c, 3).contains(QLatin1String("PRIMA"))) G.SetCells(c, 3, QString());
    G.SetCells(Col, 3, Constraint);
}

// ---- edit commands ----

void InsertHeader(TStringGrid& G, int Tag, int Row)
{
    G.BeginUpdate();
    G.SetRowCount(G.RowCount() + 1);
    // Runs from the bottom up, so that each row is copied down before it is overwritten. This
    // frees the first data row for the old header.
    for (int r = G.RowCount() - 1; r > HeadCount; --r) G.SetRowList(r, G.RowList(r - 1));
    // Read after the shift, which moved the chosen row down by one, hence Row + 1. The minimum
    // keeps the index inside the grid.
    const QStringList below = G.RowList(std::min(Row + 1, G.RowCount() - 1));
    for (int c = 0; c < G.ColCount(); ++c) {
        // The old header must be saved as data before the lines below overwrite row 0.
        G.SetCells(c, HeadCount, G.Cells(c, 0));
        const QString h = Tag == 0 ? CellRefStr(c + 1, 1, false, false) : below.value(c);
        G.SetCells(c, 0, h);
        G.SetCells(c, 1, h);
    }
    G.EndUpdate();
}

// Tag 0 inserts an empty column, 1 a copy and 2 a numbered one. All three start by doubling the
// column in every row, head rows included, so the new column stands at Col and the old one moves
// to Col + 1.
void InsertColumn(TStringGrid& G, int Tag, int Col, int AutoNumStart)
{
    if (Col < 0 || Col >= G.ColCount()) return;
    G.BeginUpdate();
    G.SetColCount(G.ColCount() + 1);
    for (int r = 0; r < G.RowCount(); ++r) {
        QStringList line = G.RowList(r);
        line.insert(Col, line.value(Col));
        G.SetRowList(r, line);
    }
    for (int r = HeadCount; r < G.RowCount(); ++r) {
        // The first data row gets AutoNumStart itself: a start of 100 gives 100, 101, 102. With
        // Tag 1 neither branch runs and the copied values stay.
        if (Tag == 0) G.SetCells(Col, r, QString());
        else if (Tag == 2) G.SetCells(Col, r, QString::number(qint64(r) - HeadCount + AutoNumStart));
    }
    const QString suffix = Tag == 0 ? QStringLiteral("_New") : Tag == 1 ? QStringLiteral("_Copy") : QStringLiteral("_Key");
    G.SetCells(Col, 0, G.Cells(Col, 0) + suffix);
    G.SetCells(Col, 1, G.Cells(Col, 0));
    // The head rows were doubled too, so the old constraint and flags are replaced here by those
    // that fit an empty or a numbered column. The type in row 2 stays that of the source column.
    if (Tag == 0 || Tag == 2) {
        G.SetCells(Col, 3, QString());
        G.SetCells(Col, 4, Tag == 0 ? QStringLiteral("_____S_E_") : QStringLiteral("_I_U_____"));
    }
    sizeColumns(G);
    G.EndUpdate();
}

void InsertLine(TStringGrid& G, int Tag, int Row)
{
    if (Row < HeadCount || Row >= G.RowCount()) return;
    G.BeginUpdate();
    G.SetRowCount(G.RowCount() + 1);
    for (int r = G.RowCount() - 1; r > Row; --r) G.SetRowList(r, G.RowList(r - 1));
    // After the shift, Row still holds its old content, so any Tag other than 0 leaves a duplicate
    // of the line.
    if (Tag == 0) G.SetRowList(Row, QStringList());
    G.EndUpdate();
}

bool DeleteColumn(TStringGrid& G, int Col, const TPorts& Ports)
{
    // Two columns must remain, so deleting is refused with two or fewer. Ports.Note may be unset,
    // and then only the return value tells.
    if (G.ColCount() < 3) {
        if (Ports.Note)
            Ports.Note(QStringLiteral("You need a minimum of 1 Primary Key Column and 1 data Column for an Importable CSV Table."),
                       QStringLiteral("Please Note:"));
        return false;
    }
    if (Col < 0 || Col >= G.ColCount()) return false;
    G.BeginUpdate();
    for (int r = 0; r < G.RowCount(); ++r) {
        QStringList line = G.RowList(r);
        line.removeAt(Col);
        G.SetRowList(r, line);
    }
    // The rows were closed up first, so the column cut off here is the spare one at the right end.
    G.SetColCount(G.ColCount() - 1);
    sizeColumns(G);
    G.EndUpdate();
    return true;
}

bool DeleteLine(TStringGrid& G, int Row, const TPorts& Ports)
{
    if (G.RowCount() - HeadCount <= 1) {
        if (Ports.Note)
            Ports.Note(QStringLiteral("You need a minimum of 1 Record / Line for an Importable CSV Table."),
                       QStringLiteral("Please Note:"));
        return false;
    }
    if (Row < HeadCount || Row >= G.RowCount()) return false;
    G.BeginUpdate();
    // Runs from the top down, the reverse of InsertLine, because each row is overwritten by the
    // one below it. The last row is then a leftover and is cut off.
    for (int r = Row; r < G.RowCount() - 1; ++r) G.SetRowList(r, G.RowList(r + 1));
    G.SetRowCount(G.RowCount() - 1);
    G.EndUpdate();
    return true;
}

// Pos counts from 1: X at 2 in abc gives aXbc, and at 4 or beyond it is appended. At 0 or below
// the value comes back unchanged.
QString InsertTextAt(const QString& Value, const QString& Text, int Pos)
{
    if (Pos <= 0) return Value;
    if (Pos == 1) return Text + Value;
    if (Pos > Value.size()) return Value + Text;
    QString v = Value;
    return v.insert(Pos - 1, Text);
}

QString ReplaceTextCaseBlind(const QString& Value, const QString& Find, const QString& Repl)
{
    // An empty search text would match at every position, and the loop below would keep making the
    // text longer.
    if (Find.isEmpty()) return Value;
    QString v = Value;
    qsizetype at = 0;
    while ((at = v.indexOf(Find, at, Qt::CaseInsensitive)) >= 0) {
        v.replace(at, Find.size(), Repl);
        // The search goes on behind the inserted text, so a replacement that contains the search
        // text is not replaced again: a to aa turns aba into aabaa.
        at += std::max<qsizetype>(Repl.size(), 1);
    }
    return v;
}

// The result is true only for the operations that add, insert or replace text entered by the user.
// Clearing and changing case return false although they do alter the column, so false does not
// mean that nothing happened.
bool AdjustColumnValues(TStringGrid& G, int Tag, int Col, const TPorts& Ports)
{
    if (Col < 0 || Col >= G.ColCount()) return false;
    // The last two digits of Tag are the operation and the hundreds its variant: 1 appends and 101
    // prefixes; 4, 104 and 204 give upper, lower and proper case.
    const int op = Tag % 100, variant = Tag / 100;
    // Without the callback the answer is empty, which the cases below treat like a cancelled
    // question: they return before the grid is touched.
    const auto ask = [&Ports](const QString& Caption, const QString& Prompt, const QString& Default) {
        return Ports.AskText ? Ports.AskText(Caption, Prompt, Default) : QString();
    };
    std::function<QString(const QString&)> change;
    QString text, repl;
    int pos = 0;
    switch (op) {
    case 0: change = [](const QString&) { return QString(); }; break;
    case 1:
        text = variant == 1 ? ask(QStringLiteral("Add a Prefix to Column Text"), QStringLiteral("Text to prefix:"), QString())
                            : ask(QStringLiteral("Append Column Text"), QStringLiteral("Text to add:"), QString());
        if (text.isEmpty()) return false;
        // The captures are references to the locals text and repl, so change must not be kept
        // beyond this call.
        if (variant == 1) change = [&text](const QString& v) { return text + v; };
        else change = [&text](const QString& v) { return v + text; };
        break;
    case 2: {
        text = ask(QStringLiteral("Insert Text into Column"), QStringLiteral("Text to Insert:"), QString());
        if (text.isEmpty()) return false;
        pos = StrToIntSafe(ask(QStringLiteral("Insert Text into Column"), QStringLiteral("Character number to Insert at:"),
                               QStringLiteral("0")));
        if (pos == 0) return false;
        change = [&text, pos](const QString& v) { return InsertTextAt(v, text, pos); };
        break;
    }
    case 3:
        text = ask(QStringLiteral("Replace Column Text"), QStringLiteral("Find text like this:"), QString());
        if (text.isEmpty()) return false;
        repl = ask(QStringLiteral("Replace Column Text"), QStringLiteral("Replace \"") + text + QStringLiteral("\" with this:"),
                   text);
        if (repl.isEmpty() || repl == text) return false;
        change = [&text, &repl](const QString& v) { return ReplaceTextCaseBlind(v, text, repl); };
        break;
    case 4:
        if (variant == 0) change = [](const QString& v) { return v.toUpper(); };
        else if (variant == 1) change = [](const QString& v) { return v.toLower(); };
        else change = [](const QString& v) { return ProperCase(v); };
        break;
    default: return false;
    }
    G.BeginUpdate();
    for (int r = HeadCount; r < G.RowCount(); ++r) {
        const QString v = G.Cells(Col, r);
        if (op == 0 && v.isEmpty()) continue;
        G.SetCells(Col, r, change(v));
    }
    // A cleared column is known to hold one empty value, so its flags are set without a new
    // analysis. The other operations leave rows 2 to 4 as they were.
    if (op == 0) {
        G.SetCells(Col, 3, QString());
        G.SetCells(Col, 4, QStringLiteral("_____S_E_"));
    }
    sizeColumns(G);
    G.EndUpdate();
    return op >= 1 && op <= 3;
}

void SortByCol(TStringGrid& G, int Tag, int Col, bool NumericAuto)
{
    // The tens of Tag give the direction, with 2 for descending, and the last digit the mode plus
    // one, with 0 leaving the choice to NumericAuto. Tag 20 with NumericAuto set sorts descending
    // in mode 1, and Tag 13 ascending in mode 2.
    const bool ascending = Tag / 10 != 2;
    const int m = Tag % 10;
    const int mode = m == 0 ? (NumericAuto ? 1 : 0) : m - 1;
    SortGridByCol(G, ascending, HeadCount, Col, mode);
}

QString CopyGridText(const TStringGrid& G, const QString& Separator)
{
    QString out;
    const auto line = [&](int r) {
        for (int c = 0; c < G.ColCount(); ++c) {
            if (c > 0) out += Separator;
            out += CSVQuoteField(G.Cells(c, r), false, Separator);
        }
        out += QStringLiteral("\r\n");
    };
    // Row 1 leads, so the copy carries the edited column names and not the headers first read;
    // types, constraints and flags are left out.
    line(1);
    for (int r = HeadCount; r < G.RowCount(); ++r) line(r);
    return out;
}

// ---- the import ----

bool importSheet(TSQLite3Database& DB, const TStringGrid& G, const QString& TableName, const QString& ReplaceTable,
                 const TPorts& Ports, TImportResult& R, const QString& NullText, bool NoTextRows)
{
    // A sheet without data rows returns false without setting LastError.
    if (G.RowCount() <= HeadCount) return false;
    QStringList defs, cols, params;
    QList<bool> blobCol(G.ColCount(), false);
    for (int c = 0; c < G.ColCount(); ++c) {
        const QString name = G.Cells(c, 1).trimmed();
        // A column with a blank name is left out of the table, but the parameters keep their grid
        // numbers: with the second of three unnamed, the list is ?1, ?3.
        if (name.isEmpty()) continue;
        QString type = G.Cells(c, 2).trimmed();
        if (type.compare(QLatin1String("FLOAT"), Qt::CaseInsensitive) == 0) type = QStringLiteral("REAL");
        blobCol[c] = type.compare(QLatin1String("BLOB"), Qt::CaseInsensitive) == 0;
        const QString constraint = G.Cells(c, 3).trimmed();
        QString def = QuoteIdent(name, false, true);
        if (!type.isEmpty()) def += u' ' + type;
        if (!constraint.isEmpty()) def += u' ' + constraint;
        defs << def;
        cols << QuoteIdent(name, false, true);
        params << u'?' + QString::number(c + 1);
    }
    const QString table = QuoteIdent(TableName);
    R.CreateSQL = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + table + QStringLiteral(" (") + defs.join(QStringLiteral(", ")) +
                  QStringLiteral(");");
    R.InsertSQL = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) +
                  QStringLiteral(") VALUES (") + params.join(QStringLiteral(", ")) + QStringLiteral(");");
    // With NoTextRows set, a single row of empty cells is taken as the filler from LoadSheet and
    // not imported. The SQL texts in R are already filled by then.
    if (NoTextRows && G.RowCount() == HeadCount + 1) {
        const QStringList line = G.RowList(HeadCount);
        if (std::all_of(line.begin(), line.end(), [](const QString& v) { return v.isEmpty(); })) {
            R.LastError = QStringLiteral("No rows imported");
            return false;
        }
    }
    if (!DB.BeginTransaction()) {
        R.LastError = QStringLiteral("Failed to start Import Transaction: ") + DB.LastError();
        return false;
    }
    bool committed = false;
    const auto fail = [&](const QString& Msg) {
        R.LastError = Msg;
        return false;
    };
    // The work runs in a lambda called on the spot, so every early return ends at the one Rollback
    // below. The statement is local to it and is gone by then.
    const bool ok = [&] {
        // The old table is dropped only if the new one takes its name. As this happens inside the
        // transaction, a later failure brings the old table back.
        if (!ReplaceTable.isEmpty() && TableName.compare(ReplaceTable, Qt::CaseInsensitive) == 0 &&
            !DB.Execute(QStringLiteral("DROP TABLE IF EXISTS ") + QuoteIdent(ReplaceTable) + u';'))
            return fail(QStringLiteral("Failed to Create Table ") + TableName + QStringLiteral(": ") + DB.LastError());
        if (!DB.Execute(R.CreateSQL))
            return fail(QStringLiteral("Failed to Create Table ") + TableName + QStringLiteral(": ") + DB.LastError());
        // Must follow the CREATE, because SQLite resolves the table and its columns when it
        // prepares the statement.
        std::unique_ptr<TSQLite3Statement> st = DB.Prepare(R.InsertSQL);
        if (!st) return fail(QStringLiteral("Failed to Create Imported Table: ") + DB.LastError());
        sqlite3_stmt* h = st->Handle();
        QList<int> bound(G.ColCount(), 0);
        // SQLite returns 0 for a parameter the statement does not have, which marks the unnamed
        // columns so that the row loop skips them.
        for (int c = 0; c < G.ColCount(); ++c)
            bound[c] = sqlite3_bind_parameter_index(h, ('?' + QByteArray::number(c + 1)).constData());
        const int rows = G.RowCount();
        for (int r = HeadCount; r < rows; ++r) {
            st->Reset();
            for (int c = 0; c < G.ColCount(); ++c) {
                if (bound[c] <= 0) continue;
                const QString v = G.Cells(c, r);
                const int layers = NullText.isEmpty() ? -1 : QuotedNullLayers(v, NullText);
                if (layers == 0) {
                    st->BindNull(bound[c]);
                } else if (layers > 0) {
                    // The value loses one character at each end and is stored as text, so a quoted
                    // "NULL" arrives as the word and not as a null.
                    st->BindText(bound[c], v.mid(1, v.size() - 2));
                } else if (blobCol[c] && NullText.isEmpty() && v.trimmed() == QLatin1String("NULL")) {
                    // Matches analyzeColumns, which ignores the word NULL when it settles on BLOB.
                    // In columns of other types the word is stored as text.
                    st->BindNull(bound[c]);
                } else if (blobCol[c] && IsHexBlobText(v.trimmed())) {
                    // The 0x is cut off and each pair of digits makes one byte: 0x1F2A is stored
                    // as two bytes.
                    const QByteArray b = QByteArray::fromHex(v.trimmed().mid(2).toLatin1());
                    st->BindBlob(bound[c], b.constData(), int(b.size()));
                } else {
                    // Numbers are bound as text as well; SQLite's column affinity turns 12 into a
                    // number in an INTEGER or REAL column.
                    st->BindText(bound[c], v);
                }
            }
            const int rc = st->Step();
            // The message is fetched before the Reset, while the step is still the last call on
            // the connection.
            const QString why = rc == SQLITE_DONE || rc == SQLITE_ROW ? QString() : QString::fromUtf8(sqlite3_errmsg(DB.Handle()));
            st->Reset();
            if (rc != SQLITE_DONE && rc != SQLITE_ROW)
                return fail(KvdFileImpStream::InvalidDataText(r - HeadCount + 1, why));
            // Reports at the first row, then every 256 rows, and at the last one, so the display
            // ends on the full count without a call for each row.
            if (Ports.Progress && ((r - HeadCount) % 256 == 0 || r == rows - 1))
                Ports.Progress(r - HeadCount + 1, rows - HeadCount, QString());
        }
        // The statement is finalized before the commit, so none of its work is pending when the
        // transaction closes.
        st.reset();
        if (!DB.Commit()) return fail(QStringLiteral("Failed to Commit - ") + DB.LastError());
        committed = true;
        return true;
    }();
    // Also reached when the commit itself failed, since committed is set only after it succeeds.
    if (!committed) DB.Rollback();
    return ok;
}
}  // namespace KvdCSVImpSheet
