#include "StdSQLite3Split.h"
#include "StdSQLite3Cutter.h"
#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace {

// The classes of ASCII characters the scan tells apart; every character beyond ASCII is a
// word character, as in SQLite's tokenizer.
enum : unsigned char { ccOther, ccWord, ccBlank, ccBreak, ccQuote, ccBracket, ccDash, ccSlash, ccSemi };
constexpr auto kCharClass = [] {
    std::array<unsigned char, 128> t {};
    for (int c = 0; c <= 32; ++c) t[c] = ccBlank;
    for (int c = 'a'; c <= 'z'; ++c) t[c] = ccWord;
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = ccWord;
    for (int c = '0'; c <= '9'; ++c) t[c] = ccWord;
    t['_'] = t['$'] = ccWord;
    t['\r'] = t['\n'] = ccBreak;
    t['"'] = t['\''] = t['`'] = ccQuote;
    t['['] = ccBracket;
    t['-'] = ccDash;
    t['/'] = ccSlash;
    t[';'] = ccSemi;
    return t;
}();
inline unsigned char CharClass(char16_t u) { return u < 128 ? kCharClass[u] : static_cast<unsigned char>(ccWord); }
// The characters that can change the scan inside a statement's body: quotes, comments, line
// breaks and the semicolon.
inline bool Matters(char16_t u) { return u < 128 && kCharClass[u] >= ccBreak; }
inline bool IsWordChar(QChar c) { return CharClass(c.unicode()) == ccWord; }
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
// and the statement appended to `out` (or handed to `onStatement`); in one-line mode the trimmed
// pieces of the first statement are collected and the scan stops at its end.
// The scan is resumable: with `owned` set it keeps its own buffer, to which Feed appends; a
// token that the buffer's end may cut (a word, "--", "/*", "*/", a doubled quote, a line break)
// waits for more text until the last call, and the text of ended statements is dropped.
class Scanner {
public:
    Scanner(QStringView text, bool oneLine, bool remWhSpc)
        : p(text.data()), n(text.size()), oneLine(oneLine), remWh(remWhSpc) {}
    // A resumable scanner over its own buffer; comments are kept.
    Scanner() : p(nullptr), n(0), oneLine(false), remWh(false), keepComments(true), owned(true) {}

    void Run();
    void Feed(QStringView text);
    bool Finish();
    bool Refused() const { return refused; }

    TSQLiteStatementArray out;
    QStringList pieces;
    QString* buffer = nullptr;   // when set, statements are recorded in `spans`
    std::vector<StdSQLite3Split::TStatementSpan> spans;
    std::function<bool(const QString&)> onStatement;

private:
    struct Range { qsizetype from, len; };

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
    void Compact();

    const QChar* p;
    qsizetype n;
    bool oneLine;
    bool remWh;
    bool keepComments = false;
    bool owned = false;
    bool last = true;           // no more text follows the buffer
    bool done = false;
    bool refused = false;
    std::vector<Range> lines;
    QString own;

    // The state carried from one Run to the next.
    qsizetype si = 0, sLineStart = 0, sCommentStart = 0;
    int sState = 1;             // stSTART
    bool sInQuote = false;
    QChar sQuoteClose;
    int sComment = 0;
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
        lines.push_back({t.data() - p, t.size()});
}

void Scanner::EndStatement(qsizetype from, qsizetype to)
{
    TakeLine(from, to);
    if (oneLine) {
        done = true;
        return;
    }
    if (lines.empty()) return;
    // Lines are ranges of the text; the statement is built once, lines joined by CR LF.
    // Every line is right-trimmed, so trimming the first line's front trims the statement.
    {
        const QStringView f = TrimBoth(QStringView(p + lines.front().from, lines.front().len));
        lines.front() = {f.data() - p, f.size()};
    }
    qsizetype size = 2 * qsizetype(lines.size() - 1);
    for (const Range& l : lines) size += l.len;
    if (buffer) {
        if (lines.size() == 1) {
            spans.push_back({lines.front().from, lines.front().len, false});
        } else {
            spans.push_back({buffer->size(), size, true});
            for (size_t k = 0; k < lines.size(); ++k) {
                if (k > 0) *buffer += QLatin1String("\r\n");
                *buffer += QStringView(p + lines[k].from, lines[k].len);
            }
        }
        lines.clear();
        return;
    }
    QString statement;
    statement.reserve(size);
    for (size_t k = 0; k < lines.size(); ++k) {
        if (k > 0) statement += QLatin1String("\r\n");
        statement += QStringView(p + lines[k].from, lines[k].len);
    }
    lines.clear();
    if (onStatement) {
        if (!onStatement(statement)) refused = done = true;
        return;
    }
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
    // The carried state in locals for the loop, stored back when it stops.
    qsizetype i = si, lineStart = sLineStart, commentStart = sCommentStart;
    int state = sState;
    bool inQuote = sInQuote;
    QChar quoteClose = sQuoteClose;
    int comment = sComment;    // 0 none, 1 line comment, 2 block comment
    const bool more = !last;   // a token at the buffer's end may go on in the next text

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
            if (more && i + 1 >= n && quoteClose != u']') break;
            inQuote = false;
            ++i;
            continue;
        }
        if (comment == 1) {
            while (i < n && !IsBreak(p[i])) ++i;
            if (i >= n) break;
            if (more && p[i] == u'\r' && i + 1 >= n) break;
            // The comment goes (unless kept), its line ends before "--", the break goes with it.
            const QChar c = p[i++];
            if (c == u'\r' && i < n && p[i] == u'\n') ++i;
            TakeLine(lineStart, keepComments ? i : commentStart);
            lineStart = i;
            comment = 0;
            continue;
        }
        if (comment == 2) {
            while (i < n && !(p[i] == u'*' && i + 1 < n && p[i + 1] == u'/')) ++i;
            if (i >= n) {
                // a "*" at the end may begin the closer
                if (more && p[n - 1] == u'*' && n - 1 >= commentStart + 2) i = n - 1;
                break;
            }
            comment = 0;
            i += 2;
            continue;
        }

        // in a statement's body (and a trigger's) words and other tokens keep the state
        if (state == stNORMAL || state == stTRIGGER) {
            while (i < n && !Matters(p[i].unicode())) ++i;
            if (i >= n) break;
        }
        const QChar c = p[i];
        switch (CharClass(c.unicode())) {
        case ccWord: {
            qsizetype end = i;
            const int tk = WordToken(i, &end);
            if (more && end >= n) goto stop;
            state = kTrans[state][tk];
            i = end;
            break;
        }
        case ccBlank:
            ++i;
            break;
        case ccQuote:
        case ccBracket:
            inQuote = true;
            quoteClose = c == u'[' ? QChar(u']') : c;
            state = kTrans[state][tkOTHER];
            ++i;
            break;
        case ccDash:
        case ccSlash:
            if (i + 1 < n && p[i + 1] == (c == u'-' ? u'-' : u'*')) {
                comment = c == u'-' ? 1 : 2;
                commentStart = i;
                i += 2;
            } else if (more && i + 1 >= n) {
                goto stop;
            } else {
                state = kTrans[state][tkOTHER];
                ++i;
            }
            break;
        case ccBreak: {
            qsizetype j = i + 1;
            if (more && j >= n) goto stop;
            if (j < n && IsBreak(p[j])) ++j;
            TakeLine(lineStart, j);
            i = j;
            lineStart = j;
            break;
        }
        case ccSemi:
            state = kTrans[state][tkSEMI];
            if (state == stSTART)
                endAt(i + 1);
            else
                ++i;
            break;
        default:
            state = kTrans[state][tkOTHER];
            ++i;
            break;
        }
    }
stop:
    if (!done && last) {
        // The end of the text ends the statement in hand, whatever is still open; a comment
        // that reaches the end is cut off unless comments are kept.
        EndStatement(lineStart, comment && !keepComments ? commentStart : n);
        i = lineStart = n;
        state = stSTART;
        inQuote = false;
        comment = 0;
    }
    si = i;
    sLineStart = lineStart;
    sCommentStart = commentStart;
    sState = state;
    sInQuote = inQuote;
    sQuoteClose = quoteClose;
    sComment = comment;
}

// Drops the text before the statement in hand.
void Scanner::Compact()
{
    qsizetype cut = sLineStart;
    if (!lines.empty()) cut = std::min(cut, lines.front().from);
    if (sComment) cut = std::min(cut, sCommentStart);
    if (cut <= 0) return;
    own.remove(0, cut);
    si -= cut;
    sLineStart -= cut;
    sCommentStart = std::max<qsizetype>(0, sCommentStart - cut);
    for (Range& l : lines) l.from -= cut;
}

void Scanner::Feed(QStringView text)
{
    if (refused) return;
    own.append(text);
    p = own.constData();
    n = own.size();
    last = false;
    Run();
    Compact();
    p = own.constData();
    n = own.size();
}

bool Scanner::Finish()
{
    if (!refused) {
        p = own.constData();
        n = own.size();
        last = true;
        Run();
    }
    own.clear();
    lines.clear();
    p = nullptr;
    n = 0;
    si = sLineStart = sCommentStart = 0;
    sState = stSTART;
    sInQuote = false;
    sComment = 0;
    const bool ok = !refused;
    done = refused = false;
    return ok;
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

struct TStatementCutter::TImpl {
    Scanner s;
};

TStatementCutter::TStatementCutter(TOnStatement OnStatement) : fImpl(std::make_unique<TImpl>())
{
    fImpl->s.onStatement = std::move(OnStatement);
}

TStatementCutter::~TStatementCutter() = default;

bool TStatementCutter::Feed(QStringView Text)
{
    fImpl->s.Feed(Text);
    return !fImpl->s.Refused();
}

bool TStatementCutter::Finish()
{
    return fImpl->s.Finish();
}
