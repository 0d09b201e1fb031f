/*
 * Turns the text of a CREATE TRIGGER into a TTriggerLayout, writes such a record back as SQL, and
 * moves a record to another table name with its columns renamed. Parsing walks the tokens from
 * left to right and stores timing and event as small codes, which the writer uses as indexes into
 * the word tables. The columns of UPDATE OF travel as one comma-separated text that parser, writer
 * and renaming share. Parsing and renaming answer a std::exception with false, while the writer
 * throws on a code beyond its tables.
 */
#include "KvdTrigLayout.h"
#include "KSqlLex.h"
#include "StdSQLite3Schema.h"
#include "KvdFold.h"
#include <stdexcept>

// The Items and Words tables run in parallel, and their positions are the codes set in
// parseTriggerOn: timing 2 is After, event 4 is Update of. Position 0 stands for no choice, so the
// order must not change.
const char* const TriggerTimingItems[4] = {"", "Before", "After", "Instead of"};
const char* const TriggerEventItems[5] = {"", "Delete", "Insert", "Update", "Update of"};
const char* const TriggerTimingWords[4] = {"", "BEFORE", "AFTER", "INSTEAD OF"};
const char* const TriggerEventWords[5] = {"", "DELETE", "INSERT", "UPDATE", "UPDATE OF"};

bool KvdTrigLayout::parseTrigger(const QString& sTriggerCreate, TTriggerLayout& t)
{
    QString schema;
    return parseTriggerOn(sTriggerCreate, t, schema);
}

// Resets t and fills it while reading, so after false it may hold the parts read before the text
// stopped making sense. tableSchema gets the qualifier of the table after ON, or stays empty.
bool KvdTrigLayout::parseTriggerOn(const QString& sTriggerCreate, TTriggerLayout& t, QString& tableSchema)
{
    t = TTriggerLayout();
    tableSchema.clear();
    try {
        const TSqlText x(sTriggerCreate.trimmed());
        const int n = int(x.Sig.size());
        t.Comment = x.lastComment();
        const int a = x.findWord("TRIGGER", 0);
        if (a < 0) return false;
        // TEMP counts only before the word TRIGGER; later in the text it could be a schema or a
        // name.
        for (int k = 0; k < a; ++k)
            if (x.Sig[k].is("TEMP") || x.Sig[k].is("TEMPORARY")) t.isTemp = true;
        int p = a + 1;
        auto w = [&](int k, const char* word) { return k < n && x.Sig[k].is(word); };
        if (w(p, "IF") && w(p + 1, "NOT") && w(p + 2, "EXISTS")) p += 3;
        if (p >= n || !x.Sig[p].isName()) return false;
        t.trigName = x.Sig[p].Value;
        ++p;
        if (p + 1 < n && x.Sig[p].isPunct(u'.') && x.Sig[p + 1].isName()) {
            // For main.trg only trg is kept; the trigger's own schema is not handed back.
            t.trigName = x.Sig[p + 1].Value;
            p += 2;
        }
        if (w(p, "BEFORE")) {
            t.trigExecTiming = 1;
            ++p;
        } else if (w(p, "AFTER")) {
            t.trigExecTiming = 2;
            ++p;
        } else if (w(p, "INSTEAD") && w(p + 1, "OF")) {
            t.trigExecTiming = 3;
            p += 2;
        }
        if (w(p, "DELETE"))
            t.trigEvent = 1;
        else if (w(p, "INSERT"))
            t.trigEvent = 2;
        else if (w(p, "UPDATE"))
            t.trigEvent = 3;
        else
            return false;
        ++p;
        if (t.trigEvent == 3 && w(p, "OF")) {
            ++p;
            QStringList cols;
            // Reads names up to ON and passes over commas; any other token refuses the trigger. At
            // least one name is needed before the event changes from 3 to 4.
            while (p < n && !x.Sig[p].is("ON")) {
                if (x.Sig[p].isName())
                    cols.append(x.Sig[p].Value);
                else if (!x.Sig[p].isPunct(u','))
                    return false;
                ++p;
            }
            if (cols.isEmpty()) return false;
            // an empty name stays a field of the list
            QStringList items;
            for (const QString& c : cols) items.append(c.isEmpty() ? QStringLiteral("\"\"") : kvdfold::CSVItem(c));
            t.trigFields = items.join(u',');
            t.trigEvent = 4;
        }
        if (!w(p, "ON")) return false;
        ++p;
        if (p >= n || !x.Sig[p].isName()) return false;
        t.trigTable = x.Sig[p].Value;
        ++p;
        if (p + 1 < n && x.Sig[p].isPunct(u'.') && x.Sig[p + 1].isName()) {
            tableSchema = t.trigTable;
            t.trigTable = x.Sig[p + 1].Value;
            p += 2;
        }
        if (w(p, "FOR") && w(p + 1, "EACH") && w(p + 2, "ROW")) p += 3;
        // the body's BEGIN: a keyword outside the WHEN expression's brackets, not a name after "."
        int b = x.findWord("BEGIN", p);
        while (b > 0 && x.Sig[b - 1].isPunct(u'.')) b = x.findWord("BEGIN", b + 1);
        if (b < 0) return false;
        if (w(p, "WHEN")) {
            // b == p + 1 means BEGIN follows WHEN directly, so there is no condition. Without
            // WHEN, BEGIN has to be the very next token.
            if (b <= p + 1) return false;
            t.trigWhen = x.cleanSpan(p + 1, b - 1);
        } else if (p != b)
            return false;
        int e = -1;
        // Searched from the back, because a CASE in the body has an END of its own; the last END
        // closes the trigger. With e == b + 1 there would be nothing between BEGIN and END.
        for (int k = n - 1; k > b; --k)
            if (x.Sig[k].is("END")) {
                e = k;
                break;
            }
        if (e < 0 || e <= b + 1) return false;
        // A token in the body that is not closed, such as a string without its end quote, could
        // have swallowed the rest, so the text is refused.
        for (int k = b + 1; k < e; ++k)
            if (!x.Sig[k].Closed) return false;
        t.trigExecCode = x.cleanSpan(b + 1, e - 1);
        return !t.trigExecCode.isEmpty();
    } catch (const std::exception&) {
        return false;
    }
}

QString KvdTrigLayout::sqlFrom(TTriggerLayout& t) { return sqlFromOn(t, QString()); }

QString KvdTrigLayout::sqlFromOn(TTriggerLayout& t, const QString& tableSchema)
{
    // Checked before the codes index the word tables, whose last positions are 3 and 4.
    if (t.trigExecTiming > 3 || t.trigEvent > 4) throw std::out_of_range("trigger timing or event code");
    const QString TEMP = t.isTemp ? QStringLiteral(" TEMPORARY") : QString();
    QString COLS;
    // A column list is written only for Update of. One left over from another event stays in the
    // record but out of the SQL.
    if (!t.trigFields.isEmpty() && t.trigEvent >= 4) {
        QStringList q;
        for (const QString& c : kvdfold::ParseCSVLine(t.trigFields)) q.append(QuoteIdent(c, false, c.isEmpty()));
        COLS = u' ' + q.join(QStringLiteral(", "));
    }
    const QString CMT = t.Comment.trimmed().isEmpty()
                            ? QString()
                            : QStringLiteral(" /* ") + SafeCommentText(t.Comment.trimmed()) + QStringLiteral(" */ ");
    const QString WHEN = t.trigWhen.isEmpty() ? QString() : QStringLiteral(" WHEN ") + t.trigWhen;
    const QString crlf = QStringLiteral("\r\n");
    // The body goes in as it stands and must bring its own last semicolon, as the span
    // parseTriggerOn takes up to END does. IF NOT EXISTS and FOR EACH ROW are written whether or
    // not the parsed text had them.
    return QStringLiteral("CREATE") + TEMP + QStringLiteral(" TRIGGER IF NOT EXISTS ") +
           QuoteIdent(t.trigName, false, t.trigName.isEmpty()) + crlf + QStringLiteral("  ") +
           QString::fromLatin1(TriggerTimingWords[t.trigExecTiming]) + u' ' +
           QString::fromLatin1(TriggerEventWords[t.trigEvent]) + COLS + CMT + crlf + QStringLiteral("  ON ") +
           (tableSchema.isEmpty() ? QString() : QuoteIdent(tableSchema, false, true) + u'.') +
           QuoteIdent(t.trigTable, false, t.trigTable.isEmpty()) + QStringLiteral(" FOR EACH ROW") + WHEN + crlf +
           QStringLiteral("BEGIN") + crlf + QStringLiteral("  ") + t.trigExecCode + crlf + QStringLiteral("END;");
}

bool KvdTrigLayout::reassignTrigger(TTriggerLayout& t, const QString& newTableName, const QString& colNameConversions,
                                    QString* sReason)
{
    if (newTableName.isEmpty()) return false;
    try {
        // All changes go to a copy that replaces t only at the end, so a refusal or an exception
        // leaves the caller's trigger as it was.
        TTriggerLayout r = t;
        auto lines = kvdfold::RenameLines(colNameConversions);
        const bool tableRenamed = t.trigTable != newTableName;
        // The table line goes first because the column lines look for their columns under the new
        // table name. For t to t2 with a to b, t becomes t2 first, then a is renamed as a column
        // of t2.
        if (tableRenamed) lines.prepend({t.trigTable, newTableName});
        QString why, out;
        for (int l = 0; l < lines.size(); ++l) {
            const auto& [o, nw] = lines[l];
            if (o.isEmpty()) continue;
            const bool isTableLine = tableRenamed && l == 0;
            const QString table = isTableLine ? o : newTableName;
            r.trigName = kvdfold::ReplaceNamePart(r.trigName, o, nw);
            // The list holds column names only, so the table's rename must not touch a column that
            // happens to be called like the table.
            if (!isTableLine) r.trigFields = kvdfold::RenameListItems(r.trigFields, o, nw);
            if (!kvdfold::RenameInSQL(r.trigWhen, kvdfold::TRenameIn::Trigger, table, o, nw, isTableLine, out, why))
                break;
            r.trigWhen = out;
            if (!kvdfold::RenameInSQL(r.trigExecCode, kvdfold::TRenameIn::Trigger, table, o, nw, isTableLine, out, why))
                break;
            r.trigExecCode = out;
            r.Comment = kvdfold::ReplaceIdent(r.Comment, o, nw);
        }
        // A refusal leaves the loop with its reason in why, which is what tells it from a normal
        // end. sReason is filled only here, not for an empty table name or an exception.
        if (!why.isEmpty()) {
            if (sReason) *sReason = QStringLiteral("Trigger ") + t.trigName + QStringLiteral(": ") + why;
            return false;
        }
        r.trigTable = newTableName;
        t = r;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
