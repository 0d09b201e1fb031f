/*
 * Writes the schema check: a plain-text report of doubtful or wrong points in a loaded snapshot,
 * made without opening the database itself. CheckDB prints the file's properties, has CheckTable
 * and CheckView write a block for each table and view, and sums their counts in a closing line.
 * Each block sends its findings through a TFindings, where errors and warnings count and notes do
 * not. Besides the layout passed in, the table check reads the shared collation list, so the
 * snapshot must be the one loaded last.
 */
#include "KvdDBDocLayout.h"

#include "StdSQLite3Schema.h"
#include "StdToolsCSV.h"
#include "StdToolsLists.h"
#include "StdToolsText.h"

namespace KvdDBDocLayout {
namespace {
// Split at the commas, so names with blanks inside stay whole. A new entry has to be in upper
// case, with one blank between its words, or the look-up never matches it.
const QString kKnownTypes = QStringLiteral(
    "BIGINT,BINARY,BIT,BLOB,BOOL,BOOLEAN,CHAR,CHARACTER,CLOB,DATE,DATETIME,DATETIME2,DECIMAL,DOUBLE,ENUM,FIXED,"
    "FLOAT,IMAGE,INT,INT1,INT2,INT3,INT4,INT8,INTEGER,LONG,MEDIUMINT,MEDIUMTEXT,MONEY,NCHAR,NVARCHAR,NTEXT,NUMERIC,"
    "REAL,SET,SMALLDATETIME,SMALLINT,SMALLMONEY,STRING,TEXT,TINYINT,TIME,TIMESTAMP,VARBINARY,VARCHAR,"
    "UNSIGNED BIG INT,VARYING CHARACTER,DOUBLE PRECISION,NATIVE CHARACTER");

// A declared type (upper case) that is one of the list's names; inner blank runs count as one.
bool knownType(const QString& T)
{
    // Split once, on the first call. The look-up is case-sensitive, so a lower-case type would
    // count as unknown.
    static const QStringList known = kKnownTypes.split(u',');
    return known.contains(T.simplified());
}

QString sp(int I) { return QString(I, u' '); }

// A default SQLite keeps as text: a quoted string, or a bare word that is no keyword constant
// (an expression in parentheses, a number, a blob or CURRENT_TIMESTAMP is none).
bool textDefault(const QString& Def)
{
    const QString d = Def.trimmed();
    if (d.isEmpty()) return false;
    const QChar q = d.front();
    // The first character settles quoted text, identifier quotes included; the rest is not looked
    // at.
    if (q == u'\'' || q == u'"' || q == u'`' || q == u'[') return true;
    static const QStringList constants = {QStringLiteral("NULL"), QStringLiteral("TRUE"), QStringLiteral("FALSE"),
                                          QStringLiteral("CURRENT_TIME"), QStringLiteral("CURRENT_DATE"),
                                          QStringLiteral("CURRENT_TIMESTAMP")};
    // Defaults such as 5, -1 or (1+2) stop here, because they begin with neither a letter nor an
    // underscore.
    if (!(q.isLetter() || q == u'_') || constants.contains(d, Qt::CaseInsensitive)) return false;
    // A blob such as x'00' begins like a word, but its quote fails this test.
    for (QChar c : d)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'$')) return false;
    return true;
}

// "one <a>" / "N <a>s", " and ", "one <b>" / "N <b>s"; a zero count leaves its part out.
QString twoCounts(qsizetype A, const char* NameA, qsizetype B, const char* NameB)
{
    // 1 and 3 give "one error and 3 warnings"; 0 and 0 give an empty string, which callers take as
    // nothing to report.
    auto part = [](qsizetype N, const char* Name) {
        return N == 1 ? QStringLiteral("one ") + QLatin1String(Name) : QStringLiteral("%1 %2s").arg(N).arg(QLatin1String(Name));
    };
    QString r;
    if (A > 0) r += part(A, NameA);
    if (A > 0 && B > 0) r += QStringLiteral(" and ");
    if (B > 0) r += part(B, NameB);
    return r;
}
QString problemText(int E, int W) { return twoCounts(E, "error", W, "warning"); }
QString objectText(qsizetype T, qsizetype V) { return twoCounts(T, "table", V, "view"); }

// Writes and counts the findings of one table or view.
struct TFindings {
    // Held by reference, so the stream must outlive the object. J is the indent of the block the
    // findings belong to.
    QIODevice& S;
    int J;
    int Errors = 0;
    int Warnings = 0;
    void line(const char* Level, const QString& Msg)
    {
        // Levels are padded to 9 and followed by a blank, so the messages start in the same
        // column. The full stop is added here, so the messages passed in carry none.
        WriteDocLine(S, sp(J) + QStringLiteral("    ") + PadR(QString::fromLatin1(Level), 9) + u' ' + Msg + u'.');
    }
    // Not counted: a block with notes alone still ends in "No problems found."
    void Note(const QString& M) { line("NOTE:", M); }
    void Warning(const QString& M)
    {
        line("WARNING:", M);
        ++Warnings;
    }
    void Error(const QString& M)
    {
        line("ERROR:", M);
        ++Errors;
    }
};

const TFieldLayout* findCol(const TTableLayout& t, const QString& Name)
{
    // The result points into t.Cols, so it holds only while that list is unchanged; null when no
    // column has the name.
    for (const TFieldLayout& c : t.Cols)
        if (c.fName.compare(Name, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

QString layoutKey(const QString& Cols, const QString& Where = QString())
{
    // Turns equal layouts into equal strings: "a, B" gives "A,B", and with the condition "b > 0"
    // it gives "A,B WHERE B > 0". The order of the columns stays, so "A,B" and "B,A" differ, as
    // they do for an index.
    QString k = RemoveSpaces(Cols).toUpper();
    if (!Where.trimmed().isEmpty()) k += QStringLiteral(" WHERE ") + CompactWhiteSpace(Where.trimmed(), u' ').toUpper();
    return k;
}

// The column layouts seen so far with their labels; a key constraint has no WHERE.
using TLayouts = QList<QPair<QString, QString>>;

// The label of the layout with the same columns and WHERE (the first in sorted order), or nothing.
bool findLayout(const TLayouts& List, const QString& Key, QString& Label)
{
    // Label is written only on a match. Among several equal layouts the smallest label wins, so
    // "Primary Key" is named before "Unique Index".
    bool found = false;
    for (const auto& l : List)
        if (l.first == Key && (!found || l.second < Label)) {
            Label = l.second;
            found = true;
        }
    return found;
}

void addLayout(TLayouts& List, const QString& Key, const QString& Label) { List.append({Key, Label}); }
}  // namespace

void CheckDB(QIODevice& S, TDBLayout& L, int I)
{
    const QString in = sp(I);
    // Tables that could not be read count too, so the heading and the closing line agree with the
    // warnings written for them.
    const qsizetype T = L.aTbl.size() + L.aLeftOut.size(), V = L.aVws.size();
    const QString obj = objectText(T, V);
    WriteDocLine(S, in + QStringLiteral("Checking Database ") + DBName(L.sFile) +
                        (obj.isEmpty() ? QString() : QStringLiteral(" with ") + obj) + QStringLiteral("..."));
    WriteDocLine(S, QString());
    WriteDocLine(S, in + PadL(QStringLiteral("Database Properties"), 20) + QStringLiteral("  |  Value"));
    // The widths match the rows below: 20 for the label, then a joint of five characters.
    WriteDocLine(S, in + QString(20, u'-') + QStringLiteral("--+--") + QString(40, u'-'));
    for (const auto& p : HeaderProperties(L, TPropsFor::Check))
        WriteDocLine(S, in + PadL(p.first, 20) + QStringLiteral("  :  ") + p.second);
    WriteDocLine(S, QString());
    int E = 0, W = 0;
    auto section = [&](qsizetype N, const char* One, const char* Many) {
        // Only the plural text has a %1 to fill. The underline takes its length from the heading:
        // "Checking one View" gets 17 dashes.
        const QString H = QStringLiteral("Checking ") + (N == 1 ? QString::fromLatin1(One) : QString::fromLatin1(Many).arg(N));
        WriteDocLine(S, in + H);
        WriteDocLine(S, in + QString(H.size(), u'-'));
    };
    // the section of N objects, Check(n, errors, warnings) writing the n-th one's block
    auto checkAll = [&](qsizetype N, const char* One, const char* Many, const auto& Check) {
        // A kind of object the database lacks gets no heading.
        if (N == 0) return;
        section(N, One, Many);
        for (int n = 0; n < N; ++n) {
            // Fresh for each object, because the checks assign their counts rather than add to
            // them; the totals E and W are kept here.
            int e = 0, w = 0;
            Check(n, e, w);
            E += e;
            W += w;
            WriteDocLine(S, QString());
        }
    };
    for (const TDBLeftOut& o : L.aLeftOut) {
        WriteDocLine(S, in + QStringLiteral("WARNING:  ") + o.Text() + u'.');
        // Each unread table is one warning, so such a schema cannot end in the line that no
        // problems were found.
        ++W;
    }
    if (!L.aLeftOut.isEmpty()) WriteDocLine(S, QString());
    // value(n) falls back to an empty extra if there is none at that index, where plain indexing
    // would be out of range. The block stands 4 deeper than its heading.
    checkAll(L.aTbl.size(), "one Table", "%1 Tables",
             [&](int n, int& e, int& w) { CheckTable(S, L.aTbl[n], L, I + 4, e, w, L.aTblExtra.value(n)); });
    checkAll(L.aVws.size(), "one View", "%1 Views",
             [&](int n, int& e, int& w) { CheckView(S, L.aVws[n], L, I + 4, e, w, L.aVwTrigs.value(n).size()); });
    // Empty when both totals are 0. A count above 0 needs a table or view to cause it, so obj has
    // text wherever the second line uses it.
    const QString p = problemText(E, W);
    if (p.isEmpty()) WriteDocLine(S, in + QStringLiteral("No problems found - This Schema is perfect."));
    else WriteDocLine(S, in + QStringLiteral("Found ") + p + QStringLiteral(" in ") + obj + u'.');
}

void CheckTable(QIODevice& S, const TTableLayout& t, const TDBLayout& L, int J, int& Errors, int& Warnings,
                const TDBTableExtra& X)
{
    TFindings f{S, J};
    // Includes the REFERENCES written on single columns, which t.FKeys lacks. It serves the
    // heading's count and step 6; step 5 stays with t.FKeys, since a foreign key makes no index.
    const TFKeyList keys = TableKeys(t);
    const qsizetype C = t.Cols.size(), K = keys.size() + t.Idxs.size(), R = t.Trigs.size();
    // 1
    WriteDocLine(S, sp(J) + QStringLiteral("Checking ") + (t.isTemp ? QStringLiteral("Temp ") : QString()) +
                        QStringLiteral("Table \"") + t.tblName + QStringLiteral("\" ") +
                        (C == 1 ? QStringLiteral("with one column")
                         : C > 0 ? QStringLiteral("with %1 columns").arg(C)
                                 : QStringLiteral("without columns")) +
                        (K == 1 ? QStringLiteral(", one Index") : QStringLiteral(", %1 Indices").arg(K)) +
                        (R == 1 ? QStringLiteral(" and one trigger") : QStringLiteral(" and %1 triggers").arg(R)) +
                        QStringLiteral("..."));
    // 2, 3
    if (TableKeyText(t).isEmpty()) f.Warning(QStringLiteral("No Primary Key defined"));
    if (t.noRowID) f.Note(QStringLiteral("Table has no row-id"));
    // 4
    for (const TFieldLayout& c : t.Cols) {
        const QString N = QStringLiteral("Column \"") + c.fName + u'"';
        // Upper-cased for the comparisons, so the messages show defaults and types in capitals
        // too.
        QString D = c.fDefVal.toUpper();
        QString T = c.fType.toUpper();
        // INT has INTEGER affinity; folding the name keeps it from being reported below as a type
        // that differs from its affinity. A type of NULL is taken as no type.
        if (T == QLatin1String("INT")) T = QStringLiteral("INTEGER");
        else if (T == QLatin1String("NULL")) T.clear();
        const QString Lc = c.fCollation.toUpper();
        const QString A = DeclaredTypeAffinity(T);
        const QString Vs = c.fVarSpec;
        // The word NULL and the text 'NULL' are told apart by the quotes, which D still has at
        // this point.
        if (D == QLatin1String("NULL") && !c.allowNull)
            f.Warning(N + QStringLiteral(" has a NOT NULL constraint but a NULL default value"));
        if (D == QLatin1String("'NULL'"))
            f.Warning(N + QStringLiteral(" has its default as the quoted string 'NULL' - The NULL identifier may have been intended"));
        // Must run before UnquoteIdent: once the quotes are gone, the text 'CURRENT_DATE' and the
        // keyword CURRENT_DATE look alike.
        const bool text = textDefault(D);
        D = UnquoteIdent(D);
        const bool numericAff = A == QLatin1String("INTEGER") || A == QLatin1String("NUMERIC") || A == QLatin1String("REAL");
        // a STRICT table's ANY column keeps every value as it is given
        if (X.Strict && T == QLatin1String("ANY")) continue;
        // An INTEGER column with DEFAULT 'abc' is an error, since that text cannot become a
        // number; DEFAULT '12' can, and passes. CURRENT_TIMESTAMP and expressions are no text
        // defaults, so they are not judged. The reverse case, DEFAULT 5 on a TEXT column, is only
        // a warning.
        if (text && !IsNumericStr(D) && numericAff && D != QLatin1String("NULL"))
            f.Error(N + QStringLiteral(" has ") + A + QStringLiteral(" affinity but a default value (") + D +
                    QStringLiteral(") that is not numeric"));
        else if (!D.isEmpty() && IsNumericStr(D) && A == QLatin1String("TEXT") && D != QLatin1String("NULL"))
            f.Warning(N + QStringLiteral(" has ") + A + QStringLiteral(" affinity but a valid NUMERIC default value (") + D +
                      QStringLiteral(") which may not be intended"));
        // At most one of these applies. TEXT equals its affinity and passes, VARCHAR is a listed
        // name with TEXT affinity and gives a warning, and a misspelt INTGER is an error. The
        // tests run in this order because an empty or unknown type would differ from its affinity
        // as well.
        if (T.isEmpty())
            f.Note(N + QStringLiteral(" has no declared type - it will have ") + A + QStringLiteral(" affinity"));
        else if (!knownType(T))
            f.Error(N + QStringLiteral(" has an unknown declared type \"") + T + Vs +
                    QStringLiteral("\" - Check spelling and syntax. Affinity will be ") + A);
        else if (T != A)
            f.Warning(N + QStringLiteral(" has a declared SQL type \"") + T + Vs +
                      QStringLiteral("\" that is not used by SQLite - it will have ") + A + QStringLiteral(" affinity"));
        // Only columns of TEXT affinity are tested. Name and list are both in upper case already.
        if (A == QLatin1String("TEXT") && !Lc.isEmpty() && PosWholeWord(Lc, DocCollationList(), 0, 0, true) == 0)
            f.Warning(N + QStringLiteral(" has Collation \"") + Lc +
                      QStringLiteral("\" that is not normally used by SQLite - Check spelling and Syntax"));
    }
    // 5
    TLayouts layouts;
    bool hasKey = false;
    for (const TFKeyLayout& k : t.FKeys) hasKey = hasKey || k.iKeyKind == 0;
    // The column flag is used only when no key constraint is listed; otherwise a key present in
    // both forms would be reported as a duplicate of itself.
    if (!hasKey)
        for (const TFieldLayout& c : t.Cols)
            if (c.isPK) {
                addLayout(layouts, layoutKey(c.fName.trimmed()), QStringLiteral("Primary Key (AutoIndex)"));
                break;
            }
    for (const TFKeyLayout& k : t.FKeys) {
        // Checks (2) and foreign keys (3) build no index, so they cannot duplicate one.
        if (k.iKeyKind != 0 && k.iKeyKind != 1) continue;
        QString label = k.iKeyKind == 0 ? QStringLiteral("Primary Key") : QStringLiteral("Unique Index");
        if (!k.ConstrName.isEmpty()) label += QStringLiteral("  [ ") + k.ConstrName + QStringLiteral(" ]");
        else if (k.iKeyKind == 1) label += QStringLiteral("  [ no-name ]");
        const QString cols = layoutKey(k.OwnFields);
        QString other;
        // Constraints without a column list are not compared, since they would all share the empty
        // key.
        if (!cols.isEmpty() && findLayout(layouts, cols, other))
            f.Warning(label + QStringLiteral(" duplicates the column layout of \"") + other + QStringLiteral("\" - ") +
                      QStringLiteral("this is potentially expensive and usually without gain (but could have referential use) - Check"));
        addLayout(layouts, cols, label);
    }
    for (const TIndexLayout& i : t.Idxs) {
        const QString label = (i.IdxUnique ? QStringLiteral("Unique ") : QString()) + QStringLiteral("Index") + QStringLiteral("  [ ") +
                              (i.IdxName.isEmpty() ? QStringLiteral("no-name") : i.IdxName) + QStringLiteral(" ]");
        // The WHERE is part of the key, so a partial index on Name does not clash with UNIQUE
        // (Name), while a full index on Name does: both give "NAME".
        const QString cols = layoutKey(i.IdxFields, i.IdxWhere);
        QString other;
        if (findLayout(layouts, cols, other))
            f.Warning(label + QStringLiteral(" duplicates the column layout of \"") + other + QStringLiteral("\" - ") +
                      QStringLiteral("this is expensive and offers no performance gains"));
        addLayout(layouts, cols, label);
    }
    // 6: names compared case-blind, as SQLite resolves them
    for (const TFKeyLayout& k : keys) {
        if (k.iKeyKind != 3) continue;
        const QString label = QStringLiteral("Foreign Key") +
                              (k.ConstrName.isEmpty() ? QString() : QStringLiteral("  [ ") + k.ConstrName + QStringLiteral(" ]"));
        const QString P = k.TableParent;
        const TTableLayout* parent = nullptr;
        // From CheckDB, L.aTbl holds the checked table too, so a key that points back to its own
        // table finds its parent. Quotes are removed for the comparison only; the messages show
        // the name as the key has it.
        for (const TTableLayout& o : L.aTbl)
            if (o.tblName.compare(UnquoteIdent(P), Qt::CaseInsensitive) == 0) {
                parent = &o;
                break;
            }
        if (!parent) {
            f.Error(label + QStringLiteral(" target Parent (") + P + QStringLiteral(") not found in DB"));
            continue;
        }
        const QStringList child = KeyList(k.OwnFields), par = KeyList(k.FKFields);
        if (child.isEmpty()) {
            f.Error(label + QStringLiteral(" has no reference fields"));
            continue;
        }
        // Child and parent columns pair up by position, which needs equal counts: (a, b)
        // referencing (x) is reported with 2 and 1, and its pairs are not looked at.
        if (child.size() != par.size()) {
            f.Error(QStringLiteral("%1 has %2 child fields (%3) referencing %4 parent fields (%5)")
                        .arg(label)
                        .arg(child.size())
                        .arg(k.OwnFields)
                        .arg(par.size())
                        .arg(k.FKFields));
            continue;
        }
        // Types are compared by affinity, not by name: INT against BIGINT agrees, INTEGER against
        // VARCHAR gives a warning.
        for (int n = 0; n < child.size(); ++n) {
            const QString c = UnquoteIdent(child[n]), p = UnquoteIdent(par[n]);
            const TFieldLayout* pc = findCol(*parent, p);
            const TFieldLayout* cc = findCol(t, c);
            // The child column is tested first, so a pair with both columns missing gives one
            // error, not two. The two null tests must stay ahead of the last branch, which reads
            // through both pointers.
            if (!cc)
                f.Error(QStringLiteral("%1 refers to column \"%2\" which is missing from its table \"%3\"").arg(label, c, t.tblName));
            else if (!pc)
                f.Error(QStringLiteral("%1 has child column \"%2\" referencing a missing column \"%3\" in the parent table \"%4\"")
                            .arg(label, c, p, P));
            else if (DeclaredTypeAffinity(cc->fType) != DeclaredTypeAffinity(pc->fType))
                f.Warning(QStringLiteral("%1 has child column \"%2\" with type \"%3\" (with %4 affinity), but the referenced "
                                         "Parent field \"%5\" in table \"%6\" has mismatched Type \"%7\" (with %8 affinity)")
                              .arg(label, c, cc->fType, DeclaredTypeAffinity(cc->fType), p, P, pc->fType,
                                   DeclaredTypeAffinity(pc->fType)));
        }
    }
    // 8
    const QString pt = problemText(f.Errors, f.Warnings);
    if (pt.isEmpty()) WriteDocLine(S, sp(J) + QStringLiteral("    No problems found."));
    else WriteDocLine(S, sp(J) + QStringLiteral("    Found ") + pt + QStringLiteral(" in Table ") + t.tblName + u'.');
    Errors = f.Errors;
    Warnings = f.Warnings;
}

void CheckView(QIODevice& S, const TViewLayout& v, const TDBLayout&, int J, int& Errors, int& Warnings, qsizetype Triggers)
{
    TFindings f{S, J};
    const qsizetype C = v.vCols.size(), R = v.vRefs.size();
    // Without columns there is nothing to list. An error text makes this an error; otherwise it is
    // a note, which leaves the counts at 0. The heading line belongs to the other branch, so the
    // block then starts with the finding.
    if (C == 0) {
        if (!v.vError.isEmpty()) f.Error(QStringLiteral("View \"") + v.vName + QStringLiteral("\" failed to compile: ") + v.vError);
        else f.Note(QStringLiteral("Unable to fully evaluate - View does not currently produce any rows."));
    } else {
        WriteDocLine(S, sp(J) + QStringLiteral("Checking ") + (v.isTemp ? QStringLiteral("Temp") : QStringLiteral("Data")) +
                            QStringLiteral(" View \"") + v.vName + QStringLiteral("\" producing ") +
                            (C == 1 ? QStringLiteral("one column") : QStringLiteral("%1 columns").arg(C)) +
                            (R == 1   ? QStringLiteral(" and referencing one other table or view")
                             : R > 0 ? QStringLiteral(" and referencing %1 tables or views").arg(R)
                                     : QStringLiteral(". No referenced objects found (joined sub-queries are not currently checked)")) +
                            (Triggers == 1  ? QStringLiteral(", with one trigger")
                             : Triggers > 0 ? QStringLiteral(", with %1 triggers").arg(Triggers)
                                            : QString()) +
                            QStringLiteral("..."));
        // no test of the referenced names: compiling the view resolved every one of them
        QStringList typed, untyped;
        for (int n = 0; n < C; ++n) {
            // value(n) gives an empty type when vTypes is shorter than vCols, and the column then
            // counts as untyped.
            const QString ty = UnquoteIdent(v.vTypes.value(n)).trimmed();
            const QString nm = UnquoteIdent(v.vCols[n]);
            // A type that starts with NULL is treated as none. A column Id of type INTEGER is
            // listed as "Id:INTEGER".
            if (!ty.startsWith(QLatin1String("NULL"), Qt::CaseInsensitive) && !ty.isEmpty()) typed << nm + u':' + ty;
            else untyped << nm;
        }
        if (!typed.isEmpty()) f.Note(QStringLiteral("Result field affinities: ") + typed.join(QStringLiteral(", ")));
        // One warning for the whole view, however many fields it names.
        if (!untyped.isEmpty())
            f.Warning(QStringLiteral("Fields with undefined result Types (will have BLOB affinity): ") + untyped.join(QStringLiteral(", ")));
        // Comes in addition to the warning, when not one column has a type.
        if (typed.isEmpty() && !untyped.isEmpty())
            f.Note(QStringLiteral("All column Types are undefined, possibly due to a current lack of output rows"));
    }
    const QString pt = problemText(f.Errors, f.Warnings);
    if (pt.isEmpty()) {
        WriteDocLine(S, sp(J) + QStringLiteral("    No problems found."));
    } else {
        WriteDocLine(S, sp(J) + QStringLiteral("    Found ") + pt + u'.');
        // The comment appears only where something was found, and shortened, so that a long one
        // does not swamp the report.
        if (!v.Comment.isEmpty()) WriteDocLine(S, sp(J) + QStringLiteral("    View Comment: ") + ShortenStr(v.Comment, 123));
    }
    // Whatever the caller had in these is overwritten, as in CheckTable, so a caller that sums
    // must pass separate variables.
    Errors = f.Errors;
    Warnings = f.Warnings;
}
}  // namespace KvdDBDocLayout
