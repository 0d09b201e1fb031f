#pragma once
// A status line: its text wraps at blanks and, where a word is longer than the line, inside the
// word, in lines of its own font's height. What is not shown (lines past MaxLines or past the
// height it is given) leaves the last line ending in an ellipsis and the whole text in the tool
// tip. text() is the text set, whatever is shown.
#include <QLabel>
#include <QStringList>

class TStatusLabel : public QLabel {
    Q_OBJECT
public:
    explicit TStatusLabel(QWidget* parent = nullptr);

    // Hide QLabel's own, so that the tool tip follows the text.
    void setText(const QString& Text);
    void clear();

    // At most this many lines are shown; 0: no limit.
    int MaxLines() const { return FMaxLines; }
    void SetMaxLines(int Value);
    // The height of one line of the label's font.
    int LineHeight() const;
    // The lines the text takes when the label is Width pixels wide (at least 1), ignoring MaxLines.
    int LineCount(int Width) const;
    // The pieces of the text on each line at the label's size, in order: together the whole
    // text when it is shown whole; the last one elided when not.
    QStringList ShownLines() const;
    bool ShownWhole() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int Width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    struct TLine {
        int Start, Length;
        double Width;
    };
    QList<TLine> linesAt(int TextWidth) const;
    QRect textRect() const;
    int extraWidth() const;
    int extraHeight() const;
    int shownCount(qsizetype Lines) const;   // of Lines, those the label's height and MaxLines show
    void refreshTip();

    int FMaxLines = 0;
    QString FOwnTip;   // the tool tip this label set, as opposed to one its owner set
};
