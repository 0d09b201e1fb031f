/*
 * Shows the comparison of two database tables on three pages: their layouts, their data, and the
 * SQL that would remove the differences. The results, the grids' cells and the list of fixes live
 * in core; the form hands requests to it and then copies its state into the controls with
 * showState(). While that copying runs, fSyncing makes the selection and view handlers ignore the
 * signals it causes. The fix script has its own refresh, updateFixScript(), which the handlers
 * call after the list of fixes changes. InstallCompHooks() connects the window to the rest of the
 * program.
 */
#include "KvdComp.h"

#include "Graphics.h"
#include "KMessg.h"
#include "KvdImportParts.h"
#include "KvdTableRuns.h"
#include "KvdToolHooks.h"
#include "KvdWindowServices.h"
#include "StdSQLite3.h"
#include "StdTools.h"
#include "StdToolsText.h"
#include "SynEdit.h"
#include "TStringGridView.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>

// Becomes null when the window is deleted, and the hooks at the end then create a new one on the
// next request.
QPointer<TfrmKvdComp> frmKvdComp;

using namespace KvdCompCore;

namespace {

// Name and Lay may both be null: the label then has no object name, or is left for the caller to
// place.
QLabel* label(QWidget* Parent, QBoxLayout* Lay, const char* Name, const QString& Text = QString())
{
    auto* l = new QLabel(Text, Parent);
    if (Name) l->setObjectName(QLatin1String(Name));
    if (Lay) Lay->addWidget(l);
    return l;
}

QPushButton* button(QWidget* Parent, QBoxLayout* Lay, const char* Name, const QString& Text, const QString& Hint = QString())
{
    auto* b = new QPushButton(Text, Parent);
    b->setObjectName(QLatin1String(Name));
    if (!Hint.isEmpty()) b->setToolTip(Hint);
    if (Lay) Lay->addWidget(b);
    return b;
}

// A caption and its value label side by side.
QLabel* counted(QWidget* Parent, QBoxLayout* Lay, const QString& Caption, const char* Name)
{
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(Caption, Parent));
    row->addStretch(1);
    // Only the value label gets a name and is returned, so callers replace the number and leave
    // the caption alone.
    QLabel* v = label(Parent, row, Name);
    QFont f = v->font();
    f.setBold(true);
    v->setFont(f);
    Lay->addLayout(row);
    return v;
}

// A help picture: a small question mark the user hovers.
QLabel* helpPicture(QWidget* Parent, QBoxLayout* Lay, const char* Name)
{
    QLabel* l = label(Parent, Lay, Name, QStringLiteral(" (?) "));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setCursor(Qt::WhatsThisCursor);
    return l;
}

// The view only displays Grid, which belongs to core; the form's destructor has to detach it
// again.
TStringGridView* gridView(TStringGrid* Grid, QWidget* Parent, const char* Name)
{
    auto* v = new TStringGridView(Grid, Parent);
    v->setObjectName(QLatin1String(Name));
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    v->setShowGrid(true);
    return v;
}

int rgb(int r, int g, int b)
{
    return RGBColor(r, g, b);
}

// Text of colour Text on Back, as readable as the style needs.
void drawText(QPainter& C, const QRect& R, const QString& S, int Text, int Back, int Align, bool Bold = false,
              bool Italic = false, bool Small = false)
{
    // Bold and italic are set on every call because the painter keeps the font of the cell drawn
    // before.
    QFont f = C.font();
    f.setBold(Bold);
    f.setItalic(Italic);
    // A font has either a pixel size or a point size, and Qt reports -1 for the other. Small takes
    // one unit off whichever is in use, with a floor of 8 pixels or 6 points.
    if (Small && f.pixelSize() > 0) f.setPixelSize(std::max(8, f.pixelSize() - 1));
    if (Small && f.pixelSize() <= 0) f.setPointSizeF(std::max(6.0, f.pointSizeF() - 1));
    C.setFont(f);
    const QColor back = ColorToQColor(Back);
    QColor pen = ReadableOn(ColorToQColor(Text), {back});
    // a margin over 4.5:1 for the smoothing of the glyphs' edges
    if (ContrastRatio(pen, back) < 5.0) {
        // Moves the colour one third of the way towards the plain text colour for this background,
        // which keeps some of its hue. A red part of 90 heading for 0 becomes (90 * 2 + 0) / 3 =
        // 60.
        const QColor to = TextColorFor(back);
        pen = QColor((pen.red() * 2 + to.red()) / 3, (pen.green() * 2 + to.green()) / 3, (pen.blue() * 2 + to.blue()) / 3);
    }
    C.setPen(pen);
    // The margin of 4 pixels on each side is counted again in fitDetailHeaders(); change both
    // together.
    C.drawText(R.adjusted(4, 0, -4, 0), int(Align | Qt::AlignVCenter | Qt::TextSingleLine), S);
}

// The header cells of the data and detail grids.
void drawHeaderCell(QPainter& C, const QRect& R, const QString& S, int Fixed)
{
    C.fillRect(R, ColorToQColor(Fixed));
    drawText(C, R, S, clBlack, Fixed, Qt::AlignHCenter, true);
}

// A value cell's background in the data and detail grids.
int valueBack(int Base, int Fixed, bool Selected, bool Missing, bool Differs)
{
    // The tints are laid over one another in this order, so a selected cell that is also missing
    // or different still shows each of its states.
    int back = Base;
    if (Selected) back = BlendColors(back, Fixed, 0.5);
    if (Missing) back = BlendColors(back, RGBColor(255, 255, 0), 0.15);
    if (Differs) back = BlendColors(back, RGBColor(255, 0, 0), 0.2);
    return back;
}

}  // namespace

TfrmKvdComp::TfrmKvdComp(QWidget* parent) : TKForm(parent)
{
    setObjectName(QStringLiteral("frmKvdComp"));
    resize(1040, 680);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    lay->addWidget(PageControl1);

    // the layout page
    tsCompTable = new QWidget();
    tsCompTable->setObjectName(QStringLiteral("tsCompTable"));
    auto* tl = new QHBoxLayout(tsCompTable);
    // The view reads core's own grid, so what core writes into the cells needs no copying; only
    // labels, buttons and pages wait for showState().
    sgTableComp = gridView(&core.sgTableComp, tsCompTable, "sgTableComp");
    tl->addWidget(sgTableComp, 1);
    auto* side = new QVBoxLayout();
    tl->addLayout(side);
    lblTableObjecSames = counted(tsCompTable, side, QStringLiteral("Similar objects:"), "lblTableObjecSames");
    lblTableObjMissing = counted(tsCompTable, side, QStringLiteral("Missing objects:"), "lblTableObjMissing");
    lblTablePropDiffs = counted(tsCompTable, side, QStringLiteral("Property discrepancies:"), "lblTablePropDiffs");
    lblTableEquivalent = label(tsCompTable, side, "lblTableEquivalent",
                               QStringLiteral(" --   These Table layouts are exactly the same   -- "));
    lblTableUnequivalent = label(tsCompTable, side, "lblTableUnequivalent",
                                 QStringLiteral(" --   These Tables have nothing in common   -- "));
    imgHelpTableDiffs = helpPicture(tsCompTable, side, "imgHelpTableDiffs");
    btnCompareContent = button(tsCompTable, side, "btnCompareContent", QStringLiteral("    Data Comparison"),
                               QStringLiteral("List DATA differences between these Tables"));
    side->addStretch(1);
    btnClose = button(tsCompTable, side, "btnClose", QStringLiteral("  Close"),
                      QStringLiteral("Closes without applying any fixes"));
    PageControl1->addTab(tsCompTable, QStringLiteral("    Table Layout Comparison    "));

    // the data page
    tsCompData = new QWidget();
    tsCompData->setObjectName(QStringLiteral("tsCompData"));
    auto* dl = new QVBoxLayout(tsCompData);
    auto* head = new QHBoxLayout();
    dl->addLayout(head);
    lblCompDataHeader = label(tsCompData, head, "lblCompDataHeader");
    QFont hf = lblCompDataHeader->font();
    hf.setBold(true);
    lblCompDataHeader->setFont(hf);
    lblCompDataCountNote = label(tsCompData, head, "lblCompDataCountNote");
    imgHelpDataMain = helpPicture(tsCompData, head, "imgHelpDataMain");
    head->addStretch(1);
    auto* totals = new QVBoxLayout();
    head->addLayout(totals);
    lblTotRowDiffs = counted(tsCompData, totals, QStringLiteral("Missing Rows:"), "lblTotRowDiffs");
    lblTotDataDiffs = counted(tsCompData, totals, QStringLiteral("Data discrepancies:"), "lblTotDataDiffs");
    imgHelpDataDiffs = helpPicture(tsCompData, head, "imgHelpDataDiffs");

    auto* mid = new QHBoxLayout();
    dl->addLayout(mid, 2);
    auto* rowInfo = new QVBoxLayout();
    mid->addLayout(rowInfo);
    lblSelRowKeyField = counted(tsCompData, rowInfo, QStringLiteral("Selected Row:"), "lblSelRowKeyField");
    lblTotDataSelDiffs = counted(tsCompData, rowInfo, QStringLiteral("Differences:"), "lblTotDataSelDiffs");
    lblDiscrepIdx = label(tsCompData, rowInfo, "lblDiscrepIdx");
    imgHelpDataSelRow = helpPicture(tsCompData, rowInfo, "imgHelpDataSelRow");
    rowInfo->addStretch(1);
    sgRowData = gridView(&core.sgRowData, tsCompData, "sgRowData");
    mid->addWidget(sgRowData, 1);
    auto* fixes = new QVBoxLayout();
    mid->addLayout(fixes);
    btnRDFixLeft = button(tsCompData, fixes, "btnRDFixLeft", QStringLiteral("Updating the LEFT value"));
    btnRDFixRight = button(tsCompData, fixes, "btnRDFixRight", QStringLiteral("Updating the RIGHT value"));
    btnRDFixInsert = button(tsCompData, fixes, "btnRDFixInsert", QStringLiteral(" Inserting the missing Row"));
    btnRDViewFixes = button(tsCompData, fixes, "btnRDViewFixes", QStringLiteral("   View requested Fixes"),
                            QStringLiteral("Switch to Fixes Tab..."));
    // btnRDFixesClick() passes these numbers on to core.requestFix(), 1 for right, 2 for left and
    // 3 for insert. 0 requests nothing and only opens the fixes page.
    btnRDFixRight->setProperty("Tag", 1);
    btnRDFixLeft->setProperty("Tag", 2);
    btnRDFixInsert->setProperty("Tag", 3);
    btnRDViewFixes->setProperty("Tag", 0);
    fixes->addStretch(1);
    auto* styles = new QGroupBox(QStringLiteral("View style"), tsCompData);
    styles->setObjectName(QStringLiteral("rgViewStyle"));
    auto* sl = new QVBoxLayout(styles);
    // The order is fixed: the position of a button is the value stored in core.ViewStyle, and
    // showState() uses that value to check the button again.
    const QString styleNames[3] = {QStringLiteral("Differing fields Only"),
                                   QStringLiteral("Differences + All fields in left table"),
                                   QStringLiteral("All fields in both Tables")};
    for (int i = 0; i < 3; ++i) {
        rgViewStyle[i] = new QRadioButton(styleNames[i], styles);
        sl->addWidget(rgViewStyle[i]);
    }
    // Checked before the toggled signals are connected, so building the form does not start a view
    // change.
    rgViewStyle[cvsDiffAndLeft]->setChecked(true);
    sl->addWidget(new QLabel(QStringLiteral("Reference field:"), styles));
    cbViewField = new QComboBox(styles);
    cbViewField->setObjectName(QStringLiteral("cbViewField"));
    cbViewField->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    sl->addWidget(cbViewField);
    mid->addWidget(styles);
    sgDataComp = gridView(&core.sgDataComp, tsCompData, "sgDataComp");
    dl->addWidget(sgDataComp, 3);
    PageControl1->addTab(tsCompData, QStringLiteral("    Data Comparison   "));

    // the fixes page
    tsFixes = new QWidget();
    tsFixes->setObjectName(QStringLiteral("tsFixes"));
    auto* fl = new QVBoxLayout(tsFixes);
    QLabel* note = label(tsFixes, fl, "lblFixNote",
                         QStringLiteral("Please Note:  The SQL for these fixes are wrapped in a Transaction to avoid "
                                        "uncertainty on what items were updated in case one or more of them fail due to "
                                        "constraints on the target table.  This means changes will only occur if all "
                                        "updates succeed, which makes it safe to retry multiple times."));
    note->setWordWrap(true);
    auto* lists = new QHBoxLayout();
    fl->addLayout(lists, 1);
    lbFixes = new QListWidget(tsFixes);
    lbFixes->setObjectName(QStringLiteral("lbFixes"));
    lists->addWidget(lbFixes, 1);
    memFixSQL = new TSynEdit(tsFixes);
    memFixSQL->setObjectName(QStringLiteral("memFixSQL"));
    // The script is for reading only; updateFixScript() lifts this for a moment when it inserts a
    // line.
    memFixSQL->SetReadOnly(true);
    memFixSQL->SetGutterVisible(false);
    lists->addWidget(memFixSQL, 1);
    auto* fb = new QHBoxLayout();
    fl->addLayout(fb);
    btnFixRemove = button(tsFixes, fb, "btnFixRemove", QStringLiteral("Remove selected Fix"));
    btnFixClearAll = button(tsFixes, fb, "btnFixClearAll", QStringLiteral("    Clear All"));
    btnFixCopySQL = button(tsFixes, fb, "btnFixCopySQL", QStringLiteral("    Copy the SQL"));
    fb->addStretch(1);
    btnFixFixNow = button(tsFixes, fb, "btnFixFixNow", QStringLiteral("Apply all Fixes"));
    PageControl1->addTab(tsFixes, QStringLiteral("   SQL Fixes for discrepancies   "));

    // the help panel floats over the pages, in colours of its own
    pnlHelp = KvdImportParts::HelpPanel(this, lblHelpHeader, lblHelp);

    connect(btnCompareContent, &QPushButton::clicked, this, [this] { btnCompareContentClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    for (QPushButton* b : {btnRDFixRight, btnRDFixLeft, btnRDFixInsert, btnRDViewFixes})
        connect(b, &QPushButton::clicked, this, [this, b] { btnRDFixesClick(b); });
    connect(btnFixRemove, &QPushButton::clicked, this, [this] { btnFixRemoveClick(); });
    connect(btnFixClearAll, &QPushButton::clicked, this, [this] { btnFixClearAllClick(); });
    connect(btnFixCopySQL, &QPushButton::clicked, this, [this] { btnFixCopySQLClick(); });
    connect(btnFixFixNow, &QPushButton::clicked, this, [this] { btnFixFixNowClick(); });
    // A change of style toggles two buttons, one off and one on. Reacting only to the one switched
    // on applies the style once.
    for (QRadioButton* r : rgViewStyle)
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) cbViewFieldClick();
        });
    // The activated signal comes from a choice by the user, not from setCurrentIndex(), so
    // showState() can set the field without coming back here.
    connect(cbViewField, &QComboBox::activated, this, [this](int) { cbViewFieldClick(); });
    // These controls show help while the mouse is over them; eventFilter() relies on each object
    // in this list being a widget.
    for (QWidget* w : std::initializer_list<QWidget*>{imgHelpTableDiffs, imgHelpDataMain, imgHelpDataDiffs,
                                                      imgHelpDataSelRow, btnRDFixLeft, btnRDFixRight, btnRDFixInsert})
        w->installEventFilter(this);
    sgTableComp->OnDrawCell = [this](QPainter& c, int col, int row, const QRect& r, TGridDrawState s) {
        sgTableCompDrawCell(c, col, row, r, s);
    };
    sgDataComp->OnDrawCell = [this](QPainter& c, int col, int row, const QRect& r, TGridDrawState s) {
        sgDataCompDrawCell(c, col, row, r, s);
    };
    sgRowData->OnDrawCell = [this](QPainter& c, int col, int row, const QRect& r, TGridDrawState s) {
        sgRowDataDrawCell(c, col, row, r, s);
    };
    sgDataComp->OnSelectCell = [this](int col, int row) { sgDataCompSelectCell(col, row); };
    sgRowData->OnSelectCell = [this](int col, int row) { sgRowDataSelectCell(col, row); };
    // The detail grid is left out and keeps the view's normal wheel behaviour.
    for (TStringGridView* g : {sgTableComp, sgDataComp})
        g->OnMouseWheel = [this, g](bool down, Qt::KeyboardModifiers shift, const QPoint&) {
            return gridMouseWheel(g, down, shift);
        };
    // Has to come last, because it runs showState(), which touches controls on all three pages.
    FormCreate();
}

TfrmKvdComp::~TfrmKvdComp()
{
    // The views are child widgets, which QWidget's destructor deletes after this class's own
    // members have gone. Detaching them here keeps them from reaching into grids that no longer
    // exist.
    for (TStringGridView* g : {sgTableComp, sgDataComp, sgRowData}) g->SetGrid(nullptr);
}

void TfrmKvdComp::FormCreate()
{
    // While this is set, cbViewFieldClick() ignores changes of view style and reference field.
    core.fRowUpdating = true;
    btnRDViewFixes->setEnabled(false);
    hideHelp();
    showState();
}

// Opens the window only when core could compare the tables. On failure it returns false without
// showing or raising it, and the reason is in lastError, where the compare hook picks it up. The
// controls and the script are refreshed either way, so nothing from an earlier pair of tables
// stays on display.
bool TfrmKvdComp::compare(TSQLite3Database* db, const QString& tbl1, const QString& tbl2)
{
    const bool ok = core.compare(db, tbl1, tbl2);
    showState();
    if (!ok) {
        // a layout read that failed has emptied the pages
        updateFixScript();
        return false;
    }
    // the highlighter of the oldest database window, which may be another one by now
    UseSQLHighlighter(memFixSQL);
    updateFixScript();
    Show();
    raise();
    return true;
}

void TfrmKvdComp::ForgetConnection(TSQLite3Database* DB)
{
    // A false answer means this connection does not concern the window, which then stays as it is.
    // Otherwise it is hidden first and its controls are refreshed from what core has left.
    if (!core.ForgetConnection(DB)) return;
    hide();
    showState();
    updateFixScript();
}

// The state is shown after a failure too, so the controls match what core holds at that point.
bool TfrmKvdComp::buildLayoutCompare()
{
    const bool ok = core.buildLayoutCompare();
    showState();
    return ok;
}

bool TfrmKvdComp::buildDataCompare()
{
    // An exception from core skips showState() and travels on to btnCompareContentClick(), which
    // catches it.
    const bool ok = core.buildDataCompare();
    showState();
    return ok;
}

void TfrmKvdComp::applyViewStyle()
{
    // No showState() here, unlike in the neighbouring methods: the labels, buttons and pages stay
    // as they are.
    core.applyViewStyle();
}

void TfrmKvdComp::showRowDetail(int Row)
{
    core.showRowDetail(Row);
    showState();
}

void TfrmKvdComp::checkFixButtons()
{
    core.checkFixButtons();
    showState();
}

void TfrmKvdComp::btnCompareContentClick()
{
    // The data page is put away before its grids are rebuilt, so the user does not look at
    // half-filled results. On success showState() brings it back if core says it is visible.
    PageControl1->setCurrentWidget(tsCompTable);
    PageControl1->setTabVisible(1, false);
    fWaitNotice = ShowNotice(QStringLiteral("Calculating Data Differences"),
                             QStringLiteral("Please wait - This may take a while..."), 0, false);
    // The comparison below blocks the event loop, so the notice needs this chance to be painted.
    // User input is held back, otherwise a second click could start another comparison inside this
    // one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    bool ok = false;
    QString failure;
    try {
        ok = buildDataCompare();
        if (!ok) failure = QStringLiteral("Error: ") + lastError + u'.';
    } catch (const std::exception&) {
        // Only a mark that an exception ended the comparison; it is never shown. The test for it
        // below has to come before the test of ok, which is false in this case too.
        failure = QStringLiteral("#");
    }
    // Closed before any result is reported, whichever way the comparison ended.
    if (fWaitNotice) fWaitNotice->closeDisplay();
    if (failure == QLatin1String("#"))
        ShowNotice(QStringLiteral("Comparison failed"), QStringLiteral("Fatal Exception while Comparing Table Data..."), 9,
                   true);
    else if (!ok)
        ShowNotice(QStringLiteral("Unable to Compare Data"), failure, 9, true);
    else
        selectGridRow(sgDataComp, 1, 2);
}

void TfrmKvdComp::btnCloseClick()
{
    Close();
}

void TfrmKvdComp::btnRDFixesClick(QObject* Sender)
{
    // A null sender or a button without the property gives 0, which leads to the fixes page and
    // requests nothing.
    const int tag = Sender ? Sender->property("Tag").toInt() : 0;
    if (tag < 1 || tag > 3) {
        if (core.FixesPageVisible) core.ActivePage = 2;
        showPages();
        return;
    }
    // the request is for the value the detail grid shows as current
    const QModelIndex cur = sgRowData->currentIndex();
    // The view counts rows without the header and core counts them with it, so GridRow()
    // translates before the row is handed over.
    if (cur.isValid() && sgRowData->GridModel()) core.selectDetailRow(sgRowData->GridModel()->GridRow(cur.row()));
    // Taken before the request, because the first fix needs the whole script written, with the
    // lines around it, while a later one can be inserted into the text already there.
    const int before = int(core.Fixes.size());
    const bool added = core.requestFix(tag);
    // Core gives a reason when it turns a request down. The controls are refreshed before the
    // notice, so they already show the state the message speaks of.
    if (!core.FixRefused.isEmpty()) {
        showState();
        ShowNotice(QStringLiteral("No Fix requested"), core.FixRefused, 9, true);
        return;
    }
    if (added) {
        // Needed for the insertion path of updateFixScript(), which leaves the list alone. Its
        // full path clears and refills the list, so the item does not appear twice.
        lbFixes->addItem(core.Fixes.last());
        updateFixScript(before > 0);
    }
    // Only the pages and this one button are refreshed, so the selection in the detail grid is not
    // set again.
    showPages();
    btnRDViewFixes->setEnabled(core.ViewFixesEnabled);
}

void TfrmKvdComp::btnFixRemoveClick()
{
    // The row number serves directly as the index into core.Fixes, so the list must keep the same
    // order and must not be sorted or filtered. It is -1 when nothing is selected.
    const int i = lbFixes->currentRow();
    if (i < 0) return;
    core.removeFix(i);
    updateFixScript();
}

void TfrmKvdComp::btnFixClearAllClick()
{
    core.clearFixes();
    updateFixScript();
}

void TfrmKvdComp::btnFixCopySQLClick()
{
    // Taken from core and not from the editor. With no script the clipboard keeps what it had.
    const QStringList s = core.fixScript();
    if (!s.isEmpty()) SetClipboardText(s.join(QStringLiteral("\r\n")));
}

void TfrmKvdComp::btnFixFixNowClick()
{
    // With nothing to apply the user is not even asked.
    if (core.fixScript().isEmpty()) return;
    if (!AskYesNo(QStringLiteral("Fixing Data differences..."),
                  QStringLiteral("Are you sure? - this will make permanent changes to the Data. Apply now?"), 30,
                  QStringLiteral("Yes"), QStringLiteral("No")))
        return;
    bool ok = false;
    try {
        // There are three ways out: applied, refused with a database error, or ended by an
        // exception. Only success refreshes the script and the controls; after a failure the fixes
        // stay on display as they were.
        ok = core.applyFixes();
    } catch (const std::exception&) {
        ShowNotice(QStringLiteral("Error Fixing Data"), QStringLiteral("Fatal Error while loading transaction: ") + lastError,
                   9, true);
        return;
    }
    if (ok) {
        ShowNotice(QStringLiteral("Success Fixing Data"), QStringLiteral("All Fixes applied."), 9, true);
        updateFixScript();
        showState();
    } else {
        ShowNotice(QStringLiteral("Error Fixing Data"), QStringLiteral("DB Error while loading transaction: ") + lastError,
                   9, true);
    }
}

void TfrmKvdComp::cbViewFieldClick()
{
    // showState() checks a radio button, which fires the toggled signal and lands here. Without
    // this test the form would write its own settings back to core and apply the view again in the
    // middle of a refresh.
    if (core.fRowUpdating || fSyncing) return;
    for (int i = 0; i < 3; ++i)
        if (rgViewStyle[i]->isChecked()) core.ViewStyle = i;
    core.ViewField = cbViewField->currentText();
    applyViewStyle();
}

void TfrmKvdComp::sgDataCompSelectCell(int ACol, int ARow)
{
    // Selections made by showState() are not the user's and must not load a row.
    if (fSyncing) return;
    // only the value columns take the focus
    if (ACol < 2 && core.sgDataComp.ColCount() > 2) {
        selectGridRow(sgDataComp, ARow, 2);
        return;
    }
    // Moving between columns of the same row does not rebuild the detail, so the value selected
    // there is kept.
    if (ARow != core.SelDataRow) showRowDetail(ARow);
}

void TfrmKvdComp::sgRowDataSelectCell(int, int ARow)
{
    if (fSyncing) return;
    core.selectDetailRow(ARow);
    // showState() selects this same row again in the view; fSyncing is set by then, so that
    // selection returns at once and does not loop.
    showState();
}

// Row and Col count the grid's fixed rows and columns, as core does. With a row offset of 1 and no
// column offset, row 1 and column 2 become index (0, 2) in the model. A column inside the fixed
// part falls back to the first one shown, and a row that does not exist changes nothing.
void TfrmKvdComp::selectGridRow(TStringGridView* Grid, int Row, int Col)
{
    TStringGridModel* m = Grid->GridModel();
    const QModelIndex i = m->index(Row - m->RowOffset(), std::max(0, Col - m->ColOffset()));
    if (!i.isValid()) return;
    Grid->setCurrentIndex(i);
    Grid->selectRow(i.row());
}

bool TfrmKvdComp::gridMouseWheel(TStringGridView* Grid, bool Down, Qt::KeyboardModifiers Shift)
{
    const TStringGrid* g = Grid->Grid();
    if (!g) return false;
    // The wheel moves five rows, with Shift one, and with Ctrl a page less one row, so that one
    // row stays in sight as a guide. Ctrl wins when both are held.
    int step = 5;
    if (Shift & Qt::ShiftModifier) step = 1;
    if (Shift & Qt::ControlModifier) step = std::max(1, Grid->VisibleRowCount() - 1);
    const int first = g->FixedRows();
    // Never below first, as std::clamp needs its bounds in order even when all rows fit. With 100
    // rows, 20 visible and 1 fixed, last is 80, so a step down from 78 stops at 80 and not at 83.
    const int last = std::max(first, g->RowCount() - Grid->VisibleRowCount());
    Grid->SetTopRow(std::clamp(Grid->TopRow() + (Down ? step : -step), first, last));
    return true;
}

void TfrmKvdComp::updateFixScript(bool Appended)
{
    const QStringList script = core.fixScript();
    // The short way is open only if the editor is exactly one line behind the new script. Any
    // other difference means the two are out of step, and the text is written anew.
    if (Appended && memFixSQL->LineCount() == int(script.size()) - 1) {
        // the new fix goes in before the empty line and END TRANSACTION
        const bool ro = memFixSQL->isReadOnly();
        memFixSQL->setReadOnly(false);
        // The position counts from 0. If the new script has 8 lines, the editor still has 7, with
        // the empty line at 5 and END TRANSACTION at 6. Inserting at 8 - 3 = 5 pushes both down by
        // one. This holds only as long as a fix is a single line.
        memFixSQL->insertAt(core.Fixes.last() + QStringLiteral("\r\n"), int(script.size()) - 3, 0);
        memFixSQL->setReadOnly(ro);
        return;
    }
    // The full way replaces both the text and the list, so they match core again after a removal,
    // and the selection in the list is lost.
    memFixSQL->SetText(script.join(QStringLiteral("\r\n")));
    lbFixes->clear();
    lbFixes->addItems(core.Fixes);
}

void TfrmKvdComp::showPages()
{
    // The tabs are shown or hidden before one is made current, so that the page chosen below is
    // already available. The numbers 1 and 2 follow the order in which the constructor added the
    // pages.
    PageControl1->setTabVisible(1, core.DataPageVisible);
    PageControl1->setTabVisible(2, core.FixesPageVisible);
    // In the order of core.ActivePage; a number outside 0 to 2 is brought to the nearest page.
    QWidget* pages[3] = {tsCompTable, tsCompData, tsFixes};
    PageControl1->setCurrentWidget(pages[std::clamp(core.ActivePage, 0, 2)]);
}

void TfrmKvdComp::showState()
{
    // Stays set until the last line, because the setters in between fire signals that would call
    // the handlers. It is a plain flag and not a counter, so a return added on the way must clear
    // it, or the grids and view controls stop reacting.
    fSyncing = true;
    SetCaption(core.Caption);
    lblTableObjecSames->setText(QString::number(core.Sames));
    lblTableObjMissing->setText(QString::number(core.Missing));
    lblTablePropDiffs->setText(QString::number(core.PropDiffs));
    lblTableEquivalent->setVisible(core.Equivalent);
    lblTableUnequivalent->setVisible(core.Unequivalent);
    // Needs both tables to be comparable and a connection that is still there.
    btnCompareContent->setEnabled(core.CanCompareData && core.fdb);
    // When core has a reason against comparing the data, the button's hint tells it in place of
    // the usual text.
    btnCompareContent->setToolTip(core.NoKeyReason.isEmpty() ? QStringLiteral("List DATA differences between these Tables")
                                                             : core.NoKeyReason);
    lblTotRowDiffs->setText(QString::number(core.TotRowDiffs));
    lblTotDataDiffs->setText(QString::number(core.TotDataDiffs));
    lblCompDataHeader->setText(core.DataHeader);
    lblCompDataCountNote->setText(core.CountNote);
    lblSelRowKeyField->setText(core.SelRowKeyField);
    lblTotDataSelDiffs->setText(core.TotDataSelDiffs);
    lblDiscrepIdx->setText(core.DiscrepIdx);
    btnRDFixRight->setEnabled(core.FixRightEnabled);
    btnRDFixLeft->setEnabled(core.FixLeftEnabled);
    btnRDFixInsert->setEnabled(core.FixInsertEnabled);
    btnRDViewFixes->setEnabled(core.ViewFixesEnabled);
    btnFixFixNow->setEnabled(core.fdb != nullptr);
    // The box is refilled only when its entries differ from core's in number or text, so an
    // ordinary refresh does not clear it.
    if (cbViewField->count() != core.ViewFields.size() || [&] {
            for (int i = 0; i < cbViewField->count(); ++i)
                if (cbViewField->itemText(i) != core.ViewFields[i]) return true;
            return false;
        }())
    {
        cbViewField->clear();
        cbViewField->addItems(core.ViewFields);
    }
    // A field that is not in the list gives -1, which becomes the first entry.
    cbViewField->setCurrentIndex(std::max(0, int(core.ViewFields.indexOf(core.ViewField))));
    // The button group unchecks the others itself; the toggled signal this fires is stopped by
    // fSyncing.
    rgViewStyle[std::clamp(core.ViewStyle, 0, 2)]->setChecked(true);
    showPages();
    fitDetailHeaders();
    // Row 0 is the header, so a value below 1 means that no detail row is selected.
    if (core.SelDetailRow >= 1) selectGridRow(sgRowData, core.SelDetailRow, 1);
    fSyncing = false;
}

void TfrmKvdComp::fitDetailHeaders()
{
    TStringGrid& g = core.sgRowData;
    QFont f = sgRowData->font();
    // The header cells are drawn in bold, which is wider than the view's normal font, so the
    // measuring has to be bold too.
    f.setBold(true);
    const QFontMetrics fm(f);
    // drawText's inner margins, and the header section's own frame
    const int pad = 8 + 2 * sgRowData->style()->pixelMetric(QStyle::PM_HeaderMargin) + 2;
    for (int c = 0; c < g.ColCount(); ++c) {
        // Columns are only ever widened here. With a header margin of 4 the padding is 8 + 8 + 2 =
        // 18, so a caption of 90 pixels needs 108: a column of 100 grows to 108 and one of 150 is
        // left alone.
        const int need = fm.horizontalAdvance(g.Cells(c, 0)) + pad;
        if (g.ColWidths(c) < need) g.SetColWidths(c, need);
    }
}

void TfrmKvdComp::showHelp(QWidget* Control)
{
    // Also the answer for imgHelpTableDiffs, which has no test of its own below. A new help
    // control needs a line here, or it shows this topic.
    TCompHelpTopic topic = chTableDiffs;
    if (Control == imgHelpDataMain) topic = chDataMain;
    else if (Control == imgHelpDataDiffs) topic = chDataDiffs;
    else if (Control == imgHelpDataSelRow) topic = chDataSelRow;
    else if (Control == btnRDFixLeft) topic = chFixLeft;
    else if (Control == btnRDFixRight) topic = chFixRight;
    else if (Control == btnRDFixInsert) topic = chFixInsert;
    const TCompHelp h = core.help(topic);
    // beside the control, kept inside the window
    const bool right = topic == chTableDiffs || topic == chDataMain || topic == chFixLeft || topic == chFixRight ||
                       topic == chFixInsert;
    // The help texts separate their lines with a carriage return, which is turned into a line feed
    // for the label.
    KvdImportParts::ShowHelpText(pnlHelp, lblHelpHeader, lblHelp, Control, h.Header, QString(h.Text).replace(u'\r', u'\n'),
                                 right ? KvdImportParts::THelpPlace::RightAligned : KvdImportParts::THelpPlace::Centred);
}

void TfrmKvdComp::hideHelp()
{
    pnlHelp->hide();
}

bool TfrmKvdComp::eventFilter(QObject* o, QEvent* e)
{
    // The cast relies on the filter being installed on widgets only. Both events still go on to
    // the inherited filter, so the controls keep their own hover behaviour.
    if (e->type() == QEvent::Enter) showHelp(static_cast<QWidget*>(o));
    else if (e->type() == QEvent::Leave) hideHelp();
    return TKForm::eventFilter(o, e);
}

void TfrmKvdComp::Panel4Resize() {}

void TfrmKvdComp::Panel7Resize() {}

// ---- drawing ----------------------------------------------------------------------

void TfrmKvdComp::sgTableCompDrawCell(QPainter& Canvas, int ACol, int ARow, const QRect& Rect, int)
{
    const TStringGrid& g = core.sgTableComp;
    const int grid = QColorToColor(palette().color(QPalette::Base));
    const int fixed = QColorToColor(palette().color(QPalette::Button));
    const QString s = g.Cells(ACol, ARow);
    // The header row is centred; the first column is left-aligned and italic.
    if (ARow == 0 || ACol == 0) {
        Canvas.fillRect(Rect, ColorToQColor(fixed));
        drawText(Canvas, Rect, s, clBlack, fixed, ARow == 0 ? Qt::AlignHCenter : Qt::AlignLeft, true, ARow != 0);
        return;
    }
    // After the header, each compared column takes RowsPerColumn rows. start is the first row of
    // the group and prop the place within it: with 8 rows to a group, row 12 gives start 9 and
    // prop 3.
    const int start = (ARow - 1) / RowsPerColumn * RowsPerColumn + 1;
    const int prop = ARow - start;
    // The mark for the whole group stands in column 0 of its second row, while the mark for a
    // single row stands in column 4 of that row, with its spaces.
    const bool groupDiffers = g.Cells(0, start + 1).trimmed() == QLatin1String("!");
    const bool rowDiffers = g.Cells(4, ARow) == QLatin1String(" ! ");
    // An empty first cell of the group means that the table on this side does not have the column.
    const bool missingSide = (ACol == 2 || ACol == 3) && g.Cells(ACol, start).isEmpty();
    int back = grid;
    bool grey = false;
    // The order matters: a missing side is tinted as missing even where the group is also marked
    // as different.
    if (missingSide) {
        back = BlendColors(rgb(128, 0, 0), grid, 0.8);
        grey = true;
    } else if (!groupDiffers) {
        back = BlendColors(grid, rgb(240, 255, 216), 0.8);
        grey = true;
    } else {
        back = BlendColors(grid, rgb(255, 192, 144), 0.4);
        if (rowDiffers) back = BlendColors(back, rgb(255, 128, 128), 0.4);
    }
    // Column 4 gets no text below; its mark is shown by the red background alone.
    if (ACol == 4) back = rowDiffers ? BlendColors(grid, rgb(255, 0, 0), 0.75) : grid;
    // Every second group is tinted with white, so neighbouring groups can be told apart.
    if (((start - 1) / RowsPerColumn) % 2 == 1) back = BlendColors(back, clWhite, 0.3);
    Canvas.fillRect(Rect, ColorToQColor(back));
    if (ACol == 1) {
        drawText(Canvas, Rect, s, rgb(128, 128, 128), back, Qt::AlignRight, false, true);
    } else if (ACol == 2 || ACol == 3) {
        // One text colour for each place in the group, in the order core writes the rows. If that
        // order or RowsPerColumn changes, this table and the tests of prop below have to follow.
        static const int colors[RowsPerColumn] = {rgb(0, 80, 96), rgb(128, 0, 0), rgb(255, 0, 0), rgb(0, 128, 0),
                                                  clBlack,          rgb(128, 128, 0), rgb(255, 0, 0), rgb(0, 0, 255)};
        int text = colors[prop];
        // Equal groups and missing sides give up their own colours, which leaves the differing
        // ones to stand out.
        if (grey) text = BlendColors(clBlack, rgb(192, 192, 192), 0.75);
        drawText(Canvas, Rect, s, text, back, Qt::AlignLeft, prop == 0 || prop == 5, prop == 5,
                 prop == 4 || prop == 6 || prop == 7);
    }
    Canvas.setPen(ColorToQColor(rgb(128, 128, 128)));
    // A line above each group, and one to the left of column 3 between the two tables.
    if (prop == 0) Canvas.drawLine(Rect.topLeft(), Rect.topRight());
    if (ACol == 3) Canvas.drawLine(Rect.topLeft(), Rect.bottomLeft());
}

void TfrmKvdComp::sgDataCompDrawCell(QPainter& Canvas, int ACol, int ARow, const QRect& Rect, int State)
{
    const TStringGrid& g = core.sgDataComp;
    const int grid = QColorToColor(palette().color(QPalette::Base));
    const int fixed = QColorToColor(palette().color(QPalette::Button));
    const QString s = g.Cells(ACol, ARow);
    if (ARow == 0) return drawHeaderCell(Canvas, Rect, s, fixed);
    // Column 1 only carries the mark for a missing row, which is read from the other cells, so its
    // text is not drawn.
    if (ACol == 1) return;
    // Core's row is tested along with the view's state, so the row whose detail is shown stays
    // highlighted whatever the view reports.
    const bool selected = ARow == core.SelDataRow || (State & gdSelected);
    const bool missing = g.Cells(1, ARow).trimmed() == NullRowMarker;
    const bool differs = s.startsWith(DiffMarker);
    const int back = valueBack(grid, fixed, selected, missing, differs);
    Canvas.fillRect(Rect, ColorToQColor(back));
    // A difference is tested first, so a marked cell is bold and black even in a missing row. The
    // marker is part of the cell's text and is taken off before drawing.
    if (differs)
        drawText(Canvas, Rect, StripMarker(s), clBlack, back, Qt::AlignLeft, true);
    else if (ACol == 0)
        drawText(Canvas, Rect, s, clBlack, back, Qt::AlignLeft);
    else if (missing)
        drawText(Canvas, Rect, s, rgb(192, 192, 192), back, Qt::AlignLeft, false, true);
    else
        drawText(Canvas, Rect, s, selected ? rgb(160, 160, 160) : rgb(192, 192, 192), back, Qt::AlignLeft, false, false,
                 true);
    if (ACol >= 2) {
        // From column 2 on the values stand in pairs, the even column first. Column 5 therefore
        // looks at column 4, whose marker speaks for the pair 4 and 5.
        const bool pairDiffers = g.Cells(ACol % 2 == 0 ? ACol : ACol - 1, ARow).startsWith(DiffMarker);
        // The line before a pair is grey. The line inside it is red when the two values differ and
        // green when they do not.
        const int line = ACol % 2 == 0 ? rgb(128, 128, 128) : pairDiffers ? rgb(255, 128, 128) : rgb(128, 255, 128);
        Canvas.setPen(ColorToQColor(line));
        Canvas.drawLine(Rect.topLeft(), Rect.bottomLeft());
    }
}

void TfrmKvdComp::sgRowDataDrawCell(QPainter& Canvas, int ACol, int ARow, const QRect& Rect, int State)
{
    const TStringGrid& g = core.sgRowData;
    const int grid = QColorToColor(palette().color(QPalette::Base));
    const int fixed = QColorToColor(palette().color(QPalette::Button));
    const QString s = g.Cells(ACol, ARow);
    if (ARow == 0) return drawHeaderCell(Canvas, Rect, s, fixed);
    const bool selected = ARow == core.SelDetailRow || (State & gdSelected);
    // Two columns mean the field names and a single set of values, so there is no second row to
    // compare with.
    const bool missing = g.ColCount() == 2;
    const bool differs = s.startsWith(DiffMarker);
    // The names in column 0 start from the header's colour and the values from the normal
    // background, before the tints are added.
    const int back = valueBack(ACol == 0 ? fixed : grid, fixed, selected, missing, differs);
    Canvas.fillRect(Rect, ColorToQColor(back));
    if (ACol == 0)
        drawText(Canvas, Rect, s + QStringLiteral(": "), rgb(128, 128, 128), back, Qt::AlignRight);
    else
        drawText(Canvas, Rect, StripMarker(s), clBlack, back, Qt::AlignLeft, differs);
}

// ---- entry ------------------------------------------------------------------------

void InstallCompHooks()
{
    TKvdToolHooks& h = KvdToolHooks();
    // The form is created on first use and kept. It has no parent, so closing another window does
    // not delete it.
    h.CreateComp = [] {
        if (!frmKvdComp) frmKvdComp = new TfrmKvdComp();
    };
    h.ForgetConnection = [](TSQLite3Database* DB) {
        // A window that was never created holds no connection, and none is created just to forget
        // one.
        if (frmKvdComp) frmKvdComp->ForgetConnection(DB);
    };
    KvdTableCompare().compare = [](TSQLite3Database* DB, const QString& Table, const QString& Other, QString& Error) {
        if (!frmKvdComp) frmKvdComp = new TfrmKvdComp();
        // The return value says whether the window was opened. Error is emptied on success, so a
        // message from an earlier attempt does not linger with the caller.
        const bool ok = frmKvdComp->compare(DB, Table, Other);
        Error = ok ? QString() : frmKvdComp->lastError;
        return ok;
    };
}
