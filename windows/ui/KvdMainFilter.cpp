// The database window's results filter panel and the find commands.
#include "Graphics.h"
#include "KMessg.h"
#include "KvdMain.h"
#include "KvdResultsFilter.h"
#include "StdTools.h"
#include "SynEdit.h"
#include "TMenuItem.h"
#include "TPanel.h"
#include "TStringGridView.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

namespace {
// Shared by buildResultsFilter and mnuResultsFindClearClick, so clearing a search gives the menu
// item back this caption after mnuResultsFindSet1Click has put the search text in its place.
const char* const kFindCaption = "Find...             [ Ctrl + F ]";

// One string per line of the help text: buildResultsFilter joins them with line feeds, so an empty
// string gives a blank line. The runs of blanks line up because the label uses a fixed-width font.
const char* const kFilterExplain[] = {
    "Filter Logic Specifiers:", "  &   and ", "  +   and", "  -   and not", "  |   or", "",
    "Filter Method Specifiers:", "  ~   contains", "  =   equals exactly", "  [   starts with", "  ]   ends with", "",
    "A specifier must appear ", "directly in front of a word.", "", "When the specifier is absent,",
    "the \"contains\" method (~)", "and \"AND\" logic (&) applies.", "", "Examples:", "    +X ,  Y,   &Z",
    " Must contain X and Y and Z", "", "     X , |Y ,  +Z", " Must contain (X and Z) or Y", "", "    &X , -Y",
    " Must contain X but not Y", "", "   +[Y ,   +]Z", " Start with Y and end with Z", "", "    ~X ,   |]Y",
    " Must contain X or end with Y", ""};

// A background of its own, and the text on it in a colour that reads there.
void setBackColor(QWidget* w, int Color, QWidget* Text)
{
    // A child widget shows its parent's background until it is told to fill its own, so without
    // this the Window colour set below would not appear.
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, ColorToQColor(Color));
    w->setPalette(p);
    // The text sits on a separate widget that takes nothing from w's palette. In
    // chkFilterSwitchClick, for instance, w is the status label and Text is the check box lying
    // over it.
    QPalette t = Text->palette();
    t.setColor(QPalette::WindowText, TextColorFor(ColorToQColor(Color)));
    Text->setPalette(t);
}
}  // namespace

// Builds the panel, its menu items and its signals, and leaves the panel closed. It needs
// tsResults with its layout, sgResultsView and a filled puQResults, which is why buildMenus calls
// it after the pop-up has its items. The controls come before the first handler calls, because
// those handlers read nearly the whole panel.
void TfrmKvdMain::buildResultsFilter()
{
    pnlResultsFilter = new TPanel(tsResults);
    pnlResultsFilter->setObjectName(QStringLiteral("pnlResultsFilter"));
    pnlResultsFilter->SetShowCaption(false);
    pnlResultsFilter->SetBevelOuter(bvNone);
    pnlResultsFilter->setFixedWidth(fFilterOpenWidth);
    // the results page: the grid, and the panel at its right
    if (auto* box = qobject_cast<QBoxLayout*>(tsResults->layout())) {
        // The grid leaves the vertical box before it joins the new row, since a widget belongs in
        // one layout at a time. It stays a child of tsResults throughout.
        box->removeWidget(sgResultsView);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        // Stretch 1 gives the grid whatever width the panel does not take, so closing the panel
        // widens the grid.
        row->addWidget(sgResultsView, 1);
        row->addWidget(pnlResultsFilter);
        box->addLayout(row);
    }
    btnFilterShowHide = new QPushButton(pnlResultsFilter);
    btnFilterShowHide->setObjectName(QStringLiteral("btnFilterShowHide"));
    btnFilterShowHide->setFixedWidth(16);
    btnFilterShowHide->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // the button runs down the panel's left edge; the other controls stand at fixed places
    auto* edge = new QHBoxLayout(pnlResultsFilter);
    edge->setContentsMargins(0, 0, 0, 0);
    edge->addWidget(btnFilterShowHide);
    edge->addStretch(1);
    btnFilterShowHide->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"));
    // x clears the 16 pixel button with 6 to spare and w leaves 6 at the right: an open width of
    // 228 would give 228 - 22 - 6 = 200.
    const int x = 22, w = fFilterOpenWidth - x - 6;
    lblFilterHeaderSQL = new QLabel(QStringLiteral("Filter the list by: "), pnlResultsFilter);
    lblFilterHeaderSQL->setObjectName(QStringLiteral("lblFilterHeaderSQL"));
    lblFilterHeaderSQL->setGeometry(x, 6, w, 18);
    edtFilterSpec = new QLineEdit(pnlResultsFilter);
    edtFilterSpec->setObjectName(QStringLiteral("edtFilterSpec"));
    edtFilterSpec->setGeometry(x, 26, w, 24);
    // A coloured patch behind the switch. It is created before chkFilterSwitch so that the check
    // box stacks above it; the box is inset by 4 pixels at the left and 2 on the other sides,
    // which leaves a coloured rim.
    shFilterStatus = new QLabel(pnlResultsFilter);
    shFilterStatus->setObjectName(QStringLiteral("shFilterStatus"));
    shFilterStatus->setGeometry(x, 54, w / 2 - 2, 24);
    chkFilterSwitch = new QCheckBox(pnlResultsFilter);
    chkFilterSwitch->setObjectName(QStringLiteral("chkFilterSwitch"));
    chkFilterSwitch->setGeometry(x + 4, 56, w / 2 - 8, 20);
    // Set before the signals are connected, so it triggers no handler; the caption and colour come
    // from the direct call further down.
    chkFilterSwitch->setChecked(true);
    chkFilterNOT = new QCheckBox(pnlResultsFilter);
    chkFilterNOT->setObjectName(QStringLiteral("chkFilterNOT"));
    chkFilterNOT->setGeometry(x + w / 2 + 4, 56, w / 2 - 4, 20);
    btnFilterSQL = new QPushButton(QStringLiteral("Add as SQL"), pnlResultsFilter);
    btnFilterSQL->setObjectName(QStringLiteral("btnFilterSQL"));
    btnFilterSQL->setToolTip(QStringLiteral("Add as SQL to the current Query"));
    btnFilterSQL->setGeometry(x, 82, w, 24);
    btnFilterSQL->hide();
    scbFilterExplain = new QScrollArea(pnlResultsFilter);
    scbFilterExplain->setObjectName(QStringLiteral("scbFilterExplain"));
    scbFilterExplain->setGeometry(x, 110, w, 300);
    lblFilterExplain = new QLabel;
    lblFilterExplain->setObjectName(QStringLiteral("lblFilterExplain"));
    lblFilterExplain->setFont(FixedWidthFont(9));
    lblFilterExplain->setTextFormat(Qt::PlainText);
    // a light sheet of its own under the dark text, in every style
    lblFilterExplain->setStyleSheet(QStringLiteral("QLabel { color: rgb(20, 70, 86); background-color: rgb(244, 248, 249); }"));
    lblFilterExplain->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scbFilterExplain->setWidgetResizable(true);
    QStringList lines;
    for (const char* l : kFilterExplain) lines << QString::fromLatin1(l);
    lblFilterExplain->setText(lines.join(u'\n'));
    // The label was made without a parent; the scroll area takes ownership of it here.
    scbFilterExplain->setWidget(lblFilterExplain);
    // These two direct calls write the captions and the status colour. They also ask for a filter
    // run, which counts the panel as closed because the Tag property is not set yet and reads as
    // 0.
    chkFilterSwitchClick();
    chkFilterNOTClick();

    connect(btnFilterShowHide, &QPushButton::clicked, this, [this] { btnFilterShowHideClick(); });
    connect(edtFilterSpec, &QLineEdit::textEdited, this, [this] { edtFilterSpecChange(); });
    connect(chkFilterSwitch, &QCheckBox::toggled, this, [this] { chkFilterSwitchClick(); });
    connect(chkFilterNOT, &QCheckBox::toggled, this, [this] { chkFilterNOTClick(); });
    connect(btnFilterSQL, &QPushButton::clicked, this, [this] { btnFilterSQLClick(); });

    // the results pop-up: filter and find, before the highlighter
    int at = puQResults->Count();
    for (int i = 0; i < puQResults->Count(); ++i)
        if (puQResults->Items(i)->Caption() == QLatin1String("Results Hi-lighter")) at = i;
    mnuResultsShowFilter1 = NewMenuItem(puQResults, QStringLiteral("Show Results filter..."), 0,
                                        [this](QObject*) { btnFilterShowHideClick(); }, QString(), false, -1);
    puQResults->Insert(at, mnuResultsShowFilter1);
    mnuResultsFind1 = NewMenuItem(puQResults, QStringLiteral("Find in Results"), 0, {}, QString(), false, -1);
    puQResults->Insert(at + 1, mnuResultsFind1);
    mnuResultsFindSet1 = NewMenuItem(mnuResultsFind1, QString::fromLatin1(kFindCaption), 0,
                                     [this](QObject*) { mnuResultsFindSet1Click(); }, QString(), false, -1);
    mnuResultsFindNext1 = NewMenuItem(mnuResultsFind1, QStringLiteral("Find Next                [ F3 ]"), 0,
                                      [this](QObject*) { mnuResultsFindNext1Click(); }, QString(), false, -1);
    mnuResultsFindClear1 = NewMenuItem(mnuResultsFind1, QStringLiteral("Clear Search"), 0,
                                       [this](QObject*) { mnuResultsFindClearClick(); }, QString(), false, -1);
    for (TMenuItem* m : {mnuResultsFindSet1, mnuResultsFindNext1, mnuResultsFindClear1}) mnuResultsFind1->Add(m);

    // the panel starts open and is toggled once, which closes it
    btnFilterShowHide->setProperty("Tag", 1);
    // This has to follow the creation of mnuResultsShowFilter1, whose caption the click handler
    // changes.
    btnFilterShowHideClick();
}

// The entry point for the panel's handlers. FilterRunGoesOn decides from fFilterWaiting and the
// row count whether to filter now; if not, a positive delay hands the work to DeferredFilter, and
// a delay of 0 starts nothing.
void TfrmKvdMain::ApplyResultsFilter()
{
    int delay = 0;
    if (!FilterRunGoesOn(fFilterWaiting, sgResults->RowCount(), delay)) {
        if (delay > 0) PulseCall(delay, 1, TObjProcedure(this, &TfrmKvdMain::DeferredFilter));
        return;
    }
    runResultsFilter();
}

// Does the filtering without any delay check. FilterGridRows is called even when the filter is
// inactive, with that state passed in, so closing the panel or switching off also goes through
// here.
void TfrmKvdMain::runResultsFilter()
{
    btnFilterSQL->hide();
    const TFilterSpec spec = ParseFilterSpec(edtFilterSpec->text());
    // Both must hold: an open panel with the switch off counts as inactive, and so does a closed
    // panel with the switch on.
    const bool active = btnFilterShowHide->property("Tag").toInt() > 0 && chkFilterSwitch->isChecked();
    // the grid is not painted while heights change
    sgResultsView->setUpdatesEnabled(false);
    const TFilterRun run = FilterGridRows(*sgResults, spec, chkFilterNOT->isChecked(), active, fWasFiltered);
    sgResultsView->setUpdatesEnabled(true);
    if (!run.Condition.isEmpty()) {
        // The tooltip doubles as storage: btnFilterSQLClick reads the condition back from it. An
        // empty condition leaves the old tooltip in place, but the button then stays hidden.
        lblFilterHeaderSQL->setToolTip(run.Condition);
        btnFilterSQL->show();
    }
}

// The delayed half of ApplyResultsFilter. It goes back through that method and not straight to
// runResultsFilter, so the row count is looked at again and another delay can follow.
void TfrmKvdMain::DeferredFilter()
{
    if (DeferredFilterGoesOn(fFilterWaiting)) ApplyResultsFilter();
}

// Toggles the panel. The button's Tag property is the open state: above 0 is open, and 0 or a
// missing value is closed. runResultsFilter and closeResultsFilter read the same property.
void TfrmKvdMain::btnFilterShowHideClick()
{
    if (btnFilterShowHide->property("Tag").toInt() <= 0) {
        btnFilterShowHide->setProperty("Tag", 1);
        btnFilterShowHide->setToolTip(QStringLiteral("Close filtering"));
        btnFilterShowHide->setText(QStringLiteral(">\n>\n>"));
        mnuResultsShowFilter1->SetCaption(QStringLiteral("Close Results filter"));
        pnlResultsFilter->setFixedWidth(fFilterOpenWidth);
        edtFilterSpec->setFocus();
        fFilterWaiting = 0;
    } else {
        btnFilterShowHide->setProperty("Tag", 0);
        btnFilterShowHide->setToolTip(QStringLiteral("Show filtering functions..."));
        btnFilterShowHide->setText(QStringLiteral("<\n<\n<"));
        mnuResultsShowFilter1->SetCaption(QStringLiteral("Show Results filter..."));
        // 16 + 4 = 20 pixels remain. The other controls start at 22, so the panel's edge cuts them
        // off without hiding them one by one.
        pnlResultsFilter->setFixedWidth(btnFilterShowHide->width() + 4);
    }
    // Runs in both directions, after Tag has changed, because runResultsFilter takes the open
    // state from it.
    ApplyResultsFilter();
}

void TfrmKvdMain::closeResultsFilter()
{
    HideColumnPopUp();
    // The click handler is a toggle, so without this test a closed panel would open.
    if (btnFilterShowHide->property("Tag").toInt() > 0) btnFilterShowHideClick();
}

// Typing turns a switched-off filter on. Checking the box emits toggled, and chkFilterSwitchClick
// then applies the filter, so either branch asks for one run.
void TfrmKvdMain::edtFilterSpecChange()
{
    if (chkFilterSwitch->isChecked()) ApplyResultsFilter();
    else chkFilterSwitch->setChecked(true);
}

void TfrmKvdMain::chkFilterSwitchClick()
{
    const bool on = chkFilterSwitch->isChecked();
    chkFilterSwitch->setText(on ? QStringLiteral("Filter  [ ON ]") : QStringLiteral("Filter  [Off]"));
    setBackColor(shFilterStatus, on ? RGBColor(233, 247, 213) : RGBColor(223, 223, 223), chkFilterSwitch);
    if (btnFilterShowHide) ApplyResultsFilter();
}

void TfrmKvdMain::chkFilterNOTClick()
{
    chkFilterNOT->setText(chkFilterNOT->isChecked() ? QStringLiteral("Invert  [ ON ]")
                                                    : QStringLiteral("Invert  [Off]"));
    if (btnFilterShowHide) ApplyResultsFilter();
}

// Puts the condition of the last filter run into the query text. The editor is left alone when
// InsertFilterCondition reports no change.
void TfrmKvdMain::btnFilterSQLClick()
{
    const TFilterInsert r = InsertFilterCondition(memQry->Text(), memQry->SelStart(), memQry->SelLength(),
                                                  lblFilterHeaderSQL->toolTip(), curTable, curSchema);
    if (!r.Changed) return;
    // The old text has to be handed over before SetText replaces it.
    PushQueryText(memQry->Text(), false);
    memQry->SetText(r.Text);
    // The caret position counts in the new text, so it is set after that text is in place.
    memQry->SetSelStart(r.Caret);
    memQry->setFocus();
}

void TfrmKvdMain::mnuResultsFindSet1Click()
{
    // A marker distinct from an empty entry: cancelling leaves the current search as it is, while
    // an empty entry clears it.
    const QString cancel = QStringLiteral("#CANCEL!#");
    const QString s = InputText(QStringLiteral("Find in Results..."), QStringLiteral("Text to Find: "), fFind, cancel,
                                60, false, nullptr);
    if (s == cancel) return;
    // Stored before the search because FindInResults reads fFind. When nothing matches, the clear
    // call at the end empties it again.
    fFind = s;
    if (fFind.isEmpty()) {
        mnuResultsFindClearClick();
    } else if (FindInResults()) {
        mnuResultsFindSet1->SetCaption(QStringLiteral("Finding \"") + fFind + u'"');
    } else {
        ShowNotice(QStringLiteral("Value not found"), QStringLiteral("No matches found for: \"") + fFind +
                                                          QStringLiteral("\"..."),
                   9, false);
        mnuResultsFindClearClick();
    }
}

void TfrmKvdMain::mnuResultsFindNext1Click()
{
    FindInResults();
}

void TfrmKvdMain::mnuResultsFindClearClick()
{
    fFind.clear();
    mnuResultsFindSet1->SetCaption(QString::fromLatin1(kFindCaption));
    sgResultsView->viewport()->update();
}

// Searches from the current row and moves the selection to the match, keeping the column. Returns
// false and leaves the selection alone when there is no match. With no current cell it starts from
// row 0 and uses column 0.
bool TfrmKvdMain::FindInResults()
{
    const QModelIndex cur = sgResultsView->currentIndex();
    const TStringGridModel* m = sgResultsView->GridModel();
    // The view counts model rows while FindRowInGrid works on grid rows, so the row is converted
    // here and converted back below. With a row offset of 1, a match in grid row 5 is model row 4.
    const int current = cur.isValid() ? m->GridRow(cur.row()) : 0;
    const int row = FindRowInGrid(*sgResults, fFind, current);
    if (row < 0) return false;
    const int col = cur.isValid() ? cur.column() : 0;
    sgResultsView->setCurrentIndex(m->index(row - m->RowOffset(), col));
    sgResultsSelectCell(m->GridCol(col), row);
    sgResultsView->setFocus();
    sgResultsView->viewport()->update();
    return true;
}
