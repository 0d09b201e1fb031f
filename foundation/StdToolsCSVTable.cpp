// The CSV table reader: a block of delimited text into a table kept column by column.
#include "StdToolsText.h"
#include "StdToolsCSV.h"
#include <algorithm>
#include <exception>

namespace {

class TTableScanner {
public:
    TTableScanner(const QString& text, TCSVTableRec& table) : T(text), Tab(table), C(table.Cfg) {}

    // Answers false when a quoted field is never closed.
    bool Run()
    {
        FLineBreakRepl = C.Delimeter == u';' ? u'|' : u';';
        FColCount = Tab.Col.size();
        FEntries = QList<QString>(FColCount);
        // rows are read anew into columns a former read left
        for (TCSVColumnRec& col : Tab.Col) col.Row.clear();
        const qsizetype n = T.size();
        const QChar q = C.QuoteChar;
        const QChar d = C.Delimeter;
        bool inQuotes = false;
        bool quotedPart = false; // the field opened with a quote
        bool inRecord = false;
        for (qsizetype i = 0; i < n; ++i) {
            const QChar ch = T[i];
            if (inQuotes) {
                if (ch == q) {
                    if (i + 1 < n && T[i + 1] == q) {
                        FField += q;
                        ++i;
                    } else {
                        inQuotes = false;
                    }
                } else {
                    FField += ch;
                }
                continue;
            }
            inRecord = true;
            if (ch == u'\r' || ch == u'\n') {
                if (i + 1 < n && (T[i + 1] == u'\r' || T[i + 1] == u'\n') && T[i + 1] != ch) ++i;
                EndField();
                EndRecord();
                quotedPart = false;
                inRecord = false;
            } else if (!C.DoubledDelim && ch == q && !quotedPart && FBlankSoFar) {
                FField.clear();
                inQuotes = true;
                quotedPart = true;
                FQuoted = true;
            } else if (ch == d && (!C.DoubledDelim || (i + 1 < n && T[i + 1] == d))) {
                if (C.DoubledDelim) ++i;
                EndField();
                quotedPart = false;
            } else {
                FField += ch;
                if (ch != u' ') FBlankSoFar = false;
            }
        }
        if (inQuotes) return false;
        if (inRecord) {
            EndField();
            EndRecord();
        }
        return true;
    }

    // Every column gets a row for each data row.
    void PadColumns()
    {
        for (TCSVColumnRec& col : Tab.Col) PadRows(col, FRow + 1);
    }

    qintptr RowIndex() const { return FRow; }
    qintptr ColCount() const { return FColCount; }

private:
    void EndField()
    {
        ++FFieldIndex;
        while (FFieldIndex >= FColCount) {
            TCSVColumnRec col;
            col.Header = CellRefStr(int(FColCount + 1), 1, false, false);
            Tab.Col.append(std::move(col));
            FEntries.append(QString());
            ++FColCount;
        }
        QString v = std::move(FField);
        FField = QString();
        FBlankSoFar = true;
        if (FQuoted && !C.NullText.isEmpty() && QuotedNullLayers(v, C.NullText) >= 0)
            v = u'"' + v + u'"';
        FQuoted = false;
        if (!C.KeepWhteSpace) {
            if (!C.KeepLineBreaks)
                for (QChar& c : v) {
                    if (c == u'\t' || c == u'\n') c = u' ';
                    else if (c == u'\r') c = FLineBreakRepl;
                }
            v = v.trimmed();
        }
        FEntries[FFieldIndex] = std::move(v);
    }

    // Only the fields of this record are visited: the columns it does not reach get
    // their empty rows when a later value or the end pads them.
    void EndRecord()
    {
        const qintptr fields = FFieldIndex + 1;
        bool keep = C.KeepEmptyLines;
        for (qintptr c = 0; c < fields && !keep; ++c) keep = !IsBlank(FEntries[c]);
        if (keep) {
            ++FRow;
            for (qintptr c = 0; c < fields; ++c) {
                StoreRow(Tab.Col[c], FRow, std::move(FEntries[c]));
                FEntries[c] = QString();
            }
            if (C.HeaderPresent && !FHeaderDone) {
                FHeaderDone = true;
                for (TCSVColumnRec& col : Tab.Col) {
                    col.Header = col.Row.value(0);
                    col.Row.clear();
                }
                FRow = -1;
            }
        } else {
            for (qintptr c = 0; c < fields; ++c) FEntries[c] = QString();
        }
        FFieldIndex = -1;
    }

    static bool IsBlank(const QString& s)
    {
        for (QChar c : s)
            if (!c.isSpace()) return false;
        return true;
    }

    // Rows from the column's end up to Count hold the empty text.
    static void PadRows(TCSVColumnRec& col, qintptr Count)
    {
        const qintptr have = col.Row.size();
        if (have >= Count) return;
        if (have > 0 && !col.Row[0].isEmpty()) col.ColValsAllSame = false;
        if (col.Row.capacity() < Count) col.Row.reserve(std::max(Count, 2 * col.Row.capacity()));
        col.Row.resize(Count);
    }

    static void StoreRow(TCSVColumnRec& col, qintptr Row, QString&& v)
    {
        PadRows(col, Row);
        if (!v.isEmpty()) col.ColIsEmpty = false;
        if (Row > 0 && v != col.Row[0]) col.ColValsAllSame = false;
        col.Row.append(std::move(v));
    }

    const QString& T;
    TCSVTableRec& Tab;
    TCSVConfigRec& C;
    QChar FLineBreakRepl;
    QString FField;
    QList<QString> FEntries;
    qintptr FFieldIndex = -1;
    qintptr FColCount = 0;
    qintptr FRow = -1;
    bool FBlankSoFar = true;  // the field holds only blanks so far
    bool FQuoted = false;     // the field opened with a quote
    bool FHeaderDone = false;
};

} // namespace

int QuotedNullLayers(const QString& V, const QString& NullText)
{
    if (NullText.isEmpty() || V.size() < NullText.size() || (V.size() - NullText.size()) % 2 != 0) return -1;
    const qsizetype k = (V.size() - NullText.size()) / 2;
    for (qsizetype i = 0; i < k; ++i)
        if (V[i] != u'"' || V[V.size() - 1 - i] != u'"') return -1;
    return QStringView(V).mid(k, NullText.size()) == NullText ? int(k) : -1;
}

void ResetCSVConfig(TCSVConfigRec& Cfg)
{
    Cfg = TCSVConfigRec();
}

void ClearCSVTable(TCSVTableRec& Table)
{
    ResetCSVConfig(Table.Cfg);
    Table.Col.clear();
}

void SetupCSVConfig(TCSVConfigRec& Cfg, bool HeaderPresent, bool KeepEmptyLines, bool KeepWhteSpace,
                    bool AutoFindDelimeter, bool DoubledDelim, QChar Delimeter, QChar QuoteChar)
{
    ResetCSVConfig(Cfg);
    Cfg.HeaderPresent = HeaderPresent;
    Cfg.KeepEmptyLines = KeepEmptyLines;
    Cfg.KeepWhteSpace = KeepWhteSpace;
    Cfg.AutoFindDelimeter = AutoFindDelimeter;
    Cfg.DoubledDelim = DoubledDelim;
    Cfg.Delimeter = Delimeter;
    Cfg.QuoteChar = QuoteChar;
    Cfg.Initialized = true;
}

qintptr ReadCSVTable(QString& Text, TCSVTableRec& Table)
{
    TCSVConfigRec& C = Table.Cfg;
    {
        const QStringView tail = QStringView(Text).right(2);
        if (!tail.contains(u'\r') && !tail.contains(u'\n')) Text += QStringLiteral("\r\n");
    }
    if (!C.Initialized) {
        C.ErrorDescr = QStringLiteral("CSV Configuration not Initialized");
        return 0;
    }
    qsizetype cr = Text.indexOf(u'\r'), lf = Text.indexOf(u'\n');
    qsizetype p = cr < 0 ? lf : (lf < 0 ? cr : std::min(cr, lf));
    p = std::clamp<qsizetype>(p + 1, 0, 8192);
    if (p < 3) p = std::min<qsizetype>(128, Text.size());
    C.ColCount = C.RowCount = C.ErrorRow = C.TempI = 0;
    if (C.Delimeter.isNull() || C.AutoFindDelimeter) {
        QChar d = C.Delimeter;
        bool dd = C.DoubledDelim;
        GuessCSVDelimiter(Text.left(p), d, dd);
        C.Delimeter = d;
        C.DoubledDelim = dd;
    }
    TTableScanner scan(Text, Table);
    try {
        if (!scan.Run()) {
            C.ErrorRow = scan.RowIndex() + 1;
            C.ErrorDescr = QStringLiteral("Unterminated quoted field");
            return 0;
        }
    } catch (const std::exception&) {
        C.ErrorRow = scan.RowIndex() + 1;
        C.ErrorDescr = QStringLiteral("Exception while reading CSV");
        return 0;
    }
    scan.PadColumns();
    C.RowCount = scan.RowIndex() + 1;
    C.ColCount = scan.ColCount();
    C.ErrorDescr.clear();
    return C.RowCount;
}
