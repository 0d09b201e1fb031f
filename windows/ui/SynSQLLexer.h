#pragma once
// Shows an SQL highlighter's tokens in one editor: each token kind is a QScintilla style, and the
// range at a line's end is kept in that line's state so open strings and comments carry on.
#include "SynHighlighterSQL.h"

#include <Qsci/qscilexercustom.h>
#include <QPointer>

class TSynEdit;

class TSynSQLLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    // Gives Editor a lexer over Syn, in place of one given earlier; a nil Syn leaves plain text.
    // The lexer belongs to Editor; once Syn is gone the text is plain again.
    static TSynSQLLexer* Attach(TSynEdit* Editor, TSynSQLSyn* Syn);

    TSynSQLSyn* Highlighter() const { return fSyn; }
    // The style number of a token kind (0 is plain text).
    static int StyleOf(TtkTokenKind Kind) { return int(Kind) + 1; }

    const char* language() const override { return "SQL"; }
    QString description(int style) const override;
    void styleText(int start, int end) override;

private:
    TSynSQLLexer(TSynEdit* Editor, TSynSQLSyn* Syn);
    void applyStyles();
    void restyle();

    TSynEdit* fEditor;
    QPointer<TSynSQLSyn> fSyn;
};
