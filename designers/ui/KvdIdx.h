#pragma once
// The index designer: the record operations of the index layout unit and the modal dialog
// that edits one index.
#include "KvdIdxLayout.h"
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

class TfrmKvdIdx : public TKForm {
    Q_OBJECT
public:
    explicit TfrmKvdIdx(QWidget* parent = nullptr);

    static bool parseIndex(const QString& sIndexCreate, TIndexLayout& i);
    static bool reassignIndex(TIndexLayout& i, const QString& newTableName, const QString& colNameConversions);
    static QString sqlFrom(TIndexLayout& i);

    // True after Accept with vIdx replaced by the edited record; False leaves vIdx untouched.
    bool editIndex(TIndexLayout& vIdx, const TStringList& slCols);

    TIndexLayout curIdx;
    bool fActive = false;

    QLineEdit* edtName;
    QCheckBox* cbUnique;
    QLineEdit* edtComment;
    TKvdColPicker* ColPicker;
    TStringGridView* sgIdxCols;
    TPanel* shCol;
    QLabel* lblColName;
    QCheckBox* rgIdxIncl;
    QToolButton* btnIdxAsc;
    QToolButton* btnIdxDesc;
    QComboBox* cbCollate;
    QLineEdit* edtWhere;
    TSynEdit* memQry;
    QPushButton* btnAccept;
    QPushButton* btnCancel;
    QPushButton* btnHelp;
    QPushButton* BitBtn1;

private:
    void layoutToControls();
    void controlsToLayout();
    void updateSQLPreview();
    TStringList FCols;
};

extern QPointer<TfrmKvdIdx> frmKvdIdx;
