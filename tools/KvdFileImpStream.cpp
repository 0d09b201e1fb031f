/*
 * Streams a delimited text file into a table or a CSV file without holding it in memory.
 * importFile reads chunks, decodes them to UTF-8 and feeds them to TFieldMachine, which splits
 * them into fields and hands each kept data row to a TRowSink. A sink is used in the order Open,
 * Row for each row, then Finish or Abandon; until Finish succeeds its work can still be dropped.
 * Warnings gather by kind on the way and are put to the user before Finish.
 */
#include "KvdFileImpStream.h"

#include "StdSQLite3.h"
#include "StdSQLite3Header.h"
#include "StdSQLite3Schema.h"
#include "StdToolsCSV.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sqlite3.h>
#include <string_view>

namespace KvdFileImpStream {

QString InvalidDataText(qint64 Line, const QString& Reason)
{
    QString t = QStringLiteral("Line ") + QString::number(Line) + QStringLiteral(" contained invalid data");
    if (!Reason.isEmpty()) t += QStringLiteral(": ") + Reason;
    return t;
}

// ---- the warnings ----

void TWarnings::Add(TWarnKind Kind, const QString& Warning)
{
    // Only the first text of a kind is stored and the rest are counted, so a file with a million
    // bad lines does not pile up a million messages.
    for (TKind& k : FKinds)
        if (k.Kind == Kind) {
            ++k.More;
            return;
        }
    FKinds.append({Kind, Warning, 0});
}

// A kind added five times reads as its first text followed by "(and 4 more)".
QString TWarnings::Text() const
{
    QStringList lines;
    for (const TKind& k : FKinds)
        lines << (k.More > 0 ? k.First + QStringLiteral(" (and ") + QString::number(k.More) + QStringLiteral(" more)") : k.First);
    return lines.join(u'\r');
}

// ---- the state machine ----

namespace {
// Lies beyond every value utf8Decode can return, so comparing a character with an unset quote or
// line end never matches.
constexpr char32_t NoChar = 0xFFFFFFFF;

// Judges by the lead byte alone. A continuation byte met on its own counts as width 1 and so is
// passed over as a single byte.
int utf8Width(unsigned char Lead)
{
    return Lead >= 0xF0 ? 4 : Lead >= 0xE0 ? 3 : Lead >= 0xC0 ? 2 : 1;
}

// The shift leaves the lead byte's payload bits: 0x1F for width 2, 0x0F for 3, 0x07 for 4. The
// bytes C2 A0 give 2 * 64 + 0x20 = 0xA0. The caller must have all Width bytes at hand.
char32_t utf8Decode(const char* P, int Width)
{
    char32_t c = static_cast<unsigned char>(P[0]) & (Width == 1 ? 0x7F : 0x7F >> Width);
    for (int k = 1; k < Width; ++k) c = (c << 6) | (static_cast<unsigned char>(P[k]) & 0x3F);
    return c;
}

QByteArray utf8Of(char32_t C)
{
    return QString::fromUcs4(&C, 1).toUtf8();
}

// The width of the white-space character (as QChar::isSpace) starting at P, else 0.
int spaceAt(const char* P, const char* End)
{
    const auto b = static_cast<unsigned char>(*P);
    if (b < 0x80) return QChar::isSpace(char32_t(b)) ? 1 : 0;
    const int w = utf8Width(b);
    // A width of 1 here is a stray continuation byte, and a character cut off by End is not
    // decoded; neither is a space.
    return w > 1 && End - P >= w && QChar::isSpace(utf8Decode(P, w)) ? w : 0;
}
}  // namespace

QStringList TRowValues::Texts() const
{
    QStringList l;
    for (qsizetype i = 0; i < Count; ++i) l << QString::fromUtf8(Data(i), Size(i));
    return l;
}

// Prepares a table of roles by byte, so that most bytes are classified by one lookup. A control
// character beyond ASCII is entered under its lead byte with RoleLead, which tells Feed to decode
// before deciding. The number of names fixes the number of slots, and so the values in each row.
TFieldMachine::TFieldMachine(const TSettings& Settings, TRowFn OnRow, TWarnFn OnWarn)
    : S(Settings), FOnRow(std::move(OnRow)), FOnWarn(std::move(OnWarn))
{
    FSep = S.Sep.unicode();
    FQuote = S.Quote.isNull() ? NoChar : S.Quote.unicode();
    FLineEnd = S.LineEnd.isNull() ? NoChar : S.LineEnd.unicode();
    FSepUtf8 = utf8Of(FSep);
    // Stands in for a CR inside a value, and differs from the separator: a pipe when that is a
    // semicolon.
    FCRRepl = S.Sep == u';' ? '|' : ';';
    const auto mark = [this](char32_t C, unsigned char Role) {
        if (C == NoChar) return;
        if (C < 0x80) FRole[C] |= Role;
        else FRole[static_cast<unsigned char>(utf8Of(C)[0])] |= Role | RoleLead;
    };
    mark(U'\r', RoleEOL);
    mark(U'\n', RoleEOL);
    mark(FLineEnd, RoleLineEnd);
    mark(FSep, RoleSep);
    mark(FQuote, RoleQuote);
    // a NUL that is no control character of the text is data the user should know about
    if (FRole[0] == 0) FRole[0] = RoleNul;
    FSlots.resize(size_t(S.Names.size()));
    FArena.reserve(256);
    FHeaderPending = S.HeaderRow;
}

// Settles what the lead byte left open: with U+00A7 as separator, U+00A3 shares its lead byte C2
// but gets no role here.
unsigned char TFieldMachine::roleOf(char32_t C) const
{
    if (C < 0x80) return static_cast<unsigned char>(FRole[C] & ~RoleLead);
    return static_cast<unsigned char>((C == FLineEnd ? RoleLineEnd : 0) | (C == FSep ? RoleSep : 0) |
                                      (C == FQuote ? RoleQuote : 0));
}

// Setting FStopped along with FFailed is what makes Feed leave its loop and End return without
// reading on.
void TFieldMachine::failLine(qint64 Line, const QString& Reason)
{
    FError = InvalidDataText(Line, Reason);
    FFailed = FStopped = true;
}

// The quoted part of the value being read holds a row end.
bool TFieldMachine::quotedBreak() const
{
    // The value being read is the arena's tail from FValStart, still with its line breaks, because
    // addField replaces them only when the field is done.
    const std::string_view v = std::string_view(FArena).substr(size_t(FValStart));
    if (v.find_first_of("\r\n") != std::string_view::npos) return true;
    if (FLineEnd == NoChar) return false;
    const QByteArray e = utf8Of(FLineEnd);
    return v.find(std::string_view(e.constData(), size_t(e.size()))) != std::string_view::npos;
}

// Tested as the value grows, not at its end, so a quote that is never closed fails at the limit
// and does not collect the rest of the file in memory.
void TFieldMachine::checkLength()
{
    if (qint64(FArena.size()) - FValStart > S.MaxFieldLength)
        failLine(FFieldRow, QStringLiteral("a field is longer than ") + QString::number(S.MaxFieldLength) +
                                QStringLiteral(" characters"));
}

// Clearing the slots matters for short rows: columns the next row does not reach must not point at
// an old row's bytes.
void TFieldMachine::resetRow()
{
    FArena.clear();
    FValStart = 0;
    std::fill(FSlots.begin(), FSlots.end(), TRowValues::TSlot());
}

// Closes the value at the arena's tail: its place goes into the slot for FCol, and the next value
// starts behind it. Slots hold offsets rather than pointers, as the arena may move while it grows.
void TFieldMachine::addField()
{
    ++FCol;
    const qsizetype start = FValStart;
    FFieldStart = true;
    FAfterQuote = false;
    // Further fields than the sheet has columns are reported and dropped; the row itself is still
    // imported with the columns that fit.
    if (FCol >= qsizetype(FSlots.size())) {
        if (FOnWarn) {
            TStringList items;
            for (const QString& v : TRowValues{FArena.data(), FSlots.data(), qsizetype(FSlots.size())}.Texts())
                items.Add(v);
            items.Add(QString());
            FOnWarn(TWarnKind::MoreColumns,
                    QStringLiteral("Line ") + QString::number(RowNumber()) +
                    QStringLiteral(" has more columns than the Header: ") + StringsToCSVLine(items, u',') +
                    QStringLiteral("   +[, ") + QString::fromUtf8(FArena.data() + start, qsizetype(FArena.size()) - start) +
                    u']');
        }
        // Takes the surplus value off the arena again. FValStart still equals start, so the next
        // surplus field begins at the same place.
        FArena.resize(size_t(start));
        return;
    }
    char* v = FArena.data() + start;
    char* end = FArena.data() + FArena.size();
    if (!S.KeepWhiteSpace) {
        // Keeps a value on one line: a quoted a, CR, LF, b becomes "a; b", or "a| b" with a
        // semicolon as separator. This runs before the trim, so a TAB at either end is trimmed as
        // a blank.
        for (char* c = v; c < end; ++c) {
            if (*c == '\t' || *c == '\n') *c = ' ';
            else if (*c == '\r') *c = FCRRepl;
        }
        for (int w; v < end && (w = spaceAt(v, end)) > 0;) v += w;
        // Trims from the end by whole characters: it steps back over continuation bytes to the
        // lead byte and goes on only if the character found there is a space that reaches exactly
        // to the end. For C2 A0 both bytes go.
        while (end > v) {
            char* last = end - 1;
            while (last > v && (static_cast<unsigned char>(*last) & 0xC0) == 0x80) --last;
            if (spaceAt(last, end) != end - last) break;
            end = last;
        }
    }
    FSlots[size_t(FCol)] = {v - FArena.data(), end - v};
    FValStart = qsizetype(FArena.size());
}

// Decides what becomes of a finished row: blank ones vanish, the first kept one may be the header,
// and the others go to the sink. Returns false when reading is to stop, either on a refused row or
// at the row limit.
bool TFieldMachine::endRow(bool AtLF)
{
    // a row of NULs only (one field, no quote) from right after a CR up to an LF
    const bool nulsOnly = FRowNul && AtLF && FAfterCR && FCol == 0 && !FRowQuoted &&
                          std::all_of(FArena.begin(), FArena.end(), [](char c) { return c == '\0'; });
    FCol = -1;
    FFieldStart = true;
    bool blank = true;
    for (const TRowValues::TSlot& v : FSlots) {
        const char* p = FArena.data() + v.Offset;
        // control characters and white space only, as the preview's reader drops a record
        const char* const e = p + v.Size;
        for (int w = 1; p < e && blank; p += w) {
            w = static_cast<unsigned char>(*p) <= 32 ? 1 : spaceAt(p, e);
            blank = w > 0;
        }
        if (!blank) break;
    }
    const bool nul = FRowNul;
    FRowNul = false;
    FRowQuoted = false;
    // Blank rows do not advance FRowNo, so the numbers in messages count kept rows, the header
    // included, and not the file's physical lines.
    if (blank || FSlots.empty()) {
        // NULs between the CR and LF of a kept row's end belong to that row; others to a blank line
        if (nul) warnNul(FRowNo, !(nulsOnly && FPrevKept));
        FPrevKept = false;
        resetRow();
        return true;
    }
    ++FRowNo;
    FPrevKept = true;
    if (nul) warnNul(FRowNo, false);
    // The header passes here without reaching the sink or counting towards ImpRows; the column
    // names come from the settings.
    if (FHeaderPending) {
        FHeaderPending = false;
        resetRow();
        return true;
    }
    // The values point into the arena, so they are good only during the call; resetRow empties it
    // right after.
    const bool ok = FOnRow(TRowValues{FArena.data(), FSlots.data(), qsizetype(FSlots.size())}, FRowNo);
    resetRow();
    if (!ok) {
        // No text is set in FError here: the sink has its own message, which importFile prefers.
        FFailed = FStopped = true;
        return false;
    }
    ++FDataRows;
    // ImpRows of 0 means no limit. Stopping here is a success, told apart from a failure by
    // FLimit.
    if (S.ImpRows > 0 && FDataRows >= S.ImpRows) {
        FLimit = FStopped = true;
        return false;
    }
    return true;
}

// Reports a row once although it may be met twice. In row 5, a NUL before the CR and another
// between CR and LF both give key 10; a blank line after it gives 11 and is reported apart.
void TFieldMachine::warnNul(qint64 Row, bool Blank)
{
    const qint64 key = 2 * Row + (Blank ? 1 : 0);
    if (!FOnWarn || FNulRow == key) return;
    FNulRow = key;
    FOnWarn(TWarnKind::Nul, NulWarningText(Row, S.HeaderRow, Blank));
}

void TFieldMachine::wideOut(const char* C, int Width)
{
    charOut(C, Width, roleOf(utf8Decode(C, Width)));
}

// Takes one character with its role and moves the machine on. The order of the tests is the
// grammar: an open quote comes first, then a held separator, then row ends, an opening quote,
// separators, and last plain data. A quote or separator whose meaning depends on the next
// character is held in a pending flag, so it makes no difference if that next one comes in another
// chunk.
void TFieldMachine::charOut(const char* C, int Width, unsigned char Role)
{
    // The NUL is noted for the warning and then treated as ordinary data.
    if (Role & RoleNul) {
        Role = 0;
        FRowNul = true;
    }
    if (FInQuotes) {
        if (FQuotePending) {
            FQuotePending = false;
            // The second quote of a pair goes into the value, the first was only held: "a""b"
            // gives a"b.
            if (Role & RoleQuote) {
                append(C, Width);
                return;
            }
            FInQuotes = false;   // the quote closed the field's quoted part; C is read below
            FAfterQuote = true;
        } else {
            if (Role & RoleQuote) FQuotePending = true;
            else append(C, Width);
            checkLength();
            return;
        }
    }
    // With doubled separators one alone is data. In a,,b,c the second comma ends the field a,
    // while the comma before c is written back when c arrives, giving the value b,c.
    if (FSepPending) {
        FSepPending = false;
        if (Role & RoleSep) {
            addField();
            return;
        }
        append(FSepUtf8.constData(), FSepUtf8.size());
        FFieldStart = false;
    }
    const bool eol = Role & RoleEOL;
    // The LF of a CR LF is swallowed here instead of ending an empty row. It also swallows one of
    // two equal line ends, which loses nothing, as blank rows are dropped.
    if (FSkipEOL) {
        FSkipEOL = false;
        if (eol) {
            FAfterCR = *C == '\r';
            return;
        }
    }
    // A row end closes the last field first, so even an empty line adds one field before endRow
    // looks at it. Only CR and LF set FSkipEOL; a custom line end stands for itself.
    if (eol || (Role & RoleLineEnd)) {
        addField();
        endRow(eol && *C == '\n');
        FSkipEOL = eol;
        FAfterCR = eol && *C == '\r';
        FFieldRow = RowNumber();
        return;
    }
    // Remembers the row in which the value begins, since errors about a long or unclosed field
    // name that row.
    if (FFieldStart && qsizetype(FArena.size()) == FValStart) FFieldRow = RowNumber();
    // Only blanks may stand before an opening quote; later in a field the quote is data. With
    // doubled separators quotes are never read.
    if (!S.DoubledSep && (Role & RoleQuote) && FFieldStart) {
        FArena.resize(size_t(FValStart));   // blanks before the opening quote
        FInQuotes = true;
        FRowQuoted = true;
        FFieldStart = false;
        FFieldRow = RowNumber();
        return;
    }
    if (Role & RoleSep) {
        if (S.DoubledSep) FSepPending = true;
        else addField();
        return;
    }
    // Blanks after the closing quote keep the flag; other text clears it, so each field is
    // examined once. The text is appended either way: "a"b gives ab, and without a line end in the
    // quoted part there is no warning.
    if (FAfterQuote && (Width != 1 || (*C != ' ' && *C != '\t'))) {
        // text after a closing quote: a stray quote when the quoted part ran over a row end
        FAfterQuote = false;
        if (FOnWarn && quotedBreak())
            FOnWarn(TWarnKind::StrayQuote, QStringLiteral("Line ") + QString::number(FFieldRow) +
                                               QStringLiteral(": a quoted field runs over a line end"));
    }
    append(C, Width);
    // A blank leaves the field at its start, so that a quote after it can still open the field.
    if (Width != 1 || *C != ' ') FFieldStart = false;
    checkLength();
}

// Accepts UTF-8 in pieces of any size and returns false once the machine has stopped, by failure
// or by the row limit. Runs of ordinary bytes are copied whole; characters that may change the
// state go through charOut singly.
bool TFieldMachine::Feed(QByteArrayView Text)
{
    const char* p = Text.data();
    const char* const e = p + Text.size();
    // Completes a control character candidate that the last piece cut in two. If this piece is too
    // short as well, the bytes stay in the carry.
    if (FCarryN > 0 && !FStopped) {
        const int w = utf8Width(static_cast<unsigned char>(FCarry[0]));
        while (FCarryN < w && p < e) FCarry[FCarryN++] = *p++;
        if (FCarryN < w) return true;
        FCarryN = 0;
        wideOut(FCarry, w);
    }
    while (p < e && !FStopped) {
        // the plain runs: inside quotes up to a quote, outside after the field's start up to a
        // separator or row end; the bytes go to the value as they are
        const unsigned char stop = FInQuotes ? (FQuotePending ? 0xFF : RoleQuote | RoleNul)
                                   : (FFieldStart || FSepPending || FSkipEOL || FAfterQuote)
                                       ? 0xFF
                                       : (RoleEOL | RoleLineEnd | RoleSep | RoleNul);
        // The value 0xFF marks states in which the very next character must go through charOut,
        // because it settles a pending flag or the start of a field.
        if (stop != 0xFF) {
            const char* q = p;
            while (q < e && !(FRole[static_cast<unsigned char>(*q)] & stop)) ++q;
            if (q > p) {
                append(p, q - p);
                checkLength();
                p = q;
                continue;
            }
        }
        const auto b = static_cast<unsigned char>(*p);
        // Most bytes of characters beyond ASCII come this way one by one without a role, which is
        // harmless: they are appended in order and form the same character again.
        if (!(FRole[b] & RoleLead)) {
            charOut(p, 1, FRole[b]);
            ++p;
            continue;
        }
        const int w = utf8Width(b);
        // Too few bytes to decode: they wait in FCarry for the next Feed, or for End.
        if (e - p < w) {
            FCarryN = int(e - p);
            std::copy(p, e, FCarry);
            break;
        }
        wideOut(p, w);
        p += w;
    }
    return !FStopped;
}

// Must be called after the last Feed, or a final row without a line end is lost. Once the machine
// has stopped it does nothing more.
bool TFieldMachine::End()
{
    if (FStopped) return !FFailed;
    if (FCarryN > 0) {
        // a character the text cut short: its bytes as data
        for (int k = 0; k < FCarryN && !FStopped; ++k) charOut(FCarry + k, 1, 0);
        FCarryN = 0;
    }
    // A held quote at the end closes its field; without one the field is still open, and the error
    // names the row it began in.
    if (FInQuotes && !FQuotePending) {
        failLine(FFieldRow);
        return false;
    }
    // Ends the last row and settles pending flags. If the text already ended with a line end, this
    // only makes a blank row, which endRow drops.
    Feed("\r\n");
    return !FFailed;
}

// ---- the sinks ----

namespace {
// A value of the CSV file: quoted (inner quotes doubled) when it holds a comma, a quote or a
// line break, so that every value reads back as written.
void appendCSVField(QByteArray& Buf, QByteArrayView V)
{
    // For example a"b is written as "a""b", while a value without a comma, quote or line break is
    // copied as it is.
    bool plain = true;
    for (char c : V)
        if (c == ',' || c == '"' || c == '\r' || c == '\n') {
            plain = false;
            break;
        }
    if (plain) {
        Buf.append(V);
        return;
    }
    Buf += '"';
    for (char c : V) {
        if (c == '"') Buf += '"';
        Buf += c;
    }
    Buf += '"';
}

// Writes the rows into a table within one transaction, opened before the table is created, so that
// giving up removes a newly created table along with its rows. The database is held by reference
// and must outlive the sink, whose destructor rolls back whatever was not finished.
class TTableSink : public TRowSink {
public:
    TTableSink(TSQLite3Database& DB, const QString& TableName) : FDB(DB), FTable(TableName) {}
    ~TTableSink() override { Abandon(); }

    bool Open(const TSettings& S, QString& Err) override
    {
        QStringList defs, cols, params;
        for (qsizetype c = 0; c < S.Names.size(); ++c) {
            const QString name = QuoteIdent(S.Names[c].trimmed(), false, true);
            const QString type = S.Types.value(c).trimmed();
            defs << (type.isEmpty() ? name : name + u' ' + type);
            cols << name;
            // Numbered parameters from ?1 on, matching the c + 1 at which Row binds.
            params << u'?' + QString::number(c + 1);
        }
        const QString table = QuoteIdent(FTable);
        if (!FDB.BeginTransaction()) {
            Err = QStringLiteral("Error Importing Data: ") + FDB.LastError();
            return false;
        }
        FInTransaction = true;
        // An existing table is kept and the rows are added to it; the INSERT prepared below then
        // fails if it lacks one of the columns.
        if (!FDB.Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + table + QStringLiteral(" (") +
                         defs.join(QStringLiteral(", ")) + QStringLiteral(");"))) {
            Err = QStringLiteral("Failed to Create Import Table: ") + FDB.LastError();
            return false;
        }
        // OR FAIL leaves the rows inserted so far in place when one is refused; removing them is
        // left to the rollback in Abandon.
        FStmt = FDB.Prepare(QStringLiteral("INSERT OR FAIL INTO ") + table + QStringLiteral(" (") +
                            cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") + params.join(u',') +
                            QStringLiteral(");"));
        if (!FStmt) {
            Err = QStringLiteral("Error Importing Data: ") + FDB.LastError();
            return false;
        }
        return true;
    }

    // Each value is bound as text, and SQLite's column affinity does the conversion: "12" goes
    // into an INTEGER column as a number, while "abc" stays text there.
    bool Row(const TRowValues& Values, qint64 LineNo, QString& Err) override
    {
        sqlite3_stmt* h = FStmt->Handle();
        // the values live until the step is done: bound in place, no copy; every parameter is
        // bound anew for each row
        for (qsizetype c = 0; c < Values.Count; ++c)
            sqlite3_bind_text(h, int(c + 1), Values.Data(c), int(Values.Size(c)), SQLITE_STATIC);
        const int rc = sqlite3_step(h);
        if (rc == SQLITE_DONE) {
            sqlite3_reset(h);
            return true;
        }
        // the step's own error, before the reset
        Err = InvalidDataText(LineNo, QString::fromUtf8(sqlite3_errmsg(FDB.Handle())));
        sqlite3_reset(h);
        return false;
    }

    bool Finish(QString& Err) override
    {
        FStmt.reset();
        // When the commit fails FInTransaction stays true, so the Abandon that follows still rolls
        // back.
        if (!FDB.Commit()) {
            Err = QStringLiteral("Failed to Commit - ") + FDB.LastError();
            return false;
        }
        FInTransaction = false;
        return true;
    }

    // Undo of a finished import that the user refused; false when the database refuses.
    bool Undo(QString& Err)
    {
        FStmt.reset();
        // Cleared before the rollback, whatever its result, so that the Abandon called afterwards
        // does not try a second one.
        FInTransaction = false;
        if (FDB.Rollback()) return true;
        Err = QStringLiteral("Failed to Undo - ") + FDB.LastError();
        return false;
    }

    // May be called repeatedly and after Finish: without an open transaction it only releases the
    // statement.
    void Abandon() override
    {
        FStmt.reset();
        if (FInTransaction) FDB.Rollback();
        FInTransaction = false;
    }

private:
    TSQLite3Database& FDB;
    QString FTable;
    std::unique_ptr<TSQLite3Statement> FStmt;
    bool FInTransaction = false;
};

// Writes the rows to a new file that takes the destination's place only in Finish, so a failed
// import leaves no half-written result there. Rows gather in FBuf and go out in large writes.
class TCSVSink : public TRowSink {
public:
    TCSVSink(const QString& DestFile, const TWriteHeldTest& Held) : FName(DestFile), FTarget(DestFile, Held) {}

    bool Open(const TSettings& S, QString& Err) override
    {
        // unbuffered: each write reaches the file at once and a failure keeps its own error
        FFile = FTarget.BeginReplace();
        if (!FFile) {
            Err = FTarget.Refusal() == TWriteRefusal::Held
                      ? QStringLiteral("The target file belongs to an open database")
                      : QStringLiteral("Destination File not Accessible (") + FName + u')';
            return false;
        }
        // The extra 64 KiB take the row that carries the buffer past ChunkBytes, so usual rows do
        // not make it grow.
        FBuf.reserve(ChunkBytes + 65536);
        for (qsizetype c = 0; c < S.Names.size(); ++c) {
            if (c > 0) FBuf += ',';
            appendCSVField(FBuf, S.Names[c].trimmed().toUtf8());
        }
        // The first line always holds the sheet's column names, whether or not the source had a
        // header.
        FBuf += "\r\n";
        return true;
    }

    bool Row(const TRowValues& Values, qint64, QString& Err) override
    {
        for (qsizetype c = 0; c < Values.Count; ++c) {
            if (c > 0) FBuf += ',';
            appendCSVField(FBuf, Values.Value(c));
        }
        FBuf += "\r\n";
        // Most rows only fill the buffer, so a write error may show up many rows after the one
        // that caused it, and at the latest in Finish.
        return FBuf.size() <= ChunkBytes || flush(Err);
    }

    bool Finish(QString& Err) override
    {
        // The last rows are still in the buffer and must reach the file before it replaces the
        // destination.
        if (!flush(Err)) return false;
        FFile = nullptr;
        if (!FTarget.CommitReplace()) {
            Err = QStringLiteral("Error Importing Data: ") +
                  (FTarget.Refusal() == TWriteRefusal::Held ? QStringLiteral("The target file belongs to an open database")
                                                            : FTarget.Error());
            return false;
        }
        return true;
    }

    void Abandon() override
    {
        FFile = nullptr;
        FTarget.CancelReplace();
    }

private:
    bool flush(QString& Err)
    {
        // a short write (a full disk) is tried again for the rest, which then fails with its error
        for (qsizetype done = 0; done < FBuf.size();) {
            // Cleared first, so that a value found after a failed write comes from that write; if
            // it is still 0, the file's own error text is used.
            errno = 0;
            const qint64 n = FFile->write(FBuf.constData() + done, FBuf.size() - done);
            if (n <= 0) {
                const int e = errno;
                Err = QStringLiteral("Error Importing Data: ") +
                      (e != 0 ? QString::fromLocal8Bit(std::strerror(e)) : FFile->errorString());
                return false;
            }
            done += qsizetype(n);
        }
        FBuf.resize(0);
        return true;
    }

    QString FName;
    TCheckedTarget FTarget;
    QFile* FFile = nullptr;   // the new file, FTarget's
    QByteArray FBuf;
};
}  // namespace

std::unique_ptr<TRowSink> TableSink(TSQLite3Database& DB, const QString& TableName)
{
    return std::make_unique<TTableSink>(DB, TableName);
}

std::unique_ptr<TRowSink> CSVFileSink(const QString& DestFile, const TWriteHeldTest& Held)
{
    return std::make_unique<TCSVSink>(DestFile, Held);
}

// ---- the import ----

bool importFile(const QString& FileName, const TSettings& S, TRowSink& Sink, bool AskWarnings, const TPorts& Ports,
                QString& LastError)
{
    // The checks up to the file's size return directly, as the sink is not open yet. From Open on
    // each failure goes through fail, which abandons the sink before it reports, also when Open
    // itself fails halfway.
    LastError.clear();
    const QFileInfo fi(FileName);
    if (FileName.isEmpty() || !fi.exists()) {
        LastError = QStringLiteral("File \"") + FileName + QStringLiteral("\" not Found");
        return false;
    }
    QFile in(FileName);
    if (!fi.isFile() || !in.open(QIODevice::ReadOnly)) {
        LastError = QStringLiteral("File is not Accessible");
        return false;
    }
    const qint64 size = in.size();
    if (size == 0) {
        LastError = QStringLiteral("File is Empty");
        return false;
    }
    const auto fail = [&Sink, &LastError](const QString& Msg) {
        Sink.Abandon();
        LastError = Msg;
        return false;
    };
    QString err;
    if (!Sink.Open(S, err)) return fail(err);

    TWarnings warnings;
    // Both are captured by reference: rowErr brings the sink's message out of the callback, and
    // nulNote is filled from the first chunk before the machine sees it, so the first NUL warning
    // already carries it.
    QString rowErr, nulNote;
    TFieldMachine m(
        S,
        [&Sink, &rowErr](const TRowValues& Values, qint64 LineNo) { return Sink.Row(Values, LineNo, rowErr); },
        [&warnings, &nulNote](TWarnKind Kind, const QString& W) {
            warnings.Add(Kind, Kind == TWarnKind::Nul ? W + nulNote : W);
        });
    TTextDecoder dec(S.Encoding);
    qint64 done = 0;
    QByteArray chunk(ChunkBytes, Qt::Uninitialized);
    QByteArray text;
    text.reserve(ChunkBytes + 16);
    while (done < size) {
        const qint64 got = in.read(chunk.data(), ChunkBytes);
        // Fewer bytes than the size promised count as an error, not as the end of the file.
        if (got <= 0) return fail(QStringLiteral("Error Importing Data: ") + in.errorString());
        if (done == 0 && S.Encoding != TTextEncoding::UTF16LE && S.Encoding != TTextEncoding::UTF16BE) {
            // NULs of UTF-16 read as 8-bit text: the warning names the encoding
            const TTextEncoding wide = UTF16ByNulBytes(QByteArrayView(chunk.constData(), got));
            // UTF8 is the answer for bytes that do not look like UTF-16. Otherwise the import goes
            // on in the chosen encoding, and only the warning's text changes.
            if (wide != TTextEncoding::UTF8)
                nulNote = QStringLiteral(" - the file looks like UTF-16 (\"") +
                          (wide == TTextEncoding::UTF16LE ? QStringLiteral("Unicode") : QStringLiteral("BE Unicode")) +
                          QStringLiteral("\")");
        }
        done += got;
        text.resize(0);
        if (!dec.DecodeUtf8(QByteArrayView(chunk.constData(), got), text, done >= size))
            return fail(QStringLiteral("Invalid code-point data for ") + S.EncodingName);
        // False means a failure or the row limit; which of them is sorted out after the loop.
        if (!m.Feed(text)) break;
        if (Ports.Progress && !Ports.Progress(done, size)) return fail(QStringLiteral("User Aborted Import"));
    }
    // At the row limit the rest of the file is not judged, so a quote left open further down is no
    // error.
    if (!m.LimitReached() && !m.Failed()) m.End();
    // A refused row has the sink's message in rowErr; without one the machine itself failed and
    // has its own.
    if (m.Failed()) return fail(rowErr.isEmpty() ? m.Error() : rowErr);
    // A file with only a header or blank lines ends here, so it leaves neither an empty table nor
    // an empty CSV file.
    if (m.DataRows() == 0) return fail(QStringLiteral("No rows imported"));

    const QString warning = warnings.Text();
    // Asked before Finish, while the rows can still be taken back; a true answer makes the import
    // fail with the warning as its message.
    if (AskWarnings && !warning.isEmpty() && Ports.AskUndo && Ports.AskUndo(warning)) {
        // Only the table's undo can report that the database refused; for a CSV file the Abandon
        // in fail is enough.
        auto* table = dynamic_cast<TTableSink*>(&Sink);
        QString undoErr;
        if (table && !table->Undo(undoErr)) return fail(undoErr);
        return fail(warning);
    }
    if (!Sink.Finish(err)) return fail(err);
    // On success LastError holds the warnings, so a caller must go by the return value and not by
    // whether the text is empty.
    LastError = warning;
    return true;
}
}  // namespace KvdFileImpStream
