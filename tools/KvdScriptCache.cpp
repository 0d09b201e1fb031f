/*
 * Keeps the statements of a script file as rows of an SQLite table, so that they can be edited,
 * switched off, reordered and written back one by one. openCache comes first, then setScript,
 * which sets the table name that the item statements take through tbl(). openScript next keeps the
 * table when the stored age, size and digest still fit the file, or has loadScript cut the file
 * anew. Edits go to the column SQLEdit; commitItems copies them to SQL, which is the column
 * saveScript writes out in Srt order. Failures leave their text in fError, which fail() also sends
 * to the Status port.
 */
#include "KvdScriptCache.h"

#include "KSqlLex.h"
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"
#include "StdSQLite3Split.h"
#include "StdSQLite3Cutter.h"
#include "StdCrypt.h"
#include "StdToolsSettings.h"
#include "TStringList.h"
#include "TTextDecoder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariant>
#include <algorithm>
#include <map>
#include <sqlite3.h>

namespace {

// Control characters and the space; unlike with QString::trimmed, a no-break space (160) is no
// blank here.
bool IsTrimChar(QChar c) { return c.unicode() <= 32; }

QString TrimCtl(const QString& s)
{
    // Both ends stop where they meet, so a text of blanks only gives an empty string: for three
    // spaces b reaches 3, e stays 3, and mid(3, 0) comes back.
    qsizetype b = 0, e = s.size();
    while (b < e && IsTrimChar(s[b])) ++b;
    while (e > b && IsTrimChar(s[e - 1])) --e;
    return s.mid(b, e - b);
}

// A statement with its values bound in order (texts and integers); nullptr with err set.
std::unique_ptr<TSQLite3Statement> PrepareBound(TSQLite3Database& db, const QString& sql, const QVariantList& values,
                                                QString& err)
{
    auto st = db.Prepare(sql);
    if (!st) {
        err = db.LastError();
        return nullptr;
    }
    // SQL parameters count from 1, so value k goes to k + 1. A list shorter than the statement's
    // parameters leaves the rest unbound, which SQLite reads as NULL; storeAge builds on that.
    for (int k = 0; k < values.size(); ++k) {
        const QVariant& v = values[k];
        // Whatever is not a QString is bound as an integer, so int and qint64 may be mixed in one
        // list, but a fractional number would lose its fraction.
        if (v.typeId() == QMetaType::QString)
            st->BindText(k + 1, v.toString());
        else
            st->BindInt64(k + 1, v.toLongLong());
    }
    return st;
}

// Runs one statement with its values bound.
bool RunBound(TSQLite3Database& db, const QString& sql, const QVariantList& values, QString& err)
{
    auto st = PrepareBound(db, sql, values, err);
    if (!st) return false;
    int rc;
    // Rows that come back are passed over; only SQLITE_DONE tells that the statement ran to its
    // end.
    while ((rc = st->Step()) == SQLITE_ROW) {}
    if (rc != SQLITE_DONE) {
        err = QString::fromUtf8(sqlite3_errmsg(db.Handle()));
        return false;
    }
    return true;
}

// The first column of the first row, as text.
bool QueryBound(TSQLite3Database& db, const QString& sql, const QVariantList& values, QString& out, QString& err)
{
    out.clear();
    auto st = PrepareBound(db, sql, values, err);
    if (!st) return false;
    const int rc = st->Step();
    if (rc == SQLITE_ROW) {
        out = st->ColumnText(0);
        return true;
    }
    // False has two meanings: with no row err stays as the caller passed it, with a failure it
    // holds SQLite's message. Callers that need to tell them apart pass an empty err.
    if (rc != SQLITE_DONE) err = QString::fromUtf8(sqlite3_errmsg(db.Handle()));
    return false;
}

// A running digest of script bytes: SHA-256 in libcrypto, which runs at the disk's pace.
class TBytesHash {
public:
    TBytesHash() { SHA256Init(fCtx); }
    void add(const QByteArray& Bytes) { SHA256Update(fCtx, Bytes.constData(), Bytes.size()); }
    // Finishes the digest in the context itself, so it is called once, after the last add.
    QByteArray hex()
    {
        TSHA256Digest d;
        SHA256Final(fCtx, d);
        QByteArray r;
        SHA256DigestToHex(d, r);
        return r;
    }
private:
    TSHA256Context fCtx;
};

}  // namespace

namespace KvdScriptCache {

QString CacheFileName() { return QDir(GetAppDataPath()).filePath(QStringLiteral("DBScriptCache.sqlitedb")); }

QString ScriptNameOf(const QString& FileName)
{
    // Only the last suffix goes: "a.b.sql" gives "a.b", and the dot is then dropped by the loop
    // below, leaving "AB".
    const QString base = QFileInfo(FileName).completeBaseName().trimmed();
    QString out;
    for (const QChar c : base) {
        const char16_t u = c.unicode();
        // Just ASCII letters and digits pass, small letters made capital by subtracting 32 ('a' 97
        // becomes 'A' 65): "my-script v2.sql" gives "MYSCRIPTV2". A name with none of them gives
        // an empty text, for which ItemTableOf names no table and loadScript refuses to load.
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
            out += QChar(u >= 'a' && u <= 'z' ? u - 32 : u);
    }
    return out;
}

QString ItemTableOf(const QString& ScriptName, const QString& FullPath)
{
    if (ScriptName.isEmpty()) return QString();
    // The first 16 hex digits (64 bits) of the path's digest keep scripts of the same name in
    // different folders apart. The path counts as text, so another spelling of it leads to another
    // table.
    const QByteArray h = QCryptographicHash::hash(FullPath.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return ScriptName + u'_' + QString::fromLatin1(h).toUpper();
}

// Local time cut to whole seconds. Two writes within one second look alike here, and another time
// zone gives the same file another age, which makes openScript cut it again.
QString AgeText(const QDateTime& Time) { return Time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

QString Day1Age() { return QStringLiteral("1899-12-31 00:00:00"); }

QString FileAge(const QString& FileName)
{
    const QFileInfo fi(FileName);
    // An empty text stands for a file that is not there, as it does in AgeOf for an unknown stamp.
    if (!fi.exists()) return QString();
    return AgeText(fi.lastModified());
}

QString AgeOf(const TFileStamp& Stamp)
{
    // MTime is in nanoseconds; the division by 1000000 gives the milliseconds Qt expects.
    return Stamp.known() ? AgeText(QDateTime::fromMSecsSinceEpoch(Stamp.MTime / 1000000)) : QString();
}

// Reads the device from its start to its end and leaves it there, so whoever wants the bytes
// afterwards has to rewind. A failed rewind or read gives an empty array, never the digest of a
// part.
QByteArray HashOf(TScriptFileRead& In)
{
    if (!In.rewind()) return QByteArray();
    QIODevice& f = In.device();
    TBytesHash h;
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    while (true) {
        const qint64 n = f.read(chunk.data(), chunk.size());
        // Negative is a read error, zero the end of the file; taking both for the end would pass
        // off the digest of a cut-short read as that of the whole file.
        if (n < 0) return QByteArray();
        if (n == 0) break;
        h.add(chunk.left(qsizetype(n)));
    }
    return h.hex();
}

QByteArray FileHash(const QString& FileName)
{
    TScriptFileRead in(FileName);
    return in.isOpen() ? HashOf(in) : QByteArray();
}

// The stamp and age are filled in even when the file did not open; size and digest then keep their
// defaults. If only the reading fails, the size is set and Hash stays empty, which the comparisons
// treat as unknown.
TScriptFileSpec SpecOf(TScriptFileRead& In)
{
    TScriptFileSpec s;
    s.Id = In.stamp();
    s.Age = AgeOf(s.Id);
    if (!In.isOpen()) return s;
    s.Size = s.Id.Size;
    s.Hash = HashOf(In);
    return s;
}

TScriptFileSpec FileSpec(const QString& FileName)
{
    TScriptFileRead in(FileName);
    return SpecOf(in);
}

bool HasBytesOf(const QString& FileName, const TScriptFileSpec& Spec)
{
    TScriptFileRead in(FileName);
    // The tests run from cheap to dear: the file is read only when the sizes agree. The test for
    // an empty Spec.Hash matters because HashOf also returns an empty array on failure, and two
    // empty digests would count as equal.
    return in.isOpen() && Spec.Size == in.stamp().Size && !Spec.Hash.isEmpty() && HashOf(in) == Spec.Hash;
}

QString NotRegularText(const QString& FileName)
{
    return QStringLiteral("The script is not a regular file: ") + FileName;
}

QString ItemStatement(const QString& Statement)
{
    QString s = TrimCtl(Statement);
    // A prompt copied along with the statement is dropped, in whichever case: "sqlite> SELECT 1;"
    // becomes "SELECT 1;". Only one prompt is taken off.
    if (s.left(7).toUpper() == QLatin1String("SQLITE>")) s = TrimCtl(s.mid(7));
    // a statement that begins with anything but a comment is no comments-only one
    if (!s.isEmpty() && !s.startsWith(QLatin1String("--")) && !s.startsWith(QLatin1String("/*"))) return s;
    // The reduced line serves only to find out whether a statement follows the comments; what is
    // returned in the end is s, so the comments before a statement are kept with it.
    const QString line = StdSQLite3Split::ReduceStatementToStr(s).trimmed();
    if (line.isEmpty()) return QString();
    if (line.contains(QLatin1String("/*"))) {
        // block comments stay in the one-line form: comments only is still no statement
        const TSqlToks toks = SqlLex(line);
        // One token that is neither blank nor comment is enough to keep the text; a list without
        // tokens counts as comments only.
        if (std::all_of(toks.begin(), toks.end(), [](const TSqlTok& t) { return t.isBlankOrComment(); }))
            return QString();
    }
    return s;
}

// Cuts a text the way loadScript cuts a file, through the same cutter and ItemStatement, so that
// an edited item falls into the same pieces as it would on loading. The callback returns true even
// for a piece it drops, so that the cut goes on.
QStringList CutText(const QString& Text)
{
    QStringList items;
    TStatementCutter cutter([&](const QString& s) {
        const QString st = ItemStatement(s);
        if (!st.isEmpty()) items.append(st);
        return true;
    });
    cutter.Feed(Text);
    cutter.Finish();
    return items;
}

// Leads from a text file beside a script back to the script: "a.txt", "a.output.txt" and
// "a.param.txt" all lead to "a.sql" in the same folder. If that script does not exist, or the
// suffix is not txt, the name comes back unchanged.
QString ScriptFileOfChoice(const QString& FileName)
{
    const QFileInfo fi(FileName);
    if (fi.suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) != 0) return FileName;
    const QString base = fi.dir().filePath(fi.completeBaseName());
    const QFileInfo inner(base);
    const QString ext = inner.suffix().toLower();
    const QString script = ext == QLatin1String("output") || ext == QLatin1String("param")
                               ? inner.dir().filePath(inner.completeBaseName() + QStringLiteral(".sql"))
                               : base + QStringLiteral(".sql");
    return QFileInfo::exists(script) ? script : FileName;
}

}  // namespace KvdScriptCache

using namespace KvdScriptCache;

TKvdScriptCache::TKvdScriptCache(TSQLite3Database& DBS) : fDBS(DBS) {}

// Returns false in every case, so that a method can report and leave in one line with "return
// fail(...)".
bool TKvdScriptCache::fail(const QString& Text)
{
    fError = Text;
    status(Text, 3);
    return false;
}

void TKvdScriptCache::status(const QString& Text, int Kind)
{
    // The port may be unset, and calling an empty std::function throws, hence the test; progress
    // does the same.
    if (Ports.Status) Ports.Status(Text, Kind);
}

// A Percent of -1 with an empty text marks the end of the work; loadScript and saveScript send it
// on success and on failure alike.
void TKvdScriptCache::progress(const QString& Title, int Percent, const QString& Text)
{
    if (Ports.Progress) Ports.Progress(Title, Percent, Text);
}

// SQL takes no parameter for a table name, so the quoted name is put into the statement text. It
// is built from fTable on each call, so a new setScript takes effect with the next statement.
QString TKvdScriptCache::tbl() const { return QuoteIdent(fTable, false, true); }

bool TKvdScriptCache::openCache(const QString& FileName)
{
    // Whatever database the connection had open goes first; on a failure below it is closed again,
    // so ready() then gives false.
    fDBS.Close();
    if (!fDBS.Open(FileName, 500, false, false, false) || !fDBS.Execute(QStringLiteral("PRAGMA cache_size=100000;"))) {
        fError = fDBS.LastError();
        fDBS.Close();
        return false;
    }
    // size and a digest of the bytes beside the age: a rewrite within the second of the old
    // time, or one that puts the old time back, is cut again; an older cache gets the columns,
    // its rows unknown and so cut again
    bool ok = true;
    // A table made here has all four columns already, so the loop below finds each of them and
    // adds nothing.
    if (!fDBS.TableExists(QStringLiteral("Sys_File_Specs"), QStringLiteral("main")))
        ok = fDBS.Execute(QStringLiteral("CREATE TABLE \"Sys_File_Specs\"(\"Filename\" TEXT PRIMARY KEY, \"Age\" NUMERIC, "
                                         "\"Size\" INTEGER, \"Hash\" TEXT) WITHOUT ROWID;"));
    const std::pair<QString, QString> added[] = {{QStringLiteral("Size"), QStringLiteral("INTEGER")},
                                                 {QStringLiteral("Hash"), QStringLiteral("TEXT")}};
    for (const auto& [col, type] : added) {
        QString has, e;
        if (ok && QueryBound(fDBS, QStringLiteral("SELECT count(*) FROM pragma_table_info('Sys_File_Specs') WHERE name=?;"),
                             {col}, has, e) &&
            has == QLatin1String("0"))
            ok = fDBS.Execute(QStringLiteral("ALTER TABLE \"Sys_File_Specs\" ADD COLUMN \"%1\" %2;").arg(col, type));
    }
    if (!ok) {
        fError = fDBS.LastError();
        fDBS.Close();
        return false;
    }
    return true;
}

bool TKvdScriptCache::ready() const { return fDBS.IsOpen(); }

void TKvdScriptCache::setScript(const QString& FileName)
{
    // The absolute path is both the key in Sys_File_Specs and the source of the table name, so a
    // relative and a full name of one script reach the same rows.
    fScriptFile = QFileInfo(FileName).absoluteFilePath();
    fScriptName = ScriptNameOf(fScriptFile);
    fTable = ItemTableOf(fScriptName, fScriptFile);
}

QString TKvdScriptCache::storedAge(const QString& FileName)
{
    qint64 size = -1;
    return storedAge(FileName, size);
}

QString TKvdScriptCache::storedAge(const QString& FileName, qint64& Size)
{
    const TScriptFileSpec s = storedSpec(FileName);
    Size = s.Size;
    return s.Age;
}

TScriptFileSpec TKvdScriptCache::storedSpec(const QString& FileName)
{
    TScriptFileSpec s;
    QString err;
    auto st = PrepareBound(fDBS, QStringLiteral("SELECT \"Age\", \"Size\", \"Hash\" FROM \"Sys_File_Specs\" WHERE "
                                                "\"Filename\"=? LIMIT 1;"),
                           {FileName}, err);
    if (!st || st->Step() != SQLITE_ROW) return s;
    // Age has numeric affinity, but a text such as "2024-05-01 10:00:00" is no number, so SQLite
    // keeps it as text and it compares equal to AgeText's result.
    s.Age = st->ColumnText(0);
    // The types are tested because a NULL would read as size 0, a valid size for an empty file;
    // like this, an unknown size or digest keeps the default of the spec.
    if (st->ColumnType(1) == SQLITE_INTEGER) s.Size = st->ColumnInt64(1);
    if (st->ColumnType(2) == SQLITE_TEXT) s.Hash = st->ColumnText(2).toLatin1();
    return s;
}

// Filename is the primary key, so REPLACE leaves one row per file, whether or not there was one
// before.
bool TKvdScriptCache::storeAge(const QString& FileName, const QString& Age, qint64 Size, const QByteArray& Hash)
{
    QString err;
    auto st = PrepareBound(fDBS, QStringLiteral("REPLACE INTO \"Sys_File_Specs\" (\"Filename\",\"Age\",\"Size\",\"Hash\") "
                                                "VALUES (?,?,?,?);"),
                           {FileName, Age}, err);
    if (!st) {
        fError = err;
        return false;
    }
    // A negative size or an empty digest is left unbound and so stored as NULL, which storedSpec
    // reads back as unknown.
    if (Size >= 0) st->BindInt64(3, Size);
    if (!Hash.isEmpty()) st->BindText(4, QString::fromLatin1(Hash));
    if (st->Step() != SQLITE_DONE) {
        fError = connectionError();
        return false;
    }
    return true;
}

int TKvdScriptCache::openScript(bool& Reused)
{
    TScriptFileRead in(fScriptFile);
    return openScript(in, Reused);
}

// Gives 0 when the cached items are reused, the count from loadScript when the file was cut, and
// -1 on failure; Reused is true only in the first case.
int TKvdScriptCache::openScript(TScriptFileRead& In, bool& Reused)
{
    Reused = false;
    switch (In.state()) {
    case TScriptFileRead::Open: break;
    case TScriptFileRead::Missing: fail(QStringLiteral("File not found: ") + fScriptFile); return -1;
    case TScriptFileRead::NotRegular: fail(NotRegularText(fScriptFile)); return -1;
    case TScriptFileRead::Failed:
        fail(QStringLiteral("Exception opening file (EFOpenError): ") + In.errorText() + QStringLiteral("  [") +
             fScriptFile + u']');
        return -1;
    }
    const TFileStamp id = In.stamp();
    const QString age = AgeOf(id);
    // reused only when the bytes are the ones cut: the age and size first, then the digest
    const TScriptFileSpec stored = fTable.isEmpty() ? TScriptFileSpec() : storedSpec(fScriptFile);
    // The order saves work: && stops at the first mismatch, so the whole file is read for its
    // digest only when age, size and table already agree. A row without a digest is never enough
    // for reuse.
    if (stored.Age == age && stored.Size == id.Size && !stored.Hash.isEmpty() &&
        fDBS.TableExists(fTable, QStringLiteral("main")) && HashOf(In) == stored.Hash) {
        fSpec = stored;
        fSpec.Id = id;
        Reused = true;
        return 0;
    }
    // HashOf may have read the file to its end, and loadScript starts at the current position;
    // without this it would find nothing to cut.
    if (!In.rewind()) {
        fail(QStringLiteral("Exception opening file (EFOpenError): ") + In.device().errorString() +
             QStringLiteral("  [") + fScriptFile + u']');
        return -1;
    }
    const int n = loadScript(In.device(), id.Size);
    // loadScript gives 0 for a failure, but 0 from this method means reused, so it is turned into
    // -1.
    if (n <= 0) return -1;
    // loadScript has set Size and Hash from the bytes it read itself; the age and stamp come from
    // the file as it was opened.
    fSpec.Age = age;
    fSpec.Id = id;
    storeAge(fScriptFile, age, fSpec.Size, fSpec.Hash);
    return n;
}

// Cuts the stream into rows of a fresh table and returns the count, or 0 on failure. Size serves
// only for the progress; the size kept in fSpec is counted from the bytes read.
int TKvdScriptCache::loadScript(QIODevice& Stream, qint64 Size)
{
    fSpec = TScriptFileSpec();
    const QString title = QStringLiteral("Loading Script");
    progress(title, 1, QStringLiteral("Preparing DB..."));
    // Each way out below goes through here, so that the progress is ended and the status sent
    // exactly once.
    auto finish = [&](int count, const QString& err) {
        progress(title, -1, QString());
        if (count <= 0 || !err.isEmpty()) {
            fError = err;
            status(QStringLiteral("Script Load Error: ") + err, 3);
            return 0;
        }
        status(QStringLiteral("Loaded ") + QString::number(count) + QStringLiteral(" Script items."), 2);
        return count;
    };
    if (fScriptName.isEmpty() || fTable.isEmpty()) return finish(0, QStringLiteral("Empty Script-Name"));
    // Dropping and creating the table is a transaction of its own, done before the one for the
    // rows; a Rollback further down takes back the rows, not the new table.
    if (!fDBS.ExecuteTransacted(QStringLiteral("DROP TABLE IF EXISTS %1;\r\nCREATE TABLE %1 (\"ID\" INTEGER PRIMARY KEY, "
                                               "\"Srt\" INT, \"Status\" INT, \"LogMode\" INT, \"SQL\" TEXT, "
                                               "\"SQLEdit\" TEXT DEFAULT '' );")
                                    .arg(tbl()),
                                false))
        return finish(0, QStringLiteral("Cache Error - ") + fDBS.LastError());
    if (!fDBS.BeginTransaction()) return finish(0, QStringLiteral("Could not start Transaction - ") + fDBS.LastError());

    // Queued rows go out as one multi-row INSERT once their text reaches about 2048 characters.
    int ordinal = 0;
    // Holds two entries per row, the Srt number as text and then the statement, hence the division
    // by 2 in send.
    QStringList queue;
    qsizetype queued = 0;
    QString err;
    // one statement per row count, prepared once and rebound for every batch of that size
    std::map<qsizetype, std::unique_ptr<TSQLite3Statement>> inserts;
    auto send = [&]() {
        if (queue.isEmpty()) return true;
        const qsizetype n = queue.size() / 2;
        std::unique_ptr<TSQLite3Statement>& st = inserts[n];
        // A size not met before has just got an empty entry in the map. For n = 2 the statement
        // ends in "(?,1,1,?),(?,1,1,?)" with a line break between the rows.
        if (!st) {
            QString sql = QStringLiteral("INSERT INTO %1 (\"Srt\",\"Status\",\"LogMode\",\"SQLEdit\") VALUES ").arg(tbl());
            for (qsizetype k = 0; k < n; ++k) sql += k ? QStringLiteral(",\r\n(?,1,1,?)") : QStringLiteral("(?,1,1,?)");
            sql += u';';
            st = fDBS.Prepare(sql);
        }
        bool ok = st != nullptr;
        if (ok) {
            // SQLite refuses to bind to a statement that was stepped and not reset, and this one
            // may come from an earlier batch.
            st->Reset();
            for (qsizetype k = 0; k < n; ++k) {
                // Row k uses the parameters 2k+1 and 2k+2, so the second row (k = 1) takes 3 and
                // 4.
                st->BindInt64(int(2 * k + 1), queue[2 * k].toLongLong());
                st->BindText(int(2 * k + 2), queue[2 * k + 1]);
            }
            ok = st->Step() == SQLITE_DONE;
        }
        queue.clear();
        queued = 0;
        if (!ok) {
            // Without a statement the preparing failed and the database object has the reason;
            // otherwise the step failed and the connection has it.
            err = QStringLiteral("Failed to add Script Items: ") +
                  (st ? QString::fromUtf8(sqlite3_errmsg(fDBS.Handle())) : fDBS.LastError());
            return false;
        }
        st->Reset();
        return true;
    };
    auto addItem = [&](const QString& statement) {
        // Counted before the test for a statement, so a piece of comments only uses up a number
        // too: if the second of three pieces is one, the rows get Srt 1 and 3.
        ++ordinal;
        const QString st = ItemStatement(statement);
        if (st.isEmpty()) return true;
        queue << QString::number(ordinal) << st;
        // The 16 added per row also limit the rows of a batch: even one-character statements count
        // 17 each, so a batch goes out at the 121st row (2057), with 242 parameters. That also
        // bounds the number of different statements in the map.
        queued += st.size() + 16;
        return queued < 2048 || send();
    };

    TStatementCutter cutter(addItem);
    // UTF-8, or UTF-16 by its byte-order mark (which the decoder drops)
    std::unique_ptr<TTextDecoder> decoder;
    qint64 done = 0;
    bool ok = true;
    QString text;
    TBytesHash hash;
    while (ok) {
        const QByteArray chunk = Stream.read(1024);
        done += chunk.size();
        hash.add(chunk);
        // A full piece can be the last one too: in a file of 2048 bytes the second read still
        // gives 1024, and only atEnd tells. The decoder must know the last piece, to judge a
        // character left incomplete.
        const bool last = chunk.size() < 1024 || Stream.atEnd();
        if (!decoder) {
            const TTextEncoding enc = chunk.startsWith("\xFF\xFE")   ? TTextEncoding::UTF16LE
                                      : chunk.startsWith("\xFE\xFF") ? TTextEncoding::UTF16BE
                                                                     : TTextEncoding::UTF8;
            decoder = std::make_unique<TTextDecoder>(enc);
        }
        text.clear();
        decoder->Decode(chunk, text, last);
        ok = cutter.Feed(text);
        // The 1 added on both sides keeps an empty file from dividing by zero. With 1024 of 4096
        // bytes read it gives 100 * 1025 / 4097, so 25.
        progress(title, int(100 * (done + 1) / (Size + 1)), QStringLiteral("Reading Script..."));
        if (last) break;
    }
    if (ok) ok = cutter.Finish();
    // Asked only after the last piece, when the rows are already in the table; the rollback below
    // takes them out again.
    if (ok && decoder && decoder->HasError()) {
        ok = false;
        err = decoder->Encoding() == TTextEncoding::UTF8 ? QStringLiteral("The file is not valid UTF-8 text")
                                                         : QStringLiteral("The file is not valid UTF-16 text");
    }
    // The last batch is usually short of 2048 characters, so addItem has not sent it.
    if (ok && !send()) ok = false;
    // The inserts filled only SQLEdit; copying it in one statement spares sending each text twice.
    // From then on SQL is the text that resetItem goes back to.
    if (ok && !fDBS.Execute(QStringLiteral("UPDATE %1 SET \"SQL\"=\"SQLEdit\" WHERE 1;").arg(tbl()))) {
        ok = false;
        err = QStringLiteral("Failed to Commit: ") + fDBS.LastError();
    }
    if (ok)
        fDBS.Commit();
    else
        fDBS.Rollback();
    if (!ok && err.isEmpty()) err = fDBS.LastError();
    // A short read can also come from an error. Only at the real end does the digest cover the
    // whole file; otherwise the spec stays without one and the next opening cuts the file again.
    if (ok && Stream.atEnd()) {
        fSpec.Size = done;
        fSpec.Hash = hash.hex();
    }
    return finish(ok ? ordinal : 0, ok ? QString() : err);
}

bool TKvdScriptCache::commitItems()
{
    const QString t = tbl();
    // The three steps succeed or fail together: the edited text becomes the kept one, the rows
    // switched off (Status 0 or less) go for good, and the remaining ones lose their edited mark
    // (2 becomes 1).
    if (!fDBS.ExecuteTransacted(QStringLiteral("UPDATE %1 SET \"SQL\"=\"SQLEdit\" WHERE 1;\r\nDELETE FROM %1 WHERE "
                                               "\"Status\"<=0;\r\nUPDATE %1 SET \"Status\"=1 WHERE 1;")
                                    .arg(t),
                                false))
        return fail(QStringLiteral("Error committing script: ") + fDBS.LastError());
    return true;
}

bool TKvdScriptCache::resetItem(qint64 ItemID)
{
    QString e;
    // A negative ItemID means the whole table. Status goes back to 1 along with the text, so a row
    // that was switched off is on again.
    const bool ok = ItemID < 0 ? RunBound(fDBS, QStringLiteral("UPDATE %1 SET \"SQLEdit\"=\"SQL\", \"Status\"=1 WHERE 1;").arg(tbl()), {}, e)
                               : RunBound(fDBS, QStringLiteral("UPDATE %1 SET \"SQLEdit\"=\"SQL\", \"Status\"=1 WHERE \"ID\"=?;").arg(tbl()), {ItemID}, e);
    return ok || fail(QStringLiteral("Error changing a script item: ") + e);
}

bool TKvdScriptCache::deleteItem(qint64 ItemID)
{
    QString e;
    // A switch rather than a deletion: the new Status is 1 minus the old one, so 1 becomes 0 and 2
    // becomes -1, and a second call brings back 1 or 2, with the edited mark kept. The row itself
    // goes only in commitItems.
    return RunBound(fDBS, QStringLiteral("UPDATE %1 SET \"Status\"=((\"Status\"-1)*(-1)) WHERE \"ID\"=?;").arg(tbl()),
                    {ItemID}, e) ||
           fail(QStringLiteral("Error changing a script item: ") + e);
}

qint64 TKvdScriptCache::addItemsAfter(int AfterSrt, const QString& Text)
{
    QStringList items = CutText(Text);
    // A text without a statement still gives one row, a comment to be edited later.
    if (items.isEmpty()) items << QStringLiteral("-- New Script Item");
    const QString t = tbl();
    QString e;
    qint64 first = -1;
    bool ok = fDBS.BeginTransaction();
    if (!ok) e = fDBS.LastError();
    int s = AfterSrt;
    for (const QString& item : items) {
        if (!ok) break;
        // Each item is put at the end, then the rows from s + 1 on move up, and the new row, still
        // the highest, is set into the gap. With Srt 1, 2, 3 and AfterSrt 1 the new row gets 4;
        // the shift makes 1, 3, 4 and 5, and the 5 becomes 2.
        ok = RunBound(fDBS,
                      QStringLiteral("INSERT INTO %1 (\"Srt\",\"Status\",\"LogMode\",\"SQLEdit\",\"SQL\") VALUES "
                                     "(((SELECT MAX(\"Srt\") FROM %1)+1),1,1,?,?);").arg(t),
                      {item, item}, e);
        // Taken right after the insert, and for the first item only: this is the ID the caller
        // gets back.
        if (ok && first < 0) first = fDBS.LastInsertRowID();
        ok = ok && RunBound(fDBS, QStringLiteral("UPDATE %1 SET \"Srt\"=(\"Srt\"+1) WHERE \"Srt\">=?;").arg(t), {s + 1}, e);
        ok = ok && RunBound(fDBS,
                            QStringLiteral("UPDATE %1 SET \"Srt\"=? WHERE \"Srt\"=(SELECT MAX(\"Srt\") FROM %1);").arg(t),
                            {s + 1}, e);
        // The next item goes behind the one just placed, so the items keep the order they have in
        // the text.
        ++s;
    }
    if (ok) {
        ok = fDBS.Commit();
        if (!ok) e = fDBS.LastError();
    }
    if (!ok) {
        // If the transaction could not even begin, there is nothing to roll back.
        if (fDBS.TransactionOpen()) fDBS.Rollback();
        fError = QStringLiteral("Error adding a script item: ") + e;
        status(fError, 0);
        return -1;
    }
    return first;
}

bool TKvdScriptCache::setLogMode(qint64 ItemID, int Mode)
{
    QString e;
    // As in resetItem, a negative ItemID sets the mode of all rows.
    const bool ok = ItemID < 0 ? RunBound(fDBS, QStringLiteral("UPDATE %1 SET \"LogMode\"=? WHERE 1;").arg(tbl()), {Mode}, e)
                               : RunBound(fDBS, QStringLiteral("UPDATE %1 SET \"LogMode\"=? WHERE \"ID\"=?;").arg(tbl()),
                                          {Mode, ItemID}, e);
    return ok || fail(QStringLiteral("Error changing a script item: ") + e);
}

bool TKvdScriptCache::moveItem(qint64 ItemID, int NewSrt)
{
    const QString t = tbl();
    QString e;
    bool ok = fDBS.BeginTransaction();
    if (!ok) e = fDBS.LastError();
    // The rows from NewSrt on make room, then the item takes that place, so it lands before the
    // row that held NewSrt. Moving 4 to 2 among 1 to 4 gives 1, 3, 4, 5 and then 2 for the last.
    // Moving 1 to 3 leaves no row at 1, which does no harm, as only the order counts.
    ok = ok && RunBound(fDBS, QStringLiteral("UPDATE %1 SET \"Srt\"=(\"Srt\"+1) WHERE \"Srt\">=?;").arg(t), {NewSrt}, e);
    ok = ok && RunBound(fDBS, QStringLiteral("UPDATE %1 SET \"Srt\"=? WHERE \"ID\"=?;").arg(t), {NewSrt, ItemID}, e);
    if (ok) {
        ok = fDBS.Commit();
        if (!ok) e = fDBS.LastError();
    }
    if (!ok) {
        if (fDBS.TransactionOpen()) fDBS.Rollback();
        return fail(QStringLiteral("Sort Error: ") + e);
    }
    return true;
}

bool TKvdScriptCache::saveItem(qint64 ItemID, int NewSrt, const QString& Text)
{
    const QStringList items = CutText(Text);
    const qsizetype c = items.size();
    const QString t = tbl();
    QString e;
    if (c >= 2) {
        int s = 0;
        if (!itemSrt(ItemID, s)) return fail(QStringLiteral("Error Reading Sort Index: ") + fError);
        if (NewSrt >= 0) {
            s = NewSrt;
            NewSrt = -1;
        }
        // Room for the pieces after the first: with three statements in an item at Srt 5, the rows
        // above 5 move up by 2, which frees 6 and 7.
        if (!RunBound(fDBS, QStringLiteral("UPDATE %1 SET \"Srt\"=(\"Srt\"+?) WHERE \"Srt\">?;").arg(t),
                      {qint64(c - 1), s}, e))
            return fail(QStringLiteral("Error Updating Sort Index: ") + e);
        bool ok = fDBS.BeginTransaction();
        // Pieces c down to 2 become new rows at s + k - 1, so for s = 5 and c = 3 the third goes
        // to 7 and the second to 6. The first piece stays in the item's own row, written further
        // below.
        for (qsizetype k = c; ok && k >= 2; --k)
            ok = RunBound(fDBS,
                          QStringLiteral("INSERT INTO %1 (\"Srt\", \"Status\", \"LogMode\", \"SQL\", \"SQLEdit\") "
                                         "VALUES (?,2,1,?,?);").arg(t),
                          {qint64(s + k - 1), items[k - 1], items[k - 1]}, e);
        if (ok) ok = fDBS.Commit();
        if (!ok) {
            // e is filled only by RunBound; when beginning or committing failed, the reason is in
            // the database object.
            if (e.isEmpty()) e = fDBS.LastError();
            if (fDBS.TransactionOpen()) fDBS.Rollback();
            return fail(QStringLiteral("Update Error: ") + e);
        }
    }
    // Status 2 marks the row as edited, while SQL keeps the old text until commitItems. A text
    // without a statement (c = 0) leaves the row's text as it is, and a move asked for is still
    // made.
    if (c >= 1 &&
        !RunBound(fDBS, QStringLiteral("UPDATE %1 SET \"SQLEdit\"=?, \"Status\"=2 WHERE \"ID\"=?;").arg(t),
                  {items[0], ItemID}, e))
        return fail(QStringLiteral("Update Error: ") + e);
    if (NewSrt >= 0) return moveItem(ItemID, NewSrt);
    return true;
}

bool TKvdScriptCache::itemText(qint64 ItemID, QString& Text)
{
    QString e;
    // Gives the text as edited, not the one last committed. For an ID that does not exist the
    // result is false with an empty fError.
    if (QueryBound(fDBS, QStringLiteral("SELECT \"SQLEdit\" FROM %1 WHERE \"ID\"=?;").arg(tbl()), {ItemID}, Text, e))
        return true;
    fError = e;
    return false;
}

bool TKvdScriptCache::itemSrt(qint64 ItemID, int& Srt)
{
    QString v, e;
    if (!QueryBound(fDBS, QStringLiteral("SELECT \"Srt\" FROM %1 WHERE \"ID\"=?;").arg(tbl()), {ItemID}, v, e)) {
        fError = e;
        return false;
    }
    Srt = v.toInt();
    return true;
}

bool TKvdScriptCache::listItems(TStringList& CSV)
{
    CSV.Clear();
    if (!ready() || fTable.isEmpty()) return fail(QStringLiteral("Script Cache not Ready"));
    // Rows switched off are listed too, with their Status. The text is cut to 256 characters for
    // display, so an editor has to fetch the full one through itemText.
    if (!fDBS.QueryToCSV(CSV,
                         QStringLiteral("SELECT ID, Srt AS Sort, Status, LogMode, SubStr(SQLEdit,1,256) AS 'Script "
                                        "Items' FROM %1 WHERE 1 ORDER BY Srt ASC;").arg(tbl()),
                         true, false, 0, -1, false))
        return fail(QStringLiteral("Error loading Script Editor: ") + fDBS.LastError());
    return true;
}

bool TKvdScriptCache::saveScript(QIODevice& Stream, const std::function<void(QString&)>& WriteParams)
{
    const QString title = QStringLiteral("Save Script");
    progress(title, 1, QStringLiteral("Reading Script list..."));
    auto done = [&](bool ok, const QString& err) {
        progress(title, -1, QString());
        if (!ok) return fail(err);
        status(QStringLiteral("Success saving Script File."), 2);
        return true;
    };
    // Cleared at the start and set only after the last item, so a failed save cannot leave the
    // digest of an earlier one behind.
    fSavedHash.clear();
    fSavedSize = -1;
    if (!ready()) return done(false, QStringLiteral("System not Ready"));
    TStringList ids;
    // Only the IDs are collected up front; the texts are fetched one at a time below, so a large
    // script is never held whole in memory.
    const bool q = fDBS.QuerySingleColumn(
        ids, QStringLiteral("SELECT \"ID\" FROM %1 WHERE \"Status\">0 ORDER BY \"Srt\";").arg(tbl()), 0, false);
    if (!q || ids.Count() == 0)
        return done(false, !q && ids.Count() > 0 ? QStringLiteral("Error reading Script-cache: ") + fDBS.LastError()
                                                 : QStringLiteral("Nothing to Save"));
    // Reads SQL, not SQLEdit: edits not yet taken over by commitItems are not written.
    auto st = fDBS.Prepare(QStringLiteral("SELECT \"SQL\" FROM %1 WHERE \"ID\"=?;").arg(tbl()));
    if (!st) return done(false, QStringLiteral("Failed to read SQL from Cache - Line 1: ") + fDBS.LastError());
    TBytesHash hash;
    qint64 written = 0;
    for (int k = 0; k < ids.Count(); ++k) {
        st->Reset();
        st->BindInt64(1, ids[k].toLongLong());
        if (st->Step() != SQLITE_ROW)
            return done(false, QStringLiteral("Failed to read SQL from Cache - Line ") + QString::number(k + 1) +
                                   QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(fDBS.Handle())));
        QString text = st->ColumnText(0);
        if (WriteParams) {
            // Signs of this kind in front of the statement are dropped before the parameters are
            // written in: "#@SELECT 1;" becomes "SELECT 1;". Without WriteParams the text keeps
            // them.
            qsizetype b = 0;
            while (b < text.size() && (text[b] == u'#' || text[b] == u'@' || text[b] == u'|')) ++b;
            text.remove(0, b);
            WriteParams(text);
        }
        while (text.endsWith(u'\r') || text.endsWith(u'\n')) text.chop(1);
        // The line ends at the tail were just removed, so each item is followed by exactly one
        // empty line and repeated saving does not make the file grow: "A;" and a line feed become
        // the six bytes "A;" CR LF CR LF.
        const QByteArray bytes = (text + QStringLiteral("\r\n\r\n")).toUtf8();
        if (Stream.write(bytes) != bytes.size())
            return done(false, QStringLiteral("Failed to write the Script: ") + Stream.errorString());
        hash.add(bytes);
        written += bytes.size();
    }
    fSavedHash = hash.hex();
    fSavedSize = written;
    return done(true, QString());
}

bool TKvdScriptCache::saveScriptFile(const QString& FileName, const std::function<void(QString&)>& WriteParams,
                                     const TWriteHeldTest& Held)
{
    // the checked write: a new file renamed onto the name once it is whole
    TCheckedTarget target(FileName, Held);
    const auto why = [&target] { return target.RefusalText(QStringLiteral("The file is the database or in use by the program")); };
    QFile* f = target.BeginReplace();
    if (!f) return fail(QStringLiteral("Could not create Script file (EFCreateError): ") + why());
    // saveScript has already reported the reason; here only the new file is given up, and the one
    // under the name stays as it was.
    if (!saveScript(*f, WriteParams)) {
        target.CancelReplace();
        return false;
    }
    // the file written, whole, before its rename onto the name
    const TFileStamp written = StampOfDescriptor(f->handle());
    if (!target.CommitReplace()) return fail(QStringLiteral("Could not create Script file (EFCreateError): ") + why());
    // With WriteParams the file holds other text than the items, and a save under another name
    // does not touch the open script; in both cases the stored spec must stay as it is.
    if (!WriteParams && QFileInfo(FileName).absoluteFilePath() == fScriptFile) {
        // the bytes written, as the items now are: the next opening reuses them
        fSpec = {written.known() ? AgeOf(written) : FileAge(fScriptFile), fSavedSize, fSavedHash, written};
        storeAge(fScriptFile, fSpec.Age, fSpec.Size, fSpec.Hash);
    }
    return true;
}

bool TKvdScriptCache::beginRead()
{
    // A deferred transaction takes no lock until its first read; from then on the statements of
    // prepareRead see one state of the database until endRead.
    if (fDBS.Handle() && sqlite3_exec(fDBS.Handle(), "BEGIN DEFERRED TRANSACTION;", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    fError = connectionError();
    return false;
}

void TKvdScriptCache::endRead()
{
    // Autocommit is off only while a transaction is open, so a call without beginRead does
    // nothing. The COMMIT ends whatever transaction this connection has open, not just one begun
    // by beginRead.
    if (fDBS.Handle() && !sqlite3_get_autocommit(fDBS.Handle()))
        sqlite3_exec(fDBS.Handle(), "COMMIT;", nullptr, nullptr, nullptr);
}

// The caller binds the item's ID as parameter 1 and gets the columns in the order of Columns;
// nullptr means failure, with the reason in fError.
std::unique_ptr<TSQLite3Statement> TKvdScriptCache::prepareRead(const QStringList& Columns)
{
    QStringList cols;
    for (const QString& c : Columns) cols << QuoteIdent(c, false, true);
    auto st = fDBS.Prepare(QStringLiteral("SELECT %1 FROM %2 WHERE \"ID\"=?;").arg(cols.join(u','), tbl()));
    if (!st) fError = fDBS.LastError();
    return st;
}

QString TKvdScriptCache::connectionError() const
{
    // SQLite keeps the message of the latest call on the connection only, so this has to be asked
    // before another call is made.
    return fDBS.Handle() ? QString::fromUtf8(sqlite3_errmsg(fDBS.Handle())) : QStringLiteral("System not Ready");
}
