#pragma once
// The editor control of the SQL and script panes, over QScintilla: plain text with CR LF
// line ends, a line-number gutter, word wrap, read-only mode and one font.
#include "TStringList.h"

#include <Qsci/qsciscintilla.h>
#include <QFont>
#include <QString>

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

    bool WordWrap() const { return wrapMode() != WrapNone; }
    void SetWordWrap(bool Value);
    bool GutterVisible() const { return FGutterVisible; }
    void SetGutterVisible(bool Value);
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool Value) { setReadOnly(Value); }
    QFont Font() const { return FFont; }
    void SetFont(const QFont& Value);

private:
    void updateGutterWidth();
    // Character offset in Text() of a byte position, and back.
    int charOfPos(long Pos) const;
    long posOfChar(int Index) const;
    bool FGutterVisible = true;
    QFont FFont;
};
