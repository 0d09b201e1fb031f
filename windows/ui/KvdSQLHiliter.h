#pragma once
// The one language support window: the shared completion pop-ups, a highlighter of its own, a
// preview editor and the image lists of the other windows. It is created at start and never shown.
#include "StdForm.h"
#include "TImageList.h"

#include <QPointer>

class TSQLite3Database;
class TSynCompletionProposal;
class TSynEdit;
class TSynSQLSyn;

class TfrmKvdSQLHilite : public TKForm {
    Q_OBJECT
public:
    explicit TfrmKvdSQLHilite(QWidget* parent = nullptr);
    ~TfrmKvdSQLHilite() override;

    // Rebuilds synComp's lists and synHighlight's table names from sqlDB's schema (with
    // inclDBObjects) and the built-in words (the pragmas with inclPragmas), item images with
    // useImgs; the item colours are synHighlight's. False when something failed on the way.
    bool updateSQLCodeCompHilite(TSynSQLSyn* synHighlight, TSynCompletionProposal* synComp,
                                 TSQLite3Database* sqlDB, bool inclDBObjects, bool inclPragmas, bool useImgs);

    TSynCompletionProposal* SynCompletion;
    // The window whose words SynCompletion holds now; nil when none.
    QPointer<QObject> CompletionOwner;
    TSynCompletionProposal* SynComplHist;
    TSynSQLSyn* SQLSyn1;
    TSynEdit* SynEdit1;
    TImageList sqlImgs;
    TImageList imgListBookMarks;
    TImageList imgsMenu;
    TImageList imgsTree;
    TImageList imgsTabs;

    // The preview editor's gutter: line 1 and every fifth line numbered, "." for the others.
    static QString GutterText(int Line);

private:
    void FormCreate();
    void SynEdit1GutterClick(int Line);
};
