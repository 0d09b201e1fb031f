#include "StdSQLite3Split.h"
#include <vector>

namespace {

// As SQLite's tokenizer: letters, digits, '_', '$' and every character beyond ASCII.
inline bool IsWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '$' ||
           u >= 0x80;
}
inline bool IsBlank(QChar c) { return c.unicode() <= 32; }
inline bool IsBreak(QChar c) { return c == u'\r' || c == u'\n'; }
inline char16_t UpAscii(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') ? char16_t(u - 32) : u;
}

QStringView TrimBoth(QStringView v)
{
    qsizetype b = 0, e = v.size();
    while (b < e && IsBlank(v[b])) ++b;
    while (e > b && IsBlank(v[e - 1])) --e;
    return v.mid(b, e - b);
}
QStringView TrimRight(QStringView v)
{
    qsizetype e = v.size();
    while (e > 0 && IsBlank(v[e - 1])) --e;
    return v.left(e);
}

// Walks the text once with an index. In statement mode each statement's lines are collected
// and the statement appended to `out`; in one-line mode the trimmed pieces of the first
// statement are collected and the scan stops at its end.
class Scanner {
public:
    Scanner(QStringView text, bool oneLine, bool remWhSpc)
        : p(text.data()), n(text.size()), oneLine(oneLine), remWh(remWhSpc) {}

    void Run();

    TSQLiteStatementArray out;
    QStringList pieces;
    QString* buffer = nullptr;   // when set, statements are recorded in `spans`
    std::vector<StdSQLite3Split::TStatementSpan> spans;

private:

    bool WordAt(qsizetype i) const { return i >= 0 && i < n && IsWordChar(p[i]); }
    // The upper-case word w at i, not followed by a word character.
    bool MatchWord(qsizetype i, const char* w, qsizetype len) const
    {
        if (i + len > n) return false;
        for (qsizetype k = 0; k < len; ++k)
            if (UpAscii(p[i + k]) != char16_t(w[k])) return false;
        return !WordAt(i + len);
    }
    // The token class of the word at i, ending at *end.
    int WordToken(qsizetype i, qsizetype* end) const;

    void TakeLine(qsizetype from, qsizetype to);
    void EndStatement(qsizetype from, qsizetype to);

    const QChar* p;
    qsizetype n;
    bool oneLine;
    bool remWh;
    bool done = false;
    std::vector<QStringView> lines;
};

void Scanner::TakeLine(qsizetype from, qsizetype to)
{
    if (to <= from) return;
    const QStringView v(p + from, to - from);
    const QStringView t = (oneLine || remWh) ? TrimBoth(v) : TrimRight(v);
    if (t.isEmpty()) return;
    if (oneLine)
        pieces.append(t.toString());
    else
        lines.push_back(t);
}

void Scanner::EndStatement(qsizetype from, qsizetype to)
{
    TakeLine(from, to);
    if (oneLine) {
        done = true;
        return;
    }
    if (lines.empty()) return;
    // Lines are views into the text; the statement is built once, lines joined by CR LF.
    // Every line is right-trimmed, so trimming the first line's front trims the statement.
    lines.front() = TrimBoth(lines.front());
    qsizetype size = 2 * qsizetype(lines.size() - 1);
    for (const QStringView& l : lines) size += l.size();
    if (buffer) {
        if (lines.size() == 1) {
            spans.push_back({lines.front().data() - p, lines.front().size(), false});
        } else {
            spans.push_back({buffer->size(), size, true});
            for (size_t k = 0; k < lines.size(); ++k) {
                if (k > 0) *buffer += QLatin1String("\r\n");
                *buffer += lines[k];
            }
        }
        lines.clear();
        return;
    }
    QString statement;
    statement.reserve(size);
    for (size_t k = 0; k < lines.size(); ++k) {
        if (k > 0) statement += QLatin1String("\r\n");
        statement += lines[k];
    }
    lines.clear();
    if (out.size() == out.capacity()) out.reserve(out.isEmpty() ? 8 : out.size() * 4);
    out.append(std::move(statement));
}

// Where a statement ends is SQLite's own rule (that of sqlite3_complete): a semicolon ends
// it, except inside the body of CREATE [TEMP] TRIGGER, which only END followed by a
// semicolon closes. Tokens and states of that machine:
enum { tkSEMI, tkWS, tkOTHER, tkEXPLAIN, tkCREATE, tkTEMP, tkTRIGGER, tkEND };
enum { stINVALID, stSTART, stNORMAL, stEXPLAIN, stCREATE, stTRIGGER, stSEMI, stEND };
constexpr unsigned char kTrans[8][8] = {
    /*             SEMI  WS  OTHER EXPLAIN CREATE TEMP TRIGGER END */
    /* INVALID */ {1, 0, 2, 3, 4, 2, 2, 2},
    /* START   */ {1, 1, 2, 3, 4, 2, 2, 2},
    /* NORMAL  */ {1, 2, 2, 2, 2, 2, 2, 2},
    /* EXPLAIN */ {1, 3, 3, 2, 4, 2, 2, 2},
    /* CREATE  */ {1, 4, 2, 2, 2, 4, 5, 2},
    /* TRIGGER */ {6, 5, 5, 5, 5, 5, 5, 5},
    /* SEMI    */ {6, 6, 5, 5, 5, 5, 5, 7},
    /* END     */ {1, 7, 5, 5, 5, 5, 5, 5},
};

int Scanner::WordToken(qsizetype i, qsizetype* end) const
{
    qsizetype e = i;
    while (e < n && IsWordChar(p[e])) ++e;
    *end = e;
    switch (UpAscii(p[i])) {
    case u'C':
        return MatchWord(i, "CREATE", 6) ? tkCREATE : tkOTHER;
    case u'E':
        if (MatchWord(i, "END", 3)) return tkEND;
        return MatchWord(i, "EXPLAIN", 7) ? tkEXPLAIN : tkOTHER;
    case u'T':
        if (MatchWord(i, "TRIGGER", 7)) return tkTRIGGER;
        return MatchWord(i, "TEMP", 4) || MatchWord(i, "TEMPORARY", 9) ? tkTEMP : tkOTHER;
    default:
        return tkOTHER;
    }
}

void Scanner::Run()
{
    qsizetype i = 0, lineStart = 0, commentStart = 0;
    int state = stSTART;
    bool inQuote = false;
    QChar quoteClose;
    int comment = 0;            // 0 none, 1 line comment, 2 block comment

    auto endAt = [&](qsizetype end) {   // the statement ends before index `end`
        EndStatement(lineStart, end);
        i = end;
        lineStart = end;
        state = stSTART;
        comment = 0;
    };

    while (i < n && !done) {
        if (inQuote) {
            while (i < n && p[i] != quoteClose) ++i;
            if (i >= n) break;
            if (i + 1 < n && p[i + 1] == quoteClose && quoteClose != u']') {
                i += 2;   // a doubled closer stands for itself
                continue;
            }
            inQuote = false;
            ++i;
            continue;
        }
        if (comment == 1) {
            while (i < n && !IsBreak(p[i])) ++i;
            if (i >= n) break;
            // The comment goes, its line ends before "--", the break goes with it.
            TakeLine(lineStart, commentStart);
            const QChar c = p[i++];
            if (c == u'\r' && i < n && p[i] == u'\n') ++i;
            lineStart = i;
            comment = 0;
            continue;
        }
        if (comment == 2) {
            while (i < n && !(p[i] == u'*' && i + 1 < n && p[i + 1] == u'/')) ++i;
            if (i >= n) break;
            comment = 0;
            i += 2;
            continue;
        }

        const QChar c = p[i];
        if (IsWordChar(c)) {
            qsizetype end = i;
            state = kTrans[state][WordToken(i, &end)];
            i = end;
            continue;
        }

        switch (c.unicode()) {
        case u'"': case u'\'': case u'`':
            inQuote = true;
            quoteClose = c;
            state = kTrans[state][tkOTHER];
            ++i;
            break;
        case u'[':
            inQuote = true;
            quoteClose = u']';
            state = kTrans[state][tkOTHER];
            ++i;
            break;
        case u'-':
        case u'/':
            if (i + 1 < n && p[i + 1] == (c == u'-' ? u'-' : u'*')) {
                comment = c == u'-' ? 1 : 2;
                commentStart = i;
                i += 2;
            } else {
                state = kTrans[state][tkOTHER];
                ++i;
            }
            break;
        case u'\r':
        case u'\n': {
            qsizetype j = i + 1;
            if (j < n && IsBreak(p[j])) ++j;
            TakeLine(lineStart, j);
            i = j;
            lineStart = j;
            break;
        }
        case u';':
            state = kTrans[state][tkSEMI];
            if (state == stSTART)
                endAt(i + 1);
            else
                ++i;
            break;
        default:
            if (!IsBlank(c)) state = kTrans[state][tkOTHER];
            ++i;
            break;
        }
    }
    if (done) return;
    // The end of the text ends the statement in hand, whatever is still open; a comment
    // that reaches the end is cut off.
    EndStatement(lineStart, comment ? commentStart : n);
}

}  // namespace

namespace StdSQLite3Split {

int ReduceToStatements(const QString& sql, TSQLiteStatementArray& SL, bool bRemWhSpc)
{
    const QStringView text = TrimBoth(sql);
    if (text.isEmpty()) return -1;
    Scanner s(text, false, bRemWhSpc);
    s.Run();
    s.out.squeeze();
    SL = std::move(s.out);
    return int(SL.size());
}

int ReduceToStatementSpans(const QString& sql, bool bRemWhSpc, QStringView& text, QString& buffer,
                           std::vector<TStatementSpan>& spans)
{
    text = TrimBoth(sql);
    buffer.clear();
    spans.clear();
    if (text.isEmpty()) return -1;
    Scanner s(text, false, bRemWhSpc);
    s.buffer = &buffer;
    s.Run();
    spans = std::move(s.spans);
    return int(spans.size());
}

QString ReduceStatementToStr(const QString& sql)
{
    const QStringView text = TrimBoth(sql);
    if (text.isEmpty()) return QString();
    Scanner s(text, true, true);
    s.Run();
    return s.pieces.join(u' ');
}

}  // namespace StdSQLite3Split
