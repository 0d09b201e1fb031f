/*
 * Reads the text report of SQLite's analyzer as four sections in a row and turns them into
 * headings, rows, item help and a database table. walkSection is the state machine that knows the
 * layout; the section readers pass it a callback and recognise a heading by its leading ">".
 * ImportAnalysisTable runs the SQL section in one transaction, and LoadSpaceUsedStats reads the
 * resulting table back as CSV lines, which the space item functions take as text. No state is kept
 * between calls: a walk starts again at the report's first line.
 */
#include "KvdAnalysisReport.h"

#include "KSqlLex.h"
#include "StdSQLite3.h"
#include "StdToolsCSV.h"
#include "StdToolsLists.h"
#include "StdToolsText.h"

#include <functional>

namespace KvdAnalysisReport {

namespace {
// The fields of a list split at its top-level commas, outside quotes, each trimmed.
QStringList splitSqlFields(const QString& Text)
{
    QStringList fields;
    // Commas split at depth 0 only: a,f(b,c),'d,e' gives the three fields a, f(b,c) and 'd,e', as
    // the quoted comma is part of a literal token.
    int depth = 0, start = 0;
    for (const TSqlTok& t : SqlLex(Text)) {
        if (t.isPunct(u'(')) ++depth;
        else if (t.isPunct(u')')) --depth;
        else if (depth == 0 && t.isPunct(u',')) {
            fields << Text.mid(start, t.Pos - start).trimmed();
            start = t.Pos + t.Len;
        }
    }
    // What follows the last comma is a field too, so an empty text gives one empty field, not an
    // empty list.
    fields << Text.mid(start).trimmed();
    return fields;
}

// True for a ";" token anywhere in the line, not just at its end.
bool endsStatement(const QString& Line)
{
    for (const TSqlTok& t : SqlLex(Line))
        if (t.isPunct(u';')) return true;
    return false;
}

// Whether a statement's text (or its first line) begins with the keyword: its first token.
bool firstWord(const QString& Text, const char* Word)
{
    for (const TSqlTok& t : SqlLex(Text))
        if (!t.isBlankOrComment()) return t.is(Word);
    return false;
}

// Whether Text ends a statement: its last token is a ";" outside every literal and comment.
bool completeStatement(const QString& Text)
{
    const TSqlToks toks = SqlLex(Text);
    for (int i = int(toks.size()) - 1; i >= 0; --i) {
        const TSqlTok& t = toks[i];
        // An open literal or comment runs on into the next line, so this test has to come before
        // comments are skipped.
        if (!t.Closed) return false;
        if (t.isBlankOrComment()) continue;
        return t.isPunct(u';');
    }
    return false;
}

// Makes an SQL text literal by doubling inner quotes: O'Neil becomes 'O''Neil'.
QString singleQuoted(const QString& S)
{
    QString q = S;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

// The column names of the report's CREATE TABLE space_used( statement.
QStringList reportColumns(const TStringList& Sql)
{
    QString create;
    for (int i = 0; i < Sql.Count(); ++i) {
        // Leading BEGIN lines are dropped, since the tokens below must start with CREATE.
        if (create.isEmpty() && firstWord(Sql[i], "BEGIN")) continue;
        create += ImportLine(Sql[i]) + QStringLiteral("\r\n");
        if (endsStatement(Sql[i])) break;
    }
    const TSqlText t(create);
    QStringList cols;
    // An empty list means no readable CREATE TABLE. ImportAnalysisTable then finds it different
    // from an existing table's columns and leaves that table alone.
    if (t.Sig.size() < 4 || !t.Sig[0].is("CREATE") || !t.Sig[1].is("TABLE")) return cols;
    int open = -1;
    for (int i = 2; i < t.Sig.size() && open < 0; ++i)
        if (t.Sig[i].isPunct(u'(')) open = i;
    if (open < 0) return cols;
    const int close = t.matchParen(open);
    if (close < 0) return cols;
    // An item's first token is the column name: (name clob, is_index boolean) gives name and
    // is_index. Lower case matches the lower("name") query on the other side of the comparison.
    for (const auto& [first, last] : t.splitItems(open, close))
        if (first <= last && t.Sig[first].isName()) cols << t.Sig[first].Value.toLower();
    return cols;
}
}  // namespace

namespace {
// Hands each line of section Section (as GetAnalysisSection gives it) to Line, which answers
// false to stop; answers whether the section was reached. Nothing of the report is copied.
bool walkSection(const TStringList& Report, int Section, const std::function<bool(const QString&)>& Line)
{
    // The section now being read, 0 to 3. It only rises, and the loop ends once it passes Section,
    // so asking for an early section does not scan the SQL data.
    int state = 0;
    QString pending;   // the SQL statement begun on earlier lines and not ended yet
    for (int i = 0; i < Report.Count() && state <= Section; ++i) {
        const QString& line = Report[i];
        QString add;
        bool done = false;
        switch (state) {
        case 0:
            if (line.contains(QLatin1String("** "))) {
                if (line.trimmed().toUpper().contains(QLatin1String("*** DEFINITIONS ***"))) {
                    state = 1;
                    continue;
                }
                // Drops the four leading characters and the closing stars: "*** Table T1 *****"
                // becomes "Table T1", handed on as ">Table T1".
                QString s = line.mid(4);
                const qsizetype p = s.indexOf(QLatin1String(" *"));
                if (p >= 2) s = s.left(p);
                add = u'>' + s;
            } else {
                add = line;
            }
            break;
        case 1:
            // Indented lines explain a term and unindented ones name it. Indentation is tested
            // first, so an indented line holding "***" stays text and does not end the
            // definitions.
            if (line.startsWith(QLatin1String("  "))) {
                add = line.trimmed();
            } else if (!line.isEmpty() && line.contains(QLatin1String("***"))) {
                state = 2;
                continue;
            } else if (!line.trimmed().isEmpty()) {
                add = u'>' + line.trimmed();
            }
            break;
        case 2:
            // the data starts with the BEGIN statement, ends with the COMMIT statement: statements,
            // not words (a table may be named "begin" or "commit log", or hold a line break)
            if (!firstWord(line, "BEGIN")) continue;
            // Lines before BEGIN were skipped without being handed on, so section 2 can be reached
            // but yields no lines; BEGIN itself is the first line of section 3.
            add = line.trimmed();
            state = 3;
            break;
        default:
            // a line of the data: a COMMIT that starts a statement ends them
            add = line.trimmed();
            // Tested before this line joins pending: with a statement still open, a line starting
            // with COMMIT is part of that statement's text and must not end the data.
            done = pending.isEmpty() && firstWord(line, "COMMIT");
            pending += line + u'\n';
            if (completeStatement(pending)) pending.clear();
            break;
        }
        // A callback that stops the walk has seen a line of the section, hence true. Empty lines
        // are never handed on.
        if (state == Section && !add.isEmpty() && !Line(add)) return true;
        if (done) break;
    }
    return state >= Section;
}
}  // namespace

bool GetAnalysisSection(const TStringList& Report, int Section, TStringList& List)
{
    List.Clear();
    const bool reached = walkSection(Report, Section, [&](const QString& l) {
        List.Add(l);
        return true;
    });
    // List keeps its lines even when the answer is false; ImportAnalysisTable goes by the count to
    // tell a missing section from a short one.
    return reached && List.Count() > 1;
}

QStringList AnalysisSections(const TStringList& Report)
{
    QStringList r;
    walkSection(Report, 0, [&](const QString& l) {
        if (!l.startsWith(u'>')) return true;
        // 30 characters are the ">" and the 29 of the title, which cuts off whatever follows the
        // title in that heading.
        const QString h = l.contains(QLatin1String("Disk-Space Utilization Report")) ? l.left(30) : l;
        r << h.mid(1).trimmed();
        return true;
    });
    return r;
}

bool ParseAnalysisLine(const QString& Line, TAnalysisRow& Row)
{
    // Splits at the first dot: "Pages used....... 12   3.5%" gives Item "Pages used", Value "12"
    // and Relative "3.5%". Row is left untouched when the answer is false.
    const qsizetype dot = Line.indexOf(u'.');
    if (dot < 0) return false;
    qsizetype v = dot;
    while (v < Line.size() && (Line[v] == u'.' || Line[v] == u' ')) ++v;
    if (v >= Line.size()) return false;
    // The value ends at the next blank or at the line's end; in the latter case Relative comes out
    // empty.
    qsizetype e = Line.indexOf(u' ', v);
    if (e < 0) e = Line.size();
    Row.Item = Line.left(dot).trimmed();
    Row.Value = Line.mid(v, e - v).trimmed();
    Row.Relative = Line.mid(e).trimmed();
    return true;
}

QList<TAnalysisRow> AnalysisSectionRows(const TStringList& Report, const QString& Title, const QString& Name)
{
    QList<TAnalysisRow> rows;
    const QString upName = Name.toUpper();
    bool in = false;
    walkSection(Report, 0, [&](const QString& l) {
        if (l.startsWith(u'>')) {
            // The first heading after the matching one ends the block, so a later heading that
            // matches as well adds no rows.
            if (in) return false;
            in = PosWholeWord(Title, l, 1, 0, false) > 0 || (!upName.isEmpty() && PosWholeWord(upName, l, 1, 0, false) > 0);
            return true;
        }
        TAnalysisRow r;
        // Lines of the block that have no dotted value are passed over.
        if (in && ParseAnalysisLine(l, r)) rows << r;
        return true;
    });
    return rows;
}

QString AnalysisItemHelp(const TStringList& Report, const QString& Item)
{
    QString r;
    bool in = false;
    walkSection(Report, 1, [&](const QString& l) {
        if (l.startsWith(u'>')) {
            if (in) return false;
            if (PosWholeWord(Item, l, 1, 0, true) > 0) {
                in = true;
                // The explanation lines are appended behind this, joined by blanks. The first
                // matching term wins, and an unknown item gives an empty text.
                r = l.mid(1).trimmed() + QStringLiteral(": \r\n");
            }
            return true;
        }
        if (in && !l.trimmed().isEmpty()) r += l.trimmed() + u' ';
        return true;
    });
    return r.trimmed();
}

QString ImportLine(const QString& Line)
{
    QString s = Line;
    for (const TSqlTok& t : SqlLex(Line))
        if (t.Kind == TSqlTokKind::LineComment) {
            // Only the lexer can tell a comment from "--" inside a literal, so the cut goes by
            // token position.
            s = Line.left(t.Pos);
            break;
        }
    const qsizetype v = s.toUpper().indexOf(QLatin1String("VALUES("));
    if (v < 0) return s;
    // 7 is the length of "VALUES(". The last ");" is taken, since a field's text may hold one too;
    // with none found, end is -1 and the line is returned as it is.
    const qsizetype start = v + 7, end = s.lastIndexOf(QLatin1String(");"));
    if (end < start) return s;
    const QStringList fields = splitSqlFields(s.mid(start, end - start));
    if (fields.size() <= 15) return s;
    QString r = s.left(start);
    for (const QString& f : fields) {
        // Numbers and fields that already start with a quote character stay; a bare t1 becomes
        // 't1' and an empty field becomes ''.
        const bool keep = !f.isEmpty() && (IsNumericStr(f) || f.startsWith(u'"') || f.startsWith(u'\'') ||
                                           f.startsWith(u'[') || f.startsWith(u'`'));
        r += (keep ? f : singleQuoted(f)) + u',';
    }
    // Removes the comma that the loop put after the last field.
    r.chop(1);
    return r + QStringLiteral(");");
}

bool ImportAnalysisTable(TSQLite3Database& DB, const TStringList& Report, QString& Error)
{
    Error.clear();
    // 2
    TStringList sql;
    // The answer is not needed, as the counts below give a separate message for each case.
    GetAnalysisSection(Report, 3, sql);
    if (sql.Count() == 0) {
        Error = QStringLiteral("SQL section not found");
        return false;
    }
    if (sql.Count() < 3) {
        Error = QStringLiteral("SQL section incomplete");
        return false;
    }
    // a table of that name that the report did not make stays
    if (DB.TableExists(QStringLiteral("space_used"), QStringLiteral("main"))) {
        TStringList have;
        DB.QuerySingleColumn(have, QStringLiteral("SELECT lower(\"name\") FROM pragma_table_info('space_used','main');"), 0,
                             false);
        // Names and their order must both match before the existing table may be dropped.
        if (have.ToQStringList() != reportColumns(sql)) {
            Error = QStringLiteral("Table space_used exists and is not an Analysis Table");
            return false;
        }
    }
    // 3-4
    bool ok = DB.BeginTransaction() && DB.Execute(QStringLiteral("DROP TABLE IF EXISTS main.\"space_used\";"));
    // statement by statement, as SQLite cuts them: the report's own BEGIN and COMMIT are left
    // out, a name may hold a line break
    QStringList lines;
    // Stops at the first failing statement. As the DROP is in the same transaction, the rollback
    // below brings the former table back.
    for (int i = 0; ok && i < sql.Count(); ++i) {
        lines << sql[i];
        const QString statement = lines.join(u'\n');
        if (!completeStatement(statement)) continue;
        // The transaction is already open: SQLite refuses a nested BEGIN, and the report's COMMIT
        // would end it too early. Statements of several lines bypass ImportLine, which would cut
        // everything after the first line comment.
        if (!firstWord(statement, "BEGIN") && !firstWord(statement, "COMMIT"))
            ok = DB.Execute(lines.size() == 1 ? ImportLine(statement) : statement);
        lines.clear();
    }
    // 5
    if (ok) {
        if (DB.Commit()) return true;
        // Read before Rollback, after which LastError may speak of the rollback instead.
        Error = DB.LastError();
        DB.Rollback();
        return false;
    }
    Error = DB.LastError();
    if (!DB.Rollback()) Error += QStringLiteral(";  ROLLBACK failed - ") + DB.LastError();
    return false;
}

// ParseSpaceItem reads these seven columns by position, so both must change together. An index has
// "is_index" 1, which comes out as -1, the mark that SpaceItemHeight looks for.
QString SpaceUsedQuery()
{
    return QStringLiteral("SELECT \"name\",(\"is_index\"*(-1)) AS \"I\",\"payload\",\"leaf_unused\",\"gap_cnt\","
                          "\"leaf_pages\",\"compressed_size\" FROM \"space_used\" WHERE 1;");
}

bool LoadSpaceUsedStats(TSQLite3Database& DB, QList<TSpaceItem>& Items, qint64& Scale)
{
    Items.clear();
    Scale = 0;
    if (!DB.TableExists(QStringLiteral("space_used"), QStringLiteral("main"))) return false;
    // a table of that name without the report's columns is not drawn (a quoted name that is no
    // column would read as a text)
    TStringList have;
    DB.QuerySingleColumn(have, QStringLiteral("SELECT lower(\"name\") FROM pragma_table_info('space_used','main');"),
                         0, false);
    // Extra columns and another order are accepted here, unlike in the import.
    for (const char* c : {"name", "is_index", "payload", "leaf_unused", "gap_cnt", "leaf_pages", "compressed_size"})
        if (have.IndexOf(QString::fromLatin1(c)) < 0) return false;
    QString max;
    DB.QuerySingleValue(max, QStringLiteral("SELECT Max(\"compressed_size\") FROM \"space_used\" WHERE 1;"));
    // ParseSpaceItem multiplies each item's size by 10 as well, so size and scale stay comparable.
    Scale = qint64(StrToIntSafe(max)) * 10;
    TStringList rows;
    // one line per row: a name's line break reads as a blank
    if (!DB.QueryToCSV(rows, SpaceUsedQuery(), true, true, 0, -1, false)) return false;
    for (int i = 0; i < rows.Count(); ++i) Items << ParseSpaceItem(rows[i]);
    return true;
}

TSpaceItem ParseSpaceItem(const QString& Text)
{
    TSpaceItem it;
    it.Text = Text;
    TStringList f;
    ParseCSVLine(Text, f, u',');
    // A line with fewer than seven fields still gets its Text and Name, but Valid stays false and
    // the numbers stay 0.
    it.Name = f.Count() > 0 ? f[0] : QString();
    if (f.Count() < 7) return it;
    it.IsIndex = f[1].trimmed() == QLatin1String("-1");
    it.Payload = StrToInt64Safe(f[2]);
    it.LeafUnused = StrToInt64Safe(f[3]);
    it.GapCount = StrToInt64Safe(f[4]);
    it.LeafPages = StrToInt64Safe(f[5]);
    it.CompressedSize = StrToInt64Safe(f[6]) * 10;
    it.Valid = true;
    return it;
}

// Goes by the unparsed line: "i1,-1,500,..." is an index, "t1,0,500,..." a table.
int SpaceItemHeight(const QString& Text)
{
    return Text.contains(QLatin1String(",-1,")) ? 22 : 30;
}

int SpaceItemSection(const QString& Text, const QStringList& Sections)
{
    const qsizetype c = Text.indexOf(u',');
    const QString name = (c < 0 ? Text : Text.left(c)).trimmed().toUpper();
    // Every string contains the empty one, so without this an unnamed item would jump to the first
    // section.
    if (name.isEmpty()) return -1;
    for (int i = 0; i < Sections.size(); ++i)
        if (Sections[i].toUpper().contains(name)) return i;
    return -1;
}

}  // namespace KvdAnalysisReport
