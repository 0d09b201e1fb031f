/*
 * Turns delimited text into an editable sheet and imports that sheet into a SQLite table, all
 * within one modal window. EditCSVList parses the text, stores the settings of the call and blocks
 * in ShowModal, while resetSheet loads the grid, analyses the columns and selects the first cell.
 * The boxes above the sheet write into the header rows of the current column, and checkSheet then
 * decides whether Accept is enabled. importSheet hands the edited grid to the KvdCSVImpSheet
 * rules, and mrYes carries success back to EditCSVList. fCol, FRow and fEditMode are the shared
 * state that ties selection, boxes and grid together.
 */
#include "KvdCSVImp.h"

#include "Graphics.h"
#include "KMessg.h"
#include "KvdImportParts.h"
#include "KProgress.h"
#include "KvdResultsCells.h"
#include "StdSQLite3.h"
#include "StdTools.h"
#include "StdToolsText.h"
#include "TMenuItem.h"
#include "TStringGridView.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <sqlite3.h>

// QPointer clears itself when the form is destroyed, so this global can be tested for null and
// does not dangle.
QPointer<TfrmKvdCSVImp> frmKvdCSVImp;

using namespace KvdCSVImpSheet;

namespace {
// The string is built on the first call and kept for the life of the program, so the returned
// reference stays valid.
const QString& flagLegend()
{
    static const QString s = QStringLiteral("Analysis flags \"_I_U_S_E_\":\r\n  I - Integer-Iterated\r\n  U - Unique\r\n"
                                            "  S - Single-Value\r\n  E - Empty");
    return s;
}
}  // namespace

// Builds the controls, the view and the connections; data arrives later through EditCSVList. The
// grid is allocated without a parent, so the destructor has to free it, while the widgets belong
// to Qt's parent chain.
TfrmKvdCSVImp::TfrmKvdCSVImp(QWidget* parent) : TKForm(parent), sgData(new TStringGrid(3, 6, 0, 5))
{
    setObjectName(QStringLiteral("frmKvdCSVImp"));
    SetCaption(QStringLiteral("Table Data  -  Edit & Import"));
    setMinimumSize(900, 400);
    resize(1000, 600);
    setProperty("ShowHint", true);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("New Table Name:"), this), 0, 0);
    edtTableName = new QLineEdit(this);
    edtTableName->setObjectName(QStringLiteral("edtTableName"));
    edtTableName->setToolTip(QStringLiteral("Name of new Table to Create"));
    top->addWidget(edtTableName, 0, 1);
    imgHelpTable = KvdImportParts::HelpImage(this, "imgHelpTable");
    top->addWidget(imgHelpTable, 0, 2);
    lblTableNameError = new QLabel(this);
    lblTableNameError->setObjectName(QStringLiteral("lblTableNameError"));
    KvdImportParts::ColourWarning(lblTableNameError);
    lblTableNameError->setCursor(Qt::PointingHandCursor);
    top->addWidget(lblTableNameError, 0, 3, 1, 3);
    btnResetData = new QPushButton(QStringLiteral("Reset"), this);
    btnResetData->setObjectName(QStringLiteral("btnResetData"));
    top->addWidget(btnResetData, 0, 6);

    top->addWidget(new QLabel(QStringLiteral("Column:"), this), 1, 0);
    lblColumn = new QLabel(this);
    lblColumn->setObjectName(QStringLiteral("lblColumn"));
    top->addWidget(lblColumn, 1, 1);
    imgHelpConstraints = KvdImportParts::HelpImage(this, "imgHelpConstraints");
    top->addWidget(imgHelpConstraints, 1, 2);
    top->addWidget(new QLabel(QStringLiteral("Column Name:"), this), 1, 3);
    edtColName = new QLineEdit(this);
    edtColName->setObjectName(QStringLiteral("edtColName"));
    top->addWidget(edtColName, 1, 4);
    top->addWidget(new QLabel(QStringLiteral("Column Values kind:"), this), 1, 5);
    lblColProps = new QLabel(this);
    lblColProps->setObjectName(QStringLiteral("lblColProps"));
    top->addWidget(lblColProps, 2, 5, 2, 1, Qt::AlignTop);

    top->addWidget(new QLabel(QStringLiteral("Column Type:"), this), 2, 0);
    cbType = new QComboBox(this);
    cbType->setObjectName(QStringLiteral("cbType"));
    // These texts are what row 2 of the sheet stores: fillColumnBoxes finds the entry by its text
    // and cbTypeClick writes the text back. The comparisons that set fSortNumeric depend on the
    // same spelling.
    cbType->addItems({QStringLiteral("INTEGER"), QStringLiteral("REAL"), QStringLiteral("NUMERIC"), QStringLiteral("TEXT"),
                      QStringLiteral("BLOB")});
    top->addWidget(cbType, 2, 1);
    btnRefreshConstraints = new QPushButton(QStringLiteral("Re-Analyze"), this);
    btnRefreshConstraints->setObjectName(QStringLiteral("btnRefreshConstraints"));
    btnRefreshConstraints->setToolTip(QStringLiteral("Re-Analyze data and column constraints"));
    top->addWidget(btnRefreshConstraints, 2, 6);
    top->addWidget(new QLabel(QStringLiteral("Column Constraint:"), this), 2, 3);
    cbConstraint = new QComboBox(this);
    cbConstraint->setObjectName(QStringLiteral("cbConstraint"));
    top->addWidget(cbConstraint, 2, 4);

    imgHelpSheet = KvdImportParts::HelpImage(this, "imgHelpSheet");
    top->addWidget(imgHelpSheet, 3, 2);
    lblError = new QLabel(this);
    lblError->setObjectName(QStringLiteral("lblError"));
    lblError->setWordWrap(true);
    KvdImportParts::ColourWarning(lblError);
    top->addWidget(lblError, 3, 3, 1, 2);
    imgHelpImport = KvdImportParts::HelpImage(this, "imgHelpImport");
    btnAccept = new QPushButton(QStringLiteral("  Accept and Import"), this);
    btnAccept->setObjectName(QStringLiteral("btnAccept"));
    btnCancel = new QPushButton(QStringLiteral("  Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(imgHelpImport);
    buttons->addWidget(btnAccept);
    buttons->addWidget(btnCancel);
    top->addLayout(buttons, 3, 6);
    top->setColumnStretch(1, 1);
    top->setColumnStretch(4, 1);
    top->setColumnStretch(5, 1);

    sgDataView = new TStringGridView(sgData, this);
    sgDataView->setObjectName(QStringLiteral("sgData"));
    sgDataView->SetEditing(true);
    // Header rows are closed to editing in the cell. Name, type and constraint change through the
    // boxes instead, whose handlers run checkSheet after each write.
    sgDataView->OnCanEditCell = [](int, int ARow) { return ARow >= HeadCount; };
    sgDataView->SetColumnMoving(true);
    sgDataView->verticalHeader()->setMinimumSectionSize(8);
    sgDataView->OnDrawCell = [this](QPainter& C, int ACol, int ARow, const QRect& R, TGridDrawState S) {
        sgDataDrawCell(C, ACol, ARow, R, S);
    };
    sgDataView->OnSelectCell = [this](int ACol, int ARow) { sgDataSelectCell(ACol, ARow); };
    sgDataView->OnMouseUp = [this](Qt::MouseButton B, Qt::KeyboardModifiers, const QPoint& p) { sgDataMouseUp(B, p); };
    sgDataView->OnMouseWheel = [this](bool Down, Qt::KeyboardModifiers Shift, const QPoint&) {
        return sgDataMouseWheel(Down, Shift);
    };

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(sgDataView, 1);

    // The panel has to exist before the event filter is installed, because an Enter or Leave event
    // on one of these widgets shows or hides it.
    pnlHelp = KvdImportParts::HelpPanel(this, lblHelpHeader, lblHelp);
    for (QWidget* w : std::initializer_list<QWidget*>{imgHelpTable, imgHelpConstraints, imgHelpSheet, imgHelpImport,
                                                      btnAccept, lblError, lblTableNameError})
        w->installEventFilter(this);

    puGrid = new TMenuItem(this);
    buildGridMenu();

    // The choice of signal matters. textChanged also fires for setText, so a name set by
    // resetSheet or by the suggested fix is validated too. textEdited and activated fire for user
    // input, so filling the boxes from a column does not write back into the sheet.
    connect(edtTableName, &QLineEdit::textChanged, this, [this] { edtTableNameChange(); });
    connect(edtColName, &QLineEdit::textEdited, this, [this] { edtColNameChange(); });
    connect(cbType, &QComboBox::activated, this, [this] { cbTypeClick(); });
    connect(cbConstraint, &QComboBox::activated, this, [this] { cbConstraintClick(); });
    connect(btnAccept, &QPushButton::clicked, this, [this] { btnAcceptClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnResetData, &QPushButton::clicked, this, [this] { btnResetDataClick(); });
    connect(btnRefreshConstraints, &QPushButton::clicked, this, [this] { btnRefreshConstraintsClick(); });
    // No sheet is loaded yet; checkSheet enables the button once it finds no problem.
    btnAccept->setEnabled(false);
}

TfrmKvdCSVImp::~TfrmKvdCSVImp()
{
    // The view is a child widget and is destroyed after this body, by the QWidget base class.
    // Detaching the grid first keeps the view from holding a pointer to freed memory in between.
    sgDataView->SetGrid(nullptr);
    delete sgData;
}

// Runs one import session and returns when the window is closed. A closed database, empty text or
// failed parse returns false before the window opens. The form can serve several calls, so what
// the previous one left behind is reset here.
bool TfrmKvdCSVImp::EditCSVList(TSQLite3Database* db, QString& csvData, QString& vTableName, QString& e,
                                const QString& sReplaceTable, bool FromResults)
{
    e.clear();
    ClearCSVTable(fData);
    TStringList names;
    if (!db || !db->IsOpen() || db->EnumTableNames(names) < 0) {
        e = QStringLiteral("Database Connector failure.");
        return false;
    }
    if (csvData.isEmpty()) {
        e = QStringLiteral("Import Datalist is Empty.");
        return false;
    }
    fNullText = FromResults ? QString::fromUtf8(ResultNullText) : QString();
    // An empty fNullText stands for ordinary text, so results need some non-empty value here.
    if (FromResults && fNullText.isEmpty()) fNullText = QStringLiteral("NULL");
    // asked before the sheet is filled: the window has no quote box
    const auto askQuotes = [](const QString& Msg) {
        return AskYesNo(QStringLiteral("Quoted Values"), Msg, 30, QStringLiteral("Yes"), QStringLiteral("No"));
    };
    if (!ParseSheetText(csvData, fData, e, fNullText, askQuotes)) return false;
    // The connection is borrowed while the modal window runs and dropped right after it, which is
    // why checkSheet and importSheet test sql for null.
    sql = db;
    fTables.Clear();
    // Stored in upper case because SQLite table names ignore case: Orders and ORDERS name the same
    // table.
    for (int i = 0; i < names.Count(); ++i) fTables.Add(names[i].toUpper());
    fTableName = vTableName;
    fReplaceTable = sReplaceTable;
    fLastError.clear();
    fImport = TImportResult();
    fValidData = false;
    // Marks the first load of this call. resetSheet tests it to show the reader's warnings, so a
    // later click on Reset does not repeat them.
    fLoaded = false;
    fEditMode = false;
    fCol = FRow = -1;
    btnAccept->setEnabled(false);
    // Shrinks the grid to the header and one empty row, so that data of the previous import is
    // gone before resetSheet fills it.
    sgData->SetRowCount(HeadCount + 1);
    for (int r = 0; r < sgData->RowCount(); ++r) sgData->SetRowList(r, QStringList());
    pnlHelp->hide();   // a panel left from the last import would show its names
    // An mrYes left from an earlier run must not count as the result of this one.
    SetModalResult(mrNone);
    // Handed over before ShowModal, which does not return until the window closes; placed after
    // it, the load would come too late.
    PulseCall(200, 1, TObjProcedure(this, [this] { resetSheet(); }));
    const int result = ShowModal();
    sql = nullptr;
    // btnAcceptClick sets mrYes after a successful import. Any other result counts as an abort and
    // leaves vTableName as it was.
    if (result == mrYes) {
        e.clear();
        vTableName = fTableName;
        return true;
    }
    e = QStringLiteral("User aborted Importing");
    return false;
}

// Brings the sheet back to the parsed data in fData, both for the first display and for the Reset
// button. The order matters: the grid is loaded before the analysis, and the analysis is done
// before a column is selected, because selecting copies the flags of row 4 into the boxes.
void TfrmKvdCSVImp::resetSheet()
{
    fEditMode = false;
    edtTableName->setText(fTableName);
    loadSheet();
    // what the reader took as it stands but may be a fault of the text: said once, on loading
    if (!fLoaded && fValidData && !fData.Cfg.Warnings.isEmpty()) ShowNote(ReadWarnings(fData), QStringLiteral("Please Note:"));
    analyzeColumns();
    // Forgetting the current cell makes the next sgDataSelectCell count as a change. With the old
    // fCol it could skip the refill, and the boxes would show values from before the reset.
    fCol = FRow = -1;
    if (sgData->ColCount() > 1) sgDataSelectCell(1, HeadCount);
    sgDataSelectCell(0, HeadCount);
    sgDataView->setCurrentIndex(sgDataView->model()->index(0, 0));
    // Called directly because setText emits textChanged only if the text differs, and a check
    // triggered that way at the top ran before the sheet was loaded.
    edtTableNameChange();
    fEditMode = true;
    fLoaded = true;
}

void TfrmKvdCSVImp::loadSheet()
{
    fValidData = LoadSheet(*sgData, fData);
}

// Recomputes the analysis from the current cells. The rules function shares its name with this
// method, so the namespace qualifier is needed: unqualified, the name would find the member, which
// takes no arguments.
void TfrmKvdCSVImp::analyzeColumns()
{
    if (!fValidData) {
        KvdCSVImpSheet::analyzeColumns(*sgData, fNullText);
        return;
    }
    // the sheet hidden while the progress window shows the columns one by one
    const bool hidden = sgDataView->isHidden();
    sgDataView->hide();
    QPointer<TKProgress> prg =
        ShowProgress(QStringLiteral("Reading Column Constraints..."), true, false, true, false, 0x00458898, 0x00224450);
    if (prg) prg->SetfontColor(0x00E0F4F8);
    TPorts p;
    // A Done of 3 with a Total of 12 moves the bar to 0.25; a Total of zero counts as complete,
    // which avoids dividing by zero. prg is tested on each use because the QPointer becomes null
    // if the progress window is destroyed.
    p.Progress = [&prg](qint64 Done, qint64 Total, const QString& Line) {
        if (prg) prg->advance(-1, Total > 0 ? double(Done) / double(Total) : 1, Line);
        return true;
    };
    KvdCSVImpSheet::analyzeColumns(*sgData, fNullText, p);
    if (!hidden) sgDataView->show();
    if (prg) prg->endProgress();
}

// Gate for the import. The table name is checked first, then the number of columns, then the
// column names; once a message is set, the later checks are skipped. Accept is enabled exactly
// when no message is left.
bool TfrmKvdCSVImp::checkSheet()
{
    QString msg;
    // Passing -1 to sqlite3_limit reads the connection's column limit and leaves it unchanged.
    // This needs an open handle, hence the test before it.
    if (!fValidData || !lblTableNameError->text().isEmpty()) msg = QStringLiteral("Problem with Table Name.");
    else if (sql && sql->Handle())
        msg = ColumnLimitError(sgData->ColCount(), sqlite3_limit(sql->Handle(), SQLITE_LIMIT_COLUMN, -1));
    if (msg.isEmpty()) msg = CheckColumnNames(*sgData);
    lblError->setText(msg);
    btnAccept->setEnabled(msg.isEmpty());
    return msg.isEmpty();
}

// The label has to be set before checkSheet runs, because checkSheet reads the name error back
// from the label's text. fSuggestion is kept for lblTableNameErrorClick, which puts it into the
// edit box.
void TfrmKvdCSVImp::edtTableNameChange()
{
    const QString err = TableNameError(edtTableName->text(), fTables, fReplaceTable, fSuggestion);
    lblTableNameError->setText(err);
    lblTableNameError->setToolTip(err.isEmpty() ? QString() : QStringLiteral("Click to auto-fix..."));
    checkSheet();
}

void TfrmKvdCSVImp::lblTableNameErrorClick()
{
    // Setting the text is enough: the textChanged connection validates the new name and updates
    // label and button.
    if (!lblTableNameError->text().isEmpty() && !fSuggestion.isEmpty()) edtTableName->setText(fSuggestion);
}

// Copies one column's header into the boxes: row 1 is the name, 2 the type, 3 the constraint and 4
// the analysis flags. The constraint list is rebuilt for each column because it is derived from
// those flags. An unlisted type gives index -1 and so an empty box; an empty or unlisted
// constraint falls back to entry 0.
void TfrmKvdCSVImp::fillColumnBoxes(int ACol)
{
    lblColumn->setText(sgData->Cells(ACol, 0));
    edtColName->setText(sgData->Cells(ACol, 1));
    const int t = cbType->findText(sgData->Cells(ACol, 2).trimmed());
    cbType->setCurrentIndex(t);
    cbConstraint->clear();
    cbConstraint->addItems(constraintChoices(sgData->Cells(ACol, 4)));
    const QString cons = sgData->Cells(ACol, 3).trimmed();
    const int k = cbConstraint->findText(cons);
    cbConstraint->setCurrentIndex(cons.isEmpty() || k < 0 ? 0 : k);
    lblColProps->setText(describeFlags(sgData->Cells(ACol, 4)).trimmed());
}

void TfrmKvdCSVImp::edtColNameChange()
{
    if (!fEditMode || fCol < 0) return;
    sgData->SetCells(fCol, 1, edtColName->text());
    checkSheet();
}

void TfrmKvdCSVImp::cbTypeClick()
{
    if (!fEditMode || fCol < 0) return;
    sgData->SetCells(fCol, 2, cbType->currentText());
    // Passed to SortByCol by the sort menu. INTEGER and REAL turn it on; NUMERIC, TEXT and BLOB
    // turn it off.
    fSortNumeric = cbType->currentText() == QLatin1String("INTEGER") || cbType->currentText() == QLatin1String("REAL");
    checkSheet();
}

void TfrmKvdCSVImp::cbConstraintClick()
{
    if (!fEditMode || fCol < 0) return;
    SetConstraint(*sgData, fCol, cbConstraint->currentText());
    checkSheet();
}

// Header rows and an unchanged cell are ignored. The boxes are refilled when the column changes:
// going from row 7 to row 9 within column 2 updates FRow and leaves the boxes alone. fEditMode is
// off meanwhile, so the box handlers would return without writing.
void TfrmKvdCSVImp::sgDataSelectCell(int ACol, int ARow)
{
    const bool edit = fEditMode;
    fEditMode = false;
    if (ARow >= HeadCount && ACol >= 0 && (ACol != fCol || ARow != FRow)) {
        if (ACol != fCol) {
            fillColumnBoxes(ACol);
            const QString type = sgData->Cells(ACol, 2).trimmed();
            fSortNumeric = type == QLatin1String("INTEGER") || type == QLatin1String("REAL");
        }
        fCol = ACol;
        FRow = ARow;
        checkSheet();
        // The highlight covers the whole current row and column, so cells and header are both
        // repainted, not just the newly selected cell.
        sgDataView->viewport()->update();
        sgDataView->horizontalHeader()->viewport()->update();
    }
    fEditMode = edit || fValidData;
}

// A new analysis can change the flags of the current column and with them the constraints on
// offer, so its boxes are refilled although the selection has not moved. With no column selected,
// the sheet check alone follows the analysis.
void TfrmKvdCSVImp::btnRefreshConstraintsClick()
{
    analyzeColumns();
    const int c = fCol;
    fCol = -1;
    if (c >= 0) {
        fEditMode = false;
        fillColumnBoxes(c);
        fCol = c;
        fEditMode = true;
    }
    checkSheet();
}

void TfrmKvdCSVImp::btnResetDataClick()
{
    bool cancelled = false;
    if (ConfirmYesNoCancel(QStringLiteral("WARNING: This will undo ALL changes you've made - Continue?"), cancelled) &&
        !cancelled)
        resetSheet();
}

// Supplies the dialogs that the sheet rules call back for. importSheet adds a Progress callback to
// the same set.
TPorts TfrmKvdCSVImp::ports()
{
    TPorts p;
    p.AskText = [](const QString& Caption, const QString& Prompt, const QString& Default) {
        return InputText(Caption, Prompt, Default, QString(), 20, false, nullptr);
    };
    p.Note = [](const QString& Msg, const QString& Header) { ShowNote(Msg, Header); };
    return p;
}

// Imports the grid as edited. The typed name goes into fTableName first, because EditCSVList
// returns it from there after success.
bool TfrmKvdCSVImp::importSheet()
{
    fTableName = edtTableName->text();
    if (!sql) {
        fLastError = QStringLiteral("Database Connector failure.");
        return false;
    }
    QPointer<TKProgress> prg = ShowProgress(QStringLiteral("Importing Table ") + fTableName + QStringLiteral("..."),
                                            false, false, false, false, -1, -1);
    TPorts p = ports();
    p.Progress = [&prg](qint64 Done, qint64 Total, const QString&) {
        if (prg) prg->advance(0, Total > 0 ? double(Done) / double(Total) : 1, QString());
        return true;
    };
    // Cleared so that LastCreateSQL and LastInsertSQL cannot report the statements of an earlier
    // attempt.
    fImport = TImportResult();
    const bool ok = KvdCSVImpSheet::importSheet(*sql, *sgData, fTableName, fReplaceTable, p, fImport, fNullText,
                                                fData.Cfg.RowCount == 0);
    if (prg) prg->endProgress();
    if (!ok) fLastError = fImport.LastError;
    return ok;
}

// A failed import leaves the window open, so the user can correct the sheet and try again.
void TfrmKvdCSVImp::btnAcceptClick()
{
    if (importSheet()) {
        SetModalResult(mrYes);
        Close();
        return;
    }
    ShowWarning(fLastError, QStringLiteral("Import Error"));
}

void TfrmKvdCSVImp::btnCancelClick()
{
    SetModalResult(mrCancel);
    Close();
}

void TfrmKvdCSVImp::sgDataDrawCell(QPainter& Canvas, int ACol, int ARow, const QRect& Rect, int State)
{
    KvdImportParts::TSheetCell c;
    c.Row = ARow;
    c.HeadCount = HeadCount;
    // Marks the whole row and column of the selection, not just their crossing: with fCol 2 and
    // FRow 8, column 2 of row 6 and column 5 of row 8 both count.
    c.Current = (ARow == FRow || ACol == fCol);
    c.State = State;
    c.StackedDim = true;
    c.Outline = true;
    KvdImportParts::DrawSheetCell(Canvas, Rect, sgData->Cells(ACol, ARow), c);
}

void TfrmKvdCSVImp::sgDataMouseUp(Qt::MouseButton Button, const QPoint& p)
{
    if (Button != Qt::RightButton || !fValidData) return;
    int c = -1, r = -1;
    sgDataView->MouseToCell(p, c, r);
    if (r < HeadCount || c < 0) return;
    // -1 stands for no start number. InsertColumnNew1Click passes this field on, so a start picked
    // from an earlier menu must not linger.
    fAutoNumStart = -1;
    // The menu handlers work on the current cell, so the clicked one has to become current before
    // the menu opens. The model leaves out the header: with five header rows, sheet row 7 is model
    // row 2.
    sgDataView->setCurrentIndex(sgDataView->model()->index(r - HeadCount, c));
    if (puGrid->SubMenu()) puGrid->SubMenu()->popup(sgDataView->mapToGlobal(p));
}

bool TfrmKvdCSVImp::sgDataMouseWheel(bool Down, Qt::KeyboardModifiers Shift)
{
    const int top = ResultsWheelTopRow(sgDataView->TopRow(), sgData->RowCount(), sgDataView->VisibleRowCount(), HeadCount,
                                       Down, Shift & Qt::ShiftModifier, Shift & Qt::ControlModifier);
    sgDataView->SetTopRow(top);
    return true;
}

void TfrmKvdCSVImp::showSheetHelp(QWidget* Over, const QString& Title, const QString& Text)
{
    KvdImportParts::ShowHelp(pnlHelp, lblHelpHeader, lblHelp, Over, Title, Text);
}

void TfrmKvdCSVImp::hideSheetHelp()
{
    pnlHelp->hide();
}

void TfrmKvdCSVImp::changeEvent(QEvent* e)
{
    TKForm::changeEvent(e);
    // Such events can arrive while the constructor is still running. lblError starts as null and
    // is created after lblTableNameError, so testing it covers both labels.
    if ((e->type() == QEvent::StyleChange || e->type() == QEvent::PaletteChange) && lblError) {
        KvdImportParts::ColourWarning(lblTableNameError);
        KvdImportParts::ColourWarning(lblError);
    }
}

// Shows help while the mouse is over a filtered widget and hides it on leaving. Each event is
// still passed to the base class, so handling it here does not swallow it.
bool TfrmKvdCSVImp::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::Leave) {
        hideSheetHelp();
    } else if (e->type() == QEvent::MouseButtonRelease && o == lblTableNameError) {
        lblTableNameErrorClick();
    } else if (e->type() == QEvent::Enter) {
        // The constructor installs this filter on widgets, which is what makes the cast valid.
        auto* w = static_cast<QWidget*>(o);
        // While disabled, the Accept button explains the error that blocks it; once enabled, it
        // reaches the import summary further down. The importError branch therefore has to stand
        // before the one that tests btnAccept.
        const bool importError = o == lblError || (o == btnAccept && !btnAccept->isEnabled());
        if (o == imgHelpConstraints) {
            showSheetHelp(w, QStringLiteral("Column Settings"),
                          QStringLiteral("The Column Type sets the SQLite data affinity of the selected Column.\r\n"
                                         "The Column constraints are applied when the Table is created; \"Primary Key\" "
                                         "and \"Unique\" are offered only where the data analysis allows them.\r\n\r\n") +
                              flagLegend());
        } else if (o == imgHelpSheet) {
            showSheetHelp(w, QStringLiteral("Sheet Header Legend"),
                          QStringLiteral("The Header information lines at the top of the Sheet are:\r\n"
                                         "  Line 1 - Automatic Column Header (Reference only - not used)\r\n"
                                         "  Line 2 - User-altered Column Header to use\r\n"
                                         "  Line 3 - Column SQLite data-type affinity to use\r\n"
                                         "  Line 4 - Column Constraint to use\r\n"
                                         "  Line 5 - Data-Analysis (informative only)\r\n\r\n") +
                              flagLegend());
        } else if (o == imgHelpTable) {
            showSheetHelp(w, QStringLiteral("Table Data"),
                          QStringLiteral("Specify the New Table name above, then check each Column: select a cell to "
                                         "edit its Column's name, type and constraint. Cells may be edited directly; "
                                         "right-click the sheet for more commands."));
        } else if (o == lblTableNameError) {
            if (!lblTableNameError->text().isEmpty())
                showSheetHelp(w, QStringLiteral("Table Error Warning"), KvdImportParts::TableErrorHelp(edtTableName->text()));
        } else if (importError) {
            if (!lblError->text().isEmpty())
                showSheetHelp(w, QStringLiteral("Import Error Warning"),
                    KvdImportParts::ImportErrorHelp(lblTableNameError->text()));
        } else if (o == imgHelpImport || o == btnAccept) {
            // The row count leaves out the header: a grid of 25 rows with five header rows is
            // announced as 20 rows of data.
            showSheetHelp(w, QStringLiteral("Create Table from Data"),
                          QStringLiteral("Clicking the \"Accept and Import\" button will:\r\n  - Create Table \"") +
                              edtTableName->text() + QStringLiteral("\" with ") + QString::number(sgData->ColCount()) +
                              QStringLiteral(" columns in the Database.\r\n  - Insert ") +
                              QString::number(sgData->RowCount() - HeadCount) +
                              QStringLiteral(" rows of data into it.\r\n  - Apply all Constraints and Type information as "
                                             "shown in the sheet header.\r\n\r\nPlease note that the import may still "
                                             "fail where the data breaks a constraint."));
        }
    }
    return TKForm::eventFilter(o, e);
}
