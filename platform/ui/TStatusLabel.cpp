/*
 * Lays out and paints the label's text itself instead of leaving that to QLabel, at one fixed
 * height per line. Measuring and painting share the same two helpers, so the lines counted for
 * size hints, for ShownWhole and for ShownLines break where the painted ones do. The height and
 * the line cap then decide how many lines show. Each change of text, cap, size or font ends in
 * refreshTip, which compares the new layout with the space and sets or removes the tool tip.
 */
#include "TStatusLabel.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {
// The text as laid out: line breaks become line separators, one character for one, so that
// positions in the layout are positions in the text (a CR before an LF becomes a blank).
QString layoutText(const QString& Text)
{
    QString s = Text;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // "a\r\nb" stays four characters long: a, blank, separator, b. Dropping the CR would shift
        // each later Start in TLine against text().
        if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') s[i] = u' ';
        else if (s[i] == u'\r' || s[i] == u'\n') s[i] = QChar::LineSeparator;
    }
    return s;
}

// Lines of Width pixels, each LineHeight below the one before.
void layOut(QTextLayout& Layout, int Width, int LineHeight)
{
    QTextOption o;
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Layout.setTextOption(o);
    Layout.beginLayout();
    for (int i = 0;; ++i) {
        QTextLine l = Layout.createLine();
        if (!l.isValid()) break;
        // A label narrower than its frame and margins gives a zero or negative width; one pixel
        // still lets the layout advance to its end.
        l.setLineWidth(std::max(1, Width));
        l.setPosition(QPointF(0, double(i) * LineHeight));
    }
    Layout.endLayout();
}
}  // namespace

TStatusLabel::TStatusLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

void TStatusLabel::setText(const QString& Text)
{
    QLabel::setText(Text);
    refreshTip();
}

void TStatusLabel::clear()
{
    setText(QString());
}

void TStatusLabel::SetMaxLines(int Value)
{
    // A negative cap becomes 0, which means no limit.
    FMaxLines = std::max(0, Value);
    updateGeometry();
    update();
    refreshTip();
}

int TStatusLabel::LineHeight() const
{
    // a font with a negative leading still takes its whole height per line
    const QFontMetrics fm = fontMetrics();
    // The floor of 1 also keeps the division in shownCount from dividing by zero.
    return std::max({1, fm.lineSpacing(), fm.height()});
}

QList<TStatusLabel::TLine> TStatusLabel::linesAt(int TextWidth) const
{
    QTextLayout layout(layoutText(text()), font());
    layOut(layout, TextWidth, LineHeight());
    QList<TLine> out;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine l = layout.lineAt(i);
        out.append({l.textStart(), l.textLength(), l.naturalTextWidth()});
    }
    // ShownLines indexes the last shown line without a check, so the list must never be empty.
    if (out.isEmpty()) out.append({0, 0, 0});
    return out;
}

int TStatusLabel::LineCount(int Width) const
{
    // Width is that of the whole label: if frame and margins take 10 pixels, a Width of 100 wraps
    // the text at 90.
    return int(linesAt(Width - extraWidth()).size());
}

QRect TStatusLabel::textRect() const
{
    const int m = margin();
    return contentsRect().adjusted(m, m, -m, -m);
}

int TStatusLabel::extraWidth() const
{
    return width() - textRect().width();
}

int TStatusLabel::extraHeight() const
{
    return height() - textRect().height();
}

int TStatusLabel::shownCount(qsizetype Lines) const
{
    // Only whole lines count, but at least one: 50 pixels at 16 a line give room for 3, and 10
    // pixels still give 1.
    const int room = std::max(1, textRect().height() / LineHeight());
    const int cap = FMaxLines > 0 ? std::min(room, FMaxLines) : room;
    return int(std::min<qsizetype>(Lines, cap));
}

bool TStatusLabel::ShownWhole() const
{
    const QRect r = textRect();
    const QList<TLine> lines = linesAt(r.width());
    if (shownCount(lines.size()) < lines.size()) return false;
    if (text().isEmpty()) return true;
    // shownCount grants one line even where it does not fit, so the height needs its own test.
    if (r.height() < LineHeight()) return false;
    // A single character wider than the label cannot be wrapped; the half pixel allows for
    // fractional text widths.
    return std::all_of(lines.cbegin(), lines.cend(), [&](const TLine& l) { return l.Width <= r.width() + 0.5; });
}

QStringList TStatusLabel::ShownLines() const
{
    const QRect r = textRect();
    const QList<TLine> lines = linesAt(r.width());
    const int shown = shownCount(lines.size());
    const QString t = text();
    QStringList out;
    for (int i = 0; i < shown; ++i) out << t.mid(lines[i].Start, lines[i].Length);
    if (shown < lines.size()) {
        // Everything from the last shown line onward is joined into one line, so that elidedText
        // can cut it to the width.
        QString rest = layoutText(t.mid(lines[shown - 1].Start));
        rest.replace(QChar::LineSeparator, u' ');
        out.last() = fontMetrics().elidedText(rest, Qt::ElideRight, r.width());
    }
    return out;
}

int TStatusLabel::heightForWidth(int Width) const
{
    int n = LineCount(Width);
    if (FMaxLines > 0) n = std::min(n, FMaxLines);
    // Five lines under a cap of 3, at 16 pixels each with 4 pixels of frame, give 3 * 16 + 4 = 52.
    return n * LineHeight() + extraHeight();
}

QSize TStatusLabel::sizeHint() const
{
    // the text on one line, up to eighty characters' width
    double natural = 0;
    // At this width only the line breaks in the text end a line.
    for (const TLine& l : linesAt(1 << 20)) natural = std::max(natural, l.Width);
    const int w = std::min(int(std::ceil(natural)), fontMetrics().averageCharWidth() * 80) + extraWidth();
    return {w, heightForWidth(w)};
}

QSize TStatusLabel::minimumSizeHint() const
{
    const int w = std::min(sizeHint().width() - extraWidth(), fontMetrics().averageCharWidth() * 8);
    return {w + extraWidth(), LineHeight() + extraHeight()};
}

bool TStatusLabel::event(QEvent* e)
{
    // Catches changes that run no refresh of their own, such as a new margin, before the tip is
    // displayed.
    if (e->type() == QEvent::ToolTip) refreshTip();
    return QLabel::event(e);
}

void TStatusLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    drawFrame(&p);
    const QRect r = textRect();
    const int lh = LineHeight();
    QTextLayout layout(layoutText(text()), font());
    layOut(layout, r.width(), lh);
    const int shown = shownCount(std::max(1, layout.lineCount()));
    int top = r.top();
    // Two 16-pixel lines in a height of 60 start 14 pixels down. For the bottom case,
    // QRect::bottom() is the last row inside the rectangle, hence the + 1.
    if (alignment() & Qt::AlignVCenter) top += (r.height() - shown * lh) / 2;
    else if (alignment() & Qt::AlignBottom) top = r.bottom() + 1 - shown * lh;
    p.setPen(palette().color(foregroundRole()));
    p.setFont(font());
    p.setClipRect(r);
    for (int i = 0; i < shown && i < layout.lineCount(); ++i) {
        const QTextLine l = layout.lineAt(i);
        if (i == shown - 1 && shown < layout.lineCount()) {
            const QString last = ShownLines().value(i);
            p.drawText(QPointF(r.left(), top + l.y() + l.ascent()), last);
        } else {
            l.draw(&p, QPointF(r.left(), top));
        }
    }
}

void TStatusLabel::resizeEvent(QResizeEvent* e)
{
    QLabel::resizeEvent(e);
    refreshTip();
}

void TStatusLabel::changeEvent(QEvent* e)
{
    QLabel::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
        updateGeometry();
        refreshTip();
    }
}

void TStatusLabel::refreshTip()
{
    const QString tip = toolTip();
    // An empty tip means the owner has none or cleared it, so the label may set its own again.
    if (tip.isEmpty()) FOwnTip.clear();
    const bool ours = tip.isEmpty() || tip == FOwnTip;
    if (!ours) return;   // the owner's own tip stays
    if (!ShownWhole()) {
        FOwnTip = text();
        if (tip != FOwnTip) setToolTip(FOwnTip);
    } else if (!FOwnTip.isEmpty()) {
        FOwnTip.clear();
        setToolTip(QString());
    }
}
