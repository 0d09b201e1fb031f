#pragma once
// The view designer: a modal dialog over one view record, with its live CREATE VIEW text, a
// creation test and a SELECT test.
#include "KvdViewLayout.h"
#include "StdForm.h"

#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TSynEdit;

class TfrmKvdView : public TKForm {
    Q_OBJECT
public:
    explicit TfrmKvdView(QWidget* parent = nullptr);

    // True after Accept with vView replaced by the edited record; False leaves it as it was.
    bool editView(TSQLite3Database* DB, TViewLayout& vView);

    static bool readView(TSQLite3Database* DB, const QString& sViewName, const QString& sDBSchema, TViewLayout& k);
    static bool readViewFields(TSQLite3Database* DB, TViewLayout& k);
    static QString sqlFrom(TViewLayout& k);
    static bool testViewSQL(TSQLite3Database* DB, TViewLayout& k, QString& err);
    // On success with bShowPopOut the rows open in a query pop-out left of the dialog.
    bool testViewSelect(TSQLite3Database* DB, TViewLayout& k, QString& err, bool bShowPopOut);

    QLabel* Label1;
    QLineEdit* edtName;
    QLabel* Label2;
    QPushButton* btnCancel;
    QPushButton* btnAccept;
    TSynEdit* memQry;
    QLabel* Label5;
    QLabel* Label4;
    QLineEdit* edtComment;
    QPushButton* btnHelp;
    TSynEdit* memSelect;
    QPushButton* btnTestViewQuery;
    QCheckBox* cbIsTemp;

private:
    void edtNameChange();
    void btnTestViewQueryClick();
    void layoutToControls();
    void controlsToLayout();
    void updateSQLPreview();

    TSQLite3Database* fDB = nullptr;
    TViewLayout curView;
    int fDragIdx = -1;
    bool fActive = false;
};

extern QPointer<TfrmKvdView> frmKvdView;
