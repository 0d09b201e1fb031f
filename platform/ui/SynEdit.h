#pragma once
// The editor control of the SQL and script panes, over QScintilla: plain text with CR LF
// line ends, a text gutter (line numbers unless OnGutterGetText says otherwise), bookmarks
// 0-9, word wrap, read-only mode and one font.
#include "TStringList.h"

#include <Qsci/qsciscintilla.h>
#include <QFont>
#include <QString>
#include <functional>

class TSynEdit : public QsciScintilla {
    Q_OBJECT
public:
    explicit TSynEdit(QWidget* parent = nullptr);

    // The whole text, lines joined by CR LF.
    QString Text() const;
    // Replaces the text; every line end becomes CR LF.
    void SetText(const QString& Value);
    void Clear();

    // The text as lines, without their line ends.
    TStringList Lines() const;
    void SetLines(const TStringList& Value);
    int LineCount() const;

    // The selection in characters of Text() (a CR LF counts two). Setting the start
    // collapses the selection there; the length then extends it.
    int SelStart() const;
    void SetSelStart(int Value);
    int SelLength() const;
    void SetSelLength(int Value);
    QString SelText() const;
    bool SelAvail() const { return SelLength() > 0; }
    // The caret in characters of Text(); setting it drops the selection.
    int CaretPos() const;
    void SetCaretPos(int Value);

    // The gutter text of each 1-based line (its number when unset); a click in the gutter
    // reports the 0-based line.
    std::function<QString(int Line)> OnGutterGetText;
    std::function<void(int Line)> OnGutterClick;
    // Redraws the gutter texts (after OnGutterGetText changed).
    void UpdateGutter();

    // Bookmarks 0-9, one line each: Ctrl+Shift+digit toggles bookmark digit on the caret's
    // line, Ctrl+digit moves the caret to it. -1: not set.
    void SetBookMark(int Number, int Line);
    void ClearBookMark(int Number);
    int BookMarkLine(int Number) const;
    void ToggleBookMark(int Number);
    void GotoBookMark(int Number);

    bool WordWrap() const { return wrapMode() != WrapNone; }
    void SetWordWrap(bool Value);
    bool GutterVisible() const { return FGutterVisible; }
    void SetGutterVisible(bool Value);
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool Value) { setReadOnly(Value); }
    QFont Font() const { return FFont; }
    void SetFont(const QFont& Value);

    // A pasted or dropped text holding a NUL character is refused whole; this hears why
    // ("The text holds a NUL character at N", N counted from 1).
    std::function<void(const QString& Refusal)> OnPasteRefused;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;

private:
    void updateGutterWidth();
    // Writes the gutter texts of the lines from From on.
    void fillGutter(int From);
    // Character offset in Text() of a byte position, and back.
    int charOfPos(long Pos) const;
    long posOfChar(int Index) const;
    bool FGutterVisible = true;
    int FGutterLines = -1;
    QFont FFont;
};
