#pragma once
// The table comparison window: shows TKvdCompCore's layouts, rows and fixes, and passes the user's
// clicks to it.
#include "KvdCompCore.h"
#include "StdForm.h"

#include <QPointer>

class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;
class TKMessg;
class TStringGridView;
class TSynEdit;

class TfrmKvdComp : public TKForm {
    Q_OBJECT
public:
    explicit TfrmKvdComp(QWidget* parent = nullptr);
    ~TfrmKvdComp() override;

    // Compares tbl1 (left) with tbl2 (right) of the main schema and shows the window; False leaves
    // the reason in lastError.
    bool compare(TSQLite3Database* db, const QString& tbl1, const QString& tbl2);
    // Hides the window and forgets DB when it is the compared connection.
    void ForgetConnection(TSQLite3Database* DB);

    TKvdCompCore core;
    QString& lastError = core.lastError;

    // -- controls
    QTabWidget* PageControl1;
    QWidget *tsCompTable, *tsCompData, *tsFixes;
    TStringGridView *sgTableComp, *sgDataComp, *sgRowData;
    QLabel *lblTableObjecSames, *lblTableObjMissing, *lblTablePropDiffs, *lblTableEquivalent, *lblTableUnequivalent;
    QLabel *lblTotRowDiffs, *lblTotDataDiffs, *lblTotDataSelDiffs, *lblSelRowKeyField, *lblDiscrepIdx;
    QLabel *lblCompDataHeader, *lblCompDataCountNote;
    QLabel *imgHelpTableDiffs, *imgHelpDataMain, *imgHelpDataDiffs, *imgHelpDataSelRow;
    QPushButton *btnCompareContent, *btnClose;
    QPushButton *btnRDFixRight, *btnRDFixLeft, *btnRDFixInsert, *btnRDViewFixes;
    QPushButton *btnFixRemove, *btnFixClearAll, *btnFixCopySQL, *btnFixFixNow;
    QRadioButton* rgViewStyle[3];
    QComboBox* cbViewField;
    QListWidget* lbFixes;
    TSynEdit* memFixSQL;
    QFrame* pnlHelp;
    QLabel *lblHelpHeader, *lblHelp;

    // -- handlers
    void FormCreate();
    void btnCompareContentClick();
    void btnCloseClick();
    void btnRDFixesClick(QObject* Sender);
    void btnFixRemoveClick();
    void btnFixClearAllClick();
    void btnFixCopySQLClick();
    void btnFixFixNowClick();
    void cbViewFieldClick();
    void sgDataCompSelectCell(int ACol, int ARow);
    void sgRowDataSelectCell(int ACol, int ARow);
    void sgTableCompDrawCell(QPainter& Canvas, int ACol, int ARow, const QRect& Rect, int State);
    void sgDataCompDrawCell(QPainter& Canvas, int ACol, int ARow, const QRect& Rect, int State);
    void sgRowDataDrawCell(QPainter& Canvas, int ACol, int ARow, const QRect& Rect, int State);
    bool gridMouseWheel(TStringGridView* Grid, bool Down, Qt::KeyboardModifiers Shift);
    void Panel4Resize();
    void Panel7Resize();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool buildLayoutCompare();
    bool buildDataCompare();
    void applyViewStyle();
    void showRowDetail(int Row);
    void checkFixButtons();
    // Appended: only the newest fix joins the editor's text; else the script is written whole.
    void updateFixScript(bool Appended = false);
    void showHelp(QWidget* Control);
    void hideHelp();
    // The controls as the logic's state has them.
    void showState();
    // Widens the detail grid's columns that are narrower than their bold header.
    void fitDetailHeaders();
    void showPages();
    void selectGridRow(TStringGridView* Grid, int Row, int Col);
    QPointer<TKMessg> fWaitNotice;
    bool fSyncing = false;
};

extern QPointer<TfrmKvdComp> frmKvdComp;

// Fills the comparison's creator, the database window's compare entry and the connection's end.
void InstallCompHooks();
