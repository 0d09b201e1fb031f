#include "StdSQLite3Schema.h"
#include <QSet>
#include <sqlite3.h>
#include "StdSQLite3.h"

namespace {

// Each list written with a comma before every word and after the last one.
const char kKeywords[] =
    ",ABORT,ACTION,ADD,AFTER,ALL,ALTER,ANALYZE,AND,AS,ASC,ATTACH,AUTOINCREMENT,BEFORE,BEGIN,BETWEEN,BY,"
    "CASCADE,CASE,CAST,CHECK,COLLATE,COLUMN,COMMIT,CONFLICT,CONSTRAINT,CREATE,CROSS,CURRENT_DATE,"
    "CURRENT_TIME,CURRENT_TIMESTAMP,DATABASE,DEFAULT,DEFERRABLE,DEFERRED,DELETE,DESC,DETACH,DISTINCT,DO,"
    "DROP,EACH,ELSE,END,ESCAPE,EXCEPT,EXCLUSIVE,EXISTS,EXPLAIN,FAIL,FOR,FOREIGN,FROM,FULL,GLOB,GROUP,"
    "HAVING,IF,IGNORE,IMMEDIATE,IN,INDEX,INDEXED,INITIALLY,INNER,INSERT,INSTEAD,INTERSECT,INT,INTEGER,"
    "INTO,IS,ISNULL,JOIN,KEY,LEFT,LIKE,LIMIT,MATCH,NATURAL,NO,NOT,NOTHING,NOTNULL,NULL,OF,OFFSET,ON,OR,"
    "ORDER,OUTER,PLAN,PRAGMA,PRIMARY,QUERY,RAISE,RECURSIVE,REFERENCES,REGEXP,REINDEX,RELEASE,RENAME,"
    "REPLACE,RESTRICT,RIGHT,ROLLBACK,ROW,ROWID,SAVEPOINT,SELECT,SET,TABLE,TEMP,TEMPORARY,THEN,TO,"
    "TRANSACTION,TRIGGER,UNION,UNIQUE,UPDATE,USING,VACUUM,VALUES,VIEW,VIRTUAL,WHEN,WHERE,WITH,WITHOUT,";
const char kTypeNames[] =
    ",BIGINT,BINARY,BIT,BLOB,BOOL,BOOLEAN,CHAR,CHARACTER,CLOB,DATE,DATETIME,DATETIME2,DECIMAL,DOUBLE,ENUM,"
    "FIXED,FLOAT,IMAGE,INT,INT1,INT2,INT3,INT4,INT8,INTEGER,LONG,MEDIUMINT,MEDIUMTEXT,MONEY,NCHAR,NVARCHAR,"
    "NTEXT,NUMERIC,REAL,SET,SMALLDATETIME,SMALLINT,SMALLMONEY,STRING,TEXT,TINYINT,TIME,TIMESTAMP,"
    "VARBINARY,VARCHAR,";
const char kCoreFunctions[] =
    ",ABS,AVG,CHANGES,CHAR,COALESCE,COUNT,EVAL,FORMAT,GLOB,GROUP_CONCAT,HEX,IFNULL,INSTR,JULIANDAY,"
    "LAST_INSERT_ROWID,LENGTH,LIKE,LIKELIHOOD,LOAD_EXTENSION,LOWER,LTRIM,MAX,MIN,NULLIF,PRINTF,QUOTE,"
    "RANDOM,RANDOMBLOB,REPLACE,ROUND,RTRIM,SOUNDEX,SQLITE_COMPILEOPTION_GET,SQLITE_COMPILEOPTION_USED,"
    "SQLITE_SOURCE_ID,SQLITE_VERSION,STRFTIME,SUBSTR,SUM,TOTAL,TOTAL_CHANGES,TRIM,TYPEOF,UNLIKELY,UNICODE,"
    "UPPER,ZEROBLOB,";
const char kPragmas[] =
    ",APPLICATION_ID,AUTO_VACUUM,AUTOMATIC_INDEX,BUSY_TIMEOUT,CACHE_SIZE,CACHE_SPILL,CASE_SENSITIVE_LIKE,"
    "CHECKPOINT_FULLFSYNC,COLLATION_LIST,COMPILE_OPTIONS,COUNT_CHANGES,DATA_STORE_DIRECTORY,DATA_VERSION,"
    "DATABASE_LIST,DEFAULT_CACHE_SIZE,DEFER_FOREIGN_KEYS,EMPTY_RESULT_CALLBACKS,ENCODING,FOREIGN_KEY_CHECK,"
    "FOREIGN_KEY_LIST,FOREIGN_KEYS,FREELIST_COUNT,FULL_COLUMN_NAMES,FULLFSYNC,IGNORE_CHECK_CONSTRAINTS,"
    "INCREMENTAL_VACUUM,INDEX_INFO,INDEX_LIST,INTEGRITY_CHECK,JOURNAL_MODE,JOURNAL_SIZE_LIMIT,"
    "LEGACY_FILE_FORMAT,LOCKING_MODE,MAX_PAGE_COUNT,MMAP_SIZE,PAGE_COUNT,PAGE_SIZE,PARSER_TRACE,QUICK_CHECK,"
    "READ_UNCOMMITTED,QUERY_ONLY,RECURSIVE_TRIGGERS,REVERSE_UNORDERED_SELECTS,SCHEMA_VERSION,SECURE_DELETE,"
    "SHORT_COLUMN_NAMES,SHRINK_MEMORY,SOFT_HEAP_LIMIT,STATS,SYNCHRONOUS,TABLE_INFO,TEMP_STORE,"
    "TEMP_STORE_DIRECTORY,USER_VERSION,VDBE_ADDOPTRACE,VDBE_DEBUG,VDBE_LISTING,VDBE_TRACE,"
    "WAL_AUTOCHECKPOINT,WAL_CHECKPOINT,WRITABLE_SCHEMA,";

// The empty parts come from the commas at both ends of a list and are skipped. Words must be
// listed in upper case, since IsSQLiteWord upper-cases its argument before looking it up. The
// literals are joined into one string, so a row without its closing comma would merge two words.
QSet<QString> WordSet(const char* list)
{
    QSet<QString> s;
    for (const QString& w : QString::fromLatin1(list).split(u',', Qt::SkipEmptyParts)) s.insert(w);
    return s;
}

struct WordLists {
    QSet<QString> keywords = WordSet(kKeywords), types = WordSet(kTypeNames),
                  functions = WordSet(kCoreFunctions), pragmas = WordSet(kPragmas), all;
    // The union is formed in the constructor body, when the four single sets have been
    // initialized.
    WordLists() { all = keywords + types + functions + pragmas; }
};

const WordLists& Words()
{
    // A local static is initialized on the first call, and C++ guarantees that this happens once
    // even with several threads.
    static const WordLists w;
    return w;
}

inline bool IsWordChar(QChar c)
{
    // Restricted to ASCII on purpose of the quoting test: a letter such as é does not count as a
    // word character, so a name containing it gets quotes.
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

inline bool IsQuoteChar(QChar c) { return c == u'"' || c == u'\'' || c == u'`' || c == u'['; }

// Asks the linked SQLite library first and then the local keyword list, so a word known to either
// is quoted. The library call takes a length in bytes, which is why the UTF-8 size is passed and
// not the number of characters.
bool IsKeyword(const QString& name)
{
    const QByteArray u = name.toUtf8();
    return sqlite3_keyword_check(u.constData(), int(u.size())) != 0 || IsSQLiteWord(name, 1);
}

}  // namespace

QString QuoteIdent(const QString& Name, bool SplitDots, bool Force)
{
    bool marked = false;
    QString out;
    out.reserve(Name.size() + 2);
    for (const QChar c : Name) {
        if (c == u'"') {
            out += QLatin1String("\"\"");
            marked = true;
        } else if (SplitDots && c == u'.') {
            out += QLatin1String("\".\"");
            marked = true;
        } else {
            if (!IsWordChar(c)) marked = true;
            out += c;
        }
    }
    // A plain word still needs quotes when it begins with a digit or is a keyword.
    if (!marked && !Name.isEmpty() && (Name[0].isDigit() || IsKeyword(Name))) marked = true;
    if (Force || marked) return QLatin1Char('"') + out + QLatin1Char('"');
    return Name;
}

QString QuoteSQLText(const QString& Text)
{
    QString q = Text;
    q.replace(u'\'', QLatin1String("''"));
    return u'\'' + q + u'\'';
}

// Items are trimmed and quoted one by one, with a dot kept as part of the name. Without Force, the
// items a and order give a, "order". An empty list gives an empty string.
QString QuoteIdentList(const TStringList& Items, bool Force)
{
    QStringList parts;
    for (int i = 0; i < Items.Count(); ++i) parts.append(QuoteIdent(Items[i].trimmed(), false, Force));
    return parts.join(QLatin1String(", "));
}

// The first character decides which kind of quote is removed; other kinds inside the name are
// kept. [my table] gives my table, and an unquoted name is only trimmed.
QString UnquoteIdent(const QString& Name)
{
    QString s = Name.trimmed();
    if (s.isEmpty()) return s;
    const QChar q = s[0];
    if (q == u'[' || q == u']') {
        s.remove(u'[');
        s.remove(u']');
    } else if (q == u'"' || q == u'\'' || q == u'`') {
        s.remove(q);
    }
    return s;
}

// Folds A to Z only, as SQLite does when it compares names. QString::toLower would also fold
// letters such as É and so equate names that SQLite keeps apart.
QString AsciiLower(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + 32);
    return r;
}

bool SameName(const QString& a, const QString& b)
{
    // The folding keeps the length, so names of different size can be told apart without it.
    return a.size() == b.size() && AsciiLower(a) == AsciiLower(b);
}

bool ContainsName(const QStringList& Names, const QString& Name)
{
    for (const QString& n : Names)
        if (SameName(n, Name)) return true;
    return false;
}

// An empty schema means main. An attached one such as aux1 gives "aux1".sqlite_master. The schema
// name is expected without quotes, because it is quoted here.
QString MasterTableFor(const QString& Schema)
{
    const QString s = Schema.trimmed();
    const QString low = s.toLower();
    if (low.isEmpty() || low == QLatin1String("main")) return QStringLiteral("sqlite_master");
    if (low == QLatin1String("temp")) return QStringLiteral("sqlite_temp_master");
    return QuoteIdent(s, false, true) + QLatin1String(".sqlite_master");
}

bool IsSQLiteWord(const QString& Word, int List)
{
    const QString w = Word.trimmed().toUpper();
    if (w.isEmpty() || w.contains(u',')) return false;
    const WordLists& l = Words();
    switch (List) {
    case 0: return l.all.contains(w);
    case 2: return l.functions.contains(w);
    case 3: return l.types.contains(w);
    case 4: return l.pragmas.contains(w);
    default: return l.keywords.contains(w);
    }
}

namespace StdSQLite3Schema {

// Normalizes a plain or quoted name to double quotes: "main"."t", [main].[t] and main.t all give
// "main"."t". The text is cut at the first dot, so a.b.c gives "a"."b.c". An empty schema or table
// part is left out together with its quotes, and an empty name gives an empty string.
QString QualifiedTableName(const QString& fullName)
{
    QString s = fullName.trimmed();
    if (!s.isEmpty() && (IsQuoteChar(s[0]))) {
        const QChar q = s[0];
        s = s.mid(1).trimmed();
        QString r;
        r.reserve(s.size());
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QChar c = s[i];
            // The opening quote is already gone. A doubled quote stands for one literal character
            // and a single one is dropped, so main"."t" is reduced to main.t before the split.
            if (c == q) {
                if (i + 1 < s.size() && s[i + 1] == q) {
                    r += q;
                    ++i;
                }
            } else if (!(q == u'[' && c == u']')) {
                r += c;
            }
        }
        s = r;
    }
    const qsizetype dot = s.indexOf(u'.');
    QString schema = dot < 0 ? QString() : s.left(dot);
    QString table = dot < 0 ? s : s.mid(dot + 1);
    schema.replace(u'"', QLatin1String("\"\""));
    table.replace(u'"', QLatin1String("\"\""));
    QString r;
    if (!schema.isEmpty()) r += QLatin1Char('"') + schema + QLatin1String("\".");
    if (!table.isEmpty()) r += QLatin1Char('"') + table + QLatin1Char('"');
    return r;
}

// Removes blanks, control characters and the punctuation listed below: my (new) table gives
// mynewtable. A blank suggestion gets a default name, but one made up solely of removed
// characters, such as (), returns an empty string that callers must expect.
QString CleanTableName(const QString& suggestedName)
{
    QString s = suggestedName.trimmed();
    if (s.isEmpty()) s = QStringLiteral("New_Table_1");
    QString r;
    r.reserve(s.size());
    for (const QChar c : s) {
        if (c.unicode() <= 32) continue;
        switch (c.unicode()) {
        case u'"': case u'\'': case u'(': case u')': case u',': case u'.':
        case u'[': case u']': case u'\\': case u'`':
            continue;
        default:
            r += c;
        }
    }
    if (r.size() > 5) {
        // SQLite reserves names that begin with sqlite_ for itself. The first occurrence is
        // replaced wherever it stands, so sqlite_log becomes sqldb_log.
        const qsizetype at = r.indexOf(QLatin1String("sqlite"), 0, Qt::CaseInsensitive);
        if (at >= 0) r.replace(at, 6, QStringLiteral("sqldb"));
    }
    return r;
}

// Counts up the digits at the end of the name until exists reports a free one. Item09 is split
// into Item and 9 and leads to Item10, with the width of the number kept by leading zeros; T99
// grows to T100. A name without digits starts at 1, so Item is followed by Item2. The loop ends
// only when the callback returns false.
QString NextFreeName(const QString& name, const std::function<bool(const QString&)>& exists)
{
    qsizetype digits = 0;
    // At most seven trailing digits form the counter; further ones stay in the stem. T12345678 is
    // therefore split into T1 and 2345678.
    while (digits < 7 && digits < name.size() && name[name.size() - 1 - digits].unicode() >= '0' &&
           name[name.size() - 1 - digits].unicode() <= '9')
        ++digits;
    const QString stem = name.left(name.size() - digits);
    qint64 counter = digits > 0 ? name.right(digits).toLongLong() : 1;
    QString candidate = name;
    while (exists(candidate)) {
        ++counter;
        candidate = stem + (digits > 0 ? QString::number(counter).rightJustified(int(digits), u'0')
                                       : QString::number(counter));
    }
    return candidate;
}

}  // namespace StdSQLite3Schema

// ---- Schema queries of the connection ---------------------------------------------------

namespace {
// A table name as the look-ups bind it: trimmed, its quotes removed when it is quoted.
QString BoundTableName(const QString& TableName)
{
    // a plain name is used as stored, blanks included
    const QString t = TableName.trimmed();
    return (!t.isEmpty() && (IsQuoteChar(t[0]) || t[0] == u']')) ? UnquoteIdent(t) : TableName;
}
}  // namespace

// There is no filter on the names, so SQLite's internal tables such as sqlite_sequence are listed
// too. A return of 0 means either no tables or a failed query, and exceptions are turned into the
// same result.
int TSQLite3Database::EnumTableNames(TStringList& Results)
{
    Results.Clear();
    try {
        // One item per name, written as a result CSV value; a line break stays inside it.
        TStringList names;
        if (!QuerySingleColumnWith(names, QStringLiteral("SELECT \"tbl_name\" FROM sqlite_master WHERE \"type\"='table'"),
                                   QStringList(), -1))
            return 0;
        for (int i = 0; i < names.Count(); ++i) Results.Add(QString::fromUtf8(CSVValueStr(names[i].toUtf8())));
        return Results.Count();
    } catch (...) {
        Results.Clear();
        return 0;
    }
}

int TSQLite3Database::EnumColumns(TStringList& Results, const QString& TableName, bool InclHeader)
{
    Results.Clear();
    if (TableName.trimmed().isEmpty()) return 0;
    if (!QueryToCSVWith(Results, QStringLiteral("SELECT * FROM pragma_table_info(?1) ORDER BY cid"),
                        {BoundTableName(TableName)}, true, !InclHeader, -1, -1, false)) {
        Results.Clear();
        return 0;
    }
    // The header is not counted: with it, a table of three columns fills four items and returns 3.
    // The lower bound keeps an empty result from giving -1.
    return InclHeader ? qMax(0, Results.Count() - 1) : Results.Count();
}

// Returns -1 for a blank name or a failed query, so a failure can be told from a count, unlike in
// EnumColumns, which returns 0 there.
int TSQLite3Database::EnumColNames(TStringList& Results, const QString& TableName)
{
    Results.Clear();
    if (TableName.trimmed().isEmpty()) return -1;
    if (!QuerySingleColumnWith(Results, QStringLiteral("SELECT name FROM pragma_table_info(?1) ORDER BY cid"),
                               {BoundTableName(TableName)}, -1)) {
        Results.Clear();
        return -1;
    }
    return Results.Count();
}

// On any failure the result keeps its default state, since the fields are filled only after both
// the call and the end of the scope succeeded. An unknown column makes the SQLite call fail, so
// isValidTable is then not set either, even if the table exists.
TSQLiteColumnMetaData TSQLite3Database::ColMetaData(const QString& sTableName, const QString& sColName,
                                                    const QString& sDBName)
{
    TSQLiteColumnMetaData md;
    if (sTableName.isEmpty() || !CheckConnected()) return md;
    TBusyScope scope(this);
    if (!scope.Entered()) return md;
    const QByteArray db = sDBName.toUtf8(), table = sTableName.toUtf8(), col = sColName.toUtf8();
    const char* type = nullptr;
    const char* coll = nullptr;
    int notNull = 0, pk = 0, autoInc = 0;
    SetLastQry(QStringLiteral("Column metadata of ") + sTableName + u'.' + sColName);
    // A null database name makes SQLite search all attached databases, and a null column name asks
    // only whether the table exists. The byte arrays above must outlive this call because it
    // receives pointers into them.
    const int rc = sqlite3_table_column_metadata(FHandle, sDBName.isEmpty() ? nullptr : db.constData(),
                                                 table.constData(), sColName.isEmpty() ? nullptr : col.constData(),
                                                 &type, &coll, &notNull, &pk, &autoInc);
    if (!CheckResult(rc) || !scope.End()) return md;
    md.isValidTable = true;
    md.isValidColumn = !sColName.isEmpty();
    md.isNotNull = notNull != 0;
    md.isPrimaryKey = pk != 0;
    md.isAutoInc = autoInc != 0;
    // SQLite gives a null type for a column declared without one, which becomes an empty string
    // here.
    md.sDataType = QString::fromUtf8(type ? type : "");
    md.sCollation = QString::fromUtf8(coll ? coll : "");
    return md;
}

// Returns the key columns in key order, joined by commas and quoted only where needed, ready for
// use in SQL: a key of order and id gives "order",id. The result is empty if there is no key or
// the query fails.
QString TSQLite3Database::GetPrimaryKeyFields(const QString& TableName, const QString& DBName)
{
    const QString name = BoundTableName(TableName);
    if (name.isEmpty()) return QString();
    // The schema is the look-up's second argument: a prefix before the table-valued
    // pragma would not restrict where the table is found.
    const QString schema = UnquoteIdent(DBName);
    const QString low = schema.toLower();
    QStringList params{name};
    // Only a schema other than main adds the second parameter, and the number of parameters then
    // selects the matching query.
    if (!low.isEmpty() && low != QLatin1String("main")) params.append(low == QLatin1String("temp") ? low : schema);
    TStringList cols;
    if (!QuerySingleColumnWith(cols,
                               params.size() > 1
                                   ? QStringLiteral("SELECT X.name FROM pragma_table_info(?1, ?2) AS X "
                                                    "WHERE X.pk > 0 ORDER BY X.pk;")
                                   : QStringLiteral("SELECT X.name FROM pragma_table_info(?1) AS X "
                                                    "WHERE X.pk > 0 ORDER BY X.pk;"),
                               params, -1))
        return QString();
    QStringList quoted;
    for (int i = 0; i < cols.Count(); ++i) quoted.append(QuoteIdent(cols[i], false, false));
    return quoted.join(u',');
}

// A result of false can also mean that the scope was refused or the query could not be prepared.
// Type is placed in the SQL text as it is, so it has to be a fixed word, as in the two callers
// below.
bool TSQLite3Database::MasterHasObject(const QString& Name, const QString& Database, const char* Type)
{
    // the name exactly as stored: outer blanks belong to it, and '' is a name too; letters
    // compare as SQLite compares names, ASCII case-blind
    const QString& name = Name;
    TBusyScope scope(this);
    if (!scope.Entered()) return false;
    const QString schema = UnquoteIdent(Database);
    const QString low = schema.toLower();
    QString master;
    if (low.isEmpty() || low == QLatin1String("main")) master = QStringLiteral("sqlite_master");
    else if (low == QLatin1String("temp")) master = QStringLiteral("sqlite_temp_master");
    else master = QuoteIdent(schema, false, true) + QStringLiteral(".sqlite_master");
    TSQLite3Statement* st = scope.Prepare(QStringLiteral("SELECT tbl_name FROM ") + master +
                                          QStringLiteral(" WHERE \"name\"=?1 COLLATE NOCASE AND type='") + QLatin1String(Type) +
                                          QStringLiteral("';"));
    if (!st || !scope.BindText(st, {name})) return false;
    // One row is enough, so the statement is stepped once and the value it returns is not read.
    return scope.Finish(st->Step() == SQLITE_ROW);
}

bool TSQLite3Database::TableExists(const QString& TableName, const QString& Database)
{
    return MasterHasObject(TableName, Database, "table");
}

bool TSQLite3Database::ViewExists(const QString& ViewName, const QString& Database)
{
    return MasterHasObject(ViewName, Database.trimmed(), "view");
}

QString TSQLite3Database::makeValidTableName(const QString& suggestedName, const QString& dbSchema,
                                             bool bAllowExistingName)
{
    // Checked first because TableExists returns false when the connection cannot be entered, and
    // NextFreeName would take that for a free name.
    if (CheckBusy()) return QString();
    const QString name = StdSQLite3Schema::CleanTableName(suggestedName);
    if (name.isEmpty() || bAllowExistingName) return name;
    // If Orders already exists in the schema, the next name tried is Orders2.
    return StdSQLite3Schema::NextFreeName(name, [&](const QString& n) { return TableExists(n, dbSchema); });
}

QString TSQLite3Database::QualifiedTableName(const QString& fullName)
{
    return StdSQLite3Schema::QualifiedTableName(fullName);
}
