/*
 * Supplies text, number, date and colour helpers that mostly answer a fallback value when the
 * input is unusable. The number readers form a chain: the integer versions call StrToFloatSafe,
 * which tries a strict decimal parse first and a cleaned-up copy of the text second. The fuzzy
 * matchers reduce both texts to upper-case letters and digits, score them position by position and
 * keep the best item. Letters and digits are judged by ASCII alone, so accented letters count as
 * other characters. One changeable value outlives a call, the default date pattern, which
 * DateToStrDef can replace.
 */
#include "StdToolsText.h"
#include <algorithm>
#include <cmath>
#include <limits>

// ---- Text routines ---------------------------------------------------------

namespace {

inline bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
inline bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
inline bool IsLetterDigitSpace(QChar c) { return c == u' ' || IsDigit(c) || IsAsciiLetter(c); }

// Case-blind search with the ASCII fold; from is 0-based; -1 when absent.
qsizetype IndexOfCI(const QString& upperS, const QString& upperSub, qsizetype from)
{
    // The comparison itself is exact; the caller folds both texts beforehand. ReplaceAllStr relies
    // on this to use one search for both of its modes, passing unfolded texts when case matters.
    return upperS.indexOf(upperSub, from, Qt::CaseSensitive);
}

// A plain decimal number: sign, digits, "." and fraction, exponent; "." whatever the locale.
bool ParsePlainDecimal(const QString& t, double& v)
{
    // Checks the whole shape by hand before converting, so blanks, separators or trailing letters
    // are refused. v is written only on success.
    const qsizetype n = t.size();
    qsizetype i = 0;
    if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
    qsizetype digits = 0;
    while (i < n && IsDigit(t[i])) { ++i; ++digits; }
    if (i < n && t[i] == u'.') {
        ++i;
        while (i < n && IsDigit(t[i])) { ++i; ++digits; }
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." and "+" do not.
    if (digits == 0) return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
        qsizetype ed = 0;
        while (i < n && IsDigit(t[i])) { ++i; ++ed; }
        if (ed == 0) return false;
    }
    if (i != n) return false;
    bool ok = false;
    const double d = t.toDouble(&ok);  // QString::toDouble reads the C locale
    // A well-formed number can still be too large for a double, such as "1e999"; it is refused
    // here.
    if (!ok || !std::isfinite(d)) return false;
    v = d;
    return true;
}

bool TruncToInt64(double d, qint64& v)
{
    if (!std::isfinite(d)) return false;
    const double t = std::trunc(d);
    // The upper bound is 2^63, which a double holds exactly while the largest qint64 does not,
    // hence ">=". The lower bound -2^63 is itself a valid qint64, hence "<". Outside these limits
    // the cast below would be undefined.
    if (t < -9223372036854775808.0 || t >= 9223372036854775808.0) return false;
    v = qint64(t);
    return true;
}

// Shared by all callers of DateToStrDef, so a change made by one call shows in the later ones.
QString DefaultDatePattern = QStringLiteral("dd/mm/yyyy");

}  // namespace

bool IsWhiteSpaceChar(QChar c)
{
    // The ordinary space U+0020 is not in this set, so RemoveWhiteSpace keeps it; RemoveSpaces is
    // the routine that drops it.
    const char16_t u = c.unicode();
    return u <= 0x1F || u == 0xA0 || u == 0x1680 || u == 0x180E || (u >= 0x2000 && u <= 0x200B)
        || u == 0x202F || u == 0x205F || u == 0x3000 || u == 0xFEFF;
}

bool BitIsSet(int Value, quint8 Bit)
{
    // Shifting a 32-bit value by 32 or more is undefined, so higher bit numbers answer false. The
    // unsigned cast below lets bit 31, the sign bit, be read like the others.
    if (Bit > 31) return false;
    return (quint32(Value) >> Bit) & 1u;
}

void DeleteAllStr(const QString& Sub, QString& S)
{
    if (Sub.isEmpty()) return;
    // Also removes occurrences that a removal creates. With Sub "ab", "aabb" first becomes "ab";
    // the search steps back to position 0, finds it again and leaves an empty text.
    qsizetype p = S.indexOf(Sub);
    while (p >= 0) {
        S.remove(p, Sub.size());
        // a new occurrence can only end at or after the join
        p = S.indexOf(Sub, std::max<qsizetype>(0, p - Sub.size() + 1));
    }
}

void DeleteChars(const QString& Chars, QString& S)
{
    if (Chars.isEmpty() || S.isEmpty()) return;
    QString r;
    r.reserve(S.size());
    for (QChar c : S)
        if (!Chars.contains(c)) r += c;
    S = r;
}

QString RemoveQuoteChars(const QString& S)
{
    QString r;
    r.reserve(S.size());
    for (QChar c : S)
        if (c != u'"' && c != u'\'' && c != u'`') r += c;
    return r;
}

QString RemoveSpaces(const QString& S)
{
    QString r;
    r.reserve(S.size());
    for (QChar c : S)
        if (c != u' ') r += c;
    return r;
}

QString RemoveWhiteSpace(const QString& S)
{
    QString r;
    r.reserve(S.size());
    for (QChar c : S)
        if (!IsWhiteSpaceChar(c)) r += c;
    return r;
}

QString CompactWhiteSpace(const QString& S, QChar Ch)
{
    QString r;
    r.reserve(S.size());
    for (QChar c : S) {
        if (IsWhiteSpaceChar(c)) c = Ch;
        // Ch characters already in the text take part in the collapsing too: with Ch "-", "a", a
        // tab and "--b" give "a-b". A leading run shrinks to one Ch and is not removed.
        if (c == Ch && !r.isEmpty() && r.back() == Ch) continue;
        r += c;
    }
    return r;
}

QString AlphaNumOnly(const QString& S)
{
    QString r;
    r.reserve(S.size());
    for (QChar c : S)
        if (IsLetterDigitSpace(c)) r += c;
    return r;
}

void KeepChars(QString& S, const QString& Allowed)
{
    // An empty Allowed means no filter: S stays as it is and is not emptied.
    if (S.isEmpty() || Allowed.isEmpty()) return;
    QString r;
    r.reserve(S.size());
    for (QChar c : S)
        if (Allowed.contains(c)) r += c;
    S = r;
}

void ReplaceAllStr(QString& S, const QString& Old, const QString& New, bool IgnoreCase)
{
    if (S.isEmpty() || Old.isEmpty()) return;
    // The search runs on a folded copy while the pieces are cut from S, so the fold has to keep
    // every character at its position.
    const QString hay = IgnoreCase ? UpperCaseASCII(S) : S;
    const QString needle = IgnoreCase ? UpperCaseASCII(Old) : Old;
    qsizetype p = IndexOfCI(hay, needle, 0);
    if (p < 0) return;
    QString r;
    r.reserve(S.size());
    qsizetype from = 0;
    while (p >= 0) {
        r += QStringView(S).mid(from, p - from);
        r += New;
        // Continues behind the match in the source, so New is not searched again; replacing "a" by
        // "aa" therefore ends.
        from = p + Old.size();
        p = IndexOfCI(hay, needle, from);
    }
    r += QStringView(S).mid(from);
    S = r;
}

QString PadRightStr(const QString& S, int Len, QChar Ch)
{
    Len = EnsureRangeInt(Len, 0, 65536);
    // The result has exactly the clamped length, so longer text is cut: "abc" with Len 2 gives
    // "ab".
    if (S.size() >= Len) return S.left(Len);
    return S + QString(Len - S.size(), Ch);
}

QString Int64ToHexStr(qint64 Value)
{
    // Zero and negative values give an empty text, not "0".
    if (Value <= 0) return QString();
    return QString::number(Value, 16).toUpper();
}

qint64 HexStrToInt64(const QString& S)
{
    static const QString digits = QStringLiteral("123456789ABCDEF");
    quint64 v = 0;
    // The table starts at "1", so the index plus one is the digit's value, and "0" or a foreign
    // character, found at -1, counts as 0. "1F" gives 1 * 16 + 15 = 31. The unsigned arithmetic
    // wraps on overflow, which leaves the last 16 digits in effect.
    for (QChar c : S) v = v * 16 + quint64(digits.indexOf(UpCaseASCII(c)) + 1);
    return qint64(v);
}

QString ProperCase(const QString& S)
{
    QString r = LowerCaseASCII(S);
    // Only the start of the text or a space begins a word, so "SMITH-JONES ltd" becomes
    // "Smith-jones Ltd".
    for (qsizetype i = 0; i < r.size(); ++i)
        if ((i == 0 || r[i - 1] == u' ') && r[i] >= u'a' && r[i] <= u'z') r[i] = UpCaseASCII(r[i]);
    return r;
}

bool IsNumeric(const QString& S) { return IsNumericStr(S); }

qint64 StrToInt64Safe(const QString& S)
{
    qint64 v = 0;
    // The fraction is cut towards zero, "12.9" giving 12, and a value outside the qint64 range
    // gives 0. Reading through a double keeps whole numbers exact up to 2^53.
    return TruncToInt64(StrToFloatSafe(S), v) ? v : 0;
}

int StrToIntSafe(const QString& S)
{
    // Keeps the low 32 bits and does not clamp: "4294967297" gives 1.
    return int(quint32(quint64(StrToInt64Safe(S)) & 0xFFFFFFFFu));
}

QString IntToStrPad(int Width, QChar PadChar, qint64 Value)
{
    QString r = QString::number(Value);
    const int w = std::min(Width, 255);
    // Padding goes in front, and a number wider than Width is left whole.
    if (r.size() < w) r.prepend(QString(w - r.size(), PadChar));
    return r;
}

int EnsureRangeInt(int Value, int Min, int Max)
{
    if (Value > Max) return Max;
    if (Value < Min) return Min;
    return Value;
}

qint64 EnsureRangeInt64(qint64 Value, qint64 Min, qint64 Max)
{
    if (Value > Max) return Max;
    if (Value < Min) return Min;
    return Value;
}

double EnsureRangeFloat(double Value, double Min, double Max)
{
    // NaN fails both comparisons and is returned unchanged, so callers that need a real number
    // must test for it themselves.
    if (Value > Max) return Max;
    if (Value < Min) return Min;
    return Value;
}

void RemoveDelimited(const QString& OpenMark, const QString& CloseMark, QString& S)
{
    if (OpenMark.isEmpty()) return;
    const bool eol = CloseMark.compare(QLatin1String("EOL"), Qt::CaseInsensitive) == 0;
    qsizetype p = S.indexOf(OpenMark);
    while (p >= 0) {
        // The index is inclusive, so the closing mark or the line break goes with the span. It
        // stays -1 when no end is found or CloseMark is empty, and the text is then cut at the
        // open mark.
        qsizetype last = -1;  // the span's last character
        if (eol) {
            const qsizetype crlf = S.indexOf(QLatin1String("\r\n"), p);
            if (crlf >= 0) {
                last = crlf + 1;
            } else {
                last = S.indexOf(u'\n', p);
                if (last < 0) last = S.indexOf(u'\r', p);
            }
        } else if (!CloseMark.isEmpty()) {
            const qsizetype c = S.indexOf(CloseMark, p);
            if (c >= 0) last = c + CloseMark.size() - 1;
        }
        if (last < 0) {
            S.truncate(p);
            return;
        }
        S.remove(p, last - p + 1);
        // text before p held no open mark; only one across the join can be new
        p = S.indexOf(OpenMark, std::max<qsizetype>(0, p - OpenMark.size() + 1));
    }
}

QString StripCommentsFromSQL(const QString& S)
{
    QString r = S;
    RemoveDelimited(QStringLiteral("--"), QStringLiteral("EOL"), r);
    RemoveDelimited(QStringLiteral("//"), QStringLiteral("EOL"), r);
    RemoveDelimited(QStringLiteral("/*"), QStringLiteral("*/"), r);
    return r;
}

QString ExtractNumberStr(const QString& S)
{
    const QChar dec = FormatSettings().DecimalSeparator;
    // A minus anywhere in the text makes the result negative. The loop then keeps the digits, the
    // first decimal separator and the first "E"; with "." as separator, "$1,234.50" becomes
    // "1234.50".
    QString r = S.contains(u'-') ? QStringLiteral("-") : QString();
    bool haveDec = false, haveExp = false;
    for (QChar c : S) {
        if (IsDigit(c)) {
            r += c;
        } else if (c == dec) {
            if (!haveDec) { r += c; haveDec = true; }
        } else if (c == u'e' || c == u'E') {
            if (!haveExp) { r += u'E'; haveExp = true; }
        }
    }
    // An "E" with no digits after it would make the number unreadable for ParsePlainDecimal.
    if (r.endsWith(u'E')) r.chop(1);
    if (r.isEmpty() || r == QLatin1String("-")) return QStringLiteral("0");
    return r;
}

bool IsNumericStr(QStringView S)
{
    if (S.isEmpty()) return false;
    int digits = 0, signs = 0, dots = 0;
    for (QChar c : S) {
        if (IsDigit(c)) {
            ++digits;
        } else if (c == u' ' || c == u',') {
        } else if (c == u'+' || c == u'-') {
            // A sign is accepted once and only before the first digit, so "-5" passes and "5-"
            // fails.
            if (signs > 0 || digits > 0) return false;
            ++signs;
        } else if (c == u'.') {
            if (dots > 0) return false;
            ++dots;
        } else {
            return false;
        }
    }
    // Digits on both sides of the point count towards the limit, leading zeros included.
    return digits <= 18;
}

double StrToFloatSafe(const QString& S)
{
    const QString t = Trim(S);
    double v = 0;
    // The strict parse has to come first: the clean-up would move the minus of "1e-5" to the front
    // and turn it into "-1E5".
    if (ParsePlainDecimal(t, v)) return v;
    QString x = ExtractNumberStr(t);
    // the cleaned text carries the process separator; the reader wants "."
    const QChar dec = FormatSettings().DecimalSeparator;
    if (dec != u'.') x.replace(dec, u'.');
    if (ParsePlainDecimal(x, v)) return v;
    return 0;
}

QString ShortenStr(const QString& S, int MaxLen)
{
    MaxLen = std::max(MaxLen, 5);
    if (S.size() <= MaxLen) return S;
    // Leaves room for the three dots. The scan below goes back at most ten characters for a break
    // between words, but not below position 4. "Hello brave world" with MaxLen 12 has cut 9, meets
    // the space at position 6 and gives "Hello ...".
    const int cut = MaxLen - 3;
    const int low = std::max(cut - 10, 4);
    auto word = [&](int pos) { const QChar c = S[pos - 1]; return IsDigit(c) || IsAsciiLetter(c); };
    int i = cut;
    while (i > low && word(i)) --i;
    if (i > low) return S.left(i - 1) + QStringLiteral(" ...");
    // No break was found in reach, so the word itself is cut: "Internationalization" with MaxLen
    // 10 gives "Interna...".
    return S.left(cut) + QStringLiteral("...");
}

QString CountStr(const QString& Singular, const QString& Plural, const QString& Zero, qint64 Count,
                 const QString& Negative)
{
    // Gives the Zero and Negative texts two special forms: a single space means show nothing, and
    // an empty text means use Plural. Singular does not pass through here, so an empty Singular
    // stays empty.
    auto pick = [&](const QString& t) {
        if (t == QLatin1String(" ")) return QString();
        if (t.isEmpty()) return Plural;
        return t;
    };
    QString r;
    if (Count < 0) r = pick(Negative);
    else if (Count == 1) r = Singular;
    else if (Count > 1) r = Plural;
    else r = pick(Zero);
    if (r.contains(QLatin1String("%d")) && !r.contains(QLatin1String("%%d")))
        r.replace(QLatin1String("%d"), QString::number(Count));
    return r;
}

QString FormatNumStr(int Decimals, const QString& ThousandSep, const QString& ZeroText, double Value)
{
    if (Value == 0) return ZeroText;
    const QChar dec = FormatSettings().DecimalSeparator;
    double mag = std::fabs(Value);
    QString frac;
    double whole;
    if (Decimals > 0) {
        whole = std::floor(mag);
        QString f = QString::number(mag - whole, 'f', Decimals);
        // Rounding the fraction can carry into the whole part: 1.999 with two decimals gives
        // "1.00" here, so whole becomes 2 and the fraction restarts as "0.00".
        if (f.startsWith(u'1')) {
            whole += 1;
            f = QStringLiteral("0.") + QString(Decimals, u'0');
        }
        frac = f.mid(1);
        if (!frac.isEmpty()) frac[0] = dec;
    } else if (Decimals == 0) {
        whole = std::nearbyint(mag);  // halves to the even neighbour
    } else {
        whole = std::trunc(mag);
    }
    QString num = QString::number(whole, 'f', 0);
    if (!ThousandSep.isEmpty() && num.size() > 3) {
        QString g;
        const qsizetype n = num.size();
        for (qsizetype i = 0; i < n; ++i) {
            // A separator goes wherever a multiple of three digits remains: "1234567" gets one
            // before "2" and one before "5".
            if (i > 0 && (n - i) % 3 == 0) g += ThousandSep;
            g += num[i];
        }
        num = g;
    }
    if (Value < 0) num.prepend(u'-');
    return Trim(num + frac);
}

QString IncTrailingNumber(const QString& S, int Inc, int SuffixLen, int MinValue)
{
    SuffixLen = std::max(SuffixLen, 0);
    const qsizetype c = S.size() - SuffixLen;
    if (c < 0) return S + QString::number(Inc);
    // Counts the digits that stand directly before the suffix. The limit of 16 keeps the number
    // well inside a qint64, so neither the conversion nor adding Inc can overflow.
    int e = 0;
    while (e < 16 && c - e >= 1 && IsDigit(S[c - e - 1])) ++e;
    const QString prefix = S.left(c - e);
    const QString suffix = S.mid(c, SuffixLen);
    const qint64 n = e > 0 ? S.mid(c - e, e).toLongLong() : 0;
    const qint64 v = EnsureRangeInt64(n + Inc, MinValue, std::numeric_limits<qint64>::max());
    // Zeros restore the old width and a longer number may grow: "item009.txt" with Inc 1 and
    // SuffixLen 4 gives "item010.txt", while "99" becomes "100". Text without digits simply gains
    // the number.
    return prefix + QString::number(v).rightJustified(e, u'0') + suffix;
}

static QString SimilarityForm(const QString& s)
{
    QString r;
    for (QChar c : Trim(s))
        if (IsDigit(c) || IsAsciiLetter(c)) r += UpCaseASCII(c);
    return r;
}

double StrSimilarity(const QString& A, const QString& B)
{
    const QString a = SimilarityForm(A), b = SimilarityForm(B);
    const int la = int(a.size()), lb = int(b.size());
    const int n = std::min(la, lb);
    if (n == 0) return 0;
    double sum = 0;
    int run = 0;
    for (int i = 1; i <= n; ++i) {
        bool near = false;
        // Each character of a is compared with b from one place back to three places ahead, so
        // swapping A and B can change the score. Distances 0, 1, 2 and 3 add 25, 16, 9 and 4.
        for (int k = std::max(i - 1, 1); k <= std::min(i + 3, lb); ++k) {
            if (a[i - 1] == b[k - 1]) {
                const int d = std::abs(k - i);
                sum += double((5 - d) * (5 - d));
                if (d < 2) near = true;
            }
        }
        // A miss resets the streak, so after the loop run holds only the matches that reach the
        // last compared position.
        run = near ? run + 1 : 0;
    }
    const double r = double(run) / double(n);
    // Identical "ABC" texts have sum 75 and r 1, so s is 75 / 0.6 * 2 = 250. The bonuses below
    // make it 375 and then 411, and the result is about 121.6; scores are not limited to 100.
    double s = sum / (double(n) / 5.0) * (r * r + 1);
    if (std::abs(lb - la) < 6) s *= 1.5;
    if (a[0] == b[0]) s += 36;
    return s > 0 ? 6 * std::sqrt(s) : 0;
}

int BestMatchIndex(const QString& S, const TStringList& Items, int MinScore)
{
    const QString s = UpperCaseASCII(AlphaNumOnly(Trim(S)));
    if (s.isEmpty() || Items.Count() == 0) return -1;
    int best = -1;
    double bestScore = 0;
    for (int i = 0; i < Items.Count(); ++i) {
        const double score = StrSimilarity(s, Items[i]);
        // On a tie the earlier item stays. As bestScore starts at 0, an item scoring 0 is not
        // chosen even when MinScore is 0 or less.
        if (score >= MinScore && score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

QString BestMatchStr(const QString& S, const TStringList& Items, int MinScore)
{
    const int i = BestMatchIndex(S, Items, MinScore);
    return i < 0 ? QString() : Items[i];
}

QString CellRefStr(int Col, int Row, bool AbsCol, bool AbsRow)
{
    Col = EnsureRangeInt(Col, 1, 65535);
    Row = EnsureRangeInt(Row, 1, 65535);
    // built in place: at most "$" + 4 letters + "$" + 5 digits
    QChar buf[12];
    qsizetype n = sizeof buf / sizeof buf[0];
    for (int r = Row; r > 0; r /= 10) buf[--n] = QChar(u'0' + r % 10);
    if (AbsRow) buf[--n] = u'$';
    // Column letters have no zero digit, hence the minus one at each step: 26 gives "Z", 27 gives
    // "AA" and 28 gives "AB". The text is built from its end, so the row goes in first.
    for (int c = Col; c > 0; c = (c - 1) / 26) buf[--n] = QChar(u'A' + (c - 1) % 26);
    if (AbsCol) buf[--n] = u'$';
    return QString(buf + n, qsizetype(sizeof buf / sizeof buf[0]) - n);
}

QString DateToStrDef(const QString& EmptyText, const QString& Format, const QString& NewDefaultFormat,
                     double Value)
{
    // Runs before the value is tested, so the new default takes hold even when this call answers
    // EmptyText or uses its own Format.
    if (!NewDefaultFormat.isEmpty()) DefaultDatePattern = NewDefaultFormat;
    const QString pattern = Format.isEmpty() ? DefaultDatePattern : Format;
    if (Value <= 2) return EmptyText;
    QString r;
    // A failed conversion gives an empty text, not EmptyText.
    return TryFormatDateTime(pattern, Value, r) ? r : QString();
}

int BlendColors(int C1, int C2, double Ratio)
{
    // clamp would let NaN through, so it is replaced first and the result is C2.
    if (std::isnan(Ratio)) Ratio = 1.0;
    Ratio = std::clamp(Ratio, 0.0, 1.0);
    int r = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double a = (C1 >> shift) & 0xFF, b = (C2 >> shift) & 0xFF;
        // Each channel is mixed on its own; 0 and 255 at Ratio 0.5 give 127.5, which rounds to
        // 128. Bits above the three channels do not reach the result.
        const int v = int(std::nearbyint((1.0 - Ratio) * a + Ratio * b));
        r |= std::clamp(v, 0, 255) << shift;
    }
    return r;
}
