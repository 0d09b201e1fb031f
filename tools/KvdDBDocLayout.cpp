#include "KvdDBDocLayout.h"

#include "KSqlLex.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <sqlite3.h>

#include "KvdFold.h"
#include "KvdSQLTemplates.h"
#include "KvdSchemaNodes.h"
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"
#include "StdToolsCSV.h"
#include "StdToolsLists.h"
#include "StdToolsSettings.h"
#include "StdToolsText.h"

namespace KvdDBDocLayout {
namespace {
// The position matters: LoadDBLayout reads entries 3 and 4, compile_options and collation_list, as
// many rows and the others as one value. An entry put in before them has to move those two numbers
// as well.
const char* const kPragmas[] = {"application_id", "auto_vacuum",        "automatic_index", "compile_options",
                                "collation_list", "defer_foreign_keys", "encoding",        "foreign_keys",
                                "freelist_count", "journal_mode",       "journal_size_limit", "max_page_count",
                                "page_count",     "page_size",          "read_uncommitted", "recursive_triggers",
                                "schema_version", "secure_delete",      "user_version"};

// Runs a look-up with bound text parameters; Row gets each row.
void forRows(sqlite3* db, const char* sql, const QStringList& params, const std::function<void(sqlite3_stmt*)>& Row)
{
    sqlite3_stmt* st = nullptr;
    // A statement that does not compile yields no rows and no message, so callers see an empty
    // result. Finalizing a null statement does nothing.
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return;
    }
    for (int i = 0; i < params.size(); ++i) {
        const QByteArray b = params[i].toUtf8();
        // SQLite numbers parameters from 1, so params[0] fills ?1. SQLITE_TRANSIENT makes SQLite
        // copy the bytes, which is needed because b is gone before the statement is stepped.
        sqlite3_bind_text(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    while (sqlite3_step(st) == SQLITE_ROW) Row(st);
    sqlite3_finalize(st);
}

// The first column of every row of a catalogue query; false with SQLite's error text.
bool catalogue(sqlite3* db, const char* sql, TStringList& Names, QString& Err)
{
    Names.Clear();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    // SQLITE_ROW here only opens the loop. After it rc is SQLITE_DONE when the rows ran out, or
    // the error of the prepare or step that failed, so a catalogue that breaks off halfway is a
    // failure and not a short list.
    if (rc == SQLITE_OK) rc = SQLITE_ROW;
    while (rc == SQLITE_ROW && (rc = sqlite3_step(st)) == SQLITE_ROW)
        Names.Add(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0)));
    if (rc != SQLITE_DONE) Err = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

QString colText(sqlite3_stmt* st, int c)
{
    // A NULL column comes as a null pointer with length 0 and gives an empty string.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
}

// The table's own CREATE statement, then those of its indexes and triggers, as stored.
QString storedStatements(sqlite3* db, const QString& Table)
{
    QString r;
    // A comparison is 0 or 1 in SQLite, so type <> 'table' sorts the table (0) first and type <>
    // 'index' puts the indexes before the triggers; rowid settles the order within each group.
    // Automatic indexes have no SQL text and drop out.
    forRows(db,
            "SELECT sql FROM main.sqlite_master WHERE tbl_name = ?1 AND sql IS NOT NULL "
            "ORDER BY type <> 'table', type <> 'index', rowid;",
            {Table}, [&](sqlite3_stmt* st) { r += EndedStatement(colText(st, 0)) + QStringLiteral("\r\n"); });
    return r;
}

// Why a table could not be read, with its stored CREATE statement.
TDBLeftOut leftOut(sqlite3* db, const QString& Table)
{
    TDBLeftOut r;
    r.Name = Table;
    // Compiling is enough to make SQLite resolve the table and its columns, so the statement is
    // never stepped. If it compiles, SQLite has no complaint to quote and the general reason is
    // used.
    const QByteArray sql = ("SELECT * FROM main." + QuoteIdent(Table, false, true) + " LIMIT 0;").toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        r.Reason = QString::fromUtf8(sqlite3_errmsg(db));
    else
        r.Reason = QStringLiteral("its columns could not be converted");
    sqlite3_finalize(st);
    forRows(db, "SELECT sql FROM main.sqlite_master WHERE type = 'table' AND name = ?1;", {Table},
            [&](sqlite3_stmt* s) { r.StoredSQL = colText(s, 0); });
    return r;
}

// The names of the main schema's tables a query of pragma_table_list picks, read at once.
QSet<QString> tablesWhere(sqlite3* db, const char* SQL)
{
    QSet<QString> r;
    forRows(db, SQL, {}, [&](sqlite3_stmt* st) { r.insert(colText(st, 0)); });
    return r;
}

using TWriter = void (*)(QIODevice&, TDBLayout&, int);

// ForMode maps the mode to a writer, or to null for a mode it does not know. The file is loaded
// first, so a load failure is reported even when the mode is wrong too. Either failure becomes a
// document of one "#ERROR: " line, the mark DBDocExportBytes looks for.
void writeEntry(QIODevice& Stream, const QString& FileName, int Mode, TWriter ForMode(int))
{
    TDBLayout L;
    LoadDBLayout(L, FileName);
    if (L.dHdr.Status != 0) {
        WriteDocLine(Stream, QStringLiteral("#ERROR: Database File not loaded (") + L.dHdr.StatusText +
                                 QStringLiteral(")"));
    } else if (TWriter w = ForMode(Mode)) {
        w(Stream, L, 0);
    } else {
        WriteDocLine(Stream, QStringLiteral("#ERROR: Unsupported Output-Mode requested"));
    }
    ClearDBLayout(L);
}

// Modes 2 and 3 have no writer here; like every other unlisted number they give null, which
// writeEntry reports as unsupported.
TWriter docWriter(int Mode)
{
    switch (Mode) {
    case 0: return WriteDBText;
    case 1: return WriteDBScript;
    case 4: return WriteDBHTML;
    default: return nullptr;
    }
}
TWriter protoWriter(int Mode) { return Mode == 0 ? WritePrototypes : nullptr; }
TWriter checkWriter(int Mode) { return Mode == 0 ? CheckDB : nullptr; }

void toLines(TStringList& Lines, const QByteArray& Bytes)
{
    Lines.Clear();
    // An empty document leaves the list empty and its encoding untouched.
    if (Bytes.isEmpty()) return;
    // QBuffer wants a pointer to a non-const array, hence the copy.
    QByteArray b = Bytes;
    QBuffer buf(&b);
    buf.open(QIODevice::ReadOnly);
    Lines.LoadFromStream(buf);
    Lines.SetEncoding(TTextFileEncoding::UTF8);
}

QByteArray collect(void (*Entry)(QIODevice&, const QString&, int), const QString& FileName, int Mode)
{
    QByteArray b;
    QBuffer buf(&b);
    // buf writes straight into b, so b holds the whole document once Entry returns.
    buf.open(QIODevice::WriteOnly);
    Entry(buf, FileName, Mode);
    return b;
}
}  // namespace

TStringList& DocAnchorList()
{
    // One list for the process, built on first use. It keeps its anchors from one document to the
    // next until AddDocAnchor is called with ClearFirst or a caller empties it.
    static TStringList l;
    return l;
}

QString& DocCollationList()
{
    // Belongs to the database loaded last, not to a layout: CheckTable reads it, so a check has to
    // run before another file is loaded.
    static QString s;
    return s;
}

void ClearDBLayout(TDBLayout& Layout)
{
    Layout.sFile.clear();
    Layout.sProps.clear();
    Layout.dHdr = TSQLite3FileHeader();
    // Status -1 keeps a cleared layout from passing as loaded, since writeEntry accepts only 0.
    Layout.dHdr.Status = -1;
    Layout.dHdr.StatusText = QStringLiteral("Invalid");
    Layout.aTbl.clear();
    Layout.aVws.clear();
    Layout.aTblExtra.clear();
    Layout.aVwTrigs.clear();
    Layout.aLeftOut.clear();
}


void LoadDBLayout(TDBLayout& Layout, const QString& FileName)
{
    // 1
    ClearDBLayout(Layout);
    ReadDBFileHeader(FileName, Layout.dHdr);
    // A file whose header is refused is never opened; the header's status and text stay in the
    // layout for the error line.
    if (Layout.dHdr.Status != 0) return;
    // 2
    TSQLite3Database DB;
    if (!DB.Open(FileName, 500, true, true, false)) {
        DB.Close();
        return;
    }
    // 3
    Layout.sFile = FileName;
    const TSchemaReaders readers = KvdSchemaNodes::DefaultReaders();
    // 4
    // a catalogue that cannot be read is no empty schema
    const auto failed = [&](const QString& Err) {
        // ClearDBLayout resets status and text to -1 and "Invalid", so the real error is stored
        // after it. Tables read so far are dropped with it.
        DB.Close();
        ClearDBLayout(Layout);
        Layout.dHdr.Status = 1;
        Layout.dHdr.StatusText = Err;
    };
    TStringList names;
    QString err;
    if (!catalogue(DB.Handle(), "SELECT \"name\" FROM \"sqlite_master\" WHERE \"type\"='table';", names, err))
        return failed(err);
    // Both sets are read once, ahead of the loop, so that classifying a table needs no query of
    // its own.
    const QSet<QString> shadows =
        tablesWhere(DB.Handle(), "SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'shadow';");
    const QSet<QString> strict =
        tablesWhere(DB.Handle(), "SELECT name FROM pragma_table_list WHERE schema = 'main' AND strict;");
    for (int i = 0; i < names.Count(); ++i) {
        TTableLayout t;
        // A table that cannot be read enters neither aTbl nor aTblExtra, so the two lists keep
        // matching by index.
        if (!readers.readTable(DB, QStringLiteral("main"), names[i], t) || t.tblName.isEmpty()) {
            Layout.aLeftOut.append(leftOut(DB.Handle(), names[i]));
            continue;
        }
        TDBTableExtra x;
        if (t.layoutRefused) x.StoredSQL = storedStatements(DB.Handle(), names[i]);
        // The prefix catches names such as sqlite_sequence. Shadow tables have ordinary names,
        // like docs_data of an FTS5 table docs, and are known only from SQLite's own table list.
        x.Internal = names[i].startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) ||
                     shadows.contains(names[i]);
        x.Strict = strict.contains(names[i]);
        Layout.aTbl.append(t);
        Layout.aTblExtra.append(x);
    }
    // 5
    if (!catalogue(DB.Handle(),
                   "SELECT \"name\" FROM \"sqlite_master\" WHERE \"type\"='view' UNION ALL "
                   "SELECT \"name\" FROM \"sqlite_temp_master\" WHERE \"type\"='view';",
                   names, err))
        return failed(err);
    for (int i = 0; i < names.Count(); ++i) {
        TViewLayout v;
        if (!KvdViewLayout::readView(&DB, names[i], QString(), v)) continue;
        KvdViewLayout::readViewFields(&DB, v);
        TTriggerList trigs;
        // Case-blind, because a trigger may name its view in other letters than the view's own
        // CREATE statement, as in ON myview for MyView.
        forRows(DB.Handle(),
                "SELECT name, sql FROM main.sqlite_master WHERE type = 'trigger' AND tbl_name = ?1 COLLATE NOCASE "
                "AND sql IS NOT NULL ORDER BY rowid;",
                {v.vName}, [&](sqlite3_stmt* st) {
                    TTriggerLayout t;
                    // A failed parse may leave t half filled, so it starts over blank. Name, table
                    // and text are set after the parse, so that neither the parse nor the reset
                    // can overwrite them; a trigger that cannot be parsed is still listed.
                    if (!KvdTrigLayout::parseTrigger(colText(st, 1), t)) t = TTriggerLayout();
                    t.trigName = colText(st, 0);
                    t.trigTable = v.vName;
                    t.StoredSQL = colText(st, 1);
                    trigs.append(t);
                });
        // The two appends belong together: a view's triggers are found by the view's index.
        Layout.aVws.append(v);
        Layout.aVwTrigs.append(trigs);
    }
    // 6
    DocCollationList().clear();
    names.Clear();
    // The old list was emptied first, so a failed query leaves no names of the database before.
    // Upper case matches the upper-cased collation CheckTable looks up.
    if (DB.QuerySingleColumn(names, QStringLiteral("SELECT name FROM pragma_collation_list;"), -1, false) &&
        names.Count() > 0)
        DocCollationList() = StringsToCSVLine(names, u',').toUpper();
    // 7
    QString props;
    for (int p = 0; p < int(std::size(kPragmas)); ++p) {
        const QString name = QString::fromLatin1(kPragmas[p]);
        const QString sql = QStringLiteral("PRAGMA ") + name + QStringLiteral(";");
        QString value;
        bool ok;
        if (p == 3 || p == 4) {
            TStringList rows;
            ok = DB.QuerySingleColumn(rows, sql, -1, false);
            if (ok) value = StringsToCSVLine(rows, u',');
        } else {
            ok = DB.QuerySingleValue(value, sql);
        }
        if (ok) props += name + QStringLiteral("=") + value + QStringLiteral("\r\n");
    }
    Layout.sProps = props;
    // 8
    DB.Close();
}

void WriteDocLine(QIODevice& Stream, const QString& Text, bool AddLineBreak)
{
    // Empty text still writes a bare CR LF, which is how the documents get blank lines; only
    // without a line break is there nothing to write.
    if (Text.isEmpty() && !AddLineBreak) return;
    QByteArray b = Text.toUtf8();
    if (AddLineBreak) b += "\r\n";
    Stream.write(b);
}

namespace {
QString anchorKey(const QString& Key)
{
    // " my Table " becomes MYTABLE, so blanks and case do not matter. Adding and finding must both
    // go through here, or stored anchors are missed.
    QString k = Key.trimmed();
    k.remove(u' ');
    return k.toUpper();
}
}  // namespace

void AddDocAnchor(const QString& Key, const QString& Anchor, bool ClearFirst)
{
    // Clearing comes before the key is tested, so an empty key with ClearFirst just empties the
    // list.
    if (ClearFirst) DocAnchorList().Clear();
    const QString k = anchorKey(Key);
    if (k.isEmpty() || ReduceDataSetName(k).isEmpty()) return;
    SetListValue(DocAnchorList(), k, Anchor.trimmed());
}

QString FindDocAnchor(const QString& Key)
{
    const QString k = anchorKey(Key);
    // Refuses the same keys as AddDocAnchor, so a key that could not have been stored gives an
    // empty answer.
    if (k.isEmpty() || ReduceDataSetName(k).isEmpty()) return QString();
    return GetListValue(DocAnchorList(), k, QString());
}

void WriteDBDoc(QIODevice& Stream, const QString& FileName, int Mode) { writeEntry(Stream, FileName, Mode, docWriter); }
void WritePrototypeDoc(QIODevice& Stream, const QString& FileName, int Mode)
{
    writeEntry(Stream, FileName, Mode, protoWriter);
}
void WriteDBCheck(QIODevice& Stream, const QString& FileName, int Mode)
{
    writeEntry(Stream, FileName, Mode, checkWriter);
}

void GetDBDoc(TStringList& Lines, const QString& FileName, int Mode) { toLines(Lines, collect(WriteDBDoc, FileName, Mode)); }
void GetPrototypes(TStringList& Lines, const QString& FileName, int Mode)
{
    toLines(Lines, collect(WritePrototypeDoc, FileName, Mode));
}
void GetDBCheck(TStringList& Lines, const QString& FileName, int Mode)
{
    toLines(Lines, collect(WriteDBCheck, FileName, Mode));
}
QByteArray DBDocBytes(const QString& FileName, int Mode) { return collect(WriteDBDoc, FileName, Mode); }

bool DBDocExportBytes(const QString& FileName, int Mode, QByteArray& Bytes, QString& Error)
{
    Bytes = DBDocBytes(FileName, Mode);
    // Success and failure are told apart by the document's first bytes. "#ERROR: Unsupported
    // Output-Mode requested" with its CR LF gives the Error text "Unsupported Output-Mode
    // requested", empty Bytes and false. On success Error is left as it was.
    static const QByteArray mark = "#ERROR: ";
    if (!Bytes.startsWith(mark)) return true;
    Error = QString::fromUtf8(Bytes.mid(mark.size())).trimmed();
    Bytes.clear();
    return false;
}

// ---- shared pieces ----

QString TableKeyText(const TTableLayout& T)
{
    QString k;
    // The flag, not the text, decides: a primary key constraint wins over the columns' own flags
    // even if its field list is empty. Where several match, the last one counts, in either loop.
    bool found = false;
    for (const TFKeyLayout& f : T.FKeys)
        if (f.iKeyKind == 0) {
            k = f.OwnFields;
            found = true;
        }
    if (found) return k;
    for (const TFieldLayout& c : T.Cols)
        if (c.isPK) k = c.fName;
    return k;
}

QString EndedStatement(const QString& SQL)
{
    const TSqlToks toks = SqlLex(SQL);
    const TSqlTok* last = nullptr;
    for (const TSqlTok& t : toks)
        if (t.Kind != TSqlTokKind::Blank) last = &t;
    if (last && last->Kind == TSqlTokKind::LineComment && last->Pos + last->Len == SQL.size())
        return SQL + QStringLiteral("\r\n;");
    if (last && last->Kind == TSqlTokKind::BlockComment && !last->Closed) return SQL + QStringLiteral(" */;");
    return SQL + u';';
}

TFKeyList TableKeys(const TTableLayout& T)
{
    TFKeyList r;
    for (const TFieldLayout& c : T.Cols) {
        if (c.fForeignKey.trimmed().isEmpty()) continue;
        TFKeyLayout k;
        // The column holds only what follows REFERENCES, so the word is put back for the parser.
        // The clause names neither the child column nor its table, which is why those are filled
        // in afterwards.
        KvdFKeyLayout::parseFKey(QStringLiteral("REFERENCES ") + c.fForeignKey, k);
        k.iKeyKind = 3;
        k.bIsTableConstraint = false;
        k.TableSelf = T.tblName;
        // Goes through CSVItem because KeyList later splits OwnFields at commas, and a column name
        // may contain one.
        k.OwnFields = kvdfold::CSVItem(c.fName);
        k.ConstrName.clear();
        r.append(k);
    }
    if (r.isEmpty()) return T.FKeys;
    r.append(T.FKeys);
    return r;
}

QString DeclaredTypeAffinity(const QString& DeclType) { return KvdSQLTemplates::ColumnAffinity(DeclType); }

// The length test also keeps N - S.size() from going negative.
QString PadL(const QString& S, int N) { return S.size() >= N ? S : QString(N - S.size(), u' ') + S; }
QString PadR(const QString& S, int N) { return S.size() >= N ? S : S + QString(N - S.size(), u' '); }
// Zero gives an empty cell rather than "0".
QString CountText(qsizetype Count) { return Count > 0 ? QString::number(Count) : QString(); }

// Cuts only the last suffix: data.backup.db gives data.backup.
QString DBName(const QString& File) { return QFileInfo(File).completeBaseName(); }

QString NumberText(double Value, const QString& ZeroText) { return FormatNumStr(0, QStringLiteral(" "), ZeroText, Value); }

QString EncodingText(quint32 Enc)
{
    // 1 to 3 are the codes of SQLite's file header; any other value, 0 included, falls to the
    // default.
    switch (Enc) {
    case 1: return QStringLiteral("UTF-8");
    case 2: return QStringLiteral("UTF-16-le");
    case 3: return QStringLiteral("UTF-16-be");
    default: return QStringLiteral("None [ANSI]");
    }
}

QString KeyKindText(int Kind)
{
    // The numbers are iKeyKind values. TableKeys and CheckTable use the same ones, so they cannot
    // be renumbered here alone.
    switch (Kind) {
    case 0: return QStringLiteral("Primary Key");
    case 1: return QStringLiteral("Unique Index");
    case 2: return QStringLiteral("Check");
    case 3: return QStringLiteral("Foreign Key");
    default: return QString();
    }
}

QStringList KeyList(const QString& K)
{
    TStringList l;
    // A blank list gives no entries instead of one empty name, which CheckTable relies on to
    // report a key without fields.
    if (!K.trimmed().isEmpty()) ParseCSVLine(K, l, u',');
    QStringList r;
    for (int i = 0; i < l.Count(); ++i) r << l[i].trimmed();
    return r;
}

bool HoldsColumn(const QString& List, const QString& Col) { return PosWholeWord(Col, List, 0, 0, true) > 0; }

QList<QPair<QString, QString>> HeaderProperties(const TDBLayout& L, TPropsFor For)
{
    const TSQLite3FileHeader& h = L.dHdr;
    const QString b = For == TPropsFor::HTML ? QString() : QStringLiteral(" b");
    QList<QPair<QString, QString>> r;
    // Eight hex digits with leading zeros: 0x1A2B shows as 00001A2B.
    r.append({QStringLiteral("Application ID"), QStringLiteral("%1").arg(h.ApplicationID, 8, 16, QChar(u'0')).toUpper()});
    if (For != TPropsFor::Check)
        r.append({QStringLiteral("Incremental-Vacuum"), h.IncrementalVacuumMode == 0 ? QStringLiteral("-") : QStringLiteral("Yes")});
    // The file header has two bytes for the page size, too few for 65536, so the format stores 1
    // for it.
    r.append({QStringLiteral("Page Size"), NumberText(h.PageSize == 1 ? 65536 : h.PageSize) + b});
    r.append({QStringLiteral("Pages in DB"), NumberText(h.PagesInDB)});
    r.append({QStringLiteral("File Size"), NumberText(double(h.FileSize)) + b});
    r.append({QStringLiteral("Default Page Cache"), NumberText(h.DefaultPageCache) + b});
    r.append({QStringLiteral("SQLite Version"), NumberText(h.SQLiteVersionNo, QStringLiteral("Error"))});
    // The cast shows the value signed: 0xFFFFFFFF reads -1.
    r.append({QStringLiteral("User version"), QString::number(qint32(h.UserVersion))});
    if (For == TPropsFor::Check) {
        QString v;
        for (const QString& line : L.sProps.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            if (line.startsWith(QLatin1String("schema_version="))) v = line.mid(15);
        r.append({QStringLiteral("Schema Version"), v});
    }
    r.append({QStringLiteral("Schema Format"), QString::number(h.SchemaFormat)});
    r.append({For == TPropsFor::HTML ? QStringLiteral("Database Encoding") : QStringLiteral("Text Encoding"),
              EncodingText(h.DBTextEncoding)});
    return r;
}

QString TriggerTimingEventText(const TTriggerLayout& t)
{
    // Entry 0 is empty and the range tests skip a number beyond the tables, so neither adds text.
    // Timing 1 with event 2 gives "Before Insert ", closing blank included; events 3 and 4 read
    // alike.
    static const char* const timing[] = {"", "Before ", "After ", "instead of "};
    static const char* const event[] = {"", "Delete ", "Insert ", "Update ", "Update "};
    QString r;
    if (t.trigExecTiming < 4) r += QLatin1String(timing[t.trigExecTiming]);
    if (t.trigEvent < 5) r += QLatin1String(event[t.trigEvent]);
    return r;
}
}  // namespace KvdDBDocLayout

#include <stdexcept>

// A documentation file that could not be written.
class EFCreateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace KvdDBDocLayout {

bool SaveDocFile(const QString& FileName, const QByteArray& Bytes, QString& Error, const TWriteHeldTest& Held)
{
    try {
        TCheckedTarget target(FileName, Held);
        // A lambda, so that the reason is asked for after a step has failed and not before.
        const auto refusal = [&target] { return target.RefusalText(QStringLiteral("The target file belongs to an open database")); };
        QFile* f = target.BeginReplace();
        if (!f)
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, refusal()).toStdString());
        // Taking fewer bytes than were given counts as a failure, for the mark as for the
        // document.
        if (f->write("\xEF\xBB\xBF", 3) != 3 || f->write(Bytes) != Bytes.size()) {
            // f comes from target, so its error text is copied before the replace is cancelled.
            const QString why = f->errorString();
            target.CancelReplace();
            throw EFCreateError(QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, why).toStdString());
        }
        if (!target.CommitReplace())
            throw EFCreateError(QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, refusal()).toStdString());
        return true;
    } catch (const std::exception& e) {
        // Catches what the checked write throws as well as the errors raised above, so no
        // std::exception leaves here. The text opens with the file name without its path.
        Error = TSQLite3Database::ExceptionText(QStringLiteral("Exception creating output file \"") +
                                                    QFileInfo(FileName).fileName() + u'"',
                                                e);
        return false;
    }
}
}  // namespace KvdDBDocLayout

QString TDBLeftOut::Text() const
{
    // No full stop at the end, since CheckDB adds its own.
    return QStringLiteral("Table \"") + Name + QStringLiteral("\" could not be read: ") + Reason;
}
