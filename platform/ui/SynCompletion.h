#pragma once
// The completion pop-up of the SQL editors: a list of words (item texts with \image, \color,
// \style and \column commands) shown under the caret of one of its editors. Ctrl+Space or a
// trigger character opens it; typing narrows it to the items whose insert text starts with the
// word before the caret; Enter, Tab or an end-of-token character puts the chosen insert text in
// place of that word.
#include "TStringList.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QListView;
class QTimer;
class TSynEdit;
class TSynCompletionModel;

class TSynCompletionProposal : public QObject {
    Q_OBJECT
public:
    explicit TSynCompletionProposal(QObject* parent = nullptr);
    ~TSynCompletionProposal() override;

    // The items shown and, line for line, what choosing one inserts.
    TStringList& ItemList() { return FItemList; }
    TStringList& InsertList() { return FInsertList; }
    const TStringList& ItemList() const { return FItemList; }
    const TStringList& InsertList() const { return FInsertList; }
    // The pictures of \image{n}.
    QList<QPixmap> Images;

    QString Title;
    int NbLinesInWindow = 12;
    int Width = 650;
    int ItemHeight = 18;
    // Left edges of the \column{} columns after the first, in pixels.
    QList<int> ColumnStarts = {90, 290, 410};
    QKeySequence ShortCut = QKeySequence(Qt::CTRL | Qt::Key_Space);
    QString EndOfTokenChr = QStringLiteral("()[]. ");
    QString TriggerChars = QStringLiteral(".");
    int TimerInterval = 1000;
    // Called with the insert text before it goes in; may change it.
    std::function<void(QString& Value, int Index)> OnCodeCompletion;

    // Editors the pop-up serves; an editor already listed is not added again.
    void AddEditor(TSynEdit* Editor);
    bool RemoveEditor(TSynEdit* Editor);
    int EditorsCount() const;
    // The editor the pop-up serves now (it also becomes so when a key of it opens the pop-up).
    TSynEdit* Editor() const { return FEditor; }
    void SetEditor(TSynEdit* Editor);

    // Opens the pop-up for the current editor; false when no item matches the word before the caret.
    bool Execute();
    void Cancel();
    bool Active() const;
    // The item list index of the highlighted item, -1 when none; the shown items, in order.
    int CurrentIndex() const;
    QList<int> ShownIndexes() const;
    // Highlights the n-th shown item.
    void SetCurrentRow(int Row);
    // Puts the highlighted item's insert text in place of the word before the caret.
    bool Complete();
    QFrame* Form() const { return FForm.get(); }
    QListView* ListView() const { return FList; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // The start of the word before the caret (a byte position), and that word.
    int WordStart(TSynEdit* Ed) const;
    QString CurrentWord(TSynEdit* Ed) const;
    bool Refilter();
    // 2: Insert (its trailing blanks left out) is Word; 1: it is Word in another case; else 0.
    static int matchOf(const QString& Insert, const QString& Word);
    // The word before the caret is exactly the insert text of a shown item.
    bool typedInFull() const;
    void Place();
    void TriggerTimeout();

    TStringList FItemList, FInsertList;
    // A guarded editor that reads as nil once the editor is being destroyed, so no access
    // casts a half-destroyed widget.
    class TEditorRef {
    public:
        TEditorRef() = default;
        TEditorRef(TSynEdit* Editor);
        TSynEdit* get() const;
        operator TSynEdit*() const { return get(); }
        TSynEdit* operator->() const { return get(); }
        bool operator==(TSynEdit* Editor) const { return get() == Editor; }
        bool operator==(const TEditorRef& Other) const { return FObj.data() == Other.FObj.data(); }

    private:
        QPointer<QObject> FObj;
    };
    QList<TEditorRef> FEditors;
    TEditorRef FEditor;
    std::unique_ptr<QFrame> FForm;
    QLabel* FTitle = nullptr;
    QListView* FList = nullptr;
    TSynCompletionModel* FModel = nullptr;
    QTimer* FTimer = nullptr;
    int FStart = -1;   // byte position where the completed word starts
};
