#include "SynEdit.h"

#include <QRegularExpression>
#include <algorithm>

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

int TSynEdit::charOfPos(long Pos) const
{
    const QByteArray bytes = text().toUtf8();
    return int(QString::fromUtf8(bytes.constData(), std::clamp<qsizetype>(qsizetype(Pos), 0, bytes.size())).size());
}

long TSynEdit::posOfChar(int Index) const
{
    const QString t = text();
    return long(t.left(qBound(0, Index, int(t.size()))).toUtf8().size());
}

int TSynEdit::SelStart() const
{
    return charOfPos(SendScintilla(SCI_GETSELECTIONSTART));
}

void TSynEdit::SetSelStart(int Value)
{
    const long p = posOfChar(Value);
    SendScintilla(SCI_SETSEL, p, p);
}

int TSynEdit::SelLength() const
{
    const long a = SendScintilla(SCI_GETSELECTIONSTART), b = SendScintilla(SCI_GETSELECTIONEND);
    return b > a ? charOfPos(b) - charOfPos(a) : 0;
}

void TSynEdit::SetSelLength(int Value)
{
    const int start = SelStart();
    SendScintilla(SCI_SETSEL, posOfChar(start), posOfChar(start + std::max(0, Value)));
}

QString TSynEdit::SelText() const
{
    return text().mid(SelStart(), SelLength());
}
