/*
 * Cuts SQL text into tokens in one pass from left to right and answers questions about its
 * structure. SqlLex makes the tokens, and TSqlText sorts them into significant ones and comments.
 * The TSqlText methods take and return indexes into Sig, not into All, and go back to the source
 * through each token's Pos and Len. Nothing is rejected: an unclosed quote or comment becomes a
 * token that runs to the end with Closed false. SqlFirstWord scans by itself and builds no tokens.
 */
#include "KSqlLex.h"

namespace {
// Digits count as word characters, so SqlLex has to test for a number before it tests for a word.
// The 0x80 limit also keeps both halves of a surrogate pair in one word.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() >= 0x80;
}
// ASCII digits only, unlike isLetterOrNumber; other scripts' digits belong to words.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
} // namespace

bool TSqlTok::is(const char* word) const
{
    // A quoted name never matches, so a column written as "select" is not taken for the keyword.
    if (Kind != TSqlTokKind::Word)
        return false;
    return Value.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// The order of the branches matters: comments come before operators, and blobs and numbers before
// words, because their first characters would also fit the later branch. Every branch moves i
// forward by at least one character, which ends the loop and leaves no gap between tokens.
TSqlToks SqlLex(const QString& s)
{
    TSqlToks out;
    const int n = int(s.size());
    out.reserve(n / 3 + 4);
    int i = 0;
    auto push = [&](TSqlTokKind k, int start, int end, const QString& value, bool closed = true) {
        TSqlTok t;
        t.Kind = k;
        t.Pos = start;
        t.Len = end - start;
        t.Value = value;
        t.Closed = closed;
        out.append(t);
    };
    while (i < n) {
        const QChar c = s.at(i);
        const int start = i;
        if (c.unicode() <= 32 || c.isSpace()) {
            while (i < n && (s.at(i).unicode() <= 32 || s.at(i).isSpace()))
                ++i;
            push(TSqlTokKind::Blank, start, i, QString());
        } else if (c == u'-' && i + 1 < n && s.at(i + 1) == u'-') {
            i += 2;
            // The line end is not part of the comment; it starts the blank token that follows.
            while (i < n && s.at(i) != u'\r' && s.at(i) != u'\n')
                ++i;
            push(TSqlTokKind::LineComment, start, i, s.mid(start + 2, i - start - 2));
        } else if (c == u'/' && i + 1 < n && s.at(i + 1) == u'*') {
            const int close = int(s.indexOf(QLatin1String("*/"), i + 2));
            if (close < 0) {
                i = n;
                push(TSqlTokKind::BlockComment, start, i, s.mid(start + 2), false);
            } else {
                i = close + 2;
                push(TSqlTokKind::BlockComment, start, i, s.mid(start + 2, close - start - 2));
            }
        } else if ((c == u'x' || c == u'X') && i + 1 < n && s.at(i + 1) == u'\'') {
            // The content is not checked for hex digits, and the first quote ends it. For x'0A'
            // the Value is 0A and Len is 5.
            i += 2;
            while (i < n && s.at(i) != u'\'')
                ++i;
            const bool closed = i < n;
            if (closed)
                ++i;
            push(TSqlTokKind::Blob, start, i, s.mid(start + 2, (closed ? i - 1 : i) - start - 2), closed);
        } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            QString v;
            bool closed = false;
            ++i;
            while (i < n) {
                const QChar d = s.at(i);
                if (d == close) {
                    // A doubled quote stands for one quote character: 'it''s' has Len 7 and the
                    // Value it's. Brackets have no such doubling, so the first "]" ends the name.
                    if (c != u'[' && i + 1 < n && s.at(i + 1) == close) {
                        v += d;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                v += d;
                ++i;
            }
            push(c == u'\'' ? TSqlTokKind::String : TSqlTokKind::QuotedName, start, i, v, closed);
        } else if (isDigit(c) || (c == u'.' && i + 1 < n && isDigit(s.at(i + 1)))) {
            // Needs a character after the "x". A bare "0x" at the end of the text goes through the
            // decimal branch, whose last loop takes the "x" along.
            if (c == u'0' && i + 2 < n && (s.at(i + 1) == u'x' || s.at(i + 1) == u'X')) {
                i += 2;
                while (i < n && isWordChar(s.at(i)))
                    ++i;
            } else {
                while (i < n && (isDigit(s.at(i)) || s.at(i) == u'_'))
                    ++i;
                if (i < n && s.at(i) == u'.') {
                    ++i;
                    while (i < n && (isDigit(s.at(i)) || s.at(i) == u'_'))
                        ++i;
                }
                if (i < n && (s.at(i) == u'e' || s.at(i) == u'E')) {
                    // Looks ahead with j, so that a sign is taken only if a digit follows it.
                    // "1e+5" is one token, while "1e+x" gives "1e", "+" and "x".
                    int j = i + 1;
                    if (j < n && (s.at(j) == u'+' || s.at(j) == u'-'))
                        ++j;
                    if (j < n && isDigit(s.at(j))) {
                        i = j;
                        while (i < n && isDigit(s.at(i)))
                            ++i;
                    }
                }
                // "12abc" is not a number in SQL: take the rest as one word
                while (i < n && isWordChar(s.at(i)))
                    ++i;
            }
            push(TSqlTokKind::Number, start, i, s.mid(start, i - start));
        } else if (isWordChar(c)) {
            while (i < n && isWordChar(s.at(i)))
                ++i;
            push(TSqlTokKind::Word, start, i, s.mid(start, i - start));
        } else {
            // "->>" must stand before "->", since the first match wins. An operator of two or
            // three characters never satisfies isPunct, which asks for a length of one.
            static const char* ops[] = {"->>", "->", "<>", "<=", ">=", "==", "!=", "||", "<<", ">>"};
            int len = 1;
            for (const char* op : ops) {
                const int l = int(qstrlen(op));
                if (s.mid(i, l) == QLatin1String(op)) {
                    len = l;
                    break;
                }
            }
            i += len;
            push(TSqlTokKind::Punct, start, i, s.mid(start, len));
        }
    }
    return out;
}

// The result is a view into s, so the text behind s must outlive it.
QStringView SqlFirstWord(QStringView s)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    for (;;) {
        // semicolons before the statement end empty ones
        while (i < n && (s[i].unicode() <= 32 || s[i].isSpace() || s[i] == u';'))
            ++i;
        if (i + 1 < n && s[i] == u'-' && s[i + 1] == u'-') {
            // to the end of the line as SQLite reads it: a CR alone ends nothing
            i += 2;
            while (i < n && s[i] != u'\n')
                ++i;
        } else if (i + 1 < n && s[i] == u'/' && s[i + 1] == u'*') {
            const qsizetype close = s.indexOf(u"*/", i + 2);
            // An unclosed comment swallows the rest, and the result is empty.
            i = close < 0 ? n : close + 2;
        } else {
            break;
        }
    }
    // a number, a blob literal or a quote is no bare word
    if (i >= n || isDigit(s[i]) || !isWordChar(s[i]) || ((s[i] == u'x' || s[i] == u'X') && i + 1 < n && s[i + 1] == u'\''))
        return {};
    qsizetype end = i + 1;
    while (end < n && isWordChar(s[end]))
        ++end;
    return s.mid(i, end - i);
}

TSqlText::TSqlText(const QString& s) : Src(s), All(SqlLex(s))
{
    Sig.reserve(All.size() / 2 + 2);
    // Sig and Comments hold copies, whose Pos still counts from the start of Src. Blanks are kept
    // in All alone.
    for (const TSqlTok& t : All) {
        if (t.isComment())
            Comments.append(t);
        else if (t.Kind != TSqlTokKind::Blank)
            Sig.append(t);
    }
}

// sigIdx should be the index of a "(". In "(a, (b))" index 0 gives 6 and index 3 gives 5. Brackets
// inside strings, quoted names and comments do not count, as they are no Punct tokens in Sig.
int TSqlText::matchParen(int sigIdx) const
{
    int depth = 0;
    for (int i = sigIdx; i < Sig.size(); ++i) {
        if (Sig[i].isPunct(u'('))
            ++depth;
        else if (Sig[i].isPunct(u')')) {
            if (--depth == 0)
                return i;
        }
    }
    return -1;
}

QString TSqlText::rawSpan(int from, int to) const
{
    // An empty item from splitItems has from greater than to and so gives an empty string here.
    if (from < 0 || to < from || to >= Sig.size())
        return QString();
    const int a = Sig[from].Pos;
    const int b = Sig[to].Pos + Sig[to].Len;
    return Src.mid(a, b - a);
}

QString TSqlText::cleanSpan(int from, int to) const
{
    if (from < 0 || to < from || to >= Sig.size())
        return QString();
    const int a = Sig[from].Pos;
    const int b = Sig[to].Pos + Sig[to].Len;
    QString out;
    bool pendingBlank = false;
    // Walks All rather than Sig, because Sig no longer shows where blanks and comments stood.
    for (const TSqlTok& t : All) {
        if (t.Pos < a)
            continue;
        if (t.Pos >= b)
            break;
        if (t.isBlankOrComment()) {
            pendingBlank = true;
            continue;
        }
        if (pendingBlank && !out.isEmpty() && !out.endsWith(u','))
            out += u' ';
        pendingBlank = false;
        // Takes the source text and not Value, which has lost its quotes and its doubled quote
        // characters.
        out += Src.mid(t.Pos, t.Len);
    }
    return out;
}

QString TSqlText::lastComment() const
{
    for (int i = int(Comments.size()) - 1; i >= 0; --i)
        if (Comments[i].Kind == TSqlTokKind::BlockComment)
            return Comments[i].Value.trimmed();
    if (!Comments.isEmpty())
        return Comments.last().Value.trimmed();
    return QString();
}

// For "(a, f(b,c), )" with open 0 and close 10 the pairs are (1,1), (3,8) and (10,9), the last one
// empty. The comma inside f( ) is passed over because depth is 1 there. "()" gives the single
// empty pair (1,0), so the list always has an entry.
QList<QPair<int, int>> TSqlText::splitItems(int open, int close) const
{
    QList<QPair<int, int>> items;
    int depth = 0;
    int first = open + 1;
    for (int i = open + 1; i < close; ++i) {
        if (Sig[i].isPunct(u'('))
            ++depth;
        else if (Sig[i].isPunct(u')'))
            --depth;
        else if (depth == 0 && Sig[i].isPunct(u',')) {
            items.append({first, i - 1});
            first = i + 1;
        }
    }
    items.append({first, close - 1});
    return items;
}

int TSqlText::findWord(const char* word, int from, int to) const
{
    // A negative or too large end means the last significant token.
    if (to < 0 || to >= Sig.size())
        to = int(Sig.size()) - 1;
    // Words inside brackets are passed over: in "a IN (SELECT b WHERE c) WHERE d" a search for
    // WHERE from 0 finds index 8, not 5.
    int depth = 0;
    for (int i = qMax(0, from); i <= to; ++i) {
        if (Sig[i].isPunct(u'('))
            ++depth;
        else if (Sig[i].isPunct(u')'))
            --depth;
        else if (depth == 0 && Sig[i].is(word))
            return i;
    }
    return -1;
}

QString SafeCommentText(const QString& s)
{
    QString r = s;
    // "*/" would end the comment early; "/*" is harmless but kept apart too.
    while (r.contains(QLatin1String("*/")))
        r.replace(QLatin1String("*/"), QLatin1String("* /"));
    return r;
}
