/*
 * Writes a database schema as one HTML page with inline styles and script, using colours held in
 * global variables that a scheme can overwrite. WriteDBHTML drives the page: head, index sections,
 * database properties, then one collapsible section per table and view through WriteTableHTML and
 * WriteViewHTML. The index loops record a link for each table and view in the shared
 * DocAnchorList, and the later sections look up table links there, so the indexes must be written
 * first. The style sheet reads the colour globals when the page is written, so a scheme has to be
 * applied before that.
 */
#include "KvdDBDocLayout.h"

#include <QRegularExpression>

#include "StdToolsCSV.h"
#include "StdToolsLists.h"
#include "StdToolsText.h"

// Percentage of blend towards mid grey that one shade level adds. At 10, a level 3 shade asks
// HTMLShade for a fraction of 0.3; at 0 the levels of a colour all look alike.
int HTMLLineStrength = 10;
// The colours from here on keep red in the lowest byte and blue in the third, the reverse of the
// order in a CSS hex colour. HTMLShade swaps the bytes on output, so 0x00306090 in
// HTMLColTextHilite is red 0x90, green 0x60, blue 0x30.
int HTMLColHdrBarStd = 0x00303030;
int HTMLColHdrBarProps = 0x00706060;
int HTMLColHdrBarKeys = 0x00603060;
int HTMLColHdrBarIdxs = 0x00606030;
int HTMLColHdrBarTrigs = 0x00307030;
int HTMLColHdrTextStd = 0x00FFFFFF;
int HTMLColTextStd = 0x00000000;
int HTMLColTextHilite = 0x00306090;
int HTMLColBGStd = 0x00FFFFFF;
int HTMLColBlockBar = 0x00CCCCCC;

// Pairs a setting name with the address of its global variable, so code that walks the list can
// read or change the live value without knowing the variables one by one. The list is a
// function-local static: it is built on the first call and the returned reference stays valid
// afterwards.
const QList<THTMLSetting>& HTMLSettings()
{
    // The entries hold pointers, not copies, so a value changed by ApplyHTMLScheme is seen through
    // this list at once. A new colour global needs an entry here as well as a field in the scheme
    // rows and a line in ApplyHTMLScheme.
    static const QList<THTMLSetting> s = {
        {"HTMLLineStrength", &HTMLLineStrength, 18},     {"HTMLColHdrBarStd", &HTMLColHdrBarStd, 0xFFFFFF},
        {"HTMLColHdrBarProps", &HTMLColHdrBarProps, 0xFFFFFF}, {"HTMLColHdrBarKeys", &HTMLColHdrBarKeys, 0xFFFFFF},
        {"HTMLColHdrBarIdxs", &HTMLColHdrBarIdxs, 0xFFFFFF}, {"HTMLColHdrBarTrigs", &HTMLColHdrBarTrigs, 0xFFFFFF},
        {"HTMLColHdrTextStd", &HTMLColHdrTextStd, 0xFFFFFF}, {"HTMLColTextStd", &HTMLColTextStd, 0xFFFFFF},
        {"HTMLColTextHilite", &HTMLColTextHilite, 0xFFFFFF}, {"HTMLColBGStd", &HTMLColBGStd, 0xFFFFFF},
        {"HTMLColBlockBar", &HTMLColBlockBar, 0xFFFFFF}};
    return s;
}

// Ready-made colour sets, selected by row number in ApplyHTMLScheme. The colours use the same
// red-lowest byte order as the globals. Row 0 repeats the colours the globals start with, but its
// line strength is 6 where the variable starts at 10. Row 1 has line strength 0, which removes the
// stripes that differ by shade level alone. The row order is significant, because callers pick a
// scheme by its index.
const THTMLScheme HTMLSchemes[8] = {
    {"Light  ( Default )", 0x303030, 0x706060, 0x603060, 0x606030, 0x307030, 0xFFFFFF, 0x000000, 0x306090, 0xFFFFFF, 0xCCCCCC, 6},
    {"Light - Printer friendly", 0xE4E4E4, 0xE4E4E4, 0xE4E4E4, 0xE4E4E4, 0xE4E4E4, 0x404040, 0x606060, 0x000000, 0xFFFFFF, 0xE4E4E4, 0},
    {"Light - High-Contrast", 0x303030, 0x706060, 0x603060, 0x606030, 0x307030, 0xFFFFFF, 0x000000, 0x0000E6, 0xFFFFFF, 0xCCCCCC, 12},
    {"Light - Desert Sand", 0xC2E2ED, 0xBFEFFB, 0x94E3F8, 0xBFEFFB, 0xD6F4FC, 0x004080, 0x0054A8, 0x000000, 0xF2FDFE, 0xBFEFFB, 3},
    {"Light - Sea Green", 0xD8EDC2, 0xDDFBBF, 0xC6F894, 0xDDFBBF, 0xE9FCD6, 0x408000, 0x54A800, 0x124204, 0xFCFFFA, 0xDDFBBF, 3},
    {"Dark  - Tablet", 0xEEEEEE, 0xC6E2FF, 0xE6D0E6, 0xEEEEC8, 0xD2FFD2, 0x16768D, 0xACE2F0, 0xFFFFFF, 0x404040, 0x6A4935, 6},
    {"Dark  - Blue-Gray", 0x727272, 0x37475E, 0x5F3362, 0x615034, 0x396134, 0xEEEEEE, 0xB6B6B6, 0xFFFFFF, 0x404040, 0x72685C, 6},
    {"Dark  - Obsidian", 0x555555, 0x2F3D51, 0x512C54, 0x53452D, 0x31532D, 0xDDDDDD, 0xB6B6B6, 0xFFFFFF, 0x000000, 0x404040, 6},
};

// Copies one row of HTMLSchemes over the eleven globals, replacing values set one by one before.
// It writes nothing to a page itself; the new colours show up the next time styleSheet runs.
void ApplyHTMLScheme(int Tag)
{
    // An index outside 0 to 7 falls back to row 0, so Tag = -1 or Tag = 8 both select the default
    // scheme instead of reading past the array. The upper bound is a literal and has to follow the
    // array size if rows are added.
    const THTMLScheme& s = HTMLSchemes[Tag >= 0 && Tag <= 7 ? Tag : 0];
    HTMLColHdrBarStd = s.HdrBarStd;
    HTMLColHdrBarProps = s.HdrBarProps;
    HTMLColHdrBarKeys = s.HdrBarKeys;
    HTMLColHdrBarIdxs = s.HdrBarIdxs;
    HTMLColHdrBarTrigs = s.HdrBarTrigs;
    HTMLColHdrTextStd = s.HdrTextStd;
    HTMLColTextStd = s.TextStd;
    HTMLColTextHilite = s.TextHilite;
    HTMLColBGStd = s.BGStd;
    HTMLColBlockBar = s.BlockBar;
    HTMLLineStrength = s.LineStrength;
}

namespace KvdDBDocLayout {
namespace {
// Escapes the characters <, >, & and the double quote. Single quotes pass through, so attributes
// that receive escaped text are written in double quotes. Text must go through here once only,
// since a second pass would turn &lt; into &amp;lt; and show the entity on the page.
QString esc(const QString& S) { return S.toHtmlEscaped(); }

// Page script, one source line per entry. A section's state is its class, open or closed, and
// doOpen and doClose swap it in the callback after the 500 ms animation, together with the + or -
// sign. openAll and closeAll select by that class, so they touch only sections in the opposite
// state. tref is the target of the index links: it highlights the section for a second, opens it
// if closed, and sets the location hash to its id. The class names and ids must match those
// written by WriteDBHTML and styled by styleSheet.
const char* const kScript[] = {
    "  <script type=\"text/javascript\" >",
    "    function st(n) { window.location.hash = '#' + n; }",
    "    function doOpen($ele) {",
    "      $ele.find('.content').show(500, function () {",
    "        $ele.removeClass('closed').addClass('open');",
    "        $ele.find('.expander').text('-');",
    "      });",
    "    }",
    "    function doClose($ele) {",
    "      $ele.find('.content').hide(500, function () {",
    "        $ele.removeClass('open').addClass('closed');",
    "        $ele.find('.expander').text('+');",
    "      });",
    "    }",
    "    function openAll() { $('.collapse.closed').each(function () { doOpen($(this)); }); }",
    "    function closeAll() { $('.collapse.open').each(function () { doClose($(this)); }); }",
    "    function tref(id) {",
    "      console.log(id);",
    "      var $ele = $('#' + id);",
    "      $ele.addClass('highlight');",
    "      setTimeout(function () { $ele.removeClass('highlight'); }, 1000);",
    "      if ($ele.hasClass('closed')) doOpen($ele);",
    "      st(id);",
    "    }",
    "    $(document).ready(function () {",
    "      $('.collapse .bar').on('click', function () {",
    "        var $ele = $(this).closest('.collapse');",
    "        if ($ele.hasClass('closed')) doOpen($ele); else doClose($ele);",
    "      });",
    "    });",
    "  </script>",
};

// Builds the CSS rules from the current colour globals, one rule or rule pair per list entry,
// joined with line breaks. The surrounding style tags come from WriteDBHTML.
QString styleSheet()
{
    // These short helpers fix the base colour and leave the shade level as the argument. Level 0
    // passes a blend fraction of 0, and higher levels move towards grey in steps set by
    // HTMLLineStrength.
    auto BG = [](int n) { return HTMLShade(HTMLColBGStd, n); };
    auto TEXT = [](int n) { return HTMLShade(HTMLColTextStd, n); };
    auto HI = [](int n) { return HTMLShade(HTMLColTextHilite, n); };
    auto HT = [](int n) { return HTMLShade(HTMLColHdrTextStd, n); };
    auto BAR = [](int n) { return HTMLShade(HTMLColBlockBar, n); };
    // Makes a header cell rule. A negative Bar means that no background is written, which leaves
    // the colour to the odd/even rules; 0 cannot serve for this because it is black. TopSpace
    // changes only the blank after "vertical-align:". The four values go in through one
    // multi-argument arg call, so a percent sign in one of them is not taken for a place marker.
    auto head = [&](const QString& Sel, int Bar, bool TopSpace) {
        return QStringLiteral("    %1 { font-weight:bold; color:%2; margin:0px; padding:3px; vertical-align:%3top;%4 }")
            .arg(Sel, HT(0), TopSpace ? QStringLiteral(" ") : QString(),
                 Bar < 0 ? QString() : QStringLiteral(" background-color:") + HTMLShade(Bar, 0) + u';');
    };
    // Stripes the header cells by column: odd columns get the bar colour at level 0, even ones at
    // level 4. With line strength 10 that is a blend fraction of 0.4 for the even columns.
    auto oddEven = [](const QString& Sel, int Bar) {
        return QStringLiteral("    %1 th:nth-child(odd) { background-color:%2; }\r\n    %1 th:nth-child(even) { background-color:%3; }")
            .arg(Sel, HTMLShade(Bar, 0), HTMLShade(Bar, 4));
    };
    // The order of the rules matters. The selector ".table-prop .db-props th" is exactly as
    // specific as ".table-prop th:nth-child(odd)", so the properties header keeps its single
    // colour only because its rule comes later. The key, index and trigger stripes carry one more
    // class in their selectors and win over the general stripes by specificity.
    QStringList l;
    // Body cells use four background levels: 2 and 3 for the odd and even columns of odd rows, 0
    // and 1 for those of even rows. With line strength 10 the blend fractions are 0.2, 0.3, 0 and
    // 0.1, so neighbouring cells differ both across and down.
    l << QStringLiteral("    html,body { height:100%; width:100%; margin:0px; padding:0px; background-color:") + BG(0) + QStringLiteral("; }")
      << QStringLiteral("    body { font-family:Arial, Helvetica, sans-serif; color:") + TEXT(0) + QStringLiteral("; font-size:12px; }")
      << QStringLiteral("    a { color:") + HI(0) + QStringLiteral("; }") << QStringLiteral("    div { box-sizing: border-box; }")
      << QStringLiteral("    .clearfix { clear:both; }") << QStringLiteral("    .inline { display:inline; }")
      << QStringLiteral("    table { table-layout: fixed; text-align:left; }")
      << QStringLiteral("    .index h1 { display:inline-block; }") << QStringLiteral("    .index h3 { display:inline-block; }")
      << QStringLiteral("    .table-prop { border-spacing:0px; }") << head(QStringLiteral(".table-prop th"), -1, false)
      << oddEven(QStringLiteral(".table-prop"), HTMLColHdrBarStd)
      << QStringLiteral("    .table-prop td { margin:0px; padding:3px; vertical-align: top; overflow-wrap:anywhere; }")
      << QStringLiteral("    .table-prop tr:nth-child(odd)  td:nth-child(odd) { background-color:") + BG(2) + QStringLiteral("; }")
      << QStringLiteral("    .table-prop tr:nth-child(odd)  td:nth-child(even) { background-color:") + BG(3) + QStringLiteral("; }")
      << QStringLiteral("    .table-prop tr:nth-child(even) td:nth-child(odd) { background-color:") + BG(0) + QStringLiteral("; }")
      << QStringLiteral("    .table-prop tr:nth-child(even) td:nth-child(even) { background-color:") + BG(1) + QStringLiteral("; }")
      << head(QStringLiteral(".table-prop .db-props    th"), HTMLColHdrBarProps, false)
      << head(QStringLiteral(".table-prop .table-const th"), -1, true) << oddEven(QStringLiteral(".table-prop .table-const"), HTMLColHdrBarKeys)
      << head(QStringLiteral(".table-prop .table-indxs th"), -1, true) << oddEven(QStringLiteral(".table-prop .table-indxs"), HTMLColHdrBarIdxs)
      << head(QStringLiteral(".table-prop .table-trigs th"), -1, true) << oddEven(QStringLiteral(".table-prop .table-trigs"), HTMLColHdrBarTrigs)
      << QStringLiteral("    .table-prop td.key { text-decoration:underline; }")
      << QStringLiteral("    .table-prop td.hilite { color:") + HI(0) + QStringLiteral("; }")
      << QStringLiteral("    .index { padding:10px; }")
      << QStringLiteral("    .collapse { background-color:") + BG(0) + QStringLiteral("; margin:10px; border:1px solid ") + BG(6) + QStringLiteral("; }")
      << QStringLiteral("    .collapse.closed .content { display:none; }")
      << QStringLiteral("    .collapse.highlight { border-color:") + HI(0) + QStringLiteral("; box-shadow:0px 0px 10px ") + HI(0) +
             QStringLiteral("; }")
      << QStringLiteral("    .collapse .bar { background-color:") + BAR(0) + QStringLiteral("; cursor:pointer; }")
      << QStringLiteral("    .collapse .bar .expander { width:20px; height:20px; border-radius:10px; background-color:#000; color:#FFF; "
                        "display:inline-block; text-align:center; line-height:20px; margin-left:3px; }")
      << QStringLiteral("    .collapse .bar .label { background-color:") + BAR(0) + QStringLiteral("; font-size:24px; vertical-align:middle; }")
      << QStringLiteral("    #wrapper { width:1200px; margin:0px auto; padding:10px; position:relative; box-shadow: 0px 0px 20px #888; }")
      << QStringLiteral("    .content { padding:0px 10px; padding-bottom:10px; }")
      << QStringLiteral("    .table-label { margin:10px 0px; font-size:12px; font-weight:bold; }")
      << QStringLiteral("    /* custom colours */")
      << QStringLiteral("    td.mono { font-family:\"Courier New\", Courier, monospace; color:") + TEXT(8) +
             QStringLiteral("; background-color:") + BAR(0) + QStringLiteral("; }");
    return l.join(QStringLiteral("\r\n"));
}

QString row3(const QString& A, const QString& B)
{
    return QStringLiteral("          <tr><td align=\"right\">") + A + QStringLiteral("</td><td>:</td><td>") + B +
           QStringLiteral("</td></tr>\r\n");
}

bool holds(const QString& List, const QString& Col) { return HoldsColumn(List, Col); }

// An SQL text as page lines: leading blanks as non-breaking spaces.
void writeSQLBlock(QIODevice& S, const QString& SQL)
{
    // The pattern tries \r\n before the single characters, so a Windows line end counts as one
    // break and gives no extra blank line.
    QStringList lines = SQL.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // A text that ends in a line break yields an empty last part, which is dropped: "a\nb\n" gives
    // two lines, not three. One such part at most is removed, so further blank lines at the end
    // remain. An empty text gives a single empty part and therefore writes nothing.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (const QString& line : lines) {
        QString lead;
        // Each leading space becomes a non-breaking space plus a normal one, and a tab counts as
        // two of these pairs, so two spaces and one tab indent equally. The scan stops at the
        // first other character and never looks at the last character of the line; on an empty
        // line it does not run.
        for (qsizetype i = 0; i + 1 < line.size(); ++i) {
            if (line[i] == u'\t') lead += QStringLiteral("&nbsp; &nbsp; ");
            else if (line[i] == u' ') lead += QStringLiteral("&nbsp; ");
            else break;
        }
        // The indent is added after escaping, otherwise its &nbsp; entities would be escaped and
        // printed as text. trimmed() removes the original blanks that the indent replaces, and
        // trailing ones too. A blank line still writes its break and so keeps its height.
        WriteDocLine(S, lead + esc(line.trimmed()) + QStringLiteral("<br />"));
    }
}

// The trigger block of a table or view section (Owner "Table" or "View").
void triggerBlockHTML(QIODevice& S, const TTriggerList& Trigs, const char* Owner)
{
    // Without triggers the whole block is left out, label and header included, so callers need no
    // test of their own.
    if (Trigs.isEmpty()) return;
    WriteDocLine(S, QStringLiteral("        <div class=\"table-label\" ><br />") + QLatin1String(Owner) +
                        QStringLiteral(" Triggers</div>\r\n        <table "
                                       "class=\"table-prop\">\r\n          <tr align=\"center\" class=\"table-trigs\"><th "
                                       "width=\"40\">No.</th><th width=\"150\">Name</th><th width=\"150\">Event Type</th><th "
                                       "width=\"500\">Trigger Program</th><th width=\"200\">Comment</th></tr>"));
    QString rows;
    for (int n = 0; n < Trigs.size(); ++n) {
        const TTriggerLayout& g = Trigs[n];
        // arg() fills in the row number before the names are appended. Were it called on the
        // finished string, a trigger name or program containing %1 would be changed as well. The
        // other row builders keep to the same order.
        rows += QStringLiteral("          <tr align=\"center\"><td>%1</td><td>").arg(n + 1) + esc(g.trigName) +
                QStringLiteral("</td><td class=\"hilite\">") + TriggerTimingEventText(g) + QStringLiteral("</td><td>") +
                esc(g.trigExecCode) + QStringLiteral("</td><td>") + esc(g.Comment) + QStringLiteral("</td></tr>\r\n");
    }
    WriteDocLine(S, rows);
    WriteDocLine(S, QStringLiteral("        </table>"));
}

// Closing tags for sections opened in WriteDBHTML. kSectionEnd closes the content and collapse
// divs; kIndexEnd first closes a table that is still open. The choice depends on whether the table
// has already been closed.
const char* const kSectionEnd = "      </div>\r\n    </div>";
const char* const kIndexEnd = "        </table>\r\n      </div>\r\n    </div>";
}  // namespace

// Turns a stored colour into a CSS colour, blended with mid grey by Level times HTMLLineStrength
// percent.
QString HTMLShade(int Colour, int Level)
{
    // The clamp keeps the fraction within 0 and 1 for high levels or strengths: level 8 at
    // strength 18 would be 1.44 and becomes 1. A negative level counts as 0.
    const int c = BlendColors(Colour, 0x808080, std::clamp(Level * HTMLLineStrength / 100.0, 0.0, 1.0));
    // The lowest byte is written first, because it holds red. A blended value of 0x306090 comes
    // out as #906030. Padding to two digits is needed so that a byte such as 0x05 gives 05 and the
    // result keeps its six digits.
    return QStringLiteral("#%1%2%3")
        .arg(c & 0xFF, 2, 16, QChar(u'0'))
        .arg((c >> 8) & 0xFF, 2, 16, QChar(u'0'))
        .arg((c >> 16) & 0xFF, 2, 16, QChar(u'0'))
        .toUpper();
}

// Writes the complete page to S in document order. The numbering of tables and views is their
// position in L.aTbl and L.aVws plus one, and it has to be the same in the index links and in the
// section ids, since the links find their target by that id alone.
void WriteDBHTML(QIODevice& S, TDBLayout& L, int)
{
    // Empties the shared anchor list when the function is left by whatever path, an exception
    // included, so links of this page cannot turn up in a later document.
    struct TClear {
        ~TClear() { DocAnchorList().Clear(); }
    } clearAtEnd;
    // The list is also emptied at the start, because entries put there by other code would
    // otherwise be found by the lookups below and give links to sections that this page does not
    // have.
    DocAnchorList().Clear();
    // Escaped once here, since the name goes into both the title and the page heading.
    const QString DB = esc(DBName(L.sFile));
    const qsizetype T = L.aTbl.size(), V = L.aVws.size();
    // 2
    QStringList head;
    head << QStringLiteral("<!DOCTYPE HTML><head>") << QStringLiteral("  <title>") + DB + QStringLiteral(" Schema Documentation</title>")
         << QStringLiteral("  <meta http-equiv=\"Content-type\" content=\"text/html;charset=UTF-8\" />")
         << QStringLiteral("  <script type=\"text/javascript\" src=\"jquery.js\" ></script>");
    for (const char* l : kScript) head << QString::fromLatin1(l);
    head << QStringLiteral("  <style media=\"all\" type=\"text/css\" >") << styleSheet() << QStringLiteral("  </style>")
         << QStringLiteral("</head>") << QStringLiteral("<body>") << QStringLiteral("  <div id=\"wrapper\" >");
    WriteDocLine(S, head.join(QStringLiteral("\r\n")));
    // 3
    WriteDocLine(S, QStringLiteral("    <div class=\"index\" >\r\n      <h3>Database:</h3><h1>&nbsp; &nbsp; ") + DB +
                        QStringLiteral("</h1>\r\n      <div style=\"float:right;\" ><input type=\"button\" value=\"Collapse all\" "
                                       "class=\"button\" onClick=\"closeAll();\" /> <input type=\"button\" value=\"Open all\" "
                                       "class=\"button\" onClick=\"openAll();\" /></div>\r\n    </div>"));
    // 4
    auto indexHead = [&](const QString& Label, const QString& TableLabel, const QString& HeaderRow) {
        // Opens a collapsible section that starts expanded, with its bar, label, table and header
        // row, and leaves the table and both outer divs open. The caller adds the rows and must
        // write the closing tags. The class "open" and the sign "-" belong together; the script
        // relies on the class.
        WriteDocLine(S, QStringLiteral("    <div class=\"collapse open\" >\r\n      <div class=\"bar\" >\r\n        <span "
                                       "class=\"expander\">-</span>\r\n        <span class=\"label\">") +
                            Label + QStringLiteral("</span>\r\n      </div>\r\n      <div class=\"content\" >\r\n        <div "
                                                   "class=\"table-label\" >") +
                            TableLabel + QStringLiteral("</div>\r\n        <table class=\"table-prop\">\r\n") + HeaderRow);
    };
    indexHead(QStringLiteral("Database Table Index  ( ") + QString::number(T) +
                  (T == 1 ? QStringLiteral(" Table") : QStringLiteral(" Tables")) + QStringLiteral(" )"),
              QStringLiteral("Tables"),
              QStringLiteral("          <tr align=\"center\"><th width=\"40\">No.</th><th width=\"300\">Schema Table Name</th>"
                             "<th width=\"150\" >Primary Key</th><th width=\"80\">Columns</th><th width=\"80\" >Keys</th>"
                             "<th width=\"80\" >Indices</th><th width=\"80\" >Triggers</th><th width=\"80\" >RowID</th></tr>"));
    for (int n = 0; n < T; ++n) {
        const TTableLayout& t = L.aTbl[n];
        // The XT0 prefix and the final X wrap the table name into a lookup key. WriteTableHTML and
        // WriteViewHTML build the same key for foreign key parents and view references, so the
        // form must be changed in all three places together. Views use XV0, which keeps a view and
        // a table of the same name apart.
        const QString key = QStringLiteral("XT0") + t.tblName + u'X';
        // Table n = 0 is registered as a call of tref with 'table-1', the id that its section
        // receives further down. As the whole index is written before the first section, a foreign
        // key can also link to a table whose section comes later.
        AddDocAnchor(key, QStringLiteral("javascript:tref('table-%1');").arg(n + 1), false);
        WriteDocLine(S, QStringLiteral("          <tr align=\"center\"><td>%1</td><td class=\"key\" ><a href=\"").arg(n + 1) +
                            esc(FindDocAnchor(key)) + QStringLiteral("\">") + esc(t.tblName) + QStringLiteral("</a></td><td>") +
                            esc(TableKeyText(t)) + QStringLiteral("</td><td>") + CountText(t.Cols.size()) +
                            QStringLiteral("</td><td>") + CountText(TableKeys(t).size()) + QStringLiteral("</td><td>") +
                            CountText(t.Idxs.size()) + QStringLiteral("</td><td>") + CountText(t.Trigs.size()) +
                            QStringLiteral("</td><td>") + (t.noRowID ? QStringLiteral("No") : QStringLiteral("Yes")) +
                            QStringLiteral("</td></tr>"));
    }
    WriteDocLine(S, QStringLiteral("        </table>"));
    // The notes on left-out items belong below the table but inside the same section, which is why
    // this index closes its table and its divs separately instead of writing kIndexEnd.
    for (const TDBLeftOut& o : L.aLeftOut)
        WriteDocLine(S, QStringLiteral("        <div class=\"table-label\" >") + esc(o.Text()) + QStringLiteral("</div>"));
    WriteDocLine(S, QStringLiteral("      </div>\r\n    </div>"));
    // 5
    if (V > 0) {
        // Views get an index section only if there is at least one, whereas the table index is
        // written even with a count of 0. The singular label is used for exactly one entry.
        indexHead(QStringLiteral("Data-Views Index  ( ") + QString::number(V) +
                      (V == 1 ? QStringLiteral(" View") : QStringLiteral(" Views")) + QStringLiteral(" )"),
                  QStringLiteral("Data Views"),
                  QStringLiteral("          <tr align=\"center\"><th width=\"40\">No.</th><th width=\"300\">Schema View Name</th>"
                                 "<th width=\"80\" >Kind</th><th width=\"80\">Columns</th><th width=\"80\" >References</th>"
                                 "<th width=\"300\" >Comment</th></tr>"));
        for (int n = 0; n < V; ++n) {
            const TViewLayout& v = L.aVws[n];
            const QString key = QStringLiteral("XV0") + v.vName + u'X';
            AddDocAnchor(key, QStringLiteral("javascript:tref('dataview-%1');").arg(n + 1), false);
            WriteDocLine(S, QStringLiteral("          <tr align=\"center\"><td>%1</td><td class=\"key\" ><a href=\"").arg(n + 1) +
                                esc(FindDocAnchor(key)) + QStringLiteral("\">") + esc(v.vName) + QStringLiteral("</a></td><td>") +
                                (v.isTemp ? QStringLiteral("TEMP") : QStringLiteral("Persist")) + QStringLiteral("</td><td>") +
                                CountText(v.vCols.size()) + QStringLiteral("</td><td>") + CountText(v.vRefs.size()) +
                                QStringLiteral("</td><td>") + esc(v.Comment) + QStringLiteral("</td></tr>"));
        }
        WriteDocLine(S, QString::fromLatin1(kIndexEnd));
    }
    // 6
    WriteDocLine(S, QStringLiteral("    <div class=\"collapse closed\" id=\"table-prop\">\r\n      <div class=\"bar\" >\r\n        <span "
                                   "class=\"expander\">+</span>\r\n        <span class=\"label\">Database Properties</span>\r\n      "
                                   "</div>\r\n      <div class=\"content\" >\r\n        <div class=\"table-label\" >Properties</div>\r\n "
                                   "       <table class=\"table-prop\">\r\n          <tr class=\"db-props\"><th width=\"250\" "
                                   "align=\"right\">Property Name</th><th> </th><th width=\"450\" >Property Value</th>"));
    QString rows;
    for (const auto& p : HeaderProperties(L, TPropsFor::HTML)) rows += row3(p.first, p.second);
    WriteDocLine(S, rows);
    WriteDocLine(S, QStringLiteral("        </table>\r\n      </div>"));
    WriteDocLine(S, QStringLiteral("      <div class=\"content\" >\r\n        <div class=\"table-label\" >Pragma Settings</div>\r\n        "
                                   "<table class=\"table-prop\">\r\n          <tr class=\"db-props\"><th width=\"250\" "
                                   "align=\"right\">Database Pragma</th><th> </th><th width=\"450\" >Pragma Value</th>"));
    rows.clear();
    for (const QString& line : L.sProps.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        // Splits at the first equals sign only, so "a=b=c" becomes the name "a" with the value
        // "b=c". A line without one is shown whole as a name with an empty value.
        const qsizetype e = line.indexOf(u'=');
        rows += row3(esc(e < 0 ? line : line.left(e)), esc(e < 0 ? QString() : line.mid(e + 1)));
    }
    WriteDocLine(S, rows);
    WriteDocLine(S, QString::fromLatin1(kIndexEnd));
    // 7
    for (int n = 0; n < T; ++n) {
        // Detail sections start closed, with the sign "+" to match. The id repeats the number used
        // in the index link. The number is filled in before the table name is appended, so a
        // percent sign in the name is left alone.
        WriteDocLine(S, QStringLiteral("    <div class=\"collapse closed\" id=\"table-%1\" >\r\n      <div class=\"bar\" >\r\n        "
                                       "<span class=\"expander\">+</span>\r\n        <span class=\"label\"> &nbsp; &nbsp; ")
                                .arg(n + 1) +
                            esc(L.aTbl[n].tblName) +
                            QStringLiteral("</span>\r\n      </div>\r\n      <div class=\"content\" ><br />"));
        // value(n) gives a default-built entry when the list has none at that position, so a
        // shorter list of extras does no harm. The same holds for the view triggers below.
        WriteTableHTML(S, L.aTbl[n], 0, L.aTblExtra.value(n));
        WriteDocLine(S, QString::fromLatin1(kSectionEnd));
    }
    // 8
    for (int n = 0; n < V; ++n) {
        WriteDocLine(S, QStringLiteral("    <div class=\"collapse closed\" id=\"dataview-%1\" >\r\n      <div class=\"bar\" >\r\n     "
                                       "   <span class=\"expander\">+</span>\r\n        <span class=\"label\"> &nbsp; &nbsp; &nbsp; View: ")
                                .arg(n + 1) +
                            esc(L.aVws[n].vName) +
                            QStringLiteral("</span>\r\n      </div>\r\n      <div class=\"content\" ><br />"));
        WriteViewHTML(S, L.aVws[n], 0, L.aVwTrigs.value(n));
        WriteDocLine(S, QString::fromLatin1(kSectionEnd));
    }
    // 9
    WriteDocLine(S, QStringLiteral("  </div>\r\n</body>\r\n</html>\r\n"));
}

// Writes the inside of one table section: properties, columns, then keys, indices and triggers
// where there are some, and finally the SQL. The caller supplies the enclosing divs. Links to
// parent tables come from the shared anchor list, so they appear only if that list was filled
// beforehand.
void WriteTableHTML(QIODevice& S, TTableLayout& t, int, const TDBTableExtra& X)
{
    QString K = TableKeyText(t);
    if (K.isEmpty()) K = QStringLiteral("(None)");
    const QStringList keys = KeyList(K);
    // Fetched once and used three times: for the key count, for the references in the column rows
    // and for the constraint table, which keeps the three in agreement.
    const TFKeyList tableKeys = TableKeys(t);
    WriteDocLine(S, QStringLiteral("        <div class=\"table-label\" >Table Properties</div>\r\n        <table class=\"table-prop\">\r\n "
                                   "         <tr class=\"db-props\" align=\"center\"><th width=\"140\">Primary Key</th><th "
                                   "width=\"80\">Columns</th><th width=\"80\">Keys</th><th width=\"80\">Indices</th><th "
                                   "width=\"80\">Triggers</th><th width=\"80\">Row_ID</th></tr>"));
    WriteDocLine(S, QStringLiteral("          <tr align=\"center\"><td class=\"hilite\">") + esc(K) + QStringLiteral("</td><td>") +
                        CountText(t.Cols.size()) + QStringLiteral("</td><td>") + CountText(tableKeys.size()) +
                        QStringLiteral("</td><td>") + CountText(t.Idxs.size()) + QStringLiteral("</td><td>") +
                        CountText(t.Trigs.size()) + QStringLiteral("</td><td>") +
                        (t.noRowID ? QStringLiteral("No") : QStringLiteral("Yes")) + QStringLiteral("</td></tr>\r\n        </table>"));
    WriteDocLine(S, QStringLiteral("        <div class=\"table-label\" >Columns</div>\r\n        <table class=\"table-prop\">\r\n   "
                                   "       <tr align=\"center\"><th width=\"40\">No.</th><th width=\"180\">Column/Field Name</th><th "
                                   "width=\"120\">Type</th><th width=\"100\">Collation</th><th width=\"130\">Column "
                                   "Constraint</th><th width=\"80\">Default</th><th width=\"280\">Object References</th><th "
                                   "width=\"160\">Comment</th></tr>"));
    QString rows;
    for (int n = 0; n < t.Cols.size(); ++n) {
        const TFieldLayout& c = t.Cols[n];
        // Position of the column in the primary key, counted from 1, with 0 meaning that it is not
        // part of it. Names are compared without regard to case, and blanks around the column name
        // are ignored.
        int p = 0;
        for (int k = 0; k < keys.size(); ++k)
            if (keys[k].compare(c.fName.trimmed(), Qt::CaseInsensitive) == 0) {
                p = k + 1;
                break;
            }
        // Builds the constraint text piece by piece; the wording depends on what is there already.
        // The second column of a two-column key that is also not nullable gives " Not NULL
        // PK(2)", while a nullable single key column gives "Primary Key". The position is added
        // only for keys of several columns. Unique is left out for key columns, and Auto-Inc is
        // shown only for them.
        QString ct;
        if (c.isUnique && p == 0) ct += QStringLiteral(" Unique");
        if (!c.allowNull) ct += QStringLiteral(" Not NULL");
        if (p > 0) {
            ct = ct.isEmpty() ? QStringLiteral("Primary Key") : ct + QStringLiteral("  PK");
            if (keys.size() > 1) ct += QStringLiteral("(%1)").arg(p);
        }
        if (c.isAutoInc && p > 0) ct += QStringLiteral(" Auto-Inc");
        if (!c.fCheckFunc.isEmpty()) ct += QStringLiteral(" CHECK");
        if (!c.fForeignKey.isEmpty()) ct = ct.isEmpty() ? QStringLiteral("Foreign-Key") : ct + QStringLiteral(" FK-Ref");
        // Collects where the column is used. Each entry is escaped on its own, because the entries
        // are later joined with a break tag that has to stay markup.
        QStringList refs;
        for (const TFKeyLayout& k : tableKeys)
            if (holds(k.OwnFields, c.fName))
                refs << esc(QStringLiteral("Used in ") + KeyKindText(k.iKeyKind) + QStringLiteral(" constraint") +
                            (k.ConstrName.isEmpty() ? QString() : QStringLiteral("  -  ") + k.ConstrName));
        for (const TIndexLayout& i : t.Idxs) {
            const QString u = i.IdxUnique ? QStringLiteral("Unique ") : QString();
            // The else keeps it to one entry per index. A column that occurs in both the WHERE
            // part and the field list is reported as "Referenced in", since the WHERE part is
            // tested first.
            if (holds(i.IdxWhere, c.fName)) refs << esc(QStringLiteral("Referenced in ") + u + QStringLiteral("Index  -  ") + i.IdxName);
            else if (holds(i.IdxFields, c.fName)) refs << esc(QStringLiteral("Used in ") + u + QStringLiteral("Index  -  ") + i.IdxName);
        }
        for (const TTriggerLayout& g : t.Trigs) {
            // One entry per trigger at most, with the trigger program tested first, then the WHEN
            // condition, then the field list. A column found in the program and in the field list
            // is therefore shown as "Used in Trigger" and not as "Invokes Trigger".
            if (holds(g.trigExecCode, c.fName)) refs << esc(QStringLiteral("Used in Trigger  -  ") + g.trigName);
            else if (holds(g.trigWhen, c.fName)) refs << esc(QStringLiteral("Referenced in Trigger  -  ") + g.trigName);
            else if (holds(g.trigFields, c.fName)) refs << esc(QStringLiteral("Invokes Trigger  -  ") + g.trigName);
        }
        // ct is put in without escaping because it consists of fixed words and a number, and refs
        // because its entries were escaped when they were collected. The remaining texts come from
        // the layout and are escaped here.
        rows += QStringLiteral("          <tr align=\"center\"><td>%1</td><td class=\"hilite\">").arg(n + 1) + esc(c.fName) +
                QStringLiteral("</td><td>") + esc(c.fType + c.fVarSpec) + QStringLiteral("</td><td>") + esc(c.fCollation) +
                QStringLiteral("</td><td class=\"hilite\">") + ct + QStringLiteral("</td><td>") + esc(c.fDefVal) +
                QStringLiteral("</td><td>") + refs.join(QStringLiteral("<br />")) + QStringLiteral("</td><td>") + esc(c.fComment) +
                QStringLiteral("</td></tr>\r\n");
    }
    WriteDocLine(S, rows);
    WriteDocLine(S, QStringLiteral("        </table>"));
    if (!tableKeys.isEmpty()) {
        WriteDocLine(S, QStringLiteral("        <div class=\"table-label\" ><br />Table Constraints / Keys</div>\r\n        <table "
                                       "class=\"table-prop\">\r\n          <tr align=\"center\" class=\"table-const\"><th "
                                       "width=\"40\">No.</th><th width=\"150\">Name</th><th width=\"500\">Description</th><th "
                                       "width=\"200\">Comment</th></tr>"));
        rows.clear();
        for (int n = 0; n < tableKeys.size(); ++n) {
            const TFKeyLayout& k = tableKeys[n];
            QString d;
            // Chooses the description by key kind. The check constraint takes its text from
            // FKFields, while the other three kinds list OwnFields. A kind outside 0 to 3 leaves
            // the description empty, but the row with number, name and comment is still written.
            switch (k.iKeyKind) {
            case 0: d = QStringLiteral("Primary Key on (") + esc(k.OwnFields) + u')'; break;
            case 1: d = QStringLiteral("Unique Index on (") + esc(k.OwnFields) + u')'; break;
            case 2: d = QStringLiteral("Check constraint (") + esc(k.FKFields) + u')'; break;
            case 3: {
                // An empty result means that the parent has no entry in the anchor list; its name
                // is then written as plain text instead of a link with an empty target.
                const QString a = FindDocAnchor(QStringLiteral("XT0") + k.TableParent + u'X');
                const QString parent = a.isEmpty() ? esc(k.TableParent)
                                                   : QStringLiteral("<a href=\"") + esc(a) + QStringLiteral("\">") +
                                                         esc(k.TableParent) + QStringLiteral("</a>");
                d = QStringLiteral("Foreign Key on (") + esc(k.OwnFields) + QStringLiteral(") referencing table \"") + parent + u'"';
                break;
            }
            }
            rows += QStringLiteral("          <tr align=\"center\"><td>%1</td><td>").arg(n + 1) + esc(k.ConstrName) +
                    QStringLiteral("</td><td>") + d + QStringLiteral("</td><td>") + esc(k.Comment) + QStringLiteral("</td></tr>\r\n");
        }
        WriteDocLine(S, rows);
        WriteDocLine(S, QStringLiteral("        </table>"));
    }
    if (!t.Idxs.isEmpty()) {
        WriteDocLine(S, QStringLiteral("        <div class=\"table-label\"><br />Table Indices</div>\r\n        <table "
                                       "class=\"table-prop\">\r\n          <tr align=\"center\" class=\"table-indxs\"><th "
                                       "width=\"40\">No.</th><th width=\"100\">Type</th><th width=\"150\">Name</th><th "
                                       "width=\"400\">Columns</th><th width=\"200\">Comment</th></tr>"));
        rows.clear();
        for (int n = 0; n < t.Idxs.size(); ++n) {
            const TIndexLayout& i = t.Idxs[n];
            rows += QStringLiteral("          <tr align=\"center\"><td>%1</td><td>").arg(n + 1) +
                    (i.IdxUnique ? QStringLiteral("Unique ") : QString()) + QStringLiteral("Index</td><td>") + esc(i.IdxName) +
                    QStringLiteral("</td><td class=\"hilite\">") + esc(i.IdxFields) + QStringLiteral("</td><td>") + esc(i.Comment) +
                    QStringLiteral("</td></tr>\r\n");
        }
        WriteDocLine(S, rows);
        WriteDocLine(S, QStringLiteral("        </table>"));
    }
    triggerBlockHTML(S, t.Trigs, "Table");
    WriteDocLine(S, QStringLiteral("        <div class=\"table-label\" ><br />Table Schema SQL</div>\r\n        <table "
                                   "class=\"table-prop\">\r\n          <tr><td width=\"1100\" align=\"left\" class=\"mono\">"));
    // A layout marked as refused is not turned back into SQL; the stored text from X is shown
    // instead. Otherwise the SQL is generated from the layout, so it reflects the layout's content
    // and not necessarily the wording of a stored statement. This is the one use of X here.
    writeSQLBlock(S, t.layoutRefused ? X.StoredSQL : KvdTableLayout::convTableLayoutToSQL(t));
    WriteDocLine(S, QStringLiteral("          </td></tr>\r\n        </table><br />"));
}

// Writes the inside of one view section in the same manner as WriteTableHTML, with the triggers
// passed separately. The table anchors must have been registered before, or the references come
// out without links.
void WriteViewHTML(QIODevice& S, TViewLayout& v, int, const TTriggerList& Trigs)
{
    QStringList refs;
    for (const QString& r : v.vRefs) {
        // References are looked up under the table key only, so a reference to another view finds
        // no XT0 entry of its own and stays plain text unless a table has that name.
        const QString a = FindDocAnchor(QStringLiteral("XT0") + r + u'X');
        refs << (a.isEmpty() ? esc(r) : QStringLiteral("<a href=\"") + esc(a) + QStringLiteral("\">") + esc(r) + QStringLiteral("</a>"));
    }
    // The joined text already contains links and escaped names, so it goes into the cell below
    // without another escape.
    const QString R = refs.isEmpty() ? QStringLiteral("(None)") : refs.join(QStringLiteral(", "));
    WriteDocLine(S, QStringLiteral("        <div class=\"table-label\" >Data View Properties</div>\r\n        <table "
                                   "class=\"table-prop\">\r\n          <tr class=\"db-props\" align=\"center\"><th "
                                   "width=\"80\">Kind</th><th width=\"80\">Columns</th><th width=\"300\">References</th><th "
                                   "width=\"300\">Comment</th></tr>"));
    WriteDocLine(S, QStringLiteral("          <tr align=\"center\"><td>") + (v.isTemp ? QStringLiteral("TEMP") : QStringLiteral("Persist")) +
                        QStringLiteral("</td><td>") + CountText(v.vCols.size()) + QStringLiteral("</td><td class=\"hilite\">") + R +
                        QStringLiteral("</td><td>") + esc(v.Comment) + QStringLiteral("</td></tr>\r\n        </table>"));
    WriteDocLine(S, QStringLiteral("        <div class=\"table-label\" >Columns</div>\r\n        <table class=\"table-prop\">\r\n   "
                                   "       <tr align=\"center\"><th width=\"40\">No.</th><th width=\"500\">Column/Field "
                                   "Name/Definition</th><th width=\"150\">Inferred Type</th>"));
    QString rows;
    // The inferred types run parallel to the columns. value(n) returns an empty text where the
    // type list is shorter, so such a column still gets its row, with a blank type cell.
    for (int n = 0; n < v.vCols.size(); ++n)
        rows += QStringLiteral("          <tr align=\"center\"><td>%1</td><td>").arg(n + 1) + esc(v.vCols[n]) +
                QStringLiteral("</td><td>") + esc(v.vTypes.value(n)) + QStringLiteral("</td></tr>\r\n");
    WriteDocLine(S, rows);
    WriteDocLine(S, QStringLiteral("        </table>"));
    triggerBlockHTML(S, Trigs, "View");
    WriteDocLine(S, QStringLiteral("        <div class=\"table-label\" ><br />Data View SQL</div>\r\n        <table "
                                   "class=\"table-prop\">\r\n          <tr><td width=\"1100\" align=\"left\" class=\"mono\">"));
    // The SQL is produced from the view layout and goes through the same line writer as the table
    // SQL, inside the cell opened just above and closed just below.
    writeSQLBlock(S, KvdViewLayout::sqlFrom(v));
    WriteDocLine(S, QStringLiteral("          </td></tr>\r\n        </table><br />"));
}
}  // namespace KvdDBDocLayout
