/*
 * Produces SQL text for an editor together with the selection to show in it, as a TSQLShown.
 * ExpandTemplate fills marks such as #TBL# from a TSQLTemplateEnv and turns "|" into selection
 * ends, while BuildRowSQL writes INSERT, upsert and UPDATE from a table layout. Selections count
 * UTF-16 units from 0 in the finished text, so a later change of its length has to move them, as
 * WithCRLF does for line ends. Schema look-ups use the raw sqlite3 handle and give an empty list
 * on failure.
 */
#include "KvdSQLTemplates.h"

#include "KvdFold.h"
#include "StdHelpers.h"
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"
#include "StdToolsLists.h"
#include "StdToolsText.h"
#include "TStringList.h"

#include <sqlite3.h>

#include <optional>

namespace KvdSQLTemplates {

namespace {

const QString kCRLF = QStringLiteral("\r\n");

bool isMainSchema(const QString& s)
{
    return s.isEmpty() || s.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0;
}

QString defaultValue(const TFieldLayout& c)
{
    const QString d = c.fDefVal;
    if (d.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0 && c.allowNull) return QStringLiteral("NULL");
    // Without a default the affinity picks a placeholder: 0 for INTEGER and REAL, 0x00 for BLOB,
    // '' for TEXT and NUMERIC. BuildRowSQL later looks for exactly 0 and '' to place its
    // selection.
    if (d.isEmpty()) {
        const QString a = ColumnAffinity(c.fType).left(3);
        if (a == QLatin1String("INT") || a == QLatin1String("REA")) return QStringLiteral("0");
        if (a == QLatin1String("BLO")) return QStringLiteral("0x00");
        return QStringLiteral("''");
    }
    // a default already written as a literal stays as it is
    if (IsNumericStr(d) || d.startsWith(u'(') || (d.size() >= 2 && d.startsWith(u'\'') && d.endsWith(u'\'')))
        return d;
    return QuoteSQLText(d);
}

}  // namespace

QString ColumnAffinity(const QString& DeclType)
{
    const QString t = DeclType.trimmed().toUpper();
    auto has = [&](const char* w) { return t.contains(QLatin1String(w)); };
    // The order of the tests decides: "FLOATING POINT" holds INT inside POINT and so gives
    // INTEGER, as it does in SQLite.
    if (has("INT")) return QStringLiteral("INTEGER");
    if (has("CHAR") || has("CLOB") || has("TEXT")) return QStringLiteral("TEXT");
    if (has("BLOB") || t.isEmpty()) return QStringLiteral("BLOB");
    if (has("REAL") || has("FLOA") || has("DOUB")) return QStringLiteral("REAL");
    return QStringLiteral("NUMERIC");
}

bool IsKeyColumn(const TTableLayout& Layout, int Col)
{
    if (Col < 0 || Col >= Layout.Cols.size()) return false;
    const TFieldLayout& c = Layout.Cols[Col];
    if (c.isPK) return true;
    for (const TFKeyLayout& k : Layout.FKeys) {
        // A key over several columns is found here rather than in isPK: table constraints of kind
        // 0 carry their columns as a list in OwnFields.
        if (k.iKeyKind != 0 || !k.bIsTableConstraint) continue;
        // Each name is compared as written and unquoted, so a quoted "Order Id" in the constraint
        // still matches the column.
        for (const QString& f : kvdfold::ParseCSVLine(k.OwnFields))
            if (f.trimmed().compare(c.fName, Qt::CaseInsensitive) == 0 ||
                UnquoteIdent(f).compare(c.fName, Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

QString QualifiedName(const QString& Schema, const QString& Name, bool Force)
{
    const QString s = Schema.trimmed();
    QString p;
    // Any spelling of temp becomes a bare "temp.", even with Force; main and an empty schema add
    // no prefix.
    if (s.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0)
        p = QStringLiteral("temp.");
    else if (!isMainSchema(s))
        p = QuoteIdent(s, false, Force) + u'.';
    return p + QuoteIdent(Name, false, Force);
}

QString ClipboardValue(bool HasText, const QString& C)
{
    if (!HasText || C.isEmpty()) return QStringLiteral("''");
    // Text of 4096 characters or more gives an empty string, so the mark vanishes, while an empty
    // clipboard gives ''.
    if (C.size() >= 4096) return QString();
    // The number test works on a copy without spaces, so "1 234" goes in as 1234. Text that is no
    // number, or a number of 18 characters or more, is quoted from the unchanged clipboard text.
    const QString n = RemoveSpaces(C.trimmed());
    if (n.size() < 18 && IsNumericStr(n)) return n;
    return QuoteSQLText(C);
}

namespace {

// The first column of every row of a look-up with bound text parameters.
QStringList lookUp(TSQLite3Database& DB, const QString& SQL, const QStringList& Params)
{
    QStringList r;
    sqlite3* h = DB.Handle();
    // A busy connection gives an empty list, so callers cannot tell it from a table that does not
    // exist.
    if (!h || DB.IsBusy()) return r;
    sqlite3_stmt* st = nullptr;
    const QByteArray q = SQL.toUtf8();
    if (sqlite3_prepare_v2(h, q.constData(), int(q.size()), &st, nullptr) != SQLITE_OK || !st) {
        sqlite3_finalize(st);
        return r;
    }
    for (int i = 0; i < Params.size(); ++i) {
        const QByteArray v = Params[i].toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because v is gone before
        // the statement is stepped. Parameters count from 1.
        sqlite3_bind_text(st, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    while (sqlite3_step(st) == SQLITE_ROW)
        r << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
    sqlite3_finalize(st);
    return r;
}

}  // namespace

QStringList TableColumns(TSQLite3Database& DB, const QString& Table, const QString& Schema)
{
    if (Table.isEmpty()) return {};
    const QString s = Schema.trimmed();
    if (isMainSchema(s)) return lookUp(DB, QStringLiteral("SELECT name FROM pragma_table_info(?1) ORDER BY cid"), {Table});
    return lookUp(DB, QStringLiteral("SELECT name FROM pragma_table_info(?1, ?2) ORDER BY cid"), {Table, s});
}

QString StoredCreateStatement(TSQLite3Database& DB, const QString& Table, const QString& Schema, bool IsView)
{
    if (Table.isEmpty()) return QString();
    // The comparison of name is case-sensitive, so Table has to be spelled as stored.
    const QString q = QStringLiteral("SELECT \"sql\" FROM ") + MasterTableFor(Schema.trimmed()) +
                      QStringLiteral(" WHERE \"type\"=?1 AND name=?2");
    for (const QString& v : lookUp(DB, q, {IsView ? QStringLiteral("view") : QStringLiteral("table"), Table}))
        if (!v.trimmed().isEmpty()) return v.trimmed();
    return QString();
}

TSQLShown WithCRLF(const TSQLShown& S)
{
    TSQLShown r;
    const int end = S.SelStart + S.SelLength;
    r.SelStart = S.SelStart;
    int selEnd = end;
    for (qsizetype i = 0; i < S.Text.size(); ++i) {
        const QChar c = S.Text[i];
        // A break is lone when its partner is missing; an existing CR LF pair passes through
        // unchanged.
        const bool lone = (c == u'\n' && (i == 0 || S.Text[i - 1] != u'\r')) ||
                          (c == u'\r' && (i + 1 >= S.Text.size() || S.Text[i + 1] != u'\n'));
        if (!lone) {
            r.Text += c;
            continue;
        }
        r.Text += kCRLF;
        // Each added character before the selection moves both ends, one inside it only the end.
        // "a\nbc" with start 2 and length 1 becomes start 3 and end 4, so "b" stays selected.
        if (i < S.SelStart) ++r.SelStart;
        if (i < end) ++selEnd;
    }
    r.SelLength = selEnd - r.SelStart;
    return r;
}

TSQLShown ExpandTemplate(const QString& Template, const TSQLTemplateEnv& Env)
{
    const QString S = Template.trimmed();
    // Read on first use and then kept, so a template without #FDS# or #COL# needs no look-up and
    // one with both needs a single one.
    std::optional<QStringList> cols;
    auto columns = [&]() -> const QStringList& {
        if (!cols) cols = Env.DB ? TableColumns(*Env.DB, Env.Table, Env.Schema) : QStringList();
        return *cols;
    };
    // One reading of the clock serves the whole template, so #CDA# and #CTM# cannot fall on two
    // sides of midnight.
    std::optional<QDateTime> now;
    auto clock = [&]() -> const QDateTime& {
        if (!now) now = Env.Now ? Env.Now() : QDateTime::currentDateTime();
        return *now;
    };
    // No value means an unknown mark, whose text stays as it is; an empty string means a known
    // mark with nothing to put in.
    auto value = [&](QStringView m) -> std::optional<QString> {
        if (m == u"#DBS#") return QuoteIdent(Env.Schema.trimmed());
        if (m == u"#TBL#") return QualifiedName(Env.Schema, Env.Table);
        if (m == u"#CDA#") return QuoteSQLText(clock().toString(QStringLiteral("yyyy-MM-dd")));
        if (m == u"#CTM#") return QuoteSQLText(clock().toString(QStringLiteral("HH:mm:ss")));
        if (m == u"#CDT#") return QuoteSQLText(ToISO8601(clock()));
        if (m == u"#FDS#") {
            // When the columns cannot be read, "*" keeps the SELECT usable.
            if (columns().isEmpty()) return QStringLiteral("*");
            QStringList q;
            for (const QString& c : columns()) q << QuoteIdent(c);
            return q.join(QStringLiteral(", "));
        }
        if (m == u"#PKI#") return Env.DB ? Env.DB->GetPrimaryKeyFields(Env.Table, Env.Schema) : QString();
        if (m == u"#COL#") return QuoteIdent(!Env.Column.isEmpty() ? Env.Column : columns().value(0));
        if (m == u"#LIM#") return Env.Limit.trimmed();
        if (m == u"#CPB#") {
            QString c;
            const bool has = Env.Clipboard && Env.Clipboard(c);
            return ClipboardValue(has, c);
        }
        return std::nullopt;
    };
    TSQLShown r;
    int marks[2] = {-1, -1};
    int nMarks = 0;
    for (qsizetype i = 0; i < S.size();) {
        const QChar ch = S[i];
        // Only the template is scanned, not the values put in, so a "|" or "#TBL#" from the
        // clipboard stays plain text. A third "|" in the template is copied.
        if (ch == u'|' && nMarks < 2) {
            marks[nMarks++] = int(r.Text.size());
            ++i;
            continue;
        }
        if (ch == u'#' && i + 4 < S.size() && S[i + 4] == u'#') {
            if (const std::optional<QString> v = value(QStringView(S).mid(i, 5))) {
                r.Text += *v;
                i += 5;
                continue;
            }
        }
        r.Text += ch;
        ++i;
    }
    if (nMarks == 0) {
        // Without marks the caret goes before the last character, normally the closing semicolon.
        r.SelStart = std::max(0, int(r.Text.size()) - 1);
    } else {
        // Two marks select the text between them, so "WHERE |1|" selects the 1; a single mark is a
        // caret.
        r.SelStart = marks[0];
        r.SelLength = nMarks == 2 ? marks[1] - marks[0] : 0;
    }
    return r;
}

QString SelectTemplate()
{
    return QStringLiteral("SELECT #FDS#\r\n  FROM #TBL# \r\n WHERE |1|\r\n #LIM#;");
}

QString SelectAllTemplate()
{
    return QStringLiteral("SELECT * FROM #TBL# WHERE |1| #LIM#;");
}

QString DeleteTemplate()
{
    return QStringLiteral("DELETE FROM #TBL# WHERE #PKI# = |;");
}

QString DropTemplate(bool IsView)
{
    return QStringLiteral("DROP ") + (IsView ? QStringLiteral("VIEW") : QStringLiteral("TABLE")) +
           QStringLiteral(" IF EXISTS |#TBL#|;");
}

bool BuildRowSQL(const TTableLayout& Layout, const QString& Schema, const QString& Table, int Kind, TSQLShown& Result)
{
    // Kind 0 writes an INSERT, 1 an upsert and 2 an UPDATE.
    if (Kind < 0 || Kind > 2 || Layout.Cols.isEmpty()) return false;
    const QString T = QualifiedName(Schema, Table);
    QStringList allN, allV, keyN, nk, nv;
    QList<int> keyIdx;
    int keys = 0;
    // Keys are counted ahead of the main loop, because whether an INTEGER column is the row-id key
    // depends on it being the only one.
    for (int i = 0; i < Layout.Cols.size(); ++i) keys += IsKeyColumn(Layout, i) ? 1 : 0;
    for (int i = 0; i < Layout.Cols.size(); ++i) {
        const TFieldLayout& c = Layout.Cols[i];
        const QString n = QuoteIdent(c.fName);
        allN << n;
        allV << defaultValue(c);
        if (IsKeyColumn(Layout, i)) {
            // the row-id key takes a new number; a column of a composite key keeps its value
            if (c.isAutoInc || (keys == 1 && c.fType.trimmed().toUpper() == QLatin1String("INTEGER"))) {
                // keyN and keyIdx change together, as the UPDATE branch finds each key's value
                // through the same position. NULL makes SQLite assign the number on insert.
                keyN.prepend(n);
                keyIdx.prepend(i);
                allV[i] = QStringLiteral("NULL");
            } else {
                keyN << n;
                keyIdx << i;
            }
        } else {
            nk << n;
            nv << allV[i];
        }
    }
    const QString sep = QStringLiteral(", ");
    const QString values = allV.join(sep);
    const int L = int(values.size());
    // the first row, with its selection relative to the row's start
    int mark = -1, markLen = 0, at = 0;
    // The first 0 is selected, or the caret goes between the quotes of the first ''. With the
    // values NULL, '' and 0, the second starts at 4 + 2 = 6, so the caret lands at 7.
    for (const QString& v : allV) {
        if (v == QLatin1String("0") || v == QLatin1String("''")) {
            mark = at + (v == QLatin1String("0") ? 0 : 1);
            markLen = v == QLatin1String("0") ? 1 : 0;
            break;
        }
        at += int(v.size()) + 2;
    }
    if (mark < 0) mark = 0;

    QString s;
    if (Kind == 2) {
        s = QStringLiteral("UPDATE ") + T + kCRLF + QStringLiteral("   SET (") + nk.join(sep) + u')' + kCRLF +
            QStringLiteral("     = (") + nv.join(sep) + u')' + kCRLF + QStringLiteral(" WHERE ");
        int sel = -1, selLen = 0;
        QStringList w;
        for (int k = 0; k < keyN.size(); ++k) {
            const QString v = allV[keyIdx[k]];
            QString part = keyN[k] + QStringLiteral(" = ");
            // The first key with a placeholder value gets the selection, so the row to change can
            // be typed straight away.
            if (sel < 0 && (v == QLatin1String("0") || v == QLatin1String("''") || v == QLatin1String("NULL"))) {
                int pos = int(s.size());
                // The earlier conditions are not in s yet, so their lengths are added, each with 5
                // for the " AND " that will follow it.
                for (const QString& x : w) pos += int(x.size()) + 5;
                pos += int(part.size());
                sel = v == QLatin1String("''") ? pos + 1 : pos;
                selLen = v == QLatin1String("''") ? 0 : int(v.size());
            }
            w << part + v;
        }
        s += w.join(QStringLiteral(" AND "));
        // With no placeholder among the keys the caret goes to the end of the WHERE line.
        if (sel < 0) sel = int(s.size());
        s += kCRLF + u';';
        Result = {s, sel, selLen};
        return true;
    }
    const bool upsert = Kind == 1;
    s = QStringLiteral("INSERT INTO ") + T + u'(' + allN.join(sep) + QStringLiteral(") VALUES ") + kCRLF +
        (upsert ? QStringLiteral("  (") : QStringLiteral(" ("));
    const int sel = int(s.size()) + mark;
    s += values + u')' + kCRLF;
    const QString more = upsert ? QStringLiteral(" ,(") : QStringLiteral(",(");
    // Short rows are repeated as a pattern for more: in an INSERT, values under 96 characters
    // appear three times, under 256 twice and longer ones once. An upsert uses 64 and 128.
    if (L < (upsert ? 128 : 256)) s += more + values + u')' + kCRLF;
    if (L < (upsert ? 64 : 96)) s += more + values + u')' + kCRLF;
    if (upsert) {
        // Without key columns the conflict target is left out, as empty parentheses would be a
        // syntax error.
        s += QStringLiteral("  ON CONFLICT") +
             (keyN.isEmpty() ? QStringLiteral(" ") : QStringLiteral(" (") + keyN.join(sep) + QStringLiteral(") ")) +
             QStringLiteral("DO ");
        // A table made of key columns alone has nothing to update on a conflict.
        if (nk.isEmpty()) {
            s += QStringLiteral("NOTHING") + kCRLF;
        } else {
            QStringList ex;
            // "excluded." names the row that the INSERT tried to add, so the update takes over its
            // values.
            for (const QString& n : nk) ex << QStringLiteral("excluded.") + n;
            s += QStringLiteral("UPDATE") + kCRLF + QStringLiteral("  SET (") + nk.join(sep) + u')' + kCRLF +
                 QStringLiteral("    = (") + ex.join(sep) + u')' + kCRLF;
        }
    }
    s += u';';
    Result = {s, sel, markLen};
    return true;
}

TSQLShown CreateStatementShown(const QString& Stored, const QString& Table)
{
    TSQLShown r;
    r.Text = Stored.trimmed() + u';';
    const int a = PosWholeWord(Table, r.Text, 10, 36, true);
    // The position found counts from 1 and SelStart from 0. If the name is not found, the caret
    // goes before the added semicolon.
    if (a > 1) {
        r.SelStart = a - 1;
        r.SelLength = int(Table.size());
    } else {
        r.SelStart = std::max(0, int(r.Text.size()) - 1);
    }
    return r;
}

TCompareInsert CompareInsertion(const QString& EditorText, int C, const QString& Field, const QString& Hint)
{
    QString x;
    if (!Field.isEmpty()) {
        x = Field;
        // Looks back a little from the caret C to see whether the field is already typed. For
        // "WHERE id " with C = 9 and the field id, the search starts at index 3 and finds it at 6,
        // so only the hint is inserted. Too near the start of the text there is no search and the
        // field goes in.
        const int start = C - int(Field.size()) - 3;
        if (start >= 1) {
            const qsizetype p = EditorText.indexOf(Field, start - 1);
            if (p >= 0 && p + 1 <= C) x.clear();
        }
    }
    x += Hint;
    const qsizetype i = x.indexOf(u'|');
    if (i >= 0) x.remove(i, 1);
    // The caret goes where the hint had its "|", or behind the insertion when there was none or it
    // came first. With C = 9, " = |" puts it at 12.
    return {x, i > 0 ? C + int(i) : C + int(x.size())};
}

TQuickSQLPanels QuickSQLPanels(int ClientWidth, int ClientHeight, int ColHeight)
{
    // F is the height left beside the column list, R the row height up to 64, G the gap up to 32,
    // and T half of the rest. For heights 400 and 100, F is 300, R 64, G 32 and T 70, which puts
    // MidTop at 202 and TableTop at 267.
    const int F = ClientHeight - ColHeight;
    const int R = std::min(F / 2 - 1, 64);
    const int G = std::min((F - 2 * R) / 3, 32);
    const int T = (F - 2 * R - G) / 2;
    TQuickSQLPanels p;
    p.ColTop = T;
    p.MidTop = ColHeight + T + G;
    p.TableTop = p.MidTop + R + 1;
    p.LowHeight = R;
    p.Width = ClientWidth - 2;
    return p;
}

}  // namespace KvdSQLTemplates
