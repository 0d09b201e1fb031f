#pragma once
// The query designer: a single-table SELECT built from the table's columns, with a sample of
// its first rows.
#include "KvdQryLayout.h"
#include "TForm.h"
#include "TStringGrid.h"
#include "TStringList.h"
#include <QListWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TSQLite3Database;
class TStringGridView;
class TSynEdit;

// The column list: a drag of its selection carries column names to the grids.
class TQryFieldList : public QListWidget {
public:
    using QListWidget::QListWidget;
    std::function<void()> OnStartDrag;
    std::function<void()> OnEndDrag;
protected:
    void startDrag(Qt::DropActions supported) override;
};

class TfrmKvdQryDesign : public TForm {
    Q_OBJECT
public:
    explicit TfrmKvdQryDesign(QWidget* parent = nullptr);
    ~TfrmKvdQryDesign() override;

    // Designs a query over TableName of DB, modally.
    void designQuery(TSQLite3Database* DB, const QString& TableName);

    TQryFieldList* clbQBFields = nullptr;
    QLabel* lblQBTable = nullptr;
    TStringGrid sgQBSelect{2, 3, 1, 1};
    TStringGrid sgQBFilter{5, 2, 0, 1};
    TStringGrid sgQBSample{5, 2, 0, 1};
    TStringGridView* sgQBSelectView = nullptr;
    TStringGridView* sgQBFilterView = nullptr;
    TStringGridView* sgQBSampleView = nullptr;
    QPushButton* btnQBAddCols = nullptr;
    QPushButton* btnQBDelCol = nullptr;
    QPushButton* btnQBAddFilter = nullptr;
    QPushButton* btnQBDelFilter = nullptr;
    QCheckBox* cbQBGroup = nullptr;
    QComboBox* cbxQBGroup = nullptr;
    QCheckBox* cbQBSort[3] = {};
    QComboBox* cbxQBSort[3] = {};
    QCheckBox* cbQBAscending[3] = {};
    QCheckBox* cbQBLimit = nullptr;
    QComboBox* cbxQBLimit = nullptr;
    TSynEdit* memQBQry = nullptr;
    QPushButton* btnQBNewCols = nullptr;
    QPushButton* btnQBNewFilter = nullptr;
    QPushButton* btnQBNewQuery = nullptr;
    QPushButton* btnQBRemake = nullptr;
    QPushButton* btnQBCopy = nullptr;
    QPushButton* btnQBPopOut = nullptr;
    QPushButton* btnQBRefresh = nullptr;
    // The pop-up editors of a result column and of a condition.
    QFrame* pnlColEdit = nullptr;
    QLabel* lblColEdit = nullptr;
    QLineEdit* edtColHeading = nullptr;
    QComboBox* cbxColFunction = nullptr;
    QFrame* pnlFilterEdit = nullptr;
    QLabel* lblFilterEdit = nullptr;
    QComboBox* cbxFilterComparison = nullptr;
    QLineEdit* edtFilterValue = nullptr;

    // The floating help: 0 column list, 1 result columns, 2 filters.
    QLabel* imgHelp[3] = {};
    QFrame* pnlHelp = nullptr;
    QLabel* lblHelpTitle = nullptr;
    QLabel* lblHelpText = nullptr;

    void SetPanelDimensions();
    void showHelp(int Which);
    void hideHelp();
    void buildQuery();
    void resetLayout();
    void refreshSample();
    void requestSample(int DelayMs);
    void fieldListButton(int Tag);
    void addColumns();
    void addFilters();
    void removeColumn();
    void removeFilter();
    void newColumnLayout();
    void newFilterSelection();
    void copyQuery();
    void popOut();
    // A click on a filter cell; a right click on a result column.
    void filterCellClick(int Col, int Row);
    void selectColumnEdit(int Col, const QPoint& At);
    void acceptColEdit();
    void acceptFilterEdit();

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QStringList selectedNames() const;
    void gridsChanged(TStringGridView* View);
    void closeEditors();

    QString selTable;
    TSQLite3Database* sql = nullptr;
    int fDragItemSect = 0;
    int fDragItemType = 0;
    TStringList fDragItemList;
    bool fQuerying = false;
    bool fActive = false;
    bool fBuilding = false;
    int fEditCol = -1;
    int fEditRow = -1;
    class QWidget* pnlInner = nullptr;
};
