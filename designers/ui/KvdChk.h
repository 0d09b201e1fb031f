#pragma once
// The check constraint designer: a modal dialog over one CHECK record, with its live text.
#include "KvdChkLayout.h"
#include "StdForm.h"
#include "TStringList.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TSynEdit;

class TfrmKvdChk : public TKForm {
    Q_OBJECT
public:
    explicit TfrmKvdChk(QWidget* parent = nullptr);

    // True after Accept with vKey replaced by the edited record; slCols is not used.
    bool editKey(TFKeyLayout& vKey, const TStringList& slCols);

    static bool parseKey(const QString& sPKeyStmnt, TFKeyLayout& k);
    static bool reassignKey(TFKeyLayout& k, const QString& newTableName, const QString& colNameConversions);
    static QString sqlFrom(TFKeyLayout& k);

    QLineEdit* edtName;
    QLineEdit* edtComment;
    TSynEdit* memCheck;
    QLabel* lblConflictClausePrompt;
    QComboBox* cbConflictClause;
    TSynEdit* memQry;
    QPushButton* btnAccept;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

private:
    void layoutToControls();
    void controlsToLayout();
    void updateSQLPreview();

    TFKeyLayout curIdx;
    bool fActive = false;
};

extern QPointer<TfrmKvdChk> frmKvdChk;
