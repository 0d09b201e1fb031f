/*
 * Builds the help widgets, colours the warning labels and paints sheet cells for the import
 * windows. HelpPanel makes a hidden child of a form and hands back its two labels; ShowHelp
 * decorates the title and passes on to ShowHelpText, which measures, sizes, places and shows the
 * panel in the form's coordinates. The functions keep no state of their own: callers hold the
 * pointers, and the widgets belong to their Qt parents. DrawSheetCell takes all it knows about a
 * cell from TSheetCell.
 */
#include "KvdImportParts.h"

#include "Graphics.h"
#include "KvdResultsCells.h"
#include "StdTools.h"
#include "StdToolsText.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>

namespace KvdImportParts {
namespace {
// Red sits in the low byte: 0xDC is 220, 0xDE is 222 and 0xEF is 239. The value therefore goes
// through ColorToQColor before Qt paints with it.
constexpr int FixedColor = 0x00EFDEDC;   // RGB (220, 222, 239)

// The look of one header row; a row past the last entry of the table below uses that last entry.
struct THeaderLook {
    QColor Color;
    bool Bold;
    bool Italic;
};
// rows 0 to 4: header as read, name, type, constraint, flags
const THeaderLook HeaderLooks[] = {{QColor(128, 128, 128), false, true},
                                   {QColor(0, 0, 255), true, false},
                                   {QColor(128, 0, 0), false, false},
                                   {QColor(255, 0, 0), true, false},
                                   {QColor(208, 64, 224), true, false}};
}  // namespace

QLabel* HelpImage(QWidget* Parent, const char* Name)
{
    auto* l = new QLabel(QStringLiteral("?"), Parent);
    l->setObjectName(QString::fromLatin1(Name));
    l->setAlignment(Qt::AlignCenter);
    // The side of 22 is twice the border radius of 11 in the style sheet, which turns the square
    // into a circle; change both together.
    l->setFixedSize(22, 22);
    l->setStyleSheet(QStringLiteral("QLabel { background: #2050A0; color: #FFFFFF; font-weight: bold; border-radius: 11px; }"));
    return l;
}

// Header and Text are out parameters that get overwritten. Both labels are children of the panel
// and die with it, so callers must not delete them.
QFrame* HelpPanel(QWidget* Form, QLabel*& Header, QLabel*& Text)
{
    auto* p = new QFrame(Form);
    p->setObjectName(QStringLiteral("pnlHelp"));
    p->setFrameShape(QFrame::Box);
    p->setAutoFillBackground(true);
    // A QLabel is a QFrame too, so the object name in the selector keeps this background off the
    // labels; it must match the name set above.
    p->setStyleSheet(QStringLiteral("QFrame#pnlHelp { background: #FFFFE8; } QLabel { color: #202020; }"));
    auto* lay = new QVBoxLayout(p);
    Header = new QLabel(p);
    Header->setObjectName(QStringLiteral("lblHelpHeader"));
    Header->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; color: #202020; }"));
    Text = new QLabel(p);
    Text->setObjectName(QStringLiteral("lblHelp"));
    Text->setWordWrap(true);
    lay->addWidget(Header);
    lay->addWidget(Text);
    p->hide();
    return p;
}

void ShowHelp(QFrame* Panel, QLabel* Header, QLabel* TextLabel, QWidget* Over, const QString& Title, const QString& Text)
{
    ShowHelpText(Panel, Header, TextLabel, Over, QStringLiteral("- ") + Title + QStringLiteral(" -"), Text,
                 THelpPlace::AtLeftEdge);
}

void ShowHelpText(QFrame* Panel, QLabel* Header, QLabel* TextLabel, QWidget* Over, const QString& HeaderText,
                  const QString& Text, THelpPlace Place)
{
    // The form is the coordinate space for everything below, so the panel needs a parent, and Over
    // has to lie somewhere inside that same form for mapTo to work.
    QWidget* form = Panel->parentWidget();
    Header->setText(HeaderText);
    TextLabel->setText(Text);
    // Style sheet fonts, such as the bold header, are applied on polishing; measured earlier, the
    // widths could come from another font.
    Panel->ensurePolished();
    Header->ensurePolished();
    TextLabel->ensurePolished();
    // a word does not wrap (a file name is one): the panel takes the widest one
    int widest = Header->fontMetrics().horizontalAdvance(Header->text());
    const QFontMetrics fm = TextLabel->fontMetrics();
    for (const QString& word : Text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        widest = std::max(widest, fm.horizontalAdvance(word));
    const QMargins lm = Panel->layout()->contentsMargins(), pm = Panel->contentsMargins();
    const int side = lm.left() + lm.right() + pm.left() + pm.right() + 2 * TextLabel->margin() + 2;
    // At least 380, at most the form's width. With a side of 24, a widest word of 200 gives 380,
    // one of 500 gives 524, and in a form 450 wide that becomes 450.
    const int w = std::max(1, std::min(std::max(380, widest + side), form->width()));
    Panel->setFixedWidth(w);
    Panel->layout()->activate();
    // The height of wrapped text depends on the width, so the width has to be fixed and the layout
    // activated before this is asked.
    const int h = Panel->layout()->hasHeightForWidth() ? Panel->layout()->totalHeightForWidth(w) : Panel->sizeHint().height();
    Panel->resize(w, h);
    QPoint at = Over->mapTo(form, QPoint(0, Over->height() + 4));
    const int x = Place == THelpPlace::AtLeftEdge ? at.x() - Panel->width() / 2
                  : Place == THelpPlace::Centred  ? at.x() + Over->width() / 2 - Panel->width() / 2
                                                  : at.x() + Over->width() - Panel->width();
    // The inner max keeps the upper bound from falling below 0, as std::clamp requires ordered
    // bounds.
    at.setX(std::clamp(x, 0, std::max(0, form->width() - Panel->width())));
    // A panel too low for the form moves up until it fits and may then cover Over; it stops at the
    // top edge.
    if (at.y() + Panel->height() > form->height()) at.setY(std::max(0, form->height() - Panel->height()));
    Panel->move(at);
    Panel->raise();
    Panel->show();
}

void ColourWarning(QLabel* Label)
{
    // The label is painted on its parent's background, so the contrast is judged against the
    // parent's palette when there is a parent.
    const QColor back = Label->parentWidget() ? Label->parentWidget()->palette().color(QPalette::Window)
                                              : Label->palette().color(QPalette::Window);
    const QColor pen = ReadableOn(QColor(0xC0, 0x00, 0x00), {back});
    Label->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(pen.name()));
}

QString TableErrorHelp(const QString& Name)
{
    const QString cr = QStringLiteral("\r");
    return QStringLiteral("The Warning displayed here should indicate why the specified Table name (") + Name +
           QStringLiteral(") cannot be Imported.") + cr + cr +
           QStringLiteral("Simply Change the specified Table name in the Edit-box to the left of the warning to "
                          "re-evaluet it.") +
           cr + cr + QStringLiteral("(Click the warning text for an automatic correction)") + cr;
}

QString ImportErrorHelp(const QString& TableError)
{
    const QString cr = QStringLiteral("\r");
    QString t = QStringLiteral("The Warning displayed here should indicate why the datalist as it stands currently cannot "
                               "be Imported and hence why the \"Accept and Import\" button is greyed out.") +
                cr + cr;
    if (!TableError.isEmpty()) t += QStringLiteral("Note: Table Error - ") + TableError + cr + cr;
    return t + QStringLiteral("Click the button next to Column Constraints to Refresh all Constraints and re-check the "
                              "Table's Import viability.");
}

void DrawSheetCell(QPainter& Canvas, const QRect& Rect, const QString& Text, const TSheetCell& C)
{
    if (C.Row < 0) return;
    const bool dimData = C.Row >= C.HeadCount && (Text.isEmpty() || Text == QLatin1String("0"));
    int back = C.Current ? FixedColor : 0x00FFFFFF;
    // Stacked, a selected empty cell darkens twice: 0.9 * 0.9 leaves 0.81, so white goes from 255
    // to about 207. Otherwise both reasons together darken once, to about 230.
    if (C.StackedDim) {
        if (C.State != 0) back = BlendColors(back, 0, 0.1);
        if (dimData) back = BlendColors(back, 0, 0.1);
    } else if (C.State != 0 || dimData) {
        back = BlendColors(back, 0, 0.1);
    }
    const QRect r = C.Outline ? Rect.adjusted(0, 0, 2, 2) : Rect;
    Canvas.fillRect(r, ColorToQColor(back));
    if (C.Outline) {
        Canvas.setPen(ColorToQColor(back));
        // With a pen, drawRect reaches one pixel past the width and height, so the rectangle is
        // cut by one to stay inside r.
        Canvas.drawRect(r.adjusted(0, 0, -1, -1));
    }
    QFont f = Canvas.font();
    QColor fg(0, 0, 0);
    // Alignment codes for ResultsTextX: 0 is left, 1 is centred, 2 is right.
    int align = IsNumericStr(Text) ? 2 : 0;
    if (C.Row < C.HeadCount) {
        // 0x00D0F0F0 is QColor(0xF0, 0xF0, 0xD0) with red in the low byte, one of the backgrounds
        // the text colour is tested against below; change both together.
        if (C.Row == 0) DrawGradient(&Canvas, Rect, 0x00D0F0F0, FixedColor, 0);
        const THeaderLook& look = HeaderLooks[std::min(C.Row, 4)];
        // the header colours, darkened as little as it takes to read on their band
        fg = ReadableOn(look.Color, {ColorToQColor(back), ColorToQColor(FixedColor), QColor(0xF0, 0xF0, 0xD0)});
        f.setBold(look.Bold);
        f.setItalic(look.Italic);
        align = 1;
    }
    Canvas.setFont(f);
    Canvas.setPen(fg);
    const QFontMetrics fm(f);
    // Line breaks become spaces so that the measured width belongs to the one line that is drawn.
    const QString shown = QString(Text).replace(u'\r', u' ').replace(u'\n', u' ');
    const int x = ResultsTextX(align, Rect.width(), fm.horizontalAdvance(u'x'), fm.horizontalAdvance(shown));
    Canvas.drawText(QRect(Rect.left() + x, Rect.top(), Rect.width() - x, Rect.height()), Qt::AlignVCenter | Qt::TextSingleLine,
                    shown);
}
}  // namespace KvdImportParts
