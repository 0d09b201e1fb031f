// Writing tables: the creation script, renames and the conflict clauses.
#include "KvdTableLayout.h"
#include "KSqlLex.h"
#include "StdSQLite3Schema.h"
#include "KvdFold.h"
#include "StdToolsText.h"
#include <exception>
#include <QRegularExpression>

// Turns table layout records into SQL text and keeps their dependants in step when names change.
// convTableLayoutToSQL writes the whole script from the column, constraint, index and trigger
// lists, with the default, type and conflict helpers filling in the column lines.
// convTableDependants pushes renames from OldName to fName into the dependent records, while
// checkTableDependantsDiffer only reports that this may be needed. storedIndexSQL and
// storedTriggerSQL start from a statement's own text instead and accept it only if it parses back
// to the given record. A conflict code outside 1 to 5 gives no clause.
QString ConflictClauseSQL(int Code)
{
    if (Code < 1 || Code > 5) return QString();
    return QStringLiteral("ON CONFLICT ") + QString::fromLatin1(ConflictNames[Code]);
}

// Takes the text after ON CONFLICT, or the whole text when the phrase is absent, and looks it up
// among names 1 to 5. Whitespace is compacted first, so "NOT NULL on  conflict ignore" is reduced
// to IGNORE before the lookup. The whole remainder must be a name: one followed by further words
// gives 0, the same as no clause.
int ConflictClauseIndex(const QString& Text)
{
    QString s = CompactWhiteSpace(Text.trimmed(), u' ').toUpper();
    const int p = int(s.indexOf(QLatin1String("ON CONFLICT")));
    if (p >= 0) s = s.mid(p + 11).trimmed();
    if (s.isEmpty()) return 0;
    for (int i = 1; i <= 5; ++i)
        if (s.compare(QLatin1String(ConflictNames[i]), Qt::CaseInsensitive) == 0) return i;
    return 0;
}

bool HasConflictClause(const QString& Text) { return ConflictClauseIndex(Text) > 0; }

namespace {
// A plain decimal number: what may stand bare after DEFAULT.
bool isSqlNumber(const QString& v)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    return re.match(v).hasMatch();
}
} // namespace

// Keywords, plain numbers and text that already opens with a quote, parenthesis or bracket pass as
// written; the rest becomes an SQL string. So -1.5 and (1+2) stay bare, while abc and 1e5 are
// quoted, the latter because isSqlNumber knows no exponent. An empty result makes
// convTableLayoutToSQL leave DEFAULT out.
QString DefaultValueSQL(const QString& fDefVal)
{
    const QString v = fDefVal.trimmed();
    if (v.isEmpty()) return QString();
    const QString u = v.toUpper();
    static const char* bare[] = {"NULL", "CURRENT_TIMESTAMP", "CURRENT_DATE", "CURRENT_TIME", "TRUE", "FALSE"};
    for (const char* b : bare)
        if (u == QLatin1String(b)) return v;
    const QChar f = v.at(0);
    if (f == u'"' || f == u'\'' || f == u'(' || f == u'[' || f == u'`') return v;
    if (IsNumericStr(v) && isSqlNumber(v)) return v;
    return QuoteSQLText(v);
}

// An AUTOINCREMENT key is forced to INTEGER whatever fType says, as SQLite accepts the word on no
// other type. fVarSpec has to bring its own parentheses, because it is appended straight to fType.
QString WrittenColumnType(const TFieldLayout& c)
{
    QString Y = c.fType + c.fVarSpec;
    // a key column read without a type keeps none; a new one becomes the rowid
    if ((c.isPK && c.isAutoInc) || (Y.isEmpty() && c.isPK && c.OldName.isEmpty())) Y = QStringLiteral("INTEGER");
    return Y;
}

namespace {

QString cleanNewTableName(const QString& name, bool hasConnection)
{
    if (!hasConnection) return RemoveQuoteChars(name).trimmed();
    // makeValidTableName with existing names allowed reads nothing from the database
    return StdSQLite3Schema::CleanTableName(name);
}
// Puts the schema prefix, which already ends in a dot, in front of the index name. The cut is made
// by length alone, so sqlFrom has to open with exactly one of these two heads; changing its
// wording means changing them here too.
QString indexSQL(TIndexLayout& i, const QString& prefix)
{
    QString s = KvdIdxLayout::sqlFrom(i);
    if (prefix.isEmpty() || s.isEmpty()) return s;
    const QString head = i.IdxUnique ? QStringLiteral("CREATE UNIQUE INDEX ") : QStringLiteral("CREATE INDEX ");
    return head + prefix + s.mid(head.size());
}

QString triggerSQL(TTriggerLayout& t, const QString& prefix)
{
    QString s = KvdTrigLayout::sqlFrom(t);
    if (prefix.isEmpty()) return s;
    const QString head = QStringLiteral(" TRIGGER IF NOT EXISTS ");
    const int p = int(s.indexOf(head));
    return s.left(p + head.size()) + prefix + s.mid(p + head.size());
}

} // namespace

QString KvdTableLayout::convTableLayoutToSQL(TTableLayout& tbl, bool hasConnection)
{
    QString err;
    QStringList lines;
    const QString crlf = QStringLiteral("\r\n");
    try {
        // K records where the primary key is written, so that it appears once. A table-level key
        // (iKeyKind 0) claims it up front and suppresses the column form; otherwise the first
        // column with isPK takes it and later ones are passed over.
        enum { KNone, KTable, KColumn } K = KNone;
        for (const TFKeyLayout& k : tbl.FKeys)
            if (k.iKeyKind == 0) K = KTable;
        QString N;
        // An unchanged name of an existing table is kept letter for letter, since cleaning it
        // could make the script address a different table.
        if (!tbl.OldName.isEmpty() && tbl.tblName == tbl.OldName)
            N = tbl.tblName;
        else
            N = cleanNewTableName(tbl.tblName, hasConnection);
        if (N.isEmpty()) N = QStringLiteral("NewTable");
        N = QuoteIdent(N, false, true);
        QString P = tbl.dbName.isEmpty() ? QString() : QuoteIdent(tbl.dbName, false, true) + u'.';
        if (tbl.Cols.isEmpty())
            err = QStringLiteral("Table has Zero columns");
        else {
            if (tbl.dropExisting) lines.append(QStringLiteral("DROP TABLE IF EXISTS ") + P + N + u';');
            QString kind, after;
            if (tbl.isVirtual && !tbl.virtualType.isEmpty()) {
                kind = QStringLiteral("VIRTUAL ");
                after = QStringLiteral(" USING ") + tbl.virtualType;
                if (tbl.isTemp) P = QStringLiteral("temp.");
            } else {
                kind = tbl.isTemp ? QStringLiteral("TEMPORARY ") : QString();
                after = QStringLiteral(" ");
            }
            const QString ine = (tbl.ifNotEx && !tbl.dropExisting) ? QStringLiteral("IF NOT EXISTS ") : QString();
            lines.append(QStringLiteral("CREATE ") + kind + QStringLiteral("TABLE ") + ine + P + N + after + u'(');
            QStringList body;
            for (const TFieldLayout& c : tbl.Cols) {
                QString Y = WrittenColumnType(c) + u' ';
                if (!c.fConstraintName.isEmpty())
                    Y += QStringLiteral("CONSTRAINT ") + QuoteIdent(c.fConstraintName) + u' ';
                if (!c.allowNull)
                    Y += (QStringLiteral("NOT NULL ") + ConflictClauseSQL(int(c.fNotNullConflict))).trimmed() + u' ';
                if (c.isUnique)
                    Y += (QStringLiteral("UNIQUE ") + ConflictClauseSQL(int(c.fUniqueConflict))).trimmed() + u' ';
                QString L = (QuoteIdent(c.fName, false, true) + u' ' + Y).trimmed();
                if (!c.fCheckFunc.trimmed().isEmpty()) L += QStringLiteral(" CHECK(") + c.fCheckFunc.trimmed() + u')';
                const QString V = DefaultValueSQL(c.fDefVal);
                if (!V.isEmpty()) L += QStringLiteral(" DEFAULT ") + V;
                QString Z = c.fCollation.trimmed().isEmpty()
                                ? QString()
                                : QStringLiteral(" COLLATE ") + QuoteIdent(c.fCollation.trimmed());
                if (c.isPK && K == KNone) {
                    Z += QStringLiteral(" PRIMARY KEY");
                    if (!c.isAscend) Z += QStringLiteral(" DESC");
                    if (c.fPrimConflict > 0) Z += u' ' + ConflictClauseSQL(int(c.fPrimConflict));
                    if (c.isAutoInc) Z += QStringLiteral(" AUTOINCREMENT");
                    K = KColumn;
                }
                L += Z;
                if (!c.fForeignKey.trimmed().isEmpty()) L += QStringLiteral(" REFERENCES ") + c.fForeignKey.trimmed();
                // The comma goes after the closing comment mark, not before it: the final comma is
                // later removed as the last character of the text.
                if (!c.fComment.trimmed().isEmpty())
                    L += QStringLiteral(" /* ") + SafeCommentText(c.fComment.trimmed()) + QStringLiteral(" */, ");
                else
                    L += QStringLiteral(", ");
                body.append(QStringLiteral("  ") + L);
            }
            for (TFKeyLayout& k : tbl.FKeys) body.append(KvdFKeyLayout::sqlFrom(k, false) + QStringLiteral(", "));
            lines.append(body);
            // Each body line ends in a comma and a blank; trimming drops the last blank and
            // chop(1) the last comma. This has to happen before the closing parenthesis is added.
            // The joined text then becomes one entry of lines, ahead of the index and trigger
            // statements.
            QString text = lines.join(crlf).trimmed();
            text.chop(1);
            text += crlf + u')';
            // SQLite refuses WITHOUT ROWID on a table that has no primary key, hence the check of
            // K.
            if (tbl.noRowID && K != KNone) text += QStringLiteral(" WITHOUT ROWID");
            text += u';';
            lines = QStringList{text};
            // Each index adds two entries, a DROP and its CREATE; previewLineTarget counts on this
            // pairing.
            for (TIndexLayout& i : tbl.Idxs) {
                lines.append(QStringLiteral("DROP INDEX IF EXISTS ") + P + QuoteIdent(i.IdxName) + u';');
                lines.append(indexSQL(i, P));
            }
            for (TTriggerLayout& t : tbl.Trigs) {
                lines.append(QString());
                if (t.isTemp && !tbl.isTemp) {
                    // a TEMP trigger on this table: its name stays unqualified, its table does not
                    lines.append(QStringLiteral("DROP TRIGGER IF EXISTS temp.") + QuoteIdent(t.trigName) + u';');
                    lines.append(
                        KvdTrigLayout::sqlFromOn(t, tbl.dbName.isEmpty() ? QStringLiteral("main") : tbl.dbName));
                    continue;
                }
                lines.append(QStringLiteral("DROP TRIGGER IF EXISTS ") + P + QuoteIdent(t.trigName) + u';');
                lines.append(triggerSQL(t, P));
            }
        }
    } catch (const std::exception&) {
        err = QStringLiteral("Exception while creating Table SQL");
    }
    if (!err.isEmpty()) return QStringLiteral("/*  ") + err + QStringLiteral("  */");
    QString out;
    for (const QString& l : lines) out += l + crlf;
    return out;
}

// Writes one old=new line for each column that has an OldName, unchanged names included (id=id),
// and also keeps the text in colReassigns. Columns without an OldName are new and get no line.
QString KvdTableLayout::convTableAlteredCols(TTableLayout& tbl)
{
    QString out;
    for (const TFieldLayout& c : tbl.Cols)
        if (!c.OldName.isEmpty()) out += c.OldName + u'=' + c.fName + QStringLiteral("\r\n");
    tbl.colReassigns = out;
    return out;
}

int KvdTableLayout::checkPKeyKind(TTableLayout& tbl)
{
    for (const TFieldLayout& c : tbl.Cols)
        if (c.isPK) return 1;
    return 0;
}

// Returns at the first sign that an index or trigger refers to another table name or a renamed
// column. Column names are sought as plain upper-cased substrings, so an old name ID is also found
// inside VALID; true therefore means that a dependant may need convTableDependants. Foreign keys
// are not examined.
bool KvdTableLayout::checkTableDependantsDiffer(TTableLayout& tbl)
{
    const QString T = tbl.tblName.toUpper();
    auto colsIn = [&](const QString& text) {
        const QString up = text.toUpper();
        for (const TFieldLayout& c : tbl.Cols)
            if (c.OldName != c.fName && !c.OldName.trimmed().isEmpty() && up.contains(c.OldName.trimmed().toUpper()))
                return true;
        return false;
    };
    for (const TIndexLayout& i : tbl.Idxs) {
        if (i.IdxTable.toUpper() != T) return true;
        if (colsIn(i.IdxFields)) return true;
    }
    for (const TTriggerLayout& t : tbl.Trigs) {
        if (t.trigTable.toUpper() != T) return true;
        if (colsIn(t.trigFields + u' ' + t.trigWhen + u' ' + t.trigExecCode)) return true;
    }
    return false;
}

bool KvdTableLayout::convTableDependants(TTableLayout& tbl, QString* sReason)
{
    bool ok = true;
    try {
        QString renames;
        for (const TFieldLayout& c : tbl.Cols) {
            const QString o = c.OldName.trimmed(), n = c.fName.trimmed();
            if (!o.isEmpty() && !n.isEmpty() && o != n) renames += o + u'=' + n + QStringLiteral("\r\n");
        }
        QString why;
        // A failure is noted and the loops go on, so one dependant that cannot be renamed does not
        // hold up the others. Clearing why stops a reason from being reported again for the next
        // one. Reasons are appended to whatever sReason already holds.
        auto failed = [&]() {
            ok = false;
            if (sReason && !why.isEmpty()) *sReason += (sReason->isEmpty() ? QString() : QStringLiteral("\r\n")) + why;
            why.clear();
        };
        // A dependant on the table's own name still needs the column renames.
        auto stale = [&](const QString& table) { return table != tbl.tblName || !renames.isEmpty(); };
        for (TFKeyLayout& k : tbl.FKeys)
            if (stale(k.TableSelf) && !KvdFKeyLayout::reassignFKey(k, tbl.tblName, renames, &why)) failed();
        for (TIndexLayout& i : tbl.Idxs)
            if (stale(i.IdxTable) && !KvdIdxLayout::reassignIndex(i, tbl.tblName, renames, &why)) failed();
        for (TTriggerLayout& t : tbl.Trigs)
            if (stale(t.trigTable) && !KvdTrigLayout::reassignTrigger(t, tbl.tblName, renames, &why)) failed();
    } catch (const std::exception&) {}
    return ok;
}

namespace {


// Every name of sql that stands for a renamed column written anew, all renames at once: not a
// qualifier, not a function, not qualified by another name than NEW, OLD or table. Quotes kept.
QString renameColumns(const QString& sql, const QString& table, const QHash<QString, QString>& renames)
{
    if (renames.isEmpty()) return sql;
    const TSqlText x(sql);
    QString out = sql;
    // Runs from the last token to the first: a replacement can change the length of out, and only
    // positions behind the current token shift. Names are looked up by the original token, so
    // swapping a and b in one pass works.
    for (int i = int(x.Sig.size()) - 1; i >= 0; --i) {
        const TSqlTok& t = x.Sig[i];
        if (!t.isName() || !t.Closed) continue;
        const auto hit = renames.constFind(AsciiLower(t.Value));
        if (hit == renames.constEnd()) continue;
        if (i + 1 < x.Sig.size() && (x.Sig[i + 1].isPunct(u'.') || x.Sig[i + 1].isPunct(u'('))) continue;
        if (i >= 2 && x.Sig[i - 1].isPunct(u'.')) {
            const TSqlTok& q = x.Sig[i - 2];
            if (!(q.is("NEW") || q.is("OLD") || SameName(q.Value, table))) continue;
        }
        QString r;
        if (t.Kind == TSqlTokKind::Word) r = QuoteIdent(*hit);
        else {
            const QChar q = sql.at(t.Pos);
            QString v = *hit;
            if (q == u'[') r = u'[' + v + u']';
            else r = q + v.replace(q, QString(q) + q) + q;
        }
        out.replace(t.Pos, t.Len, r);
    }
    return out;
}

bool sameIndex(const TIndexLayout& a, const TIndexLayout& b)
{
    return a.IdxUnique == b.IdxUnique && a.IdxName == b.IdxName && SameName(a.IdxTable, b.IdxTable) &&
           a.IdxFields == b.IdxFields && a.IdxWhere == b.IdxWhere && a.IdxCollates == b.IdxCollates &&
           a.IdxSorts == b.IdxSorts;
}

bool sameTrigger(const TTriggerLayout& a, const TTriggerLayout& b)
{
    return a.isTemp == b.isTemp && a.trigExecTiming == b.trigExecTiming && a.trigEvent == b.trigEvent &&
           a.trigName == b.trigName && SameName(a.trigTable, b.trigTable) &&
           a.trigFields == b.trigFields && a.trigWhen == b.trigWhen && a.trigExecCode == b.trigExecCode;
}

} // namespace

// Keys are ASCII lower case because renameColumns looks tokens up that way; the value keeps the
// case of the new name. A change of case alone is a rename here too.
QHash<QString, QString> KvdTableLayout::columnRenames(const TTableLayout& tbl)
{
    QHash<QString, QString> r;
    for (const TFieldLayout& c : tbl.Cols)
        if (!c.OldName.isEmpty() && c.OldName != c.fName) r.insert(AsciiLower(c.OldName), c.fName);
    return r;
}

// Returns the stored statement, with the renames applied, as long as parsing it gives the same
// index as i. An empty string means that there is no stored text, that it cannot be read, or that
// the record differs from it in more than the renamed columns.
QString KvdTableLayout::storedIndexSQL(const TIndexLayout& i, const QHash<QString, QString>& Renames)
{
    if (i.StoredSQL.isEmpty()) return QString();
    const QString sql = renameColumns(i.StoredSQL, i.IdxTable, Renames);
    TIndexLayout back;
    if (!KvdIdxLayout::parseIndex(sql, back)) return QString();
    return sameIndex(back, i) ? sql : QString();
}

// Works like storedIndexSQL. trigTable is passed so that columns qualified by the trigger's own
// table are renamed along with those behind NEW and OLD.
QString KvdTableLayout::storedTriggerSQL(const TTriggerLayout& t, const QHash<QString, QString>& Renames)
{
    if (t.StoredSQL.isEmpty()) return QString();
    const QString sql = renameColumns(t.StoredSQL, t.trigTable, Renames);
    TTriggerLayout back;
    if (!KvdTrigLayout::parseTrigger(sql, back)) return QString();
    return sameTrigger(back, t) ? sql : QString();
}
