/*
 * Lets a line-based SQL highlighter colour a QScintilla editor. Attach ties the two together,
 * applyStyles turns the highlighter's attributes into numbered editor styles, and styleText runs
 * the tokens of each line through those styles. Style 0 is plain text and token kind k has style k
 * + 1. The highlighter's range at the end of a line is kept as the editor's line state, so styling
 * can resume in the middle of a document.
 */
#include "SynSQLLexer.h"

#include "Graphics.h"
#include "SynEdit.h"

#include <Qsci/qsciscintilla.h>

namespace {

// UTF-8 length of s[from, from + len): the editor counts bytes.
int utf8Length(const QString& s, int from, int len)
{
    // "aé€" counts 1 + 2 + 3 = 6 bytes. A surrogate pair counts 4 on its high half, so the sum
    // holds even if a token boundary splits the pair.
    int n = 0;
    for (int i = from; i < from + len; ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x80)
            n += 1;
        else if (c < 0x800)
            n += 2;
        else if (QChar::isHighSurrogate(c))
            n += 4; // with its low half, which adds nothing
        else if (QChar::isLowSurrogate(c))
            n += 0;
        else
            n += 3;
    }
    return n;
}

} // namespace

// Calling it again with the same highlighter returns the present lexer; a null Syn takes the lexer
// off and returns null.
TSynSQLLexer* TSynSQLLexer::Attach(TSynEdit* Editor, TSynSQLSyn* Syn)
{
    if (!Editor) return nullptr;
    auto* old = qobject_cast<TSynSQLLexer*>(Editor->lexer());
    if (old && Syn && old->fSyn == Syn) return old;
    TSynSQLLexer* lexer = Syn ? new TSynSQLLexer(Editor, Syn) : nullptr;
    // The editor must let go of the old lexer before it is deleted, or it would keep a dangling
    // pointer.
    Editor->setLexer(lexer);
    delete old;
    if (!lexer) Editor->SetFont(Editor->Font()); // plain styles take the editor's font again
    return lexer;
}

TSynSQLLexer::TSynSQLLexer(TSynEdit* Editor, TSynSQLSyn* Syn) : QsciLexerCustom(Editor), fEditor(Editor), fSyn(Syn)
{
    applyStyles();
    // Styles are rebuilt before recolouring, so the text is redrawn with the new attributes.
    connect(Syn, &TSynCustomHighlighter::Changed, this, [this] {
        applyStyles();
        restyle();
    });
    connect(Syn, &QObject::destroyed, this, [this] { restyle(); });
}

QString TSynSQLLexer::description(int style) const
{
    if (style == 0) return QStringLiteral("Default");
    // QScintilla stops listing styles at the first empty description, so valid styles without an
    // attribute still answer "Plain".
    if (style < 0 || style > TtkTokenKindCount) return QString();
    const TSynHighlighterAttributes* a = fSyn ? fSyn->AttributeOf(TtkTokenKind(style - 1)) : nullptr;
    return a ? a->FriendlyName() : QStringLiteral("Plain");
}

void TSynSQLLexer::applyStyles()
{
    // Read afresh on each call, so a changed editor font reaches the styles only when this runs
    // again.
    const QFont base = fEditor->Font();
    setDefaultFont(base);
    setDefaultColor(Qt::black);
    setDefaultPaper(Qt::white);
    // Style 0 is set before the null check because it must work without a highlighter.
    setFont(base, 0);
    setColor(Qt::black, 0);
    setPaper(Qt::white, 0);
    if (!fSyn) return;
    for (int k = 0; k < TtkTokenKindCount; ++k) {
        const TSynHighlighterAttributes* a = fSyn->AttributeOf(TtkTokenKind(k));
        const int style = StyleOf(TtkTokenKind(k));
        QFont f = base;
        const int fs = a ? a->Style() : 0;
        f.setBold(fs & TSynHighlighterAttributes::fsBold);
        f.setItalic(fs & TSynHighlighterAttributes::fsItalic);
        f.setUnderline(fs & TSynHighlighterAttributes::fsUnderline);
        f.setStrikeOut(fs & TSynHighlighterAttributes::fsStrikeOut);
        setFont(f, style);
        const int fg = a ? a->Foreground() : TSynHighlighterAttributes::clNone;
        const int bg = a ? a->Background() : TSynHighlighterAttributes::clNone;
        setColor(fg == TSynHighlighterAttributes::clNone ? QColor(Qt::black) : ColorToQColor(fg), style);
        setPaper(bg == TSynHighlighterAttributes::clNone ? QColor(Qt::white) : ColorToQColor(bg), style);
    }
}

void TSynSQLLexer::restyle()
{
    // There is no editor until setLexer has run, so an earlier call does nothing.
    if (editor()) editor()->recolor();
}

void TSynSQLLexer::styleText(int start, int end)
{
    QsciScintilla* ed = editor();
    if (!ed) return;
    const int lines = int(ed->SendScintilla(QsciScintilla::SCI_GETLINECOUNT));
    int line = int(ed->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, ulong(start)));
    const int lastLine = int(ed->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, ulong(end)));
    // Goes back to the start of the line, since the highlighter can only scan whole lines.
    startStyling(int(ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, ulong(line))));

    TSynSQLSyn* syn = fSyn;
    if (!syn) { // the highlighter is gone: plain text
        const int from = int(ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, ulong(line)));
        setStyling(end - from, 0);
        return;
    }
    int range = line > 0 ? int(ed->SendScintilla(QsciScintilla::SCI_GETLINESTATE, ulong(line - 1))) : rsUnknown;
    for (; line < lines; ++line) {
        QString text = ed->text(line);
        // Measured before the line end is cut off, so that those bytes can be styled as well.
        const int total = utf8Length(text, 0, int(text.size()));
        int len = int(text.size());
        while (len > 0 && (text[len - 1] == u'\n' || text[len - 1] == u'\r')) --len;
        text.truncate(len);

        syn->SetRange(range);
        syn->SetLine(text, line);
        int styled = 0;
        while (!syn->GetEol()) {
            const int n = utf8Length(text, syn->GetTokenPos(), syn->GetTokenLen());
            setStyling(n, syn->GetTokenID() == tkNull ? 0 : StyleOf(syn->GetTokenID()));
            styled += n;
            syn->Next();
        }
        // For "a\r\n" the total is 3 and the token covers 1, so 2 bytes remain. Skipping them
        // would shift the styles of the following lines.
        if (total > styled) setStyling(total - styled, StyleOf(tkSpace)); // the line end

        range = syn->GetRange();
        const int before = int(ed->SendScintilla(QsciScintilla::SCI_GETLINESTATE, ulong(line)));
        ed->SendScintilla(QsciScintilla::SCI_SETLINESTATE, ulong(line), long(range));
        // past the asked lines only while the carried range differs from what the next line had
        if (line >= lastLine && before == range) break;
    }
}
