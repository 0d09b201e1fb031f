#include "KvdPragmaRules.h"

#include "KSqlLex.h"
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"
#include "StdToolsCSV.h"
#include "StdToolsLists.h"
#include "StdToolsText.h"

#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

namespace KvdPragmaRules {

namespace {
const QString kOnOff = QStringLiteral("\"0 - Off\",\"1 - On\"");
const QString kSizes = QStringLiteral(
    "1024 - 1KB,2048 - 2KB,4096 - 4KB,16384 - 16KB,65536 - 64KB,131072 - 128KB,262144 - 256KB,524288 - 512KB,"
    "1048576 - 1MB,8388608 - 8MB,16777216 - 16MB,134217728 - 128MB,268435456 - 256MB");

QString row(const char* Name, const char* Templ, const char* Units, int Kind, int Def, const char* Min,
            const char* Max, const QString& Options)
{
    const QString name = QString::fromLatin1(Name);
    return name + QStringLiteral(",\"") + QString::fromLatin1(Templ) + QStringLiteral("\",\"") +
           QString::fromLatin1(Units) + QStringLiteral("\",#pragma_") + name + u',' + QString::number(Kind) + u',' +
           QString::number(Def) + u',' + QString::fromLatin1(Min) + u',' + QString::fromLatin1(Max) + u',' + Options;
}

QString opts(const char* Options)
{
    return QString::fromLatin1(Options);
}

// The number before " - " of an item, trimmed.
QString leadingNumber(const QString& Item)
{
    const qsizetype p = Item.indexOf(QLatin1String(" - "));
    return (p < 0 ? Item : Item.left(p)).trimmed();
}

// A text as SQL reads a whole number: a sign, then decimal digits or 0x and at most 16 hex
// digits (64 bits, two's complement); false for anything else and for more than 64 bits.
bool wholeNumber(const QString& Text, qint64& N)
{
    const QString t = Text.trimmed();
    const qsizetype i = !t.isEmpty() && (t[0] == u'-' || t[0] == u'+') ? 1 : 0;
    if (t.size() > i + 2 && t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X')) {
        QString hex = t.mid(i + 2);
        if (!std::all_of(hex.begin(), hex.end(), [](QChar c) { return c.unicode() < 128 && std::isxdigit(c.unicode()); }))
            return false;
        while (hex.size() > 1 && hex.front() == u'0') hex.remove(0, 1);
        if (hex.size() > 16) return false;
        const quint64 u = hex.toULongLong(nullptr, 16);
        N = qint64(t[0] == u'-' ? 0 - u : u);
        return true;
    }
    if (i == t.size() || !std::all_of(t.begin() + i, t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return false;
    bool ok = false;
    N = t.toLongLong(&ok);
    return ok;
}

bool asciiDigit(char C)
{
    return C >= '0' && C <= '9';
}

bool asciiHex(char C)
{
    return asciiDigit(C) || ((C | 0x20) >= 'a' && (C | 0x20) <= 'f');
}

int hexDigit(char C)
{
    return asciiDigit(C) ? C - '0' : (C | 0x20) - 'a' + 10;
}

// SQLite's blanks: space, tab, LF, VT, FF, CR
bool sqlBlank(char C)
{
    return C == ' ' || (C >= '\t' && C <= '\r');
}

// What SQLite's 32-bit pragma reader makes of Z: a sign and at most ten decimal digits (after
// leading zeros) within 32 bits, or 0x without a sign and at most eight hex digits (after leading
// zeros) with the top bit clear; anything after the digits is passed over; anything else is 0.
qint64 sqliteInt32(const QByteArray& Z)
{
    const char* z = Z.constData();
    bool neg = false;
    if (*z == '-') {
        neg = true;
        ++z;
    } else if (*z == '+') {
        ++z;
    } else if (z[0] == '0' && (z[1] == 'x' || z[1] == 'X') && asciiHex(z[2])) {
        z += 2;
        while (*z == '0') ++z;
        quint32 u = 0;
        int i = 0;
        for (; i < 8 && asciiHex(z[i]); ++i) u = u * 16 + quint32(hexDigit(z[i]));
        return (u & 0x80000000u) == 0 && !asciiHex(z[i]) ? qint64(u) : 0;
    }
    if (!asciiDigit(*z)) return 0;
    while (*z == '0') ++z;
    qint64 v = 0;
    int i = 0;
    for (; i < 11 && asciiDigit(z[i]); ++i) v = v * 10 + (z[i] - '0');
    if (i > 10 || v - (neg ? 1 : 0) > std::numeric_limits<qint32>::max()) return 0;
    return neg ? -v : v;
}

// What SQLite's 64-bit pragma reader makes of Z, and whether it read all of Z: 0x and hex digits
// (at most 16 after leading zeros) as 64 bits, or blanks, a sign, decimal digits and blanks; a
// text with anything else is read as far as those go (0 without digits).
bool sqliteInt64(const QByteArray& Z, qint64& N)
{
    const char* z = Z.constData();
    if (z[0] == '0' && (z[1] == 'x' || z[1] == 'X')) {
        int i = 2;
        while (z[i] == '0') ++i;
        quint64 u = 0;
        int k = i;
        for (; asciiHex(z[k]); ++k) u = u * 16 + quint64(hexDigit(z[k]));
        N = qint64(u);
        return k - i <= 16 && z[k] == 0;
    }
    // the text read: the run of blanks, signs and digits, and the character after it
    qsizetype n = qsizetype(std::strspn(z, "+- \n\t0123456789"));
    if (z[n]) ++n;
    qsizetype p = 0;
    while (p < n && sqlBlank(z[p])) ++p;
    const bool neg = p < n && z[p] == '-';
    if (p < n && (z[p] == '-' || z[p] == '+')) ++p;
    const qsizetype start = p;
    while (p < n && z[p] == '0') ++p;
    const qsizetype digits = p;
    quint64 u = 0;
    bool over = false;
    for (; p < n && asciiDigit(z[p]); ++p) {
        const quint64 d = quint64(z[p] - '0');
        over = over || u > (std::numeric_limits<quint64>::max() - d) / 10;
        u = u * 10 + d;
    }
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (neg ? 1 : 0);
    if (over || u > limit) {
        N = neg ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        return false;
    }
    N = neg ? qint64(0 - u) : qint64(u);
    bool whole = p > digits || digits > start;
    for (qsizetype q = p; q < n; ++q) whole = whole && sqlBlank(z[q]);
    return whole;
}

bool sameNumber(const QString& A, const QString& B)
{
    bool okA = false, okB = false;
    const qint64 a = A.toLongLong(&okA), b = B.toLongLong(&okB);
    if (okA && okB) return a == b;
    return A == B;
}

bool isNumber(const QString& S)
{
    bool ok = false;
    S.toDouble(&ok);
    return ok;
}

QString singleQuoted(const QString& S)
{
    QString q = S;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

// A line break (LF, CR, VT, FF, U+0085, U+2028, U+2029) or any other control character, tabs too.
bool breaksLine(QChar C)
{
    const QChar::Category c = C.category();
    return c == QChar::Other_Control || c == QChar::Separator_Line || c == QChar::Separator_Paragraph;
}

bool oneLine(const QString& S)
{
    return std::none_of(S.begin(), S.end(), breaksLine);
}

// Value (cut and trimmed) as one literal: a number with its sign, one closed quoted string or
// name as written, a bare word put in single quotes (Quoted); anything else is not one.
bool valueLiteral(const QString& Value, QString& Literal, bool& Quoted)
{
    Quoted = false;
    // a bare word may hold "-" (UTF-16le): nothing in it can end the literal
    static const QRegularExpression word(QStringLiteral("^[A-Za-z_][A-Za-z0-9_-]*$"));
    if (word.match(Value).hasMatch()) {
        Quoted = true;
        Literal = singleQuoted(Value);
        return true;
    }
    const TSqlToks toks = SqlLex(Value);
    auto one = [&](int i, TSqlTokKind k) { return toks[i].Kind == k && toks[i].Closed; };
    bool ok = false;
    if (toks.size() == 1)
        ok = one(0, TSqlTokKind::Number) || one(0, TSqlTokKind::String) || one(0, TSqlTokKind::QuotedName) ||
             one(0, TSqlTokKind::Word);
    else if (toks.size() == 2)
        ok = (toks[0].isPunct(u'-') || toks[0].isPunct(u'+')) && one(1, TSqlTokKind::Number);
    if (!ok) return false;
    Quoted = toks[0].Kind == TSqlTokKind::Word;
    Literal = Quoted ? singleQuoted(Value) : Value;
    return true;
}

// The template with the first x (any case) replaced by Value; appended when it has none.
QString fillTemplate(const QString& Templ, const QString& Value)
{
    const qsizetype x = Templ.indexOf(u'x', 0, Qt::CaseInsensitive);
    if (x < 0) return Templ + Value;
    return Templ.left(x) + Value + Templ.mid(x + 1);
}

// A value as SQLite reads it: a quoted literal without its quotes.
QString bareValue(const QString& V)
{
    const QString v = V.trimmed();
    if (v.size() >= 2 && (v.front() == u'\'' || v.front() == u'"') && v.back() == v.front()) {
        QString q = v.mid(1, v.size() - 2);
        return q.replace(QString(2, v.front()), QString(v.front()));
    }
    return v;
}

// The text a pragma's reader gets for a literal: a quoted one without its quotes, a number
// without its plus sign (a minus stays).
QByteArray pragmaArgument(const QString& Literal)
{
    return (Literal.startsWith(u'+') ? Literal.mid(1) : bareValue(Literal)).toUtf8();
}

bool sameValue(const QString& A, const QString& B)
{
    const QString a = bareValue(A), b = bareValue(B);
    qint64 x64 = 0, y64 = 0;
    if (wholeNumber(a, x64) && wholeNumber(b, y64)) return x64 == y64;
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    if (okA && okB) return x == y;
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
}  // namespace

const QStringList& PragmaTable()
{
    static const QStringList rows = [] {
        QStringList r;
        r << row("application_id", " = x", "", 1, 0, "0", "4294967295", opts("0"))
          << row("auto_vacuum", " = x", "", 4, 0, "0", "2", opts("0 - None,1 - Full,2 - Incremental"))
          << row("automatic_index", " = x", "", 4, 1, "0", "1", kOnOff)
          << row("busy_timeout", " = x", "ms", 1, 0, "0", "99999",
                 opts("\"\",20,50,100,200,500,750,1000 - 1sec,2000 - 2sec,5000 - 5sec,10000 - 10sec"))
          << row("cache_size", " = x", "Pages", 1, 1, "-1024000", "100000", opts("1000,2000,4000,6000,8000,10000"))
          << row("cache_spill", " = x", "", 4, 1, "0", "1", kOnOff)
          << row("case_sensitive_like", " = x", "", 4, 0, "0", "1", kOnOff)
          << row("cell_size_check", " = x", "", 4, 0, "0", "1", kOnOff)
          << row("checkpoint_fullfsync", " = x", "", 4, 0, "0", "1", kOnOff)
          << row("collation_list", "", "", 0, 0, "0", "0", opts("0"))
          << row("compile_options", "", "", 0, 0, "0", "0", opts("0"))
          << row("data_version", "", "", 0, 0, "0", "0", opts("0"))
          << row("database_list", "", "", 0, 0, "0", "0", opts("0"))
          << row("defer_foreign_keys", " = x", "", 4, 0, "0", "1", kOnOff)
          << row("encoding", " = x", "", 4, 0, "0", "3", opts("UTF-8,UTF-16,UTF-16le,UTF-16be"))
          << row("foreign_key_check", "(x)", "", 0, 0, "0", "0", opts("\"\",TABLE"))
          << row("foreign_key_list", "(x)", "", 0, 0, "0", "0", opts("\"\",TABLE"))
          << row("foreign_keys", " = x", "", 4, 0, "0", "1", kOnOff)
          << row("freelist_count", "", "", 0, 0, "0", "0", opts("\"\""))
          << row("fullfsync", " = x", "", 4, 0, "0", "1", kOnOff)
          << row("ignore_check_constraints", " = x", "", 4, 0, "0", "1", kOnOff)
          << row("incremental_vacuum", "(x)", "Pages", 1, 1, "0", "65535", opts("512,1024,2048,4096,8192"))
          << row("index_info", "(x)", "", 0, 0, "0", "0", opts("INDEX"))
          << row("index_xinfo", "(x)", "", 0, 0, "0", "0", opts("INDEX"))
          << row("index_list", "(x)", "", 0, 0, "0", "0", opts("TABLE"))
          << row("integrity_check", "(x)", "", 0, 0, "0", "0", opts("100"))
          << row("journal_mode", " = x", "", 4, 0, "0", "5", opts("Delete,Truncate,Persist,Memory,WAL,Off"))
          << row("journal_size_limit", " = x", "Bytes", 1, 0, "-1", "4294967295",
                 opts("-1 - Unlimited,0 - Minimum,") + kSizes + opts(",536870912 - 512MB,1073741824 - 1GB"))
          << row("legacy_file_format", " = x", "", 4, 0, "0", "1", kOnOff)
          << row("locking_mode", " = x", "", 4, 0, "0", "1", opts("Normal - Unlocked,Exclusive - Locked"))
          << row("max_page_count", " = x", "Pages", 1, 0, "0", "4294967295", opts("65535,4294967295"))
          << row("mmap_size", " = x", "Bytes", 1, 0, "0", "4294967295",
                 kSizes + opts(",536870912 - 512MB,1073741824 - 1GB"))
          << row("page_count", "", "", 0, 0, "0", "0", opts("\"\""))
          << row("page_size", " = x; VACUUM", "Bytes", 4, 0, "512", "65536",
                 opts("512,1024 - 1KB,2048 - 2KB,4096 - 4KB,16384 - 16KB,65536 - 64KB"))
          << row("query_only", " = x", "", 4, 0, "0", "1", kOnOff)
          << row("quick_check", "(x)", "", 0, 0, "0", "0", opts("100"))
          << row("read_uncommitted", " = x", "", 4, 0, "0", "1", kOnOff)
          << row("recursive_triggers", " = x", "", 4, 0, "0", "0", kOnOff)
          << row("reverse_unordered_selects", " = x", "", 4, 0, "0", "1", kOnOff)
          << row("schema_version", " = x", "", 1, 0, "0", "4294967295", opts("1"))
          << row("secure_delete", " = x", "", 4, 0, "0", "1", kOnOff)
          << row("shrink_memory", "", "", 0, 0, "0", "0", opts("\"\""))
          << row("soft_heap_limit", " = x", "Bytes", 4, 0, "0", "4294967295", opts("0 - Not Limited,") + kSizes)
          << row("stats", "", "", 0, 0, "0", "0", opts("\"\""))
          << row("synchronous", " = x", "", 4, 1, "0", "2", opts("0 - Off,1 - Normal,2 - Full"))
          << row("table_info", "(x)", "", 0, 0, "0", "0", opts("TABLE"))
          << row("temp_store", " = x", "", 4, 0, "0", "2", opts("0 - Default,1 - File,2 - Memory"))
          << row("threads", " = x", "", 1, 4, "0", "64", opts("0 - Off,2,4,8,12,16,32,64"))
          << row("user_version", " = x", "", 1, 0, "0", "4294967295", opts("1"))
          << row("wal_autocheckpoint", " = x", "Pages", 1, 1, "0", "4294967295",
                 opts("0,500,1000,2000,5000,10000,20000"))
          << row("wal_checkpoint", "(x)", "", 0, 0, "0", "0", opts("\"\",Passive,Full,Restart,Truncate"))
          << row("writable_schema", " = x", "", 4, 0, "0", "1", kOnOff);
        return r;
    }();
    return rows;
}

QString PragmaTitle(const QString& Name)
{
    QString t = Name;
    t.replace(u'_', u' ');
    return ProperCase(t);
}

QString PragmaLink(const QString& DocBase, const QString& Anchor)
{
    return DocBase + QStringLiteral("pragma.html") + Anchor;
}

TPragmaPage BuildPragmaPage(const QString& DocBase)
{
    TPragmaPage page;
    for (const QString& line : PragmaTable()) {
        TStringList f;
        if (ParseCSVLine(line, f, u',') < 9) continue;
        const QString name = f[0];
        const QString templ = f[1];
        const int kind = StrToIntSafe(f[4]);
        QStringList options;
        for (int i = 8; i < f.Count(); ++i) options << f[i];
        if (kind <= 0) {
            TPragmaSideGroup g;
            g.Title = PragmaTitle(name);
            g.Link = PragmaLink(DocBase, f[3]);
            for (const QString& o : options) {
                QString t = templ;
                if (t.contains(u'x', Qt::CaseInsensitive)) t = o.isEmpty() ? QString() : fillTemplate(t, o);
                g.Buttons << TPragmaSideButton{g.Title + u' ' + t, QStringLiteral("PRAGMA ") + name + t + u';'};
            }
            page.Sides << g;
            continue;
        }
        TPragmaSettingItem it;
        it.iIdx = page.Values.size();
        it.iKind = kind;
        it.iDefOpt = StrToIntSafe(f[5]);
        it.iOptCount = options.size();
        it.iMin = StrToInt64Safe(f[6]);
        it.iMax = StrToInt64Safe(f[7]);
        it.xCSVData = line;
        it.sName = name;
        it.sParamTempl = templ;
        it.sUnits = f[2];
        it.sLink = PragmaLink(DocBase, f[3]);
        it.sTitle = PragmaTitle(name);
        it.Options = options;
        page.Values << it;
    }
    return page;
}

bool PragmaReadable(const TPragmaSettingItem& Item)
{
    // "PRAGMA incremental_vacuum;" frees the whole freelist
    return Item.sName != QLatin1String("incremental_vacuum");
}

bool ReadPragmaValue(TSQLite3Database& DB, const QString& Name, QString& Value)
{
    QString csv;
    if (!DB.QueryToCSV(csv, QStringLiteral("PRAGMA ") + Name + u';', false, true, 256, -1, false)) return false;
    const QString first = csv.section(QStringLiteral("\r\n"), 0, 0);
    TStringList f;
    ParseCSVLine(first, f, u',');
    Value = f.Count() > 0 ? f[0].trimmed() : QString();
    return true;
}

int PragmaItemFor(int Kind, const QString& Value, const QStringList& Items)
{
    QString v = Value;
    if (Kind == 4 && v.isEmpty()) v = QStringLiteral("0");
    if (Kind != 4) v = ExtractNumberStr(v);
    if (isNumber(v)) {
        for (int i = 0; i < Items.size(); ++i)
            if (sameNumber(leadingNumber(Items[i]), v)) return i;
        return -1;
    }
    for (int i = 0; i < Items.size(); ++i)
        if (PosWholeWord(v, Items[i], 0, 0, true) > 0) return i;
    return -1;
}

void ShowPragmaValue(int Kind, const QString& Value, TPragmaBox& Box)
{
    Box.Index = PragmaItemFor(Kind, Value, Box.Items);
    if (Box.Index >= 0) return;
    // an on/off pragma that answers a count when on (cache_spill's threshold) shows the count
    bool count = false;
    const bool onOff = Box.Items.size() >= 2 && Box.Items[0] == QLatin1String("0 - Off") &&
                       Box.Items[1] == QLatin1String("1 - On");
    if (Kind == 4 && onOff && Value.trimmed().toLongLong(&count) > 1 && count) {
        Box.Items << Value.trimmed();
        Box.Index = int(Box.Items.size()) - 1;
        return;
    }
    if (Kind == 4) return;
    Box.Items << ExtractNumberStr(Value);
    Box.Index = int(Box.Items.size()) - 1;
}

bool PragmaChanged(const TPragmaSettingItem& Item, const QString& BoxText)
{
    return BoxText.compare(Item.sVal, Qt::CaseInsensitive) != 0;
}

TPragmaEditorText PragmaSetSQL(const TPragmaSettingItem& Item, const QString& BoxText)
{
    // a box that holds a line break is no value: its comment part would end there
    if (!oneLine(BoxText)) return {};
    // 1-2
    QString value = BoxText;
    QString units = AlphaNumOnly(Item.sUnits.isEmpty() ? QString() : Item.sUnits + u':').trimmed();
    QString comment;
    const qsizetype dash = value.indexOf(QLatin1String(" - "));
    if (dash >= 0) {
        comment = QStringLiteral("  ") + value.mid(dash + 3).trimmed();
        value = value.left(dash);
    }
    if (!units.isEmpty()) units = QStringLiteral("  (") + units + u')';
    const QString tail = units.isEmpty() && comment.isEmpty() ? QString() : QStringLiteral("   --") + units + comment;
    // 3: one literal, a bare word in single quotes
    bool quote = false;
    if (!valueLiteral(value.trimmed(), value, quote)) return {};
    // 4: the value is selected inside the quotes it was given
    const QString head = QStringLiteral("PRAGMA ") + Item.sName;
    const qsizetype x = Item.sParamTempl.indexOf(u'x', 0, Qt::CaseInsensitive);
    TPragmaEditorText r;
    r.Text = head + fillTemplate(Item.sParamTempl, value) + u';' + tail;
    r.SelStart = int(head.size() + (x < 0 ? Item.sParamTempl.size() : x)) + (quote ? 1 : 0);
    r.SelLength = int(value.size()) - (quote ? 2 : 0);
    return r;
}

bool PragmaLiteral(const QString& BoxText, QString& Literal)
{
    if (!oneLine(BoxText)) return false;
    QString value = BoxText;
    const qsizetype dash = value.indexOf(QLatin1String(" - "));
    if (dash >= 0) value = value.left(dash);
    bool quoted = false;
    return valueLiteral(value.trimmed(), Literal, quoted);
}

QString PragmaValueError(const TPragmaSettingItem& Item, const QString& BoxText)
{
    QString literal;
    if (PragmaLiteral(BoxText, literal)) return QString();
    const QString head = QStringLiteral("Error: Not a single value for pragma ") + Item.sName + QStringLiteral(": ");
    if (BoxText.trimmed().isEmpty()) return head + QStringLiteral("the box is empty");
    // a box of several lines is named by its first, the rest marked: the status line shows one
    const auto cut = std::find_if(BoxText.begin(), BoxText.end(), breaksLine);
    return head + (cut == BoxText.end() ? BoxText : BoxText.left(cut - BoxText.begin()) + QStringLiteral(" ..."));
}

namespace {
// How SQLite reads a number pragma's value: as 32 bits, as 64 bits only when it reads the whole
// text (else the value is ignored or read as 0), or as 64 bits as far as it reads.
enum class TReader { Int32, Int64Whole, Int64 };

struct TRangeRow {
    const char* Name;
    qint64 Min, Max;
    TReader Reader;
};

const TRangeRow* rangeRow(const QString& Name)
{
    constexpr qint64 i32min = std::numeric_limits<qint32>::min(), i32max = std::numeric_limits<qint32>::max();
    constexpr qint64 i64max = std::numeric_limits<qint64>::max();
    static const TRangeRow ranges[] = {
        // read as 32-bit numbers: beyond that SQLite stores 0
        {"application_id", i32min, i32max, TReader::Int32},
        {"cache_size", i32min, i32max, TReader::Int32},
        {"incremental_vacuum", i32min, i32max, TReader::Int32},
        {"schema_version", i32min, i32max, TReader::Int32},
        {"user_version", i32min, i32max, TReader::Int32},
        // a negative number is stored as 0
        {"busy_timeout", 0, i32max, TReader::Int32},
        {"wal_autocheckpoint", 0, i32max, TReader::Int32},
        // a negative number is ignored; beyond 31 bits the number is cut
        {"threads", 0, i32max, TReader::Int64Whole},
        // below -1 SQLite stores -1
        {"journal_size_limit", -1, i64max, TReader::Int64},
        // 0 only reads the limit; above 4294967294 SQLite stores that
        {"max_page_count", 1, 4294967294LL, TReader::Int64Whole},
        // a negative number means the default, or is ignored
        {"mmap_size", 0, i64max, TReader::Int64},
        {"soft_heap_limit", 0, i64max, TReader::Int64Whole},
    };
    for (const TRangeRow& r : ranges)
        if (Name.compare(QLatin1String(r.Name), Qt::CaseInsensitive) == 0) return &r;
    return nullptr;
}

// Whether the row's reader makes N of the literal that means N.
bool readsAs(const TRangeRow& Row, const QString& Literal, qint64 N)
{
    const QByteArray z = pragmaArgument(Literal);
    if (Row.Reader == TReader::Int32) return sqliteInt32(z) == N;
    qint64 read = 0;
    const bool whole = sqliteInt64(z, read);
    return read == N && (whole || Row.Reader == TReader::Int64);
}
}  // namespace

bool PragmaNumberRange(const QString& Name, TPragmaRange& Range)
{
    const TRangeRow* r = rangeRow(Name);
    if (r) Range = {r->Min, r->Max};
    return r != nullptr;
}

QString PragmaSetError(const TPragmaSettingItem& Item, const QString& BoxText)
{
    if (QString e = PragmaValueError(Item, BoxText); !e.isEmpty()) return e;
    const TRangeRow* r = rangeRow(Item.sName);
    if (!r) return QString();
    QString literal;
    PragmaLiteral(BoxText, literal);
    qint64 n = 0;
    // a quoted number is read as the number; SQLite must read the text as that number too
    if (wholeNumber(bareValue(literal), n) && n >= r->Min && n <= r->Max && readsAs(*r, literal, n)) return QString();
    return QStringLiteral("Error: pragma ") + Item.sName + QStringLiteral(" takes a whole number from ") +
           QString::number(r->Min) + QStringLiteral(" to ") + QString::number(r->Max) + QStringLiteral(", not ") +
           literal;
}

QString PragmaUpdateStatement(const TPragmaSettingItem& Item, const QString& BoxText)
{
    QString value;
    if (!PragmaLiteral(BoxText, value)) return QString();
    return QStringLiteral("PRAGMA ") + Item.sName + fillTemplate(Item.sParamTempl, value) + u';';
}

QString PragmaUpdateSuccess(const QStringList& Names)
{
    const QString what = CountStr(QStringLiteral("pragma ") + Names.value(0), QStringLiteral("%d pragmas"),
                                  QStringLiteral("%d pragmas"), Names.size(), QString());
    return QStringLiteral("Success updating ") + what + u'.';
}

bool PragmaKept(const QString& Literal, const QString& Before, const QString& After)
{
    return sameValue(After, Before) && !sameValue(After, Literal);
}

QString PragmaSetMiss(const QString& Name, const QString& Literal, const QString& Before, const QString& After,
                      const TPragmaSetState& State)
{
    if (sameValue(After, Literal)) return QString();
    if (PragmaKept(Literal, Before, After)) return PragmaKeptText(Name, After, State);
    TPragmaRange range;
    if (!PragmaNumberRange(Name, range)) return QString();
    return QStringLiteral("SQLite took ") + After + QStringLiteral(" for ") + Name + QStringLiteral(" in place of ") +
           Literal;
}

bool PragmaKeptInTransaction(const QString& Name)
{
    return Name.compare(QLatin1String("journal_mode"), Qt::CaseInsensitive) == 0 ||
           Name.compare(QLatin1String("foreign_keys"), Qt::CaseInsensitive) == 0;
}

QString PragmaKeptReason(const QString& Name, const TPragmaSetState& State)
{
    const QString n = Name.toLower();
    if (State.InTransaction && PragmaKeptInTransaction(n))
        return QStringLiteral("it cannot change inside a transaction");
    if (n == QLatin1String("page_size") && State.WalMode)
        return QStringLiteral("it cannot change while the journal mode is WAL");
    if (n == QLatin1String("auto_vacuum") && State.HasTables)
        return QStringLiteral("on a file with tables it changes only with a VACUUM");
    if (n == QLatin1String("encoding")) return QStringLiteral("it cannot change once the file has been created");
    return QStringLiteral("SQLite kept the old value");
}

QString PragmaKeptText(const QString& Name, const QString& Value, const TPragmaSetState& State)
{
    return Name + QStringLiteral(" is still ") + Value + QStringLiteral(": ") + PragmaKeptReason(Name, State);
}

TPragmaEditorText PragmaSideText(const QString& Hint, const QString& CurTable, const QString& IndexName,
                                 const QString& TriggerName)
{
    TPragmaEditorText r;
    r.Text = Hint;
    r.SelStart = std::max(0, int(Hint.size()) - 1);
    if (Hint.indexOf(u'(') < 1) return r;
    struct Word {
        QString Mark, Name, Fallback;
    };
    const Word words[] = {{QStringLiteral("(TABLE"), CurTable.isEmpty() ? QString() : QuoteIdent(CurTable),
                           QStringLiteral("TABLE")},
                          {QStringLiteral("(INDEX"), IndexName.isEmpty() ? QString() : QuoteIdent(IndexName),
                           QStringLiteral("Index")},
                          {QStringLiteral("(TRIGGER"), TriggerName.isEmpty() ? QString() : QuoteIdent(TriggerName),
                           QStringLiteral("Trigger")}};
    for (const Word& w : words) {
        const qsizetype p = Hint.indexOf(w.Mark, 0, Qt::CaseInsensitive);
        if (p < 0) continue;
        const QString name = w.Name.isEmpty() ? w.Fallback : w.Name;
        r.Text = Hint.left(p + 1) + name + Hint.mid(p + w.Mark.size());
        r.SelStart = int(p + 1);
        r.SelLength = int(name.size());
        return r;
    }
    return r;
}

}  // namespace KvdPragmaRules
