// The CSV table reader: a block of delimited text into a table kept column by column.
#include "StdToolsText.h"
#include "StdToolsCSV.h"
#include <algorithm>
#include <exception>
#include <optional>

namespace {

class TTableScanner {
public:
    // Buffered keeps each record's fields until the record ends; else they go to their
    // columns as soon as the record is known to be kept.
    TTableScanner(const QString& text, TCSVTableRec& table, bool buffered)
        : T(text), Tab(table), C(table.Cfg), FBuffered(buffered), FKeep(KeepFromStart())
    {
    }

    // Answers false when a quoted field is never closed.
    bool Run()
    {
        FLineBreakRepl = C.Delimeter == u';' ? u'|' : u';';
        FCheckNul = T.contains(QChar(0));
        C.Warnings.clear();
        FNamed = Tab.Col.size();
        // rows are read anew into columns a former read left
        for (TCSVColumnRec& col : Tab.Col) col.Row.clear();
        const qsizetype n = T.size();
        const QChar* t = T.constData();
        const QChar q = C.QuoteChar;
        const QChar d = C.Delimeter;
        const bool doubled = C.DoubledDelim;
        // quotes are special unless the fields are separated by pairs or there is no quote
        const bool quoting = !doubled && !q.isNull();
        bool inQuotes = false;
        bool inRecord = false;
        for (qsizetype i = 0; i < n; ++i) {
            const QChar ch = t[i];
            if (inQuotes) {
                if (ch == q) {
                    if (i + 1 < n && t[i + 1] == q) {
                        FField += q;
                        ++i;
                    } else {
                        inQuotes = false;
                        FCloseAt = FField.size();
                    }
                } else {
                    qsizetype j = i + 1;
                    while (j < n && t[j] != q) ++j;
                    FField.append(t + i, j - i);
                    i = j - 1;
                }
                continue;
            }
            inRecord = true;
            if (ch == u'\r' || ch == u'\n') {
                EndField(i);
                if (FRecordNul) FNulLineEnd = ch == u'\n' && LineEndNuls(i);
                if (i + 1 < n && (t[i + 1] == u'\r' || t[i + 1] == u'\n') && t[i + 1] != ch) ++i;
                EndRecord();
                inRecord = false;
                FStart = FRecordStart = i + 1;
            } else if (quoting && ch == q && !FQuoted && FBlankSoFar) {
                inQuotes = true;
                FQuoted = true;
            } else if (ch == d && (!doubled || (i + 1 < n && t[i + 1] == d))) {
                EndField(i);
                if (doubled) ++i;
                FStart = i + 1;
            } else {
                // the run of characters up to the next one that may end the field or open a quote
                bool blank = FBlankSoFar && ch == u' ';
                qsizetype j = i + 1;
                for (; j < n; ++j) {
                    const QChar c = t[j];
                    if (c == u'\r' || c == u'\n' || c == d) break;
                    if (c == q && blank && !FQuoted && quoting) break;
                    if (c != u' ') blank = false;
                }
                FBlankSoFar = blank;
                if (FQuoted) FField.append(t + i, j - i);
                i = j - 1;
            }
        }
        if (inQuotes) return false;
        if (inRecord) {
            EndField(n);
            EndRecord();
        }
        return true;
    }

    // Every column gets a row for each data row.
    void PadColumns()
    {
        for (TCSVColumnRec& col : Tab.Col) PadRows(col, FRow + 1);
    }

    // The columns that no header record named get their cell names.
    void NameColumns()
    {
        for (qsizetype c = FNamed; c < Tab.Col.size(); ++c) Tab.Col[c].Header = CellRefStr(int(c + 1), 1, false, false);
        FNamed = Tab.Col.size();
    }

    // The columns of the fields ended so far, when reading stopped inside a record.
    void AddEndedColumns() { AddColumns(FFieldIndex + 1); }

    qintptr RowIndex() const { return FRow; }
    qintptr ColCount() const { return Tab.Col.size(); }

private:
    void AddColumns(qintptr Count)
    {
        if (Tab.Col.size() < Count) Tab.Col.resize(Count);
    }

    // The field ends at End: an unquoted one is the text from FStart, a quoted one was
    // copied into FField without its quotes and the blanks before them.
    void EndField(qsizetype End)
    {
        ++FFieldIndex;
        if (FQuoted && FField.size() > FCloseAt && StrayQuote()) Warn(QStringLiteral(": a quoted field runs over a line end"));
        QString v = FQuoted ? QuotedValue() : PlainValue(QStringView(T).sliced(FStart, End - FStart));
        if (FCheckNul && v.contains(QChar(0))) FRecordNul = true;
        if (FKeep) {
            Store(FFieldIndex, std::move(v));
        } else if (!FBuffered && !IsBlank(v)) {
            // the record is kept: the blank fields before this one go first
            FKeep = true;
            for (qintptr c = 0; c < FFieldIndex; ++c) {
                Store(c, std::move(FEntries[c]));
                FEntries[c] = QString();
            }
            Store(FFieldIndex, std::move(v));
        } else if (FFieldIndex < FEntries.size()) {
            FEntries[FFieldIndex] = std::move(v);
        } else {
            FEntries.append(std::move(v));
        }
        if (FQuoted) FField.truncate(0);
        FBlankSoFar = true;
        FQuoted = false;
    }

    // Text after the closing quote of a quoted part that holds a line break.
    bool StrayQuote() const
    {
        const QStringView tail = QStringView(FField).sliced(FCloseAt);
        if (std::all_of(tail.begin(), tail.end(), [](QChar c) { return c == u' ' || c == u'\t'; })) return false;
        const QStringView quoted = QStringView(FField).first(FCloseAt);
        return quoted.contains(u'\r') || quoted.contains(u'\n');
    }

    // The record that ends at End holds NULs only and starts right after a CR: they stand
    // between the CR and LF of a line end.
    bool LineEndNuls(qsizetype End) const
    {
        if (FRecordStart == 0 || T[FRecordStart - 1] != u'\r') return false;
        const QStringView r = QStringView(T).sliced(FRecordStart, End - FRecordStart);
        return std::all_of(r.begin(), r.end(), [](QChar c) { return c.isNull(); });
    }

    // A warning about the record being read, by its number after the header.
    void Warn(const QString& What) { C.Warnings.append(QStringLiteral("Line ") + QString::number(LineNo()) + What); }

    // An empty field stays null where trimming leaves the text as it is.
    QString PlainValue(QStringView Raw) const
    {
        if (C.KeepWhteSpace) return Raw.isEmpty() ? QString() : Raw.toString();
        // the field holds no line break, and TAB, which becomes a blank, is trimmed alike
        const QStringView v = Raw.trimmed();
        if (v.isEmpty()) return Raw.isEmpty() && C.KeepLineBreaks ? QString() : QStringLiteral("");
        QString r = v.toString();
        if (!C.KeepLineBreaks && std::find(v.begin(), v.end(), u'\t') != v.end()) r.replace(u'\t', u' ');
        return r;
    }

    QString QuotedValue()
    {
        // a quoted null text keeps one more layer of quotes, and is never empty
        if (!C.NullText.isEmpty() && QuotedNullLayers(FField, C.NullText) >= 0) {
            FField.prepend(u'"');
            FField.append(u'"');
        }
        if (C.KeepWhteSpace) return FField.isEmpty() ? QString() : QString(FField.constData(), FField.size());
        if (!C.KeepLineBreaks) ReplaceBreaks(FField);
        const QStringView v = QStringView(FField).trimmed();
        if (!v.isEmpty()) return v.toString();
        return FField.isEmpty() && C.KeepLineBreaks ? QString() : QStringLiteral("");
    }

    void ReplaceBreaks(QString& v) const
    {
        for (QChar& c : v) {
            if (c == u'\t' || c == u'\n') c = u' ';
            else if (c == u'\r') c = FLineBreakRepl;
        }
    }

    // Only the fields of this record are visited: the columns it does not reach get
    // their empty rows when a later value or the end pads them.
    void EndRecord()
    {
        const qintptr fields = FFieldIndex + 1;
        AddColumns(fields);
        if (!FKeep) {
            FKeep = C.KeepEmptyLines;
            for (qintptr c = 0; c < fields && !FKeep; ++c) FKeep = !IsBlank(FEntries[c]);
            for (qintptr c = 0; c < fields; ++c) {
                if (FKeep) Store(c, std::move(FEntries[c]));
                FEntries[c] = QString();
            }
        }
        if (FRecordNul) WarnNul();
        if (FKeep) FLastLine = LineNo();
        FPrevKept = FKeep;
        if (FKeep && C.HeaderPresent && !FHeaderDone) {
            FHeaderDone = true;
            for (qsizetype c = fields; c < Tab.Col.size(); ++c) Tab.Col[c].Header = QString();
            FNamed = Tab.Col.size();
        } else if (FKeep) {
            ++FRow;
        }
        FKeep = KeepFromStart();
        FFieldIndex = -1;
        FRecordNul = false;
        FNulLineEnd = false;
    }

    // The line of the record being read: 0 for the header, data rows from 1.
    qintptr LineNo() const { return C.HeaderPresent && !FHeaderDone ? 0 : FRow + (C.HeaderPresent ? 2 : 1); }

    // Once a line: a kept record by its own line; a record dropped as blank by the line kept
    // before it when it stands between the CR and LF of that line's end, else as a blank line
    // after it.
    void WarnNul()
    {
        const bool lineEnd = !FKeep && FNulLineEnd && FPrevKept;
        const bool blank = !FKeep && !lineEnd;
        const qintptr line = FKeep ? LineNo() : FLastLine;
        const qintptr key = 2 * line + (blank ? 1 : 0);
        if (key == FNulWarned) return;
        FNulWarned = key;
        C.Warnings.append(NulWarningText(line, C.HeaderPresent, blank));
    }

    bool KeepFromStart() const { return C.KeepEmptyLines && !FBuffered; }

    // Field Col of the record being read, as the header or as the next row.
    void Store(qintptr Col, QString&& v)
    {
        AddColumns(Col + 1);
        TCSVColumnRec& col = Tab.Col[Col];
        if (C.HeaderPresent && !FHeaderDone) {
            if (!v.isEmpty()) col.ColIsEmpty = false;
            col.Header = std::move(v);
        } else {
            StoreRow(col, FRow + 1, std::move(v));
        }
    }

    // control characters and white space only
    static bool IsBlank(const QString& s)
    {
        for (QChar c : s)
            if (c.unicode() > 32 && !c.isSpace()) return false;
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
        // a column's first row allocates no spare room: wide tables have few rows
        if (col.Row.capacity() == 0) col.Row.reserve(Row + 1);
        PadRows(col, Row);
        if (!v.isEmpty()) col.ColIsEmpty = false;
        if (Row > 0 && v != col.Row[0]) col.ColValsAllSame = false;
        col.Row.append(std::move(v));
    }

    const QString& T;
    TCSVTableRec& Tab;
    TCSVConfigRec& C;
    QChar FLineBreakRepl;
    QString FField;           // the quoted field read so far; keeps its capacity
    qsizetype FStart = 0;     // where the field begins in T
    QList<QString> FEntries;  // the fields of the record not stored yet
    qintptr FFieldIndex = -1;
    qsizetype FNamed = 0;     // the columns before it have their header
    qintptr FRow = -1;
    qsizetype FCloseAt = 0;   // where the quoted field's closing quote came in FField
    qintptr FLastLine = -1;   // the line of the last record kept
    qsizetype FRecordStart = 0;  // where the record being read begins in T
    qintptr FNulWarned = -3;  // the line whose NUL was reported (2 x line, + 1 for a blank one)
    bool FRecordNul = false;  // the record being read holds a NUL character
    bool FNulLineEnd = false; // it holds NULs only, between a CR and an LF
    bool FPrevKept = false;   // the record before it was kept
    bool FCheckNul = false;   // the text holds a NUL character
    bool FBlankSoFar = true;  // the field holds only blanks so far
    bool FQuoted = false;     // the field opened with a quote, its text is in FField
    bool FHeaderDone = false;
    const bool FBuffered;
    bool FKeep;               // the record is kept; its fields are stored as they end
};

} // namespace

QString NulWarningText(qint64 Line, bool Header, bool Blank)
{
    const QString where = Header && Line == 0 ? QStringLiteral("the header") : QStringLiteral("line ") + QString::number(Line);
    if (Blank)
        return Line < 0 ? QStringLiteral("A blank line at the start holds a NUL character")
                        : QStringLiteral("A blank line after ") + where + QStringLiteral(" holds a NUL character");
    return where.left(1).toUpper() + where.mid(1) + QStringLiteral(" holds a NUL character");
}

int QuotedNullLayers(const QString& V, const QString& NullText)
{
    if (NullText.isEmpty() || V.size() < NullText.size() || (V.size() - NullText.size()) % 2 != 0) return -1;
    const qsizetype k = (V.size() - NullText.size()) / 2;
    for (qsizetype i = 0; i < k; ++i)
        if (V[i] != u'"' || V[V.size() - 1 - i] != u'"') return -1;
    return QStringView(V).mid(k, NullText.size()) == NullText ? int(k) : -1;
}

bool DoubledDelimInDataLines(QStringView Text, QChar Delim)
{
    // the lines looked at: enough to tell a style from an empty field or two
    constexpr int Lines = 10;
    const qsizetype n = Text.size();
    qsizetype i = 0;
    while (i < n && Text[i] != u'\r' && Text[i] != u'\n') ++i;
    for (int seen = 0; i < n && seen < Lines;) {
        while (i < n && (Text[i] == u'\r' || Text[i] == u'\n')) ++i;
        bool blank = true;
        for (; i < n && Text[i] != u'\r' && Text[i] != u'\n'; ++i) {
            if (!Text[i].isSpace()) blank = false;
            if (Text[i] != Delim) continue;
            if (i + 1 < n && Text[i + 1] == Delim) ++i;
            else return false;
        }
        if (!blank) ++seen;
    }
    return true;
}

void GuessCSVTableDelimiter(QStringView Text, QChar& Delim, bool& DoubledDelim)
{
    // the sample: the first line with its line break, at most 8,192 characters; 128 when the
    // line is shorter than 2 (a text without a line break counts as ending in one)
    const qsizetype cr = Text.indexOf(u'\r'), lf = Text.indexOf(u'\n');
    qsizetype p = cr < 0 ? lf : (lf < 0 ? cr : std::min(cr, lf));
    if (p < 0) p = Text.size();
    p = std::clamp<qsizetype>(p + 1, 0, 8192);
    if (p < 3) p = std::min<qsizetype>(128, Text.size());
    const bool wasDoubled = DoubledDelim;
    GuessCSVDelimiter(Text.left(p).toString(), Delim, DoubledDelim);
    // a first line with an empty name (a,,c) reads as doubled: its data lines tell
    if (DoubledDelim && !wasDoubled && !DoubledDelimInDataLines(Text, Delim)) DoubledDelim = false;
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
    C.ColCount = C.RowCount = C.ErrorRow = C.TempI = 0;
    if (C.Delimeter.isNull() || C.AutoFindDelimeter) {
        QChar d = C.Delimeter;
        bool dd = C.DoubledDelim;
        GuessCSVTableDelimiter(Text, d, dd);
        C.Delimeter = d;
        C.DoubledDelim = dd;
    }
    // the columns of a former read without their rows, should this read have to start again
    QList<TCSVColumnRec> former;
    former.reserve(Table.Col.size());
    for (const TCSVColumnRec& col : Table.Col) former.append({col.ColIsEmpty, col.ColValsAllSame, col.Header, {}});
    std::optional<TTableScanner> scan(std::in_place, Text, Table, false);
    try {
        if (!scan->Run()) {
            // The open record may have stored fields: read again holding each record's
            // fields until it ends, so the open one leaves none.
            Table.Col = std::move(former);
            scan.emplace(Text, Table, true);
            scan->Run();
            scan->AddEndedColumns();
            scan->NameColumns();
            C.ErrorRow = scan->RowIndex() + 1;
            C.ErrorDescr = QStringLiteral("Unterminated quoted field");
            return 0;
        }
        scan->NameColumns();
    } catch (const std::exception&) {
        try {
            scan->AddEndedColumns();
            scan->NameColumns();
        } catch (const std::exception&) {
        }
        C.ErrorRow = scan->RowIndex() + 1;
        C.ErrorDescr = QStringLiteral("Exception while reading CSV");
        return 0;
    }
    scan->PadColumns();
    C.RowCount = scan->RowIndex() + 1;
    C.ColCount = scan->ColCount();
    C.ErrorDescr.clear();
    return C.RowCount;
}
