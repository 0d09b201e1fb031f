#pragma once
// The column picker of the index, key and foreign-key designers: the column grid and the side
// panel for its current row. Sorted pickers edit use, collation and order of each column;
// reference pickers edit use and the referenced parent column.
#include <QWidget>
#include <functional>
#include "TStringGrid.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QToolButton;
class TPanel;
class TStringGridView;
class TStringList;

class TKvdColPicker : public QWidget {
    Q_OBJECT
public:
    enum TKind { ckSorted, ckReferences };
    // Active is the dialog's flag: the picker's events act only while it is set.
    TKvdColPicker(TKind Kind, bool& Active, QWidget* parent = nullptr);
    ~TKvdColPicker() override;

    TKind Kind() const { return FKind; }
    TStringGrid Grid;
    TStringGridView* sgIdxCols;
    TPanel* shCol;
    QLabel* lblColName;
    QCheckBox* rgIdxIncl;
    // sorted pickers
    QToolButton* btnIdxAsc = nullptr;
    QToolButton* btnIdxDesc = nullptr;
    QButtonGroup* grpOrder = nullptr;
    QComboBox* cbCollate = nullptr;
    // reference pickers
    QComboBox* cbParentKey = nullptr;

    // Rebuilds the dialog's preview.
    std::function<void()> OnPreview;

    // The current grid row, 0 when there is none.
    int CurRow() const;
    // Makes Row current (when it is a data row) and shows it in the side panel.
    void SelectRow(int Row);
    // Fits the column widths to the cells.
    void FitCols();

    // Shows Text in an editable box.
    static void ShowText(QComboBox* Box, const QString& Text);

    static int UsedColor(TKind Kind);
    static int UnusedColor(TKind Kind);

private:
    void ShowRow();
    void OrderClick();
    void CollateChange(const QString& Text);
    void InclClick(bool Checked);
    void ParentKeyChange(const QString& Text);
    void RowMoved(int From, int To);
    bool IsDataRow(int Row) const;
    int StatusCol() const;
    TKind FKind;
    bool& fActive;
};
