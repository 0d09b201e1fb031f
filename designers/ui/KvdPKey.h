#pragma once
// The primary and unique key designer: the key writer and the modal dialog that edits one
// PRIMARY KEY or UNIQUE table constraint.
#include "KvdPKeyLayout.h"
#include "StdForm.h"
#include "TStringList.h"
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TKvdColPicker;
class TPanel;
class TStringGridView;
class TSynEdit;

class TfrmKvdPKey : public TKForm {
    Q_OBJECT
public:
    explicit TfrmKvdPKey(QWidget* parent = nullptr);

    // True after Accept with vKey replaced by the edited record; False leaves vKey untouched.
    bool editKey(TFKeyLayout& vKey, const TStringList& slCols);
    static bool parseKey(const QString& sPKeyStmnt, TFKeyLayout& k);
    static bool reassignKey(TFKeyLayout& k, const QString& newTableName, const QString& colNameConversions);
    static QString sqlFrom(TFKeyLayout& k);

    TFKeyLayout curIdx;
    bool fActive = false;

    QLineEdit* edtName;
    QCheckBox* cbIsPrimary;
    QLineEdit* edtComment;
    TKvdColPicker* ColPicker;
    TStringGridView* sgIdxCols;
    TPanel* shCol;
    QLabel* lblColName;
    QCheckBox* rgIdxIncl;
    QToolButton* btnIdxAsc;
    QToolButton* btnIdxDesc;
    QComboBox* cbCollate;
    QComboBox* cbConflictClause;
    TSynEdit* memQry;
    QPushButton* btnAccept;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

private:
    void layoutToControls();
    void controlsToLayout();
    void updateSQLPreview();
    TStringList FCols;
};

extern QPointer<TfrmKvdPKey> frmKvdPKey;
