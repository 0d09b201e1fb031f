#include "KvdDBDocLayout.h"

#include <QDateTime>
#include <QRegularExpression>

#include "KvdSQLTemplates.h"
#include "StdSQLite3Schema.h"
#include "StdToolsCSV.h"
#include "StdToolsLists.h"
#include "StdToolsText.h"

namespace KvdDBDocLayout {
namespace {
QString sp(int I) { return QString(I, u' '); }
QString dashes(int N) { return QString(N, u'-'); }
bool holds(const QString& List, const QString& Col) { return HoldsColumn(List, Col); }

// A name inside a "--" line: line breaks would end the comment.
QString commentSafe(QString S)
{
    // Each break becomes exactly one space, so the length of the text stays the same and a padded
    // list line keeps its columns. A CR LF pair turns into two spaces.
    S.replace(u'\r', u' ');
    S.replace(u'\n', u' ');
    return S;
}

// Gives the 1-based place of a column in the key, or 0 when it is not part of it, so callers test
// for p > 0. With the keys a, b the name " B " gives 2: case is ignored and Name is trimmed, but
// the entries of Keys are compared as they stand.
int keyPos(const QStringList& Keys, const QString& Name)
{
    for (int i = 0; i < Keys.size(); ++i)
        if (Keys[i].compare(Name.trimmed(), Qt::CaseInsensitive) == 0) return i + 1;
    return 0;
}

// The list line of a table (text documentation step 5, script step 6).
QString tableListLine(int N, const TTableLayout& t)
{
    // The counts are padded to 5 under headings of 7 or 8 characters, and the wider gaps here make
    // up the difference. From the end of the key column, heading and row both reach Keys after 10
    // characters: 1 + 7 + 2 in the heading, 2 + 5 + 3 here. A changed width has to be changed in
    // kTableListHead and kTableListRule as well.
    return PadL(QString::number(N), 4) + u' ' + PadL(ShortenStr(t.tblName, 40), 40) + QStringLiteral("  ") +
           PadR(ShortenStr(TableKeyText(t), 20), 20) + QStringLiteral("  ") + PadL(CountText(t.Cols.size()), 5) +
           QStringLiteral("   ") + PadL(CountText(TableKeys(t).size()), 4) + QStringLiteral("   ") +
           PadL(CountText(t.Idxs.size()), 5) + QStringLiteral("    ") + PadL(CountText(t.Trigs.size()), 5) +
           QStringLiteral("     ") + (t.noRowID ? QStringLiteral("No") : QStringLiteral("Yes"));
}

QString viewListLine(int N, const TViewLayout& v)
{
    // The widths match kViewListHead and kViewListRule: 4 for the number, 40 for the name, 7 for
    // the kind, and so on. Names are shortened before they are padded, because a longer one would
    // push the later columns out of line.
    return PadL(QString::number(N), 4) + u' ' + PadL(ShortenStr(v.vName, 40), 40) + QStringLiteral("  ") +
           PadL(v.isTemp ? QStringLiteral("TEMP") : QStringLiteral("Persist"), 7) + QStringLiteral("   ") +
           PadL(CountText(v.vCols.size()), 5) + QStringLiteral("   ") + PadL(CountText(v.vRefs.size()), 4) +
           QStringLiteral("  ") + ShortenStr(v.Comment, 40);
}

// These four constants are built once, during static initialisation, and are shared by the text
// report and the script, which puts "-- " in front of them. The script's list lines get the same
// prefix, so the columns still line up.
const QString kTableListHead = QStringLiteral(" No. %1  %2 Columns  Keys  Indices  Triggers  RowID")
                                   .arg(PadL(QStringLiteral("Schema Table Name"), 40), PadR(QStringLiteral("Primary Key"), 20));
const QString kTableListRule =
    QStringLiteral("---- %1  %2 -------  ----  -------  --------  -----").arg(dashes(40), dashes(20));
const QString kViewListHead =
    QStringLiteral(" No. %1   Kind    Columns  Refs  Comment").arg(PadL(QStringLiteral("Schema View Name"), 40));
const QString kViewListRule = QStringLiteral("---- %1  -------  -------  ----  %2").arg(dashes(40), dashes(40));

void propLine(QIODevice& S, int I, const QString& Label, const QString& Value)
{
    // The colon stands at offset 22 after the indent, right below the "|" and "+" of the block
    // heading, and the value starts at offset 25. The label width of 20 is therefore tied to the
    // one in blockHead.
    WriteDocLine(S, sp(I) + PadL(Label, 20) + QStringLiteral("  :  ") + Value);
}

void blockHead(QIODevice& S, int I, const QString& Label)
{
    WriteDocLine(S, sp(I) + PadL(Label, 20) + QStringLiteral("  |  Value"));
    WriteDocLine(S, sp(I) + dashes(20) + QStringLiteral("--+--") + dashes(40));
}

QList<QPair<QString, QString>> propPairs(const QString& Props)
{
    QList<QPair<QString, QString>> r;
    // Splits at CR LF and skips empty lines, so a final line break adds no empty pair.
    for (const QString& line : Props.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        // Only the first "=" separates name and value: "a=b=c" gives the name "a" and the value
        // "b=c". A line without "=" is kept as a name with an empty value.
        const qsizetype e = line.indexOf(u'=');
        r.append({e < 0 ? line : line.left(e), e < 0 ? QString() : line.mid(e + 1)});
    }
    return r;
}

// The column's references of the text section.
QStringList columnRefs(const TTableLayout& t, const TFKeyList& Keys, const QString& c)
{
    // Collects the lines in a fixed order: constraints, then indices, then triggers. Keys is
    // passed in so that WriteTableText can use one TableKeys result for all columns. For a
    // constraint only OwnFields is searched, so the parent side of a foreign key does not count as
    // a use of this table's column.
    QStringList refs;
    for (const TFKeyLayout& k : Keys)
        if (holds(k.OwnFields, c))
            refs << QStringLiteral("Used in a ") + KeyKindText(k.iKeyKind) + QStringLiteral(" constraint") +
                        (k.ConstrName.isEmpty() ? QString() : QStringLiteral("  [ ") + k.ConstrName + QStringLiteral(" ]"));
    for (const TIndexLayout& i : t.Idxs) {
        const QString u = i.IdxUnique ? QStringLiteral("Unique ") : QString();
        // An index adds at most one line per column, and its WHERE part is tested first. A column
        // found both there and in the indexed fields is listed as "Referenced in", not as "Used
        // in".
        if (holds(i.IdxWhere, c)) refs << QStringLiteral("Referenced in ") + u + QStringLiteral("Index: ") + i.IdxName;
        else if (holds(i.IdxFields, c)) refs << QStringLiteral("Used in ") + u + QStringLiteral("Index: ") + i.IdxName;
    }
    for (const TTriggerLayout& g : t.Trigs) {
        // The order of the tests decides the wording, since a trigger also adds at most one line:
        // the body comes before the WHEN condition, and that before the trigger's field list. A
        // column in both the body and the field list is reported as "Used in Trigger".
        if (holds(g.trigExecCode, c)) refs << QStringLiteral("Used in Trigger: ") + g.trigName;
        else if (holds(g.trigWhen, c)) refs << QStringLiteral("Referenced in Trigger: ") + g.trigName;
        else if (holds(g.trigFields, c)) refs << QStringLiteral("Invokes Trigger: ") + g.trigName;
    }
    return refs;
}

QString plural(qsizetype N, const char* One, const char* Many)
{
    // Only a count of 1 takes the singular, so 0 would give the plural. The callers here test for
    // an empty list beforehand.
    return QString::fromLatin1(N == 1 ? One : Many);
}

// Lines of a create script, as splitting a text into lines gives them.
// Split at CR LF only: a bare line break belongs to a name or a text inside the statement.
QStringList scriptLines(const QString& S)
{
    QStringList l = S.split(QStringLiteral("\r\n"));
    // A text that ends in CR LF yields one empty piece at the end, which is dropped: "a\r\nb\r\n"
    // gives two lines. An empty text gives an empty list, which WriteTableScript and
    // WriteViewScript rely on to detect a missing statement.
    if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    return l;
}
}  // namespace

QString ScriptPragmaValue(const QString& Value)
{
    // An empty value must not count as plain: the loop below would find nothing wrong with it, and
    // the statement would end right after the "=".
    bool plain = !Value.isEmpty();
    for (QChar c : Value)
        if (!(c.isDigit() && c.unicode() < 128) && !(c.unicode() < 128 && c.isLetter()) && c != u'_') plain = false;
    if (plain || IsNumeric(Value)) return Value;
    QString v = Value;
    // Inside a SQL string literal a single quote is written twice, so it's becomes 'it''s'.
    // Without this the literal would end at the inner quote.
    v.replace(u'\'', QStringLiteral("''"));
    return u'\'' + v + u'\'';
}

void WriteDBText(QIODevice& S, TDBLayout& L, int I)
{
    const QString in = sp(I);
    WriteDocLine(S, in + QStringLiteral("Database:    ") + DBName(L.sFile));
    WriteDocLine(S, in + QStringLiteral("Data Tables: ") + QString::number(L.aTbl.size()));
    WriteDocLine(S, in + kTableListHead);
    WriteDocLine(S, in + kTableListRule);
    for (int n = 0; n < L.aTbl.size(); ++n) WriteDocLine(S, in + tableListLine(n + 1, L.aTbl[n]));
    // Left-out tables follow the list without a number and are not part of the "Data Tables" count
    // above, which comes from aTbl alone.
    for (const TDBLeftOut& o : L.aLeftOut) WriteDocLine(S, in + o.Text());
    if (!L.aVws.isEmpty()) {
        WriteDocLine(S, QString());
        WriteDocLine(S, QString());
        WriteDocLine(S, in + QStringLiteral("Data Views:  ") + QString::number(L.aVws.size()));
        WriteDocLine(S, in + kViewListHead);
        WriteDocLine(S, in + kViewListRule);
        for (int n = 0; n < L.aVws.size(); ++n) WriteDocLine(S, in + viewListLine(n + 1, L.aVws[n]));
    }
    WriteDocLine(S, QString());
    WriteDocLine(S, QString());
    WriteDocLine(S, in + PadL(QStringLiteral("Pragma Setting"), 20) + QStringLiteral("  |  Value"));
    WriteDocLine(S, in + dashes(20) + QStringLiteral("--+--") + dashes(40));
    for (const auto& p : propPairs(L.sProps)) propLine(S, I, p.first, p.second);
    WriteDocLine(S, QString());
    WriteDocLine(S, QString());
    blockHead(S, I, QStringLiteral("Database Properties"));
    for (const auto& p : HeaderProperties(L, TPropsFor::Text)) propLine(S, I, p.first, p.second);
    for (const TTableLayout& t : L.aTbl) {
        WriteDocLine(S, QString());
        WriteDocLine(S, QString());
        WriteTableText(S, t, I);
    }
    for (int n = 0; n < L.aVws.size(); ++n) {
        WriteDocLine(S, QString());
        WriteDocLine(S, QString());
        // value(n) gives an empty trigger list when there is no entry for view n, so the view is
        // still written, just without a trigger block.
        WriteViewText(S, L.aVws[n], I, L.aVwTrigs.value(n));
    }
}

void WriteTableText(QIODevice& S, const TTableLayout& t, int I)
{
    const QString in = sp(I);
    QString K = TableKeyText(t);
    if (K.isEmpty()) K = QStringLiteral("(None)");
    const QStringList keys = KeyList(K);
    // Fetched once and used twice: for the references of each column and for the constraint block
    // further down.
    const TFKeyList tableKeys = TableKeys(t);
    WriteDocLine(S, in + QStringLiteral("Table:        ") + t.tblName);
    WriteDocLine(S, in + QStringLiteral("Primary Key:  ") + K);
    // Heading, rule and rows are each 143 characters wide after the indent. The limits of 123 in
    // WriteViewText and 137 in WriteTriggerBlock are chosen to end at the same edge.
    WriteDocLine(S, in + QStringLiteral("   No. ") + PadL(QStringLiteral("Column / Field Name"), 30) + QStringLiteral("  ") +
                        PadR(QStringLiteral("Type"), 14) + u' ' + PadR(QStringLiteral("Collation"), 10) + u' ' +
                        PadR(QStringLiteral("NULL"), 5) + u' ' + PadR(QStringLiteral("Unique"), 6) + u' ' +
                        PadR(QStringLiteral("PK"), 2) + QStringLiteral("  ") + PadR(QStringLiteral("Default"), 30) + u' ' +
                        PadR(QStringLiteral("Comment"), 30));
    WriteDocLine(S, in + QStringLiteral("  ---- ") + dashes(30) + QStringLiteral("  ") + dashes(14) + u' ' + dashes(10) +
                        u' ' + dashes(5) + u' ' + PadR(dashes(5), 6) + u' ' + dashes(2) + QStringLiteral("  ") +
                        dashes(30) + u' ' + dashes(30));
    for (int n = 0; n < t.Cols.size(); ++n) {
        const TFieldLayout& c = t.Cols[n];
        const int p = keyPos(keys, c.fName);
        // The NULL and Unique cells are spaced differently from the heading but add up to the
        // same: 5 + 2 + 4 + 2 here and 5 + 1 + 6 + 1 there, 13 each. The type cell holds fType and
        // fVarSpec together, so both share the 14 characters.
        WriteDocLine(S, in + QStringLiteral("  ") + PadL(QString::number(n + 1), 4) + u' ' +
                            PadL(ShortenStr(c.fName, 30), 30) + QStringLiteral("  ") +
                            PadR(ShortenStr(c.fType + c.fVarSpec, 14), 14) + u' ' +
                            PadR(ShortenStr(c.fCollation, 10), 10) + u' ' +
                            PadR(c.allowNull ? QStringLiteral("Allow") : QStringLiteral("NO"), 5) + QStringLiteral("  ") +
                            PadR(c.isUnique ? QStringLiteral("Yes") : QString(), 4) + QStringLiteral("  ") +
                            PadR(p > 0 ? PadL(QString::number(p), 2) : QString(), 2) + QStringLiteral("  ") +
                            PadR(ShortenStr(c.fDefVal, 30), 30) + u' ' + PadR(ShortenStr(c.fComment.trimmed(), 30), 30));
        const QStringList refs = columnRefs(t, tableKeys, c.fName);
        // The references are put directly below the column's row, outside the table grid, and are
        // not shortened. A column without any gets no extra line.
        if (!refs.isEmpty()) {
            WriteDocLine(S, in + QStringLiteral("       References %1 Database Object%2:")
                                     .arg(refs.size())
                                     .arg(refs.size() > 1 ? QStringLiteral("s") : QString()));
            for (const QString& r : refs) WriteDocLine(S, in + QStringLiteral("       ") + r);
        }
    }
    const QString J = sp(I + 2);
    if (!tableKeys.isEmpty()) {
        WriteDocLine(S, QString());
        WriteDocLine(S, J + QStringLiteral("%1 Table %2:").arg(tableKeys.size()).arg(plural(tableKeys.size(), "Constraint", "Constraints")));
        for (const TFKeyLayout& k : tableKeys) {
            const QString N = k.ConstrName.isEmpty() ? QString() : QStringLiteral(" \"") + k.ConstrName + u'"';
            QString d;
            // For a check constraint the printed expression comes from FKFields; the other three
            // kinds print OwnFields. A kind outside 0 to 3 would leave d empty and write a line
            // with nothing but the indent.
            switch (k.iKeyKind) {
            case 0: d = QStringLiteral("Primary Key") + N + QStringLiteral(" on (") + k.OwnFields + u')'; break;
            case 1: d = QStringLiteral("Unique Index") + N + QStringLiteral(" on (") + k.OwnFields + u')'; break;
            case 2: d = QStringLiteral("Check constraint") + N + QStringLiteral(" (") + k.FKFields + u')'; break;
            case 3:
                d = QStringLiteral("Foreign Key") + N + QStringLiteral(" on (") + k.OwnFields +
                    QStringLiteral(") referencing table \"") + k.TableParent + u'"';
                break;
            }
            WriteDocLine(S, J + QStringLiteral("  ") + d);
        }
    }
    if (!t.Idxs.isEmpty()) {
        WriteDocLine(S, QString());
        WriteDocLine(S, J + QStringLiteral("%1 Table %2:").arg(t.Idxs.size()).arg(plural(t.Idxs.size(), "Index", "Indices")));
        for (const TIndexLayout& i : t.Idxs)
            WriteDocLine(S, J + QStringLiteral("  ") + (i.IdxUnique ? QStringLiteral("Unique ") : QString()) +
                                QStringLiteral("Index \"") + i.IdxName + QStringLiteral("\" on (") + i.IdxFields + u')');
    }
    WriteTriggerBlock(S, t.Trigs, "Table", I + 2);
}

// Shared by tables and views; Owner is the Latin-1 word put into the heading, as in "2 Table
// Triggers:". An empty list writes nothing at all, not even the separating line, so callers need
// no test of their own.
void WriteTriggerBlock(QIODevice& S, const TTriggerList& Trigs, const char* Owner, int J)
{
    if (Trigs.isEmpty()) return;
    WriteDocLine(S, QString());
    WriteDocLine(S, sp(J) + QStringLiteral("%1 %2 %3:").arg(Trigs.size()).arg(QLatin1String(Owner), plural(Trigs.size(), "Trigger", "Triggers")));
    for (const TTriggerLayout& g : Trigs) {
        // The body is squeezed to single spaces first, because a trigger usually spans several
        // lines and must fit into one here. TriggerTimingEventText is joined straight to the word
        // "Trigger", so its result has to bring its own trailing space.
        const QString T = TriggerTimingEventText(g) + QStringLiteral("Trigger \"") + g.trigName + QStringLiteral("\" { ") +
                          CompactWhiteSpace(g.trigExecCode.trimmed(), u' ');
        // The closing brace is added after shortening, so it is still there when the body is cut.
        // The line is 2 + 2 + 137 + 2 = 143 characters beyond the report's indent, as wide as the
        // column grid of a table.
        WriteDocLine(S, sp(J) + QStringLiteral("  ") + ShortenStr(T, 137) + QStringLiteral(" }"));
    }
}

void WriteViewText(QIODevice& S, const TViewLayout& v, int I, const TTriggerList& Trigs)
{
    const QString in = sp(I);
    WriteDocLine(S, in + QStringLiteral("Data View:          ") + v.vName);
    // The label takes 20 characters, which with 123 for the text gives the 143 of the table
    // sections.
    WriteDocLine(S, in + QStringLiteral("Referenced Tables:  ") + ShortenStr(v.vRefs.join(QStringLiteral(", ")), 123));
    WriteDocLine(S, in + QStringLiteral("View Comment:       ") + ShortenStr(v.Comment, 123));
    WriteDocLine(S, in + QStringLiteral("   No. ") + PadL(QStringLiteral("View Column / Field Name / SELECT Definition"), 70) +
                        QStringLiteral("  ") + PadR(QStringLiteral("Inferred Type"), 20));
    WriteDocLine(S, in + QStringLiteral("  ---- ") + dashes(70) + QStringLiteral("  ") + dashes(20));
    // vTypes is read with value(n), so a list shorter than vCols leaves the type cell blank
    // instead of reading past the end.
    for (int n = 0; n < v.vCols.size(); ++n)
        WriteDocLine(S, in + QStringLiteral("  ") + PadL(QString::number(n + 1), 4) + u' ' + PadL(ShortenStr(v.vCols[n], 70), 70) +
                            QStringLiteral("  ") + PadR(ShortenStr(v.vTypes.value(n), 20), 20));
    WriteTriggerBlock(S, Trigs, "View", I + 2);
}

void WriteDBScript(QIODevice& S, TDBLayout& L, int I)
{
    const QString in = sp(I);
    // Holds the indices of the tables that are not internal. The count, the numbered list and the
    // create statements all go through it, so they agree with each other. With three tables of
    // which the second is internal it holds 0 and 2, listed as numbers 1 and 2.
    QList<int> made;
    for (int n = 0; n < L.aTbl.size(); ++n)
        if (!L.aTblExtra.value(n).Internal) made << n;
    WriteDocLine(S, in + QStringLiteral("-- Database:    ") + commentSafe(DBName(L.sFile)));
    WriteDocLine(S, in + QStringLiteral("-- Script Time: ") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    WriteDocLine(S, in + QStringLiteral("-- The following ") + QString::number(made.size()) +
                        QStringLiteral(" Tables will be created during this script:"));
    WriteDocLine(S, in + QStringLiteral("-- ") + kTableListHead);
    WriteDocLine(S, in + QStringLiteral("-- ") + kTableListRule);
    for (int k = 0; k < made.size(); ++k)
        WriteDocLine(S, in + QStringLiteral("-- ") + commentSafe(tableListLine(k + 1, L.aTbl[made[k]])));
    for (const TDBLeftOut& o : L.aLeftOut) WriteDocLine(S, in + QStringLiteral("-- ") + commentSafe(o.Text()));
    if (!L.aVws.isEmpty()) {
        WriteDocLine(S, QString());
        WriteDocLine(S, QString());
        WriteDocLine(S, in + QStringLiteral("-- The following ") + QString::number(L.aVws.size()) +
                            QStringLiteral(" Views will be created during this script:"));
        WriteDocLine(S, in + QStringLiteral("-- ") + kViewListHead);
        WriteDocLine(S, in + QStringLiteral("-- ") + kViewListRule);
        for (int n = 0; n < L.aVws.size(); ++n)
            WriteDocLine(S, in + QStringLiteral("-- ") + commentSafe(viewListLine(n + 1, L.aVws[n])));
    }
    WriteDocLine(S, QString());
    WriteDocLine(S, QString());
    WriteDocLine(S, in + QStringLiteral("-- Non connection-specific Database Pragma settings:"));
    // page_size and auto_vacuum only count before anything writes the header
    QList<QPair<QString, QString>> first, rest;
    // Settings are picked by the first four letters of their name, in any case, so "journal_mode"
    // is taken through JOUR. Other settings stay out of the script, except page_size, which is
    // matched by its full name in lower case.
    static const char* const prefixes[] = {"APPL", "AUTO", "DEFE", "ENCO", "FORE", "JOUR", "READ", "RECU", "SECU"};
    for (const auto& p : propPairs(L.sProps)) {
        const QString n = p.first.trimmed().toUpper();
        bool take = p.first == QLatin1String("page_size");
        for (const char* x : prefixes) take = take || n.startsWith(QLatin1String(x));
        if (!take) continue;
        // prepend puts a later match in front of an earlier one: if page_size comes before
        // auto_vacuum in sProps, auto_vacuum is written first. Both still stand ahead of
        // everything in rest.
        if (p.first == QLatin1String("page_size") || p.first == QLatin1String("auto_vacuum")) first.prepend(p);
        else rest.append(p);
    }
    // Has to stay ahead of the table statements, since creating a table writes to the database and
    // fixes its page size.
    for (const auto& p : first + rest)
        WriteDocLine(S, in + QStringLiteral("PRAGMA ") + p.first + QStringLiteral(" = ") + ScriptPragmaValue(p.second) + u';');
    for (int n : made) {
        WriteDocLine(S, QString());
        WriteDocLine(S, QString());
        WriteTableScript(S, L.aTbl[n], L.aTblExtra.value(n), I);
    }
    // the tables that could not be read, as stored, for the reader of the script
    for (const TDBLeftOut& o : L.aLeftOut) {
        WriteDocLine(S, QString());
        WriteDocLine(S, QString());
        WriteDocLine(S, in + QStringLiteral("-- ") + commentSafe(o.Text()));
        // Every kind of line break splits here, unlike in scriptLines, because each piece needs
        // its own "-- " to remain a comment. CR LF comes first in the pattern so that the pair
        // counts as one break and gives no empty line in between.
        for (const QString& l : o.StoredSQL.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
            WriteDocLine(S, in + QStringLiteral("-- ") + l);
    }
    for (TViewLayout& v : L.aVws) {
        WriteDocLine(S, QString());
        WriteDocLine(S, QString());
        WriteViewScript(S, v, I);
    }
    // the views' triggers once every view exists
    for (const TTriggerList& trigs : L.aVwTrigs)
        for (const TTriggerLayout& g : trigs) {
            WriteDocLine(S, QString());
            WriteDocLine(S, QString());
            WriteDocLine(S, in + QStringLiteral("-- SQL Create Script for View Trigger: ") + commentSafe(g.trigName));
            // SQLite rejects a CREATE TRIGGER whose view does not exist, so this loop must not be
            // merged into the one that writes the views.
            for (const QString& l : scriptLines(EndedStatement(g.StoredSQL))) WriteDocLine(S, in + l);
        }
}

// Writes the create statement of one table. It is normally generated from the layout; when
// layoutRefused is set, the SQL stored in X is used instead, and X is not read otherwise.
void WriteTableScript(QIODevice& S, TTableLayout& t, const TDBTableExtra& X, int I)
{
    const QString in = sp(I);
    const QStringList lines =
        scriptLines(t.layoutRefused ? X.StoredSQL : KvdTableLayout::convTableLayoutToSQL(t));
    // Without any statement text a single notice is written and the heading is skipped.
    if (lines.isEmpty()) {
        WriteDocLine(S, in + QStringLiteral("(No valid Table Schema)"));
        return;
    }
    WriteDocLine(S, in + QStringLiteral("-- SQL Create Script for Table: ") + commentSafe(t.tblName));
    // The indent is added per CR LF line. A bare line break stays inside its line, so no spaces
    // get into a quoted name or text that contains one.
    for (const QString& l : lines) WriteDocLine(S, in + l);
}

void WriteViewScript(QIODevice& S, TViewLayout& v, int I)
{
    const QString in = sp(I);
    // a view read from a database as SQLite stores it, its comments kept; another as sqlFrom writes it
    const bool stored = !v.vName.isEmpty() && !v.vStored.trimmed().isEmpty();
    QStringList lines = scriptLines(stored ? EndedStatement(v.vStored) : KvdViewLayout::sqlFrom(v));
    // Stored SQL may well be a single line, so one is enough; a text from sqlFrom needs at least
    // two lines to count as a view. The test also makes sure that the call to last() below has a
    // line to work on.
    if (lines.size() < (stored ? 1 : 2)) {
        WriteDocLine(S, in + QStringLiteral("(No valid View Schema)"));
        return;
    }
    // Only the generated text gets its semicolon here; the stored one has already been through
    // EndedStatement.
    if (!stored) lines.last() += u';';
    WriteDocLine(S, in + QStringLiteral("-- SQL Create Script for Data View: ") + commentSafe(v.vName));
    for (const QString& l : lines) WriteDocLine(S, in + l);
}

// Goes through tables and views twice, first with field names alone and then with types, using the
// same two prototype writers and their WithTypes switch. An empty list drops its headings and, for
// tables, the note on the asterisk.
void WritePrototypes(QIODevice& S, TDBLayout& L, int I)
{
    const QString in = sp(I);
    WriteDocLine(S, in + QStringLiteral("Database:  ") + DBName(L.sFile));
    for (const TDBLeftOut& o : L.aLeftOut) WriteDocLine(S, in + o.Text());
    if (!L.aTbl.isEmpty()) {
        WriteDocLine(S, in + QStringLiteral("Tables with Fields:"));
        for (const TTableLayout& t : L.aTbl) WriteTablePrototype(S, t, false, I + 4);
        WriteDocLine(S, in + QStringLiteral("    [An Asterisk (*) denotes a Primary Key field]"));
        WriteDocLine(S, QString());
    }
    if (!L.aVws.isEmpty()) {
        WriteDocLine(S, in + QStringLiteral("Views with Fields:"));
        for (const TViewLayout& v : L.aVws) WriteViewPrototype(S, v, false, I + 4);
        WriteDocLine(S, QString());
    }
    if (!L.aTbl.isEmpty()) {
        WriteDocLine(S, in + QStringLiteral("Tables with Fields, Types and Affinities (Format: Table( Field : Type [Affinity], ...):"));
        for (const TTableLayout& t : L.aTbl) WriteTablePrototype(S, t, true, I + 4);
        WriteDocLine(S, in + QStringLiteral("    [An Asterisk (*) denotes a Primary Key field.]"));
        WriteDocLine(S, QString());
    }
    if (!L.aVws.isEmpty()) {
        WriteDocLine(S, in + QStringLiteral("Views with Fields and Affinities:"));
        for (const TViewLayout& v : L.aVws) WriteViewPrototype(S, v, true, I + 4);
        WriteDocLine(S, QString());
    }
}

void WriteTablePrototype(QIODevice& S, const TTableLayout& t, bool WithTypes, int I)
{
    QStringList entries;
    for (int n = 0; n < t.Cols.size(); ++n) {
        const TFieldLayout& c = t.Cols[n];
        QString e = QuoteIdent(c.fName, false, false);
        if (KvdSQLTemplates::IsKeyColumn(t, n)) e += u'*';
        // A column with no declared type, or with the type "NULL", is shown by name only. The
        // affinity is worked out from fType alone, while the printed type also includes fVarSpec.
        if (WithTypes && !c.fType.isEmpty() && c.fType != QLatin1String("NULL"))
            e += QStringLiteral(" : ") + c.fType + c.fVarSpec + QStringLiteral(" [") + DeclaredTypeAffinity(c.fType) + u']';
        entries << e;
    }
    WriteDocLine(S, sp(I) + QuoteIdent(t.tblName, false, false) + QStringLiteral(" (") + entries.join(QStringLiteral(",  ")) + u')');
}

void WriteViewPrototype(QIODevice& S, const TViewLayout& v, bool WithTypes, int I)
{
    QStringList entries;
    for (int n = 0; n < v.vCols.size(); ++n) {
        QString e = QuoteIdent(v.vCols[n], false, false);
        const QString ty = v.vTypes.value(n);
        // View columns show just the inferred type, joined by a colon without spaces and without
        // an affinity in brackets. A missing entry in vTypes reads as empty and leaves the bare
        // name.
        if (WithTypes && !ty.isEmpty() && ty != QLatin1String("NULL")) e += u':' + ty;
        entries << e;
    }
    WriteDocLine(S, sp(I) + QuoteIdent(v.vName, false, false) + QStringLiteral(" (") + entries.join(QStringLiteral(", ")) + u')');
}
}  // namespace KvdDBDocLayout
