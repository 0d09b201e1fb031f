/*
 * Turns fuzz bytes into input for the HTML page writer and the calculator and tests what they
 * produce. CheckHTMLDoc spreads the input over the names and texts of a layout, has it written to
 * a memory buffer, and hands the page to CheckPageMarkup, a tag scanner that keeps a stack of open
 * elements. CheckCalc drives a fresh engine with one event per byte and looks at the display after
 * each. A check ends at the first property that fails and returns its text.
 */
#pragma once
// Properties the tools' fuzz targets check (the HTML page writer, the calculator); the corpus
// replay test checks the same. Each check returns '' when the input passes, else what went wrong.
#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtCore/qnamespace.h>
#include <cmath>

#include "KvdCalcEngine.h"
#include "KvdDBDocLayout.h"

namespace ToolsFuzzChecks {

// The page's own markup: every tag one of these, void elements never closed, the others
// closed in order, the page's two script elements and nothing else that runs.
inline QString CheckPageMarkup(const QString& Page)
{
    static const QSet<QString> known = {"head", "title", "meta", "script", "style", "body", "div", "span", "h1", "h3",
                                        "input", "table", "tr", "th", "td", "a", "br", "html"};
    static const QSet<QString> empty = {"meta", "input", "br"};
    // Names of the elements still open, innermost last; void elements and html never enter it.
    QStringList open;
    int scripts = 0;
    qsizetype i = Page.indexOf(QLatin1String("<!DOCTYPE HTML>"));
    if (i != 0) return QStringLiteral("no doctype first");
    // Steps over the 15 characters of the doctype, which the loop would otherwise report as an
    // unknown element.
    i += 15;
    while ((i = Page.indexOf(u'<', i)) >= 0) {
        // The first '>' ends the tag even inside an attribute value, so a raw one there shows up
        // as an odd quote count: title="x>y" is cut after x, with one quote.
        const qsizetype end = Page.indexOf(u'>', i);
        if (end < 0) return QStringLiteral("tag not closed");
        const QString tag = Page.mid(i + 1, end - i - 1);
        if (tag.count(u'"') % 2 != 0) return QStringLiteral("odd quotes in a tag: ") + tag.left(80);
        if (tag.contains(u'<')) return QStringLiteral("'<' inside a tag");
        const bool closing = tag.startsWith(u'/');
        // Reduces the tag to a lower-case name: "/TD" gives td, "br/" gives br.
        QString name = (closing ? tag.mid(1) : tag).section(u' ', 0, 0).toLower();
        if (name.endsWith(u'/')) name.chop(1);
        if (!known.contains(name)) return QStringLiteral("unknown element ") + name;
        if (!closing) {
            // an attribute that runs code is the page's own button or link only
            for (const char* a : {"onload", "onerror", "onmouseover", "onfocus"})
                if (tag.contains(QLatin1String(a), Qt::CaseInsensitive)) return QStringLiteral("event attribute ") + QLatin1String(a);
            if (tag.contains(QLatin1String("onClick="), Qt::CaseInsensitive) && name != QLatin1String("input"))
                return QStringLiteral("onClick outside the buttons");
            // Compared with case and from the tag's first character, so the href must be the first
            // attribute and call tref.
            if (name == QLatin1String("a") && !tag.startsWith(QLatin1String("a href=\"javascript:tref('")))
                return QStringLiteral("a link that is not the page's own: ") + tag.left(80);
        }
        if (name == QLatin1String("script") && !closing) ++scripts;
        if (name == QLatin1String("html")) {
        } else if (empty.contains(name)) {
            if (closing) return QStringLiteral("closed void element ") + name;
        } else if (closing) {
            // the end tags HTML lets out: a cell's and a row's, closed by their table or row
            auto cell = [&] { return !open.isEmpty() && (open.last() == QLatin1String("td") || open.last() == QLatin1String("th")); };
            // For </table> with table, tr, td open, the cell goes first, then the row, and table
            // is left on top to match. The order matters, as the row is hidden below its cell.
            if (name == QLatin1String("tr") || name == QLatin1String("table"))
                while (cell()) open.removeLast();
            if (name == QLatin1String("table") && !open.isEmpty() && open.last() == QLatin1String("tr")) open.removeLast();
            if (open.isEmpty() || open.last() != name) return QStringLiteral("misnested </") + name + u'>';
            open.removeLast();
        } else {
            auto top = [&](const char* n) { return !open.isEmpty() && open.last() == QLatin1String(n); };
            // A new cell or row ends the open cell: in <tr><td>a<td>b the second td replaces the
            // first on the stack. A table nested in a cell is on top itself, so the outer cell
            // stays open.
            if (name == QLatin1String("tr") || name == QLatin1String("td") || name == QLatin1String("th"))
                while (top("td") || top("th")) open.removeLast();
            if (name == QLatin1String("tr") && top("tr")) open.removeLast();
            open.append(name);
        }
        i = end + 1;
        // the text of the script and style elements is no markup
        if (!closing && (name == QLatin1String("script") || name == QLatin1String("style"))) {
            // Moves to the end tag without passing it, so the next round takes the element off the
            // stack. The search minds case and name is lower case, so the end tag must be too.
            const qsizetype close = Page.indexOf(QStringLiteral("</") + name + u'>', i);
            if (close < 0) return QStringLiteral("unclosed ") + name;
            i = close;
        }
    }
    if (!open.isEmpty()) return QStringLiteral("unclosed ") + open.join(u',');
    if (scripts != 2) return QStringLiteral("%1 script elements").arg(scripts);
    return QString();
}

// A one-table, one-view snapshot whose names and texts come from the input (fields split at
// byte 1), written as the HTML page.
inline QString CheckHTMLDoc(const QByteArray& data)
{
    // Missing fields are filled up as empty, so f(0) to f(11) always exist; fields after the
    // twelfth are ignored.
    QList<QByteArray> parts = data.split('\x01');
    while (parts.size() < 12) parts.append(QByteArray());
    // One field goes to several places, so the same text is written in different contexts of the
    // page.
    auto f = [&](int n) { return QString::fromUtf8(parts[n]); };
    TDBLayout L;
    L.sFile = f(11) + QStringLiteral(".db");
    L.sProps = QStringLiteral("compile_options=") + f(10) + QStringLiteral("\r\nuser_version=") + f(4) + QStringLiteral("\r\n");
    TTableLayout t;
    t.tblName = f(0);
    TFieldLayout c;
    c.fName = f(1);
    c.fType = f(2);
    c.fDefVal = f(3);
    c.fComment = f(4);
    c.fCollation = f(5);
    c.fForeignKey = f(0) + QStringLiteral("(") + f(1) + u')';
    // The low bit of the column name's first byte decides: 'a' (0x61) makes a key, 'b' (0x62) does
    // not.
    c.isPK = !parts[1].isEmpty() && (parts[1][0] & 1);
    t.Cols.append(c);
    TFKeyLayout k;
    // Numbers and flags come from field lengths, which leaves the content free: a field of 6 bytes
    // gives kind 2.
    k.iKeyKind = parts[6].size() % 4;
    k.OwnFields = f(1);
    k.FKFields = f(3);
    k.TableParent = f(0);
    k.ConstrName = f(5);
    k.Comment = f(4);
    t.FKeys.append(k);
    TIndexLayout i;
    i.IdxName = f(7);
    i.IdxFields = f(1);
    i.IdxWhere = f(3);
    i.Comment = f(4);
    t.Idxs.append(i);
    TTriggerLayout g;
    g.trigName = f(7);
    g.trigExecCode = f(8);
    g.Comment = f(4);
    g.trigExecTiming = quint8(parts[8].size() % 4);
    g.trigEvent = quint8(parts[7].size() % 5);
    t.Trigs.append(g);
    t.layoutRefused = parts[9].size() % 2;
    L.aTbl.append(t);
    TDBTableExtra x;
    x.StoredSQL = f(9);
    L.aTblExtra.append(x);
    TViewLayout v;
    v.vName = f(6);
    v.Comment = f(4);
    v.vSelect = f(9) + QStringLiteral("\r\n");
    v.vCols = {f(1), f(2)};
    // One type for two columns, so the writer meets lists of unequal length.
    v.vTypes = {f(2)};
    v.vRefs = {f(0), f(6)};
    L.aVws.append(v);
    L.aVwTrigs.append({g});
    TDBLeftOut o;
    o.Name = f(6);
    o.Reason = f(8);
    L.aLeftOut.append(o);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    KvdDBDocLayout::WriteDBHTML(buf, L, 0);
    // The list is reached without the layout, so entries left in it would outlast this page.
    if (KvdDBDocLayout::DocAnchorList().Count() != 0) return QStringLiteral("anchor list left filled");
    const QString page = QString::fromUtf8(out);
    // Tested here because CheckPageMarkup lets html tags pass without matching them.
    if (!page.endsWith(QLatin1String("</html>\r\n\r\n"))) return QStringLiteral("page does not end with </html>");
    return CheckPageMarkup(page);
}

// Button presses and key strokes from the input: after each the display shows "# Error" or a
// finite number, and the input stays short.
inline QString CheckCalc(const QByteArray& data)
{
    static const char* const buttons[] = {"btnnum0", "btnnum1", "btnnum2", "btnnum3", "btnnum4", "btnnum5", "btnnum6",
                                          "btnnum7", "btnnum8", "btnnum9", "btnnumP", "btndopA", "btndopS", "btndopM",
                                          "btndopD", "btndopP", "btnsopP", "btnsopR", "btnsop2", "btnnopE", "btnnopP",
                                          "btnnopI", "btnclrC", "btnclrE"};
    static const int keys[] = {Qt::Key_Shift, Qt::Key_Plus,  Qt::Key_Equal,     Qt::Key_Asterisk, Qt::Key_8,
                               Qt::Key_5,     Qt::Key_Minus, Qt::Key_Backspace, Qt::Key_Return,   Qt::Key_Period};
    // With 24 buttons and 10 keys, bytes 0 to 47 press buttons, 48 to 57 push a key down, 58 to 67
    // release one, and 68 to 255 type a digit.
    const int nb = int(std::size(buttons)), nk = int(std::size(keys));
    KvdCalcEngine e;
    // A first byte with the high bit set is negative as qint8, so the start value runs from
    // -1.28e302 to -1e300, near the double range's end but finite. The loop still plays that byte
    // as an event.
    if (!data.isEmpty() && (data[0] & 0x80)) e.Start(double(qint8(data[0])) * 1e300);
    for (qsizetype n = 0; n < data.size(); ++n) {
        const int b = quint8(data[n]);
        if (b < 2 * nb) {
            e.Press(QLatin1String(buttons[b % nb]));
        } else if (b < 2 * nb + 2 * nk) {
            const int k = keys[(b - 2 * nb) % nk];
            // Down and up are separate events, so Shift can stay held while later bytes are
            // played.
            if ((b - 2 * nb) < nk) e.KeyDown(k);
            else e.KeyUp(k);
        } else {
            // a typed digit, pressed and released
            e.KeyDown(Qt::Key_0 + b % 10);
            e.KeyUp(Qt::Key_0 + b % 10);
        }
        // An error skips the tests for this event only; later bytes go on to the same engine.
        if (e.Display == QLatin1String("# Error")) continue;
        bool ok = false;
        const double v = e.Display.toDouble(&ok);
        if (!ok || !std::isfinite(v)) return QStringLiteral("display is no finite number: ") + e.Display.left(60);
        if (e.fInp.size() > KvdCalcEngine::MaxInput + 1) return QStringLiteral("input grew to %1 characters").arg(e.fInp.size());
    }
    return QString();
}

}  // namespace ToolsFuzzChecks
