/*
 * Replaces delimited regions of a text by numbered tokens in one pass from left to right and, on
 * request, records what each token stands for. ParseQuoteSets turns specs into start and end marks
 * and serves TokenizeQuotedText twice: for the frame of the token itself and for the region marks.
 * The scan keeps one open region at a time, so regions do not nest and another start mark inside
 * one is plain content.
 */
#include "KTokens.h"
#include <exception>

namespace {
QString trimBlanksAndControls(const QString& s)
{
    int a = 0, b = int(s.size());
    while (a < b && s.at(a).unicode() <= 32) ++a;
    while (b > a && s.at(b - 1).unicode() <= 32) --b;
    return s.mid(a, b - a);
}
} // namespace

int ParseQuoteSets(const QStringList& Specs, TQuoteSets& Sets)
{
    Sets.clear();
    for (const QString& quoteSpec : Specs) {
        if (quoteSpec.isEmpty()) continue;
        if (quoteSpec.size() == 1) {
            Sets.append({quoteSpec, quoteSpec});
            continue;
        }
        QString start, end;
        bool dot = false;
        for (QChar c : quoteSpec) {
            if (!dot) {
                if (c == u'.')
                    dot = true;
                else
                    start += c;
            } else if (c != u'.')
                end += c;
        }
        start = trimBlanksAndControls(start);
        end = trimBlanksAndControls(end);
        if (dot && !start.isEmpty()) Sets.append({start, end});
    }
    return int(Sets.size());
}

// Tokens is cleared before the early return, so a text of one character or less still empties it.
// If clearing throws, recording is off but the text is tokenized all the same.
QString TokenizeQuotedText(const QString& Text, TStringList* Tokens, bool KeepDelimiters, const QString& QuoteSpecs,
                           const QString& TokenSpec)
{
    bool listOk = Tokens != nullptr;
    if (Tokens) {
        try {
            Tokens->Clear();
        } catch (const std::exception&) {
            listOk = false;
        }
    }
    QStringList items;
    for (const QString& it : QuoteSpecs.trimmed().split(u','))
        if (!it.trimmed().isEmpty()) items.append(it.trimmed());
    TQuoteSets tk;
    QString tkStart = QStringLiteral("#T"), tkEnd = QStringLiteral("#");
    // TokenSpec is not split at commas and its first pair wins; without a usable one the tokens
    // read #T1#, #T2# and so on.
    if (ParseQuoteSets(QStringList{TokenSpec}, tk) > 0) {
        tkStart = tk[0].qtStart;
        tkEnd = tk[0].qtEnd;
    }
    TQuoteSets sets;
    ParseQuoteSets(items, sets);
    const int n = int(Text.size());
    if (sets.isEmpty() || n <= 1) return Text;

    QString out;
    int counter = 0;
    int open = -1; // the set of the open region
    QString value;
    // Must run while open still names the set, since the end mark comes from it. With the set
    // "[.]", "a [b] c" becomes "a #T1# c" and the line is "#T1#=b", or "#T1#=[b]" with
    // KeepDelimiters.
    auto close = [&]() {
        ++counter;
        const QString token = tkStart + QString::number(counter) + tkEnd;
        out += token;
        if (listOk) {
            const TQuoteSet& s = sets[open];
            Tokens->Add(token + u'=' + (KeepDelimiters ? s.qtStart + value + s.qtEnd : value));
        }
        open = -1;
        value.clear();
    };
    for (int i = 0; i < n; ++i) {
        const QChar c = Text.at(i);
        if (open < 0) {
            bool opened = false;
            for (int s = 0; s < sets.size(); ++s) {
                const QString& st = sets[s].qtStart;
                // Sets are tried in spec order and the first match wins, so a longer start mark
                // has to be listed before a shorter one it begins with.
                if (st.at(0) == c && Text.mid(i, st.size()) == st) {
                    open = s;
                    value.clear();
                    i += int(st.size()) - 1;
                    opened = true;
                    break;
                }
            }
            if (!opened) out += c;
            continue;
        }
        const QString& end = sets[open].qtEnd;
        if (end.isEmpty()) {
            if (c == u'\r' || c == u'\n') {
                close();
                --i; // read again as outside text
            } else {
                value += c;
                if (i == n - 1) close();
            }
        } else if (end.size() >= 2) {
            if (Text.mid(i, end.size()) == end) {
                i += int(end.size()) - 1;
                close();
            } else
                value += c;
        } else if (c == end.at(0)) {
            // A doubled end character is content and kept once: 'it''s' has the value it's. One
            // after a backslash is content too, and the backslash stays in the value.
            if (i + 1 < n && Text.at(i + 1) == c) {
                value += c;
                ++i;
            } else if (i > 0 && Text.at(i - 1) == u'\\')
                value += c;
            else
                close();
        } else
            value += c;
    }
    return out;
}
