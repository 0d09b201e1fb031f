// The project window's Search page: the file, table and field searches and their results.
#include "KvdOView.h"

#include "ComboEnter.h"
#include "KMessg.h"
#include "KvdMainParts.h"
#include "KvdSearch.h"
#include "StdSQLite3.h"
#include "StdTools.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Builds the three-way choice used on the table page and again on the field page. The button group
// is handed back through Items and is a child of the box, so it is freed with it and needs no
// deleting by the caller.
QGroupBox* lookInGroup(QWidget* Parent, QButtonGroup*& Items)
{
    // the caption is a label of its own, so no style cuts it
    auto* g = new QGroupBox(Parent);
    Items = new QButtonGroup(g);
    auto* v = new QVBoxLayout(g);
    v->setSpacing(2);
    v->addWidget(new QLabel(QStringLiteral(" Look inside: "), g));
    const char* const captions[] = {"  this Project (Databases on the left)", "  results from previous searches (below)",
                                    "  both"};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(QString::fromLatin1(captions[i]), g);
        // The id is the position in the captions: 0 project, 1 earlier results, 2 both.
        // rgSearchLookIn1Click finds the matching button by it, and schemaSearch passes the
        // checked id on to SearchCandidates, so a change in the order of captions changes what is
        // searched.
        Items->addButton(r, i);
        v->addWidget(r);
    }
    v->addStretch(1);
    // One button is checked from the start, so checkedId() has a real choice to return and not -1,
    // even if the user never touches the group.
    Items->button(2)->setChecked(true);
    return g;
}

QToolButton* goButton(QWidget* Parent, const char* Name)
{
    auto* b = new QToolButton(Parent);
    b->setObjectName(QString::fromLatin1(Name));
    b->setText(QStringLiteral("  Find"));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// The box's items as a history list, and back with Text on top as its current text.
QStringList historyOf(const QComboBox* Box)
{
    QStringList l;
    for (int i = 0; i < Box->count(); ++i) l << Box->itemText(i);
    return l;
}
QString takeHistory(QComboBox* Box)
{
    QStringList h = historyOf(Box);
    // The text is read before the box is refilled and set again at the end: clearing the box and
    // adding items both move its current item, which would change the text it shows.
    const QString t = SearchHistoryAdd(h, Box->currentText());
    Box->clear();
    Box->addItems(h);
    Box->setCurrentText(t);
    return t;
}
}  // namespace

// Lays out the table and field pages with one shared lambda and wires the controls of all three
// searches. The pages, the search boxes and the file page's own controls must exist before this
// runs, as they are used here as parents and signal senders.
void TfrmKvdOview::buildSearchTabs()
{
    btnSearchTableGo = goButton(tsSearchTable, "btnSearchTableGo");
    btnSearchFieldGo = goButton(tsSearchField, "btnSearchFieldGo");
    rgSearchLookIn1 = lookInGroup(tsSearchTable, rgSearchLookIn1Items);
    rgSearchLookIn2 = lookInGroup(tsSearchField, rgSearchLookIn2Items);
    const auto tab = [](QWidget* Tab, const QString& Caption, QComboBox* Box, QToolButton* Go, QGroupBox* Group) {
        auto* g = new QGridLayout(Tab);
        g->addWidget(new QLabel(Caption, Tab), 0, 0);
        g->addWidget(Box, 0, 1);
        g->addWidget(Go, 0, 2);
        g->addWidget(Group, 1, 0, 1, 3);
        // Extra width goes to the search box; the caption and the button keep their own size.
        g->setColumnStretch(1, 1);
    };
    tab(tsSearchTable, QStringLiteral("Table to find:"), edtSearchTableSearch, btnSearchTableGo, rgSearchLookIn1);
    tab(tsSearchField, QStringLiteral("Table-object or Field to find:"), edtSearchFieldSearch, btnSearchFieldGo,
        rgSearchLookIn2);
    // idClicked comes from a user's click and not from setChecked, so when the handler checks the
    // same choice in the other group no second call comes back.
    connect(rgSearchLookIn1Items, &QButtonGroup::idClicked, this, [this](int i) { rgSearchLookIn1Click(i); });
    connect(rgSearchLookIn2Items, &QButtonGroup::idClicked, this, [this](int i) { rgSearchLookIn1Click(i); });
    connect(btnSearchDBGo, &QToolButton::clicked, this, [this] { btnSearchDBGoClick(); });
    connect(btnSearchTableGo, &QToolButton::clicked, this, [this] { btnSearchTableGoClick(); });
    connect(btnSearchFieldGo, &QToolButton::clicked, this, [this] { btnSearchFieldGoClick(); });
    connect(btnSearchDBBrowse, &QToolButton::clicked, this, [this] { btnSearchDBBrowseClick(); });
    // Enter in the folder box only moves on to the search text; the search itself starts from
    // there.
    connect(edtSearchDBFolder, &QLineEdit::returnPressed, this, [this] { edtSearchDBText->setFocus(); });
    // Enter searches for the text the box shows
    EnterKeepsShownText(edtSearchDBText, [this] { btnSearchDBGoClick(); });
    EnterKeepsShownText(edtSearchTableSearch, [this] { btnSearchTableGoClick(); });
    EnterKeepsShownText(edtSearchFieldSearch, [this] { btnSearchFieldGoClick(); });
    connect(pgcSearch, &QTabWidget::currentChanged, this, [this] { pgcSearchChange(); });
}

// Finishes the help label and builds the result list with its buttons. It reads the current search
// page for the help text, so it must run after the tabs are made.
void TfrmKvdOview::buildSearchResults(QWidget* Results)
{
    // the help panel, made by now
    lblSearchH1->setCursor(Qt::PointingHandCursor);
    // Plain text keeps characters such as < in the help from being read as markup.
    lblSearchH1->setTextFormat(Qt::PlainText);
    // A QLabel has no click signal, so the release of the left button over it is caught with an
    // event filter.
    lblSearchH1->installEventFilter(new kvdmain::TEventHook(lblSearchH1, QEvent::MouseButtonRelease, [this](QEvent* e) {
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) lblSearchH1Click();
    }));

    // currentChanged reports later changes of the page only, so the help text of the first page is
    // set by hand.
    pgcSearchChange();
    auto* rl = new QVBoxLayout(Results);
    rl->setContentsMargins(0, 0, 0, 0);
    auto* rh = new QHBoxLayout();
    btnSearchDBResultsOpen = new QPushButton(QStringLiteral("Open"), Results);
    btnSearchDBResultAddSelected = new QPushButton(QStringLiteral("Add"), Results);
    btnSearchDBResultAddAll = new QPushButton(QStringLiteral("Add All"), Results);
    btnSearchExpand = new QToolButton(Results);
    for (QPushButton* b : {btnSearchDBResultsOpen, btnSearchDBResultAddSelected, btnSearchDBResultAddAll}) rh->addWidget(b);
    rh->addStretch(1);
    rh->addWidget(btnSearchExpand);
    rl->addLayout(rh);
    rl->addWidget(lbSearchResult, 1);
    connect(btnSearchDBResultsOpen, &QPushButton::clicked, this, [this] { btnSearchDBResultsOpenClick(); });
    connect(btnSearchDBResultAddSelected, &QPushButton::clicked, this, [this] { btnSearchDBResultAddSelectedClick(); });
    connect(btnSearchDBResultAddAll, &QPushButton::clicked, this, [this] { btnSearchDBResultAddAllClick(); });
    connect(btnSearchExpand, &QToolButton::clicked, this, [this] { expandPane(-1); });
    // Double-click here and Enter below share the Open button's handler. They stay live while a
    // search has that button disabled, so the handler has to test fSearching itself.
    connect(lbSearchResult, &QListWidget::itemDoubleClicked, this, [this] { btnSearchDBResultsOpenClick(); });
    lbSearchResult->installEventFilter(new kvdmain::TEventHook(lbSearchResult, QEvent::KeyPress, [this](QEvent* e) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) btnSearchDBResultsOpenClick();
    }));

}

// Keeps the two pages on the same choice: a click on "both" (2) on the table page also checks
// button 2 on the field page. The group that was clicked already has its button checked and is
// passed over.
void TfrmKvdOview::rgSearchLookIn1Click(int Index)
{
    for (QButtonGroup* g : {rgSearchLookIn1Items, rgSearchLookIn2Items})
        if (QAbstractButton* b = g->button(Index); b && !b->isChecked()) b->setChecked(true);
}

void TfrmKvdOview::pgcSearchChange()
{
    lblSearchH1->setText(SearchHelpText(pgcSearch->currentIndex()));
}

// Folds or unfolds the help and changes the height of the panel around it by the same amount. A
// help panel 24 pixels high counts as folded. With a folded search panel of 200 and help that
// needs 90, unfolding gives 90 and 200 + 90 - 24 = 266; folding returns to 24 and 200.
void TfrmKvdOview::lblSearchH1Click()
{
    if (pnlSearchHelp->height() > 24) {
        pnlSearchHelp->setFixedHeight(24);
        if (fSearchPanelFolded > 0) pnlSearch->setFixedHeight(fSearchPanelFolded);
    } else {
        // Measured only while no folded height is stored, so repeated folding works from the same
        // base and the panel does not creep up or down.
        if (fSearchPanelFolded <= 0) fSearchPanelFolded = pnlSearch->height();
        // Without a Tag property this is 0, and the size hint or the minimum of 24 decides the
        // height.
        const int design = pnlSearchHelp->property("Tag").toInt();
        lblSearchH1->setMinimumHeight(24);
        pnlSearchHelp->setFixedHeight(std::max({24, design, pnlSearchHelp->sizeHint().height()}));
        pnlSearch->setFixedHeight(fSearchPanelFolded + pnlSearchHelp->height() - 24);
    }
}

void TfrmKvdOview::btnSearchDBBrowseClick()
{
    const QString f = BrowseForFile(edtSearchDBFolder->text(), QStringLiteral("*"), QStringLiteral("All files"), QString(),
                                    false, false, false, QStringLiteral("Select Folder..."));
    // A cancelled dialog or a path that does not exist leaves the folder box as it was.
    if (f.isEmpty() || !QFileInfo::exists(f)) return;
    // absolutePath drops the file's name: picking /data/a.db puts /data into the box.
    edtSearchDBFolder->setText(QFileInfo(f).absolutePath());
}

// Makes the callbacks through which the search routines reach this window. The search runs in the
// window's own thread, so these calls are also where repaints, clicks and a close get their turn.
// A caller must therefore expect the window to be gone when its search returns.
TSearchPorts TfrmKvdOview::searchPorts()
{
    // events run inside the ports: each one checks that the window is still there
    QPointer<TfrmKvdOview> self(this);
    TSearchPorts p;
    p.ClearLines = [self] {
        if (self) self->lbSearchResult->clear();
    };
    p.AddLine = [self](const QString& Line) {
        if (!self) return;
        self->lbSearchResult->addItem(Line);
        self->lbSearchResult->scrollToBottom();
        QCoreApplication::processEvents();
    };
    // Returns false and leaves Status untouched when no header is held for the file, or when the
    // window is gone.
    p.StoredStatus = [self](const QString& File, int& Status) {
        const TSQLite3FileHeader* h = self ? self->fDBFileStatus.HeaderOf(File) : nullptr;
        if (h) Status = h->Status;
        return h != nullptr;
    };
    // Events are run first, so a stop or close that is already waiting counts in this very answer.
    // A window that has gone counts as stopped.
    p.Stopped = [self] {
        QCoreApplication::processEvents();
        return !self || self->fSearchStop;
    };
    p.Pause = [self](int Ms) {
        // in short slices, so that a close does not wait for the pause
        QElapsedTimer t;
        t.start();
        // A pause of 120 ms runs as slices of about 50, 50 and 20 ms, and a stop is noticed at the
        // end of the current slice.
        while (self && !self->fSearchStop && t.elapsed() < Ms) {
            QEventLoop loop;
            QTimer::singleShot(int(std::min<qint64>(50, Ms - t.elapsed())), &loop, &QEventLoop::quit);
            loop.exec();
        }
    };
    return p;
}

// A search starts only in a window that is not closing: once a close is accepted the window
// is freed at the next turn of the event loop, which the search's ports let run.
bool TfrmKvdOview::searchAllowed() const
{
    // fSearching is tested although the Find buttons are disabled during a search, because Enter
    // in a search box still leads here while the ports run events.
    return !fSearching && !fSearchStop && !fClosing;
}

// Only the buttons are switched off; the boxes and the list stay usable. Every call with true
// needs its call with false, or no further search can start.
void TfrmKvdOview::setSearchBusy(bool Busy)
{
    fSearching = Busy;
    for (QWidget* w : std::initializer_list<QWidget*>{btnSearchDBGo, btnSearchTableGo, btnSearchFieldGo,
                                                      btnSearchDBResultsOpen, btnSearchDBResultAddSelected,
                                                      btnSearchDBResultAddAll})
        w->setEnabled(!Busy);
}

// Replaces the lines shown during the search with the final ones. Names[i] belongs to Lines[i] and
// is kept in the row's user data, where the open and add handlers look for it. Rows beyond the end
// of Names get none and later read back as an empty byte array.
void TfrmKvdOview::showSearchResults(const QStringList& Lines, const QList<QByteArray>& Names)
{
    lbSearchResult->clear();
    lbSearchResult->addItems(Lines);
    for (int i = 0; i < Names.size() && i < lbSearchResult->count(); ++i)
        lbSearchResult->item(i)->setData(Qt::UserRole, Names[i]);
    if (lbSearchResult->count() > 0) {
        // With the first row current and the list focused, Enter opens the first hit at once.
        lbSearchResult->setCurrentRow(0);
        lbSearchResult->setFocus();
    }
}

void TfrmKvdOview::btnSearchDBGoClick()
{
    doSearchDB();
}

// Runs the file search from start to end within this call. The history is touched only after
// searchAllowed agrees, and the busy flag is set before the first port can run events, so a second
// start is turned away.
void TfrmKvdOview::doSearchDB()
{
    if (!searchAllowed()) return;
    const QString text = takeHistory(edtSearchDBText);
    setSearchBusy(true);
    QPointer<TfrmKvdOview> self(this);
    QStringList found;
    QList<QByteArray> names;
    // If the search throws, found is still empty. The code then goes on below, shows an empty list
    // and releases the buttons.
    try {
        const QList<TSearchPlace> places = SearchPlaces(FileEntries(), chkSearchDBInSpecified->isChecked(),
                                                        edtSearchDBFolder->text().trimmed(),
                                                        chkSearchDBSubFolders->isChecked());
        found = SearchDBFiles(places, SearchFileMask(text), searchPorts(), &names);
    } catch (...) {
    }
    // The window may have been freed while the ports ran events; from here on its members are
    // used, so this test has to come first.
    if (!self) return;
    // A stopped search does not replace the list with its result.
    if (!fSearchStop) showSearchResults(found, names);
    setSearchBusy(false);
}

void TfrmKvdOview::btnSearchTableGoClick()
{
    schemaSearch(false);
}

void TfrmKvdOview::btnSearchFieldGoClick()
{
    schemaSearch(true);
}

// The table and field searches share this path; FieldSearch picks the box, the choice group and
// the kind of match. Its guards follow the same order as in doSearchDB.
void TfrmKvdOview::schemaSearch(bool FieldSearch)
{
    if (!searchAllowed()) return;
    QComboBox* box = FieldSearch ? edtSearchFieldSearch : edtSearchTableSearch;
    const QString pattern = SearchLikePattern(takeHistory(box));
    setSearchBusy(true);
    // each row with the bytes of its file's name, where the search that listed it kept them
    QStringList results;
    QList<QByteArray> resultNames;
    // The rows are copied before the search starts, because they can be its input while its ports
    // clear and refill the same list.
    for (int i = 0; i < lbSearchResult->count(); ++i) {
        results << lbSearchResult->item(i)->text();
        resultNames << lbSearchResult->item(i)->data(Qt::UserRole).toByteArray();
    }
    const int lookIn = (FieldSearch ? rgSearchLookIn2Items : rgSearchLookIn1Items)->checkedId();
    QPointer<TfrmKvdOview> self(this);
    QStringList found;
    QList<QByteArray> names;
    try {
        // The search gets a connection object of its own and leaves those of the database windows
        // alone.
        TSQLite3Database db;
        QList<QByteArray> candidateNames;
        const QStringList candidates =
            SearchCandidates(lookIn, !FieldSearch, FileEntries(), results, resultNames, &candidateNames);
        found = SearchSchemas(db, candidates, pattern, FieldSearch, searchPorts(), candidateNames, &names);
    } catch (...) {
    }
    if (!self) return;
    if (!fSearchStop) showSearchResults(found, names);
    setSearchBusy(false);
}

void TfrmKvdOview::btnSearchDBResultsOpenClick()
{
    if (fSearching) return;
    QListWidgetItem* it = lbSearchResult->currentItem();
    if (!it || it->text().trimmed().isEmpty() || refuseSearchRow(it)) return;
    openDB(it->text());
}

// Shows the reason and returns true when the row must not be opened. The row's text is checked
// together with the file name bytes stored by showSearchResults; an empty answer from the check
// means the row may be used.
bool TfrmKvdOview::refuseSearchRow(const QListWidgetItem* Row)
{
    const QString e = SearchResultOpenRefusal(Row->text(), Row->data(Qt::UserRole).toByteArray());
    if (!e.isEmpty()) ShowNotice(QStringLiteral("Open Database"), e, 9, true);
    return !e.isEmpty();
}

void TfrmKvdOview::btnSearchDBResultAddSelectedClick()
{
    if (fSearching) return;
    QListWidgetItem* it = lbSearchResult->currentItem();
    if (!it || it->text().trimmed().isEmpty() || refuseSearchRow(it)) return;
    // The project's list is changed first; the display, the saved project and the status are then
    // brought up to date from it.
    AddSearchResult(fDBFiles, it->text());
    showFileList();
    saveProject();
    updateDBStatus();
}

void TfrmKvdOview::btnSearchDBResultAddAllClick()
{
    if (fSearching || lbSearchResult->count() == 0) return;
    // a row whose text names another file is left out, said once
    bool refused = false;
    for (int i = 0; i < lbSearchResult->count(); ++i) {
        const QListWidgetItem* it = lbSearchResult->item(i);
        if (it->text().trimmed().isEmpty()) continue;
        // The check is made silently for each row, and refuseSearchRow is called only for the
        // first one that fails. If rows 2 and 5 are refused, row 2 brings the notice and row 5 is
        // skipped without one.
        if (SearchResultOpenRefusal(it->text(), it->data(Qt::UserRole).toByteArray()).isEmpty())
            AddSearchResult(fDBFiles, it->text());
        else if (!refused)
            refused = refuseSearchRow(it);
    }
    // Done once after the loop, so adding many rows redraws and saves the project a single time.
    showFileList();
    saveProject();
    updateDBStatus();
}
