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

int TResultFacts::ResultCol(int GridCol) const
{
    if (GridCol < 0) return -1;
    if (GridCols.isEmpty()) return GridCol < Cols ? GridCol : -1;
    return GridCols.value(GridCol, -1);
}

qsizetype TResultFacts::ResultRow(int GridRow) const
{
    const qsizetype r = qsizetype(GridRow) - 1;
    if (r < 0 || r >= Rows) return -1;
    return RowOrder.isEmpty() ? r : RowOrder.value(r, -1);
}

TColumnOrigin TResultFacts::OriginOf(int GridCol) const
{
    const int c = ResultCol(GridCol);
    return c >= 0 && c < Origins.size() ? Origins[c] : TColumnOrigin();
}

bool TResultFacts::OneReadOf(int GridCol) const
{
    return OneRead.value(ResultCol(GridCol), false);
}

std::optional<TEditValue> TResultFacts::KeyValue(int GridCol, int GridRow) const
{
    const int c = ResultCol(GridCol);
    const qsizetype r = ResultRow(GridRow);
    if (c < 0 || r < 0) return std::nullopt;
    return Keys.Value(c, r);
}

QList<int> TResultFacts::ShownCols() const
{
    QList<int> cols;
    const int n = GridCols.isEmpty() ? Cols : int(GridCols.size());
    for (int c = 0; c < n; ++c)
        if (ResultCol(c) >= 0) cols.append(c);
    return cols;
}

void TResultFacts::MoveColumn(int From, int To, int GridColCount)
{
    if (GridCols.isEmpty())
        for (int c = 0; c < std::max(GridColCount, Cols); ++c) GridCols.append(c < Cols ? c : -1);
    if (From < 0 || To < 0 || From >= GridCols.size() || To >= GridCols.size() || From == To) return;
    GridCols.move(From, To);
}

void TResultFacts::OrderRows(int FromRow, const QList<int>& Order)
{
    if (FromRow < 1 || Order.isEmpty()) return;
    const qsizetype n = FromRow - 1 + Order.size();
    QList<int> old = RowOrder;
    for (qsizetype r = old.size(); r < n; ++r) old.append(r < Rows ? int(r) : -1);
    QList<int> order = old;
    for (qsizetype k = 0; k < Order.size(); ++k) order[FromRow - 1 + k] = old.value(Order[k] - 1, -1);
    RowOrder = std::move(order);
}

TResultFacts ResultFactsOf(TQueryRows& Rows)
{
    TResultFacts f;
    f.Cols = Rows.Cells.isEmpty() ? 0 : int(Rows.Cells.first().size());
    f.Rows = Rows.Cells.isEmpty() ? 0 : int(Rows.Cells.size()) - 1;
    f.Cut = Rows.Cut;
    f.Origins = std::move(Rows.Origins);
    f.OneRead = std::move(Rows.OneRead);
    f.Keys = std::move(Rows.Keys);
    return f;
}

QList<QStringList> ResultCellsOf(const TStringGrid& Grid, const TResultFacts& Facts)
{
    QList<QStringList> cells(qsizetype(Facts.Rows) + 1, QStringList(Facts.Cols));
    const int gridCols = Facts.GridCols.isEmpty() ? Facts.Cols : int(Facts.GridCols.size());
    for (int gr = 0; gr <= Facts.Rows && gr < Grid.RowCount(); ++gr) {
        const qsizetype r = gr == 0 ? 0 : Facts.ResultRow(gr) + 1;
        if (r <= 0 && gr > 0) continue;
        for (int gc = 0; gc < gridCols && gc < Grid.ColCount(); ++gc)
            if (const int c = Facts.ResultCol(gc); c >= 0 && c < Facts.Cols) cells[r][c] = Grid.Cells(gc, gr);
    }
    return cells;
}

void SetLineNoColumn(QList<QStringList>& Cells, TResultFacts& Facts, bool On)
{
    for (qsizetype r = 0; r < Cells.size(); ++r) {
        if (On) Cells[r].prepend(r == 0 ? QStringLiteral("No") : QString::number(r));
        else if (!Cells[r].isEmpty()) Cells[r].removeFirst();
    }
    const int shift = On ? 1 : -1;
    Facts.Cols = std::max(0, Facts.Cols + shift);
    if (!Facts.Origins.isEmpty()) {
        if (On) Facts.Origins.prepend(TColumnOrigin());
        else Facts.Origins.removeFirst();
    }
    if (!Facts.OneRead.isEmpty()) {
        if (On) Facts.OneRead.prepend(false);
        else Facts.OneRead.removeFirst();
    }
    for (qsizetype k = Facts.Keys.Cols.size() - 1; k >= 0; --k) {
        Facts.Keys.Cols[k].Col += shift;
        if (Facts.Keys.Cols[k].Col < 0) Facts.Keys.Cols.removeAt(k);
    }
    // the cells are in the fill's order again
    Facts.GridCols.clear();
    Facts.RowOrder.clear();
}

TStringList ColumnOriginsOf(const TResultFacts& Facts, int GridCols, const QString& Schema, const QString& Table)
{
    const QString schema = Schema.isEmpty() ? QStringLiteral("main") : Schema;
    TStringList r;
    for (int c = 0; c < GridCols; ++c) {
        QString col;
        const TColumnOrigin o = Facts.OriginOf(c);
        if (!Table.isEmpty() && !o.Table.isEmpty()) {
            const QString db = o.Database.isEmpty() ? QStringLiteral("main") : o.Database;
            if (SameName(db, schema) && SameName(o.Table, Table)) col = o.Column;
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
    m.sColOrigins = ColumnOriginsOf(Ctx.Facts, Grid.ColCount(), Ctx.Schema, Ctx.Table);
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
        // each key is read from the first grid column that shows it, as SQLite returned it;
        // a table the statement reads more than once may give the row's columns from
        // different rows of it
        bool found = !Ctx.KeyNames.isEmpty();
        QString keys;
        for (const QString& key : Ctx.KeyNames) {
            int c = 0;
            while (c < m.sColOrigins.Count() && !SameName(m.sColOrigins[c], key)) ++c;
            const std::optional<TEditValue> v =
                c < m.sColOrigins.Count() && Ctx.Facts.OneReadOf(c) ? Ctx.Facts.KeyValue(c, ARow) : std::nullopt;
            if (!v) {
                found = false;
                break;
            }
            keys += key + u'=' + KvdEditTrack::EditValueLiteral(*v) + kCRLF;
            m.KeyCols << key;
            m.KeyValues << *v;
        }
        m.RowActions = found;
        m.ValueActions = found && !m.sFieldOrigin.isEmpty() && Ctx.Facts.OneReadOf(ACol);
        if (found) {
            m.sPKeys = keys;
        } else {
            m.KeyCols.clear();
            m.KeyValues.clear();
        }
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

QList<int> FirstCols(int n)
{
    QList<int> cols;
    for (int c = 0; c < n; ++c) cols.append(c);
    return cols;
}

TStringList ResultCSVLines(const TStringGrid& Grid, const QList<int>& Cols, int Rows)
{
    TStringList lines;
    if (Grid.RowCount() == 0 || Cols.isEmpty()) return lines;
    Rows = std::min(Rows, Grid.RowCount() - 1);
    TStringList row;
    for (int r = 0; r <= Rows; ++r) {
        row.Clear();
        for (int c : Cols)
            if (c < Grid.ColCount()) row.Add(Grid.Cells(c, r));
        lines.Add(StringsToCSVLine(row, u','));
    }
    return lines;
}

TStringList ResultCSVLines(const TStringGrid& Grid, int Cols, int Rows)
{
    return ResultCSVLines(Grid, FirstCols(std::min(Cols, Grid.ColCount())), Rows);
}

QString ResultClipboardText(const TStringGrid& Grid, const QList<int>& Cols, int Rows, const QString& Separator)
{
    QString out;
    const QString comma = QStringLiteral(",");
    Rows = std::min(Rows, Grid.RowCount() - 1);
    for (int r = 0; r <= Rows; ++r) {
        if (Grid.RowHeights(r) <= 4) continue;
        bool first = true;
        for (int c : Cols) {
            if (c >= Grid.ColCount()) continue;
            if (!first) out += Separator;
            first = false;
            out += CSVQuoteField(Grid.Cells(c, r), false, comma);
        }
        out += kCRLF;
    }
    return out;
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
