// The built-in completion words: operators, keywords, SQLite's functions, the program's own
// functions, two others, the pragmas and the types.
#include "KvdSQLWords.h"

#include <cfloat>
#include <cmath>

namespace {

// One completion word as four pointers to string literals, in the order the fields take in a word
// line. AppendWords turns a row into that line, and FillSQLWordLists later parses it back into
// code, word, parameters and description. Swapping two fields would still compile, as all four
// have the same type.
struct BuiltInWord {
    // SQLWordKind upper-cases the code and compares its first three characters, so "keyw" counts
    // as KEY and "oper" as OPE. A mistyped code isn't reported: the word simply becomes
    // swkUnknown, with the grey colour and an empty category.
    const char* Code;
    const char* Word;
    const char* Params;
    // Goes into the item text unchanged, so pop-up commands such as \column{} work inside it. An
    // empty string asks AppendWords for a text from ComputedDescr.
    const char* Descr;
};

// The operators and the smaller clause words. They are shown as spelled here but inserted in upper
// case, so "Between" puts BETWEEN into the editor. A word may also stand in another table:
// "Replace" is here as a conflict action, among the keywords as a statement and among the
// functions as replace(). FillSQLWordLists drops duplicates only from the table names, so all
// three reach the pop-up, each with its own category and colour.
const BuiltInWord kOperators[] = {
    {"oper", "And", "", "Logical AND of two conditions"},
    {"oper", "As", "", "Alias for a column, table or sub-query"},
    {"oper", "Asc", "", "Ascending sort order"},
    {"oper", "Autoincrement", "", "Rowid never re-used (INTEGER PRIMARY KEY only)"},
    {"oper", "Before", "", "Trigger fires before the change"},
    {"oper", "Between", "", "x BETWEEN a AND b - a <= x <= b"},
    {"oper", "By", "", "Used in ORDER BY and GROUP BY"},
    {"oper", "Cascade", "", "Foreign key action - carry the change to child rows"},
    {"oper", "Check", "", "Check constraint - CHECK (expression)"},
    {"oper", "Collate", "", "Collation for a column or comparison"},
    {"oper", "Conflict", "", "ON CONFLICT clause"},
    {"oper", "Abort", "", "Conflict resolution - abort the statement"},
    {"oper", "Rollback", "", "Conflict resolution - roll back the transaction"},
    {"oper", "Fail", "", "Conflict resolution - fail, keep prior changes"},
    {"oper", "Ignore", "", "Conflict resolution - skip the row"},
    {"oper", "Replace", "", "Conflict resolution - replace the existing row"},
    {"oper", "Cross", "", "CROSS JOIN - no reordering by the planner"},
    {"oper", "Default", "", "Default value of a column"},
    {"oper", "Deferrable", "", "Foreign key checks may be deferred"},
    {"oper", "Deferred", "", "Deferred transaction or constraint"},
    {"oper", "Desc", "", "Descending sort order"},
    {"oper", "Distinct", "", "Only distinct result rows"},
    {"oper", "Each", "", "FOR EACH ROW (triggers)"},
    {"oper", "Else", "", "CASE ... ELSE result"},
    {"oper", "Escape", "", "Escape character of LIKE"},
    {"oper", "Exists", "", "True when the sub-query returns rows"},
    {"oper", "For", "", "FOR EACH ROW (triggers)"},
    {"oper", "Foreign", "", "FOREIGN KEY constraint"},
    {"oper", "From", "", "Source tables of a query"},
    {"oper", "Group", "", "GROUP BY - aggregate rows"},
    {"oper", "Having", "", "Filter of grouped rows"},
    {"oper", "Immediate", "", "Immediate transaction - write lock at once"},
    {"oper", "In", "", "x IN (list or sub-query)"},
    {"oper", "Indexed", "", "INDEXED BY - force an index"},
    {"oper", "Initially", "", "INITIALLY DEFERRED or IMMEDIATE"},
    {"oper", "Inner", "", "INNER JOIN"},
    {"oper", "Instead", "", "INSTEAD OF trigger (views)"},
    {"oper", "Intersect", "", "Rows found in both queries"},
    {"oper", "Into", "", "INSERT INTO"},
    {"oper", "Key", "", "PRIMARY KEY or FOREIGN KEY"},
    {"oper", "Left", "", "LEFT OUTER JOIN"},
    {"oper", "Limit", "", "Most rows returned - LIMIT n [OFFSET m]"},
    {"oper", "Match", "", "MATCH operator (full-text search)"},
    {"oper", "No", "", "NO ACTION (foreign keys)"},
    {"oper", "Not", "", "Logical negation"},
    {"oper", "Of", "", "UPDATE OF columns (triggers)"},
    {"oper", "Offset", "", "Rows skipped before the first one returned"},
    {"oper", "On", "", "Join condition or trigger table"},
    {"oper", "Or", "", "Logical OR of two conditions"},
    {"oper", "Order", "", "ORDER BY - sort the result"},
    {"oper", "Outer", "", "OUTER JOIN"},
    {"oper", "References", "", "Foreign key parent table"},
    {"oper", "Regexp", "", "REGEXP operator (user function regexp)"},
    {"oper", "Restrict", "", "Foreign key action - refuse the change"},
    {"oper", "Right", "", "RIGHT OUTER JOIN"},
    {"oper", "Row", "", "FOR EACH ROW (triggers)"},
    {"oper", "Set", "", "UPDATE ... SET column = value"},
    {"oper", "Then", "", "CASE WHEN ... THEN result"},
    {"oper", "To", "", "RENAME TO"},
    {"oper", "Union", "", "Rows of both queries, duplicates removed (ALL keeps them)"},
    {"oper", "Unique", "", "Unique constraint or index"},
    {"oper", "Where", "", "Row filter"},
    {"oper", "When", "", "CASE WHEN or trigger condition"},
    {"oper", "Action", "", "NO ACTION (foreign keys)"},
    {"oper", "Add", "", "ALTER TABLE ... ADD COLUMN"},
    {"oper", "After", "", "Trigger fires after the change"},
    {"oper", "All", "", "All rows (UNION ALL, SELECT ALL)"},
};

// The descriptions have two parts, split by \column{}: a short title and a syntax sample. ItemText
// adds two column breaks for a keyword and three for a function, table or column, so the break
// inside the description brings the sample into the same last column as their descriptions. A new
// keyword without it would show its text one column further left. "Without RowID" is a single
// entry of two words and is inserted as WITHOUT ROWID.
const BuiltInWord kKeywords[] = {
    {"keyw", "Alter", "", "Alter Table \\column{}ALTER TABLE <table> RENAME TO <new name>"},
    {"keyw", "Analyze", "", "Gather statistics \\column{}ANALYZE [schema or table]"},
    {"keyw", "Attach", "", "Attach Database \\column{}ATTACH DATABASE 'file' AS <name>"},
    {"keyw", "Begin", "", "Start Transaction \\column{}BEGIN [DEFERRED | IMMEDIATE | EXCLUSIVE]"},
    {"keyw", "Case", "", "Case expression \\column{}CASE x WHEN v THEN r ELSE e END"},
    {"keyw", "Cast", "", "Type conversion \\column{}CAST(x AS type)"},
    {"keyw", "Column", "", "Column \\column{}ALTER TABLE <table> ADD COLUMN <def>"},
    {"keyw", "Commit", "", "Commit Transaction \\column{}COMMIT"},
    {"keyw", "Constraint", "", "Named constraint \\column{}CONSTRAINT <name> ..."},
    {"keyw", "Create", "", "Create Object \\column{}CREATE TABLE | INDEX | VIEW | TRIGGER"},
    {"keyw", "CURRENT_DATE", "", "Current date \\column{}YYYY-MM-DD (UTC)"},
    {"keyw", "CURRENT_TIME", "", "Current time \\column{}HH:MM:SS (UTC)"},
    {"keyw", "CURRENT_TIMESTAMP", "", "Current date and time \\column{}YYYY-MM-DD HH:MM:SS (UTC)"},
    {"keyw", "Database", "", "Database \\column{}ATTACH DATABASE 'file' AS <name>"},
    {"keyw", "Delete", "", "Delete Rows \\column{}DELETE FROM <table> where c1 = v1"},
    {"keyw", "Detach", "", "Detach Database \\column{}DETACH DATABASE <name>"},
    {"keyw", "Drop", "", "Drop Object \\column{}DROP TABLE | INDEX | VIEW | TRIGGER <name>"},
    {"keyw", "End", "", "End of Case or Transaction \\column{}END [TRANSACTION]"},
    {"keyw", "Except", "", "Compound query \\column{}rows of the first query not in the second"},
    {"keyw", "Exclusive", "", "Exclusive Transaction \\column{}BEGIN EXCLUSIVE"},
    {"keyw", "Explain", "", "Explain Query \\column{}EXPLAIN [QUERY PLAN] <statement>"},
    {"keyw", "Full", "", "Full outer join \\column{}FULL OUTER JOIN"},
    {"keyw", "If", "", "Existence test \\column{}IF [NOT] EXISTS"},
    {"keyw", "Index", "", "Index \\column{}CREATE INDEX <name> ON <table> (c1)"},
    {"keyw", "Insert", "", "Insert Rows \\column{}INSERT INTO <table> (c1, c2) VALUES (v1, v2)"},
    {"keyw", "Is", "", "Equality that treats NULLs alike \\column{}x IS [NOT] y"},
    {"keyw", "IsNull", "", "NULL test \\column{}x ISNULL"},
    {"keyw", "Join", "", "Join tables \\column{}t1 JOIN t2 ON t1.c1 = t2.c1"},
    {"keyw", "Natural", "", "Natural join \\column{}joins on the columns of the same name"},
    {"keyw", "NotNull", "", "Not-NULL test \\column{}x NOTNULL"},
    {"keyw", "Plan", "", "Query plan \\column{}EXPLAIN QUERY PLAN <statement>"},
    {"keyw", "Pragma", "", "Pragma \\column{}PRAGMA <name> [= value]"},
    {"keyw", "Primary", "", "Primary key \\column{}PRIMARY KEY (c1)"},
    {"keyw", "Query", "", "Query plan \\column{}EXPLAIN QUERY PLAN <statement>"},
    {"keyw", "Raise", "", "Raise in a trigger \\column{}RAISE(ABORT, 'message')"},
    {"keyw", "Recursive", "", "Recursive CTE \\column{}WITH RECURSIVE c(x) AS (...)"},
    {"keyw", "ReIndex", "", "Rebuild indexes \\column{}REINDEX [name]"},
    {"keyw", "Release", "", "Release Savepoint \\column{}RELEASE [SAVEPOINT] <name>"},
    {"keyw", "Rename", "", "Rename \\column{}ALTER TABLE <table> RENAME TO <new name>"},
    {"keyw", "Replace", "", "Replace Rows \\column{}REPLACE INTO <table> (c1) VALUES (v1)"},
    {"keyw", "SavePoint", "", "Savepoint \\column{}SAVEPOINT <name>"},
    {"keyw", "Select", "", "Select Query \\column{}Select * from <table> where c1 = v1"},
    {"keyw", "Table", "", "Table \\column{}CREATE TABLE <name> (c1, c2)"},
    {"keyw", "Temp", "", "Temporary object \\column{}CREATE TEMP TABLE <name> ..."},
    {"keyw", "Temporary", "", "Temporary object \\column{}CREATE TEMPORARY TABLE <name> ..."},
    {"keyw", "Transaction", "", "Transaction \\column{}BEGIN TRANSACTION"},
    {"keyw", "Trigger", "", "Trigger \\column{}CREATE TRIGGER <name> AFTER INSERT ON <table> BEGIN ... END"},
    {"keyw", "Update", "", "Update Rows \\column{}UPDATE <table> SET c1 = v1 where c2 = v2"},
    {"keyw", "Using", "", "Join columns \\column{}t1 JOIN t2 USING (c1)"},
    {"keyw", "With", "", "Common table expression \\column{}WITH c(x) AS (SELECT ...) SELECT ..."},
    {"keyw", "Without RowID", "", "Table without rowid \\column{}CREATE TABLE ... ) WITHOUT ROWID"},
    {"keyw", "Vacuum", "", "Rebuild the database file \\column{}VACUUM [schema] [INTO 'file']"},
    {"keyw", "Values", "", "Row values \\column{}VALUES (v1, v2)"},
    {"keyw", "View", "", "View \\column{}CREATE VIEW <name> AS SELECT ..."},
    {"keyw", "Virtual", "", "Virtual table \\column{}CREATE VIRTUAL TABLE <name> USING <module>"},
};

// Functions are inserted as the bare name, without parentheses or a trailing blank, so that the
// user can type "(" straight after it; the parameters are only displayed. min and max have two
// rows each, one for the form with several arguments and one for the aggregate, and both appear in
// the pop-up. Square brackets in the parameters mark optional arguments, and the descriptions use
// the same brackets for what those arguments change.
const BuiltInWord kFunctions[] = {
    {"func", "changes", "()", "Rows changed by the last statement"},
    {"func", "total_changes", "()", "Rows changed since the connection opened"},
    {"func", "last_insert_rowid", "()", "Rowid of the last inserted row"},
    {"func", "char", "(c1,c2,...,cn)", "Text of the given Unicode code points"},
    {"func", "eval", "(x[,y])", "Runs the SQL x, results joined by y"},
    {"func", "hex", "(x)", "Hexadecimal text of x"},
    {"func", "unicode", "(s)", "Code point of the first character of s"},
    {"func", "coalesce", "(x,y,...)", "First argument that is not NULL"},
    {"func", "ifnull", "(x,y)", "x, or y when x is NULL"},
    {"func", "nullif", "(x,y)", "NULL when x = y, else x"},
    {"func", "glob", "(x,y)", "y GLOB x (case-sensitive, * and ?)"},
    {"func", "like", "(x,y[,z])", "y LIKE x [ESCAPE z]"},
    {"func", "lower", "(s)", "s in lower case"},
    {"func", "upper", "(s)", "s in upper case"},
    {"func", "instr", "(s,f)", "Position of f in s (1 based, 0 when missing)"},
    {"func", "substr", "(s,i[,n])", "Returns all [or n] characters from s starting at i"},
    {"func", "replace", "(s,f,r)", "s with every f replaced by r"},
    {"func", "length", "(c)", "Characters of a text, bytes of a blob"},
    {"func", "likelihood", "(a,p)", "a, with the planner told its probability p"},
    {"func", "likely", "(a)", "a, with the planner told it is usually true"},
    {"func", "unlikely", "(a)", "a, with the planner told it is usually false"},
    {"func", "load_extension", "(f[,e])", "Loads the extension f [entry point e]"},
    {"func", "ltrim", "(x[,y])", "x without leading blanks [or characters of y]"},
    {"func", "rtrim", "(x[,y])", "x without trailing blanks [or characters of y]"},
    {"func", "trim", "(x[,y])", "x without blanks [or characters of y] at both ends"},
    {"func", "quote", "(s)", "s as an SQL literal"},
    {"func", "abs", "(x)", "Absolute value of x"},
    {"func", "min", "(x1,x2,...,xn)", "Smallest of the arguments"},
    {"func", "max", "(x1,x2,...,xn)", "Largest of the arguments"},
    {"func", "round", "(x[,n])", "x rounded to n decimals (0 by default)"},
    {"func", "random", "()", "Pseudo-random 64-bit integer"},
    {"func", "randomblob", "(n)", "Blob of n random bytes"},
    {"func", "zeroblob", "(n)", "Blob of n zero bytes"},
    {"func", "soundex", "(s)", "Soundex code of s"},
    {"func", "sqlite_compileoption_get", "(n)", "The n-th compile option"},
    {"func", "sqlite_compileoption_used", "(s)", "1 when the compile option s was used"},
    {"func", "sqlite_source_id", "()", "Source id of the SQLite library"},
    {"func", "sqlite_version", "()", "Version of the SQLite library"},
    {"func", "typeof", "(v)", "Storage class of v: null, integer, real, text or blob"},
    {"func", "unlikely", "(a)", "Same as likelihood(a, 0.0625)"},
    {"func", "avg", "(c)", "Aggregate - average of the non-NULL values"},
    {"func", "count", "([c])", "Aggregate - number of rows [non-NULL values of c]"},
    {"func", "group_concat", "(col[,separator])", "Aggregate - values joined by the separator"},
    {"func", "max", "(c)", "Aggregate - largest value"},
    {"func", "min", "(c)", "Aggregate - smallest value"},
    {"func", "sum", "(c)", "Aggregate - sum (NULL for no rows)"},
    {"func", "total", "(c)", "Aggregate - sum as a float (0.0 for no rows)"},
    {"func", "date", "(time, mod, mod,...)", "Date as YYYY-MM-DD"},
    {"func", "time", "(time, mod, mod,...)", "Time as HH:MM:SS"},
    {"func", "datetime", "(time, mod, mod,...)", "Date and time as YYYY-MM-DD HH:MM:SS"},
    {"func", "julianday", "(time, mod, mod,...)", "Julian day number"},
    {"func", "strftime", "(format, time, mod, mod,...)", "Date and time formatted"},
    {"func", "printf", "(format, v1, v2,...)", "Values formatted as by C printf"},
};

// These have a kind of their own, swkExtFunction, which gives them the category "extended", a
// darker shade of the function colour and a trailing blank after the inserted name. The rows pi,
// e, minfloat and maxfloat leave the description empty because ComputedDescr builds it from the C
// constants. Any other row needs a description here, as ComputedDescr knows just these four words.
const BuiltInWord kExtFunctions[] = {
    {"xfnc", "adler", "(s [, a])", "Adler-32 checksum of s [continuing a]"},
    {"xfnc", "base64", "(s)", "s encoded as Base64"},
    {"xfnc", "base64dec", "(s)", "Base64 text s decoded"},
    {"xfnc", "concat", "(p1 [, p2, ...])", "The arguments joined"},
    {"xfnc", "concat_ws", "(s, p1 [, p2, ...])", "The arguments joined by s"},
    {"xfnc", "datefmt", "(d, f)", "Date d formatted by f"},
    {"xfnc", "decode", "(s [, p])", "Envelope s decoded [with password p]"},
    {"xfnc", "encode", "(s [, p])", "s encoded as an envelope [with password p]"},
    {"xfnc", "elt", "(i, p1 [, p2, ...])", "The i-th of the following arguments"},
    {"xfnc", "if", "(b, x, y)", "x when b is true, else y"},
    {"xfnc", "md5", "(s)", "MD5 digest of s"},
    {"xfnc", "sha1", "(s)", "SHA-1 digest of s"},
    {"xfnc", "sha256", "(s)", "SHA-256 digest of s"},
    {"xfnc", "titlecase", "(s1 [, s2, ...])", "Words with capital initials"},
    {"xfnc", "similarity", "(s,v)", "Similarity of s and v (0 to 1)"},
    {"xfnc", "similar", "(s,v,r)", "1 when s and v are at least r similar"},
    {"xfnc", "pi", "()", ""},
    {"xfnc", "e", "()", ""},
    {"xfnc", "minfloat", "()", ""},
    {"xfnc", "maxfloat", "()", ""},
    {"xfnc", "sqr", "(x)", "Square of x"},
    {"xfnc", "sqrt", "(x)", "Square root of x"},
    {"xfnc", "degtorad", "(x)", "Degrees to radians"},
    {"xfnc", "radtodeg", "(x)", "Radians to degrees"},
    {"xfnc", "gradtorad", "(x)", "Grads to radians"},
    {"xfnc", "radtograd", "(x)", "Radians to grads"},
    {"xfnc", "radtocycle", "(x)", "Radians to cycles"},
    {"xfnc", "cycletorad", "(x)", "Cycles to radians"},
    {"xfnc", "loge", "(x)", "Natural logarithm of x"},
    {"xfnc", "lognxp1", "(x)", "Natural logarithm of x + 1"},
    {"xfnc", "log10", "(x)", "Logarithm of x to base 10"},
    {"xfnc", "log2", "(x)", "Logarithm of x to base 2"},
    {"xfnc", "sin", "(r)", "Sine of r radians"},
    {"xfnc", "cos", "(r)", "Cosine of r radians"},
    {"xfnc", "tan", "(r)", "Tangent of r radians"},
    {"xfnc", "cot", "(r)", "Cotangent of r radians"},
    {"xfnc", "sec", "(r)", "Secant of r radians"},
    {"xfnc", "cosec", "(r)", "Cosecant of r radians"},
    {"xfnc", "ceil", "(x)", "Smallest integer not below x"},
    {"xfnc", "floor", "(x)", "Largest integer not above x"},
    {"xfnc", "inv", "(x)", "1 / x"},
    {"xfnc", "sign", "(x)", "-1, 0 or 1 by the sign of x"},
    {"xfnc", "arcsin", "(s)", "Inverse sine"},
    {"xfnc", "arccos", "(cs)", "Inverse cosine"},
    {"xfnc", "arctan", "(t)", "Inverse tangent"},
    {"xfnc", "arccot", "(ct)", "Inverse cotangent"},
    {"xfnc", "arcsec", "(s)", "Inverse secant"},
    {"xfnc", "arccosec", "(cs)", "Inverse cosecant"},
    {"xfnc", "fract", "(x)", "Fractional part of x"},
    {"xfnc", "trunc", "(x [, d])", "x cut to d decimals (0 by default)"},
    {"xfnc", "exp", "(x)", "e to the power x"},
    {"xfnc", "div", "(x,y)", "Integer quotient of x / y"},
    {"xfnc", "remainder", "(x,y)", "Remainder of x / y"},
    {"xfnc", "hypot", "(x,y)", "sqrt(x*x + y*y)"},
    {"xfnc", "log", "(x,y)", "Logarithm of y to base x"},
    {"xfnc", "power", "(x,y)", "x to the power y"},
    {"xfnc", "iszero", "(z,e)", "1 when z is within e of zero"},
    {"xfnc", "iscloseto", "(v,c,e)", "1 when v is within e of c"},
};

// The code "unkn" matches no entry of SQLWordKind, which gives swkUnknown on purpose of the
// mapping: an empty category and the default grey. The upper-casing on insertion leaves both words
// as they are. The quotes in the first description are doubled by Field, so that the line holds
// ""ALL columns"" and the parser can restore the single ones.
const BuiltInWord kOthers[] = {
    {"unkn", "*", "", "Asterisk or alias for \"ALL columns\""},
    {"unkn", "NULL", "", "Null-value, Null-type or Null-result"},
};

// The parameter letters are placeholders that SQLWordInsertText rewrites. "= b" inserts as "= 1",
// so foreign_keys gives "foreign_keys = 1"; "= ms" gives "= 1000"; "= u" gives "= "UTF-8""; "=
// id", "= n", "= m" and "= v" leave "= " for the user to complete. With a "(" in the parameters,
// as in "(t)", only the name is inserted. The rewriting works on letters, not whole words, so a
// literal value can't be written here: "= on" would lose its n.
const BuiltInWord kPragmas[] = {
    {"prag", "application_id", "= id", "Application id in the file header"},
    {"prag", "auto_vacuum", "= b", "Auto-vacuum mode - 0 NONE, 1 FULL, 2 INCREMENTAL"},
    {"prag", "automatic_index", "= b", "Automatic indexes on or off"},
    {"prag", "busy_timeout", "= ms", "Busy timeout in milliseconds"},
    {"prag", "cache_size", "= n", "Pages (or -KiB) of the page cache"},
    {"prag", "cache_spill", "= b", "Spill dirty pages before commit"},
    {"prag", "case_sensitive_like", "= b", "LIKE compares case-sensitively"},
    {"prag", "cell_size_check", "= b", "Extra checks of cell sizes"},
    {"prag", "checkpoint_fullfsync", "= b", "Full fsync at checkpoints"},
    {"prag", "collation_list", "", "The defined collations"},
    {"prag", "compile_options", "", "The compile options of the library"},
    {"prag", "data_version", "", "Changes when another connection commits"},
    {"prag", "database_list", "", "The attached databases"},
    {"prag", "defer_foreign_keys", "= b", "Defer foreign key checks to commit"},
    {"prag", "encoding", "= u", "Text encoding - UTF-8, UTF-16le or UTF-16be"},
    {"prag", "foreign_key_check", "(t)", "Rows that break foreign keys [of table t]"},
    {"prag", "foreign_key_list", "(t)", "Foreign keys of table t"},
    {"prag", "foreign_keys", "= b", "Foreign key enforcement on or off"},
    {"prag", "freelist_count", "", "Unused pages of the file"},
    {"prag", "fullfsync", "= b", "Full fsync on commit"},
    {"prag", "ignore_check_constraints", "= b", "CHECK constraints ignored"},
    {"prag", "incremental_vacuum", "(n)", "Free up to n pages (auto_vacuum 2)"},
    {"prag", "index_info", "(i)", "Columns of index i"},
    {"prag", "index_list", "(t)", "Indexes of table t"},
    {"prag", "integrity_check", "([i])", "Check the whole database [at most i errors]"},
    {"prag", "journal_mode", "= m", "Journal mode - DELETE, TRUNCATE, PERSIST, MEMORY, WAL, OFF"},
    {"prag", "journal_size_limit", "= n", "Largest journal kept, in bytes"},
    {"prag", "legacy_file_format", "= b", "Legacy file format (no effect)"},
    {"prag", "locking_mode", "= m", "Locking mode - NORMAL or EXCLUSIVE"},
    {"prag", "max_page_count", "= n", "Largest page count of the file"},
    {"prag", "mmap_size", "= n", "Bytes of memory-mapped I/O"},
    {"prag", "page_count", "", "Pages in the file"},
    {"prag", "page_size", "= n", "Page size in bytes"},
    {"prag", "query_only", "= b", "Refuse every change"},
    {"prag", "quick_check", "([i])", "Quick check of the database [at most i errors]"},
    {"prag", "read_uncommitted", "= b", "Read uncommitted (shared cache)"},
    {"prag", "recursive_triggers", "= b", "Triggers may fire recursively"},
    {"prag", "reverse_unordered_selects", "= b", "Unordered SELECTs in reverse order"},
    {"prag", "schema_version", "= v", "Schema version of the file header"},
    {"prag", "secure_delete", "= b", "Overwrite deleted content with zeros"},
    {"prag", "shrink_memory", "", "Free as much memory as possible"},
    {"prag", "soft_heap_limit", "= n", "Soft heap limit in bytes"},
    {"prag", "stats", "", "Statistics of tables and indexes"},
    {"prag", "synchronous", "= m", "Sync mode - OFF, NORMAL, FULL, EXTRA"},
    {"prag", "table_info", "(t)", "Columns of table t"},
    {"prag", "temp_store", "= m", "Temporary storage - DEFAULT, FILE, MEMORY"},
    {"prag", "threads", "= n", "Helper threads of a statement"},
    {"prag", "user_version", "= v", "User version of the file header"},
    {"prag", "wal_autocheckpoint", "= ms", "Pages between automatic checkpoints"},
    {"prag", "wal_checkpoint", "(m)", "Set a checkpoint - Modes: PASSIVE, FULL, RESTART, TRUNCATE"},
    {"prag", "writable_schema", "= b", "sqlite_master may be written"},
};

// The descriptions name the affinity SQLite derives from the declared type, which follows from
// parts of the name: MEDIUMINT contains INT and so has Integer affinity, NCHAR contains CHAR and
// has Text affinity, while DATE contains none of the known parts and falls to Numeric. A new row
// should be worked out in the same way, not from what the type means in other databases. Types are
// inserted in upper case.
const BuiltInWord kTypes[] = {
    {"type", "BIGINT", "", "Integer type (Integer affinity)"},
    {"type", "BLOB", "", "Binary data, stored as given (Blob affinity)"},
    {"type", "BOOLEAN", "", "Boolean type, stored as Real (Numeric affinity)"},
    {"type", "CHARACTER", "", "Text type (Text affinity)"},
    {"type", "CLOB", "", "Text type (Text affinity)"},
    {"type", "DATE", "", "Date type (Numeric affinity)"},
    {"type", "DATETIME", "", "Date and time type (Numeric affinity)"},
    {"type", "DECIMAL", "", "Decimal type (Numeric affinity)"},
    {"type", "DOUBLE", "", "Floating point type (Real affinity)"},
    {"type", "FLOAT", "", "Floating point type (Real affinity)"},
    {"type", "INT", "", "Integer type (Integer affinity)"},
    {"type", "INTEGER", "", "Integer type; INTEGER PRIMARY KEY is the rowid (Integer affinity)"},
    {"type", "MEDIUMINT", "", "Integer type (Integer affinity)"},
    {"type", "NCHAR", "", "Text type (Text affinity)"},
    {"type", "NUMERIC", "", "Numeric type (Numeric affinity)"},
    {"type", "NVARCHAR", "", "Text type (Text affinity)"},
    {"type", "NUMERIC", "", "Numeric type, integer when lossless (Numeric affinity)"},
    {"type", "REAL", "", "Floating point type (Real affinity)"},
    {"type", "SMALLINT", "", "Integer type (Integer affinity)"},
    {"type", "TEXT", "", "Text type (Text affinity)"},
    {"type", "TINYINT", "", "Integer type (Integer affinity)"},
    {"type", "VARCHAR", "", "Text type (Text affinity)"},
};

// A field of a word line: in quotes when the line reader would otherwise split or trim it.
QString Field(const QString& S, bool Always)
{
    // The same test as in SQLWordField, and it has to stay the same, because both kinds of line go
    // through one parser in FillSQLWordLists. "(x)" passes unchanged, whereas "(x,y)" has a comma
    // and needs quotes, or the line would gain a field and the description would move out of f[3].
    if (!Always && !S.contains(u',') && !S.startsWith(u'"') && !S.startsWith(u' ')) return S;
    QString q = S;
    // Doubling comes before the outer quotes are added; the other way round, the enclosing quotes
    // would be doubled as well and no longer delimit the field.
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// Builds the description of a constant from the value the C library defines, so the digits shown
// can't differ from it through a typing error. It is reached just for rows with an empty
// description, and compares the word exactly, including its case.
QString ComputedDescr(const QString& Word)
{
    // Eight decimals in fixed notation: the text ends with (3.14159265...).
    if (Word == u"pi")
        return QStringLiteral("Ratio of Circumference to Diameter Pi. (") + QString::number(M_PI, 'f', 8) +
               QStringLiteral("...)");
    // The eighth decimal is rounded, so this shows (2.71828183...).
    if (Word == u"e")
        return QStringLiteral("Euler's Number - Natural exponent e. (") + QString::number(M_E, 'f', 8) +
               QStringLiteral("...)");
    // DBL_TRUE_MIN is the smallest positive double, a subnormal one, not the most negative value.
    // Fixed notation would need hundreds of zeros, hence the exponent form: 4.94065645841E-324.
    if (Word == u"minfloat")
        return QStringLiteral("Lowest usable Float value. (") + QString::number(DBL_TRUE_MIN, 'E', 11) +
               QStringLiteral("...)");
    // The fallback, used for maxfloat. Any further word with an empty description would also end
    // up here and show 1.79769313486E+308, so such a row needs its own branch above.
    return QStringLiteral("Highest usable Float value. (") + QString::number(DBL_MAX, 'E', 11) + QStringLiteral("...)");
}

// Taking the array by reference lets the compiler deduce N, so a row added to a table is picked up
// without a count to maintain. A plain pointer parameter would lose the size and the range loop
// wouldn't compile.
template <size_t N>
void AppendWords(TStringList& L, const BuiltInWord (&Words)[N])
{
    for (const BuiltInWord& w : Words) {
        QString descr = QString::fromUtf8(w.Descr);
        // An empty description is the signal for a computed one. The test is on the text, not on
        // the table, so it applies to every table passed in.
        if (descr.isEmpty()) descr = ComputedDescr(QString::fromUtf8(w.Word));
        // The description is quoted in any case, as many contain commas; the parameters only when
        // they need it. abs gives: func, abs,(x),"Absolute value of x". substr gives: func,
        // substr,"(s,i[,n])","Returns all [or n] characters from s starting at i". An empty
        // parameter leaves two commas in a row, which still counts as a field and keeps the line
        // at the four that FillSQLWordLists requires.
        L.Add(QString::fromLatin1(w.Code) + QStringLiteral(", ") + QString::fromUtf8(w.Word) + u',' +
              Field(QString::fromUtf8(w.Params), false) + u',' + Field(descr, true));
    }
}

}  // namespace

void AppendBuiltInSQLWords(TStringList& L, bool inclPragmas)
{
    // The order of these calls is the order of the entries in ItemList and InsertList, since
    // FillSQLWordLists walks the lines from first to last and doesn't sort them.
    AppendWords(L, kOperators);
    AppendWords(L, kKeywords);
    AppendWords(L, kFunctions);
    AppendWords(L, kExtFunctions);
    AppendWords(L, kOthers);
    if (inclPragmas) AppendWords(L, kPragmas);
    AppendWords(L, kTypes);
}
