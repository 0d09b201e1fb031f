/*
 * Puts character offsets and line-based calls over a Scintilla control that holds UTF-8 and counts
 * in bytes. Caret and selection calls go through charOfPos and posOfChar, which translate between
 * the two. The line numbers are margin texts written line by line, so the modification signal
 * rewrites them when lines are added or removed. Bookmarks are kept as the control's own markers,
 * with no second copy here.
 */
#include "SynEdit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <algorithm>

namespace {
// The bookmark markers use numbers 0-9; the gutter's second margin shows them.
constexpr int BookMarkMargin = 1;
// Bits 0 to 9, one for each bookmark marker.
constexpr int BookMarkMask = 0x3FF;

// The bookmark digit of a key (with Shift also the symbols over the digits), or -1.
int bookMarkDigit(const QKeyEvent* e, bool Shifted)
{
    const int k = e->key();
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return k - Qt::Key_0;
    // Shift turns a top-row digit into a symbol, while a keypad asterisk has the same key code as
    // Shift+8 and must not count as 8.
    if (!Shifted || e->modifiers().testFlag(Qt::KeypadModifier)) return -1;
    // The position in the table is the digit, by the US layout: ParenRight at 0, Exclam at 1.
    static const int shiftedDigits[] = {Qt::Key_ParenRight, Qt::Key_Exclam,    Qt::Key_At,       Qt::Key_NumberSign,
                                        Qt::Key_Dollar,     Qt::Key_Percent,   Qt::Key_AsciiCircum, Qt::Key_Ampersand,
                                        Qt::Key_Asterisk,   Qt::Key_ParenLeft};
    for (int d = 0; d < 10; ++d)
        if (shiftedDigits[d] == k) return d;
    return -1;
}
}  // namespace

TSynEdit::TSynEdit(QWidget* parent) : QsciScintilla(parent)
{
    setUtf8(true);
    setEolMode(EolWindows);
    setMarginType(0, TextMargin);
    setMarginType(BookMarkMargin, SymbolMargin);
    // An empty mask keeps the bookmark markers out of the number margin.
    setMarginMarkerMask(0, 0);
    setMarginMarkerMask(BookMarkMargin, BookMarkMask);
    setMarginWidth(2, 0);
    // Marker number and digit are the same, which SetBookMark and BookMarkLine rely on.
    for (int n = 0; n < 10; ++n) markerDefine(char('0' + n), n);
    setMarginSensitivity(0, true);
    setMarginSensitivity(BookMarkMargin, true);
    connect(this, &QsciScintilla::marginClicked, this, [this](int, int Line, Qt::KeyboardModifiers) {
        if (OnGutterClick) OnGutterClick(Line);
    });
    FFont = font();
    UpdateGutter();
    // a text margin moves with its line: the lines from an insert or delete on are written again
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int Position, int, const char*, int, int LinesAdded, int, int, int, int, int) {
                // A deletion gives a negative count, so only edits that leave the line count alone
                // are skipped.
                if (LinesAdded == 0) return;
                fillGutter(int(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(Position))));
                updateGutterWidth();
            });
}

QString TSynEdit::Text() const
{
    return text();
}

void TSynEdit::SetText(const QString& Value)
{
    // Scintilla refuses changes from code too while read-only, so the flag is lifted until the
    // line ends are converted.
    const bool ro = isReadOnly();
    setReadOnly(false);
    setText(Value);
    // The end-of-line mode governs only newly typed line ends; those within Value need converting.
    convertEols(EolWindows);
    setReadOnly(ro);
    // replacing the text clears the margin texts; an insert of one line adds none to refill
    if (lines() == 1) fillGutter(0);
}

void TSynEdit::Clear()
{
    const bool ro = isReadOnly();
    setReadOnly(false);
    clear();
    setReadOnly(ro);
    fillGutter(0);
}

TStringList TSynEdit::Lines() const
{
    TStringList l;
    QString t = text();
    if (t.isEmpty()) return l;
    // CR LF comes first, or each pair would match as two line ends and yield an extra empty line.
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

// Can differ from lines(): "a" followed by CR LF counts 1 here but 2 there, and an empty text
// counts 0.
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
    // the editor sizes its styles in points: a font given in pixels is converted
    FFont = Value;
    // At 96 dpi, 16 pixels become 16 * 72 / 96 = 12 points.
    if (FFont.pointSizeF() <= 0 && FFont.pixelSize() > 0)
        FFont.setPointSizeF(FFont.pixelSize() * 72.0 / std::max(1, logicalDpiY()));
    setFont(FFont);
    setMarginsFont(FFont);
    updateGutterWidth();
}

void TSynEdit::updateGutterWidth()
{
    if (!FGutterVisible) {
        setMarginWidth(0, 0);
        setMarginWidth(BookMarkMargin, 0);
        return;
    }
    // The width is measured from a sample string: 50 lines give "099", 1000 give "01000". The
    // floor of 99 keeps the margin steady in short texts.
    setMarginWidth(0, QStringLiteral("0") + QString::number(qMax(lines(), 99)));
    setMarginWidth(BookMarkMargin, 14);
}

void TSynEdit::UpdateGutter()
{
    fillGutter(0);
    updateGutterWidth();
}

void TSynEdit::fillGutter(int From)
{
    const int n = lines();
    for (int i = std::max(0, From); i < n; ++i)
        setMarginText(i, OnGutterGetText ? OnGutterGetText(i + 1) : QString::number(i + 1), STYLE_LINENUMBER);
}

void TSynEdit::SetBookMark(int Number, int Line)
{
    if (Number < 0 || Number > 9) return;
    // Removing the marker first keeps a bookmark on one line; a Line out of range therefore just
    // clears it.
    markerDeleteAll(Number);
    if (Line >= 0 && Line < lines()) markerAdd(Line, Number);
}

void TSynEdit::ClearBookMark(int Number)
{
    if (Number >= 0 && Number <= 9) markerDeleteAll(Number);
}

int TSynEdit::BookMarkLine(int Number) const
{
    if (Number < 0 || Number > 9) return -1;
    return int(SendScintilla(SCI_MARKERNEXT, 0L, long(1 << Number)));
}

void TSynEdit::ToggleBookMark(int Number)
{
    int line = 0, index = 0;
    getCursorPosition(&line, &index);
    // An unset bookmark gives -1, which never equals the caret's line, so it is set; one on
    // another line moves here.
    if (BookMarkLine(Number) == line) ClearBookMark(Number);
    else SetBookMark(Number, line);
}

void TSynEdit::GotoBookMark(int Number)
{
    const int line = BookMarkLine(Number);
    if (line < 0) return;
    setCursorPosition(line, 0);
    ensureLineVisible(line);
}

void TSynEdit::keyPressEvent(QKeyEvent* e)
{
    // Without the keypad flag, Ctrl with a keypad digit passes the exact comparisons below.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const bool shifted = mods == (Qt::ControlModifier | Qt::ShiftModifier);
    if (shifted || mods == Qt::ControlModifier) {
        const int d = bookMarkDigit(e, shifted);
        if (d >= 0) {
            if (shifted) ToggleBookMark(d);
            else GotoBookMark(d);
            e->accept();
            return;
        }
    }
    QsciScintilla::keyPressEvent(e);
}

bool TSynEdit::canInsertFromMimeData(const QMimeData* source) const
{
    if (!QsciScintilla::canInsertFromMimeData(source)) return false;
    // the editor's text ends at a NUL: a text holding one would go in cut there
    const qsizetype at = source->hasText() ? source->text().indexOf(QChar(u'\0')) : -1;
    if (at < 0) return true;
    // This runs only for text the base class would accept; a NUL as third character is reported at
    // 3.
    if (OnPasteRefused)
        OnPasteRefused(QStringLiteral("Error: the pasted text holds a NUL character at ") + QString::number(at + 1));
    return false;
}

// Decodes the first Pos bytes and counts UTF-16 units: in "éa", byte position 2 is character 1.
// Each call encodes the whole text, so avoid it in loops over long texts.
int TSynEdit::charOfPos(long Pos) const
{
    const QByteArray bytes = text().toUtf8();
    return int(QString::fromUtf8(bytes.constData(), std::clamp<qsizetype>(qsizetype(Pos), 0, bytes.size())).size());
}

long TSynEdit::posOfChar(int Index) const
{
    const QString t = text();
    // An Index outside the text is pulled to its nearest end.
    return long(t.left(qBound(0, Index, int(t.size()))).toUtf8().size());
}

int TSynEdit::CaretPos() const
{
    return charOfPos(SendScintilla(SCI_GETCURRENTPOS));
}

void TSynEdit::SetCaretPos(int Value)
{
    SendScintilla(SCI_GOTOPOS, posOfChar(Value));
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
    // Both ends are converted before subtracting, since a selected "é" is two bytes but one
    // character.
    return b > a ? charOfPos(b) - charOfPos(a) : 0;
}

void TSynEdit::SetSelLength(int Value)
{
    const int start = SelStart();
    // Set the start first, as the length extends from it. In "abc" with start 1, a Value of 10
    // selects "bc", and a negative one selects nothing.
    SendScintilla(SCI_SETSEL, posOfChar(start), posOfChar(start + std::max(0, Value)));
}

QString TSynEdit::SelText() const
{
    return text().mid(SelStart(), SelLength());
}
