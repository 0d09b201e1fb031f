/*
 * Turns table, column, index and trigger commands into SQL and runs several of them on an open
 * database. A column change edits a by-value copy of the layout, RebuildInputs turns that copy
 * into a create tail, a column map and follow-up statements, and KvdRebuildRun::RunRebuild applies
 * them. The column count has to be taken before the edit, because the edited layout no longer
 * shows it. Indexes and triggers are handled by direct DDL: a replacement runs in one transaction,
 * a trigger test in a savepoint that is rolled back. Questions and progress texts go out through
 * the caller's ports, and the outcome comes back in a small run record.
 */
#include "KvdTableOps.h"

#include "KSqlLex.h"
#include "KvdIdxLayout.h"
#include "KvdMenuSpecs.h"
#include "KvdRebuildRun.h"
#include "KvdResultsTables.h"
#include "KvdTableLayout.h"
#include "KvdTblDesignLayout.h"
#include "KvdTrigLayout.h"
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"
#include "StdToolsCSV.h"
#include "StdToolsText.h"
#include "TStringList.h"

#include <QRegularExpression>
#include <exception>
#include <memory>
#include <sqlite3.h>

namespace KvdTableOps {

// ---- rebuild inputs (alter, add column) ----

namespace {

// The text after "CREATE [TEMP] TABLE [IF NOT EXISTS] [schema.]name", without the closing ";".
QString CreateTableTail(const QString& create)
{
    // Steps over the head one token at a time; an optional part moves i on just when it is there.
    // "CREATE TABLE IF NOT EXISTS main.t (a, b);" gives "(a, b)". An empty result means the text
    // did not have this form, and RebuildInputs turns that into an error.
    const TSqlText t(create);
    const int n = int(t.Sig.size());
    int i = 0;
    if (i < n && t.Sig[i].is("CREATE")) ++i;
    if (i < n && (t.Sig[i].is("TEMP") || t.Sig[i].is("TEMPORARY"))) ++i;
    if (i >= n || !t.Sig[i].is("TABLE")) return QString();
    ++i;
    if (i + 2 < n && t.Sig[i].is("IF") && t.Sig[i + 1].is("NOT") && t.Sig[i + 2].is("EXISTS")) i += 3;
    if (i < n && t.Sig[i].isName()) ++i;
    if (i + 1 < n && t.Sig[i].isPunct(u'.') && t.Sig[i + 1].isName()) i += 2;
    // The tail has to begin with the column list, so a CREATE TABLE ... AS SELECT also ends here
    // with an empty result.
    if (i >= n || !t.Sig[i].isPunct(u'(')) return QString();
    int last = n - 1;
    if (t.Sig[last].isPunct(u';')) --last;
    return t.rawSpan(i, last);
}

}  // namespace

// L is taken by value because the name and flag changes below must not reach the caller's layout.
// OldCount is the number of columns before the change; L already holds the columns as they shall
// be.
TRebuildInputs RebuildInputs(const QString& Schema, const QString& Table, TTableLayout L, int OldCount)
{
    TRebuildInputs in;
    in.Schema = Schema;
    in.Table = Table;
    in.N = OldCount;
    // NewName stays empty when the table keeps its name.
    if (L.tblName != Table) in.NewName = L.tblName;
    // The script names the schema; the table's own name is replaced by the rebuild's.
    L.dbName = Schema.isEmpty() ? QStringLiteral("main") : Schema;
    L.OldName = L.tblName;
    // Statement 0 of the generated script is read below as the CREATE TABLE, so nothing may be put
    // in front of it.
    L.dropExisting = L.ifNotEx = false;
    for (const TFieldLayout& c : L.Cols) {
        in.Targets.append(c.fName);
        in.Sources.append(c.OldName);
        // Targets, Sources and SourceExprs run in parallel, one entry per column of the new table.
        // A column b renamed to c gives "c", "b" and an empty expression; a new column d with
        // default 5 gives "d", an empty source and "5". M counts the columns that have a source.
        in.SourceExprs.append(c.OldName.isEmpty() ? DefaultLiteral(c.fDefVal) : QString());
        if (!c.OldName.isEmpty()) ++in.M;
    }
    QStringList statements;
    StdSQLite3Split::ReduceToStatements(KvdTableLayout::convTableLayoutToSQL(L, false), statements, false);
    in.CreateTail = CreateTableTail(statements.value(0));
    // The first statement's own text serves as the error message, with a fixed text when there is
    // none. The follow-up statements are not filled in this case, so Error must be looked at
    // before the result is used.
    if (in.CreateTail.isEmpty()) {
        in.Error = statements.value(0).trimmed();
        if (in.Error.isEmpty()) in.Error = QStringLiteral("Table has Zero columns");
        return in;
    }
    // The indexes' CREATE statements come first, then the triggers', in L's order. One that the
    // change leaves as it was is made again from its stored text, with its comments and layout.
    const QHash<QString, QString> renames = KvdTableLayout::columnRenames(L);
    const QString schema = L.dbName;
    // k counts the CREATE statements after the table's own and so maps them back to the layout.
    // With two indexes and one trigger, k = 0 and 1 are Idxs[0] and Idxs[1], and k = 2 is
    // Trigs[0]. Other statements are skipped without moving k, which keeps the mapping in step.
    int k = 0;
    for (int i = 1; i < statements.size(); ++i) {
        const TSqlText t(statements[i]);
        if (t.Sig.isEmpty() || !t.Sig[0].is("CREATE")) continue;
        QString stored;
        if (k < L.Idxs.size()) stored = KvdTableLayout::storedIndexSQL(L.Idxs[k], renames);
        else if (k - L.Idxs.size() < L.Trigs.size()) {
            const TTriggerLayout& tr = L.Trigs[k - L.Idxs.size()];
            // a TEMP trigger on a table of another schema names that schema: made from its record
            if (!tr.isTemp || L.isTemp) stored = KvdTableLayout::storedTriggerSQL(tr, renames);
        }
        ++k;
        // Without a stored text the generated statement is used as it stands; a stored one is
        // first put into the table's schema and then closed with a semicolon.
        in.PostStatements.append(stored.isEmpty() ? statements[i].trimmed() : ::CreateInSchema(stored, schema) + u';');
    }
    return in;
}

// N, M and Error are not carried over, so a caller has to check In.Error before it makes the
// request.
TRebuildRequest RebuildRequest(const TRebuildInputs& In)
{
    TRebuildRequest r;
    r.Schema = In.Schema;
    r.TableName = In.Table;
    r.NewName = In.NewName;
    r.CreateTail = In.CreateTail;
    r.NewColumns = In.Targets;
    r.OldColumns = In.Sources;
    r.SourceExprs = In.SourceExprs;
    r.PostStatements = In.PostStatements;
    return r;
}

// Gives a default as an SQL expression that can stand in the copying SELECT. An empty default
// becomes an empty text, the keywords and decimal numbers stay bare, and other words are quoted as
// text: -1.5e3 stays as it is, while abc becomes 'abc'.
QString DefaultLiteral(const QString& fDefVal)
{
    const QString v = fDefVal.trimmed();
    if (v.isEmpty()) return QStringLiteral("''");
    static const char* const bare[] = {"NULL", "CURRENT_TIMESTAMP", "CURRENT_DATE", "CURRENT_TIME", "TRUE", "FALSE"};
    for (const char* b : bare)
        if (v.compare(QLatin1String(b), Qt::CaseInsensitive) == 0) return v;
    const QChar f = v.at(0);
    // Judged by the first character alone: such a value counts as already quoted or as an
    // expression, and quoting it again would turn it into plain text.
    if (f == u'"' || f == u'\'' || f == u'(' || f == u'[' || f == u'`') return v;
    // Only plain decimal forms stay bare, such as 7, 1., .5 or 2e-3. Something like 0x1F does not
    // match and ends up as quoted text.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (IsNumericStr(v) && number.match(v).hasMatch()) return v;
    return QuoteSQLText(v);
}

QString AdjustedColumnName(const QString& Answer)
{
    // Quotes go first, then blanks, dots and commas become underscores, and runs of those shrink
    // to one: a.,b turns into a__b and then a_b. The shrinking has to loop, since one pass over
    // four underscores still leaves two.
    QString s = RemoveWhiteSpace(Answer.trimmed());
    s.remove(u'"');
    s.remove(u'\'');
    s.remove(u'`');
    for (QChar& c : s)
        if (c == u' ' || c == u'.' || c == u',') c = u'_';
    while (s.contains(QLatin1String("__"))) s.replace(QLatin1String("__"), QLatin1String("_"));
    return s;
}

QString ProposedColumnName(const QString& Answer, const QStringList& Existing)
{
    QString s = AdjustedColumnName(Answer);
    // An answer that leaves nothing after the clean-up is handed back empty, not numbered into a
    // name.
    if (s.isEmpty()) return s;
    while (ContainsName(Existing, s)) s = IncTrailingNumber(s, 1, 0, 2);
    return s;
}

// Puts the column right behind CurCol, or at the end when CurCol is not found, and returns its
// index: with a, b, c and CurCol b that is 2. OldName is not set, which is how RebuildInputs tells
// a new column from a kept one.
int InsertNewColumn(TTableLayout& L, const QString& CurCol, const QString& Name, const QString& Type,
                    const QString& DefVal, const QString& Comment)
{
    TFieldLayout c;
    c.fName = Name;
    c.fType = Type;
    c.fDefVal = DefVal;
    c.fComment = Comment;
    // The column admits NULL only when its default is the word NULL, in any case.
    c.allowNull = DefVal.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0;
    c.isAscend = true;
    int at = int(L.Cols.size());
    for (int i = 0; i < L.Cols.size(); ++i)
        if (SameName(L.Cols[i].fName, CurCol)) {
            at = i + 1;
            break;
        }
    L.Cols.insert(at, c);
    return at;
}

// SQLite's CURRENT_TIMESTAMP is in UTC, so it is exchanged for an expression in local time. The
// outer parentheses are needed: a DEFAULT clause takes an expression only in that form, and
// DefaultLiteral passes it on unquoted because of them.
QString NewColumnDefault(const QString& Answer)
{
    const QString v = Answer.trimmed();
    if (v.compare(QLatin1String("CURRENT_TIMESTAMP"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("(datetime('Now','localtime'))");
    return v;
}

// ---- table operations (copy, drop, empty, rename, new tables) ----
}  // namespace KvdTableOps

#include "StdSQLite3Schema.h"
#include "StdToolsLists.h"

#include <QRegularExpression>

namespace KvdTableOps {

// The schema is written out even for main, because SQLite looks up an unqualified name among the
// temp tables first.
QString TableRef(const QString& Schema, const QString& Table)
{
    const QString s = Schema.trimmed();
    return QuoteIdent(s.isEmpty() ? QStringLiteral("main") : s, false, true) + u'.' + QuoteIdent(Table, false, true);
}

QString DropTableSQL(const QString& Schema, const QString& Table)
{
    return QStringLiteral("DROP TABLE IF EXISTS ") + TableRef(Schema, Table) + u';';
}

// A DELETE without WHERE removes the rows and leaves the table with its indexes and triggers in
// place.
QString EmptyTableSQL(const QString& Schema, const QString& Table)
{
    return QStringLiteral("DELETE FROM ") + TableRef(Schema, Table) + u';';
}

// The new name carries no schema, since SQLite takes a bare name after RENAME TO and keeps the
// table in its schema.
QString RenameTableSQL(const QString& Schema, const QString& Table, const QString& NewName)
{
    return QStringLiteral("ALTER TABLE ") + TableRef(Schema, Table) + QStringLiteral(" RENAME TO ") +
           QuoteIdent(NewName, false, true) + u';';
}

// Exchanges the table name in a stored CREATE text and leaves the rest as it is. The search begins
// at offset 12, the length of "CREATE TABLE". An empty result means the name was not found.
QString CopyCreateSQL(const QString& CreateText, const QString& Table, const QString& NewName)
{
    qsizetype start = -1, len = 0;
    // the word search trims the name, so a name with outer blanks is only found quoted
    const int p = Table == Table.trimmed() ? PosWholeWord(Table, CreateText, 12, 0, true) : 0;
    if (p > 0) {
        start = p - 1;
        len = Table.size();
        if (start > 0 && start + len < CreateText.size()) {
            const QChar o = CreateText[start - 1], c = CreateText[start + len];
            if ((o == u'"' && c == u'"') || (o == u'[' && c == u']') || (o == u'`' && c == u'`') ||
                (o == u'\'' && c == u'\'')) {
                // The quotes around the old name have to go with it, as the new name brings its
                // own. In CREATE TABLE "t1" (a) the name is found at p = 15, so start is 14 and
                // len 2; widened to start 13 and len 4 it covers both quotes.
                --start;
                len += 2;
            }
        }
    } else {
        // The second way looks for the name in its quoted form, ignoring case.
        const QString q = QuoteIdent(Table, false, true);
        start = CreateText.indexOf(q, 12, Qt::CaseInsensitive);
        len = q.size();
    }
    if (start < 0) return QString();
    return CreateText.left(start) + QuoteIdent(NewName, false, true) + CreateText.mid(start + len);
}

// The same column list stands on both sides, so values are matched by name and not by position in
// the table. Columns must not be empty, since an empty list gives no valid SQL.
QString CopyInsertSQL(const QString& NewName, const QStringList& Columns, const QString& Schema,
                      const QString& Table)
{
    QStringList q;
    for (const QString& c : Columns) q << QuoteIdent(c, false, true);
    const QString cols = q.join(u',');
    return QStringLiteral("INSERT INTO ") + QuoteIdent(NewName, false, true) + QStringLiteral(" (") + cols +
           QStringLiteral(") SELECT ") + cols + QStringLiteral(" FROM ") + TableRef(Schema, Table) + u';';
}

// Numbering starts at 2: when Orders_2 is taken, the proposal is Orders_3. The loop ends because
// the list of names is finite.
QString NewTableProposal(const QString& Template, const QStringList& MainTables)
{
    for (int n = 2;; ++n) {
        const QString c = Template + u'_' + QString::number(n);
        if (!ContainsName(MainTables, c)) return c;
    }
}

int ScriptNamePos(const QString& Script, const QString& Name)
{
    return PosWholeWord(Name, Script, 12, 36, true);
}

bool SkippedScriptStatement(const QString& Statement)
{
    return KvdTblDesignLayout::skippedCreateStatement(Statement);
}

// Handles one answer of the rename dialogue. Valid is the answer corrected to an allowed name,
// Free that name made unused. An empty answer ends the dialogue with an empty Name. Otherwise the
// answer is accepted only when it equals the proposal; if not, P holds the correction and its
// prompt for the next round.
void RenameAnswered(TRenamePrompt& P, const QString& Answer, const QString& CurTable, const QString& Valid,
                    const QString& Free)
{
    if (Answer.isEmpty()) {
        P.Done = true;
        P.Name.clear();
        return;
    }
    if (Answer != CurTable) {
        // With the answer a,b, Valid a_b and Free a_b, the proposal becomes a_b and Done stays as
        // it was. When the user then sends a_b back, Free equals the answer and it is accepted.
        P.Proposal = Free;
        if (Valid != Answer)
            P.Prompt = QStringLiteral("This table-name is not allowed - Please accept or edit the correction: ");
        else if (Free != Answer)
            P.Prompt = QStringLiteral("This table already exists - Please accept or edit the correction: ");
        else
            P.Prompt = QStringLiteral("New Table Name: ");
    }
    if (Answer == P.Proposal) {
        P.Done = true;
        P.Name = Answer;
    }
}

// ---- column, index and trigger commands ----

bool ColumnItemOf(const QString& Hint, int Tag, int FieldRows, TColumnItem& Item)
{
    // Tag counts columns from 0, Row counts grid rows from 1, as row 0 is the header. FieldRows
    // includes that header, so with 4 rows the tags 0 to 2 are accepted and give rows 1 to 3. Item
    // is left untouched when the result is false.
    TMenuCommand c;
    if (!KvdMenuSpecs::ParseMenuHint(Hint, c) || Tag < 0 || Tag >= FieldRows - 1) return false;
    Item.Action = c.Letter();
    Item.Code = c.Code;
    Item.Payload = c.Payload;
    Item.Row = Tag + 1;
    return true;
}

TNoticeText ColumnReferencesNotice(const QString& Column, const QString& References)
{
    TNoticeText n;
    n.Header = QStringLiteral("Column ") + Column + QStringLiteral(" References: ");
    if (References.isEmpty()) {
        n.Text = QStringLiteral("No other table objects refer to Column ") + Column + QStringLiteral("...");
        n.Seconds = 9;
    } else {
        n.Text = References;
        n.Seconds = 60;
    }
    return n;
}

// The line needs at least four CSV fields: action, kind, name and SQL, and further ones are
// ignored. Only the action is normalised. Cmd is left untouched when the line is refused.
bool ObjectCommandOf(const QString& Line, TObjectCommand& Cmd)
{
    if (Line.isEmpty()) return false;
    TStringList f;
    if (ParseCSVLine(Line, f, u',') <= 3) return false;
    Cmd.Action = f[0].trimmed().toUpper();
    Cmd.Kind = f[1];
    Cmd.Name = f[2];
    Cmd.SQL = f[3];
    return true;
}

// Follows the same rule as TableRef but returns the name unquoted, so that it can be bound as a
// parameter or handed to CreateInSchema.
QString CommandSchema(const QString& Schema)
{
    const QString s = Schema.trimmed();
    return s.isEmpty() ? QStringLiteral("main") : s;
}

// In SQLite the schema qualifies the index or trigger name itself. IF EXISTS makes a missing
// object count as success, which is why RemoveObject looks it up beforehand.
QString DropObjectSQL(const TObjectCommand& Cmd, const QString& Schema)
{
    return QStringLiteral("DROP ") + Cmd.Word() + QStringLiteral(" IF EXISTS ") +
           QuoteIdent(CommandSchema(Schema), false, true) + u'.' + QuoteIdent(Cmd.Name, false, true) + u';';
}

// With IF NOT EXISTS, SQLite would report success for a name in use and create nothing. Only the
// words right behind the first INDEX or TRIGGER are looked at, so a trigger body is left alone.
QString WithoutIfNotExists(const QString& SQL)
{
    const TSqlText x(SQL);
    const int n = int(x.Sig.size());
    for (int k = 0; k + 3 < n; ++k) {
        if (!x.Sig[k].is("INDEX") && !x.Sig[k].is("TRIGGER")) continue;
        if (!x.Sig[k + 1].is("IF") || !x.Sig[k + 2].is("NOT") || !x.Sig[k + 3].is("EXISTS")) return SQL;
        QString r = SQL;
        // Cuts from the start of IF to the end of EXISTS. In "CREATE INDEX IF NOT EXISTS i" these
        // are 13 and 20 + 6, so 13 characters go.
        r.remove(x.Sig[k + 1].Pos, x.Sig[k + 3].Pos + x.Sig[k + 3].Len - x.Sig[k + 1].Pos);
        return r;
    }
    return SQL;
}

namespace {
// The statement that makes an index or trigger in the command's schema, failing on a name in use.
QString createStatement(const QString& SQL, const QString& Schema)
{
    return ::CreateInSchema(WithoutIfNotExists(SQL), CommandSchema(Schema));
}
}  // namespace

void NewIndexProposal(const QString& Table, const QString& Column, TIndexLayout& Idx)
{
    // The reset clears what an earlier use left in Idx. The name is made from table and column
    // without a check whether it is taken.
    Idx = TIndexLayout();
    Idx.IdxUnique = false;
    Idx.IdxName = QStringLiteral("Idx_") + Table + u'_' + Column;
    Idx.IdxTable = Table;
    Idx.IdxFields = Column;
}

void NewTriggerProposal(const QString& Table, const QString& Column, TTriggerLayout& Trig)
{
    Trig = TTriggerLayout();
    Trig.isTemp = false;
    Trig.trigExecTiming = 2;
    // Event 3 is the plain UPDATE; TestTrigger reads trigFields only for event 4.
    Trig.trigEvent = 3;
    Trig.trigName = QStringLiteral("Trig_") + Table + u'_' + Column;
    Trig.trigTable = Table;
    Trig.trigFields = Column;
    // the table name quoted: the body is run as the user accepts it
    Trig.trigExecCode = QStringLiteral("UPDATE ") + QuoteIdent(Table, false, true) +
                        QStringLiteral(" SET \"< col >\" = '< new-val >' WHERE ID = NEW.ID;");
}

int LayoutColumnOf(const TTableLayout& Layout, const QString& Column)
{
    for (int k = 0; k < Layout.Cols.size(); ++k)
        if (SameName(Layout.Cols[k].fName, Column)) return k;
    return -1;
}

// Removed receives the name as the layout spells it, which may differ from Column. The dependants
// are converted after the removal, so that they are worked out from the layout without the column.
// On false the layout is unchanged.
bool RemoveLayoutColumn(TTableLayout& Layout, const QString& Column, QString& Removed)
{
    const int k = LayoutColumnOf(Layout, Column);
    if (k < 0) return false;
    Removed = Layout.Cols[k].fName;
    Layout.Cols.removeAt(k);
    KvdTableLayout::convTableDependants(Layout);
    return true;
}

// False with an empty Reason means the column was not found; false with a Reason means an index or
// trigger could not follow the rename. RenameColumn picks its message by this.
bool RenameLayoutColumn(TTableLayout& Layout, const QString& Column, const QString& NewName, QString& Reason)
{
    Reason.clear();
    const int k = LayoutColumnOf(Layout, Column);
    if (k < 0) return false;
    // The work is done on a copy that is assigned back at the very end, so a refusal halfway
    // leaves the caller's layout as it was.
    TTableLayout L = Layout;
    // The old=new line has to be built before the next statement overwrites the old name.
    const QString line = L.Cols[k].fName + u'=' + NewName + QStringLiteral("\r\n");
    L.Cols[k].fName = NewName;
    auto refused = [&](const QString& Name) {
        // The object's own name stands in when the refusal came without a reason.
        if (Reason.isEmpty()) Reason = Name;
        return false;
    };
    for (TIndexLayout& i : L.Idxs)
        if (!KvdIdxLayout::reassignIndex(i, L.tblName, line, &Reason)) return refused(i.IdxName);
    for (TTriggerLayout& t : L.Trigs)
        if (!KvdTrigLayout::reassignTrigger(t, L.tblName, line, &Reason)) return refused(t.trigName);
    Layout = L;
    return true;
}

// A layout without columns or one marked as refused counts as a failure, and so does an exception.
// Status is written only on failure, so an earlier text survives a success.
bool ReadColumnLayout(TSQLite3Database& DB, const QString& Schema, const QString& Table, TTableLayout& L,
                      QString& Status)
{
    bool ok = false;
    try {
        ok = KvdTableLayout::convDBTableToLayout(&DB, Schema, Table, L) && !L.Cols.isEmpty() && !L.layoutRefused;
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) Status = QStringLiteral("Failed to read Table Layout for: ") + Table;
    return ok;
}

namespace {
QString fatal(const QString& Table, const std::exception& e)
{
    return QStringLiteral("Fatal exception reading Table values for \"") + Table + QStringLiteral("\": ") +
           QString::fromUtf8(e.what());
}
}  // namespace

// Removes the column by rebuilding the table, or drops the table when it is the last column, since
// SQLite has no table without columns. Changed false with an empty Status means the user declined.
TColumnRun DeleteColumn(TSQLite3Database& DB, const QString& Schema, const QString& Table, TTableLayout L,
                        const QString& Column, const TRebuildRunPorts& Ports)
{
    TColumnRun r;
    // Without an Ask port the answer counts as no, so nothing is deleted unasked.
    auto ask = [&](const QString& Header, const QString& Text) { return Ports.Ask && Ports.Ask(Header, Text, 30); };
    try {
        if (L.Cols.size() == 1) {
            if (!ask(QStringLiteral("WARNING: Deleting Table"),
                     QStringLiteral("This is the only column left in Table \"") + Table +
                         QStringLiteral("\".\rDrop the Table entirely?")))
                return r;
            // The second question comes up only when there is text about child rows in other
            // tables.
            const QString children = ChildRowsText(DB, Table, CommandSchema(Schema));
            if (!children.isEmpty() && !ask(QStringLiteral("WARNING: Deleting Table"), ParentDropQuestion(Table, children)))
                return r;
            r.Changed = DB.Execute(QStringLiteral("DROP TABLE IF EXISTS ") +
                                   QuoteIdent(CommandSchema(Schema), false, true) + u'.' +
                                   QuoteIdent(Table, false, true) + u';');
            r.Status = r.Changed ? QStringLiteral("Execution Success.") : DB.LastError();
            return r;
        }
        // Taken before the removal: for a table of five columns N is 5 while L goes on with four.
        const int N = int(L.Cols.size());
        QString name;
        if (!RemoveLayoutColumn(L, Column, name)) {
            r.Status = QStringLiteral("Error locating/deleting column \"") + Column +
                       QStringLiteral("\" - Please report as a bug!");
            return r;
        }
        // The layout is already edited here, but it is this function's own copy, so a refusal
        // leaves nothing to undo.
        if (!ask(QStringLiteral("Confirm Remove Column"), QStringLiteral("Remove column \"") + name +
                                                              QStringLiteral("\" from table \"") + L.tblName +
                                                              QStringLiteral("\" now?")))
            return r;
        QString error;
        r.Changed = KvdRebuildRun::RunRebuild(DB, RebuildInputs(Schema, Table, L, N), Ports, error);
        r.Status = r.Changed ? QStringLiteral("Success deleting Column ") + name
                             : QStringLiteral("Failed to delete column: ") + error;
    } catch (const std::exception& e) {
        r.Status = fatal(Table, e);
    }
    return r;
}

// An empty or unchanged name returns with an empty Status, as there is nothing to do. A name
// already taken is refused before the layout is touched.
TColumnRun RenameColumn(TSQLite3Database& DB, const QString& Schema, const QString& Table, TTableLayout L,
                        const QString& Column, const QString& NewName, const QStringList& Existing,
                        const TRebuildRunPorts& Ports)
{
    TColumnRun r;
    if (NewName.isEmpty() || NewName == Column) return r;
    if (ContainsName(Existing, NewName)) {
        r.Status = QStringLiteral("The column \"") + NewName + QStringLiteral("\" already exists in ") + Table;
        return r;
    }
    try {
        const int N = int(L.Cols.size());
        QString why;
        if (!RenameLayoutColumn(L, Column, NewName, why)) {
            r.Status = why.isEmpty() ? QStringLiteral("Error locating/renaming column \"") + Column +
                                           QStringLiteral("\" - Please report as a bug!")
                                     : QStringLiteral("Failed to rename column: ") + why;
            return r;
        }
        QString error;
        r.Changed = KvdRebuildRun::RunRebuild(DB, RebuildInputs(Schema, Table, L, N), Ports, error);
        r.Status = r.Changed ? QStringLiteral("Success renaming Column ") + NewName
                             : QStringLiteral("Failed to rename column: ") + error;
    } catch (const std::exception& e) {
        r.Status = fatal(Table, e);
    }
    return r;
}

namespace {
// The Status port is optional; without it the text is dropped.
void say(const TObjectPorts& P, const QString& Text)
{
    if (P.Status) P.Status(Text);
}
}  // namespace

// A name already in use shows up as an error here, because createStatement takes out IF NOT
// EXISTS.
TObjectRun AddObject(TSQLite3Database& DB, const QString& What, const QString& SQL, const QString& Schema,
                     const TObjectPorts& Ports)
{
    TObjectRun r;
    const QString step = QStringLiteral("Adding ") + What;
    say(Ports, step + QStringLiteral("..."));
    r.Ok = DB.Execute(createStatement(SQL, Schema));
    r.Status = r.Ok ? QStringLiteral("Success adding ") + What + u'.'
                    : QStringLiteral("Error while ") + step + QStringLiteral(":  ") + DB.LastError();
    return r;
}

namespace {
// 1: the index or trigger is in Schema's master table (names compared as SQLite does); 0: it
// is not; -1: the look-up failed.
int objectStored(TSQLite3Database& DB, const TObjectCommand& Cmd, const QString& Schema)
{
    // A schema name cannot be bound as a parameter, so it is quoted into the text, while type and
    // name are bound.
    std::unique_ptr<TSQLite3Statement> st =
        DB.Prepare(QStringLiteral("SELECT 1 FROM ") + QuoteIdent(CommandSchema(Schema), false, true) +
                   QStringLiteral(".sqlite_master WHERE type = ?1 AND name = ?2 COLLATE NOCASE;"));
    if (!st) return -1;
    // sqlite_master holds its types in lower case, and NOCASE applies only to the name, so the
    // type has to match exactly.
    st->BindText(1, Cmd.Word().toLower());
    st->BindText(2, Cmd.Name);
    const int rc = st->Step();
    return rc == SQLITE_ROW ? 1 : rc == SQLITE_DONE ? 0 : -1;
}
}  // namespace

TObjectRun RemoveObject(TSQLite3Database& DB, const TObjectCommand& Cmd, const QString& Table,
                        const QString& Schema, const TObjectPorts& Ports)
{
    TObjectRun r;
    const QString drop = DropObjectSQL(Cmd, Schema);
    const QString K = Cmd.Kind;
    // Asked before the look-up, so that the object is checked after the time the user took to
    // answer. A missing port or a no returns with Ok unset and an empty Status.
    if (!Ports.Ask || !Ports.Ask(QStringLiteral("WARNING: Deleting ") + K,
                                 QStringLiteral("Remove ") + K + QStringLiteral(" \"") + Cmd.Name +
                                     QStringLiteral("\" on Table ") + Table + QStringLiteral(" now?"),
                                 30))
        return r;
    say(Ports, QStringLiteral("Removing ") + K + QStringLiteral("..."));
    // gone meanwhile: the DROP's IF EXISTS would call that a success
    if (const int stored = objectStored(DB, Cmd, Schema); stored <= 0) {
        r.Status = stored < 0 ? DB.LastError()
                              : QStringLiteral("DB Error: no such ") + Cmd.Word().toLower() + QStringLiteral(": ") + Cmd.Name;
        return r;
    }
    r.Ok = DB.Execute(drop);
    r.Status = r.Ok ? K + QStringLiteral(" Removed Success.") : DB.LastError();
    return r;
}

// Drops the old object and creates the new one in one transaction, so that a failing CREATE brings
// the old one back. The drop comes first because both may bear the same name.
TObjectRun ReplaceObject(TSQLite3Database& DB, const TObjectCommand& Cmd, const QString& NewSQL,
                         const QString& Schema, const TObjectPorts& Ports)
{
    TObjectRun r;
    const QString what = Cmd.Kind + u' ' + Cmd.Name;
    // Kept up to date on the way, so that an error or exception text names the step it happened
    // in.
    QString step = QStringLiteral("opening transaction");
    // The text is built before this runs, so it holds the error of the failing statement and not
    // what the rollback leaves behind.
    auto failed = [&](const QString& Text) {
        if (DB.TransactionOpen()) DB.Rollback();
        r.Ok = false;
        r.Status = Text;
        return r;
    };
    try {
        if (!DB.BeginTransaction())
            return failed(QStringLiteral("Error while ") + step + QStringLiteral(":  ") + DB.LastError());
        const std::pair<QString, QString> steps[] = {
            {QStringLiteral("Dropping ") + what, DropObjectSQL(Cmd, Schema)},
            {QStringLiteral("Adding ") + what, createStatement(NewSQL, Schema)}};
        for (const auto& [s, statement] : steps) {
            step = s;
            say(Ports, step + QStringLiteral("..."));
            if (!DB.Execute(statement))
                return failed(QStringLiteral("Error while ") + step + QStringLiteral(":  ") + DB.LastError());
        }
        if (!DB.Commit()) return failed(QStringLiteral("Error trying to commit: ") + DB.LastError());
    } catch (const std::exception& e) {
        return failed(QStringLiteral("Exception while ") + step + QStringLiteral(":  ") + QString::fromUtf8(e.what()));
    }
    r.Ok = true;
    r.Status = QStringLiteral("Success adding ") + what + u'.';
    return r;
}

// Returns an empty text when the trigger compiles, else the error. SQLite accepts a CREATE TRIGGER
// whose body names missing columns and reports them only when a statement that fires it is
// prepared. So the trigger is created inside a savepoint, such a statement is prepared but not
// run, and all is rolled back.
QString TestTrigger(TSQLite3Database& DB, const TTriggerLayout& T, const QString& SQL, const QString& Schema,
                    const TObjectCommand* Replaces)
{
    sqlite3* h = DB.Handle();
    if (!h) return QStringLiteral("No Database is open");
    if (DB.IsBusy()) return QStringLiteral("Error: Busy executing a prior Query...");
    const QString S = QuoteIdent(CommandSchema(Schema), false, true) + u'.';
    const QString table = S + QuoteIdent(T.trigTable, false, true);
    auto exec = [h](const QString& Statement) {
        return sqlite3_exec(h, Statement.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    auto error = [h] { return QString::fromUtf8(sqlite3_errmsg(h)); };
    // nothing else reaches the connection meanwhile
    struct TQuiet {
        // DB has to be declared before Progress: members are initialised in this order and
        // Progress reads its value through DB. The handler is thus saved before the constructor
        // clears it, and the destructor puts it back on every return.
        TSQLite3Database& DB;
        const TBackupProgressCallback Progress = DB.ProgressHandler();
        explicit TQuiet(TSQLite3Database& D) : DB(D) { DB.SetProgressHandler({}); }
        ~TQuiet() { DB.SetProgressHandler(Progress); }
    } quiet(DB);
    // the statement of its event that fires it
    QString fire;
    switch (T.trigEvent) {
    case 1: fire = QStringLiteral("DELETE FROM ") + table; break;
    case 2: fire = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" DEFAULT VALUES"); break;
    default: {
        QStringList cols;
        // Event 4 is UPDATE OF a column list; setting one listed column is enough to fire it, so
        // the first is taken.
        if (T.trigEvent == 4) {
            TStringList f;
            ParseCSVLine(T.trigFields, f, u',');
            if (f.Count() > 0) cols << f[0].trimmed();
        } else {
            std::unique_ptr<TSQLite3Statement> st = DB.Prepare(QStringLiteral("SELECT \"name\" FROM pragma_table_info(?1, ?2)"));
            if (!st) return DB.LastError();
            st->BindText(1, T.trigTable);
            st->BindText(2, CommandSchema(Schema));
            while (st->Step() == SQLITE_ROW) cols << st->ColumnText(0);
        }
        QStringList sets;
        // Each column is set to itself, as in "a" = "a", which needs no value of a fitting type.
        for (const QString& c : cols) sets << QuoteIdent(c, false, true) + QStringLiteral(" = ") + QuoteIdent(c, false, true);
        if (sets.isEmpty()) return QString();   // no column to set: SQLite's own CREATE said what it had to
        fire = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "));
    }
    }
    QString r;
    // Unlike BEGIN, a savepoint can also be opened inside a running transaction.
    if (!exec(QStringLiteral("SAVEPOINT \"lodestaff_trigger_test\""))) {
        r = error();
    } else {
        // The old trigger goes first so that a new one of the same name does not clash; the
        // rollback restores it.
        if (Replaces && !exec(DropObjectSQL(*Replaces, Schema))) r = error();
        if (r.isEmpty() && !exec(createStatement(SQL, Schema))) r = error();
        if (r.isEmpty()) {
            sqlite3_stmt* st = nullptr;
            // The error is read at once, since the rollback statements below would overwrite it.
            // On failure st stays null, and finalizing null does nothing.
            if (sqlite3_prepare_v2(h, fire.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) r = error();
            sqlite3_finalize(st);
        }
        // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then closes it.
        exec(QStringLiteral("ROLLBACK TO \"lodestaff_trigger_test\""));
        exec(QStringLiteral("RELEASE \"lodestaff_trigger_test\""));
    }
    return r;
}

}  // namespace KvdTableOps
