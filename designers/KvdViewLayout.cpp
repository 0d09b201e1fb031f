/*
 * Turns the text of a CREATE VIEW statement into a TViewLayout and writes the record back as SQL.
 * readViewOn fetches the stored text from the schema table and hands it to readView, which strips
 * comments, finds the name, the column list and the SELECT on tokens, and collects the referenced
 * tables; readViewFieldsOn then asks SQLite for the result columns. sqlFrom writes a normalised
 * statement from the record, while sqlKeeping reuses whichever half of the stored text still says
 * the same. The test functions try the result on an open database that is not busy. The record is
 * the shared state: readView resets it completely, so whatever the caller adds must be set after
 * that call.
 */
#include "KvdViewLayout.h"
#include "KSqlLex.h"
#include "KTokens.h"
#include "KvdDryRun.h"
#include "KvdFold.h"
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"
#include "StdToolsText.h"
#include "StdToolsCSV.h"
#include "StdToolsLists.h"
#include "TStringList.h"
#include <sqlite3.h>
#include <chrono>
#include <exception>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The lines of an SQL text, broken only at line breaks outside literals.
QStringList sqlLines(const QString& s)
{
    // Only blank tokens are searched for breaks, so a string literal that spans two lines stays
    // inside one entry. The result has at least one entry, and empty lines are kept: "a", CR LF,
    // CR LF, "b" gives "a", "" and "b".
    QStringList lines;
    QString cur;
    for (const TSqlTok& t : SqlLex(s)) {
        const QString raw = s.mid(t.Pos, t.Len);
        if (t.Kind != TSqlTokKind::Blank) {
            cur += raw;
            continue;
        }
        for (int i = 0; i < raw.size(); ++i) {
            const QChar c = raw.at(i);
            if (c == u'\r' || c == u'\n') {
                lines.append(cur);
                cur.clear();
                // CR LF is one break; without this skip its LF would add an empty line.
                if (c == u'\r' && i + 1 < raw.size() && raw.at(i + 1) == u'\n') ++i;
            } else
                cur += c;
        }
    }
    lines.append(cur);
    return lines;
}

// Orders names with only a to z folded to upper case, the ASCII rule that SQLite uses for
// identifiers, so accented letters stay distinct. On a common start the shorter name comes first.
// Two names are equal when neither is less than the other, which is how readRefs finds duplicates.
bool lessCI(const QString& a, const QString& b)
{
    auto fold = [](QChar c) { return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 32) : c; };
    const int n = int(qMin(a.size(), b.size()));
    for (int i = 0; i < n; ++i) {
        const QChar x = fold(a.at(i)), y = fold(b.at(i));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

// The tables and views named in the FROM clause of each part of the top-level SELECT (the
// parts a compound operator joins): split at JOIN and commas, of each item its name (a quoted
// name is one token, a dotted name stays whole as written). Left out: the names the WITH clause
// defines, a parenthesised item with its alias, a table-valued function (a name followed by
// "("), and whatever stands inside parentheses.
QStringList readRefs(const QString& select)
{
    const TSqlText x(select);
    const int n = int(x.Sig.size());
    // The helpers accept an index outside the token list and answer false, so the code below can
    // look at i - 1 or i + 2 without checking bounds.
    auto at = [&](int i) -> const TSqlTok* { return i >= 0 && i < n ? &x.Sig[i] : nullptr; };
    auto word = [&](int i, const char* w) { return at(i) && at(i)->is(w); };
    auto punct = [&](int i, QChar c) { return at(i) && at(i)->isPunct(c); };
    auto isName = [&](int i) { return at(i) && (at(i)->isName() || at(i)->Kind == TSqlTokKind::String); };
    // past the group opened at i (to the end when it is not closed)
    auto pastParen = [&](int i) {
        const int close = x.matchParen(i);
        return close < 0 ? n : close + 1;
    };
    QStringList ctes;
    int i = 0;
    // The names a WITH clause defines are gathered first, since a later FROM may use them like
    // tables. For WITH a(x) AS (SELECT 1), b AS (SELECT 2) the loop takes a, passes its column
    // list, AS and body, sees the comma and goes on with b. The bodies are skipped whole, so
    // tables used only there are not reported.
    if (word(i, "WITH")) {
        ++i;
        if (word(i, "RECURSIVE")) ++i;
        while (isName(i)) {
            ctes.append(at(i)->Value);
            ++i;
            if (punct(i, u'(')) i = pastParen(i);
            if (word(i, "AS")) ++i;
            if (word(i, "NOT")) ++i;
            if (word(i, "MATERIALIZED")) ++i;
            if (punct(i, u'(')) i = pastParen(i);
            if (!punct(i, u',')) break;
            ++i;
        }
    }
    auto isCte = [&](const QString& Name) {
        for (const QString& c : ctes)
            if (SameTextASCII(c, Name)) return true;
        return false;
    };
    // A FROM clause ends at one of these words. ON and USING are missing because another JOIN or
    // comma may follow them; their tokens are passed over as the rest of the current item.
    static const char* ends[] = {"WHERE", "GROUP", "HAVING", "WINDOW", "ORDER", "LIMIT", "UNION", "EXCEPT", "INTERSECT"};
    auto clauseEnd = [&](int j) {
        if (punct(j, u')') || punct(j, u';')) return true;
        for (const char* w : ends)
            if (word(j, w)) return true;
        return false;
    };
    QStringList names;
    // Each round handles one FROM clause and leaves i at its end, so the search for the next FROM
    // reaches the following part of a compound. For SELECT a FROM t1 x LEFT JOIN main.t2 ON x.i =
    // t2.i, v3 UNION SELECT b FROM t1 the names found are t1, main.t2, v3, t1, and the list
    // returned is main.t2, t1, v3.
    while (i < n) {
        // the next FROM of this level ("IS [NOT] DISTINCT FROM" is an operator)
        while (i < n && !(word(i, "FROM") && !word(i - 1, "DISTINCT"))) i = punct(i, u'(') ? pastParen(i) : i + 1;
        if (i >= n) break;
        ++i;
        bool itemStart = true;
        while (i < n && !clauseEnd(i)) {
            if (word(i, "JOIN") || punct(i, u',')) {
                itemStart = true;
                ++i;
                continue;
            }
            // Once an item's name has been taken, aliases, join words and ON conditions are
            // stepped over until JOIN or a comma starts the next item. Parentheses are jumped as a
            // whole, so a comma inside a function call does not start an item.
            if (!itemStart) {
                i = punct(i, u'(') ? pastParen(i) : i + 1;
                continue;
            }
            itemStart = false;
            if (punct(i, u'(')) {
                i = pastParen(i);   // a subquery or a group of joins, and then its alias
                continue;
            }
            if (!isName(i)) {
                ++i;
                continue;
            }
            const int first = i;
            QString name = at(i)->Value;
            // After the loop i stands on the last part of the dotted name, and the increment below
            // moves past it.
            while (punct(i + 1, u'.') && isName(i + 2)) {
                name += u'.' + at(i + 2)->Value;
                i += 2;
            }
            ++i;
            if (punct(i, u'(')) continue;   // a table-valued function
            bool any = false;
            for (QChar c : name)
                if (c.isLetterOrNumber()) any = true;
            // Only an undotted name, where i has moved by exactly one token, can mean a WITH name:
            // main.a is still reported when the WITH clause defines a. Names without a single
            // letter or digit are dropped.
            if (any && !(i == first + 1 && isCte(name))) names.append(name);
        }
    }
    // The sort is stable, so of names that differ only in case the one written first comes first,
    // and its spelling survives the removal of duplicates.
    std::stable_sort(names.begin(), names.end(), lessCI);
    QStringList out;
    for (const QString& m : names) {
        bool dup = false;
        for (const QString& o : out)
            if (!lessCI(o, m) && !lessCI(m, o)) dup = true;
        if (!dup) out.append(m);
    }
    return out;
}

// The significant index of the last word of the CREATE [TEMP] VIEW phrase, -1 when none.
int createPhraseEnd(const TSqlText& x, bool& isTemp)
{
    // The plain CREATE VIEW form is looked for through the whole text before the TEMP form. isTemp
    // is only ever set to true here, so the caller must pass it in as false. In CREATE TEMP VIEW v
    // the result is 2, the index of VIEW.
    const int n = int(x.Sig.size());
    auto w = [&](int i, const char* word) { return i < n && x.Sig[i].is(word); };
    for (int i = 0; i < n; ++i)
        if (w(i, "CREATE") && w(i + 1, "VIEW")) return i + 1;
    for (int i = 0; i < n; ++i)
        if (w(i, "CREATE") && (w(i + 1, "TEMP") || w(i + 1, "TEMPORARY")) && w(i + 2, "VIEW")) {
            isTemp = true;
            return i + 2;
        }
    return -1;
}

// The significant index of the AS that opens the SELECT, -1 when none.
int asAfter(const TSqlText& x, int phraseEnd)
{
    // The search starts two tokens after VIEW, which leaves room for at least one token as the
    // name. In CREATE VIEW v AS SELECT 1 the phrase ends at 1, v is 2 and AS is found at 3.
    for (int i = phraseEnd + 2; i < int(x.Sig.size()); ++i)
        if (x.Sig[i].is("AS")) return i;
    return -1;
}

QString colText(sqlite3_stmt* st, int i)
{
    // The text must be fetched before the byte count, because sqlite3_column_text may convert the
    // value and the count has to be that of the UTF-8 form. The QString is a copy and outlives the
    // statement; SQL NULL gives a null string.
    const unsigned char* p = sqlite3_column_text(st, i);
    const int n = sqlite3_column_bytes(st, i);
    return p ? QString::fromUtf8(reinterpret_cast<const char*>(p), n) : QString();
}

} // namespace

// False is returned only for a text of six characters or fewer. Other texts that cannot be read
// give true, with vName empty and the reason in Comment, so a caller has to test vName as well as
// the result.
bool KvdViewLayout::readView(const QString& sStmnt, TViewLayout& k)
{
    k = TViewLayout();
    const QString stmt = sStmnt.trimmed();
    if (stmt.size() <= 6) {
        k.Comment = QStringLiteral("View Statement invalid (") + stmt + u')';
        return false;
    }
    try {
        // Comments out, control characters outside literals to blanks.
        const TSqlToks toks = SqlLex(u' ' + stmt);
        // src must be the very string that was lexed, leading blank included, since Pos and Len of
        // the tokens index into it.
        const QString src = u' ' + stmt;
        QString block, line, clean;
        for (const TSqlTok& t : toks) {
            const QString raw = src.mid(t.Pos, t.Len);
            if (t.Kind == TSqlTokKind::BlockComment) {
                if (block.isEmpty()) block = t.Value.trimmed();
                if (!clean.isEmpty() && !clean.endsWith(u' ')) clean += u' ';
            } else if (t.Kind == TSqlTokKind::LineComment) {
                line = t.Value.trimmed();
            } else if (t.Kind == TSqlTokKind::Blank) {
                QString b = raw;
                // CR LF turns into two blanks here, and the SELECT step below turns each pair of
                // blanks back into a line break. A lone LF becomes one blank and so joins its two
                // lines.
                for (QChar& c : b)
                    if (c.unicode() < 32) c = u' ';
                clean += b;
            } else
                clean += raw;
        }
        k.Comment = !block.isEmpty() ? block : line;

        const TSqlText x(clean);
        const int n = int(x.Sig.size());
        auto w = [&](int i, const char* word) { return i < n && x.Sig[i].is(word); };
        const int phraseEnd = createPhraseEnd(x, k.isTemp);
        if (phraseEnd < 0) {
            k.Comment = QStringLiteral("Missing CREATE statement");
            return true;
        }
        const int as = asAfter(x, phraseEnd);
        if (as < 0) {
            k.Comment = QStringLiteral("Missing \"AS SELECT...\" directive");
            return true;
        }
        int p = phraseEnd + 1;
        if (w(p, "IF") && w(p + 1, "NOT") && w(p + 2, "EXISTS")) p += 3;
        // The dotted form is tried first, and all three of its tokens must stand before the AS.
        if (p + 2 < as && x.Sig[p].isName() && x.Sig[p + 1].isPunct(u'.') && x.Sig[p + 2].isName()) {
            k.vSchema = x.Sig[p].Value;
            k.vName = x.Sig[p + 2].Value;
            p += 3;
        } else if (p < as && x.Sig[p].isName()) {
            k.vName = x.Sig[p].Value;
            ++p;
        }
        // the column list of CREATE VIEW v(a, b)
        if (p < as && x.Sig[p].isPunct(u'(') && x.matchParen(p) == as - 1) {
            // The list counts only when its closing parenthesis is the token just before AS. Each
            // item must be a single name token; anything else clears vName, which makes the check
            // below reject the statement.
            for (const auto& it : x.splitItems(p, as - 1)) {
                if (it.first != it.second || !x.Sig[it.first].isName()) {
                    k.vName.clear();
                    break;
                }
                k.vColList.append(x.Sig[it.first].Value);
            }
            p = as;
        }
        // Any token left between the name or column list and AS invalidates the name, as in CREATE
        // VIEW v x AS, where p stops at x.
        if (p != as) k.vName.clear();
        if (k.vName.isEmpty()) {
            k.vSchema.clear();
            k.vColList.clear();
            k.Comment = QStringLiteral("Invalid statement Name");
            return true;
        }
        // The SELECT text: pairs of blanks outside literals become line breaks.
        const QString sel = clean.mid(x.Sig[as].Pos + x.Sig[as].Len).trimmed();
        QString broken;
        for (const TSqlTok& t : SqlLex(sel)) {
            const QString raw = sel.mid(t.Pos, t.Len);
            if (t.Kind != TSqlTokKind::Blank) {
                broken += raw;
                continue;
            }
            // Two blanks give one break, three give a break and a blank, four give two breaks. The
            // empty lines that result are dropped when vSelect is put together.
            for (int i = 0; i < raw.size();) {
                if (i + 1 < raw.size()) {
                    broken += kCrLf;
                    i += 2;
                } else {
                    broken += raw.at(i);
                    ++i;
                }
            }
        }
        for (const QString& l : sqlLines(broken))
            if (!l.trimmed().isEmpty()) k.vSelect += l + kCrLf;
        k.vRefs = readRefs(k.vSelect);
    } catch (const std::exception&) {}
    return true;
}

namespace {
// A name as given; one in quotes loses them.
QString nameAsGiven(const QString& s)
{
    // Inside quotes a doubled quote character stands for one, so "a""b" gives a"b. Square brackets
    // have no such escape. The length test keeps a lone quote from being taken as both the opening
    // and the closing one.
    if (s.size() >= 2) {
        const QChar a = s.front(), z = s.back();
        if ((a == u'"' && z == u'"') || (a == u'`' && z == u'`') || (a == u'\'' && z == u'\'')) {
            QString v = s.mid(1, s.size() - 2);
            v.replace(QString(a) + a, QString(a));
            return v;
        }
        if (a == u'[' && z == u']') return s.mid(1, s.size() - 2);
    }
    return s;
}
} // namespace

// Failures before the text is parsed leave the record as it was apart from Comment, and an empty
// name does not touch even that. The name is compared with SQLite's default binary collation, so
// its case must match the stored one.
bool KvdViewLayout::readViewOn(sqlite3* db, const QString& sViewName, const QString& sDBSchema, TViewLayout& k)
{
    const QString name = nameAsGiven(sViewName);
    const QString schema = UnquoteIdent(sDBSchema);
    if (name.isEmpty()) return false;
    const QString low = schema.trimmed().toLower();
    const QString master = low.isEmpty() || low == QLatin1String("main") ? QStringLiteral("sqlite_master")
                           : low == QLatin1String("temp")
                               ? QStringLiteral("sqlite_temp_master")
                               : QuoteIdent(schema.trimmed(), false, true) + ".sqlite_master";
    // The schema is part of the statement and cannot be a bound parameter, hence the quoting
    // above; the view name is bound, so it needs none.
    const QByteArray sql = ("SELECT sql FROM " + master + " WHERE type='view' AND name=?1;").toUtf8();
    sqlite3_stmt* st = nullptr;
    QString value;
    // A null handle is given an error code so that it takes the same exit as a failed prepare; the
    // message is then chosen without asking the missing connection.
    int rc = db ? sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) : SQLITE_MISUSE;
    if (rc == SQLITE_OK) {
        const QByteArray n = name.toUtf8();
        sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            value = colText(st, 0).trimmed();
            // A row and an empty result both count as a successful read. With no row, value stays
            // empty and the length test below reports the view as not found.
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) {
        k.Comment = QStringLiteral("Error reading View SQL: ") +
                    (db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("Database not open"));
        sqlite3_finalize(st);
        return false;
    }
    sqlite3_finalize(st);
    if (value.size() <= 6) {
        k.Comment = QStringLiteral("View not found (") + name + u')';
        return false;
    }
    const bool ok = readView(value, k);
    // These assignments must follow readView, which clears the record. The schema comes from the
    // caller, as does the temp flag when that schema is temp, so neither depends on what the
    // stored text says.
    k.vStored = value;
    k.vSchema = schema;
    if (schema.trimmed().toLower() == QLatin1String("temp")) k.isTemp = true;
    return ok;
}

// An empty name returns false without a message, before the database is looked at. A null or
// closed database is reported as not open.
bool KvdViewLayout::readView(TSQLite3Database* DB, const QString& sViewName, const QString& sDBSchema, TViewLayout& k)
{
    if (nameAsGiven(sViewName).isEmpty()) return false;
    if (!DB || !DB->IsOpen() || DB->IsBusy()) {
        k.Comment = QStringLiteral("Error reading View SQL: ") +
                    (DB && DB->IsBusy() ? QStringLiteral("Database Busy") : QStringLiteral("Database not open"));
        return false;
    }
    return readViewOn(DB->Handle(), sViewName, sDBSchema, k);
}

KvdViewLayout::TViewClassBudget::TViewClassBudget(qint64 TotalMs, TClock Clock)
    : FTotal(TotalMs), FClock(std::move(Clock))
{
}

// Milliseconds from the clock passed to the constructor, otherwise from steady_clock, which does
// not jump when the system time is changed. The start is arbitrary, so only differences mean
// anything.
qint64 KvdViewLayout::TViewClassBudget::Now() const
{
    if (FClock) return FClock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {
// One view's class step: the VM steps of the floor are counted down first; past them the
// shared time is asked every 16 calls, and the statement stops once the view has had it.
struct TClassStep {
    int floorLeft = KvdViewLayout::ClassBudgetSteps;
    int calls = 0;
    KvdViewLayout::TViewClassBudget* shared = nullptr;
    qint64 start = 0;
    bool stopped = false;
};

// SQLite calls this during a step, and a non-zero result interrupts the statement. If the floor
// were three intervals, the first two calls would return 0 and the third would go on to the time
// check.
int budgetStep(void* Step)
{
    TClassStep& s = *static_cast<TClassStep*>(Step);
    if (s.floorLeft > 0) {
        s.floorLeft -= SQLiteProgressInterval;
        if (s.floorLeft > 0) return 0;
    }
    // Calls 1 to 15 pass without reading the clock and the 16th reads it, which keeps the check
    // cheap. With no shared budget both time tests are skipped and the statement stops as soon as
    // the floor is used up.
    if (s.shared && (++s.calls & 15) != 0) return 0;
    if (s.shared && s.shared->Now() - s.start < s.shared->LeftMs()) return 0;
    // The flag tells this stop from an interrupt that comes from elsewhere, which gives the same
    // result code.
    s.stopped = true;
    return 1;
}
}  // namespace

// Takes the column names from the prepared statement and the types from one row at most. Running
// out of budget still succeeds, with declared types in place of value classes. Since a connection
// has a single progress handler, Owner must be passed when the connection belongs to a
// TSQLite3Database; without it the handler is simply removed.
bool KvdViewLayout::readViewFieldsOn(sqlite3* db, TViewLayout& k, TSQLite3Database* Owner, TViewClassBudget* Budget)
{
    k.vCols.clear();
    k.vTypes.clear();
    k.vError.clear();
    if (k.vName.isEmpty()) {
        k.vError = QStringLiteral("No View name");
        return false;
    }
    // the column names, and the value classes of the first row
    const QString target = k.vSchema.trimmed().isEmpty()
                               ? QuoteIdent(k.vName)
                               : QuoteIdent(k.vSchema.trimmed(), false, true) + u'.' + QuoteIdent(k.vName, false, true);
    const QByteArray sql = ("SELECT * FROM " + target + ";").toUtf8();
    sqlite3_stmt* st = nullptr;
    // Preparing already makes SQLite resolve the view, so a missing table or column inside it
    // shows up here, and its message goes into vError.
    if (!db || sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        k.vError = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("Database not open");
        sqlite3_finalize(st);
        return false;
    }
    // a view whose first row takes for ever gives its classes up at the budget: the connection's
    // one progress handler counts the steps, and is given back afterwards (no events run meanwhile)
    TClassStep step;
    step.shared = Budget;
    if (Budget) step.start = Budget->Now();
    sqlite3_progress_handler(db, SQLiteProgressInterval, budgetStep, &step);
    const int rc = sqlite3_step(st);
    // The handler must be replaced before this function returns, because it holds a pointer to the
    // local variable step.
    if (Owner) sqlite3_progress_handler(db, SQLiteProgressInterval, SQLiteProgressCallback, Owner);
    else sqlite3_progress_handler(db, 0, nullptr, nullptr);
    // The time used is charged whether the step succeeded, failed or was stopped, so the views
    // read later share what remains.
    if (Budget) Budget->Take(Budget->Now() - step.start);
    const bool spent = rc == SQLITE_INTERRUPT && step.stopped;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE && !spent) {
        k.vError = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        return false;
    }
    const int n = sqlite3_column_count(st);
    static const char* classes[] = {"", "INTEGER", "REAL", "TEXT", "BLOB", "NULL"};
    for (int i = 0; i < n; ++i) {
        k.vCols.append(QString::fromUtf8(sqlite3_column_name(st, i)));
        if (spent) {
            // After an interrupt there is no row to inspect. The declared type is null for an
            // expression such as count(*), which leaves that column's type empty.
            k.vTypes.append(QString::fromUtf8(sqlite3_column_decltype(st, i)));
            continue;
        }
        // SQLite's type codes run from 1 for INTEGER to 5 for NULL and index the table above
        // directly. A view without rows reports NULL for each column.
        const int t = rc == SQLITE_ROW ? sqlite3_column_type(st, i) : SQLITE_NULL;
        k.vTypes.append(QString::fromLatin1(classes[qBound(1, t, 5)]));
    }
    sqlite3_finalize(st);
    if (n == 0) {
        k.vError = QStringLiteral("No column headers in View");
        return false;
    }
    return true;
}

// Passes DB as the owner, so that its own progress handler is put back after the step. When the
// database cannot be used the old columns are cleared too, and no stale list stays beside the
// error.
bool KvdViewLayout::readViewFields(TSQLite3Database* DB, TViewLayout& k, TViewClassBudget* Budget)
{
    if (!DB || !DB->IsOpen() || DB->IsBusy()) {
        k.vCols.clear();
        k.vTypes.clear();
        k.vError = DB && DB->IsBusy() ? QStringLiteral("Database Busy") : QStringLiteral("Database not open");
        return false;
    }
    return readViewFieldsOn(DB->Handle(), k, DB, Budget);
}

// Gives an empty string when the name or the SELECT is missing or an exception occurs. The record
// is not const because a schema of temp sets isTemp, and testViewSQL relies on that.
QString KvdViewLayout::sqlFrom(TViewLayout& k)
{
    try {
        if (k.vName.isEmpty() || k.vSelect.trimmed().isEmpty()) return QString();
        QStringList lines;
        for (const QString& l : sqlLines(k.vSelect))
            if (!l.trimmed().isEmpty()) lines.append(l.trimmed());
        if (lines.isEmpty()) return QString();
        QString body;
        for (int i = 0; i < lines.size(); ++i) {
            const QString& l = lines[i];
            QString indent;
            if (i > 0) {
                // The first six characters decide the indent: "WHERE x" gets one blank, HAVING and
                // UNION none, other lines two, and the first line none. The lines were trimmed
                // above, so writing a view repeatedly does not push it further to the right.
                const QString head = l.left(6).toUpper();
                if (head == QLatin1String("WHERE ") || head == QLatin1String("ORDER ") ||
                    head == QLatin1String("GROUP ") || head == QLatin1String("LIMIT "))
                    indent = QStringLiteral(" ");
                else if (head == QLatin1String("HAVING") || head.left(5) == QLatin1String("UNION"))
                    indent.clear();
                else
                    indent = QStringLiteral("  ");
            }
            body += indent + l + kCrLf;
        }
        QString prefix;
        const QString schema = k.vSchema.trimmed();
        // A temp view is marked by the TEMPORARY keyword and a view of main needs no prefix; only
        // another schema is written before the name.
        if (schema.toLower() == QLatin1String("temp"))
            k.isTemp = true;
        else if (!schema.isEmpty() && schema.toLower() != QLatin1String("main"))
            prefix = QuoteIdent(schema, false, true) + u'.';
        QString out = k.isTemp ? QStringLiteral("CREATE TEMPORARY VIEW ") : QStringLiteral("CREATE VIEW ");
        out += prefix + QuoteIdent(k.vName, false, !prefix.isEmpty());
        if (!k.vColList.isEmpty()) {
            QStringList cols;
            for (const QString& c : k.vColList) cols.append(QuoteIdent(c));
            out += u'(' + cols.join(QStringLiteral(", ")) + u')';
        }
        if (!k.Comment.trimmed().isEmpty())
            out += QStringLiteral(" /* ") + SafeCommentText(k.Comment.trimmed()) + QStringLiteral(" */");
        out += QStringLiteral(" AS ") + kCrLf + body;
        return out;
    } catch (const std::exception&) {
        return QString();
    }
}

namespace {
// Where a CREATE VIEW text's SELECT starts (just after its AS), -1 when it has none.
int selectStart(const TSqlText& x)
{
    // The result is a character offset, valid only in the text that x was built from: 16 for
    // CREATE VIEW v AS SELECT 1, where AS starts at 14.
    bool temp = false;
    const int phrase = createPhraseEnd(x, temp);
    const int as = phrase < 0 ? -1 : asAfter(x, phrase);
    return as < 0 ? -1 : x.Sig[as].Pos + x.Sig[as].Len;
}

// The comment token readView keeps: the first non-empty block comment, else the last line comment.
const TSqlTok* commentSource(const TSqlText& x)
{
    // The choice must match readView's, because sqlKeeping compares the comment readView kept and
    // then replaces the token found here. As there, the last line comment counts even when it is
    // empty, and the result is then null.
    const TSqlTok* line = nullptr;
    for (const TSqlTok& t : x.Comments) {
        if (t.Kind == TSqlTokKind::BlockComment && !t.Value.trimmed().isEmpty()) return &t;
        if (t.Kind == TSqlTokKind::LineComment) line = &t;
    }
    return line && !line->Value.trimmed().isEmpty() ? line : nullptr;
}
} // namespace

// Cuts the stored text just after its AS and decides for the head and the SELECT separately
// whether to keep it. With create view v as select 1 stored and the SELECT changed to SELECT 2,
// the lower-case head stays and only the part after as is rewritten. If nothing is stored, or
// either text cannot be split, the result is that of sqlFrom.
QString KvdViewLayout::sqlKeeping(TViewLayout& k)
{
    const QString made = sqlFrom(k);
    if (k.vStored.isEmpty() || made.isEmpty()) return made;
    TViewLayout was;
    // The stored text goes through the same reader as the record did, so the comparisons below are
    // between parsed values and not between spellings.
    readView(k.vStored, was);
    const TSqlText stored(k.vStored), ours(made);
    const int at = selectStart(stored), madeAt = selectStart(ours);
    if (was.vName.isEmpty() || at < 0 || madeAt < 0) return made;
    // the stored head never names its schema: kept only for a view of main
    const QString schema = k.vSchema.trimmed().toLower();
    const bool headKept = (schema.isEmpty() || schema == QLatin1String("main")) && !k.isTemp && !was.isTemp &&
                          was.vName == k.vName && was.vColList == k.vColList;
    // the SELECT as sqlFrom writes it: its non-blank lines, trimmed
    const auto lines = [](const QString& sel) {
        // Indentation and empty lines do not count as a change of the SELECT, but moving a line
        // break does.
        QStringList l;
        for (const QString& x : sqlLines(sel))
            if (!x.trimmed().isEmpty()) l.append(x.trimmed());
        return l;
    };
    const bool bodyKept = lines(was.vSelect) == lines(k.vSelect);
    const QString comment = k.Comment.trimmed();
    const bool commentKept = was.Comment == comment;

    // the comment stays where it was written while that part is kept
    QString out = k.vStored;
    const TSqlTok* c = commentSource(stored);
    const bool inKept = c && (c->Pos < at ? headKept : bodyKept);
    if (inKept && !commentKept) {
        // The new text keeps the kind of comment that was there. In a line comment, breaks become
        // blanks, since a break would end the comment and leave the rest to be read as SQL. An
        // empty comment removes the token.
        QString text;
        if (!comment.isEmpty())
            text = c->Kind == TSqlTokKind::BlockComment ? QStringLiteral("/* ") + SafeCommentText(comment) + " */"
                                                        : QStringLiteral("-- ") + QString(comment).replace(u'\n', u' ').replace(u'\r', u' ');
        out.replace(c->Pos, c->Len, text);
    }
    const int shift = inKept && c->Pos < at ? int(out.size() - k.vStored.size()) : 0;
    QString head = out.left(at + shift), body = out.mid(at + shift);
    if (!bodyKept) body = made.mid(madeAt);
    if (!headKept) {
        // sqlFrom's head carries the comment unless it stays in the kept SELECT
        TViewLayout h = k;
        // Here the head is being rewritten, so a comment in a kept part is in the SELECT; without
        // clearing it the statement would carry it twice.
        if (inKept) h.Comment.clear();
        const QString m = sqlFrom(h);
        head = m.left(selectStart(TSqlText(m)));
    } else if (!inKept && !comment.isEmpty()) {
        // a new comment, or one whose SELECT was rewritten: before the AS
        const int as = at - 2 + shift;
        head = head.left(as) + QStringLiteral("/* ") + SafeCommentText(comment) + QStringLiteral(" */ ") + head.mid(as);
    }
    return head + body;
}

// Drops and recreates the view inside a dry run and reports through err, which also carries the
// success text. SQLite does not look up a view's tables when it is created, so a pass does not
// show that they exist; testViewSelect is the one that runs the SELECT.
bool KvdViewLayout::testViewSQL(TSQLite3Database* DB, TViewLayout& k, QString& err)
{
    err = QStringLiteral("Database inaccessible or busy");
    if (!DB || !DB->IsOpen() || DB->IsBusy()) return false;
    if (k.vName.trimmed().isEmpty()) {
        err = QStringLiteral("Invalid View Name");
        return false;
    }
    if (k.vSelect.trimmed().isEmpty()) {
        err = QStringLiteral("Missing SELECT statement for this View");
        return false;
    }
    const QString create = sqlFrom(k); // a view of temp comes back isTemp
    // This has to come after sqlFrom, which may have just set isTemp. The drop names its schema
    // because a bare name could match a view of the same name in another one.
    const QString schema = k.isTemp ? QStringLiteral("temp")
                           : k.vSchema.trimmed().isEmpty() ? QStringLiteral("main")
                                                           : k.vSchema.trimmed();
    const QString drop = QStringLiteral("DROP VIEW IF EXISTS ") + QuoteIdent(schema, false, true) + u'.' +
                         QuoteIdent(k.vName, false, true) + u';';
    QString stepErr;
    const auto work = [&] {
        // An existing view of this name would make the CREATE fail, so it is dropped first; IF
        // EXISTS lets a new view through.
        if (!DB->Execute(drop)) {
            stepErr = QStringLiteral("Failed to DROP previous instance: ") + DB->LastError();
            return false;
        }
        if (!DB->Execute(create)) {
            stepErr = QStringLiteral("Failed to create VIEW: ") + DB->LastError();
            return false;
        }
        return true;
    };
    QString runErr;
    switch (KvdDryRun::Run(*DB, work, runErr)) {
    case KvdDryRun::drBeginFailed:
        err = QStringLiteral("Failed to start transaction: ") + runErr;
        return false;
    case KvdDryRun::drWorkFailed:
        // stepErr holds the reason when the drop or the create failed; otherwise the dry run's own
        // message is used.
        err = stepErr.isEmpty() ? runErr : stepErr;
        return false;
    case KvdDryRun::drRollbackFailed:
        err = runErr;
        return false;
    case KvdDryRun::drPassed:
        break;
    }
    err = QStringLiteral("View creation test success - SQL is valid.");
    return true;
}

// Adds a row limit so that a test does not fetch the whole result; a text in which the word LIMIT
// is found comes back only trimmed. SELECT 1; becomes SELECT 1 LIMIT 1; with the clause put before
// the semicolon.
QString KvdViewLayout::selectWithLimit(const QString& sSelect, bool bShowPopOut)
{
    QString s = sSelect.trimmed();
    if (PosWholeWord(QStringLiteral("LIMIT"), s, 5, 0, true) > 0) return s;
    const QString clause = QStringLiteral(" LIMIT ") + (bShowPopOut ? QStringLiteral("50") : QStringLiteral("1"));
    const qsizetype semi = s.lastIndexOf(u';');
    bool append = semi <= 0;
    // A clause word after the last semicolon means that semicolon did not end the statement. In
    // SELECT ';' FROM t it sits in a literal, the tail contains FROM, and the limit is appended at
    // the end.
    if (!append) {
        const QString tail = s.mid(semi + 1);
        for (const char* w : {"FROM", "WHERE", "GROUP", "ORDER"})
            if (PosWholeWord(QString::fromLatin1(w), tail, 0, 0, true) > 0) append = true;
    }
    if (append) return s + clause + u';';
    return s.insert(semi, clause);
}

// Runs the SELECT text itself, so the view need not exist in the database. onRows is called only
// on success and only when bShowPopOut is set; it receives the SQL with its limit.
bool KvdViewLayout::testViewSelect(TSQLite3Database* DB, TViewLayout& k, QString& err, bool bShowPopOut,
                                   const std::function<void(const QString& SQL, const TStringList& Rows)>& onRows)
{
    err = QStringLiteral("Database is inaccessible or busy.");
    if (!DB || !DB->IsOpen() || DB->IsBusy()) return false;
    if (k.vSelect.trimmed().isEmpty()) {
        err = QStringLiteral("Missing SELECT statement");
        return false;
    }
    const QString sql = selectWithLimit(k.vSelect, bShowPopOut);
    TStringList rows;
    if (!DB->QueryToCSV(rows, sql, true, false, 131072, -1, false)) {
        err = QStringLiteral("SELECT query failed: ") + DB->LastError();
        return false;
    }
    err = QStringLiteral("SELECT query is valid SQL");
    // Fewer than two lines counts as no results, and the function returns false even though err
    // calls the SQL valid.
    if (rows.Count() < 2) {
        err += QStringLiteral(", but produces no results.");
        return false;
    }
    err = QStringLiteral("Success - ") + err + u'.';
    if (bShowPopOut && onRows) onRows(sql, rows);
    return true;
}
