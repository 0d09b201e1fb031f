#pragma once
// Properties the schema-reader fuzz targets check; the corpus replay test checks the same.
// Each check returns '' when the input passes, else what went wrong.
#include <QByteArray>
#include <QString>
#include "KvdTableLayout.h"
#include "KvdViewLayout.h"
#include "KTokens.h"

namespace DesignerFuzzChecks {

// A table read exactly writes a script whose CREATE TABLE reads back to the same columns.
inline QString CheckParseTable(const QByteArray& data)
{
    const QString sql = QString::fromUtf8(data);
    TStringList colSpec, items, toks;
    KvdTableLayout::splitTableCols(sql, items);
    KvdTableLayout::splitTableColDefs(sql, toks);
    TTableLayout t;
    bool exact = true;
    if (!KvdTableLayout::parseTableExact(sql, colSpec, t, exact) || !exact || t.isVirtual)
        return QString();
    const QString script = KvdTableLayout::convTableLayoutToSQL(t);
    if (!script.startsWith(QLatin1String("CREATE ")) && !script.startsWith(QLatin1String("DROP ")))
        return QStringLiteral("no script for a table that was read");
    TTableLayout back;
    bool exact2 = true;
    TStringList spec2;
    if (!KvdTableLayout::parseTableExact(script, spec2, back, exact2))
        return QStringLiteral("script does not read back");
    if (back.Cols.size() != t.Cols.size())
        return QStringLiteral("column count changed");
    for (int i = 0; i < t.Cols.size(); ++i)
        if (back.Cols[i].fName != t.Cols[i].fName)
            return QStringLiteral("column name changed");
    return QString();
}

// An index that reads exactly writes a statement that reads back to the same columns.
inline QString CheckParseIndex(const QByteArray& data)
{
    TIndexLayout i;
    bool exact = true;
    if (!KvdIdxLayout::parseIndexExact(QString::fromUtf8(data), i, exact) || !exact)
        return QString();
    const QString sql = KvdIdxLayout::sqlFrom(i);
    TIndexLayout back;
    if (!KvdIdxLayout::parseIndex(sql, back))
        return QStringLiteral("statement does not read back");
    if (back.IdxFields != i.IdxFields || back.IdxName != i.IdxName || back.IdxTable != i.IdxTable)
        return QStringLiteral("index changed");
    return QString();
}

// A trigger that reads writes a statement that reads back to the same header.
inline QString CheckParseTrigger(const QByteArray& data)
{
    TTriggerLayout t;
    if (!KvdTrigLayout::parseTrigger(QString::fromUtf8(data), t))
        return QString();
    const QString sql = KvdTrigLayout::sqlFrom(t);
    TTriggerLayout back;
    if (!KvdTrigLayout::parseTrigger(sql, back))
        return QStringLiteral("statement does not read back");
    if (back.trigName != t.trigName || back.trigFields != t.trigFields || back.trigTable != t.trigTable || back.trigEvent != t.trigEvent ||
        back.trigExecTiming != t.trigExecTiming)
        return QStringLiteral("trigger header changed");
    return QString();
}

// Views and the tokenizer take any text.
inline QString CheckReadView(const QByteArray& data)
{
    const QString s = QString::fromUtf8(data);
    TViewLayout k;
    KvdViewLayout::readView(s, k);
    const QString sql = KvdViewLayout::sqlFrom(k);
    if (!sql.isEmpty()) {
        TViewLayout back;
        KvdViewLayout::readView(sql, back);
        if (back.vName != k.vName)
            return QStringLiteral("view name changed");
    }
    TStringList tokens;
    TokenizeQuotedText(s, &tokens, true, QStringLiteral("(..),/*..*/,--..,//..,'"), QStringLiteral("#T..#"));
    return QString();
}

}  // namespace DesignerFuzzChecks
