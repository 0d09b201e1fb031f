// The value editor's tracker: change rule, row commands, change script and commit plan.
#define QT_USE_QSTRINGBUILDER
#include "KvdEditTrack.h"
#include "KvdSQLTemplates.h"
#include "StdSQLite3ExportEngine.h"
#include "StdSQLite3Schema.h"

#include <cmath>

// The first field stands for all of them: AddEditRow and removeItem change every key and edit
// field together, so their item lists keep one length.
int TEditorTrack::Count() const
{
    if (!KeyFields.isEmpty()) return int(KeyFields.first().Recs.size());
    if (!EditFields.isEmpty()) return int(EditFields.first().Recs.size());
    return 0;
}

bool TEditorTrack::Editable() const { return !KeyFields.isEmpty() && !EditFields.isEmpty(); }

namespace KvdEditTrack {

namespace {

// NUMERIC counts as numeric here, although MakeEditField marks it isQuoted. Such a column compares
// typed text as a number but still writes it as a text literal, which SQLite's column affinity
// converts on storing.
bool numericAffinity(const QString& a)
{
    return a == QLatin1String("INTEGER") || a == QLatin1String("REAL") || a == QLatin1String("NUMERIC");
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// A number as the comparison reads it; text otherwise.
struct TRead {
    enum { Null, Int, Real, Text } Kind = Null;
    qint64 I = 0;
    double R = 0;
};

// NULL is not told here, so callers test for it first. A whole number too big for 64 bits falls
// through to Real: "9223372036854775807" reads as Int, "9223372036854775808" as Real.
TRead readNumberOrText(const QString& V, bool Numeric)
{
    TRead r;
    QString n;
    if (Numeric && EditNumberText(V, n)) {
        bool ok = false;
        const bool plainInt = !n.contains(u'.') && !n.contains(u'e') && !n.contains(u'E');
        if (plainInt) r.I = n.toLongLong(&ok);
        if (ok) {
            r.Kind = TRead::Int;
        } else {
            r.Kind = TRead::Real;
            r.R = n.toDouble();
        }
        return r;
    }
    r.Kind = TRead::Text;
    return r;
}

// Whether the typed text V reads as the value the cell was loaded with.
bool sameAsLoaded(const TEditFieldSpec& F, const TEditFieldItem& It, const QString& V)
{
    const bool numeric = numericAffinity(F.Affinity);
    const QString t = V.trimmed();
    // Must agree with EditValueOf, which also takes an empty text in a numeric column as NULL;
    // otherwise a cell could count as changed while the same value is written.
    const bool typedNull = t.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0 || (numeric && t.isEmpty());
    if (It.oldIsNull || typedNull) return It.oldIsNull && typedNull;
    const TRead a = readNumberOrText(It.oldValinDB, numeric);
    const TRead b = readNumberOrText(V, numeric);
    // Text must match exactly, blanks included. Columns without numeric affinity always end here,
    // so "1" and "1.0" differ in a TEXT column but are equal in an INTEGER one.
    if (a.Kind == TRead::Text || b.Kind == TRead::Text)
        return a.Kind == b.Kind && It.oldValinDB == V;
    // Two integers are compared as integers because a double cannot tell neighbours above 2^53
    // apart: 9007199254740992 and 9007199254740993 would look equal. Only a mixed pair such as 5
    // and 5.0 goes through double.
    if (a.Kind == TRead::Int && b.Kind == TRead::Int) return a.I == b.I;
    const double x = a.Kind == TRead::Int ? double(a.I) : a.R;
    const double y = b.Kind == TRead::Int ? double(b.I) : b.R;
    return x == y;
}

// An edited cell whose text no longer reads as the loaded value: the UPDATE sets it.
bool writtenCell(const TEditFieldSpec& F, const TEditFieldItem& It)
{
    // iChange stays 2 until the row is reset, even when the user types the old value back; the
    // second test keeps such a cell out of the script.
    return It.iChange == 2 && !sameAsLoaded(F, It, It.newValEdited);
}

bool validRow(const TEditorTrack& T, int Row) { return Row >= 1 && Row <= T.Count(); }

// Added (1) and deleted (3) are states of a whole row and are read from the first key field. An
// edited cell (2) is noted only in its edit field, so its row still answers 0 here.
int rowState(const TEditorTrack& T, int i) { return T.KeyFields.isEmpty() ? 0 : T.KeyFields.first().Recs[i].iChange; }

// oldKeys is not shortened. That holds because callers remove added rows only, and those stand
// behind the loaded ones, so oldKeys[i] still belongs to loaded row i.
void removeItem(TEditorTrack& T, int i)
{
    for (TEditFieldSpec& f : T.KeyFields) f.Recs.removeAt(i);
    for (TEditFieldSpec& f : T.EditFields) f.Recs.removeAt(i);
}

// For values made by EditValueOf, which puts the number's text into Bytes. LoadedValue leaves
// Bytes empty for numbers, so loaded values go through keyLiteral instead.
QString literalOf(const TEditValue& v, const QString& typed)
{
    switch (v.Kind) {
    case TEditValue::evNull: return QStringLiteral("NULL");
    case TEditValue::evInteger:
    case TEditValue::evReal: return QString::fromUtf8(v.Bytes);
    default: return QuoteSQLText(typed);
    }
}

// A loaded key value as the script shows it.
QString keyLiteral(const TEditValue& v)
{
    // Indexed by TEditValue::TKind, so the entries must keep the order of that enum.
    static constexpr int types[] = {SQLITE_NULL, SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB};
    QByteArray out;
    sqlite3export::AppendSQLLiteral(out, types[v.Kind], v.Int, v.Real, v.Bytes.constData(), int(v.Bytes.size()),
                                    selSQLite);
    return QString::fromUtf8(out);
}

// The values index the group texts and the base offsets in buildScript, and their order is the
// order of the script.
enum TStmtGroup { sgInsert, sgUpdate, sgDelete };

struct TBuilt {
    TStmtGroup Group;
    KvdEditTrack::TEditStatement St;
};

// The script's statements in row order; binds and parameter SQL only WithBinds. Their shown
// texts go into the three group texts, each followed by " \r\n", and each statement notes
// where its text stands in its group.
QList<TBuilt> buildStatements(const TEditorTrack& T, bool WithBinds, QString (&Groups)[3])
{
    QList<TBuilt> out;
    if (!T.Editable()) return out;
    // Both parts are already in SQL form and Schema brings its own dot, so they are simply joined.
    const QString table = T.edt.Schema + T.edt.Table;
    const int n = T.Count();
    // the next bind's parameter
    auto param = [](TEditStatement& St, const TEditValue& V) -> QString {
        // The value is appended first, so the list's size is its 1-based number: the first bind
        // gives ?1. Each call adds a bind and must therefore be used exactly once in the SQL.
        St.Binds.append(V);
        return u'?' + QString::number(St.Binds.size());
    };
    QString scratch;
    auto edited = [&](int i) {
        for (const TEditFieldSpec& f : T.EditFields)
            if (writtenCell(f, f.Recs[i])) return true;
        return false;
    };
    for (int i = 0; i < n; ++i) {
        const int state = rowState(T, i);
        const TStmtGroup group = state == 1 ? sgInsert : state == 3 ? sgDelete : sgUpdate;
        // A row that is neither added nor deleted arrives here as an update, touched or not.
        // Skipping it without a written cell also keeps the SET list from being empty.
        if (group == sgUpdate && !edited(i)) continue;
        TBuilt b{group, {}};
        TEditStatement& st = b.St;
        // the text is made in a scratch string, then appended to its group
        QString& shown = scratch;
        shown.resize(0);
        QString& sql = st.SQL;
        auto addWhere = [&]() {
            shown += QLatin1StringView(" WHERE ");
            if (WithBinds) sql += QLatin1StringView(" WHERE ");
            for (int k = 0; k < T.KeyFields.size(); ++k) {
                const TEditFieldSpec& f = T.KeyFields[k];
                // The key as loaded, not as edited. Changing id from 5 to 7 gives SET "id" = 7
                // WHERE "id" = 5 AND "id" IS 5. An added row has no entry in oldKeys, so the
                // INSERT branch never calls addWhere.
                const TEditValue& key = f.oldKeys[i];
                const QLatin1StringView sep(k > 0 ? " AND " : "");
                shown += sep % f.SafeName % QLatin1StringView(" = ") % keyLiteral(key);
                if (WithBinds) sql += sep % f.SafeName % QLatin1StringView(" = ") % param(st, key);
            }
            // A DELETE finds its row by the key alone; edits made in the row before it was marked
            // play no part.
            if (group != sgUpdate) return;
            // a cell another connection changed since the load matches no row
            for (const TEditFieldSpec& f : T.EditFields) {
                const TEditFieldItem& it = f.Recs[i];
                if (!writtenCell(f, it)) continue;
                const TEditValue old = LoadedValue(it);
                // IS instead of = so that a cell loaded as NULL matches; "= NULL" is never true in
                // SQL.
                shown += QLatin1StringView(" AND ") % f.SafeName % QLatin1StringView(" IS ") % keyLiteral(old);
                if (WithBinds) sql += QLatin1StringView(" AND ") % f.SafeName % QLatin1StringView(" IS ") % param(st, old);
            }
        };
        if (group == sgInsert) {
            QString cols, vals, params;
            for (const TEditFieldSpec& f : T.EditFields) {
                const TEditFieldItem& it = f.Recs[i];
                // Leaving the column out lets SQLite evaluate the default. Written as a value, a
                // default such as CURRENT_TIMESTAMP would be stored in a TEXT column as that word.
                if (f.hasDefault && it.newValEdited == f.ValDefault) continue;
                const QLatin1StringView sep(cols.isEmpty() ? "" : ",");
                cols += sep % f.SafeName;
                const TEditValue v = EditValueOf(f, it.newValEdited);
                vals += sep % literalOf(v, it.newValEdited);
                if (WithBinds) params += sep % param(st, v);
            }
            // Every column was left to its default, and SQL allows no empty column list. The SQL
            // is set even without WithBinds here because the shown text is taken from it.
            if (cols.isEmpty()) {
                sql = QLatin1StringView("INSERT INTO ") % table % QLatin1StringView(" DEFAULT VALUES");
                shown += sql;
            } else {
                shown += QLatin1StringView("INSERT INTO ") % table % u'(' % cols % QLatin1StringView(") VALUES (") %
                         vals % u')';
                if (WithBinds)
                    sql = QLatin1StringView("INSERT INTO ") % table % u'(' % cols % QLatin1StringView(") VALUES (") %
                          params % u')';
            }
        } else if (group == sgDelete) {
            const QString head = QLatin1StringView("DELETE FROM ") % table;
            shown += head;
            if (WithBinds) sql = head;
            addWhere();
        } else {
            const QString head = QLatin1StringView("UPDATE ") % table % QLatin1StringView(" SET ");
            shown += head;
            if (WithBinds) sql = head;
            bool any = false;
            for (const TEditFieldSpec& f : T.EditFields) {
                const TEditFieldItem& it = f.Recs[i];
                if (!writtenCell(f, it)) continue;
                const QLatin1StringView sep(any ? ", " : "");
                any = true;
                const TEditValue v = EditValueOf(f, it.newValEdited);
                shown += sep % f.SafeName % QLatin1StringView(" = ") % literalOf(v, it.newValEdited);
                if (WithBinds) sql += sep % f.SafeName % QLatin1StringView(" = ") % param(st, v);
            }
            addWhere();
        }
        shown += u';';
        QString& text = Groups[group];
        // The place counts from the start of the group, and the size includes ";" but not the "
        // \r\n" after it. If the first statement has 30 characters, the second starts at 33.
        st.ShownAt = text.size();
        st.ShownSize = shown.size();
        text.append(shown);
        text.append(QLatin1StringView(" \r\n"));
        out.append(std::move(b));
    }
    return out;
}

}  // namespace

QString FieldDefault(const TEditFieldSpec& Field, const QString& DfltValue, bool DfltIsNull, bool& Declared)
{
    QString v = DfltIsNull ? QString() : DfltValue;
    const qsizetype open = v.indexOf(QLatin1String("/*"));
    if (open >= 0) {
        const qsizetype close = v.indexOf(QLatin1String("*/"), open + 2);
        if (close >= 0) v = QString(v.left(open) + v.mid(close + 2)).trimmed();
    }
    const bool declaredNull = v.trimmed().compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0;
    if (declaredNull) v = QStringLiteral("NULL");
    // Declared ends up in hasDefault and decides whether an INSERT may omit the column. The
    // fallbacks below are not declared, so an added row writes them as values.
    Declared = !v.isEmpty() && !declaredNull;
    if (Declared) return v;
    if (!Field.notNull) return QStringLiteral("NULL");
    // A NOT NULL column cannot start with NULL, so it starts with "0", in a text column too. With
    // no default at all, a quoted column starts empty instead.
    if (declaredNull) return QStringLiteral("0");
    return Field.isQuoted ? QString() : QStringLiteral("0");
}

TEditFieldSpec MakeEditField(const QString& Name, const QString& VarType, bool NotNull, bool IsPK,
                             const QString& DfltValue, bool DfltIsNull)
{
    TEditFieldSpec f;
    f.Name = Name;
    f.SafeName = QuoteIdent(Name);
    f.VarType = VarType;
    f.Affinity = KvdSQLTemplates::ColumnAffinity(VarType);
    // Only INTEGER and REAL affinity is unquoted; TEXT, BLOB and NUMERIC values are written as
    // text.
    f.isQuoted = !f.Affinity.startsWith(QLatin1String("INT")) && !f.Affinity.startsWith(QLatin1String("REA"));
    f.notNull = NotNull;
    f.isPK = IsPK;
    // Must come last: FieldDefault reads notNull and isQuoted from the field.
    f.ValDefault = FieldDefault(f, DfltValue, DfltIsNull, f.hasDefault);
    return f;
}

// Blanks are dropped anywhere, so "1 234" gives "1234". Number is left alone when the answer is
// False.
bool EditNumberText(const QString& V, QString& Number)
{
    QString t;
    t.reserve(V.size());
    for (QChar c : V)
        if (!c.isSpace()) t.append(c);
    const qsizetype n = t.size();
    qsizetype i = 0;
    if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
    qsizetype digits = 0;
    while (i < n && isDigit(t[i])) ++i, ++digits;
    if (i < n && t[i] == u'.') {
        ++i;
        while (i < n && isDigit(t[i])) ++i, ++digits;
    }
    // Digits on both sides of the point are counted together: ".5" and "5." pass, "." does not.
    if (digits == 0) return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
        qsizetype ed = 0;
        while (i < n && isDigit(t[i])) ++i, ++ed;
        if (ed == 0) return false;
    }
    if (i != n) return false;
    bool ok = false;
    const double d = t.toDouble(&ok);
    // A number beyond the range of a double, such as "1e999", is refused and so is treated as
    // text.
    if (!ok || !std::isfinite(d)) return false;
    Number = t;
    return true;
}

TEditValue EditValueOf(const TEditFieldSpec& Field, const QString& V)
{
    TEditValue v;
    const QString t = V.trimmed();
    if (t.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) return v;
    if (t.isEmpty() && numericAffinity(Field.Affinity)) return v;
    QString num;
    if (!Field.isQuoted && EditNumberText(t, num)) {
        const TRead r = readNumberOrText(num, true);
        // Bytes keeps the digits as typed for the script's literal, while Int or Real holds the
        // value that is bound.
        v.Bytes = num.toUtf8();
        if (r.Kind == TRead::Int) {
            v.Kind = TEditValue::evInteger;
            v.Int = r.I;
        } else {
            v.Kind = TEditValue::evReal;
            v.Real = r.R;
        }
        return v;
    }
    v.Kind = TEditValue::evText;
    // The untrimmed text is kept; trimming served only the tests for NULL, empty and number.
    v.Bytes = V.toUtf8();
    return v;
}

QString EditValueSQL(const TEditFieldSpec& Field, const QString& V) { return literalOf(EditValueOf(Field, V), V); }

TEditValue LoadedValue(const TEditFieldItem& Item)
{
    TEditValue v;
    v.Kind = Item.oldKind;
    switch (Item.oldKind) {
    case TEditValue::evInteger: v.Int = Item.oldValinDB.toLongLong(); break;
    case TEditValue::evReal: v.Real = Item.oldReal; break;
    // Empty oldBytes means the loaded text was valid UTF-8 and can be made again from oldValinDB.
    case TEditValue::evText: v.Bytes = Item.oldBytes.isEmpty() ? Item.oldValinDB.toUtf8() : Item.oldBytes; break;
    case TEditValue::evBlob: v.Bytes = Item.oldBytes; break;
    case TEditValue::evNull: break;
    }
    return v;
}

QString EditShownText(const QString& V)
{
    if (!V.contains(u'\r') && !V.contains(u'\n')) return V;
    QString s = V;
    // Characters are replaced one for one, so CR LF becomes two blanks and the length stays the
    // same.
    for (QChar& c : s)
        if (c == u'\r' || c == u'\n') c = u' ';
    return s;
}

bool SetCellText(TEditorTrack& Track, int Col, int Row, const QString& Text)
{
    if (Col < 1 || Col > Track.EditFields.size() || !validRow(Track, Row)) return false;
    TEditFieldSpec& f = Track.EditFields[Col - 1];
    TEditFieldItem& it = f.Recs[Row - 1];
    const QString& v = Text;
    // Only an unchanged cell moves to 2; a cell of an added row keeps 1. The test is against the
    // loaded value, so typing "5.0" over 5 in an INTEGER column leaves the state at 0 although the
    // new text is kept.
    if (it.iChange == 0 && !sameAsLoaded(f, it, v)) it.iChange = 2;
    if (v == it.newValEdited) return false;
    it.newValEdited = v;
    return Track.Editable();
}

int AddEditRow(TEditorTrack& Track)
{
    if (!Track.Editable()) return -1;
    // Key fields get an item as well, to keep the lists equally long and to carry the state 1 that
    // rowState reads. Key values for the INSERT come from the edit fields.
    for (TEditFieldSpec& f : Track.KeyFields) {
        TEditFieldItem it;
        it.iChange = 1;
        f.Recs.append(it);
    }
    for (TEditFieldSpec& f : Track.EditFields) {
        TEditFieldItem it;
        it.iChange = 1;
        it.newValEdited = f.ValDefault;
        f.Recs.append(it);
    }
    return Track.Count();
}

TEditRowAction DeleteEditRow(TEditorTrack& Track, int Row)
{
    if (!Track.Editable() || !validRow(Track, Row)) return TEditRowAction::None;
    const int i = Row - 1;
    const int state = rowState(Track, i);
    if (state == 1) {
        removeItem(Track, i);
        return TEditRowAction::Removed;
    }
    // Only the row mark toggles. Cell edits stay, so unmarking a row brings its UPDATE back.
    for (TEditFieldSpec& f : Track.KeyFields) f.Recs[i].iChange = state == 3 ? 0 : 3;
    return state == 3 ? TEditRowAction::Unmarked : TEditRowAction::Marked;
}

TEditRowAction ResetEditRow(TEditorTrack& Track, int Row)
{
    if (!Track.Editable() || !validRow(Track, Row)) return TEditRowAction::None;
    const int i = Row - 1;
    if (rowState(Track, i) == 1) {
        removeItem(Track, i);
        return TEditRowAction::Removed;
    }
    // This also lifts a deletion mark, so Reset undoes both the mark and the edits.
    for (TEditFieldSpec& f : Track.KeyFields) f.Recs[i].iChange = 0;
    for (TEditFieldSpec& f : Track.EditFields) {
        f.Recs[i].iChange = 0;
        f.Recs[i].newValEdited = f.Recs[i].oldValinDB;
    }
    return TEditRowAction::Reset;
}

QString EditRowLabel(const TEditorTrack& Track, int Row)
{
    if (!validRow(Track, Row)) return QString();
    switch (rowState(Track, Row - 1)) {
    case 1: return QStringLiteral("New");
    case 3: return QStringLiteral("Deleted");
    default: return QString::number(Row);
    }
}

QStringList EditGridHeader(const TEditorTrack& Track)
{
    QStringList h{QStringLiteral("Row")};
    for (const TEditFieldSpec& f : Track.EditFields) h.append(f.Name);
    return h;
}

QStringList EditRowCells(const TEditorTrack& Track, int Row)
{
    if (!validRow(Track, Row)) return {};
    QStringList r{EditRowLabel(Track, Row)};
    for (const TEditFieldSpec& f : Track.EditFields) r.append(EditShownText(f.Recs[Row - 1].newValEdited));
    return r;
}

QString EditCellText(const TEditorTrack& Track, int Col, int Row)
{
    if (Col < 1 || Col > Track.EditFields.size() || !validRow(Track, Row)) return QString();
    return Track.EditFields[Col - 1].Recs[Row - 1].newValEdited;
}

TEditRowCommands EditRowCommands(const TEditorTrack& Track, int Col, int Row)
{
    TEditRowCommands c;
    if (Col < 1 || !validRow(Track, Row)) return c;
    c.Delete = !EditRowLabel(Track, Row).trimmed().isEmpty();
    c.CopyGrid = !EditRowLabel(Track, 1).trimmed().isEmpty();
    const int i = Row - 1;
    c.Reset = rowState(Track, i) != 0;
    // Any touched cell enables Reset, even one typed back to its loaded value that the script no
    // longer writes.
    for (const TEditFieldSpec& f : Track.EditFields) c.Reset = c.Reset || f.Recs[i].iChange != 0;
    return c;
}

namespace {

// The statements of the script and the script itself: the INSERTs, UPDATEs and DELETEs, a
// blank line between the groups; each statement notes where its text stands in the script.
QList<TBuilt> buildScript(const TEditorTrack& Track, bool WithBinds, QString& Script)
{
    QString groups[3];
    QList<TBuilt> built = buildStatements(Track, WithBinds, groups);
    qsizetype base[3] = {0, 0, 0};
    Script = std::move(groups[sgInsert]);
    for (const TStmtGroup g : {sgUpdate, sgDelete}) {
        // Each statement already ends its line, so one more CR LF makes the blank line. It is
        // added only between groups that both have text.
        if (!Script.isEmpty() && !groups[g].isEmpty()) Script += QLatin1StringView("\r\n");
        // Taken after the separator. With 33 characters of INSERTs, the UPDATEs start at 35, and
        // an UPDATE at 0 in its group ends up at 35.
        base[g] = Script.size();
        Script += groups[g];
    }
    for (TBuilt& b : built) b.St.ShownAt += base[b.Group];
    return built;
}

}  // namespace

QString BuildEditScript(const TEditorTrack& Track)
{
    QString script;
    // Skipping the binds does not alter the shown text, so this script equals the one
    // EditCommitPlan gives for the same track.
    buildScript(Track, false, script);
    return script;
}

QList<TEditStatement> EditCommitPlan(const TEditorTrack& Track, QString* Script)
{
    QString own;
    QString& script = Script ? *Script : own;
    QList<TBuilt> built = buildScript(Track, true, script);
    QList<TEditStatement> plan;
    plan.reserve(built.size());
    // The statements were built in row order. Going through them once per group puts them in
    // script order: an added row's INSERT runs before the DELETE of a row above it.
    for (const TStmtGroup g : {sgInsert, sgUpdate, sgDelete})
        for (TBuilt& b : built)
            if (b.Group == g) {
                if (!Script) b.St.Shown = script.mid(b.St.ShownAt, b.St.ShownSize);
                // Moving empties the statement but not Group, and each statement matches one group
                // only, so none is moved twice.
                plan.append(std::move(b.St));
            }
    return plan;
}

QString EditValueLiteral(const TEditValue& V) { return keyLiteral(V); }

}  // namespace KvdEditTrack
