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
    bool FGutterVisible = true;
    QFont FFont;
};
