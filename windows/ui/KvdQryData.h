#pragma once
// The query pop-outs: detached windows with one SQL text and its results, and the SQL editor
// helpers they share with the database window's editors.
#include "StdForm.h"
#include "TStringGrid.h"

#include <QFont>
#include <QList>

class QLabel;
class QPainter;
class QPushButton;
class TPanel;
class TSQLite3Database;
class TStringGridView;
class TStringList;
class TSynEdit;

class TfrmKvdQryData : public TKForm {
    Q_OBJECT
public:
    explicit TfrmKvdQryData(QWidget* parent = nullptr);
    ~TfrmKvdQryData() override;

    // The database the window was opened for; never owned. Nil once that connection is gone.
    TSQLite3Database* sql = nullptr;

    int IndexInList() const;
    // Takes the window out of QueryPopOuts; frees it unless KeepObject.
    void RemoveFromList(bool KeepObject);
    void SetStatus(const QString& Text);
    void RunQueryDelayed();
    // Fills the grid from result CSV lines (header first) and sizes its columns.
    void ShowRows(const TStringList& Rows, bool IgnoreHeader);
    // The result's own lines, as they were filled.
    void ResultLines(TStringList& Lines) const;
    bool Running() const { return fRunning; }

    void btnQryClick();
    void btnCopyCSVClick();
    void btnCopyExcelClick();
    void btnCopyXMLClick(int Tag);
    void btnSaveCSVClick();
    void btnSaveXMLClick(int Tag);

    TPanel* pnlTop;
    TSynEdit* memQry;
    QPushButton* btnQry;
    QLabel* lblStatusCaption;
    QLabel* lblStatus;
    TStringGrid* sgResults;
    TStringGridView* sgResultsView;
    TPanel* pnlBottom;
    QPushButton* btnCopyCSV;
    QPushButton* btnCopyXML;
    QPushButton* btnCopyJSON;
    QPushButton* btnCopyExcel;
    QPushButton* btnSaveCSV;
    QPushButton* btnSaveXML;
    QPushButton* btnSaveJSON;

protected:
    void KeyUp(int& Key, Qt::KeyboardModifiers Shift) override;

private:
    void FormCreate();
    void FormClose();
    void memQryKeyUp(int Key, Qt::KeyboardModifiers Shift);
    void sgResultsDrawCell(QPainter& Canvas, int ACol, int ARow, const QRect& Rect, int State);
    void sgResultsSelectCell(int ACol, int ARow);
    bool sgResultsMouseWheel(bool Down, Qt::KeyboardModifiers Shift);
    void copyResult(const QString& Separator);
    void saveLines(const TStringList& Lines, const QString& Exts, const QString& Names, const QString& Ext);

    TStringGrid fGrid;
    int fOldGridRow = 1;
    int fResultRows = 0, fResultCols = 0;
    bool fRunning = false;
};

// The open pop-outs in opening order.
QList<TfrmKvdQryData*>& QueryPopOuts();
// Opens a pop-out (the checks of ShowQueryPopOut are made by its caller).
TfrmKvdQryData* OpenQueryPopOut(int Left, int Top, TSQLite3Database* DB, const QString& SQL, const TStringList* Rows,
                                bool ShowHints);
void HideQueryPopOuts();
void ShowQueryPopOuts();
// Frees every pop-out in list order, then empties the list.
void CloseQueryPopOuts();
// DB is about to be freed or to open another file: its pop-outs keep their rows but no longer query.
void ForgetQueryPopOutsDB(TSQLite3Database* DB);

// The results grids' header cell: gradient band, bold centred text.
void DrawResultsHeader(QPainter& Canvas, const QRect& Rect, QFont Font, const QString& Text, int FontColor);
// The results grids' row selection (always one whole row) and wheel steps.
void SelectResultsRow(TStringGridView* View, int& OldRow, int ARow);
bool ScrollResultsRows(TStringGridView* View, bool Down, Qt::KeyboardModifiers Shift);

// Adds or removes "--" line comments (or a "/*" ... "*/" block) on the editor's selection, or
// on the caret's line when nothing is selected.
void ToggleSQLComment(TSynEdit* Editor, bool BlockStyle, bool Add);
