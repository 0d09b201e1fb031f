/*
 * Builds the texts, colours and line layouts for two grids, one of a table's columns and one of
 * its indexes and triggers, without painting anything itself. TableRowCells packs several facts
 * into each cell as parts joined by "; ", and FieldsCellPaint, FieldsCellBack, ReferencedObjectRow
 * and CellColumnName take those cells apart again, so the separators and the code letters have to
 * stay the same on both sides. The rest wraps text, fits column widths, and words the captions,
 * hints and messages that belong to a table.
 */
#include "KvdTableCells.h"

#include "KvdSQLTemplates.h"
#include "StdToolsCSV.h"
#include "StdToolsLists.h"
#include "StdToolsText.h"

#include <algorithm>
#include <cmath>

namespace KvdTableCells {
namespace {
constexpr int NameColor = 0x815238;

// U must already be in upper case, as columnUse passes it. A name found in the index's WHERE
// condition counts just like one in its field list.
bool usesInIndex(const QString& U, const TIndexLayout& i)
{
    return PosWholeWord(U, RemoveSpaces(i.IdxFields), 0, 0, true) > 0 ||
           PosWholeWord(U, RemoveSpaces(i.IdxWhere), 0, 0, true) > 0;
}

bool updatesOf(const QString& U, const TTriggerLayout& t)
{
    return PosWholeWord(U, RemoveSpaces(t.trigFields), 0, 0, true) > 0;
}

bool usesInBody(const QString& U, const TTriggerLayout& t)
{
    return PosWholeWord(U, t.trigExecCode, 0, 0, true) > 0 || PosWholeWord(U, t.trigWhen, 0, 0, true) > 0;
}

struct TColumnUse {
    QStringList Indexes, Updates, Bodies;
};

// Col must be valid; ConstraintCodes and ReferenceNames check it before calling. One trigger can
// appear in both Updates and Bodies, and it then counts under T as well as E.
TColumnUse columnUse(const TTableLayout& L, int Col)
{
    TColumnUse u;
    const QString U = L.Cols[Col].fName.toUpper();
    for (const TIndexLayout& i : L.Idxs)
        if (usesInIndex(U, i)) u.Indexes.append(i.IdxName);
    for (const TTriggerLayout& t : L.Trigs) {
        if (updatesOf(U, t)) u.Updates.append(t.trigName);
        if (usesInBody(U, t)) u.Bodies.append(t.trigName);
    }
    return u;
}

QString namesList(const QStringList& Names)
{
    QString s;
    // The last name gets its ", " too: two names give "a, b, ". ReferencedObjectRow cuts at the
    // first comma.
    for (const QString& n : Names) s += n + QStringLiteral(", ");
    return s;
}

// The number after the first X of the codes, 0 when X is absent.
int codeCount(const QString& Codes, QChar X)
{
    const qsizetype p = Codes.indexOf(X);
    if (p < 0) return 0;
    return StrToIntSafe(ExtractNumberStr(Codes.mid(p + 1, 3)));
}

QStringList parts(const QString& Text)
{
    // FieldsCellPaint reads P[0] to P[3] without checking, so short cells are filled up with empty
    // parts.
    QStringList p = Text.split(QStringLiteral("; "));
    while (p.size() < 4) p.append(QString());
    return p;
}

TCellLine label(const QString& s) { return TCellLine{s, 0xA8A0A0, 0, 2, -2}; }

// Replaces the whole line, text included, so a caller that also wraps text into the lines must
// style them first; wrapInto changes the text alone.
void setLine(TCellLine& l, const QString& s, int c, int a, int f, int z = 0) { l = TCellLine{s, c, a, f, z}; }

void wrapInto(TCellLines& Lines, const QString& T, int C)
{
    const QStringList w = WrapText(T, C, int(Lines.size()));
    for (int k = 0; k < w.size(); ++k) Lines[k].s = w[k];
}

TCellPaint headerPaint(const QString& Text, int H)
{
    TCellPaint p;
    p.Header = true;
    p.Lines = {TCellLine{HeaderText(Text), 0, 1, 1, 0}};
    p.Step = H;
    return p;
}

QString usedIn(const char* One, const char* Many, int n)
{
    return CountStr(QString::fromLatin1(One), QString::number(n) + QLatin1String(Many), QStringLiteral(" "), n,
                    QString());
}
} // namespace

QStringList FieldsHeaders(bool IsView)
{
    QStringList h{QStringLiteral("Col"),
                  QStringLiteral("Names and Types"),
                  QStringLiteral("Constraints"),
                  QStringLiteral("Comments and Defaults"),
                  QStringLiteral("Other Constraints"),
                  QStringLiteral("Index and Trigger References")};
    // A view keeps all six headers, with blank texts, so that column numbers mean the same for
    // tables and views.
    if (IsView)
        for (int i = 2; i < h.size(); ++i) h[i].clear();
    return h;
}

// A NOT NULL key column found in two indexes gives "N P I2 ". No names go into this text, so
// readers can test for a code by looking for its letter.
QString ConstraintCodes(const TTableLayout& L, int Col)
{
    if (Col < 0 || Col >= L.Cols.size()) return QString();
    const TFieldLayout& c = L.Cols[Col];
    const TColumnUse u = columnUse(L, Col);
    QString s;
    if (!c.allowNull) s += QStringLiteral("N ");
    if (c.isUnique) s += QStringLiteral("U ");
    if (KvdSQLTemplates::IsKeyColumn(L, Col)) s += QStringLiteral("P ");
    if (!u.Indexes.isEmpty()) s += QStringLiteral("I") + QString::number(u.Indexes.size()) + u' ';
    if (!u.Updates.isEmpty()) s += QStringLiteral("T") + QString::number(u.Updates.size()) + u' ';
    if (!u.Bodies.isEmpty()) s += QStringLiteral("E") + QString::number(u.Bodies.size()) + u' ';
    return s;
}

// The three groups keep their places even when empty: index ix_a and a trigger tr_b that uses the
// column in its body give "ix_a, ; ; tr_b, ". FieldsCellPaint relies on those places to colour
// each group.
QString ReferenceNames(const TTableLayout& L, int Col)
{
    if (Col < 0 || Col >= L.Cols.size()) return QString();
    const TColumnUse u = columnUse(L, Col);
    return namesList(u.Indexes) + QStringLiteral("; ") + namesList(u.Updates) + QStringLiteral("; ") +
           namesList(u.Bodies);
}

QStringList TableRowCells(const TTableLayout& L, int Col)
{
    // Col is not checked here, unlike in the two helpers called below, so it must be a valid
    // column.
    const TFieldLayout& c = L.Cols[Col];
    const QString sep = QStringLiteral("; ");
    return {QString::number(Col + 1) + QStringLiteral(" -"),
            c.fName + sep + c.fType + c.fVarSpec + sep + c.fCollation,
            ConstraintCodes(L, Col),
            c.fComment + sep + c.fDefVal,
            c.fConstraintName + sep + c.fForeignKey + sep + c.fCheckFunc,
            ReferenceNames(L, Col)};
}

QStringList ViewRowCells(int Col, const QString& Name, const QString& Type)
{
    return {QString::number(Col + 1) + QStringLiteral(" -"),
            Name + QStringLiteral("; ") + Type + u';',
            QString(),
            QString(),
            QString(),
            QString()};
}

bool HasOtherConstraints(const TTableLayout& L)
{
    return std::any_of(L.Cols.begin(), L.Cols.end(), [](const TFieldLayout& c) {
        return !c.fConstraintName.isEmpty() || !c.fForeignKey.isEmpty() || !c.fCheckFunc.isEmpty();
    });
}

QList<int> FieldsColWidths(bool IsView, bool OtherConstraints, int ClientWidth, const QList<int>& Needed)
{
    QList<int> w{24, 180, 120, 180, OtherConstraints ? 180 : 0, 380};
    // A width of 0 marks a hidden column, which the loops below neither widen nor shrink. The last
    // width is worked out again at the end, for a view as well.
    if (IsView) w[3] = w[4] = w[5] = 0;
    int others = 0;
    for (int i = 0; i < 5; ++i) {
        if (w[i] > 0) w[i] = std::max(w[i], Needed.value(i));
        others += w[i];
    }
    // short of room, a column wider than its texts gives back the rest
    int over = others + Needed.value(5) + 8 - ClientWidth;
    for (int i = 0; i < 5 && over > 0 && !Needed.isEmpty(); ++i) {
        // With ClientWidth 800, Needed {20, 100, 120, 100, 0, 300} and no other constraints, the
        // first five widths add up to 504 and over is 12. Column 0 gives 4 and column 1 gives 8,
        // leaving 492 and exactly 300 for the last. At least one pixel stays, so that a shown
        // column does not become a hidden one.
        const int spare = w[i] > 0 ? std::min(over, w[i] - std::max(Needed.value(i), 1)) : 0;
        w[i] -= std::max(0, spare);
        others -= std::max(0, spare);
        over -= std::max(0, spare);
    }
    // The last column takes what is left, but no less than 120 or its need, so the total can be
    // wider than ClientWidth.
    w[5] = std::max(std::clamp(ClientWidth - others - 8, 120, 9999), Needed.value(5));
    return w;
}

QStringList WrapHeader(const QString& S, int Width, const std::function<int(const QString&)>& Advance)
{
    QStringList lines;
    for (const QString& word : S.split(u' ', Qt::SkipEmptyParts)) {
        // A word wider than Width still gets a line of its own; words are not split.
        if (!lines.isEmpty() && Advance(lines.last() + u' ' + word) <= Width)
            lines.last() += u' ' + word;
        else
            lines.append(word);
    }
    return lines;
}

int HeaderWidth(const QString& S, int Lines, const std::function<int(const QString&)>& Advance)
{
    // the answer is the width of some run of words: the narrowest run that gives few enough lines
    const QStringList words = S.split(u' ', Qt::SkipEmptyParts);
    QList<int> runs;
    // Measures every run of neighbouring words. If each character were one unit wide, "Names and
    // Types" would give 3, 5, 5, 9, 9 and 15; for two lines, 3 and 5 fail and 9 fits with "Names
    // and" over "Types". When no run fits, the answer is the widest.
    for (qsizetype i = 0; i < words.size(); ++i)
        for (qsizetype n = 1; i + n <= words.size(); ++n) runs.append(Advance(words.mid(i, n).join(u' ')));
    std::sort(runs.begin(), runs.end());
    for (const int w : runs)
        if (WrapHeader(S, w, Advance).size() <= Lines) return w;
    return runs.isEmpty() ? 0 : runs.last();
}

QStringList WrapText(const QString& T, int C, int Count)
{
    QStringList lines;
    QString t = T;
    while (lines.size() < Count && !t.isEmpty()) {
        QString chunk = t;
        if (t.size() > C) {
            chunk = t.left(C);
            // If a space follows the chunk, it already ends at a word. Otherwise it goes back to
            // its last space, or cuts the word when there is none: "one two three" at 8 gives "one
            // two" and "three". Keeping the space in the chunk means t gets shorter on each round.
            // Text left after Count lines is dropped.
            if (t[C] != u' ') {
                const qsizetype b = chunk.lastIndexOf(u' ');
                if (b >= 0) chunk = chunk.left(b + 1);
            }
        }
        t = t.mid(chunk.size()).trimmed();
        lines.append(chunk.trimmed());
    }
    return lines;
}

int FieldsCellBack(int ARow, bool Highlighted, const QString& Codes)
{
    const int v = Highlighted ? FieldsFixedColor : FieldsColor;
    if (ARow <= 0) return v;
    // The first matching code decides, in the order key, index, trigger update, trigger body. N
    // and U do not change the background.
    int to = FieldsColor;
    if (Codes.contains(u'P'))
        to = 0xA0A0FF;
    else if (Codes.contains(u'I'))
        to = 0xFFFFA0;
    else if (Codes.contains(u'T'))
        to = 0xA0FFA0;
    else if (Codes.contains(u'E'))
        to = 0x80F0FF;
    return BlendColors(v, to, 0.3);
}

TCellPaint FieldsCellPaint(int ACol, int ARow, const QString& Text, int H)
{
    if (ARow == 0) return headerPaint(Text, H);
    TCellPaint p;
    // Four lines share the height, and the rest is split by Top. With H 50, 12.5 rounds to the
    // even 12, the font gets 11 and Top is 1.
    const int LH = int(std::nearbyint(H / 4.0));
    p.Step = LH;
    p.FontHeight = int(std::nearbyint(0.9 * LH));
    p.Top = (H - 4 * LH) / 2;
    p.Lines = TCellLines(4);
    p.Labels = TCellLines(4);
    const QStringList P = parts(Text);
    switch (ACol) {
    case 0:
        setLine(p.Lines[0], P[0], 0xD0C040, 1, 2, 2);
        for (int k = 1; k < 4; ++k) p.Lines[k].s = P[k];
        break;
    case 1: {
        if (!P[2].isEmpty()) p.Labels[2] = label(QStringLiteral("Collate:"));
        if (!P[1].isEmpty()) p.Labels[3] = label(QStringLiteral("Type:"));
        for (TCellLine& l : p.Lines) setLine(l, QString(), NameColor, 0, 1);
        wrapInto(p.Lines, P[0], 23);
        if (!P[2].isEmpty()) setLine(p.Lines[2], P[2], 0x008000, 2, 0);
        if (!P[1].isEmpty()) setLine(p.Lines[3], P[1], 0x000080, 2, 0);
        break;
    }
    case 2: {
        setLine(p.Lines[0], QString(), 0x808000, 1, 0);
        setLine(p.Lines[1], QString(), 0x0000FF, 1, 0, -2);
        setLine(p.Lines[2], QString(), 0x008000, 1, 0);
        setLine(p.Lines[3], QString(), 0x80C0C0, 1, 0, -2);
        if (const int n = codeCount(Text, u'I'); n > 0)
            p.Lines[0].s = QStringLiteral("Used in ") + usedIn("an Index", " Indices", n);
        if (Text.contains(u'P')) {
            p.Lines[0].s = QStringLiteral("Primary Key ");
            p.Lines[0].c = 0x8000A0;
        }
        if (Text.contains(u'U')) p.Lines[1].s = QStringLiteral("Unique ");
        if (Text.contains(u'N')) p.Lines[1].s += QStringLiteral("Not Null");
        if (const int n = codeCount(Text, u'E'); n > 0)
            p.Lines[2].s = QStringLiteral("Used in ") + usedIn("a Trigger", " Triggers", n);
        if (const int n = codeCount(Text, u'T'); n > 0)
            p.Lines[2].s = QStringLiteral("Activates ") + usedIn("a Trigger", " Triggers", n);
        break;
    }
    case 3:
        if (!P[0].isEmpty()) wrapInto(p.Lines, P[0], 25);
        for (TCellLine& l : p.Lines) {
            l.c = 0x008080;
            l.f = 3;
        }
        if (!P[1].isEmpty()) {
            if (!p.Lines[2].s.isEmpty()) p.Lines[1].s = p.Lines[1].s.left(22) + QStringLiteral("...");
            p.Lines[2] = label(QStringLiteral("Default:"));
            setLine(p.Lines[3], P[1], 0, 1, 0);
        }
        break;
    case 4:
        if (!P[0].isEmpty()) {
            p.Labels[0] = label(QStringLiteral("Const:"));
            setLine(p.Lines[0], P[0], 0, 2, 0);
        }
        if (!P[1].isEmpty()) {
            p.Labels[2] = label(QStringLiteral("F/Key:"));
            setLine(p.Lines[2], P[1], 0x800000, 2, 0);
        }
        if (!P[2].isEmpty()) {
            p.Labels[3] = label(QStringLiteral("Check:"));
            setLine(p.Lines[3], P[2], 0x008080, 2, 0);
        }
        break;
    case 5:
        for (int k = 0; k < 4; ++k) setLine(p.Lines[k], QString(), k < 2 ? 0x808000 : 0, 0, 0, -2);
        if (!P[0].isEmpty()) wrapInto(p.Lines, P[0], 55);
        if (!P[1].isEmpty()) setLine(p.Lines[2], P[1], 0x004060, 0, 0, -2);
        if (!P[2].isEmpty()) setLine(p.Lines[3], P[2], 0x800080, 0, 0, -2);
        break;
    default: break;
    }
    return p;
}

int IndicesRowLines(const QString& SQL)
{
    return IndicesRowLines(int(ExpandSchemaSQL(SQL).split(QStringLiteral("\r\n")).size()));
}

// Room for the name and one spare line, between 3 and 32 in all: one SQL line gives 3, five give
// 7, and forty give 32, of which 31 are SQL.
int IndicesRowLines(int SQLLines) { return std::clamp(SQLLines + 2, 3, 32); }

QStringList IndicesSQLLines(const QString& SQL)
{
    QStringList l = ExpandSchemaSQL(SQL).split(QStringLiteral("\r\n"));
    // The indent and the tab spaces are added after the split; put in earlier, ExpandSchemaSQL
    // would turn them into line breaks.
    for (QString& s : l) s = QStringLiteral("    ") + s.replace(u'\t', QStringLiteral("  "));
    return l;
}

int IndicesCellBack(int ARow, bool Highlighted, const QString& Shown, const QString& Type)
{
    const int v = Highlighted ? IndicesFixedColor : IndicesColor;
    if (ARow <= 0) return v;
    const QString t = Type.toUpper();
    int to = IndicesColor;
    // Tested before the type, because SQLite's automatic indexes also have a type containing "IND"
    // and would otherwise get the ordinary index colour.
    if (Shown.contains(QLatin1String("sqlite_autoindex_")))
        to = 0xA0A0FF;
    else if (t.contains(QLatin1String("IND")))
        to = 0xFFFFA0;
    else if (t.contains(QLatin1String("TRI")))
        to = 0xA0FFA0;
    return BlendColors(v, to, 0.3);
}

TCellPaint IndicesCellPaint(int ACol, int ARow, const QString& Type, const QString& Name, const QString& SQL, int H)
{
    return IndicesCellPaint(ACol, ARow, Type, Name, SQL, IndicesSQLLines(SQL), H);
}

TCellPaint IndicesCellPaint(int ACol, int ARow, const QString& Type, const QString& Name, const QString& SQL,
                            const QStringList& SQLLines, int H)
{
    if (ARow == 0) return headerPaint(ACol == 1 ? Name : ACol == 0 ? Type : SQL, H);
    TCellPaint p;
    p.FontHeight = int(std::nearbyint(IndicesLineHeight * 0.9));
    p.Step = IndicesLineHeight;
    if (ACol == 0) {
        const QString t = Type.toUpper();
        int c = IndicesCellBack(ARow, false, Type, Type);
        if (t.contains(QLatin1String("TAB")))
            c = 0xE0C0B0;
        else if (t.contains(QLatin1String("IND")))
            c = 0xFFFF80;
        else if (t.contains(QLatin1String("TRI")))
            c = 0x80FF90;
        const int L = H / IndicesLineHeight;
        // Writes the type downwards, one letter per line, and leaves out letters beyond the number
        // of text lines that fit in H.
        for (int k = 0; k < L && k < t.size(); ++k) p.Lines.append(TCellLine{QString(t[k]), c, 1, 2, -3});
        p.Step = 11;
        p.Top = 7;
    } else if (ACol == 1) {
        const int L = IndicesRowLines(int(SQLLines.size()));
        p.Top = (H - L * IndicesLineHeight) / 2;
        p.Lines.append(TCellLine{Name, NameColor, 0, 1, 2});
        for (int k = 0; k < SQLLines.size() && p.Lines.size() < L; ++k)
            p.Lines.append(TCellLine{SQLLines[k], 0x9F6546, 0, 0, -2});
    }
    return p;
}

QString CellShownText(const TCellPaint& P)
{
    QStringList lines;
    for (int k = 0; k < std::max(P.Lines.size(), P.Labels.size()); ++k) {
        const QString label = k < P.Labels.size() ? P.Labels[k].s.trimmed() : QString();
        const QString text = k < P.Lines.size() ? P.Lines[k].s.trimmed() : QString();
        // A label and its text become one line, such as "Type: INTEGER"; lines where both are
        // blank are left out.
        const QString l = label.isEmpty() ? text : text.isEmpty() ? label : label + u' ' + text;
        if (!l.isEmpty()) lines << l;
    }
    return lines.join(QStringLiteral("\r\n"));
}

QString HeaderText(const QString& S)
{
    const qsizetype u = S.indexOf(u'_');
    // An underscore in first place does not cut, so the header is not left empty.
    return u >= 1 ? S.left(u) : S;
}

QString ExpandSchemaSQL(const QString& S)
{
    if (!S.contains(QLatin1String("  "))) return S;
    QString r = S;
    // Four spaces are halved first so that they make one line break; replacing pairs straight away
    // would turn "a    b" into two breaks. Single spaces stay.
    r.replace(QStringLiteral("    "), QStringLiteral("  "));
    r.replace(QStringLiteral("  "), QStringLiteral("\r\n"));
    return r;
}

int ReferencedObjectRow(const QString& RefsCell, const QStringList& ObjectNames)
{
    QStringList p = RefsCell.split(QStringLiteral("; "));
    // Dropping blank groups lets the first filled one decide: indexes, then update triggers, then
    // body triggers. For "; tr_b, ; " that leaves "tr_b, ", which becomes TR_B after trimming and
    // the cut at the comma. The search starts at 1 because row 0 is the header.
    p.erase(std::remove_if(p.begin(), p.end(), [](const QString& s) { return s.trimmed().isEmpty(); }), p.end());
    if (p.isEmpty()) return -1;
    QString R = p.first().trimmed().toUpper();
    const qsizetype comma = R.indexOf(u',');
    if (comma > 0) R = R.left(comma);
    if (R.isEmpty()) return -1;
    for (int r = 1; r < ObjectNames.size(); ++r)
        if (ObjectNames[r].toUpper() == R) return r;
    return -1;
}

QString CellColumnName(const QString& NamesCell)
{
    const qsizetype p = NamesCell.indexOf(u';');
    return p > 0 ? NamesCell.left(p).trimmed() : QString();
}

TObjectCommands ObjectCommandsOf(const QString& Type, const QString& Name, const QString& SQL)
{
    TObjectCommands c;
    const QString K = Type.trimmed();
    const QString U = K.toUpper();
    const bool hasSQL = !SQL.trimmed().isEmpty();
    c.ShowSQLEnabled = hasSQL;
    // Other types get general captions and keep the struct's own values for the rest. An index or
    // trigger without SQL can still be removed, but its SQL can be neither shown nor edited.
    if (U != QLatin1String("INDEX") && U != QLatin1String("TRIGGER")) {
        c.RemoveCaption = QStringLiteral("Remove Item");
        c.AlterCaption = QStringLiteral("Edit Item");
        return c;
    }
    const QString tail = K + QStringLiteral(", ") + CSVQuoteField(Name, false, QStringLiteral(",")) +
                         QStringLiteral(", ") + CSVQuoteField(SQL, false, QStringLiteral(","));
    c.RemoveCaption = QStringLiteral("Remove ") + K + QStringLiteral(" \"") + Name + u'"';
    c.RemoveEnabled = true;
    c.RemoveHint = QStringLiteral("Remove, ") + tail;
    c.AlterCaption = QStringLiteral("Edit ") + K + QStringLiteral(" \"") + Name + u'"';
    c.AlterEnabled = hasSQL;
    c.AlterHint = QStringLiteral("Alter, ") + tail;
    return c;
}

bool IsMainSchema(const QString& Schema)
{
    const QString s = Schema.trimmed().toLower();
    return s.isEmpty() || s == QLatin1String("main");
}

QString TableTitle(const QString& Schema, const QString& Table)
{
    // The main schema is left out: "[Orders]", but "[extra.Orders]" for a schema named extra.
    return u'[' + (IsMainSchema(Schema) ? QString() : Schema + u'.') + Table + u']';
}

QString RowCountMessage(const QString& Table, qint64 N)
{
    const QString F = FormatNumStr(0, QStringLiteral(" "), QStringLiteral("0"), double(N));
    return QStringLiteral("Success - Table \"") + Table + QStringLiteral("\" ") +
           CountStr(QStringLiteral("has a single row."), QStringLiteral("has ") + F + QStringLiteral(" rows."),
                    QStringLiteral("is Empty."), N, QStringLiteral("is broken."));
}

QString LastCheckText(double Checked)
{
    return QStringLiteral("Last check: ") +
           DateToStrDef(QStringLiteral("Never"), QStringLiteral("dd mmmm \"'\"YY"), QString(), Checked);
}

QString RowCountButtonHint(const QString& LastCheck)
{
    return QStringLiteral(" Update the Row-count (this may take a while on large tables) \r ") + LastCheck + u' ';
}

QString RowCountLabelHint(const QString& LastCheck)
{
    return QStringLiteral(" Table Size (Row-count) - Click to refresh \r ") + LastCheck + u' ';
}

QString ColumnMetaHeader(const QString& Table, const QString& Field)
{
    return QStringLiteral("Column Metadata for \"") + Table + QStringLiteral("\".\"") + Field + u'"';
}

QString ColumnMetaText(const TSQLiteColumnMetaData& M)
{
    if (!M.isValidColumn) return QStringLiteral("Invalid Column...");
    QString s = QStringLiteral("Type: ") + M.sDataType + QStringLiteral(";   Colation: ") + M.sCollation + u'\r';
    if (M.isNotNull) s += QStringLiteral("Not Null;  ");
    if (M.isPrimaryKey) s += QStringLiteral("Primary Key;  ");
    if (M.isAutoInc) s += QStringLiteral("Auto-Incrememnt;");
    return s;
}
} // namespace KvdTableCells
