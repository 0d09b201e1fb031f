#pragma once
// The foreign key designer: the table-constraint record operations and the modal dialog that
// edits one FOREIGN KEY against the open database.
#include "KvdFKeyLayout.h"
#include "StdForm.h"
#include "TStringList.h"
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TKvdColPicker;
class TPanel;
class TSQLite3Database;
class TStringGridView;
class TSynEdit;

class TfrmKvdFKey : public TKForm {
    Q_OBJECT
public:
    explicit TfrmKvdFKey(QWidget* parent = nullptr);

    static int addFKey(TFKeyList& KeyList, int KeyKind);
    static QString sqlFrom(TFKeyLayout& k, bool bNoBreaks);
    static bool parseFKey(const QString& sFKeyStmnt, TFKeyLayout& k);
    static bool reassignFKey(TFKeyLayout& k, const QString& newTableName, const QString& colNameConversions);

    // True after Accept with vKey replaced by the edited record; False leaves vKey untouched.
    // DB may be nil: the parent lists then stay empty. slCols nil or empty: the own columns
    // are read from DB.
    bool editFKey(TFKeyLayout& vKey, TSQLite3Database* DB, const QString& OwnTableName, const TStringList* slCols);

    TFKeyLayout curFKey;
    TSQLite3Database* fDB = nullptr;
    QString fSelTable;
    bool fActive = false;

    QLineEdit* edtName;
    QComboBox* edtParent;
    TKvdColPicker* ColPicker;
    TStringGridView* sgIdxCols;
    QComboBox* cbDeferMode;
    QCheckBox* cbDeferInitially;
    QCheckBox* cbIsTableConstraint;
    TPanel* shCol;
    QLabel* lblColName;
    QCheckBox* rgIdxIncl;
    QComboBox* cbParentKey;
    QLineEdit* edtComment;
    QComboBox* cbActionUpdate;
    QComboBox* cbActionDelete;
    TSynEdit* memQry;
    QPushButton* btnAccept;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

private:
    void layoutToControls();
    void controlsToLayout();
    void updateSQLPreview();
    void edtParentChange(const QString& Text);
    // Reads the columns of table T of "main" into cbParentKey; False when there are none.
    bool loadParentCols(const QString& T);
    TStringList FCols;
};

extern QPointer<TfrmKvdFKey> frmKvdFKey;
