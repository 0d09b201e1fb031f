// Streaming a BLOB cell between a row and a stream.
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"
#include <QByteArray>
#include <exception>

namespace {
// Copies one BLOB cell to or from a QIODevice through SQLite's incremental BLOB handles, in pieces
// of 32768 bytes. Both directions look up the rowid from a key value first and then open a handle
// on that row. Reading copies the cell straight out; writing first gives the cell its new size
// with an UPDATE, because a handle cannot resize a cell, and then fills it, all inside one
// savepoint. Handlers enter themselves in the database's FBlobHandlerList, and Detach cuts that
// tie so that a handler may outlive its link to the database.
constexpr int BlobChunk = 32768;

// Database and table are quoted apart, with the dot between them outside the quotes. A blank DB
// means main.
QString QualifiedName(const QString& DB, const QString& Table)
{
    const QString db = DB.trimmed().isEmpty() ? QStringLiteral("main") : DB.trimmed();
    return QuoteIdent(db, false, true) + u'.' + QuoteIdent(Table, false, true);
}
} // namespace

// A failed open does not throw: the object is built without a handle, so callers have to test
// Handle() before using it.
TSQLite3BlobHandler::TSQLite3BlobHandler(TSQLite3Database* OwnerDatabase, const QString& DB, const QString& Table,
                                         const QString& Column, qint64 RowID, bool WriteAccess)
    : FOwnerDatabase(OwnerDatabase)
{
    if (!FOwnerDatabase) return;
    // The names go to sqlite3_blob_open unquoted, since it takes plain names and not SQL text.
    const QString db = DB.trimmed().isEmpty() ? QStringLiteral("main") : DB.trimmed();
    if (FOwnerDatabase->CheckConnected()) {
        sqlite3_blob* h = nullptr;
        const int rc = sqlite3_blob_open(FOwnerDatabase->FHandle, db.toUtf8().constData(), Table.toUtf8().constData(),
                                         Column.toUtf8().constData(), RowID, WriteAccess ? 1 : 0, &h);
        if (FOwnerDatabase->CheckResult(rc)) {
            FHandle = h;
        } else if (h) {
            sqlite3_blob_close(h);
        }
    }
    // Entered even when the open failed, so the destructor can remove the entry without knowing
    // how the open ended.
    FOwnerDatabase->FBlobHandlerList.append(this);
}

TSQLite3BlobHandler::~TSQLite3BlobHandler()
{
    // After Detach both pointers are null, and the destructor then touches neither the list nor
    // SQLite.
    if (FOwnerDatabase) FOwnerDatabase->FBlobHandlerList.removeOne(this);
    if (FHandle) sqlite3_blob_close(FHandle);
}

// Closes the handle and forgets the database; from then on Read and Write return false and Bytes
// gives 0. The list entry is not removed here, so that is left to the caller.
void TSQLite3BlobHandler::Detach()
{
    if (FHandle) sqlite3_blob_close(FHandle);
    FHandle = nullptr;
    FOwnerDatabase = nullptr;
}

int TSQLite3BlobHandler::Bytes() const
{
    // 0 stands for an empty cell as well as for no handle.
    return FHandle ? sqlite3_blob_bytes(FHandle) : 0;
}

bool TSQLite3BlobHandler::Read(void* Buffer, int Size, int Offset)
{
    if (!FOwnerDatabase) return false;
    // A missing handle is turned into SQLITE_MISUSE so that it is reported through CheckResult
    // like an SQLite error. Offset plus Size must stay within the cell, or SQLite refuses the
    // read.
    const int rc = FHandle ? sqlite3_blob_read(FHandle, Buffer, Size, Offset) : SQLITE_MISUSE;
    return FOwnerDatabase->CheckResult(rc);
}

bool TSQLite3BlobHandler::Write(const void* Buffer, int Size, int Offset)
{
    if (!FOwnerDatabase) return false;
    // Writing past the end fails too; it never makes the cell longer.
    const int rc = FHandle ? sqlite3_blob_write(FHandle, Buffer, Size, Offset) : SQLITE_MISUSE;
    return FOwnerDatabase->CheckResult(rc);
}

std::unique_ptr<TSQLite3BlobHandler> TSQLite3Database::BlobOpen(const QString& DB, const QString& Table,
                                                                const QString& Column, qint64 RowID,
                                                                bool WriteAccess)
{
    return std::make_unique<TSQLite3BlobHandler>(this, DB, Table, Column, RowID, WriteAccess);
}

// Returns false both for no match and for an error; only an error goes through CheckResult. RowID
// is set only when a row is found, and if several rows match, LIMIT 1 takes one of them.
bool TSQLite3Database::BlobFindRow(const QString& DB, const QString& Table, const QString& IDField,
                                   const QString& RecIDVal, qint64& RowID)
{
    if (!CheckConnected()) return false;
    std::unique_ptr<TSQLite3Statement> st =
        PrepareInternal(QStringLiteral("SELECT rowid FROM ") + QualifiedName(DB, Table) + QStringLiteral(" WHERE ") +
                        QuoteIdent(IDField, false, true) + QStringLiteral("=?1 LIMIT 1;"));
    if (!st) return false;
    st->BindText(1, RecIDVal);
    const int rc = sqlite3_step(st->Handle());
    if (rc == SQLITE_ROW) {
        RowID = sqlite3_column_int64(st->Handle(), 0);
        return true;
    }
    if (rc != SQLITE_DONE) CheckResult(rc);
    return false;
}

bool TSQLite3Database::BlobRead(const QString& DB, const QString& Table, const QString& BlobField,
                                const QString& IDField, const QString& RecIDVal, QIODevice& BlobStream)
{
    if (LockedOut()) {
        FLastErr = QStringLiteral("Database busy");
        return false;
    }
    TBusyScope scope(this);
    // Emptied first, so the catch below can tell whether a more exact message was already set.
    FLastErr.clear();
    try {
        qint64 rowId = 0;
        if (!BlobFindRow(DB, Table, IDField, RecIDVal, rowId)) return false;
        std::unique_ptr<TSQLite3BlobHandler> h = BlobOpen(DB, Table, BlobField, rowId, false);
        if (!h->Handle()) return false;
        // A sequential device cannot seek and gets the bytes where it stands; others are written
        // from their start.
        if (!BlobStream.isSequential() && !BlobStream.seek(0)) return false;
        const int size = h->Bytes();
        QByteArray chunk(BlobChunk, Qt::Uninitialized);
        // A cell of 70000 bytes takes three passes of 32768, 32768 and 4464 bytes. An empty cell
        // takes none and counts as success.
        for (int off = 0; off < size; off += BlobChunk) {
            const int n = std::min(BlobChunk, size - off);
            if (!h->Read(chunk.data(), n, off)) return false;
            if (BlobStream.write(chunk.constData(), n) != n) {
                FLastErr = QStringLiteral("Write Error: ") + BlobStream.errorString();
                return false;
            }
        }
        return scope.Finish(true);
    } catch (const std::exception& e) {
        if (FLastErr.isEmpty())
            FLastErr = ExceptionText(QStringLiteral("Exception reading BLOB"), e);
        return false;
    }
}

bool TSQLite3Database::BlobWrite(const QString& DB, const QString& Table, const QString& BlobField,
                                 const QString& IDField, const QString& RecIDVal, QIODevice& BlobStream)
{
    TBusyScope scope(this);
    if (!scope.Entered()) return false;
    FLastErr.clear();
    // Tells the catch block whether there is a savepoint to undo.
    bool savepoint = false;
    try {
        qint64 rowId = 0;
        if (!BlobFindRow(DB, Table, IDField, RecIDVal, rowId)) return false;
        // The full size must be known before the cell is made, and a sequential device cannot give
        // it.
        if (BlobStream.isSequential()) {
            FLastErr = QStringLiteral("Read Error: a sequential stream cannot be written to a BLOB");
            return false;
        }
        const qint64 size = BlobStream.size();
        if (size <= 0) return false;
        // The BLOB calls take int sizes and offsets; this limit keeps the int(off) cast below in
        // range.
        if (size > 0x7fffffff) {
            SetError(QStringLiteral("DB Error: string or blob too big"));
            return false;
        }
        // The zeroed cell and its bytes land together or not at all.
        const bool outermost = sqlite3_get_autocommit(FHandle) != 0;
        // Outside a transaction SAVEPOINT starts one and turns autocommit off, so outermost has to
        // be read before this line.
        if (!CheckResult(sqlite3_exec(FHandle, "SAVEPOINT lodestaff_blob_write;", nullptr, nullptr, nullptr)))
            return false;
        savepoint = true;
        bool ok = false;
        {
            // The inner block destroys the statement before the handle is opened on the same cell.
            std::unique_ptr<TSQLite3Statement> up =
                PrepareInternal(QStringLiteral("UPDATE ") + QualifiedName(DB, Table) + QStringLiteral(" SET ") +
                                QuoteIdent(BlobField, false, true) + QStringLiteral("=zeroblob(?1) WHERE rowid=?2;"));
            if (up) {
                up->BindInt64(1, size);
                up->BindInt64(2, rowId);
                const int rc = sqlite3_step(up->Handle());
                ok = rc == SQLITE_DONE || CheckResult(rc);
            }
        }
        if (ok) {
            std::unique_ptr<TSQLite3BlobHandler> h = BlobOpen(DB, Table, BlobField, rowId, true);
            ok = h->Handle() && BlobStream.seek(0);
            QByteArray chunk;
            // The offset is 64 bits wide because the last step may pass the int range when size is
            // close to the limit.
            for (qint64 off = 0; ok && off < size; off += BlobChunk) {
                const int n = int(std::min<qint64>(BlobChunk, size - off));
                chunk = BlobStream.read(n);
                // A short read is a failure, as the rest of the cell would otherwise stay zero.
                if (chunk.size() != n) {
                    SetError(QStringLiteral("Read Error: ") + BlobStream.errorString());
                    ok = false;
                } else {
                    ok = h->Write(chunk.constData(), n, int(off));
                }
            }
        }
        // RELEASE commits when the savepoint is the outermost transaction; another
        // connection's read lock can refuse that.
        if (ok && !CheckResult(sqlite3_exec(FHandle, "RELEASE lodestaff_blob_write;", nullptr, nullptr, nullptr)))
            ok = false;
        if (!ok) {
            // Kept aside so that the cleanup cannot replace the message of the first failure.
            const QString err = FLastErr;
            // ROLLBACK TO undoes the changes but leaves the savepoint open; the RELEASE after it
            // takes it off.
            sqlite3_exec(FHandle, "ROLLBACK TO lodestaff_blob_write;", nullptr, nullptr, nullptr);
            sqlite3_exec(FHandle, "RELEASE lodestaff_blob_write;", nullptr, nullptr, nullptr);
            // A transaction of its own that still cannot end is rolled back whole.
            if (outermost && !sqlite3_get_autocommit(FHandle)) sqlite3_exec(FHandle, "ROLLBACK;", nullptr, nullptr, nullptr);
            FLastErr = err;
        }
        return scope.Finish(ok);
    } catch (const std::exception& e) {
        if (savepoint && FHandle) {
            sqlite3_exec(FHandle, "ROLLBACK TO lodestaff_blob_write;", nullptr, nullptr, nullptr);
            sqlite3_exec(FHandle, "RELEASE lodestaff_blob_write;", nullptr, nullptr, nullptr);
        }
        if (FLastErr.isEmpty())
            FLastErr = ExceptionText(QStringLiteral("Exception writing BLOB"), e);
        return false;
    }
}
