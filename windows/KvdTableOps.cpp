#include "KvdTableOps.h"

#include "KSqlLex.h"
#include "KvdIdxLayout.h"
#include "KvdMenuSpecs.h"
#include "KvdTableLayout.h"
#include "KvdTrigLayout.h"
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"
#include "StdToolsCSV.h"
#include "TStringList.h"

#include <exception>

namespace KvdTableOps {

// ---- rebuild inputs (alter, add column) ----

// ---- table operations (copy, drop, empty, rename, new tables) ----

// ---- column, index and trigger commands ----

bool ColumnItemOf(const QString& Hint, int Tag, int FieldRows, TColumnItem& Item)
{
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

QString CommandSchema(const QString& Schema)
{
    const QString s = Schema.trimmed();
    return s.isEmpty() ? QStringLiteral("main") : s;
}

QString DropObjectSQL(const TObjectCommand& Cmd, const QString& Schema)
{
    return QStringLiteral("DROP ") + Cmd.Word() + QStringLiteral(" IF EXISTS ") +
           QuoteIdent(CommandSchema(Schema), false, true) + u'.' + QuoteIdent(Cmd.Name, false, true) + u';';
}

QString CreateInSchema(const QString& SQL, const QString& Schema)
{
    const TSqlText x(SQL);
    const int n = int(x.Sig.size());
    for (int k = 0; k < n; ++k) {
        const TSqlTok& t = x.Sig[k];
        if (t.is("TEMP") || t.is("TEMPORARY")) return SQL;
        if (!t.is("INDEX") && !t.is("TRIGGER")) continue;
        int p = k + 1;
        const bool ifNot = p + 2 < n && x.Sig[p].is("IF") && x.Sig[p + 1].is("NOT") && x.Sig[p + 2].is("EXISTS");
        if (ifNot) p += 3;
        if (p >= n || !x.Sig[p].isName()) return SQL;
        if (p + 1 < n && x.Sig[p + 1].isPunct(u'.')) return SQL;
        QString r = SQL;
        r.insert(x.Sig[p].Pos, QuoteIdent(CommandSchema(Schema), false, true) + u'.');
        if (ifNot) r.remove(x.Sig[k + 1].Pos, x.Sig[p].Pos - x.Sig[k + 1].Pos);
        return r;
    }
    return SQL;
}

void NewIndexProposal(const QString& Table, const QString& Column, TIndexLayout& Idx)
{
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
        if (Layout.Cols[k].fName.compare(Column, Qt::CaseInsensitive) == 0) return k;
    return -1;
}

bool RemoveLayoutColumn(TTableLayout& Layout, const QString& Column, QString& Removed)
{
    const int k = LayoutColumnOf(Layout, Column);
    if (k < 0) return false;
    Removed = Layout.Cols[k].fName;
    Layout.Cols.removeAt(k);
    KvdTableLayout::convTableDependants(Layout);
    return true;
}

bool RenameLayoutColumn(TTableLayout& Layout, const QString& Column, const QString& NewName, QString& Reason)
{
    Reason.clear();
    const int k = LayoutColumnOf(Layout, Column);
    if (k < 0) return false;
    TTableLayout L = Layout;
    const QString line = L.Cols[k].fName + u'=' + NewName + QStringLiteral("\r\n");
    L.Cols[k].fName = NewName;
    auto refused = [&](const QString& Name) {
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

namespace {
void say(const TObjectPorts& P, const QString& Text)
{
    if (P.Status) P.Status(Text);
}
}  // namespace

TObjectRun AddObject(TSQLite3Database& DB, const QString& What, const QString& SQL, const QString& Schema,
                     const TObjectPorts& Ports)
{
    TObjectRun r;
    const QString step = QStringLiteral("Adding ") + What;
    say(Ports, step + QStringLiteral("..."));
    r.Ok = DB.Execute(CreateInSchema(SQL, Schema));
    r.Status = r.Ok ? QStringLiteral("Success adding ") + What + u'.'
                    : QStringLiteral("Error while ") + step + QStringLiteral(":  ") + DB.LastError();
    return r;
}

TObjectRun RemoveObject(TSQLite3Database& DB, const TObjectCommand& Cmd, const QString& Table,
                        const QString& Schema, const TObjectPorts& Ports)
{
    TObjectRun r;
    const QString drop = DropObjectSQL(Cmd, Schema);
    const QString K = Cmd.Kind;
    if (!Ports.Ask || !Ports.Ask(QStringLiteral("WARNING: Deleting ") + K,
                                 QStringLiteral("Remove ") + K + QStringLiteral(" \"") + Cmd.Name +
                                     QStringLiteral("\" on Table ") + Table + QStringLiteral(" now?"),
                                 30))
        return r;
    say(Ports, QStringLiteral("Removing ") + K + QStringLiteral("..."));
    r.Ok = DB.Execute(drop);
    r.Status = r.Ok ? K + QStringLiteral(" Removed Success.") : DB.LastError();
    return r;
}

TObjectRun ReplaceObject(TSQLite3Database& DB, const TObjectCommand& Cmd, const QString& NewSQL,
                         const QString& Schema, const TObjectPorts& Ports)
{
    TObjectRun r;
    const QString what = Cmd.Kind + u' ' + Cmd.Name;
    QString step = QStringLiteral("opening transaction");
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
            {QStringLiteral("Adding ") + what, CreateInSchema(NewSQL, Schema)}};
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

}  // namespace KvdTableOps
