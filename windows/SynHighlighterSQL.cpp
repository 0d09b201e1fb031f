/*
 * Splits SQL text line by line into tokens for colouring. Each call of Next reads one token at
 * Run, sets fTokenPos and fTokenID and moves Run past it; fRange remembers a block comment or
 * string that is still open, so that the next line can carry on with it. Words are looked up in a
 * hash table that InitializeKeywords rebuilds when the dialect or the table names change.
 * AttributeOf maps a token kind to its drawing attribute, and ApplySQLSynLayout sets colours,
 * dialect and table names in one go.
 */
#include "SynHighlighterSQL.h"

#include <stdexcept>

namespace {

// The SQLite dialect's word lists.
const QString SQLiteKW = QStringLiteral(
    "ABORT,ACTION,AFTER,ALL,ALTER,ANALYZE,AND,AS,ASC,ATTACH,AUTOINCREMENT,BEFORE,BEGIN,BETWEEN,BY,CASCADE,CASE,"
    "CAST,CHECK,COLLATE,COLUMN,COMMIT,CONFLICT,CONSTRAINT,CREATE,CROSS,CURRENT,CURRENT_DATE,CURRENT_TIME,"
    "CURRENT_TIMESTAMP,DATABASE,DEFAULT,DEFERRABLE,DEFERRED,DELETE,DESC,DETACH,DISTINCT,DO,DROP,EACH,ELSE,END,"
    "ESCAPE,EXCEPT,EXCLUSIVE,EXISTS,EXPLAIN,FAIL,FILTER,FOLLOWING,FOR,FOREIGN,FROM,FULL,GROUP,HAVING,IF,IGNORE,"
    "IMMEDIATE,IN,INDEX,INDEXED,INITIALLY,INNER,INSERT,INSTEAD,INTERSECT,INTO,IS,ISNULL,JOIN,KEY,LEFT,LIMIT,MATCH,"
    "NATURAL,NO,NOT,NOTHING,NOTNULL,NULL,OF,OFFSET,ON,OR,ORDER,OUTER,OVER,PARTITION,PLAN,PRAGMA,PRECEDING,PRIMARY,"
    "QUERY,RAISE,RANGE,RECURSIVE,REFERENCES,REGEXP,REINDEX,RELEASE,RENAME,REPLACE,RESTRICT,RIGHT,ROLLBACK,ROW,ROWS,"
    "SAVEPOINT,SELECT,SET,TABLE,TEMP,TEMPORARY,THEN,TO,TRANSACTION,TRIGGER,UNBOUNDED,UNION,UNIQUE,UPDATE,USING,"
    "WINDOW,WITH,WITHOUT ROWID,VACUUM,VALUES,VIEW,VIRTUAL,WHEN,WHERE");
// A word may stand in only one of the five lists, whatever its case: AddKeyword throws on a
// repeat, which would break off InitializeKeywords halfway.
const QString SQLiteTypes = QStringLiteral(
    "MEMORY,BIG,BIGINT,BLOB,BOOLEAN,CHARACTER,CLOB,DECIMAL,DOUBLE,FLOAT,INT,INT2,INT8,INTEGER,MEDIUMINT,NCHAR,"
    "NUMERIC,NVARCHAR,PRECISION,REAL,SMALLINT,TEXT,TIMESTAMP,TINYINT,UNSIGNED,VARCHAR,BINARY,NOCASE,RTRIM");
const QString SQLiteFunctions = QStringLiteral(
    "abs,avg,changes,char,coalesce,count,cume_dist,date,datetime,dense_rank,eval,first_value,glob,group_concat,hex,"
    "ifnull,instr,julianday,lag,last_insert_rowid,last_value,lead,length,like,likelihood,likely,load_extension,"
    "lower,ltrim,max,min,nullif,nth_value,ntile,percent_rank,printf,quote,random,randomblob,rank,round,row_number,"
    "soundex,sqlite_compileoption_get,sqlite_compileoption_used,sqlite_offset,sqlite_source_id,sqlite_version,"
    "strftime,substr,sum,time,total,total_changes,trim,typeof,unicode,unlikely,upper,zeroblob");
const QString SQLitePragmas = QStringLiteral(
    "application_id,auto_vacuum,automatic_index,busy_timeout,cache_size,cache_spill,case_sensitive_like,"
    "cell_size_check,checkpoint_fullfsync,collation_list,compile_options,count_changes,data_store_directory,"
    "data_version,database_list,default_cache_size,defer_foreign_keys,empty_result_callbacks,encoding,"
    "foreign_key_check,foreign_key_list,foreign_keys,freelist_count,full_column_names,fullfsync,"
    "ignore_check_constraints,incremental_vacuum,index_info,index_list,index_xinfo,integrity_check,journal_mode,"
    "journal_size_limit,legacy_file_format,locking_mode,max_page_count,mmap_size,page_count,page_size,"
    "parser_trace,quick_check,read_uncommitted,query_only,recursive_triggers,reverse_unordered_selects,"
    "schema_version,secure_delete,short_column_names,shrink_memory,soft_heap_limit,stats,synchronous,table_info,"
    "temp_store,temp_store_directory,user_version,vdbe_addoptrace,vdbe_debug,vdbe_listing,vdbe_trace,"
    "wal_autocheckpoint,wal_checkpoint,writable_schema");
const QString SQLiteOwnFunctions = QStringLiteral(
    "adler,arccos,arccosec,arccot,arcsec,arcsin,arctan,base64,base64dec,ceil,concat,concat_ws,cos,cosec,cot,"
    "cycletorad,datefmt,decode,degtorad,div,e,elt,encode,exp,floor,fract,gradtorad,hypot,inv,iscloseto,iszero,log,"
    "log10,log2,loge,lognxp1,maxfloat,md5,minfloat,pi,power,radtodeg,radtograd,radtocycle,remainder,sec,sha1,"
    "sha256,sign,sin,sqr,sqrt,similar,similarity,tan,titlecase,trunc");

const char16_t* const SQLiteSample = u"/* SQLite example source */\r\n"
                                     u"CREATE /*!32302 TEMPORARY */ TABLE t (a INT);\r\n"
                                     u"\r\n"
                                     u"CREATE TABLE sample (\r\n"
                                     u"        id INTEGER NOT NULL,\r\n"
                                     u"        \"first_name\" VARCHAR(30) DEFAULT '',\r\n"
                                     u"        \"age\" INT DEFAULT 20,\r\n"
                                     u"        PRIMARY KEY (id)\r\n"
                                     u");\r\n"
                                     u"SELECT strftime('%Y-%m-%d %H:%M:%S','1997-12-31 23:59:59',\r\n"
                                     u"        '001 hours'), 12;\r\n"
                                     u"\r\n"
                                     u"-- End of sample";

const QString SQLFilter = QStringLiteral("SQL Files (*.sql)|*.sql");

// Accepts ASCII letters, digits and the underscore only. A blank ends a word, so the list entry
// WITHOUT ROWID is stored as two keywords, WITHOUT and ROWID.
bool isIdent(QChar ch)
{
    const char16_t c = ch.unicode();
    return c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

} // namespace

TSynSQLSyn::TSynSQLSyn(QObject* AOwner) : TSynCustomHighlighter(AOwner)
{
    using A = TSynHighlighterAttributes;
    auto add = [this](const char* name, const char* display, int style) {
        TSynHighlighterAttributes* a = AddAttribute(QString::fromLatin1(name), QString::fromLatin1(display));
        a->SetStyle(style);
        return a;
    };
    fCommentAttri = add("Comment", "Comment", A::fsItalic);
    fConditionalCommentAttri = add("ConditionalComment", "Conditional Comment", A::fsItalic);
    fDataTypeAttri = add("DataType", "Data Type", A::fsBold);
    fDefaultPackageAttri = add("DefaultPackages", "Default Packages", A::fsBold);
    fDelimitedIdentifierAttri = add("DelimitedIdentifier", "Delimited Identifier", 0);
    fExceptionAttri = add("Exception", "Exception", A::fsItalic);
    fFunctionAttri = add("Function", "Function", A::fsBold);
    fIdentifierAttri = add("Identifier", "Identifier", 0);
    fKeyAttri = add("ReservedWord", "Reserved Word", A::fsBold);
    fNumberAttri = add("Number", "Number", 0);
    fPLSQLAttri = add("PLSQL-ReservedWord", "PL/SQL Reserved Word", A::fsBold);
    fSpaceAttri = add("Space", "Space", 0);
    fSQLPlusAttri = add("SQLPlus-Command", "SQL*Plus Command", A::fsBold);
    fStringAttri = add("String", "String", 0);
    fSymbolAttri = add("Symbol", "Symbol", 0);
    fTableNameAttri = add("TableName", "Table Name", 0);
    fVariableAttri = add("Variable", "Variable", 0);
    fDefaultFilter = SQLFilter;
    // Needed although no dialect or name has been set yet: until the chains are filled, IdentKind
    // takes every word for a plain identifier.
    InitializeKeywords();
}

TSynSQLSyn::~TSynSQLSyn() = default;

void TSynSQLSyn::Assign(const TSynCustomHighlighter& Source)
{
    TSynCustomHighlighter::Assign(Source);
    // Another kind of highlighter has no dialect, so from it only the base part is taken over.
    if (auto* sql = qobject_cast<const TSynSQLSyn*>(&Source)) SetSQLDialect(sql->fDialect);
}

TSynHighlighterAttributes* TSynSQLSyn::GetDefaultAttribute(int Index) const
{
    switch (Index) {
    case 0: return fCommentAttri;
    case 1: return fIdentifierAttri;
    case 2: return fKeyAttri;
    case 3: return fStringAttri;
    case 4: return fSpaceAttri;
    case 5: return fSymbolAttri;
    default: return nullptr;
    }
}

QString TSynSQLSyn::GetSampleSource() const
{
    return fDialect == sqlSQLite ? QString::fromUtf16(SQLiteSample) : QString();
}

bool TSynSQLSyn::IsFilterStored() const { return fDefaultFilter != SQLFilter; }

QString TSynSQLSyn::GetKeyWords(int TokenKind) const
{
    // Only the SQLite dialect, the one the program uses, carries word lists.
    if (fDialect != sqlSQLite) return QString();
    // Kinds without a list return an empty text, which lets InitializeKeywords ask for one kind
    // after another without knowing which have words.
    switch (TokenKind) {
    case tkKey: return SQLiteKW;
    case tkDatatype: return SQLiteTypes;
    case tkFunction: return SQLiteFunctions;
    case tkPLSQL: return SQLitePragmas;
    case tkSQLPlus: return SQLiteOwnFunctions;
    default: return QString();
    }
}

TSynHighlighterAttributes* TSynSQLSyn::AttributeOf(TtkTokenKind Kind) const
{
    switch (Kind) {
    case tkComment: return fCommentAttri;
    case tkDatatype: return fDataTypeAttri;
    case tkDefaultPackage: return fDefaultPackageAttri;
    case tkException: return fExceptionAttri;
    case tkFunction: return fFunctionAttri;
    case tkIdentifier:
    case tkUnknown: return fIdentifierAttri;
    case tkKey: return fKeyAttri;
    case tkNumber: return fNumberAttri;
    case tkSpace: return fSpaceAttri;
    case tkPLSQL: return fPLSQLAttri;
    case tkSQLPlus: return fSQLPlusAttri;
    case tkString: return fStringAttri;
    case tkSymbol: return fSymbolAttri;
    case tkTableName: return fTableNameAttri;
    case tkVariable: return fVariableAttri;
    case tkConditionalComment: return fConditionalCommentAttri;
    case tkDelimitedIdentifier: return fDelimitedIdentifierAttri;
    case tkNull: break;
    }
    // tkNull marks the end of a line and has nothing to draw, so callers must expect a null
    // pointer.
    return nullptr;
}

void TSynSQLSyn::SetTableNames(const TStringList& Value)
{
    // The word table holds upper-case copies of the names, so it has to be rebuilt for a change to
    // show.
    fTableNames.Assign(Value);
    InitializeKeywords();
}

void TSynSQLSyn::SetSQLDialect(TSQLDialect Value)
{
    if (Value == fDialect) return;
    fDialect = Value;
    InitializeKeywords();
}

// ---- the word table

unsigned TSynSQLSyn::HashKey(QStringView Word) const
{
    const bool msSQL = fDialect == sqlMSSQL7 || fDialect == sqlMSSQL2K;
    // Both letter cases get the same value, so text as typed reaches the chain of the upper-case
    // word.
    unsigned key = 0;
    for (QChar ch : Word) {
        const char16_t c = ch.unicode();
        unsigned v = 0;
        if (c == u'_')
            v = 1;
        else if (c >= u'A' && c <= u'Z')
            v = c - u'A' + 2;
        else if (c >= u'a' && c <= u'z')
            v = c - u'a' + 2;
        else if (c == u'@' && msSQL)
            v = 24;
        key = key * 2 + v;
    }
    // Only the low eight bits are kept: the index stays within 0 to 255, wraparound of key does no
    // harm, and only a word's last eight characters count.
    return key & 0xFF;
}

bool TSynSQLSyn::HasKeyword(const QString& Upper) const
{
    for (const TKeyword& k : fKeywords[HashKey(Upper)])
        if (k.Text.size() == Upper.size() && SameTextASCII(k.Text, Upper)) return true;
    return false;
}

void TSynSQLSyn::AddKeyword(const QString& Upper, TtkTokenKind Kind)
{
    // Two entries for one word would make its kind depend on their order in the chain.
    if (HasKeyword(Upper))
        throw std::logic_error(QStringLiteral("Keyword \"%1\" already in list").arg(Upper).toStdString());
    std::vector<TKeyword>& chain = fKeywords[HashKey(Upper)];
    auto at = chain.begin();
    while (at != chain.end() && at->Text.size() <= Upper.size()) ++at; // shorter words first
    // The word goes behind those of the same or smaller length; IdentKind relies on this order to
    // stop early.
    chain.insert(at, TKeyword{Upper, Kind});
}

void TSynSQLSyn::InitializeKeywords()
{
    // Without clearing, the next rebuild would meet the old words and AddKeyword would throw.
    for (auto& chain : fKeywords) chain.clear();
    // Relies on the kinds from tkComment to tkConditionalComment being consecutive numbers; a kind
    // with a word list outside that span would not be loaded.
    for (int kind = tkComment; kind <= tkConditionalComment; ++kind) {
        const QString list = GetKeyWords(kind);
        for (int i = 0; i < list.size();) {
            if (!isIdent(list[i])) {
                ++i;
                continue;
            }
            int j = i;
            while (j < list.size() && isIdent(list[j])) ++j;
            // Each run of identifier characters is one word, so commas and blanks serve equally as
            // separators.
            AddKeyword(UpperCaseASCII(list.mid(i, j - i)), TtkTokenKind(kind));
            i = j;
        }
    }
    // Table names come last, so a name equal to a listed word keeps that word's kind, and a name
    // given twice is entered once.
    for (int i = 0; i < fTableNames.Count(); ++i) {
        const QString name = UpperCaseASCII(fTableNames[i]);
        if (!name.isEmpty() && !HasKeyword(name)) AddKeyword(name, tkTableName);
    }
    DefHighlightChange();
}

TtkTokenKind TSynSQLSyn::IdentKind(QStringView Word) const
{
    // Only the leading identifier run of Word is looked up, so callers can pass the whole rest of
    // the line.
    qsizetype len = 0;
    while (len < Word.size() && isIdent(Word[len])) ++len;
    const QStringView run = Word.first(len);
    for (const TKeyword& k : fKeywords[HashKey(run)]) {
        // The chain is sorted by length, so nothing further on can match. For an empty run this
        // ends the search at the first entry.
        if (k.Text.size() > len) break;
        if (k.Text.size() == len && SameTextASCII(QStringView(k.Text), run)) return k.Kind;
    }
    return tkIdentifier;
}

bool TSynSQLSyn::IsKeyword(const QString& AKeyword)
{
    // Table names, the program's own functions (tkSQLPlus) and plain identifiers answer false.
    switch (IdentKind(AKeyword)) {
    case tkDatatype:
    case tkDefaultPackage:
    case tkException:
    case tkFunction:
    case tkKey:
    case tkPLSQL: return true;
    default: return false;
    }
}

// ---- scanning

bool TSynSQLSyn::AtLineEnd(int i) const
{
    // A null character, CR or LF inside the text ends the line just as its real end does.
    const QChar c = At(i);
    return i >= fLine.size() || c == u'\0' || c == u'\n' || c == u'\r';
}

int TSynSQLSyn::IdentRunLength(int From) const
{
    int i = From;
    while (i < fLine.size() && isIdent(fLine[i])) ++i;
    return i - From;
}

void TSynSQLSyn::SpaceProc()
{
    fTokenID = tkSpace;
    // Moves at least once, since Next has already seen the blank; tabs and other control
    // characters count as blanks.
    do ++Run;
    while (!AtLineEnd(Run) && At(Run).unicode() <= 32);
}

void TSynSQLSyn::CommentProc()
{
    // carries on a block comment; "*/" ends it
    fTokenID = fRange == rsConditionalComment ? tkConditionalComment : tkComment;
    // Stops at the line end with fRange unchanged, so that Next resumes the comment on the
    // following line.
    while (!AtLineEnd(Run)) {
        if (At(Run) == u'*' && At(Run + 1) == u'/') {
            fRange = rsUnknown;
            Run += 2;
            return;
        }
        ++Run;
    }
}

// Run stands behind the opening quote, or at the start of a line that carries on a string. A
// doubled quote needs no case of its own: 'it''s' comes out as two string tokens side by side.
void TSynSQLSyn::StringProc()
{
    // up to the next quote on the line, inclusive; else the string carries on
    fTokenID = tkString;
    while (!AtLineEnd(Run)) {
        if (At(Run) == u'\'') {
            ++Run;
            fRange = rsUnknown;
            return;
        }
        ++Run;
    }
    fRange = rsString;
}

// Works within one line: fRange isn't touched, so an unclosed name ends with the line.
void TSynSQLSyn::DelimitedProc(QChar Closer)
{
    ++Run;
    while (!AtLineEnd(Run)) {
        if (At(Run) == Closer) {
            if (At(Run + 1) == Closer) { // a doubled closer belongs to the name
                Run += 2;
                continue;
            }
            ++Run;
            break;
        }
        ++Run;
    }
    // Looks up the word right behind the opener, so "main" in double quotes gets the table name
    // kind when main is among the table names; an unknown word gives the delimited kind.
    const TtkTokenKind k = IdentKind(QStringView(fLine).sliced(fTokenPos + 1));
    fTokenID = k == tkIdentifier ? tkDelimitedIdentifier : k;
}

void TSynSQLSyn::NumberProc()
{
    fTokenID = tkNumber;
    ++Run;
    for (;;) {
        const QChar c = At(Run);
        // Two dots end the number, so 1..5 gives 1, two dots as symbols, and 5.
        if (c == u'.' && At(Run + 1) == u'.') break;
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-')) break;
        ++Run;
    }
}

void TSynSQLSyn::VariableProc()
{
    fTokenID = tkVariable;
    // Passes the colon or at sign; with no identifier behind it, that sign alone is the token.
    ++Run;
    Run += IdentRunLength(Run);
}

void TSynSQLSyn::Next()
{
    fTokenPos = Run;
    const QChar c = At(Run);
    // The line end is tested before the open range: CommentProc would not move Run there, and the
    // end token would never come, for instance on an empty line inside a comment.
    const bool lineEnd = Run >= fLine.size() || c == u'\0' || c == u'\n' || c == u'\r';
    if (!lineEnd && (fRange == rsComment || fRange == rsConditionalComment)) {
        CommentProc();
        return;
    }
    if (!lineEnd && fRange == rsString) {
        StringProc();
        return;
    }
    const QChar n = At(Run + 1);
    switch (c.unicode()) {
    case 0:
        fTokenID = tkNull;
        ++Run;
        return;
    case u'\r':
        fTokenID = tkSpace;
        Run += n == u'\n' ? 2 : 1;
        return;
    case u'\n':
        fTokenID = tkSpace;
        ++Run;
        return;
    case u'!':
    case u'%':
    case u'*':
    case u'^': SymbolProc(n == u'=' ? 2 : 1); return;
    case u'&':
    case u'+':
    case u'|': SymbolProc(n == u'=' || n == c ? 2 : 1); return;
    case u'=':
    case u'>': SymbolProc(n == u'=' || n == u'>' ? 2 : 1); return;
    case u'<':
        if (n == u'=')
            SymbolProc(2);
        else if (n == u'<')
            SymbolProc(At(Run + 2) == u'=' ? 3 : 2);
        else
            SymbolProc(1);
        return;
    case u'(':
    case u')':
    case u',':
    case u'.':
    case u';':
    case u'?':
    case u']':
    case u'{':
    case u'}':
    case u'~': SymbolProc(1); return;
    case u'-':
        if (n == u'-') {
            // fRange is left alone, so this comment ends with its line.
            fTokenID = tkComment;
            while (!AtLineEnd(Run)) ++Run;
        } else {
            SymbolProc(1);
        }
        return;
    case u'/':
        if (n == u'*') {
            fRange = fDialect == sqlMySQL && At(Run + 2) == u'!' ? rsConditionalComment : rsComment;
            Run += 2; // the close is looked for after the opening star
            CommentProc();
            return;
        }
        SymbolProc(n == u'=' ? 2 : 1);
        return;
    case u'\'':
        ++Run;
        StringProc();
        return;
    case u'"': DelimitedProc(u'"'); return;
    case u'[': DelimitedProc(u']'); return;
    case u'`': DelimitedProc(u'`'); return;
    case u':':
    case u'@': VariableProc(); return;
    default: break;
    }
    // Digits are tested before isIdent, which accepts them too: 2nd gives the number 2 and the
    // word nd.
    const char16_t u = c.unicode();
    if (u <= 32) {
        SpaceProc();
    } else if (u >= u'0' && u <= u'9') {
        NumberProc();
    } else if (isIdent(c)) {
        fTokenID = IdentKind(QStringView(fLine).sliced(Run));
        Run += IdentRunLength(Run);
    } else {
        fTokenID = tkUnknown; // "#", "$", the backslash, anything above "~"
        ++Run;
    }
}

// ---- the window layouts' settings

void ApplySQLSynLayout(TSynSQLSyn& Syn, bool LanguageSupport)
{
    using A = TSynHighlighterAttributes;
    // The values carry blue in the high byte and red in the low one: maroon is 0x000080, navy
    // 0x800000.
    constexpr int olive = 0x008080, maroon = 0x000080, fuchsia = 0xFF00FF, navy = 0x800000, purple = 0x800080,
                  yellow = 0x00FFFF, green = 0x008000, lime = 0x00FF00, black = 0x000000;
    {
        // Holds back Syn's signals while the settings change, so that listeners don't react to
        // half-applied colours. The scope has to end before Changed is emitted below, or that
        // signal would be swallowed too.
        const QSignalBlocker quiet(&Syn);
        Syn.CommentAttri()->SetForeground(olive);
        Syn.DataTypeAttri()->SetForeground(maroon);
        Syn.DelimitedIdentifierAttri()->SetForeground(LanguageSupport ? 0xEA7500 : 0xFF9B37);
        Syn.DelimitedIdentifierAttri()->SetStyle(A::fsBold);
        Syn.ExceptionAttri()->SetForeground(fuchsia);
        Syn.FunctionAttri()->SetForeground(0x0958FF);
        Syn.IdentifierAttri()->SetForeground(LanguageSupport ? 0xFFC082 : 0xFF9B37);
        Syn.KeyAttri()->SetForeground(navy);
        Syn.KeyAttri()->SetStyle(0);
        Syn.NumberAttri()->SetForeground(purple);
        Syn.NumberAttri()->SetBackground(0xFFDFFF);
        Syn.NumberAttri()->SetStyle(A::fsBold);
        Syn.PLSQLAttri()->SetForeground(0xFF0080);
        Syn.PLSQLAttri()->SetBackground(0xEEEAEA);
        Syn.SQLPlusAttri()->SetBackground(yellow);
        Syn.StringAttri()->SetForeground(green);
        Syn.StringAttri()->SetBackground(0xE6FFE6);
        Syn.StringAttri()->SetStyle(A::fsBold);
        Syn.SymbolAttri()->SetForeground(0x003FBF);
        Syn.SymbolAttri()->SetStyle(A::fsBold);
        Syn.TableNameAttri()->SetForeground(black);
        Syn.TableNameAttri()->SetBackground(0xFFFFBB);
        Syn.VariableAttri()->SetForeground(lime);
        Syn.SetSQLDialect(sqlSQLite);
        TStringList names;
        names.Add(QStringLiteral("main"));
        names.Add(QStringLiteral("sub1"));
        names.Add(QStringLiteral("sub2"));
        // Makes main, sub1 and sub2 come out in the table name colours wherever they stand as
        // words.
        Syn.SetTableNames(names);
    }
    emit Syn.Changed();
}
