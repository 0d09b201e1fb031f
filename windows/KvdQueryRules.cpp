/*
 * Decides how an SQL text is to be run and which question the user gets first, and builds the
 * small texts around a run. Classification happens twice: QueryKindOf searches the whole text for
 * words in a fixed rule order, while DestructiveStatementMessage splits the text and judges each
 * statement by its tokens. QueryConfirmMessage joins the two, and CheckQueryKind asks the question
 * and empties the text on a refusal, which is the caller's sign to stop. The functions share no
 * state apart from the constant message table.
 */
#include "KvdQueryRules.h"

#include "KSqlLex.h"
#include "StdSQLite3Schema.h"
#include "StdSQLite3Split.h"
#include "StdToolsLists.h"
#include "StdToolsText.h"
#include "SysUtils.h"
#include "TStringList.h"

#include <QDateTime>
#include <sqlite3.h>

namespace {

// True when the word stands anywhere in T, inside literals and comments too, since T is searched
// as plain text.
bool holds(const QString& T, const char* Word)
{
    return PosWholeWord(QLatin1String(Word), T, 0, 0, true) > 0;
}

bool startsWith(const QString& T, const char* Word)
{
    return PosWholeWord(QLatin1String(Word), T, 0, 1, true) == 1;
}

// The destructive messages in rule order; a statement's kind indexes it.
const char* const kDropMessages[] = {"Delete a Table",   "Remove an Index",  "Remove a View",    "Remove a Trigger",
                                     "Drop a Column",    "Delete Data Rows", "Replace Data Rows"};
// The values index kDropMessages, so both lists must change together. They are also ranks: in a
// script with several destructive statements the lowest value supplies the message.
enum { kNone = -1, kDropTable = 0, kDropIndex, kDropView, kDropTrigger, kDropColumn, kDelete, kReplace };

// The first significant word of a WITH statement's main verb: the word after the closing
// bracket of the last common table expression.
int mainVerbAfterWith(const TSqlToks& sig)
{
    // Brackets are counted so that the SELECT inside a table expression is passed over. In WITH a
    // AS (SELECT 1) DELETE FROM t the DELETE is the first listed verb at depth 0 that directly
    // follows a closing bracket. A column list such as b(x) is followed by AS, which is not in the
    // list.
    int depth = 0;
    for (int i = 1; i < sig.size(); ++i) {
        const TSqlTok& t = sig[i];
        if (t.isPunct(u'(')) ++depth;
        else if (t.isPunct(u')')) --depth;
        else if (depth == 0 && t.Kind == TSqlTokKind::Word && sig[i - 1].isPunct(u')') &&
                 (t.is("SELECT") || t.is("INSERT") || t.is("UPDATE") || t.is("DELETE") || t.is("REPLACE") ||
                  t.is("VALUES")))
            return i;
    }
    return -1;
}

// A bare name that SQLite would read as a keyword or a number needs its quotes too.
QString quoteName(const QString& Name)
{
    // sqlite3_keyword_check takes a length in bytes, hence the UTF-8 copy.
    const QByteArray u = Name.toUtf8();
    const bool force = (!Name.isEmpty() && Name.at(0).isDigit()) || sqlite3_keyword_check(u.constData(), int(u.size()));
    return QuoteIdent(Name, false, force);
}

int statementKind(const QString& Statement)
{
    // Blanks and comments are taken out first, so that the fixed offsets from the verb below hold
    // however the statement is laid out.
    TSqlToks sig;
    for (const TSqlTok& t : SqlLex(Statement))
        if (!t.isBlankOrComment()) sig.append(t);
    if (sig.isEmpty() || sig[0].Kind != TSqlTokKind::Word) return kNone;
    int verb = 0;
    if (sig[0].is("WITH")) verb = mainVerbAfterWith(sig);
    if (verb < 0) return kNone;
    const TSqlTok& v = sig[verb];
    if (v.is("DELETE")) return kDelete;
    // REPLACE deletes the rows its new rows conflict with, as does the OR REPLACE of INSERT and UPDATE
    if (v.is("REPLACE")) return kReplace;
    if ((v.is("INSERT") || v.is("UPDATE")) && verb + 2 < sig.size() && sig[verb + 1].is("OR") &&
        sig[verb + 2].is("REPLACE"))
        return kReplace;
    // The place of DROP depends on the table name: it is token 3 in ALTER TABLE t DROP and token 5
    // in ALTER TABLE main.t DROP, so the rest of the statement is scanned.
    if (v.is("ALTER") && verb + 1 < sig.size() && sig[verb + 1].is("TABLE"))
        for (int i = verb + 2; i < sig.size(); ++i)
            if (sig[i].is("DROP")) return kDropColumn;
    if (v.is("DROP") && verb + 1 < sig.size()) {
        const TSqlTok& what = sig[verb + 1];
        if (what.is("TABLE")) return kDropTable;
        if (what.is("INDEX")) return kDropIndex;
        if (what.is("VIEW")) return kDropView;
        if (what.is("TRIGGER")) return kDropTrigger;
    }
    return kNone;
}
}  // namespace

TQueryKind QueryKindOf(const QString& SQL)
{
    TQueryKind k;
    const QString T = UpperCaseASCII(Trim(SQL));
    if (T.isEmpty()) return k;
    // The order of the rules matters, as the first match returns. EXPLAIN comes first, so "EXPLAIN
    // DROP TABLE t" is a row query without a question.
    if (holds(T, "EXPLAIN") || holds(T, "QUERY PLAN")) {
        k.IsRowQuery = true;
        return k;
    }
    struct Rule { const char* word; int drop; };
    // This returns without a message; for ALTER TABLE t DROP COLUMN c the question comes from
    // DestructiveStatementMessage.
    if (holds(T, "ALTER TABLE") || holds(T, "CREATE")) {
        k.IsSchemaChange = true;
        return k;
    }
    const Rule drops[] = {{"DROP TABLE", kDropTable}, {"DROP INDEX", kDropIndex}, {"DROP VIEW", kDropView},
                          {"DROP TRIGGER", kDropTrigger}};
    for (const Rule& r : drops)
        if (holds(T, r.word)) {
            k.IsSchemaChange = true;
            k.Message = QLatin1String(kDropMessages[r.drop]);
            return k;
        }
    if (holds(T, "PRAGMA")) {
        k.IsRowQuery = !T.contains(u'=');
        return k;
    }
    if (startsWith(T, "SELECT") || startsWith(T, "WITH")) {
        k.IsRowQuery = true;
        return k;
    }
    // A text starting with WITH has returned above, so the message for WITH ... DELETE also comes
    // from the statement check.
    if (holds(T, "DELETE")) k.Message = QLatin1String(kDropMessages[kDelete]);
    return k;
}

QString DestructiveStatementMessage(const QString& SQL, bool FirstOnly)
{
    TSQLiteStatementArray statements;
    if (StdSQLite3Split::ReduceToStatements(SQL, statements, false) <= 0) return QString();
    int best = kNone;
    for (const QString& s : statements) {
        const int k = statementKind(s);
        // For "DELETE FROM a; DROP TABLE b" the kinds are 5 and 0, and the question says "Delete a
        // Table".
        if (k != kNone && (best == kNone || k < best)) best = k;
        if (FirstOnly) break;
    }
    return best == kNone ? QString() : QLatin1String(kDropMessages[best]);
}

QString QueryConfirmMessage(const QString& SQL, const TQueryKind& Kind)
{
    if (!Kind.Message.isEmpty()) return Kind.Message;
    // A row query runs its first statement alone, so just that one is judged; a script is judged
    // as a whole.
    const bool rowRoad = Kind.IsRowQuery && !Kind.IsSchemaChange;
    return DestructiveStatementMessage(SQL, rowRoad);
}

QString TailAfterFirstStatement(const QString& SQL)
{
    TSQLiteStatementArray statements;
    if (StdSQLite3Split::ReduceToStatements(SQL, statements, false) <= 1) return QString();
    bool first = true;
    for (qsizetype i = 0; i < statements.size(); ++i) {
        for (const TSqlTok& t : SqlLex(statements[i])) {
            // A piece made of blanks, comments and semicolons counts neither as the first
            // statement nor as the start of the tail.
            if (t.isBlankOrComment() || t.isPunct(u';')) continue;
            if (first) {
                first = false;
                break;
            }
            // Cutting at the token's position drops comments before the statement, so FirstLineOf
            // shows SQL in the refusal.
            return (QStringList{statements[i].mid(t.Pos)} + statements.mid(i + 1)).join(QStringLiteral("\r\n")).trimmed();
        }
    }
    return QString();
}

QString FirstLineOf(const QString& Text)
{
    const QString t = Text.trimmed();
    qsizetype e = 0;
    while (e < t.size() && t[e] != u'\r' && t[e] != u'\n') ++e;
    return t.left(e).trimmed();
}

QString OneRowQueryRefusal(const QString& SQL)
{
    const QString tail = TailAfterFirstStatement(SQL);
    if (tail.isEmpty()) return QString();
    return QStringLiteral("a row query runs one statement; not run: ") + FirstLineOf(tail);
}

QString ScreenCapNotice(qint64 Rows)
{
    return QStringLiteral("Showing the first ") + QString::number(Rows) +
           QStringLiteral(" rows: the rest are not loaded (Query to File writes them all).");
}

QString ScreenCapShortNotice(qint64 Rows)
{
    return QStringLiteral("Showing the first ") + QString::number(Rows) + QStringLiteral(" rows.");
}

QString QuerySuccessShortText(qint64 Rows)
{
    return QStringLiteral("Query Success. ") + ScreenCapShortNotice(Rows);
}

static QString withCapNotice(const QString& Text, qint64 Rows, bool Cut)
{
    return Cut ? Text + u' ' + ScreenCapNotice(Rows) : Text;
}

QString QuerySuccessText(qint64 Rows, bool Cut)
{
    return withCapNotice(QStringLiteral("Query Success."), Rows, Cut);
}

QString PopOutOpenedText(qint64 Rows, bool Cut)
{
    return withCapNotice(QStringLiteral("SQL Query Opened."), Rows, Cut);
}

QString WritingStatementMessage(const QString& SQL)
{
    const QString m = QueryConfirmMessage(SQL, QueryKindOf(SQL));
    // The fallback covers writes that destroy nothing by these rules, such as a plain INSERT.
    return m.isEmpty() ? QStringLiteral("Write to the Database") : m;
}

QString QueryConfirmText(const QString& Message)
{
    return QStringLiteral("You are about to ") + Message + QStringLiteral("...  Continue?");
}

bool CheckQueryKind(QString& SQL, bool& IsRowQuery, bool& IsSchemaChange, bool AskConfirm, bool SkipHist,
                    const TQueryAsk& Ask)
{
    IsRowQuery = false;
    IsSchemaChange = false;
    if (SQL.isEmpty()) return true;
    const TQueryKind k = QueryKindOf(SQL);
    IsRowQuery = k.IsRowQuery;
    IsSchemaChange = k.IsSchemaChange;
    // The flags are already set here, so a caller that wants no question still gets the
    // classification.
    if (!AskConfirm || SkipHist) return true;
    const QString message = QueryConfirmMessage(SQL, k);
    if (message.isEmpty()) return true;
    // Without an Ask callback the answer counts as no, so a destructive text does not run unasked.
    if (Ask && Ask(QStringLiteral("WARNING: "), QueryConfirmText(message), 30)) return true;
    SQL.clear();
    IsSchemaChange = false;
    return false;
}

QString QueryPrefixOf(int Tag)
{
    // The last decimal digit selects the prefix: 10 gives none, 11 gives EXPLAIN and 12 gives
    // EXPLAIN QUERY PLAN.
    const int kind = Tag % 10;
    if (kind == 0) return QString();
    if (kind == 1) return QStringLiteral("EXPLAIN ");
    return QStringLiteral("EXPLAIN QUERY PLAN ");
}

QString EffectivePrefix(const QString& Prefix, const QString& Q)
{
    if (Prefix.isEmpty()) return Prefix;
    // The prefix carries a trailing blank for joining, which is trimmed off for the search.
    // "EXPLAIN " before "EXPLAIN SELECT 1" becomes empty, so the word is not doubled.
    return PosWholeWord(Prefix.trimmed(), Q, 0, 0, true) > 0 ? QString() : Prefix;
}

TStatusColors StatusColorsOf(const QString& Text, int NormalBack)
{
    // Tested before success, so a message holding both words gets the error colours.
    if (PosWholeWord(QStringLiteral("ERROR"), Text, 0, 0, true) > 0) return {0x0000CC, 0xCECEFF};
    if (UpperCaseASCII(Text).contains(QLatin1String("SUCCES"))) return {StatusNormalFont, 0xDDFFDD};
    return {StatusNormalFont, NormalBack};
}

QString LimitClauseOf(int Kind, int QryLimit, int EdtLimit)
{
    const int limit = Kind == 0 ? QryLimit : Kind == 1 ? EdtLimit : 0;
    return limit > 0 ? QStringLiteral(" LIMIT ") + QString::number(limit) : QString();
}

TQuickQuery QuickQueryOf(const QString& TableName, const QString& SchemaName, const QString& Limit)
{
    TQuickQuery q;
    const QString s = SchemaName.trimmed().toLower();
    QString prefix;
    // temp is written without quotes and main gets no prefix at all; other schema names go through
    // quoteName.
    if (s == QLatin1String("temp")) prefix = QStringLiteral("temp.");
    else if (!s.isEmpty() && s != QLatin1String("main")) prefix = quoteName(SchemaName) + u'.';
    q.Head = QStringLiteral("SELECT * FROM ");
    q.Tail = QStringLiteral(" WHERE 1") + Limit + u';';
    q.Text = q.Head + prefix + quoteName(TableName) + q.Tail;
    // In " WHERE 1" the digit is at offset 7. With an unquoted table t the tail starts at 15 and
    // the digit is at 22.
    q.SelStart = int(q.Text.indexOf(q.Tail)) + 7;
    return q;
}

bool EditorTakesQuickQuery(const QString& EditorText, const TQuickQuery& Q, bool Force)
{
    // The tail includes the limit clause, so an earlier quick query is recognized while it carries
    // the same limit.
    return Force || EditorText.trimmed().isEmpty() || (EditorText.contains(Q.Head) && EditorText.contains(Q.Tail));
}

QString RowCountText(qint64 N)
{
    if (N == 0) return QStringLiteral("Empty");
    if (N == 1) return QStringLiteral("One");
    return FormatNumStr(0, QStringLiteral(" "), QStringLiteral("0"), double(N));
}

bool RowCountIsWhole(qint64 N, int QryLimit, bool Cut)
{
    // A count equal to the limit may mean that more rows exist, hence the strict comparison.
    return !Cut && N < QryLimit;
}

double NowDateTime()
{
    // The clock is read once, so date and time belong together even around midnight.
    const QDateTime t = QDateTime::currentDateTime();
    const QDate d = t.date();
    const QTime h = t.time();
    return EncodeDate(d.year(), d.month(), d.day()) + EncodeTime(h.hour(), h.minute(), h.second(), h.msec());
}
