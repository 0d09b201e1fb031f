// Prepared statements: binding, stepping and column access.
#include "StdSQLite3.h"
#include "StdSQLite3ExportEngine.h"
#include "StdToolsEscape.h"
#include <exception>
#include <typeinfo>

// Wraps one prepared statement of SQLite and ties its life to the owning database object. Each
// instance made with an owner enters itself in FStatementList and its destructor takes it out
// again, so the database can reach its open statements. Prepare gives the caller an object of its
// own, while PrepareHeld keeps one object and swaps the handle inside it. The usual order is
// prepare, bind, step, read columns, reset. Without a handle, binds do nothing, column reads give
// zero or empty values and Step returns SQLITE_MISUSE; bind errors are reported through the
// owner's CheckResult, not to the caller.
TSQLite3Statement::TSQLite3Statement(TSQLite3Database* OwnerDatabase, const QString& SQL)
    : FOwnerDatabase(OwnerDatabase)
{
    if (!FOwnerDatabase) return;
    FOwnerDatabase->SetLastQry(SQL);
    // The prepare call below passes -1 as length, so SQLite reads up to the first NUL and would
    // silently ignore text behind one.
    if (!FOwnerDatabase->CheckNoNul(SQL)) {
        FHandle = nullptr;
    } else if (FOwnerDatabase->CheckConnected()) {
        sqlite3_stmt* h = nullptr;
        const int rc = sqlite3_prepare_v2(FOwnerDatabase->FHandle, SQL.toUtf8().constData(), -1, &h, nullptr);
        // SQLITE_OK can come with a null handle, namely when the text holds only blanks or
        // comments.
        if (FOwnerDatabase->CheckResult(rc)) FHandle = h;
        else if (h) sqlite3_finalize(h);
    } else {
        FHandle = nullptr;
        FOwnerDatabase->FLastErr = QStringLiteral("No valid open Database...");
        LogApplicationMsg(QStringLiteral("Attempted to Prepare a Query while no valid Database is active. (")
                          + TSQLite3Database::MaskSecretLiterals(SQL) + u')');
    }
    // Registered even when preparing failed; the destructor takes the entry out in either case.
    FOwnerDatabase->FStatementList.append(this);
}

// Takes ownership of Handle, which may be null: PrepareHeld starts with an empty wrapper and fills
// it later. OwnerDatabase must not be null here.
TSQLite3Statement::TSQLite3Statement(TSQLite3Database* OwnerDatabase, sqlite3_stmt* Handle)
    : FHandle(Handle), FOwnerDatabase(OwnerDatabase)
{
    FOwnerDatabase->FStatementList.append(this);
}

TSQLite3Statement::~TSQLite3Statement()
{
    if (FOwnerDatabase) {
        FOwnerDatabase->FStatementList.removeOne(this);
        // StatsEnd reads its counters through this pointer, which would otherwise dangle once the
        // statement is gone.
        if (FOwnerDatabase->FStats.SQLStateMent == this) FOwnerDatabase->FStats.SQLStateMent = nullptr;
    }
    if (FHandle) sqlite3_finalize(FHandle);
}

// The old handle is finalized first, so Handle must never be the one already held.
void TSQLite3Statement::Replace(sqlite3_stmt* Handle)
{
    if (FHandle) sqlite3_finalize(FHandle);
    FHandle = Handle;
}

void TSQLite3Statement::Finalize() { Replace(nullptr); }

// Cuts the tie to the owner but leaves the entry in FStatementList. The destructor no longer
// removes it either, so the list is the caller's to clear.
void TSQLite3Statement::Detach()
{
    if (FHandle) sqlite3_finalize(FHandle);
    FHandle = nullptr;
    FOwnerDatabase = nullptr;
}

std::unique_ptr<TSQLite3Statement> TSQLite3Database::Prepare(const QString& SQL)
{
    if (CheckBusy()) return nullptr;
    FLastErr.clear();
    return PrepareInternal(SQL);
}

// The result is borrowed: Held stays the owner, and the next call finalizes the handle behind it.
// Whole becomes true only if a statement was prepared and nothing but its own text was found in
// SQL.
TSQLite3Statement* TSQLite3Database::PrepareHeld(std::unique_ptr<TSQLite3Statement>& Held, const QString& SQL,
                                                 bool& Whole)
{
    Whole = false;
    // Done before the busy check, so even a refused call ends the previous statement. Held may
    // then be a wrapper without a handle.
    if (Held) Held->Finalize();
    if (CheckBusy()) return nullptr;
    FLastErr.clear();
    if (!FHandle) {
        // not connected: the statement's own way, with its error and log entry
        Held = PrepareInternal(SQL);
        if (Held) Whole = CheckNoTail(Held.get(), SQL);
        return Held.get();
    }
    SetLastQryPending(SQL);
    if (!CheckNoNul(SQL)) return nullptr;
    if (!Held) Held.reset(new TSQLite3Statement(this, static_cast<sqlite3_stmt*>(nullptr)));
    const char* tail = nullptr;
    Held->Replace(PrepareUtf8(SQL, FHeldUtf8, tail));
    if (!Held->Handle()) return nullptr;
    // tail points into FHeldUtf8, so that buffer must stay unchanged between preparing and this
    // check.
    Whole = !tail || CheckNoTailBytes(tail, FHeldUtf8.constData() + FHeldUtf8.size());
    return Held.get();
}

// Leaves the busy check and the clearing of FLastErr to its callers. A null result can also mean
// that the text contained no statement.
std::unique_ptr<TSQLite3Statement> TSQLite3Database::PrepareInternal(const QString& SQL)
{
    auto st = std::make_unique<TSQLite3Statement>(this, SQL);
    if (!st->Handle()) return nullptr;
    return st;
}

// ---- Binding ---------------------------------------------------------------------

void TSQLite3Statement::Check(int Code)
{
    if (FOwnerDatabase) FOwnerDatabase->CheckResult(Code);
}

// Gives 0 for an unknown name. Indexes start at 1, so binding to 0 makes SQLite answer
// SQLITE_RANGE, which Check passes on. The name includes its prefix, as in ":id".
int TSQLite3Statement::ParamIndexOf(const QString& ParamName) const
{
    return FHandle ? sqlite3_bind_parameter_index(FHandle, ParamName.toUtf8().constData()) : 0;
}

void TSQLite3Statement::BindInt(int ParamIndex, int Value)
{
    if (FHandle) Check(sqlite3_bind_int(FHandle, ParamIndex, Value));
}

void TSQLite3Statement::BindInt64(int ParamIndex, qint64 Value)
{
    if (FHandle) Check(sqlite3_bind_int64(FHandle, ParamIndex, Value));
}

void TSQLite3Statement::BindDouble(int ParamIndex, double Value)
{
    if (FHandle) Check(sqlite3_bind_double(FHandle, ParamIndex, Value));
}

void TSQLite3Statement::BindText(int ParamIndex, const QString& Value)
{
    if (!FHandle) return;
    const QByteArray u = Value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, as u dies on return. A null QString is bound
    // as empty text, not as NULL.
    Check(sqlite3_bind_text64(FHandle, ParamIndex, u.constData(), sqlite3_uint64(u.size()), SQLITE_TRANSIENT,
                              SQLITE_UTF8));
}

void TSQLite3Statement::BindTextW(int ParamIndex, const QString& V)
{
    if (!FHandle) return;
    // The length is in bytes, two for each UTF-16 unit: "abc" gives 6.
    Check(sqlite3_bind_text16(FHandle, ParamIndex, V.utf16(), int(V.size() * 2), SQLITE_TRANSIENT));
}

void TSQLite3Statement::BindNull(int ParamIndex)
{
    if (FHandle) Check(sqlite3_bind_null(FHandle, ParamIndex));
}

void TSQLite3Statement::BindBlob(int ParamIndex, const void* Data, int Size)
{
    // A null Data pointer binds NULL, whatever Size says.
    if (FHandle) Check(sqlite3_bind_blob(FHandle, ParamIndex, Data, Size, SQLITE_TRANSIENT));
}

void TSQLite3Statement::BindZeroBlob(int ParamIndex, int Size)
{
    if (FHandle) Check(sqlite3_bind_zeroblob(FHandle, ParamIndex, Size));
}

void TSQLite3Statement::BindInt(const QString& ParamName, int Value) { BindInt(ParamIndexOf(ParamName), Value); }
void TSQLite3Statement::BindInt64(const QString& ParamName, qint64 Value)
{
    BindInt64(ParamIndexOf(ParamName), Value);
}
void TSQLite3Statement::BindDouble(const QString& ParamName, double Value)
{
    BindDouble(ParamIndexOf(ParamName), Value);
}
void TSQLite3Statement::BindText(const QString& ParamName, const QString& Value)
{
    BindText(ParamIndexOf(ParamName), Value);
}
void TSQLite3Statement::BindTextW(const QString& ParamName, const QString& V) { BindTextW(ParamIndexOf(ParamName), V); }
void TSQLite3Statement::BindNull(const QString& ParamName) { BindNull(ParamIndexOf(ParamName)); }
void TSQLite3Statement::BindBlob(const QString& ParamName, const void* Data, int Size)
{
    BindBlob(ParamIndexOf(ParamName), Data, Size);
}
void TSQLite3Statement::BindZeroBlob(const QString& ParamName, int Size)
{
    BindZeroBlob(ParamIndexOf(ParamName), Size);
}

// Sets every parameter to NULL. Reset alone keeps the bound values for the next run.
void TSQLite3Statement::ClearBindings()
{
    if (FHandle) Check(sqlite3_clear_bindings(FHandle));
}

// ---- Columns ---------------------------------------------------------------------

int TSQLite3Statement::ColumnCount() const { return FHandle ? sqlite3_column_count(FHandle) : 0; }

QString TSQLite3Statement::ColumnName(int ColumnIndex) const
{
    if (!FHandle) return QString();
    const char* n = sqlite3_column_name(FHandle, ColumnIndex);
    return n ? QString::fromUtf8(n) : QString();
}

// Ask for the type before reading the value, since a converting read leaves it undefined. The 0
// given without a handle is no SQLite type code.
int TSQLite3Statement::ColumnType(int ColumnIndex) const
{
    return FHandle ? sqlite3_column_type(FHandle, ColumnIndex) : 0;
}

int TSQLite3Statement::ColumnInt(int ColumnIndex) const
{
    return FHandle ? sqlite3_column_int(FHandle, ColumnIndex) : 0;
}

qint64 TSQLite3Statement::ColumnInt64(int ColumnIndex) const
{
    return FHandle ? sqlite3_column_int64(FHandle, ColumnIndex) : 0;
}

double TSQLite3Statement::ColumnDouble(int ColumnIndex) const
{
    return FHandle ? sqlite3_column_double(FHandle, ColumnIndex) : 0.0;
}

QString TSQLite3Statement::ColumnText(int ColumnIndex) const
{
    if (!FHandle) return QString();
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(FHandle, ColumnIndex));
    // Must follow sqlite3_column_text: that call may convert the value, and the size wanted is
    // that of the UTF-8 form.
    const int n = sqlite3_column_bytes(FHandle, ColumnIndex);
    return p ? TextOfUTF8(p, n) : QString();
}

QByteArray TSQLite3Statement::ColumnTextRAW(int ColumnIndex) const
{
    if (!FHandle) return QByteArray();
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(FHandle, ColumnIndex));
    const int n = sqlite3_column_bytes(FHandle, ColumnIndex);
    return p && n > 0 ? QByteArray(p, n) : QByteArray();
}

// The memory belongs to SQLite and lasts only until the next step, reset, finalize or converting
// read of this column.
const char* TSQLite3Statement::ColumnTextNative(int ColumnIndex, int& lenText) const
{
    lenText = 0;
    if (!FHandle) return nullptr;
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(FHandle, ColumnIndex));
    lenText = sqlite3_column_bytes(FHandle, ColumnIndex);
    return p;
}

// Null stands for NULL and for a blob of zero length alike; ColumnType tells them apart.
const void* TSQLite3Statement::ColumnBlob(int ColumnIndex) const
{
    return FHandle ? sqlite3_column_blob(FHandle, ColumnIndex) : nullptr;
}

int TSQLite3Statement::ColumnBytes(int ColumnIndex) const
{
    return FHandle ? sqlite3_column_bytes(FHandle, ColumnIndex) : 0;
}

QByteArray TSQLite3Statement::ColumnBlobText(int ColumnIndex, bool bConvertBlobs) const
{
    if (!bConvertBlobs) return QByteArrayLiteral("[Blob]");
    if (!FHandle) return QByteArray();
    try {
        QByteArray out;
        sqlite3export::AppendBlobText(out, FHandle, ColumnIndex, true);
        return out;
    } catch (const std::exception& e) {
        // A failed conversion becomes the text of the cell, so the caller gets no exception and no
        // error code.
        return TSQLite3Database::ExceptionText(QStringLiteral("** BLOB-to-text convert Exception"), e).toUtf8() + " **";
    }
}

// ---- Stepping --------------------------------------------------------------------

int TSQLite3Statement::Step() { return FHandle ? sqlite3_step(FHandle) : SQLITE_MISUSE; }

void TSQLite3Statement::Reset()
{
    if (FHandle) sqlite3_reset(FHandle);
}

// Suits statements whose rows and result code are not needed: one step is made and its code is
// dropped.
void TSQLite3Statement::StepAndReset()
{
    Step();
    Reset();
}
