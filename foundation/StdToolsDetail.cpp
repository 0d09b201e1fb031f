// Delimited-text helpers shared by the table reader and the grid helpers.
#include "StdToolsDetail.h"

// The delimiter candidates in order of preference; the most frequent wins.
// With doubled off on entry, a line whose fields are all separated by the
// delimiter written twice switches the doubled style on.
void stdtools_detail::GuessTableDelimiter(const QString& Line, QChar& Delim, bool& DoubledDelim)
{
    static const QChar cand[8] = {u',', u';', u'\t', u':', u'|', u'&', u'\\', u'/'};
    double best = -1;
    for (int j = 0; j < 8; ++j) {
        // The count decides. The fraction runs from 7/8 for the comma down to 0 for "/" and stays
        // below 1, so it only settles ties: one comma and one semicolon score 1.875 against 1.75.
        const double score = double(Line.count(cand[j])) + double(8 - (j + 1)) / 8.0;
        if (score > best) {
            best = score;
            Delim = cand[j];
        }
    }
    if (DoubledDelim) return;
    const QChar mark(0x00FE);
    QString copy = Line;
    const QString twice = QString(Delim) + Delim;
    qsizetype from = 0;
    // Pairs are marked from the left, then removed. "a,,b,,c" leaves "abc" and turns the doubled
    // style on; "a,,b,c" and "a,,,b" keep a single comma and do not. Only the first 129 pairs are
    // marked.
    for (int hits = 0; hits < 129; ++hits) {
        const qsizetype p = copy.indexOf(twice, from);
        if (p < 0) break;
        copy[p] = mark;
        copy[p + 1] = mark;
        from = p + 1;
    }
    copy.remove(mark);
    copy = copy.trimmed();
    // A line of nothing but pairs leaves an empty copy and proves no style.
    if (!copy.isEmpty() && !copy.contains(Delim)) DoubledDelim = true;
}

QStringList stdtools_detail::SplitLine(const QString& Line, QChar Delim)
{
    QStringList items;
    if (Line.isEmpty()) return items;
    if (Delim.isNull()) {
        // True on entry ends the guess before its pair test: the splitting below goes by single
        // delimiters.
        bool dd = true;
        GuessTableDelimiter(Line, Delim, dd);
    }
    const qsizetype n = Line.size();
    const QChar q = u'"';
    qsizetype i = 0;
    while (i < n) {
        while (i < n && Line[i] == u' ') ++i;
        if (i >= n) {
            items.append(QString());
            return items;
        }
        if (Line[i] == q) {
            QString f;
            qsizetype j = i + 1;
            bool closed = false;
            // Stops one short of the end so that Line[j + 1] can be read; a closing quote in the
            // last position is recognised after the loop.
            while (j < n - 1) {
                if (Line[j] == q) {
                    if (Line[j + 1] == q) {
                        f += q;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                f += Line[j];
                ++j;
            }
            if (!closed) {
                if (j == n - 1 && Line[j] == q) {
                    closed = true;
                } else {
                    while (j < n) f += Line[j++];
                }
            }
            items.append(f);
            if (!closed) return items;
            // Text between the closing quote and the next delimiter is dropped: "a"x,b gives a and
            // b.
            const qsizetype d = Line.indexOf(Delim, j + 1);
            if (d < 0) return items;
            i = d + 1;
            // A delimiter that ends the line opens one more, empty field.
            if (i >= n) items.append(QString());
            continue;
        }
        if (Line[i] == Delim) {
            items.append(QString());
            ++i;
            if (i >= n) items.append(QString());
            continue;
        }
        qsizetype d = Line.indexOf(Delim, i);
        if (d < 0) d = n;
        QString f = Line.mid(i, d - i);
        f.replace(QStringLiteral("\"\""), QStringLiteral("\""));
        items.append(f);
        i = d + 1;
        // d < n tells a delimiter found from the end of the line: "a," gives two fields, "a" one.
        if (d < n && i >= n) items.append(QString());
    }
    return items;
}

QString stdtools_detail::JoinLine(const QStringList& Items, QChar Delim)
{
    QString r;
    for (qsizetype k = 0; k < Items.size(); ++k) {
        if (k > 0) r += Delim;
        const QString& s = Items[k];
        if (s.contains(u'"') || s.contains(Delim)) {
            QString t = s;
            // Inner quotes are doubled before the outer ones go on, so a"b becomes "a""b", which
            // SplitLine reads back as a"b.
            t.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            r += u'"' + t + u'"';
        } else {
            r += s;
        }
    }
    return r;
}

QString stdtools_detail::QuoteField(const QString& Value, const QString& Delim)
{
    QString v = Value;
    // The size test keeps a lone quote from counting as both ends; it is data and comes out as
    // four quotes.
    if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"')) v = v.mid(1, v.size() - 2);
    bool quoted = false;
    if (v.contains(u'"')) {
        v.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        quoted = true;
    }
    // The empty Delim is tested first because every string contains the empty string, which would
    // quote every value.
    if (quoted || (!Delim.isEmpty() && v.contains(Delim))) return u'"' + v + u'"';
    return v;
}

