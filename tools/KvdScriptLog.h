#pragma once
// The run log of a script: entries with the "  -- " prefix, result tables aligned in columns,
// durations, the tail shown on the Output page, and the item list's cell texts.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TStringList;

// The result-table formatter's state.
struct TOutFormatRec {
    int iStatus = 0;       // 0 no table, 1 started, 2 header written
    int iCols = 0;
    int iRowBufferSz = 512;
    int iMaxWidth = 200;
    int iPadWidth = 2;
    int iBuffRow = 0;
    QString sDivChar = QStringLiteral("---");
    QString sSep = QStringLiteral("  ");
    struct TCol {
        bool bWrapWords = true;
        int iWidth = 0;
        int iAlign = 0;    // 0 left, 1 centred, 2 right
        QString VHead;
        // the buffered rows' values one after another, and where each ends
        QString vText;
        std::vector<qsizetype> vEnd;
        QStringView value(size_t Row) const
        {
            const qsizetype from = Row ? vEnd[Row - 1] : 0;
            return QStringView(vText).mid(from, vEnd[Row] - from);
        }
    };
    std::vector<TCol> vCol;
};

// "-- --- --- --- --.----" for 0 or less, else "<d>d hhh nnm and ss.zzzs" (Span in days).
QString FormatRunTime(double Span);
// The same into Buf (64 bytes at least); answers its length.
int FormatRunTime(double Span, char* Buf);

class TKvdScriptLog {
public:
    // Where the bytes go; false when they could not be written.
    std::function<bool(const QByteArray& Bytes)> Sink;
    qint64 OutSize = 0;

    // One entry: "  -- " (unless NoPrefix), the time stamp (Stamp), Text and CR LF; Kind 1 adds
    // an empty line, 2 a "-" divider, 4 a "=" divider. False when the sink failed.
    bool writeOutput(const QString& Text, bool Stamp, int Kind, bool NoPrefix);
    bool writeOutput(QLatin1StringView Text, bool Stamp, int Kind, bool NoPrefix);
    // A status message as the log records it: "[Info]", "[Success]", "[ERROR]" or "[Note]".
    bool statusEntry(const QString& Value, int Kind);

    // Settings taken by the next startTable.
    int RowBufferSz = 512, MaxWidth = 200, PadWidth = 2;
    QString DivChar = QStringLiteral("---"), Sep = QStringLiteral("  ");
    void startTable(const QString& Header);
    // One CSV row, or "<FO>" to flush the table.
    bool writeTable(const QString& Line);
    // One row of values, as writeTable's CSV row reads them.
    bool writeRow(const std::vector<QString>& Fields);
    // A text value as a row shows it: the value made a CSV field and read back.
    static QString TableValue(const QString& Value);
    // Whether TableValue changes Value's text.
    static bool TableValueDiffers(QStringView Value);

    TOutFormatRec fFmtRec;

private:
    bool flush();
    void measure();
    QString separator() const;
    bool fOk = true;
    QByteArray fLine;   // the entry being written
    QString fHeader;    // the last table's header and its fields
    QStringList fHeadFields;
    bool writeLine();   // fLine to the sink
    template <class T>
    bool entry(T Text, bool Stamp, int Kind, bool NoPrefix);
};

namespace KvdScriptLog {
// The last MiB of a log (from its first whole line when cut) with CR LF added; false when the
// file cannot be read.
bool LoadOutputTail(const QString& FileName, QString& Text, qint64 MaxBytes = 1048576);

// The texts and colours ($00BBGGRR as RGB ints here: 0xRRGGBB) of an item row's log-mode cell.
struct TItemCellStyle {
    QString StatusText;
    int StatusColor = 0;
    QString ModeText;
    int ModeColor = 0;
};
TItemCellStyle ItemCellStyle(const QString& Status, const QString& LogMode);
// The text column's two lines: a cut at a blank at or after position 64 (beyond 80 counts as 74).
QStringList ItemTextLines(const QString& Text);
}  // namespace KvdScriptLog
