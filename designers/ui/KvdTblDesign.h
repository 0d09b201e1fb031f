#pragma once
// The table designer: a modal dialog over the designer's own copy of a table layout, shown as a
// transposed grid with a column editor, table options and a live preview of the script. Its
// static converters serve the other windows without showing it.
#include "KvdTableLayout.h"
#include "KvdTblDesignLayout.h"
#include "StdForm.h"
#include "TImageList.h"
#include "TStringGrid.h"

#include <QPointer>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QToolButton;
class QWidget;
class TMenuItem;
class TPanel;
class TSynEdit;
class TStringGridView;

class TfrmKvdTblDesign : public TKForm {
    Q_OBJECT
public:
    explicit TfrmKvdTblDesign(QWidget* parent = nullptr);
    ~TfrmKvdTblDesign() override;

    // ---- converters (no window shown) ----
    static void clrTableLayout(TTableLayout& tbl);
    static void clrFieldLayout(TFieldLayout& col);
    static void addCol(TTableLayout& tbl, TFieldLayout& col, int atIdx);
    int findColumn(const QString& name) const;

    static bool convDBTableToLayout(TSQLite3Database* dbLink, const QString& dbName, const QString& dbTableName,
                                    TTableLayout& tblLayout);
    static bool parseTable(const QString& sTableCreateCSV, TStringList& slTableColSpec, TTableLayout& t);
    static qintptr splitTableCols(const QString& tblColDefs, TStringList& colResults);
    static qintptr splitTableColDefs(const QString& tblColDefs, TStringList& colResults);

    // Names are cleaned as with a connection once the global designer has held one.
    static QString convTableLayoutToSQL(TTableLayout& tbl);
    static QString convTableAlteredCols(TTableLayout& tbl);
    static int checkPKeyKind(TTableLayout& tbl);
    static bool checkTableDependantsDiffer(TTableLayout& tbl);
    static bool convTableDependants(TTableLayout& tbl);

    // ---- the dialog ----
    // A new table (or one started from fromTable of schema fromDB) designed and written as its script.
    bool GetDesignerSQL(TSQLite3Database* dbLink, QString& newName, QString& sql, QString& colLinkList,
                        const QString& fromTable, bool allowOtherTmpl, const QString& fromDB);
    bool GetAlteredSQL(TSQLite3Database* dbLink, QString& newName, QString& sql, QString& colLinkList,
                       const QString& fromTable, const QString& fromDB);
    // tbl shown and handed back edited; False (tbl as it was) on Cancel or for a refused table.
    bool GetDesignerTableLayout(TTableLayout& tbl, TSQLite3Database* dbLink, bool allowOtherTmpl);
    // Whether the last GetDesignerTableLayout was given a connection.
    bool HadConnection() const { return fHadSQL; }

    // The designer's current layout (curTbl), which findColumn reads.
    TTableLayout FCurLayout;

    // ---- controls: table options ----
    QWidget* pnlTop = nullptr;
    QLabel* lblTableName = nullptr;
    QLineEdit* edtTableName = nullptr;
    QCheckBox* cbTableCreateDropped = nullptr;
    QCheckBox* cbTableCreateIfNotExist = nullptr;
    QCheckBox* cbTableCreateAsTemp = nullptr;
    QCheckBox* cbIsVirtual = nullptr;
    QComboBox* cbVirtualType = nullptr;
    QCheckBox* cbTableWithoutRowID = nullptr;
    QLabel* lblTemplate = nullptr;
    QComboBox* cbTemplate = nullptr;
    QPushButton* btnTemplate = nullptr;
    QLabel* imgTableHelp = nullptr;
    QLabel* imgVirtualHelp = nullptr;

    // ---- controls: column editor ----
    QLineEdit* edtColName = nullptr;
    QLabel* lblColDuplicate = nullptr;
    QLabel* lblColumn = nullptr;
    QComboBox* cbType = nullptr;
    QComboBox* cbFieldSpec = nullptr;
    QComboBox* cbCollation = nullptr;
    QComboBox* cbDefault = nullptr;
    QComboBox* cbCheck = nullptr;
    QLineEdit* edtColComment = nullptr;
    QCheckBox* cbAllowNull = nullptr;
    QCheckBox* cbUnique = nullptr;
    QCheckBox* cbPrimaryKey = nullptr;
    QCheckBox* cbPKAutoIncrement = nullptr;
    QCheckBox* cbPKAscending = nullptr;
    QComboBox* cbConflictClause = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* lblColForeignKey = nullptr;
    QToolButton* btnFKeyCol = nullptr;
    QLabel* imgColumnHelp = nullptr;
    QLabel* lblDependantsWarn = nullptr;
    QLabel* lblDependantsList = nullptr;  // the dependants the warning is about, one a line

    // ---- controls: toolbar ----
    // Every button's "Tag" property: the key kind of the add buttons, and for the Edit and Remove
    // buttons the index of the item the grid's row selection chose (-1 none).
    QWidget* tbDesign = nullptr;
    QToolButton* btnTBColAdd = nullptr;
    QToolButton* btnTBColDup = nullptr;
    QToolButton* btnTBColDel = nullptr;
    QToolButton* btnTBPKAdd = nullptr;
    QToolButton* btnTBUKAdd = nullptr;
    QToolButton* btnTBFKAdd = nullptr;
    QToolButton* btnTBCCAdd = nullptr;
    QToolButton* btnTBConstraintEdit = nullptr;
    QToolButton* btnTBConstraintDel = nullptr;
    QToolButton* btnTBIndexAdd = nullptr;
    QToolButton* btnTBIndexEdit = nullptr;
    QToolButton* btnTBIndexRemove = nullptr;
    QToolButton* btnTBTrigAdd = nullptr;
    QToolButton* btnTBTrigEdit = nullptr;
    QToolButton* btnTBTrigRemove = nullptr;
    QToolButton* btnTBHelp = nullptr;

    // ---- controls: grid, preview, buttons ----
    TStringGridView* sgTable = nullptr;
    TSynEdit* memSQL = nullptr;
    QLabel* Label11 = nullptr;
    QPushButton* btnDocs2 = nullptr;
    QPushButton* btnAccept = nullptr;
    QPushButton* btnCancel = nullptr;

    // ---- controls: help panel ----
    TPanel* pnlHelp = nullptr;
    QLabel* lblHelpHeader = nullptr;
    QLabel* lblHelpText = nullptr;
    QLabel* imgLegend = nullptr;

    // ---- pop-up menu (items made by the actions) ----
    TMenuItem* puDesign = nullptr;
    TMenuItem* mnuColAdd1 = nullptr;
    TMenuItem* mnuColInsert1 = nullptr;
    TMenuItem* mnuColDuplicate1 = nullptr;
    TMenuItem* mnuColumns = nullptr;
    TMenuItem* mnuConstraints = nullptr;
    TMenuItem* mnuIndices = nullptr;
    TMenuItem* mnuTriggers = nullptr;
    TMenuItem* mnuTableSet = nullptr;
    TMenuItem* mnuTableSetTemplate1 = nullptr;
    TMenuItem* mnuTableSetCopySQL1 = nullptr;
    TMenuItem* mnuTableSetTestCreate1 = nullptr;
    TMenuItem* mnuTableSetDocs1 = nullptr;
    TImageList ilDesign;

    TStringGrid& Grid() { return FGrid; }

    // ---- actions (KvdTblDesignActions.cpp) ----
    // Makes the fixed pop-up items and ties the toolbar, menu, help and foreign-key controls to
    // their handlers; run once by the constructor.
    void buildActions();
    // Refills the pop-up menu's column, constraint, index, trigger and template items.
    void buildPopupMenus();
    void btnColAddClick(QObject* Sender);
    void btnColDuplicateClick();
    void btnColRemoveClick();
    void btnTBPKAddClick(QObject* Sender);
    void btnTBConstraintEditClick();
    void btnTBConstraintDelClick();
    void btnIndexAddClick();
    void btnTBIndexEditClick();
    void btnIndexRemove2Click();
    void btnIndTriggerAddClick(QObject* Sender);
    void btnTBTrigEditClick();
    void btnTBTrigRemoveClick();
    void lblTableSQLHelpClick();
    void lblColForeignKeyClick();
    void btnTemplateClick();
    void mnuTableSetCopySQL1Click();
    void mnuTableSetTestCreate1Click();
    void lblDependantsWarnClick();
    void mnuColFuncItem1Click(QObject* Sender);
    void mnuColFuncAdd1Click(QObject* Sender);
    void mnuConstItem1Click(QObject* Sender);
    void mnuIndicesItem1Click(QObject* Sender);
    void mnuTriggersItemClick(QObject* Sender);
    void mnuTableSetTemplateItem1Click(QObject* Sender);
    void removeIndex(int i, bool ask);
    void removeConstraint(int i, bool ask);
    void removeTrigger(int i, bool ask);
    // align 0: left edge at x; 1: centred on x; 2: right edge at x.
    void showHelp(int x, int y, const QString& text, const QString& header, int align);
    void hideHelp();

    // ---- the dialog's routines (KvdTblDesignForm.cpp) ----
    void layoutToGrid(TTableLayout& layout);
    void showColumn(int a);
    void updateWarnings();
    void refreshSQL();
    void sizeGrid();
    // Makes grid cell (ACol, ARow) current as a click would (selection events included).
    void selectGridCell(int ACol, int ARow);

    // ---- event handlers (KvdTblDesignForm.cpp) ----
    void btnAcceptClick();
    void btnCancelClick();
    void edtTableNameChange();
    void edtTableNameDblClick();
    void cbTableCreateAsTempClick();
    void cbCheckChange(QObject* Sender);
    void cbAllowNullClick(QObject* Sender);
    void sgTableSelectCell(int ACol, int ARow, bool& CanSelect);
    void sgTableSetEditText(int ACol, int ARow, const QString& Value);
    void sgTableGetEditText(int ACol, int ARow, QString& Value);
    void sgTableColumnMoved(int FromIndex, int ToIndex);
    void sgTableFixedCellClick(int ACol, int ARow);
    void memSQLClick();

    // ---- drawing (KvdTblDesignDraw.cpp) ----
    void sgTableDrawCell(QPainter& Canvas, int ACol, int ARow, const QRect& Rect, int State);
    // The cell's style as the grid's state has it now.
    TTblCellStyle cellStyleAt(int ACol, int ARow, int State) const;
    // gdSelected, gdFocused and gdFixed as they apply to a cell now.
    int gridDrawState(int ACol, int ARow) const;

    // ---- state ----
    TTableLayout& curTbl = FCurLayout;
    TSQLite3Database* fSQL = nullptr;
    bool fHadSQL = false;
    qintptr fSelCol = -1;
    qintptr fOldGridCol = 1;
    qintptr fOldGridRow = 1;
    QString fEditedTable;
    // a design based on a table: the table its copied indexes and triggers stand on
    QString fDesignBase;
    // the columns of the table as read, and the schema check's last answer with its question
    QStringList fReadColumns;
    QString fSchemaCheckKey;
    QList<KvdTblDesignLayout::TDependantIssue> fSchemaIssues;
    QList<KvdTblDesignLayout::TDependantIssue> dependantIssues();
    // curTbl as the test and Accept use it: the copied dependants on the name in the box
    TTableLayout designForName() const;
    // Accept's last check: false when the user keeps a DROP of an existing table from running
    bool dropAllowed();
    bool fEditActive = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void FormCreate();
    void buildTableOptions();
    void buildColumnEditor();
    void buildToolbar();
    void buildGrid();
    void buildPreview();
    void buildHelpPanel();
    void installDrawing();
    void fillTemplates();
    void selectWholeColumn(int gridCol);
    void selectWholeRow(int gridRow);
    void setTableNameBox(const TTableNameCheck& c);
    // The selected column's name and type as both editors set them.
    void setColumnName(const QString& name);
    void setColumnType(const TTypeSpec& ts);
    int runDesigner();

    bool inSelection(int ACol, int ARow) const;

    TStringGrid FGrid{2, TblGridRow::FirstItem, 1, 1};
    // The grid's selection (drawn darkened), in grid cells; a whole column or a whole row.
    int fSelLeft = -1, fSelTop = -1, fSelRight = -1, fSelBottom = -1;
    // The last call found a table the reader refuses.
    bool fRefused = false;
};

extern QPointer<TfrmKvdTblDesign> frmKvdTblDesign;
