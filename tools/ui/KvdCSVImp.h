#pragma once
// The sheet import window: delimited text shown as an editable sheet with five header rows,
// imported into a new table of the caller's connection. The rules are in KvdCSVImpSheet.
#include "KvdCSVImpSheet.h"
#include "StdForm.h"
#include "TStringGrid.h"
#include "TStringList.h"

#include <QPointer>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TMenuItem;
class TSQLite3Database;
class TStringGridView;

class TfrmKvdCSVImp : public TKForm {
    Q_OBJECT
public:
    explicit TfrmKvdCSVImp(QWidget* parent = nullptr);
    ~TfrmKvdCSVImp() override;

    // Shows csvData as a sheet and imports it into a new table of db; True with vTableName set
    // after a successful import. sReplaceTable: a table the import may take over. FromResults:
    // the text is the result CSV (values kept exactly, the bare NULL text is SQL NULL).
    bool EditCSVList(TSQLite3Database* db, QString& csvData, QString& vTableName, QString& e,
                     const QString& sReplaceTable = QString(), bool FromResults = false);

    // Controls.
    QLineEdit* edtTableName;
    QLabel* lblTableNameError = nullptr;
    QPushButton* btnResetData;
    QLabel* lblColumn;
    QLabel* lblColProps;
    QComboBox* cbType;
    QComboBox* cbConstraint;
    QLineEdit* edtColName;
    QPushButton* btnRefreshConstraints;
    QLabel* lblError = nullptr;
    QPushButton* btnAccept;
    QPushButton* btnCancel;
    QLabel* imgHelpTable;
    QLabel* imgHelpConstraints;
    QLabel* imgHelpSheet;
    QLabel* imgHelpImport;
    QFrame* pnlHelp;
    QLabel* lblHelpHeader;
    QLabel* lblHelp;
    TStringGrid* sgData;
    TStringGridView* sgDataView;
    TMenuItem* puGrid;

    // State the tests read.
    bool Loaded() const { return fLoaded; }   // the sheet of this call is shown
    int fCol = -1, FRow = -1;
    bool fValidData = false;
    QString fLastError;
    QString fTableName;
    // The statements of the last import.
    QString LastCreateSQL() const { return fImport.CreateSQL; }
    QString LastInsertSQL() const { return fImport.InsertSQL; }

    // Handlers.
    void btnAcceptClick();
    void btnCancelClick();
    void btnResetDataClick();
    void btnRefreshConstraintsClick();
    void edtTableNameChange();
    void edtColNameChange();
    void cbTypeClick();
    void cbConstraintClick();
    void lblTableNameErrorClick();
    void sgDataSelectCell(int ACol, int ARow);
    // The sheet menu's handlers (KvdCSVImpEdit.cpp).
    void CopyAsCSVFormat1Click(QObject* Sender);
    void InsertHeaderFromEmptyRow1Click(QObject* Sender);
    void InsertColumnNew1Click(QObject* Sender);
    void InsertColulmnIntKey1Click(QObject* Sender);
    void InsertLineNew1Click(QObject* Sender);
    void AdjustColumnValues1Click(QObject* Sender);
    void AdjColValsCase1Click(QObject* Sender);
    void SortByColAscAuto1Click(QObject* Sender);
    void DeleteColumn1Click();
    void DeleteLine1Click();
    // The sheet menu's item with this caption path ("Insert Line/New empty Line").
    TMenuItem* gridMenuItem(const QString& Path) const;

private:
    void resetSheet();
    void loadSheet();
    void analyzeColumns();
    bool checkSheet();
    bool importSheet();
    void fillColumnBoxes(int ACol);
    void showSheetHelp(QWidget* Over, const QString& Title, const QString& Text);
    void hideSheetHelp();
    void buildGridMenu();
    void sgDataDrawCell(QPainter& Canvas, int ACol, int ARow, const QRect& Rect, int State);
    void sgDataMouseUp(Qt::MouseButton Button, const QPoint& p);
    bool sgDataMouseWheel(bool Down, Qt::KeyboardModifiers Shift);
    KvdCSVImpSheet::TPorts ports();
    bool eventFilter(QObject* o, QEvent* e) override;
    void changeEvent(QEvent* e) override;

    TSQLite3Database* sql = nullptr;
    TCSVTableRec fData;
    TStringList fTables;
    QString fReplaceTable;
    QString fNullText;   // non-empty for results
    QString fSuggestion;
    KvdCSVImpSheet::TImportResult fImport;
    bool fEditMode = false;
    bool fLoaded = false;
    bool fSortNumeric = false;
    int fAutoNumStart = -1;
};

extern QPointer<TfrmKvdCSVImp> frmKvdCSVImp;
