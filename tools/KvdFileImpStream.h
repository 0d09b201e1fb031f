#pragma once
// The streaming import of a delimited file: read in 1 MiB chunks, checked or decoded into UTF-8
// in steps, cut into fields and rows by a state machine over the bytes, each row written to a
// sink (a new table in one transaction, or a new CSV file committed only on success).
#include "StdCheckedWrite.h"
#include "TTextDecoder.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TSQLite3Database;

namespace KvdFileImpStream {
constexpr qint64 ChunkBytes = 1048576;

// "Line " + n + " contained invalid data": a row the import could not take; a reason (the failed
// step's own error) follows after ": ".
QString InvalidDataText(qint64 Line, const QString& Reason = QString());

struct TSettings {
    QStringList Names;   // the sheet's column names and types, left to right
    QStringList Types;
    TTextEncoding Encoding = TTextEncoding::UTF8;
    QString EncodingName = QStringLiteral("UTF-8");
    QChar Sep = u',';
    QChar Quote = u'"';        // QChar() for none
    QChar LineEnd;             // a further row end besides CR and LF; QChar() for none
    bool HeaderRow = false;
    bool DoubledSep = false;
    bool KeepWhiteSpace = false;
    int ImpRows = 0;           // data rows to import; 0 all
    qint64 MaxFieldLength = 1000000000;
};

// One row's values as UTF-8, valid while the row is handed on. A value's data is never a null
// pointer, so an empty value binds as an empty text.
struct TRowValues {
    struct TSlot {
        qsizetype Offset = 0;
        qsizetype Size = 0;
    };
    const char* Base = nullptr;
    const TSlot* Slots = nullptr;
    qsizetype Count = 0;
    const char* Data(qsizetype i) const { return Base + Slots[i].Offset; }
    qsizetype Size(qsizetype i) const { return Slots[i].Size; }
    QByteArrayView Value(qsizetype i) const { return QByteArrayView(Data(i), Size(i)); }
    QStringList Texts() const;
};

// One destination of the rows.
class TRowSink {
public:
    virtual ~TRowSink() = default;
    // Before the first row; false with Err set.
    virtual bool Open(const TSettings& S, QString& Err) = 0;
    // One row of values (one per sheet column); false with Err set aborts.
    virtual bool Row(const TRowValues& Values, qint64 LineNo, QString& Err) = 0;
    // After the last row: true when kept.
    virtual bool Finish(QString& Err) = 0;
    // After a failure: nothing of the import remains.
    virtual void Abandon() = 0;
};
// A new table of DB; the whole import in one transaction.
std::unique_ptr<TRowSink> TableSink(TSQLite3Database& DB, const QString& TableName);
// A new CSV file (UTF-8, no byte-order mark, CR LF) through the checked write (Held refuses the
// files the program holds); an existing file is replaced on success only.
std::unique_ptr<TRowSink> CSVFileSink(const QString& DestFile, const TWriteHeldTest& Held = {});

// What a warning of the machine is about: a row with more fields than the sheet, a quoted field
// that ran over a row end and went on after its closing quote (a stray quote), a NUL character.
enum class TWarnKind { MoreColumns, StrayQuote, Nul };

// The warnings of one import: the first of each kind, in the order the kinds came, and how many
// more of each followed.
class TWarnings {
public:
    void Add(TWarnKind Kind, const QString& Warning);
    bool IsEmpty() const { return FKinds.isEmpty(); }
    // One warning: itself. More: each kind's first one a line (CR between), with " (and N more)"
    // when the kind came again.
    QString Text() const;

private:
    struct TKind {
        TWarnKind Kind;
        QString First;
        qint64 More = 0;
    };
    QList<TKind> FKinds;
};

// Splits UTF-8 text into rows of fields; feed it in pieces, then End.
class TFieldMachine {
public:
    using TRowFn = std::function<bool(const TRowValues& Values, qint64 LineNo)>;   // false stops
    using TWarnFn = std::function<void(TWarnKind Kind, const QString& Warning)>;
    TFieldMachine(const TSettings& S, TRowFn OnRow, TWarnFn OnWarn);
    // False once the machine stopped (a row refused, a field too long, the row limit). A
    // character split across two pieces is read whole.
    bool Feed(QByteArrayView Text);
    // The end of the text: the last row ends; false when a quoted field is still open.
    bool End();
    // The number of the row being read (rows from 0, the header row included).
    qint64 RowNumber() const { return FRowNo + 1; }
    bool Failed() const { return FFailed; }
    bool LimitReached() const { return FLimit; }
    qint64 DataRows() const { return FDataRows; }   // rows handed on, the header row not counted
    QString Error() const { return FError; }

private:
    // what a character is to the machine; a lead byte of a wide special carries its roles too
    enum : unsigned char { RoleEOL = 1, RoleLineEnd = 2, RoleSep = 4, RoleQuote = 8, RoleLead = 16, RoleNul = 32 };
    unsigned char roleOf(char32_t C) const;
    void wideOut(const char* C, int Width);
    void charOut(const char* C, int Width, unsigned char Role);
    void append(const char* P, qsizetype N) { FArena.append(P, size_t(N)); }
    void checkLength();
    void addField();
    bool endRow(bool AtLF);
    void resetRow();
    void failLine(qint64 Line, const QString& Reason = QString());
    void warnNul(qint64 Row, bool Blank);
    bool quotedBreak() const;

    const TSettings& S;
    TRowFn FOnRow;
    TWarnFn FOnWarn;
    unsigned char FRole[256] = {};
    char32_t FSep, FQuote, FLineEnd;   // U+FFFFFFFF for none
    QByteArray FSepUtf8;
    char FCRRepl;
    std::string FArena;                 // the row's values, one after the other
    std::vector<TRowValues::TSlot> FSlots;
    qsizetype FValStart = 0;            // where the value being read starts in FArena
    char FCarry[4] = {};                // a wide special's bytes that the last piece cut short
    int FCarryN = 0;
    int FCol = -1;
    qint64 FRowNo = -1;
    qint64 FDataRows = 0;
    qint64 FFieldRow = 0;
    bool FInQuotes = false;
    bool FQuotePending = false;   // a quote inside quotes: doubled or closing
    bool FSepPending = false;     // a separator with the doubled-separator option
    bool FFieldStart = true;      // only blanks so far in this field
    bool FAfterQuote = false;     // blanks only since the field's closing quote
    qint64 FNulRow = -3;          // the row whose NUL character was reported (2 x row, + 1 for a blank line)
    bool FRowNul = false;         // the row being read holds a NUL character
    bool FRowQuoted = false;      // a field of the row being read opened with a quote
    bool FAfterCR = false;        // the row being read starts right after a CR
    bool FPrevKept = false;       // the row before it was kept
    bool FSkipEOL = false;        // a CR or LF right after a row end belongs to it
    bool FHeaderPending = false;
    bool FStopped = false;
    bool FFailed = false;
    bool FLimit = false;
    QString FError;
};

struct TPorts {
    std::function<bool(qint64 Done, qint64 Total)> Progress;   // false: cancelled
    // The warnings question: true for "Yes" (undo the import).
    std::function<bool(const QString& Warnings)> AskUndo;
};

// Imports FileName into Sink; true on success, else LastError tells why (a warning too). A file
// that gives no data row is not imported ("No rows imported").
// AskWarnings: the table destination asks before keeping an import with warnings.
bool importFile(const QString& FileName, const TSettings& S, TRowSink& Sink, bool AskWarnings, const TPorts& Ports,
                QString& LastError);
}  // namespace KvdFileImpStream
