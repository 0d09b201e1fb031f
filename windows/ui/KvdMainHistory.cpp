// The database window's undo list of editor texts and its History page.
#include "KvdMain.h"

#include "StdToolsSettings.h"
#include "SynEdit.h"

#include <QMouseEvent>
#include <QPushButton>
#include <functional>

namespace {
// The History page's lines as the editor holds them, a last empty line included.
TStringList pageLines(const TSynEdit* Page)
{
    const QString t = Page->Text();
    return t.isEmpty() ? TStringList() : TStringList::FromQStringList(t.split(QStringLiteral("\r\n")));
}
// Reports the character position (in Text()) of a double-click in an editor.
class TDblClickFilter : public QObject {
public:
    TDblClickFilter(TSynEdit* Editor, std::function<void(int)> OnDblClick)
        : QObject(Editor), FEditor(Editor), FOnDblClick(std::move(OnDblClick))
    {
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::MouseButtonDblClick) return false;
        const QPoint p = static_cast<QMouseEvent*>(e)->position().toPoint();
        const long pos = FEditor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINT, p.x(), long(p.y()));
        int line = 0, index = 0;
        FEditor->lineIndexFromPosition(int(pos), &line, &index);
        // earlier lines count their CR LF; within the line, bytes become characters
        const TStringList lines = pageLines(FEditor);
        int chars = 0;
        for (int i = 0; i < line && i < lines.Count(); ++i) chars += int(lines[i].size()) + 2;
        const long lineStart = FEditor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
        chars += int(QString::fromUtf8(FEditor->text(line).toUtf8().left(qsizetype(pos - lineStart))).size());
        FOnDblClick(chars);
        return false;
    }

private:
    TSynEdit* FEditor;
    std::function<void(int)> FOnDblClick;
};
}  // namespace

void TfrmKvdMain::connectHistory()
{
    btnQryHistPrev->setProperty("Tag", -1);
    btnQryHistPrev->setToolTip(QStringLiteral("Previous / Undo Query text   [ Ctrl + Up Arrow ]"));
    btnQryHistNext->setProperty("Tag", 1);
    btnQryHistNext->setToolTip(QStringLiteral("Next / Redo Query text   [ Ctrl + Down Arrow ]"));
    for (QPushButton* b : {btnQryHistPrev, btnQryHistNext}) {
        b->setEnabled(true);
        connect(b, &QPushButton::clicked, this, [this, b] { btnQryHistNextClick(b); });
    }
    memHist->viewport()->installEventFilter(new TDblClickFilter(memHist, [this](int Pos) { memHistDblClick(Pos); }));
    showHistButtons();
}

void TfrmKvdMain::showHistButtons()
{
    btnQryHistPrev->setVisible(pgs.PrevVisible());
    btnQryHistNext->setVisible(pgs.NextVisible());
}

void TfrmKvdMain::PushQueryText(const QString& Text, bool KeepPosition)
{
    pgs.Push(Text, KeepPosition);
    showHistButtons();
}

void TfrmKvdMain::btnQryHistNextClick(QObject* Sender)
{
    if (const std::optional<QString> e = pgs.Step(memQry->Text(), senderTag(Sender))) {
        memQry->SetText(*e);
        memQry->setFocus();
    }
    showHistButtons();
}

void TfrmKvdMain::AddQueryToHistory(const QString& Text)
{
    pgs.Push(Text, false);
    const int M = ConfigGetInt(QStringLiteral("Max_Hist"), 300, 10, 10000);
    if (!fSkipHist) {
        // edited in place: a whole new text would restyle the page
        const QString top = HistoryTopText(memHist->Text(), Text);
        if (!top.isEmpty()) memHist->insertAt(top, 0, 0);
        const int cut = HistoryCutLine(memHist->lines(), M, [this](int i) { return memHist->text(i); });
        if (cut > 0) {
            // the line before the cut keeps no line end
            const long from = memHist->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, cut - 1);
            const long to = memHist->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
            memHist->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, from, to - from);
        }
    }
    pgs.AfterRun();
    showHistButtons();
    fSkipHist = false;
}

void TfrmKvdMain::memHistDblClick(int Pos)
{
    const QString entry = HistoryEntryAt(pageLines(memHist), Pos);
    if (entry.size() <= 5) return;
    PushQueryText(memQry->Text(), false);
    memQry->SetText(entry);
}

void TfrmKvdMain::KeyUp(int& Key, Qt::KeyboardModifiers Shift)
{
    const Qt::KeyboardModifiers mods = Shift & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier) {
        if (Key == Qt::Key_Up && !btnQryHistPrev->isHidden()) btnQryHistNextClick(btnQryHistPrev);
        else if (Key == Qt::Key_Down && !btnQryHistNext->isHidden()) btnQryHistNextClick(btnQryHistNext);
    }
    TKForm::KeyUp(Key, Shift);
}
