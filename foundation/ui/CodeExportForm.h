/*
 * Declares a modal dialog that edits a list of code-export templates, and the function that opens
 * it. The working list is fCItems, with curIdx naming the selected entry. The editors are compared
 * with fShown, their values right after a template was shown, so that editedItem takes over
 * changed fields only. Caption, sample text and window placement sit outside the form, in a state
 * struct that outlives each dialog.
 */
#pragma once
// The code-export settings dialog.
#include "CodeExport.h"
#include "TForm.h"
#include "TStringList.h"
#include <QLabel>

class QButtonGroup;
class QComboBox;
class QCheckBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QToolButton;

// What the dialog keeps between its calls for the program's run.
struct TCodeExDialogState {
    QString Caption = QStringLiteral("Code Exporter Settings");
    QString Sample;
    int Left = -1, Top = -1, Width = -1, Height = -1;
};
// Handed out by reference, so what one dialog writes here is what the next one reads.
TCodeExDialogState& CodeExDialogState();

// A label that reports clicks.
class TClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    // Empty until assigned, and calling an empty std::function throws std::bad_function_call.
    std::function<void()> OnClick;
protected:
    void mousePressEvent(QMouseEvent* e) override;
};

class TfrmCodeEx : public TForm {
    Q_OBJECT
public:
    explicit TfrmCodeEx(QWidget* parent = nullptr);
    ~TfrmCodeEx() override;

    bool editSettings();

    QToolButton* tbtnAdd = nullptr;
    QToolButton* tbtnRemove = nullptr;
    QToolButton* tbtnMoveUp = nullptr;
    QToolButton* tbtnMoveDown = nullptr;
    QListWidget* lbCodeNames = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    TClickLabel* lblCodeName = nullptr;
    QComboBox* edtCodeAssignment = nullptr;
    QComboBox* edtCodeQuote = nullptr;
    QComboBox* edtCodeQuoteEsc = nullptr;
    QLabel* lblCodeEscapedQuote = nullptr;
    QComboBox* edtCodeConcat = nullptr;
    QComboBox* edtCodeLineBreak = nullptr;
    QCheckBox* cbCodeLBOutside = nullptr;
    QComboBox* edtCodeTerminate = nullptr;
    QSpinBox* seMaxLineLen = nullptr;
    QComboBox* edtCodeEditorLineBreak = nullptr;
    QSpinBox* seCodeIndentCount = nullptr;
    QButtonGroup* rgCodeIndentChar = nullptr;
    QPlainTextEdit* memInput = nullptr;
    QPlainTextEdit* memOutput = nullptr;
    QPushButton* btnAccept = nullptr;
    QPushButton* btnCopy = nullptr;
    QPushButton* btnCancel = nullptr;

    void lbCodeNamesClick();
    void tbtnAddClick();
    void tbtnRemoveClick();
    void tbtnMoveUpClick(int Tag);
    void lblCodeNameClick();
    void edtCodeQuoteChange();
    void edtCodeAssignmentChange();
    void rgCodeIndentCharClick();
    void btnAcceptClick();
    void btnCancelClick();
    void btnCopyClick();

private:
    void FormCreate();
    // The answer goes back through CanClose.
    void FormCloseQuery(bool& CanClose);
    void showItem();
    void editorsToItem(TCECodifyItem& Item);
    // The shown template with the fields whose editors changed since showItem.
    TCECodifyItem editedItem();
    void storeItem();
    void selectItem(int Index);
    void reloadList();
    void updatePreview();
    // Rejects -1, the initial curIdx, and with an empty list every index, so it belongs before
    // each use of an index into fCItems.
    bool validIdx(int i) const { return i >= 0 && i < fCItems.size(); }

    bool fEditing = false;
    TStringList fSettings;
    TCECodifyList fCItems;
    TCECodifyItem fShown;  // the editors' values right after showItem
    // Starts at -1, which validIdx refuses: no template is selected yet.
    int curIdx = -1;
};

// The modal settings dialog; True when accepted (the new settings text is loaded then).
bool EditCodifySettings(int Left, int Top);
