#include "StdSQLite3Split.h"
#include <vector>

namespace {

inline bool IsWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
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

private:
    static constexpr char kEnd = 'E';

    bool WordAt(qsizetype i) const { return i >= 0 && i < n && IsWordChar(p[i]); }
    // The upper-case word w at i, not followed by a word character.
    bool MatchWord(qsizetype i, const char* w, qsizetype len) const
    {
        if (i + len > n) return false;
        for (qsizetype k = 0; k < len; ++k)
            if (UpAscii(p[i + k]) != char16_t(w[k])) return false;
        return !WordAt(i + len);
    }
    qsizetype SkipBlanksAndComments(qsizetype k) const;
    bool IsLoneBegin(qsizetype afterBegin) const;

    void TakeLine(qsizetype from, qsizetype to);
    void EndStatement(qsizetype from, qsizetype to);

    const QChar* p;
    qsizetype n;
    bool oneLine;
    bool remWh;
    bool done = false;
    QStringList lines;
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
        lines.append(t.toString());
}

void Scanner::EndStatement(qsizetype from, qsizetype to)
{
    TakeLine(from, to);
    if (oneLine) {
        done = true;
        return;
    }
    if (lines.isEmpty()) return;
    const QString joined = lines.size() == 1 ? lines.front() : lines.join(QLatin1String("\r\n"));
    lines.clear();
    const QStringView t = TrimBoth(joined);
    if (t.isEmpty()) return;
    if (out.size() == out.capacity()) out.reserve(out.isEmpty() ? 8 : out.size() * 4);
    out.append(t.size() == joined.size() ? joined : t.toString());
}

qsizetype Scanner::SkipBlanksAndComments(qsizetype k) const
{
    while (k < n) {
        if (IsBlank(p[k])) {
            ++k;
        } else if (p[k] == u'-' && k + 1 < n && p[k + 1] == u'-') {
            while (k < n && !IsBreak(p[k])) ++k;
        } else if (p[k] == u'/' && k + 1 < n && p[k + 1] == u'*') {
            k += 2;
            while (k < n && !(p[k] == u'*' && k + 1 < n && p[k + 1] == u'/')) ++k;
            k = k < n ? k + 2 : n;
        } else {
            break;
        }
    }
    return k;
}

// BEGIN, BEGIN DEFERRED, BEGIN IMMEDIATE or BEGIN EXCLUSIVE before a semicolon (or the end
// of the text) starts a transaction, not a block.
bool Scanner::IsLoneBegin(qsizetype k) const
{
    k = SkipBlanksAndComments(k);
    if (k >= n || p[k] == u';') return true;
    if (!IsWordChar(p[k])) return false;
    if (!MatchWord(k, "DEFERRED", 8) && !MatchWord(k, "IMMEDIATE", 9) && !MatchWord(k, "EXCLUSIVE", 9))
        return false;
    while (k < n && IsWordChar(p[k])) ++k;
    k = SkipBlanksAndComments(k);
    return k >= n || p[k] == u';';
}

void Scanner::Run()
{
    qsizetype i = 0, lineStart = 0, commentStart = 0;
    std::vector<char> stack;    // expected closers: ')', '}' or kEnd
    bool inQuote = false;
    QChar quoteClose;
    int comment = 0;            // 0 none, 1 line comment, 2 block comment

    auto endAt = [&](qsizetype end) {   // the statement ends before index `end`
        EndStatement(lineStart, end);
        i = end;
        lineStart = end;
        stack.clear();
        comment = 0;
    };

    while (i < n && !done) {
        const QChar c = p[i];
        if (inQuote) {
            if (c == quoteClose) {
                if (i + 1 < n && p[i + 1] == quoteClose) {
                    i += 2;
                    continue;
                }
                inQuote = false;
            }
            ++i;
            continue;
        }
        if (comment == 1) {
            if (IsBreak(c)) {
                // The comment goes, its line ends before "--", the break goes with it.
                TakeLine(lineStart, commentStart);
                ++i;
                if (c == u'\r' && i < n && p[i] == u'\n') ++i;
                lineStart = i;
                comment = 0;
            } else {
                ++i;
            }
            continue;
        }
        if (comment == 2) {
            if (c == u'*' && i + 1 < n && p[i + 1] == u'/') {
                comment = 0;
                i += 2;
            } else {
                ++i;
            }
            continue;
        }

        if (!stack.empty()) {
            const char top = stack.back();
            if (top != kEnd) {
                if (c.unicode() == char16_t(top)) {
                    stack.pop_back();
                    ++i;
                    continue;
                }
            } else if (!WordAt(i - 1)) {
                if (UpAscii(c) == u'E' && MatchWord(i, "END", 3)) {
                    stack.pop_back();
                    if (stack.empty() && !oneLine)
                        endAt(i + 3);
                    else
                        i += 3;
                    continue;
                }
                if (!oneLine && UpAscii(c) == u'T' && MatchWord(i, "TRANSACTION", 11)) {
                    endAt(i + 11);
                    continue;
                }
            }
        }

        switch (c.unicode()) {
        case u'"': case u'\'': case u'`':
            inQuote = true;
            quoteClose = c;
            ++i;
            break;
        case u'[':
            inQuote = true;
            quoteClose = u']';
            ++i;
            break;
        case u'-':
        case u'/':
            if (i + 1 < n && p[i + 1] == (c == u'-' ? u'-' : u'*')) {
                comment = c == u'-' ? 1 : 2;
                commentStart = i;
                i += 2;
            } else {
                ++i;
            }
            break;
        case u'(':
            stack.push_back(')');
            ++i;
            break;
        case u'{':
            stack.push_back('}');
            ++i;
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
            if (stack.empty())
                endAt(i + 1);
            else
                ++i;
            break;
        case u'B': case u'b':
            if (!WordAt(i - 1) && MatchWord(i, "BEGIN", 5)) {
                if (!IsLoneBegin(i + 5)) stack.push_back(kEnd);
                i += 5;
            } else {
                ++i;
            }
            break;
        case u'C': case u'c':
            // Inside a block or bracket a CASE has an END of its own.
            if (!stack.empty() && !WordAt(i - 1) && MatchWord(i, "CASE", 4)) {
                stack.push_back(kEnd);
                i += 4;
            } else {
                ++i;
            }
            break;
        default:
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

QString ReduceStatementToStr(const QString& sql)
{
    const QStringView text = TrimBoth(sql);
    if (text.isEmpty()) return QString();
    Scanner s(text, true, true);
    s.Run();
    return s.pieces.join(u' ');
}

}  // namespace StdSQLite3Split
