#include "SynEdit.h"

#include <QRegularExpression>

TSynEdit::TSynEdit(QWidget* parent) : QsciScintilla(parent)
{
    setUtf8(true);
    setEolMode(EolWindows);
    setMarginLineNumbers(0, true);
    setMarginWidth(1, 0);
    setMarginWidth(2, 0);
    FFont = font();
    updateGutterWidth();
    connect(this, &QsciScintilla::linesChanged, this, [this] { updateGutterWidth(); });
}

QString TSynEdit::Text() const
{
    return text();
}

void TSynEdit::SetText(const QString& Value)
{
    const bool ro = isReadOnly();
    setReadOnly(false);
    setText(Value);
    convertEols(EolWindows);
    setReadOnly(ro);
}

void TSynEdit::Clear()
{
    const bool ro = isReadOnly();
    setReadOnly(false);
    clear();
    setReadOnly(ro);
}

TStringList TSynEdit::Lines() const
{
    TStringList l;
    QString t = text();
    if (t.isEmpty()) return l;
    static const QRegularExpression eol(QStringLiteral("\r\n|\r|\n"));
    QStringList parts = t.split(eol);
    if (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();   // a final line end opens no line
    for (const QString& p : parts) l.Add(p);
    return l;
}

void TSynEdit::SetLines(const TStringList& Value)
{
    QStringList parts = Value.ToQStringList();
    SetText(parts.join(QStringLiteral("\r\n")));
}

int TSynEdit::LineCount() const
{
    return Lines().Count();
}

void TSynEdit::SetWordWrap(bool Value)
{
    setWrapMode(Value ? WrapWord : WrapNone);
}

void TSynEdit::SetGutterVisible(bool Value)
{
    FGutterVisible = Value;
    updateGutterWidth();
}

void TSynEdit::SetFont(const QFont& Value)
{
    FFont = Value;
    setFont(Value);
    setMarginsFont(Value);
    updateGutterWidth();
}

void TSynEdit::updateGutterWidth()
{
    if (!FGutterVisible) {
        setMarginWidth(0, 0);
        return;
    }
    setMarginWidth(0, QStringLiteral("0") + QString::number(qMax(lines(), 99)));
}
