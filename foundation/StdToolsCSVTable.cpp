// The CSV table reader: a block of delimited text into a table kept column by column.
#include "StdToolsText.h"
#include "StdToolsCSV.h"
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
            } else if (!C.DoubledDelim && ch == q && !quotedPart && IsBlankSoFar()) {
                FField.clear();
                inQuotes = true;
                quotedPart = true;
            } else if (ch == d && (!C.DoubledDelim || (i + 1 < n && T[i + 1] == d))) {
                if (C.DoubledDelim) ++i;
                EndField();
                quotedPart = false;
            } else {
                FField += ch;
            }
        }
        if (inQuotes) return false;
        if (inRecord) {
            EndField();
            EndRecord();
        }
        return true;
    }

    qintptr RowIndex() const { return FRow; }
    qintptr ColCount() const { return FColCount; }

private:
    bool IsBlankSoFar() const
    {
        for (QChar c : FField)
            if (c != u' ') return false;
        return true;
    }

    void EndField()
    {
        ++FFieldIndex;
        while (FFieldIndex >= FColCount) {
            TCSVColumnRec col;
            col.Header = CellRefStr(int(FColCount + 1), 1, false, false);
            col.Row = QList<QString>(FCapacity);
            Tab.Col.append(std::move(col));
            FEntries.append(QString());
            ++FColCount;
        }
        QString v = std::move(FField);
        FField = QString();
        if (!C.KeepWhteSpace) {
            for (QChar& c : v) {
                if (c == u'\t' || c == u'\n') c = u' ';
                else if (c == u'\r') c = FLineBreakRepl;
            }
            v = v.trimmed();
        }
        FEntries[FFieldIndex] = std::move(v);
    }

    void EndRecord()
    {
        bool keep = C.KeepEmptyLines;
        if (!keep)
            for (const QString& e : FEntries)
                if (!e.trimmed().isEmpty()) {
                    keep = true;
                    break;
                }
        if (keep) {
            ++FRow;
            if (FRow >= FCapacity) {
                FCapacity = FRow + 1000;
                for (TCSVColumnRec& col : Tab.Col) col.Row.resize(FCapacity);
            }
            for (qintptr c = 0; c < FColCount; ++c) {
                TCSVColumnRec& col = Tab.Col[c];
                QString& e = FEntries[c];
                if (!e.isEmpty()) col.ColIsEmpty = false;
                if (FRow > 0 && e != col.Row[0]) col.ColValsAllSame = false;
                col.Row[FRow] = std::move(e);
                e = QString();
            }
            if (C.HeaderPresent && !FHeaderDone) {
                FHeaderDone = true;
                for (TCSVColumnRec& col : Tab.Col) col.Header = col.Row[0];
                FRow = -1;
            }
        } else {
            for (QString& e : FEntries) e = QString();
        }
        FFieldIndex = -1;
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
    qintptr FCapacity = 0;
    bool FHeaderDone = false;
};

} // namespace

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
    C.RowCount = scan.RowIndex() + 1;
    for (TCSVColumnRec& col : Table.Col) col.Row.resize(C.RowCount);
    C.ColCount = scan.ColCount();
    C.ErrorDescr.clear();
    return C.RowCount;
}
