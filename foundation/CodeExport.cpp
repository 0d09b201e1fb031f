/*
 * Turns SQL text into source code for a quoted string expression, following templates that are
 * stored as lines of comma-separated, %-coded fields. LoadCodifySettings parses the settings text
 * into a file-wide list. ListCodifyNames hands out the positions in that list, and CodifySQL takes
 * such a position, so both have nothing to offer until a load has run. CodifyWithItem needs no
 * load, since the caller brings the template. The output itself is built in Convert, which
 * escapes, wraps and then quotes the text line by line.
 */
#include "CodeExport.h"
#include "StdToolsText.h"
#include "SysUtils.h"
#include "TStringList.h"
#include <QRandomGenerator>
#include <exception>

namespace {

// The settings text and the templates parsed from it. LoadCodifySettings replaces both, and the
// positions ListCodifyNames gives out refer to the current list only.
QString FCodifySettings;
TCECodifyList FCodifyList;

// Counts the slots of a settings line, including the sixth, which no template field uses.
constexpr int FieldCount = 12;

// A marker that does not occur in S: Start, random letters while Start + ">" occurs, then ">"
// padded with further ">" to MinLen.
QString UniqueMarker(const QString& S, const QString& Start, int MinLen)
{
    // The result holds no blank, so WrapPosition can never split a line inside a marker.
    QString m = Start;
    while (S.contains(m + u'>'))
        m += QChar(u'A' + QRandomGenerator::global()->bounded(26));
    m += u'>';
    while (m.size() < MinLen) m += u'>';
    return m;
}

// Text that is no number gives 128. Zero and negative numbers pass through, and WrapPosition copes
// with the budget below 1 that they lead to.
int MaxLineLen(const QString& mll)
{
    bool ok = false;
    const int v = mll.trimmed().toInt(&ok);
    return ok ? v : 128;
}

// Splits Line at the blank the wrapping rule picks; false when it stays whole.
bool WrapPosition(const QString& Line, int Budget, qsizetype& p)
{
    if (Line.size() <= Budget) return false;
    // The search runs backwards from the last character within the budget. A start of -1 would
    // mean the end of the line to lastIndexOf, hence the guard for budgets below 1.
    qsizetype i = Budget >= 1 ? Line.lastIndexOf(u' ', Budget - 1) : -1;
    // The blank must have index 4 or more. Convert leaves the blank at the head of the rest, so
    // accepting index 0 would split off nothing and loop for ever. With budget 10, "SELECT a, b
    // FROM t" splits at index 9 into "SELECT a," and " b FROM t".
    if (i + 1 > 4) {
        p = i + 1;
        return true;
    }
    // No usable blank lies within the budget, so the line runs over it to the next blank. A blank
    // that is the last character is refused, as it would leave a rest of one blank.
    i = Line.indexOf(u' ', qMax(Budget - 1, 0));
    if (i >= 0 && i < Line.size() - 1 && i + 1 > 4) {
        p = i + 1;
        return true;
    }
    return false;
}

// Works in two passes: the first escapes and wraps the SQL with markers standing in for template
// text, the second swaps the markers and adds quotes, joins and indentation. With the default
// template, "SELECT 1" and "FROM t" on two lines become ="SELECT 1\r\n"+ and, indented by four
// blanks, "FROM t";
QString Convert(const QString& SQL, const TCECodifyItem& T)
{
    const QString indent = T.ics.left(qMax<qsizetype>(T.ics.size() - 1, 0));
    // The 2 leaves room for the opening and closing quote. The defaults give 128 - 4 - 1 - 2 = 121
    // characters of SQL per line.
    const int budget = MaxLineLen(T.mll) - int(indent.size()) - int(T.ccs.size()) - 2;
    // The break code brings its own closing quote: before the code with the O flag, where the code
    // stands outside the literal, and after it otherwise.
    const QString breakCode = T.flg.contains(u'O') ? T.qc + T.ccs + T.lbcs : T.lbcs + T.qc;

    // Backslashes must be doubled before the quotes are escaped below. The other way round, the
    // backslashes written as escapes would be doubled too.
    QString s = Trim(SQL);
    // A single-backslash escape escapes itself too.
    if (T.eqc == QStringLiteral("\\")) ReplaceAllStr(s, QStringLiteral("\\"), QStringLiteral("\\\\"));
    // Holds room on the first line for the assignment text, counted as 20 characters whatever its
    // real length.
    const QString firstMark = UniqueMarker(s, QStringLiteral("<VAR_PLACEHOLDER"), 20);
    // Made at least as long as the break code, so that wrapping already counts the room the code
    // will need.
    const QString breakMark = UniqueMarker(s, QStringLiteral("<CR"), int(breakCode.size()));

    TStringList src;
    src.SetText(s);
    // Empty SQL still yields one line, an empty literal: ="";
    if (src.Count() == 0) src.Add(QString());
    QStringList lines;
    for (int k = 0; k < src.Count(); ++k) {
        QString line = src[k];
        if (!T.qc.isEmpty()) ReplaceAllStr(line, T.qc, T.eqc + T.qc);
        if (k == 0) line.prepend(firstMark);
        if (k < src.Count() - 1) line += breakMark;
        // wrapping: the rest after a split is examined next
        qsizetype p = 0;
        while (WrapPosition(line, budget, p)) {
            // p is one past the blank's index, so the blank opens the rest and no character of the
            // SQL is lost between two literals.
            lines << line.left(p - 1);
            line = line.mid(p - 1);
        }
        lines << line;
    }

    QString out;
    const int n = int(lines.size());
    for (int k = 0; k < n; ++k) {
        QString line = lines[k];
        if (k == 0) line.remove(firstMark);
        // A piece without the marker ends in mid-line or is the last one, so it gets only the
        // closing quote.
        if (line.contains(breakMark)) line.replace(breakMark, breakCode);
        else line += T.qc;
        line.prepend(T.qc);
        if (k == 0) line.prepend(T.acs);
        line += k < n - 1 ? T.ccs + T.lecs : T.ltcs;
        if (k > 0) line.prepend(indent);
        out += line + QStringLiteral("\r\n");
    }
    return out;
}

} // namespace

// These values also fill the fields that a short settings line leaves out.
TCECodifyItem CodifyItemDefaults()
{
    TCECodifyItem i;
    i.acs = QStringLiteral("=");
    i.qc = QStringLiteral("\"");
    i.eqc = QStringLiteral("\"");
    i.ccs = QStringLiteral("+");
    i.lbcs = QStringLiteral("\\r\\n");
    i.ltcs = QStringLiteral(";");
    i.ics = QString(5, u' ');
    i.mll = QStringLiteral("128");
    return i;
}

// Characters below "0" become "%" and two letters from "A" on, one for each hex digit: a blank (32
// = 2 * 16 + 0) gives %CA. Comma and "%" lie in that range, so neither appears raw in a field and
// a line can be split at its commas.
QString CodifyEncodeField(const QString& S)
{
    QString r;
    r.reserve(S.size());
    for (QChar c : S) {
        const ushort u = c.unicode();
        if (u < 48) {
            r += u'%';
            r += QChar(u'A' + u / 16);
            r += QChar(u'A' + u % 16);
        } else {
            r += c;
        }
    }
    return r;
}

QString CodifyDecodeField(const QString& S)
{
    QString r;
    for (qsizetype i = 0; i < S.size(); ++i) {
        if (S[i] != u'%') {
            r += S[i];
            continue;
        }
        // A "%" without two characters after it ends the field: "ab%C" gives "ab".
        if (i + 2 >= S.size()) break;
        const int v = (S[i + 1].unicode() - 'A') * 16 + (S[i + 2].unicode() - 'A');
        // Only codes the encoder can write are taken, less zero. Others are dropped together with
        // their two letters.
        if (v >= 1 && v <= 47) r += QChar(v);
        i += 2;
    }
    return r;
}

QString CodifyItemToLine(const TCECodifyItem& T)
{
    // The order must match fieldOf in CodifyLineToItem. The empty sixth slot keeps the later
    // fields in their places.
    const QString fields[FieldCount] = {T.ciName, T.acs, T.qc, T.eqc, T.ccs, QString(),
                                        T.lecs, T.lbcs, T.ltcs, T.ics, T.mll, T.flg};
    QString r;
    for (const QString& f : fields) r += CodifyEncodeField(f) + u',';
    return r;
}

TCECodifyItem CodifyLineToItem(const QString& Line)
{
    TCECodifyItem T = CodifyItemDefaults();
    // A line without a comma is a bare name, and all other fields keep their defaults.
    if (!Line.contains(u',')) {
        T.ciName = CodifyDecodeField(Line);
        return T;
    }
    // The null entry makes the reader skip the sixth slot. A field that is present but empty
    // overwrites its default with nothing, while a field missing at the end leaves it.
    QString* fieldOf[FieldCount] = {&T.ciName, &T.acs, &T.qc, &T.eqc, &T.ccs, nullptr,
                                  &T.lecs, &T.lbcs, &T.ltcs, &T.ics, &T.mll, &T.flg};
    const QStringList parts = Line.split(u',');
    // every field is followed by ',', so the text after the last one is no field
    for (int n = 0; n < qMin<qsizetype>(parts.size() - 1, FieldCount); ++n)
        if (fieldOf[n]) *fieldOf[n] = CodifyDecodeField(parts[n]);
    // Convert looks for a capital O, so a lower-case flag in the settings counts as well.
    T.flg = T.flg.toUpper();
    return T;
}

TCECodifyList CodifyParseLines(const TStringList& Lines)
{
    TCECodifyList r;
    for (int i = 0; i < Lines.Count(); ++i) r << CodifyLineToItem(Lines[i]);
    return r;
}

TCECodifyItem CodifyEditedItem(const TCECodifyItem& Stored, const TCECodifyItem& Shown, const TCECodifyItem& Now)
{
    // Comparing with Shown instead of Stored keeps the stored text of a field whose editor
    // displays it differently but was not touched.
    TCECodifyItem r = Stored;
    QString TCECodifyItem::*const fields[] = {&TCECodifyItem::acs,  &TCECodifyItem::qc,   &TCECodifyItem::eqc,
                                              &TCECodifyItem::ccs,  &TCECodifyItem::lecs, &TCECodifyItem::lbcs,
                                              &TCECodifyItem::ltcs, &TCECodifyItem::ics,  &TCECodifyItem::mll,
                                              &TCECodifyItem::flg};
    for (auto f : fields)
        if (Now.*f != Shown.*f) r.*f = Now.*f;
    return r;
}

QString CodifyWithItem(const QString& SQL, const TCECodifyItem& Item)
{
    try {
        return Convert(SQL, Item);
    } catch (const std::exception&) {
        return QString();
    }
}

namespace {
// Every built-in template writes a literal its languages read back as the SQL: C and C++ join
// their lines as adjacent literals, C# with "+", both escape quotes and backslashes; PHP writes
// single-quoted literals, in which "$" is no variable.
const char* const BuiltInRows[] = {
    "C%CA%CP%CAC%CL%CL,=%CA,%CC,\\,,,,\\r\\n,;,%CA%CA%CA%CA%CA,96,,",
    "C%CD,=%CA,%CC,\\,%CA%CL%CA,,,\\r\\n,;,%CA%CA%CA%CA%CA,96,,",
    "Java,=%CA,%CC,\\,%CA%CL%CA,,,\\n,;,%AJ%AJ%AJ,96,,",
    "Pascal,:=%CA,%CH,%CH,%CA%CL%CA,,,%CD13%CL%CD10,;,%CA%CA%CA%CA%CA,96,O,",
    "PHP,=%CA,%CH,\\,%CA%CO%CA,,,PHP_EOL,;,%AJ%AJ%AJ,96,O,",
    "VB,=%CA,%CC,%CC,%CA%CG%CA,,_,Chr%CI13%CJ%CA%CG%CAChr%CI10%CJ,,%CA%CA%CA%CA%CA,80,O,",
};

// Rows that earlier built-in texts held and whose literals did not read back as the SQL: a
// stored row left exactly so was never edited, and is read as the rows that replace it.
struct TFormerRow {
    const char* row;
    // Positions in BuiltInRows, in the order they are written out. They must be adjusted if those
    // rows are reordered.
    QList<int> by;
};
const TFormerRow FormerRows[] = {
    {"C%CA%CP%CAC%CD%CA%CP%CAC%CL%CL,=%CA,%CC,%CC,%CA%CL%CA,,,\\r\\n,;,%CA%CA%CA%CA%CA,96,,", {0, 1}},
    {"PHP,=%CA,%CC,\\,%CA%CO%CA,,,PHP_EOL,;,%AJ%AJ%AJ,96,O,", {4}},
};

QString WithoutFormerRows(const QString& Text)
{
    bool former = false;
    // A plain substring test first, so that text without such a row comes back unchanged, line
    // ends included.
    for (const TFormerRow& f : FormerRows) former = former || Text.contains(QLatin1String(f.row));
    if (!former) return Text;
    TStringList lines;
    lines.SetText(Text);
    QStringList out;
    for (int i = 0; i < lines.Count(); ++i) {
        const TFormerRow* hit = nullptr;
        // Only a whole line that matches exactly is replaced; a row with any edit stays as it is.
        for (const TFormerRow& f : FormerRows)
            if (lines[i] == QLatin1String(f.row)) hit = &f;
        if (!hit) {
            out << lines[i];
            continue;
        }
        for (int k : hit->by) out << QLatin1String(BuiltInRows[k]);
    }
    return out.join(QStringLiteral("\r\n"));
}
} // namespace

QString DefaultCodifySettings()
{
    QStringList rows;
    for (const char* r : BuiltInRows) rows << QLatin1String(r);
    return rows.join(QStringLiteral("\r\n"));
}

QString GetCodifySettings()
{
    return FCodifySettings;
}

bool LoadCodifySettings(const QString& Text)
{
    try {
        // Blank text selects the built-in templates. The text kept here is the one after
        // replacement, so GetCodifySettings can differ from what was passed in.
        FCodifySettings = Trim(Text).isEmpty() ? DefaultCodifySettings() : WithoutFormerRows(Text);
        TStringList lines;
        lines.SetText(FCodifySettings);
        FCodifyList = CodifyParseLines(lines);
        return lines.Count() > 0;
    } catch (const std::exception&) {
        return false;
    }
}

int ListCodifyNames(TStringList& Items)
{
    Items.Clear();
    // The position travels as the item's object, so a caller can pass it to CodifySQL even if the
    // names are shown in another order.
    for (int i = 0; i < FCodifyList.size(); ++i) Items.AddObject(FCodifyList[i].ciName, i);
    return int(FCodifyList.size());
}

QString CodifySQL(const QString& SQL, int Index)
{
    // An unknown position gives an empty string, the same result as a failed conversion.
    if (Index < 0 || Index >= FCodifyList.size()) return QString();
    return CodifyWithItem(SQL, FCodifyList[Index]);
}
