#include "KvdResultsCopy.h"
#include "StdSQLite3Schema.h"
#include "StdToolsCSV.h"
#include "StdToolsLists.h"
#include "StdToolsText.h"

namespace {
const QString kCRLF = QStringLiteral("\r\n");

TStringList FieldsOf(const QString& Line)
{
    TStringList items;
    ParseCSVLine(Line, items, u',');
    return items;
}

QString TabLine(const TStringList& Fields)
{
    QString r;
    for (int i = 0; i < Fields.Count(); ++i) {
        QString f = Fields[i];
        if (f.contains(u'"') || f.contains(u'\t'))
            f = u'"' + f.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
        if (i) r += u'\t';
        r += f;
    }
    return r;
}

QString SingleQuotedRow(const TStringList& Fields)
{
    return u'(' + QuotedListStr(Fields, QStringLiteral("'"), QString(), QString()) + u')';
}

QString LinesText(const TStringList& Items)
{
    QString r;
    for (int i = 0; i < Items.Count(); ++i) r += Items[i] + kCRLF;
    return r;
}
}  // namespace

TStringList ColumnOriginsOf(const QList<TColumnOrigin>& Origins, int Cols, const QString& Schema,
                            const QString& Table)
{
    const QString schema = Schema.isEmpty() ? QStringLiteral("main") : Schema;
    TStringList r;
    for (int c = 0; c < Cols; ++c) {
        QString col;
        if (c < Origins.size() && !Table.isEmpty()) {
            const TColumnOrigin& o = Origins[c];
            const QString db = o.Database.isEmpty() ? QStringLiteral("main") : o.Database;
            if (db.compare(schema, Qt::CaseInsensitive) == 0 && o.Table.compare(Table, Qt::CaseInsensitive) == 0)
                col = o.Column;
        }
        r.Add(col);
    }
    return r;
}

QStringList KeyNamesOfLabel(const QString& Label)
{
    TStringList fields;
    ParseCSVLine(Label, fields, u',');
    QStringList names;
    for (int i = 0; i < fields.Count(); ++i)
        if (!fields[i].trimmed().isEmpty()) names.append(fields[i]);
    return names;
}

TResultsMenuRes PrepareMenuRes(const TStringGrid& Grid, int ACol, int ARow, const TResultsMenuCtx& Ctx)
{
    TResultsMenuRes m;
    m.ACol = ACol;
    m.ARow = ARow;
    m.LineNoIdx = Ctx.LineNos ? 0 : -1;
    m.sSchema = Ctx.Schema;
    m.sTable = Ctx.Table;
    m.TableActions = !Ctx.Table.isEmpty();
    m.TableItemCaption = u'[' + ShortenStr(Ctx.Table, 30) + u']';
    m.sColOrigins = ColumnOriginsOf(Ctx.Origins, Grid.ColCount(), Ctx.Schema, Ctx.Table);
    if (ACol >= 0 && ARow > 0 && ACol < Grid.ColCount() && ARow < Grid.RowCount()) {
        m.sField = Grid.Cells(ACol, 0);
        m.sVal = Grid.Cells(ACol, ARow);
        m.sRow.Add(StringsToCSVLine(Grid.Rows(0), u','));
        m.sRow.Add(StringsToCSVLine(Grid.Rows(ARow), u','));
        for (int r = 0; r < Grid.RowCount(); ++r) m.sCol.Add(Grid.Cells(ACol, r));
        m.sFieldOrigin = m.sColOrigins[ACol];
        m.CopyValue = !m.sVal.trimmed().isEmpty();
        m.CopyRow = true;
        m.SortCaption = QStringLiteral("Sort by \"") + m.sField + u'"';
        // each key is read from the first grid column that comes from it
        bool found = !Ctx.KeyNames.isEmpty();
        QString keys;
        for (const QString& key : Ctx.KeyNames) {
            int c = 0;
            while (c < m.sColOrigins.Count() && m.sColOrigins[c].compare(key, Qt::CaseInsensitive) != 0) ++c;
            if (c >= m.sColOrigins.Count()) {
                found = false;
                break;
            }
            keys += key + u'=' + Grid.Cells(c, ARow) + kCRLF;
        }
        m.RowActions = found;
        m.ValueActions = found && !m.sFieldOrigin.isEmpty();
        if (found) m.sPKeys = keys;
        if (m.CopyValue) {
            m.CopyValueCaption = QStringLiteral("Copy [") + ShortenStr(m.sVal, 58) + u']';
            m.ValueItemCaption = u'[' + ShortenStr(m.sVal, 64) + u']';
        } else {
            m.CopyValueCaption = m.ValueItemCaption = QStringLiteral("- Empty Value -");
        }
        m.RowItemCaption = u'[' + ShortenStr(m.sRow[1], 30) + u']';
    }
    m.CopyCol = !LinesText(m.sCol).trimmed().isEmpty();
    return m;
}

QString RowCopyText(int Tag, const TStringList& sRow)
{
    if (sRow.Count() != 2) return QString();
    const QString& H = sRow[0];
    const QString& R = sRow[1];
    switch (Tag) {
    case 0: return H + kCRLF + R + kCRLF;
    case 1: return R;
    case 2: return LinesText(FieldsOf(R));
    case 3: {
        TStringList out;
        if (!CSVRowToPropList(sRow, out, 1)) return QString();
        return LinesText(out);
    }
    case 4: return TabLine(FieldsOf(R)) + kCRLF;
    case 5: return TabLine(FieldsOf(H)) + kCRLF + TabLine(FieldsOf(R));
    case 6:
    case 7: {
        TStringList out;
        const bool ok = Tag == 6 ? CSVToXML(sRow, out, u',') : CSVToJSON(sRow, out, u',');
        if (!ok) return QString();
        if (Tag == 6) return out.Text();
        return out.Count() > 1 ? out[1].trimmed() : QString();
    }
    case 8:
    case 9: {
        const TStringList f = FieldsOf(R);
        const QString values = QStringLiteral("VALUES ") + kCRLF + SingleQuotedRow(f);
        if (Tag == 9) return values;
        const QString names = u'(' + QuoteIdentList(FieldsOf(H)) + u')';
        return f.Count() == 0 ? names : names + kCRLF + values;
    }
    default: return QString();
    }
}

QString QuotedValuesText(int Tag, const TStringList& Values)
{
    switch (Tag) {
    case 10: return QuotedListStr(Values, QString(), QString(), QString());
    case 11: return QuotedListStr(Values, QStringLiteral("'"), QString(), QString());
    case 12: return QuotedListStr(Values, QStringLiteral("\""), QString(), QString());
    case 13: return QuotedListStr(Values, QStringLiteral("`"), QStringLiteral("\\"), QString());
    case 14: return QuotedListStr(Values, QStringLiteral("["), QStringLiteral("\\"), QStringLiteral("]"));
    default: return QString();
    }
}

QString ColumnCopyText(int Tag, const TStringList& sCol)
{
    if (sCol.Count() <= 1) return QString();
    TStringList values = sCol;
    const QString header = values[0];
    values.Delete(0);
    switch (Tag) {
    case 0: return header + kCRLF + LinesText(values);
    case 1: return LinesText(values);
    case 2:
        RemoveEmptyLines(values);
        RemoveDuplicateLines(values);
        SortStringsCI(values);
        return LinesText(values);
    default: return QuotedValuesText(Tag, values);
    }
}

QString HeaderCopyText(int Tag, const TStringGrid& Grid, const QString& sField)
{
    if (Tag == 2) return sField;
    TStringList names;
    if (Grid.RowCount() > 0)
        for (const QString& n : Grid.RowList(0))
            if (!n.isEmpty()) names.Add(n);
    if (names.Count() == 0) return QString();
    return Tag == 0 ? LinesText(names) : QuotedValuesText(Tag, names);
}

TStringList ResultCSVLines(const TStringGrid& Grid, int Cols, int Rows)
{
    TStringList lines;
    if (Grid.RowCount() == 0 || Cols <= 0) return lines;
    Cols = std::min(Cols, Grid.ColCount());
    Rows = std::min(Rows, Grid.RowCount() - 1);
    for (int r = 0; r <= Rows; ++r) {
        TStringList row;
        for (int c = 0; c < Cols; ++c) row.Add(Grid.Cells(c, r));
        lines.Add(StringsToCSVLine(row, u','));
    }
    return lines;
}

QString ResultDocument(int Tag, const TStringList& Lines)
{
    TStringList out;
    const bool ok = Tag == 1 ? CSVToXML(Lines, out, u',') : CSVToJSON(Lines, out, u',');
    return ok ? out.Text() : QString();
}

TSQLiteExportLanguage DialectOfAnswer(const QString& Answer)
{
    const QString key = AlphaNumOnly(RemoveSpaces(Answer.trimmed())).left(3).toUpper();
    if (key == u"POS") return selPostGres;
    if (key == u"ORA") return selOracle;
    if (key == u"MYS") return selMySQL;
    if (key == u"MSS") return selMSSQL;
    return selSQLite;
}
