#pragma once
// Parts the import windows share, and their help panel the comparison window too: the help
// images and panel, and the drawing of a sheet cell.
#include <QString>

class QFrame;
class QLabel;
class QPainter;
class QRect;
class QWidget;

namespace KvdImportParts {
// A round "?" image that shows a help panel while the mouse is over it.
QLabel* HelpImage(QWidget* Parent, const char* Name);
// The hidden help panel of Form: a bold title and a word-wrapped text.
QFrame* HelpPanel(QWidget* Form, QLabel*& Header, QLabel*& Text);
// Where a help panel lies below the control it explains: centred on its left edge, centred on
// it, or with the right edges together.
enum class THelpPlace { AtLeftEdge, Centred, RightAligned };
// Shows the panel below Over with HeaderText and Text, kept inside Form: as wide as its longest
// word needs (at least 380 pixels) and as high as its text wraps.
void ShowHelpText(QFrame* Panel, QLabel* Header, QLabel* TextLabel, QWidget* Over, const QString& HeaderText,
                  const QString& Text, THelpPlace Place);
// ShowHelpText with "- " + Title + " -", at Over's left edge.
void ShowHelp(QFrame* Panel, QLabel* Header, QLabel* TextLabel, QWidget* Over, const QString& Title, const QString& Text);

// A warning label's red (#C00000), moved as little as it takes to read on its window's
// background; again after each change of style or palette.
void ColourWarning(QLabel* Label);

// The help texts of the two warning labels: the table name that cannot be used, and why the
// sheet cannot be imported (with the table name's warning when there is one).
QString TableErrorHelp(const QString& Name);
QString ImportErrorHelp(const QString& TableError);

struct TSheetCell {
    int Row = 0;
    int HeadCount = 0;
    bool Current = false;     // on the current row or column
    int State = 0;            // the grid's draw state
    bool StackedDim = false;  // the state and an empty or "0" data cell each darken by 10 %
    bool Outline = false;     // the rectangle grown 2 pixels and outlined in its colour
};
// A cell of an import sheet: the header rows centred in their colours and fonts (row 0 on a
// gradient), numbers right-aligned, other texts left-aligned.
void DrawSheetCell(QPainter& Canvas, const QRect& Rect, const QString& Text, const TSheetCell& C);
}  // namespace KvdImportParts
