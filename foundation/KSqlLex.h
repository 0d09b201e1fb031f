#pragma once
// One SQL lexer under every schema reader: literals, quoted names, comments
// and words, each with its place in the text.
#include <QString>
#include <QList>
#include <QStringList>

enum class TSqlTokKind {
    Blank,        // white space and control characters
    LineComment,  // "--" up to (not including) CR or LF
    BlockComment, // "/*" up to "*/" or the end of the text
    Word,         // a bare word: letters, digits, "_", "$", non-ASCII
    Number,       // a numeric literal
    String,       // '...'
    Blob,         // x'...'
    QuotedName,   // "...", `...`, [...]
    Punct         // any other character (a few operators of two or three)
};

struct TSqlTok {
    TSqlTokKind Kind = TSqlTokKind::Blank;
    int Pos = 0;          // 0-based start in the text
    int Len = 0;          // characters taken from the text
    QString Value;        // names and strings without quotes, comments without markers
    bool Closed = true;   // False for a quote or block comment that runs to the end

    bool isBlankOrComment() const {
        return Kind == TSqlTokKind::Blank || Kind == TSqlTokKind::LineComment ||
               Kind == TSqlTokKind::BlockComment;
    }
    bool isComment() const { return Kind == TSqlTokKind::LineComment || Kind == TSqlTokKind::BlockComment; }
    bool isName() const { return Kind == TSqlTokKind::Word || Kind == TSqlTokKind::QuotedName; }
    // A keyword test: only bare words count, letter case ignored.
    bool is(const char* word) const;
    bool isPunct(QChar c) const { return Kind == TSqlTokKind::Punct && Len == 1 && Value.at(0) == c; }
};

using TSqlToks = QList<TSqlTok>;

// Every character of the text belongs to exactly one token.
TSqlToks SqlLex(const QString& s);

// The first token of s that is not blank, comment or the semicolon of an empty statement, when it
// is a bare word ('' otherwise): the verb of a statement, found without lexing the rest. Blanks
// and words are SqlLex's; a line comment runs to LF, as SQLite reads it, so that the word is the
// one SQLite's parser sees first.
QStringView SqlFirstWord(QStringView s);

// A token stream without blanks and comments, with the comments kept apart.
struct TSqlText {
    QString Src;
    TSqlToks All;      // every token
    TSqlToks Sig;      // significant tokens (no blanks, no comments)
    TSqlToks Comments; // comments in text order

    explicit TSqlText(const QString& s);
    QString raw(int sigIdx) const { const TSqlTok& t = Sig[sigIdx]; return Src.mid(t.Pos, t.Len); }
    // Index of the ")" that closes the "(" at sigIdx, or -1.
    int matchParen(int sigIdx) const;
    // The source text from the start of Sig[from] to the end of Sig[to] (inclusive), as written.
    QString rawSpan(int from, int to) const;
    // The same span cleaned outside literals: comments dropped, white space runs one blank,
    // no blank after a comma. Literals, names and numbers keep their text.
    QString cleanSpan(int from, int to) const;
    // The comment the readers keep: the last block comment, else the last line comment; trimmed.
    QString lastComment() const;
    // Significant token indexes of the items between "(" at open and its ")", split at
    // top-level commas: pairs of first and last index (an empty item gives first > last).
    QList<QPair<int, int>> splitItems(int open, int close) const;
    // First significant index >= from whose token is the keyword, at bracket depth 0 relative to from.
    int findWord(const char* word, int from, int to = -1) const;
};

// A comment text made safe to stand between "/*" and "*/".
QString SafeCommentText(const QString& s);
