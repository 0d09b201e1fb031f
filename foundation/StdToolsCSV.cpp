#include "StdToolsCSV.h"
#include "StdToolsText.h"
#include <exception>

// ---- Delimited text --------------------------------------------------------

namespace {

const QString Quote2 = QStringLiteral("\"\"");
const QString Quote1 = QStringLiteral("\"");

QString Undouble(QString s)
{
    if (s.contains(u'"')) s.replace(Quote2, Quote1);
    return s;
}

}  // namespace

int SplitDelimitedLine(const QString& Line, TStringList& Items, QChar Delim)
{
    const qsizetype n = Line.size();
    int count = 0;
    auto put = [&](const QString& f) {
        if (count < Items.Count()) Items.SetStrings(count, f);
        else Items.Add(f);
        ++count;
    };
    // a delimiter that separates at the very end leaves one more, empty, field; one inside
    // an unterminated quote is part of the value
    bool endedOnDelim = false;
    Items.BeginUpdate();
    qsizetype p = 0;
    while (p < n) {
        while (p < n && Line[p] == u' ') ++p;
        if (p >= n) { put(QString()); break; }
        const QChar c = Line[p];
        if (c == u'"') {
            qsizetype close = -1;
            qsizetype j = p + 1;
            while (j < n - 1) {
                if (Line[j] == u'"') {
                    if (Line[j + 1] == u'"') { j += 2; continue; }
                    close = j;
                    break;
                }
                ++j;
            }
            if (close < 0 && n - 1 > p && Line[n - 1] == u'"') close = n - 1;
            if (close < 0) {
                put(Undouble(Line.mid(p + 1)));
                break;
            }
            put(Undouble(Line.mid(p + 1, close - p - 1)));
            const qsizetype d = Line.indexOf(Delim, close + 1);
            if (d < 0) break;
            endedOnDelim = d == n - 1;
            p = d + 1;
        } else if (c == Delim) {
            put(QString());
            endedOnDelim = p == n - 1;
            ++p;
        } else {
            qsizetype d = Line.indexOf(Delim, p);
            if (d < 0) d = n;
            put(Undouble(Line.mid(p, d - p)));
            endedOnDelim = d == n - 1;
            p = d + 1;
        }
    }
    if (endedOnDelim) put(QString());
    while (Items.Count() > count) Items.Delete(Items.Count() - 1);
    Items.EndUpdate();
    return count;
}

bool GuessCSVDelimiter(const QString& Line, QChar& Delim, bool& DoubledDelim)
{
    static const char16_t candidates[] = {u',', u';', u'\t', u':', u'|', u'&', u'\\', u'/'};
    qsizetype best = -1;
    QChar winner = u',';
    for (char16_t cand : candidates) {
        const qsizetype k = Line.count(QChar(cand));
        if (k > best) { best = k; winner = QChar(cand); }
    }
    Delim = winner;
    if (!DoubledDelim) {
        const QChar mark(0x00FE);
        const QString pair = QString(2, winner);
        QString copy = Line;
        qsizetype from = 0;
        for (int marks = 0; marks < 129; ++marks) {
            const qsizetype hit = copy.indexOf(pair, from);
            if (hit < 0) break;
            copy.replace(hit, 2, mark);
            from = hit + 1;
        }
        copy.remove(mark);
        copy = Trim(copy);
        if (!copy.isEmpty() && !copy.contains(winner)) DoubledDelim = true;
    }
    return true;
}

int ParseCSVLine(const QString& Line, TStringList& Items, QChar Delim)
{
    if (Delim == QChar(u'\0')) {
        bool skipDoubled = true;
        GuessCSVDelimiter(Line, Delim, skipDoubled);
    }
    return SplitDelimitedLine(Line, Items, Delim);
}

QString StringsToCSVLine(const TStringList& Items, QChar Delim)
{
    QString r;
    for (int i = 0; i < Items.Count(); ++i) {
        if (i) r += Delim;
        const QString& s = Items[i];
        if (s.contains(u'"') || s.contains(Delim)) {
            QString q = s;
            q.replace(Quote1, Quote2);
            r += u'"';
            r += q;
            r += u'"';
        } else {
            r += s;
        }
    }
    return r;
}

QString CSVQuoteField(const QString& Value, bool /*ReplaceDelim*/, const QString& Delim)
{
    QString v = Value;
    if (v.size() >= 2 && v.front() == u'"' && v.back() == u'"') v = v.mid(1, v.size() - 2);
    bool hadQuote = false;
    if (v.contains(u'"')) {
        v.replace(Quote1, Quote2);
        hadQuote = true;
    }
    if (hadQuote || (!Delim.isEmpty() && v.contains(Delim))) return Quote1 + v + Quote1;
    return v;
}

QString QuotedListStr(const TStringList& Items, const QString& OpenQuote, const QString& EscapeQuote,
                      const QString& CloseQuote)
{
    if (Items.Count() == 0) return QString();
    const QString open = OpenQuote;
    const QString close = CloseQuote.isEmpty() ? OpenQuote : CloseQuote;
    QString esc = EscapeQuote;
    if (esc.isEmpty() && close == open) esc = open;
    QString r;
    for (int i = 0; i < Items.Count(); ++i) {
        QString item = Items[i];
        if (!open.isEmpty()) item.replace(open, esc + open);
        if (!close.isEmpty() && close != open) item.replace(close, esc + close);
        if (i) r += QStringLiteral(", ");
        r += open + item + close;
    }
    return r;
}

bool CSVRowToPropList(const TStringList& Lines, TStringList& Out, int Row)
{
    Out.Clear();
    if (Row < 0 || Row >= Lines.Count()) return false;
    TStringList names, values;
    ParseCSVLine(Lines[0], names, u',');
    ParseCSVLine(Lines[Row], values, u',');
    if (values.Count() < names.Count()) return false;
    for (int i = 0; i < names.Count(); ++i) {
        const QString name = Trim(names[i]);
        if (!name.isEmpty()) Out.SetValues(name, values[i]);
    }
    return Out.Count() > 0;
}

QString JSONEscapeStr(const QString& S)
{
    static const char hex[] = "0123456789ABCDEF";
    QString r;
    r.reserve(S.size() + 8);
    for (QChar ch : S) {
        const char16_t c = ch.unicode();
        switch (c) {
        case u'"': r += QLatin1String("\\\""); continue;
        case u'\\': r += QLatin1String("\\\\"); continue;
        case u'/': r += QLatin1String("\\/"); continue;
        case u'\b': r += QLatin1String("\\b"); continue;
        case u'\t': r += QLatin1String("\\t"); continue;
        case u'\n': r += QLatin1String("\\n"); continue;
        case u'\f': r += QLatin1String("\\f"); continue;
        case u'\r': r += QLatin1String("\\r"); continue;
        default: break;
        }
        if (c < 0x20 || c > 0x7E) {
            r += QLatin1String("\\u");
            r += QChar(hex[(c >> 12) & 15]);
            r += QChar(hex[(c >> 8) & 15]);
            r += QChar(hex[(c >> 4) & 15]);
            r += QChar(hex[c & 15]);
        } else {
            r += ch;
        }
    }
    return r;
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
static bool IsJSONNumber(const QString& t)
{
    const qsizetype n = t.size();
    qsizetype i = 0;
    auto digit = [&](qsizetype k) { return k < n && t[k] >= u'0' && t[k] <= u'9'; };
    if (i < n && t[i] == u'-') ++i;
    if (!digit(i)) return false;
    if (t[i] == u'0') ++i;
    else while (digit(i)) ++i;
    if (i < n && t[i] == u'.') {
        ++i;
        if (!digit(i)) return false;
        while (digit(i)) ++i;
    }
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
        if (!digit(i)) return false;
        while (digit(i)) ++i;
    }
    return i == n;
}

QString JSONValueStr(const QString& S)
{
    const QString t = Trim(S);
    if (t.isEmpty()) return Quote2;
    if (t.size() == 4 || t.size() == 5) {
        const QString u = UpperCaseASCII(t);
        if (u == QLatin1String("NULL") || u == QLatin1String("TRUE") || u == QLatin1String("FALSE"))
            return LowerCaseASCII(t);
    }
    QString bare = t;
    bare.remove(u' ');
    if (IsJSONNumber(bare)) return bare;
    return Quote1 + JSONEscapeStr(t) + Quote1;
}

QString XMLEscapeStr(const QString& S)
{
    QString r;
    r.reserve(S.size() + 8);
    for (QChar ch : S) {
        const char16_t c = ch.unicode();
        switch (c) {
        case u'&': r += QLatin1String("&amp;"); break;
        case u'<': r += QLatin1String("&lt;"); break;
        case u'>': r += QLatin1String("&gt;"); break;
        case u'"': r += QLatin1String("&quot;"); break;
        default:
            if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') r += QChar(0xFFFD);
            else r += ch;
        }
    }
    return r;
}

static bool IsXMLNameLetter(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')) return true;
    return u >= 0xC0 && c.isLetter();
}

QString XMLNameStr(const QString& Name)
{
    QString r;
    r.reserve(Name.size() + 1);
    for (QChar c : Name) {
        const bool ok = IsXMLNameLetter(c) || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' || c == u'.';
        r += ok ? c : QChar(u'_');
    }
    if (r.isEmpty() || !(IsXMLNameLetter(r[0]) || r[0] == u'_')) r.prepend(u'_');
    return r;
}

bool CSVToXML(const TStringList& Lines, TStringList& Out, QChar Delim)
{
    if (Lines.Count() < 2) return false;
    int F = 0;
    const int R = Lines.Count() - 1;
    bool updating = false;
    try {
        TStringList names, fields;
        F = ParseCSVLine(Lines[0], names, Delim);
        QStringList tags;
        for (int k = 0; k < F; ++k) tags.append(XMLNameStr(names[k]));
        Out.Clear();
        Out.BeginUpdate();
        updating = true;
        Out.Add(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"));
        Out.Add(QStringLiteral("<data>"));
        for (int r = 0; r < R; ++r) {
            Out.Add(QStringLiteral("  <record idx=\"") + QString::number(r) + QStringLiteral("\">"));
            if (ParseCSVLine(Lines[r + 1], fields, Delim) >= F) {
                for (int k = 0; k < F; ++k)
                    Out.Add(QStringLiteral("    <") + tags[k] + u'>' + XMLEscapeStr(fields[k]) + QStringLiteral("</")
                            + tags[k] + u'>');
            }
            Out.Add(QStringLiteral("  </record>"));
        }
        Out.Add(QStringLiteral("  <results>"));
        Out.Add(QStringLiteral("    <records>") + QString::number(R) + QStringLiteral("</records>"));
        Out.Add(QStringLiteral("    <fields>") + QString::number(F) + QStringLiteral("</fields>"));
        Out.Add(QStringLiteral("    <error></error>"));
        Out.Add(QStringLiteral("  </results>"));
        Out.Add(QStringLiteral("</data>"));
        Out.EndUpdate();
        return true;
    } catch (...) {
        if (updating) Out.EndUpdate();
        Out.Clear();
        Out.Add(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"));
        Out.Add(QStringLiteral("<data>"));
        Out.Add(QStringLiteral("  <results>"));
        Out.Add(QStringLiteral("    <records>") + QString::number(R) + QStringLiteral("</records>"));
        Out.Add(QStringLiteral("    <fields>") + QString::number(F) + QStringLiteral("</fields>"));
        Out.Add(QStringLiteral("    <error>Fatal Exception converting to XML</error>"));
        Out.Add(QStringLiteral("  </results>"));
        Out.Add(QStringLiteral("</data>"));
        return false;
    }
}

bool CSVToJSON(const TStringList& Lines, TStringList& Out, QChar Delim)
{
    Out.Clear();
    if (Lines.Count() < 2) return false;
    int F = 0;
    const int R = Lines.Count() - 1;
    bool updating = false;
    try {
        TStringList names, fields;
        F = ParseCSVLine(Lines[0], names, Delim);
        // the record-number key must not clash with a field of the header
        QString key = QStringLiteral("Record_No");
        bool first = true;
        auto clashes = [&](const QString& k) {
            for (int i = 0; i < names.Count(); ++i)
                if (SameTextASCII(names[i], k)) return true;
            return false;
        };
        while (clashes(key)) {
            key = IncTrailingNumber(key, first ? 2 : 1, 0, 1);
            first = false;
        }
        QStringList keys;
        for (int k = 0; k < F; ++k) keys.append(QStringLiteral(", \"") + JSONEscapeStr(names[k]) + QStringLiteral("\":"));
        const QString recordStart = QStringLiteral("    { \"") + JSONEscapeStr(key) + QStringLiteral("\":");
        Out.BeginUpdate();
        updating = true;
        Out.Add(QStringLiteral("{ \"data\": ["));
        for (int r = 0; r < R; ++r) {
            QString line = recordStart + QString::number(r);
            if (ParseCSVLine(Lines[r + 1], fields, Delim) >= F) {
                for (int k = 0; k < F; ++k) line += keys[k] + JSONValueStr(fields[k]);
            }
            line += r + 1 < R ? QStringLiteral(" },") : QStringLiteral(" }");
            Out.Add(line);
        }
        Out.Add(QStringLiteral("  ],"));
        Out.Add(QStringLiteral("  \"results\": { \"records\":") + QString::number(R) + QStringLiteral(", \"fields\":")
                + QString::number(F) + QStringLiteral(", \"error\":false } "));
        Out.Add(QStringLiteral("}"));
        Out.EndUpdate();
        return true;
    } catch (...) {
        if (updating) Out.EndUpdate();
        Out.Clear();
        Out.Add(QStringLiteral("{ \"results\": { \"records\":") + QString::number(R) + QStringLiteral(", \"fields\":")
                + QString::number(F) + QStringLiteral(", \"error\":\"Fatal Exception converting to JSON\" } }"));
        return false;
    }
}
