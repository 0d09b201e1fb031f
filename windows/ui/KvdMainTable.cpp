// The database window's Table Structure page: the selected table or view, its fields and
// objects grids, the row count, column metadata and the selected object's SQL.
#include "KvdMain.h"
#include "KvdMainParts.h"
#include "KvdTableCells.h"
#include "KvdTablePage.h"
#include "TStringGridView.h"

#include "Graphics.h"
#include "KMessg.h"
#include "StdTools.h"
#include "StdToolsGridFill.h"
#include "SynEdit.h"
#include "TMenuItem.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTabWidget>

#include <cmath>

using namespace KvdTableCells;
using kvdmain::button;

namespace {
// The label is a child of parent, which deletes it, so callers that need no later access may drop
// the returned pointer. A null name leaves the object name unset.
QLabel* label(QWidget* parent, const char* name, const QString& caption, const QRect& r)
{
    auto* l = new QLabel(caption, parent);
    if (name) l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(r);
    return l;
}

// A page command whose handler is not connected yet (property "Pending") stays disabled.
void enableCommand(QPushButton* b, bool on) { b->setEnabled(on && !b->property("Pending").toBool()); }

// Hints mark their line breaks with a carriage return, and each one becomes a line feed here. A CR
// LF pair would therefore show as two breaks.
QString hintText(const QString& Hint)
{
    QString s = Hint;
    return s.replace(u'\r', u'\n');
}

// Both grids start out read-only, with one whole row selected at a time. buildTablePage changes
// the selection behaviour of the objects grid afterwards, so that call must stay after this one.
void setupGrid(TStringGridView* v, const QString& Hint)
{
    v->setToolTip(Hint);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setShowGrid(false);
    v->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
}

// The font of a drawn line: Height is its line height (ascent and descent), so lines never overlap.
QFont lineFont(const QFont& Base, int Height, int Style)
{
    // Style is a set of bits: 1 bold, 2 italic, 4 underline, so 5 is bold and underlined. The
    // pixel size starts at Height and goes down one by one until the font's full height fits, but
    // never below 1, since a pixel size must be positive.
    QFont f = Base;
    f.setBold(Style & 1);
    f.setItalic(Style & 2);
    f.setUnderline(Style & 4);
    int px = std::max(1, Height);
    f.setPixelSize(px);
    while (px > 1 && QFontMetrics(f).height() > Height) f.setPixelSize(--px);
    return f;
}

// An empty line measures 0, which cellWidth uses as its test for whether a label or a value is
// there. The font is built exactly as in drawLines, so the measured and the drawn width agree.
int lineWidth(const QFont& Base, const TCellPaint& P, const TCellLine& l)
{
    return l.s.isEmpty() ? 0 : QFontMetrics(lineFont(Base, P.FontHeight + l.z, l.f)).horizontalAdvance(l.s);
}

// The width a drawn cell needs to show each line whole, a label and the value beside it apart.
int cellWidth(const QFont& Base, const TCellPaint& P)
{
    const int m = QFontMetrics(Base).horizontalAdvance(u'x');
    if (P.Header) {
        QFont b = Base;
        b.setBold(true);
        return QFontMetrics(b).horizontalAdvance(P.Lines.value(0).s) + 2 * m;
    }
    int need = 0;
    for (int k = 0; k < P.Lines.size(); ++k) {
        const TCellLine& l = P.Lines[k];
        const int wl = lineWidth(Base, P, l);
        const int wb = lineWidth(Base, P, P.Labels.value(k));
        // A centred line (a is 1) needs just 4 spare pixels, while the others need a margin of one
        // x-width on both sides. A label with a value beside it gets a third margin between them:
        // with m = 7, a 30 pixel label and a 50 pixel value need 30 + 50 + 21 = 101, and the label
        // alone needs 44.
        int w = l.a == 1 ? wl + 4 : wl + 2 * m;
        if (wb > 0) w = wl > 0 ? wb + wl + 3 * m : wb + 2 * m;
        need = std::max(need, w);
    }
    return need;
}

// fitFieldsColumns measures with this font and drawHeader paints with it. If the two differed, a
// header could wrap differently from what its row height was computed for.
QFont headerFont(const QFont& Base)
{
    QFont f = Base;
    f.setBold(true);
    return f;
}

// The metrics are captured by value, so the returned function stays usable after F is gone.
std::function<int(const QString&)> advanceIn(const QFont& F)
{
    return [fm = QFontMetrics(F)](const QString& s) { return fm.horizontalAdvance(s); };
}

// The fields grid's columns: wide enough for their texts, the last one taking the rest of the grid.
// Headers that do not fit side by side on one line break onto two, in a header row that high.
void fitFieldsColumns(TStringGridView* v, bool IsView)
{
    TStringGrid* g = v->Grid();
    // The loops below index columns 0 to 5 directly, so a grid without all six is left as it is.
    if (!g || g->ColCount() < 6) return;
    QList<int> need(6, 0), oneLine(6, 0), twoLines(6, 0);
    bool other = false;
    // the header band paints in the header's font
    const QFont hf = headerFont(v->horizontalHeader()->font());
    const auto advance = advanceIn(hf);
    const int m = QFontMetrics(v->horizontalHeader()->font()).horizontalAdvance(u'x');
    for (int c = 0; c < 6; ++c) {
        const QString h = HeaderText(g->Cells(c, 0));
        // Each header gets two candidate widths, one for a single line and one for its best break
        // onto two, both with a margin on each side. An empty header asks for nothing.
        oneLine[c] = h.isEmpty() ? 0 : advance(h) + 2 * m;
        twoLines[c] = h.isEmpty() ? 0 : HeaderWidth(h, 2, advance) + 2 * m;
    }
    for (int r = 1; r < g->RowCount(); ++r) {
        // Hidden rows must not widen a column. SelectTable hides the one empty row of a page
        // without fields by giving it height 0.
        if (g->RowHeights(r) <= TStringGridView::HiddenRowHeight) continue;
        for (int c = 0; c < 6; ++c) {
            QString t = g->Cells(c, r);
            need[c] = std::max(need[c], cellWidth(v->font(), FieldsCellPaint(c, r, t, g->RowHeights(r))));
            // Column 4 counts as used once some row holds more than semicolons and blanks: "; ;"
            // leaves it unused, "; x" does not. The semicolons are removed from t only after the
            // width above was taken from the full text.
            if (c == 4 && !t.remove(u';').trimmed().isEmpty()) other = true;
        }
    }
    // as if the vertical scroll bar were shown, so that it never pushes the last column out
    const int client = v->width() - 2 * v->frameWidth() - v->verticalScrollBar()->sizeHint().width();
    // Each column's need is raised to the given header width before FieldsColWidths shares out the
    // client width. Sum is the total plus 8 pixels: with a client width of 500, columns adding up
    // to 495 give 503, which is too much, so the caller tries again with the two-line headers.
    auto widths = [&](const QList<int>& Header, int& Sum) {
        QList<int> n = need;
        for (int c = 0; c < 6; ++c) n[c] = std::max(n[c], Header[c]);
        const QList<int> w = FieldsColWidths(IsView, other, client, n);
        Sum = 8;
        for (int x : w) Sum += x;
        return w;
    };
    int sum = 0;
    QList<int> w = widths(oneLine, sum);
    int headerHeight = HeaderRowHeight;
    if (sum > client) {
        w = widths(twoLines, sum);
        // Two lines of the header font plus 4 pixels, but never lower than the normal header: a
        // font height of 15 asks for 34.
        headerHeight = std::max(HeaderRowHeight, 2 * QFontMetrics(hf).height() + 4);
    }
    // Just the widths that differ are written, so a resize that changes nothing leaves the grid
    // alone.
    for (int c = 0; c < w.size(); ++c)
        if (g->ColWidths(c) != w[c]) g->SetColWidths(c, w[c]);
    if (g->RowHeights(0) != headerHeight) g->SetRowHeights(0, headerHeight);
}

// The objects grid's SQL lines wrapped at blanks to Width pixels; a word wider than that is cut
// into pieces that fit.
QStringList wrappedSQLLines(const QString& SQL, const QFont& F, int Width)
{
    const QFontMetrics fm(F);
    const QString more = QStringLiteral("        ");
    QStringList out;
    // The line is a copy because the loop below shortens it: each turn emits a head and puts the
    // indented rest back into line.
    for (QString line : IndicesSQLLines(SQL)) {
        while (fm.horizontalAdvance(line) > Width) {
            // A binary search over head lengths. The whole line is already known to be too wide,
            // so hi starts one short of it. mid rounds up because lo = mid would otherwise never
            // advance once hi is lo + 1.
            qsizetype lo = more.size(), hi = line.size() - 1;   // the longest head that fits
            while (lo < hi) {
                const qsizetype mid = (lo + hi + 1) / 2;
                if (fm.horizontalAdvance(line.left(mid)) <= Width) lo = mid;
                else hi = mid - 1;
            }
            qsizetype cut = lo;
            // The cut moves back to the last blank, unless that blank lies in the indent or has
            // nothing but blanks before it; then the word itself is cut. If 20 characters of
            // "CREATE INDEX abc ON t(x)" fit, the last blank is at 19, so the head is "CREATE
            // INDEX abc ON" and the rest is the indent followed by "t(x)".
            const qsizetype blank = line.lastIndexOf(u' ', cut);
            if (blank > more.size() && !line.left(blank).trimmed().isEmpty()) cut = blank;
            // The rest gets the indent put back in front, so a cut no longer than the indent would
            // not make the line shorter and the loop would never end. Such a line is emitted as it
            // is, even if it is too wide.
            if (cut <= more.size()) break;
            out.append(line.left(cut));
            line = more + line.mid(cut).trimmed();
        }
        out.append(line);
    }
    return out;
}

// A push button whose caption wraps onto as many lines as its width needs.
class TWrapButton : public QPushButton {
public:
    TWrapButton(const QString& Caption, QWidget* Parent) : QPushButton(Caption, Parent)
    {
        setProperty("WrapsCaption", true);
    }
    // The height that shows every line of the caption at the current width, at least Min.
    int captionHeight(int Min) const
    {
        // Only the width of the button matters for wrapping, so its geometry must be set before
        // this is called. The 10000 pixel rectangle keeps the height from limiting the text. What
        // the frame takes is added back: 30 pixels of text in a button 23 high with 17 of contents
        // give 30 + 6 + 2 = 38.
        QStyleOptionButton o;
        initStyleOption(&o);
        const QRect r = style()->subElementRect(QStyle::SE_PushButtonContents, &o, this);
        const QRect t = fontMetrics().boundingRect(QRect(0, 0, r.width(), 10000), kFlags, text());
        return std::max(Min, t.height() + height() - r.height() + 2);
    }

protected:
    // The style paints the button with an empty caption, then the text is drawn over it with
    // kFlags, which allow word wrap. captionHeight measures with the same flags and rectangle, so
    // the lines it made room for are the ones drawn.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter p(this);
        QStyleOptionButton o;
        initStyleOption(&o);
        const QString t = o.text;
        o.text.clear();
        p.drawControl(QStyle::CE_PushButton, o);
        p.drawItemText(style()->subElementRect(QStyle::SE_PushButtonContents, &o, this), kFlags, palette(), isEnabled(),
                       t, QPalette::ButtonText);
    }

private:
    static constexpr int kFlags = Qt::AlignCenter | Qt::TextWordWrap;
};

// The edit and remove commands below Above, each as high as its caption needs.
void placeObjectButtons(QPushButton* Above, QPushButton* Alter, QPushButton* Remove)
{
    // QRect::bottom is the last row inside the button, so adding 2 leaves one free pixel. A button
    // at 294 that is 23 high ends at 316 and the next starts at 318.
    int top = Above->geometry().bottom() + 2;
    for (QPushButton* b : {Alter, Remove}) {
        // The cast is unchecked: Alter and Remove must be TWrapButton objects, as buildTablePage
        // creates them.
        const int h = static_cast<TWrapButton*>(b)->captionHeight(23);
        b->setGeometry(b->x(), top, b->width(), h);
        top += h + 1;
    }
}

// The objects grid's name column: the grid's width less the type column, as if its scroll bar were shown.
int indicesNameWidth(TStringGridView* v)
{
    // The 16 is the width fillIndicesGrid gives column 0, so the two must change together.
    return v->width() - 2 * v->frameWidth() - v->verticalScrollBar()->sizeHint().width() - 16;
}

// Row R's SQL lines as the objects grid shows them.
QStringList indicesSQLLines(TStringGridView* v, int R)
{
    // Row heights in fillIndicesGrid and the painting in sgIndicesDrawCell both take their lines
    // from here. Font, width and margins are thus the same for both, and a row is as high as the
    // lines later drawn in it need.
    const QFont base = v->font();
    const int m = QFontMetrics(base).horizontalAdvance(u'x');
    const int z = -2;   // the SQL lines' size step
    return wrappedSQLLines(v->Grid()->Cells(2, R), lineFont(base, int(std::nearbyint(IndicesLineHeight * 0.9)) + z, 0),
                           indicesNameWidth(v) - 2 * m);
}

// Draws line records into a cell whose background runs from BackLeft to BackRight; each line's
// colour is kept as far as it reads there.
void drawLines(QPainter& Canvas, const QRect& Rect, const TCellPaint& P, const TCellLines& Lines, int BackLeft,
               int BackRight)
{
    const QColor bl = ColorToQColor(BackLeft), br = ColorToQColor(BackRight);
    // The background colour at x is interpolated between both ends: a quarter of the way across it
    // is three parts left and one part right. Positions outside the cell are clamped to its edges,
    // and a cell one pixel wide takes the left colour, which avoids a division by zero.
    auto backAt = [&](int x) {
        const double t = Rect.width() > 1 ? std::clamp(double(x - Rect.left()) / (Rect.width() - 1), 0.0, 1.0) : 0;
        return QColor::fromRgbF(float(bl.redF() * (1 - t) + br.redF() * t), float(bl.greenF() * (1 - t) + br.greenF() * t),
                                float(bl.blueF() * (1 - t) + br.blueF() * t));
    };
    QFont base = Canvas.font();
    const int m = QFontMetrics(base).horizontalAdvance(u'x');
    for (int k = 0; k < Lines.size(); ++k) {
        const TCellLine& l = Lines[k];
        if (l.s.isEmpty()) continue;
        const QFont f = lineFont(base, P.FontHeight + l.z, l.f);
        Canvas.setFont(f);
        const QFontMetrics fm(f);
        const int w = fm.horizontalAdvance(l.s);
        // Alignment 0 is left, 2 is right and the rest are centred. The + 1 is there because
        // QRect::right is the last column inside the cell.
        const int x = l.a == 0   ? Rect.left() + m
                      : l.a == 2 ? Rect.right() + 1 - m - w
                                 : Rect.left() + Rect.width() / 2 - w / 2;
        const int y = Rect.top() + P.Top + k * P.Step;
        // The text colour is checked against the background under both the start and the end of
        // the line, since the two differ in a gradient cell.
        Canvas.setPen(ReadableOn(ColorToQColor(l.c), {backAt(x), backAt(x + w)}));
        Canvas.drawText(QPoint(x, y + fm.ascent()), l.s);
    }
    // The font is put back because the next call on the same canvas takes its base font and margin
    // from it; sgFieldsDrawCell draws the labels and then the lines this way.
    Canvas.setFont(base);
}

// A header's text centred in its cell, broken onto more lines when the cell is narrower than it.
void drawHeader(QPainter& Canvas, const QRect& Rect, int V, const TCellPaint& P)
{
    DrawGradient(&Canvas, Rect, V, BlendColors(V, 0, 0.4), 0);
    const int m = QFontMetrics(Canvas.font()).horizontalAdvance(u'x');
    const QFont f = headerFont(Canvas.font());
    Canvas.setFont(f);
    const QFontMetrics fm(f);
    // The lines are centred as one block: two lines of 15 pixels in a cell 34 high start at 17 -
    // 15 = 2, the second at 17.
    const QStringList lines = WrapHeader(P.Lines.value(0).s, Rect.width() - 2 * m, advanceIn(f));
    int y = Rect.top() + Rect.height() / 2 - int(lines.size()) * fm.height() / 2;
    Canvas.setPen(Qt::black);
    for (const QString& s : lines) {
        Canvas.drawText(QPoint(Rect.left() + Rect.width() / 2 - fm.horizontalAdvance(s) / 2, y + fm.ascent()), s);
        y += fm.height();
    }
}

// The result counts in grid rows, header included, not in model rows. It is -1 when the view has
// no current cell, so callers check the range.
int currentGridRow(TStringGridView* v)
{
    const QModelIndex i = v->currentIndex();
    return i.isValid() ? v->GridModel()->GridRow(i.row()) : -1;
}

void setCurrentCell(TStringGridView* v, int ACol, int ARow)
{
    TStringGridModel* m = v->GridModel();
    v->setCurrentIndex(m->index(ARow - m->RowOffset(), ACol - m->ColOffset()));
}
// Ctrl+C in a grid of the page copies what the current cell shows.
class TShownCopyHook : public QObject {
public:
    // The view is the parent of the hook, so the hook goes away with it and fView stays valid for
    // as long as events arrive.
    TShownCopyHook(TStringGridView* View, std::function<QString(int, int)> Shown)
        : QObject(View), fView(View), fShown(std::move(Shown)) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, e);
        auto* k = static_cast<QKeyEvent*>(e);
        if (!k->matches(QKeySequence::Copy)) return QObject::eventFilter(watched, e);
        // Accepting the ShortcutOverride event makes Qt deliver the key as a normal KeyPress to
        // the grid instead of triggering a shortcut elsewhere. The copy itself happens on the
        // KeyPress alone, or it would run twice. Without a current cell the key is still consumed
        // and the clipboard is left as it was.
        k->accept();
        if (e->type() == QEvent::KeyPress) {
            const QModelIndex i = fView->currentIndex();
            TStringGridModel* m = fView->GridModel();
            if (i.isValid()) SetClipboardText(fShown(m->GridCol(i.column()), m->GridRow(i.row())));
        }
        return true;
    }

private:
    TStringGridView* fView;
    std::function<QString(int, int)> fShown;
};
} // namespace

// Creates the page's widgets and must run before SelectTable, which fills them. The info column
// and the objects grid have fixed widths, and the fields grid between them takes the space that is
// left.
void TfrmKvdMain::buildTablePage()
{
    auto* lay = new QHBoxLayout(tsTable);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    auto* info = new QWidget(tsTable);
    info->setObjectName(QStringLiteral("pnlTableInfo"));
    info->setFixedWidth(210);
    imgHelpTableView->setParent(info);
    imgHelpTableView->setGeometry(12, 4, 20, 20);
    label(info, nullptr, QStringLiteral("Table:"), QRect(8, 30, 50, 20));
    lblTableName = label(info, "lblTableName", QStringLiteral("(None)"), QRect(60, 30, 146, 20));
    lblTableName->setToolTip(QStringLiteral("The Selected Table Name"));
    label(info, nullptr, QStringLiteral("Primary Key:"), QRect(8, 52, 80, 20));
    lblTablePriKey = label(info, "lblTablePriKey", QString(), QRect(90, 52, 116, 20));
    lblTablePriKey->setToolTip(QStringLiteral("The Primary Key on this Table"));
    // the captions as wide as their texts, the counts in what is left
    const QFontMetrics fm(info->font());
    const int colsW = fm.horizontalAdvance(QStringLiteral("Cols: ")) + 2;
    const int rowsW = fm.horizontalAdvance(QStringLiteral("Rows: ")) + 2;
    label(info, nullptr, QStringLiteral("Cols: "), QRect(8, 74, colsW, 20));
    lblTableSizeCC = label(info, "lblTableSizeCC", QStringLiteral("---"), QRect(8 + colsW, 74, 32, 20));
    lblTableSizeCC->setToolTip(QStringLiteral(" Table Size (Column-count) "));
    // The positions build on the measured captions: with colsW 34 and rowsW 38 this caption starts
    // at 76 and the count at 114, 68 wide. The count thus ends at 182, just before the button at
    // 184.
    QLabel* rows = label(info, nullptr, QStringLiteral("Rows: "), QRect(42 + colsW, 74, rowsW, 20));
    lblTableSizeRC = label(info, "lblTableSizeRC", QStringLiteral("---"),
                           QRect(42 + colsW + rowsW, 74, 182 - 42 - colsW - rowsW, 20));
    btnTableSizeCC = button(info, "btnTableSizeCC", QStringLiteral("#"), QRect(184, 72, 22, 22));
    connect(btnTableSizeCC, &QPushButton::clicked, this, [this] { btnTableSizeCCClick(); });
    // A click on the caption or the count acts like the # button, but only while that button is
    // enabled, because an event filter would run even when the command is off.
    for (QLabel* l : {rows, lblTableSizeRC})
        l->installEventFilter(new kvdmain::TEventHook(l, QEvent::MouseButtonRelease, [this] {
            if (btnTableSizeCC->isEnabled()) btnTableSizeCCClick();
        }));

    struct Cmd {
        // A reference to the form's own pointer, so that the loop below fills the member while it
        // creates the button.
        QPushButton*& b;
        const char* name;
        const char* caption;
    };
    const Cmd cmds[] = {
        {btnTableAlter, "btnTableAlter", "Edit Layout..."},
        {btnTableCopy, "btnTableCopy", "Copy Table..."},
        {btnTableRename, "btnTableRename", "Rename Table..."},
        {btnTableEmpty, "btnTableEmpty", "Empty Table..."},
        {btnTableDrop, "btnTableDrop", "Drop Table..."},
        {btnTableCompare, "btnTableCompare", "Compare..."},
        {btnTableIndAdd, "btnTableIndAdd", "Add Index..."},
        {btnTableSQLAddIndex, "btnTableSQLAddIndex", "SQL"},
        {btnTableTrigAdd, "btnTableTrigAdd", "Add Trigger..."},
        {btnTableSQLAddTrigger, "btnTableSQLAddTrigger", "SQL"},
        {btnTableShowSchemaSQL, "btnTableShowSchemaSQL", "Show selected SQL"},
        {btnTableIndAlter, "btnTableIndAlter", "Edit Index"},
        {btnTableIndRemove, "btnTableIndRemove", "Remove Index from Table..."},
    };
    int top = 102;
    for (const Cmd& c : cmds) {
        const bool narrow = QByteArray(c.caption) == "SQL";
        // An SQL button shares the row of the command before it, so the step down is taken back:
        // Add Index stands at 246, top has moved to 270, and the SQL button returns to 246 at x
        // 164.
        if (narrow) top -= 24;
        // the index and trigger commands name their object: the whole width, wrapped
        const bool named = &c.b == &btnTableIndAlter || &c.b == &btnTableIndRemove;
        // The row was matched by the address of its member, since the pointer itself has no button
        // yet. These two need the TWrapButton class because placeObjectButtons casts to it.
        if (named) {
            c.b = new TWrapButton(QString::fromLatin1(c.caption), info);
            c.b->setObjectName(QString::fromLatin1(c.name));
        }
        c.b = named ? c.b : button(info, c.name, QString::fromLatin1(c.caption), QRect());
        c.b->setGeometry(narrow ? QRect(164, top, 42, 23) : QRect(8, top, named ? 198 : 152, 23));
        c.b->setEnabled(false);
        // the table, index and trigger operations connect these and clear the mark
        c.b->setProperty("Pending", c.b != btnTableShowSchemaSQL);
        top += 24;
    }
    // narrow buttons: their captions get the whole face
    info->setStyleSheet(QStringLiteral("QPushButton { padding: 0px 2px; }"));
    // This has to follow the style sheet: the padding changes the contents rectangle from which
    // captionHeight works.
    placeObjectButtons(btnTableShowSchemaSQL, btnTableIndAlter, btnTableIndRemove);
    btnTableAlter->setToolTip(QStringLiteral("Use the Table designer to change the Table layout"));
    btnTableDrop->setToolTip(QStringLiteral("Clear and Delete the Table completely"));
    btnTableSQLAddIndex->setToolTip(
        QStringLiteral("Create and Show the Index Query in the SQL editor (without executing it)"));
    btnTableSQLAddTrigger->setToolTip(
        QStringLiteral("Create and Show the Trigger Query in the SQL editor (without executing it)"));
    btnTableSQLAddIndex->setProperty("Tag", 1);
    btnTableTrigAdd->setProperty("Tag", 10);
    btnTableSQLAddTrigger->setProperty("Tag", 11);
    connect(btnTableShowSchemaSQL, &QPushButton::clicked, this, [this] { btnTableShowSchemaSQLClick(); });

    sgFields = &fFieldsGrid;
    sgFieldsView = new TStringGridView(sgFields, tsTable);
    sgFieldsView->setObjectName(QStringLiteral("sgFields"));
    setupGrid(sgFieldsView,
              QStringLiteral("Table Schema - Select Fields here to use with the function buttons on this page"));
    sgFieldsView->OnDrawCell = [this](QPainter& c, int col, int row, const QRect& r, TGridDrawState s) {
        sgFieldsDrawCell(c, col, row, r, s);
    };
    sgFieldsView->OnSelectCell = [this](int col, int row) { sgFieldsSelectCell(col, row); };
    sgFieldsView->OnDblClick = [this] { sgFieldsDblClick(); };
    // The type is read at the time of the resize, so the columns are refitted for the object shown
    // then and not for the one shown when the page was built.
    sgFieldsView->installEventFilter(new kvdmain::TEventHook(sgFieldsView, QEvent::Resize, [this] {
        fitFieldsColumns(sgFieldsView, curTableType == QLatin1String("okView"));
    }));
    sgIndices = &fIndicesGrid;
    sgIndicesView = new TStringGridView(sgIndices, tsTable);
    sgIndicesView->setObjectName(QStringLiteral("sgIndices"));
    setupGrid(sgIndicesView, QStringLiteral("Extended Table Information (Triggers, Indices, etc.)"));
    // Replaces the row selection from setupGrid: here single cells are selected, and
    // sgIndicesDrawCell frames just the selected name cell.
    sgIndicesView->setSelectionBehavior(QAbstractItemView::SelectItems);
    sgIndicesView->setFixedWidth(330);
    sgIndicesView->OnDrawCell = [this](QPainter& c, int col, int row, const QRect& r, TGridDrawState s) {
        sgIndicesDrawCell(c, col, row, r, s);
    };
    sgIndicesView->OnSelectCell = [this](int col, int row) { sgIndicesSelectCell(col, row); };
    sgFieldsView->installEventFilter(new TShownCopyHook(sgFieldsView, [this](int c, int r) {
        return CellShownText(FieldsCellPaint(c, r, sgFields->Cells(c, r), sgFields->RowHeights(r)));
    }));
    sgIndicesView->installEventFilter(new TShownCopyHook(sgIndicesView, [this](int c, int r) {
        // the type stands letter by letter in its narrow column
        if (c == 0 && r > 0) return sgIndices->Cells(0, r).toUpper();
        return CellShownText(IndicesCellPaint(c, r, sgIndices->Cells(0, r), sgIndices->Cells(1, r),
                                              sgIndices->Cells(2, r), sgIndices->RowHeights(r)));
    }));
    lay->addWidget(info);
    lay->addWidget(sgFieldsView, 1);
    lay->addWidget(sgIndicesView);

    sgFields->SetRowHeightDefault(FieldsRowHeight);
    sgFields->SetRowHeights(0, HeaderRowHeight);
    sgIndices->SetRowHeights(0, HeaderRowHeight);
    // The headers for a table stand until SelectTable chooses between those for a table and those
    // for a view.
    const QStringList h = FieldsHeaders(false);
    for (int c = 0; c < h.size(); ++c) sgFields->SetCells(c, 0, h[c]);
}

// Empties the fields grid, reads the object in one ReadTablePage call and then fills the page from
// the result. If the kind comes back as okColumn, curTable, curSchema and the labels keep their
// values, while the commands further down still follow the field count.
void TfrmKvdMain::SelectTable(const QString& newTableName, const QString& schemaDBName)
{
    if (busyRefused()) return;
    // 1
    sgFields->BeginUpdate();
    sgFields->SetColCount(6);
    sgFields->SetFixedRows(1);
    sgFields->SetRowHeightDefault(FieldsRowHeight);
    ClearGrid(*sgFields, false, false);
    curTableType = QStringLiteral("okColumn");
    // 2-3
    fShowProgress = false;
    const int page = PageControl1->indexOf(tsTable);
    PageControl1->setTabText(page, QStringLiteral("..."));
    cbSQLField->clear();
    // Forgets the last selected row. Otherwise sgFieldsSelectCell would take row 1 of the new
    // table for the row already selected and skip selecting it.
    fFieldsTag = -1;
    const TTablePage p = sql->IsOpen() ? KvdTablePage::ReadTablePage(*sql, newTableName, schemaDBName, fRefreshBudget)
                                   : TTablePage();
    const bool isView = p.Kind == QLatin1String("okView");
    const int N = p.N();
    fTableRefused = false;
    // 4-5
    if (p.Kind != QLatin1String("okColumn")) {
        curTableType = p.Kind;
        curTable = newTableName;
        curSchema = schemaDBName;
        PageControl1->setTabText(page, isView ? QStringLiteral("View Layout") : QStringLiteral("Table Structure"));
        fTableRefused = p.Refused;
        const QStringList h = FieldsHeaders(isView);
        for (int c = 0; c < h.size(); ++c) sgFields->SetCells(c, 0, h[c]);
        if (N > 0) {
            // Row 0 holds the headers, so three fields make four rows and field r goes into row r
            // + 1.
            sgFields->SetRowCount(N + 1);
            for (int r = 0; r < N; ++r) sgFields->SetRowList(r + 1, p.Rows[r]);
            cbSQLField->addItems(p.Fields);
        }
        lblTableName->setText(curTable);
        fTableMenuTitle = TableTitle(schemaDBName, curTable);
        mnuTableSelect1->SetCaption(fTableMenuTitle);
        lblTablePriKey->setText(isView ? QString() : p.PriKey);
        lblTableSizeCC->setText(QString::number(N));
        SetEditorTable(curTable, curSchema);
    }
    sgFields->SetRowHeights(0, HeaderRowHeight);
    // the header band alone: the one empty row stays hidden
    if (N == 0) sgFields->SetRowHeights(1, 0);
    fitFieldsColumns(sgFieldsView, isView);
    sgFields->EndUpdate();
    // Adding items to an empty combo box makes the first one current. This clears it, so that the
    // field is set by the row selection below.
    cbSQLField->setCurrentIndex(-1);
    // 7
    if (N > 0) {
        // Only a table of the main schema is remembered as the last table.
        if (IsMainSchema(curSchema)) {
            fLastTable = curTable;
            SetListValue(cfg, QStringLiteral("dbLastTable"), fLastTable);
        }
        // The objects must be in their grid before a field is selected, because sgFieldsSelectCell
        // looks up referenced objects there by name.
        fillIndicesGrid();
        selectCurrentRow(sgFieldsView);
        selectCurrentRow(sgIndicesView);
        QuickQueryTable(curTable, curSchema, false, false);
    }
    // 8
    fTableCmds = N > 0 && !isView;
    // For a view with fields fTableCmds is false, which turns all of these off; only dropping it
    // and counting its rows remain possible.
    for (QPushButton* b :
         {btnTableCopy, btnTableEmpty, btnTableRename, btnTableCompare, btnTableIndAdd, btnTableTrigAdd,
          btnTableSQLAddTrigger, btnTableSQLAddIndex, btnTableIndAlter, btnTableIndRemove})
        enableCommand(b, fTableCmds);
    // Editing the layout additionally needs a table that ReadTablePage did not mark as refused.
    enableCommand(btnTableAlter, fTableCmds && !fTableRefused);
    for (QPushButton* b : {btnSQLUpdate, btnSQLDelete, btnSQLInsert, btnSQLUpsert}) b->setEnabled(fTableCmds);
    btnTableSizeCC->setEnabled(N > 0);
    enableCommand(btnTableDrop, N > 0);
    // This can only switch the button off. Whether it is on was decided by sgIndicesSelectCell for
    // the selected object.
    btnTableShowSchemaSQL->setEnabled(N > 0 && btnTableShowSchemaSQL->isEnabled());
    // 9
    ShowRowCountInfo();
}

void TfrmKvdMain::fillIndicesGrid()
{
    QList<QStringList> rows;
    // A failed read returns before the grid is touched.
    if (!KvdTablePage::ReadObjects(*sql, curTable, curSchema, rows)) return;
    sgIndices->BeginUpdate();
    CellsToGrid(*sgIndices, std::move(rows));
    sgIndices->SetFixedRows(1);
    sgIndices->SetColWidths(0, 16);
    sgIndices->SetColWidths(1, indicesNameWidth(sgIndicesView));
    // The SQL column has no width but keeps its text: the name cell draws it, and
    // btnTableShowSchemaSQLClick and sgIndicesSelectCell read it.
    sgIndices->SetColWidths(2, 0);
    sgIndices->SetRowHeights(0, HeaderRowHeight);
    for (int r = 1; r < sgIndices->RowCount(); ++r)
        sgIndices->SetRowHeights(r, IndicesRowLines(int(indicesSQLLines(sgIndicesView, r).size())) * IndicesLineHeight);
    sgIndices->EndUpdate();
}

// Keeps the current row if it still exists and falls back to the first row below the header. The
// check on the column count makes sure that columns 1 and 2 are both there.
void TfrmKvdMain::selectCurrentRow(TStringGridView* View)
{
    TStringGrid* g = View->Grid();
    if (g->ColCount() <= g->FixedCols() + 1) return;
    int r = currentGridRow(View);
    if (r < g->FixedRows() || r >= g->RowCount()) r = g->FixedRows();
    // Going through column 2 first makes the current cell really change. Qt reports no change when
    // the index set is already the current one, and the handlers would not see the newly loaded
    // row.
    setCurrentCell(View, 2, r);
    setCurrentCell(View, 1, r);
}

// Shows what is stored in cfg and counts nothing itself. The keys are built from schema and table,
// so each table has its own count and check time; without a stored count the label reads "---".
void TfrmKvdMain::ShowRowCountInfo()
{
    const QString L = LastCheckText(
        GetListFloat(cfg, KvdTablePage::RowCountKey(curSchema, curTable, QStringLiteral("RCChecked")), 0, -1e300, 1e300));
    lblTableSizeRC->setText(
        GetListValue(cfg, KvdTablePage::RowCountKey(curSchema, curTable, QStringLiteral("RowCount")), QStringLiteral("---")));
    btnTableSizeCC->setToolTip(hintText(RowCountButtonHint(L)));
    lblTableSizeRC->setToolTip(hintText(RowCountLabelHint(L)));
}

void TfrmKvdMain::btnTableSizeCCClick()
{
    if (curTable.isEmpty() || busyRefused()) return;
    // 1-2
    CloseQueryPrep();
    // Turned on for the duration of the count and off again below, whether the count succeeded or
    // not.
    fShowProgress = true;
    TRowCount n;
    {
        TPromptWait wait;
        TQueryPorts ports;
        ports.Notice = [this] {
            const QString hint = RowCountButtonHint(LastCheckText(
                GetListFloat(cfg, KvdTablePage::RowCountKey(curSchema, curTable, QStringLiteral("RCChecked")), 0, -1e300, 1e300)));
            // Only the hint's text after its first line is added. If there is no carriage return,
            // indexOf gives -1 and mid(0) takes the whole hint.
            fQueryPrep = ShowNotice(QStringLiteral("Reading Row-count..."),
                                    QStringLiteral("Please wait while reading, this may take a while...") +
                                        hint.mid(hint.indexOf(u'\r') + 1),
                                    0, false);
        };
        // The flag c is passed on by reference, so a change QueryProgress makes to it reaches the
        // running count.
        ports.Progress = [this](TSQLite3Database* s, qint64 d, qint64 t, bool& c) { QueryProgress(s, d, t, c); };
        // 3-5
        n = KvdTablePage::CountRows(*sql, curTable, curSchema, ports);
    }
    // Only a successful count replaces the stored one. Both values must be written before
    // ShowRowCountInfo, which reads them back from cfg.
    if (n.Ok) {
        SetListValue(cfg, KvdTablePage::RowCountKey(curSchema, curTable, QStringLiteral("RowCount")), n.Cached);
        SetListFloat(cfg, KvdTablePage::RowCountKey(curSchema, curTable, QStringLiteral("RCChecked")), NowDateTime());
        ShowRowCountInfo();
    }
    // 6
    fShowProgress = false;
    CloseQueryPrep();
    EndQueryProgress();
    SetStatus(n.Message);
}

void TfrmKvdMain::btnTableShowSchemaSQLClick()
{
    const int r = currentGridRow(sgIndicesView);
    const QString Q = sgIndices->Cells(2, r).trimmed();
    // Leaves the editor alone when no object row is current (-1), when it is the header (0), or
    // when the object has no SQL.
    if (r < 1 || Q.isEmpty()) return;
    // The editor's text is pushed first, because the next line overwrites it.
    PushQueryText(memQry->Text(), false);
    memQry->SetText(ExpandSchemaSQL(Q) + u';');
    memQry->SetSelStart(int(Q.size()) - 1);
    memQry->SetSelLength(0);
    memQry->setFocus();
}

void TfrmKvdMain::sgFieldsSelectCell(int, int ARow)
{
    if (ARow < 1 || ARow >= sgFields->RowCount()) return;
    // 1: the selection is always one whole row
    if (ARow != fFieldsTag) {
        // The tag holds the row last selected, so moving between cells of the same row does not
        // select it again.
        fFieldsTag = ARow;
        const QModelIndex first = sgFieldsView->model()->index(ARow - sgFieldsView->GridModel()->RowOffset(), 0);
        sgFieldsView->selectionModel()->select(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // 2
    QStringList names;
    // The header is included on purpose: position k in the list is then grid row k, and a result
    // above 0 can be used directly as a row.
    for (int r = 0; r < sgIndices->RowCount(); ++r) names.append(sgIndices->Cells(1, r));
    const int ref = ReferencedObjectRow(sgFields->Cells(5, ARow), names);
    if (ref > 0 && sgIndices->RowCount() > 2) setCurrentCell(sgIndicesView, 1, ref);
    // 3
    CurCol = CellColumnName(sgFields->Cells(1, ARow));
    // MatchFixedString compares without regard to case. A name that is empty or not in the list
    // leaves the combo box as it was.
    const int i = cbSQLField->findText(CurCol, Qt::MatchFixedString);
    if (!CurCol.isEmpty() && i >= 0) cbSQLField->setCurrentIndex(i);
}

void TfrmKvdMain::sgFieldsDblClick()
{
    // The field comes from the combo box, which sgFieldsSelectCell set when the row was selected.
    // Views stop here, as fTableCmds is false for them.
    if (!fTableCmds || cbSQLField->currentIndex() < 0) return;
    const QString field = cbSQLField->currentText();
    bool ok = false;
    const QString M = KvdTablePage::ColumnMetaNotice(*sql, curTable, curSchema, field, ok);
    // The field command runs only if the metadata was read, but the notice appears in either case,
    // carrying the text ColumnMetaNotice returned.
    if (ok) btnSQLFieldClick();
    ShowNotice(ColumnMetaHeader(curTable, field), M, 30, true);
}

void TfrmKvdMain::sgIndicesSelectCell(int, int ARow)
{
    if (ARow < 1 || ARow >= sgIndices->RowCount()) return;
    const TObjectCommands c =
        ObjectCommandsOf(sgIndices->Cells(0, ARow), sgIndices->Cells(1, ARow), sgIndices->Cells(2, ARow));
    btnTableIndRemove->setText(c.RemoveCaption);
    btnTableIndRemove->setToolTip(c.RemoveHint);
    enableCommand(btnTableIndRemove, c.RemoveEnabled);
    btnTableIndAlter->setText(c.AlterCaption);
    btnTableIndAlter->setToolTip(c.AlterHint);
    enableCommand(btnTableIndAlter, c.AlterEnabled);
    btnTableShowSchemaSQL->setEnabled(c.ShowSQLEnabled);
    // Must come last: the new captions name the object and may need more or fewer lines, so the
    // buttons' heights and positions change with them.
    placeObjectButtons(btnTableShowSchemaSQL, btnTableIndAlter, btnTableIndRemove);
}



void TfrmKvdMain::sgFieldsDrawCell(QPainter& Canvas, int ACol, int ARow, const QRect& Rect, int State)
{
    // The current row is highlighted even when State is 0. The header row is excluded.
    const bool current = ARow > 0 && ARow == currentGridRow(sgFieldsView);
    const int V = FieldsCellBack(ARow, State != 0 || current, sgFields->Cells(2, ARow));
    const TCellPaint p = FieldsCellPaint(ACol, ARow, sgFields->Cells(ACol, ARow), Rect.height());
    Canvas.setClipRect(Rect);
    Canvas.setPen(ColorToQColor(V));
    Canvas.setBrush(ColorToQColor(V));
    if (p.Header) {
        drawHeader(Canvas, Rect, V, p);
        return;
    }
    // the number column dark enough under its light text
    const int left = BlendColors(V, 0, 0.9), right = BlendColors(V, 0, 0.55);
    if (ACol == 0)
        DrawGradient(&Canvas, Rect, left, right, 1);
    else
        Canvas.drawRect(Rect);
    if (current && ACol >= 1) {
        Canvas.setPen(ColorToQColor(0x808080));
        Canvas.drawLine(Rect.topLeft(), Rect.topRight());
        Canvas.drawLine(Rect.bottomLeft(), Rect.bottomRight());
    }
    Canvas.setBrush(Qt::NoBrush);
    // The labels are drawn before the values, both over the same background ends, so that the
    // readability check in drawLines sees the colours actually painted: the gradient in column 0,
    // plain V elsewhere.
    drawLines(Canvas, Rect, p, p.Labels, ACol == 0 ? left : V, ACol == 0 ? right : V);
    drawLines(Canvas, Rect, p, p.Lines, ACol == 0 ? left : V, ACol == 0 ? right : V);
    Canvas.setPen(ColorToQColor(0xC0C0C0));
}

void TfrmKvdMain::sgIndicesDrawCell(QPainter& Canvas, int ACol, int ARow, const QRect& Rect, int State)
{
    const QString type = sgIndices->Cells(0, ARow), name = sgIndices->Cells(1, ARow);
    // The name cell passes its name and every other cell its type as the text that helps choose
    // the background.
    const int V = IndicesCellBack(ARow, State != 0, ACol == 1 ? name : type, type);
    const QString sqlText = sgIndices->Cells(2, ARow);
    const TCellPaint p = ACol == 1 && ARow > 0
                             ? IndicesCellPaint(ACol, ARow, type, name, sqlText, indicesSQLLines(sgIndicesView, ARow),
                                                Rect.height())
                             : IndicesCellPaint(ACol, ARow, type, name, sqlText, Rect.height());
    Canvas.setClipRect(Rect);
    // The pen matches the fill except in a selected name cell, where it draws a visible frame. The
    // rectangle below is one pixel smaller because drawRect puts its right and bottom edges just
    // outside the given size, where the clip would cut them off.
    Canvas.setPen(ColorToQColor(ARow > 0 && ACol == 1 && (State & gdSelected) ? 0xC04000 : V));
    Canvas.setBrush(ColorToQColor(V));
    if (p.Header) {
        drawHeader(Canvas, Rect, V, p);
        return;
    }
    const int right = BlendColors(V, 0, 0.4);
    if (ACol == 0)
        DrawGradient(&Canvas, Rect, 0, right, 1);
    else
        Canvas.drawRect(Rect.adjusted(0, 0, -1, -1));
    Canvas.setBrush(Qt::NoBrush);
    drawLines(Canvas, Rect, p, p.Lines, ACol == 0 ? 0 : V, ACol == 0 ? right : V);
}
