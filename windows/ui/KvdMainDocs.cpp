// The database window's documentation page, its context help and the "Copy as Code" menus.
#include "KvdMain.h"
#include "KvdHeldFiles.h"
#include "KvdMainParts.h"

#include "CodeExport.h"
#include "KvdAbout.h"
#include "KvdKeyTable.h"
#include "KvdSaveTarget.h"
#include "KMessg.h"
#include "KvdSQLDocIndex.h"
#include "StdTools.h"
#include "SynEdit.h"
#include "TMenuItem.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabWidget>

void TfrmKvdMain::buildDocsPage()
{
    auto* g = new QGridLayout(tsDocs);
    g->addWidget(new QLabel(QStringLiteral("Search SQLite On-line Documentation "), tsDocs), 0, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Search for:"), tsDocs), 1, 0);
    edtDocsSearch = new QLineEdit(tsDocs);
    edtDocsSearch->setObjectName(QStringLiteral("edtDocsSearch"));
    g->addWidget(edtDocsSearch, 1, 1);
    btnDocsSearch = new QPushButton(QStringLiteral("Search"), tsDocs);
    btnDocsSearch->setObjectName(QStringLiteral("btnDocsSearch"));
    btnDocsSearch->setToolTip(QStringLiteral("Open a Web-Search with the specified Search-for Text"));
    g->addWidget(btnDocsSearch, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("SQL element: "), tsDocs), 2, 0);
    cbDocsSQLItem = new QComboBox(tsDocs);
    cbDocsSQLItem->setObjectName(QStringLiteral("cbDocsSQLItem"));
    g->addWidget(cbDocsSQLItem, 2, 1);
    btnDocsSQLItem = new QPushButton(QStringLiteral("Open"), tsDocs);
    btnDocsSQLItem->setObjectName(QStringLiteral("btnDocsSQLItem"));
    btnDocsSQLItem->setToolTip(QStringLiteral("Go to the Online-documentation for the selected SQL element"));
    g->addWidget(btnDocsSQLItem, 2, 2);
    // The links start at row 3, below the heading, the search line and the SQL element line.
    buildDocsLinks(g, 3);
    g->setColumnStretch(1, 1);
    // Row 7 takes the spare height and must stay below the last button. Nine links in threes fill
    // rows 3 to 5 and the About button stands in row 6; another row of links would mean moving
    // this number.
    g->setRowStretch(7, 1);
    connect(btnDocsSearch, &QPushButton::clicked, this, [this] { btnDocsSearchClick(); });
    connect(btnDocsSQLItem, &QPushButton::clicked, this, [this] { btnDocsSQLItemClick(); });
}

void TfrmKvdMain::FillDocsItems()
{
    fDocsItems.Clear();
    for (int i = 0; i < hlp.Count(); ++i) {
        const qsizetype c = hlp[i].indexOf(u',');
        // An entry without a comma still adds an empty name. Position i in fDocsItems and in the
        // combo box must remain position i in hlp, because btnDocsSQLItemClick uses the combo
        // index to pick the page.
        fDocsItems.Add(c < 0 ? QString() : hlp[i].left(c));
    }
    cbDocsSQLItem->clear();
    cbDocsSQLItem->addItems(fDocsItems.ToQStringList());
    cbDocsSQLItem->setCurrentIndex(fDocsItems.IndexOf(QStringLiteral("SELECT")));
}

void TfrmKvdMain::btnDocsSQLItemClick()
{
    const int i = cbDocsSQLItem->currentIndex();
    // With nothing selected the index is -1; the upper bound guards against a combo box that holds
    // more items than hlp.
    if (i >= 0 && i < hlp.Count()) OpenSQLDocPage(hlp[i]);
}

void TfrmKvdMain::btnDocsSearchClick()
{
    const QString t = edtDocsSearch->text().trimmed();
    if (!t.isEmpty()) OpenDocSearch(t);
}

void TfrmKvdMain::memQryClick()
{
    // The callback supplies a random letter: bounded(26) gives 0 to 25, hence A to Z. The outcome
    // is kept in two fields and in the combo selection until mnuQryHelpSel1Click uses it.
    const TQuickHelp h = FindQuickHelp(memQry->Text(), memQry->CaretPos(), fDocsItems,
                                       [] { return QChar(char16_t(u'A' + QRandomGenerator::global()->bounded(26))); });
    fQuickHelpAvail = h.Index >= 0;
    fQuickHelpStr = h.Word;
    // The combo box itself carries the found element to the menu command, which opens whatever is
    // selected there at that time.
    if (fQuickHelpAvail) cbDocsSQLItem->setCurrentIndex(h.Index);
    bool enabled = false;
    // QuickHelpCaption also fills enabled, so the caption has to be fetched before the item's
    // state is set.
    mnuQryHelpSel1->SetCaption(QuickHelpCaption(h, fDocsItems, enabled));
    mnuQryHelpSel1->setEnabled(enabled);
}

void TfrmKvdMain::mnuQryHelpSel1Click()
{
    if (fQuickHelpAvail) {
        btnDocsSQLItemClick();
    } else if (!fQuickHelpStr.isEmpty()) {
        // The search box is borrowed, as btnDocsSearchClick takes its text from there. The user's
        // own text is saved first and put back after the search has been opened.
        const QString keep = edtDocsSearch->text();
        edtDocsSearch->setText(fQuickHelpStr.toLower());
        btnDocsSearchClick();
        // The word is used up by one search: choosing the item again without another click in the
        // query box only shows the documentation page.
        fQuickHelpStr.clear();
        edtDocsSearch->setText(keep);
    }
    PageControl1->setCurrentWidget(tsDocs);
}

void TfrmKvdMain::BuildCopyAsCodeMenus()
{
    TStringList names;
    ListCodifyNames(names);
    for (TMenuItem* m : {mnuQryCopyCode1, mmnuQueryCopyCode1}) {
        // the old items may be running their click right now
        for (int i = 0; i < m->Count(); ++i)
            if (TMenuItem* old = m->Items(i)) old->deleteLater();
        // The list is emptied only after the loop, which needs it to reach the old items. Their
        // deletion waits for the event loop, so an item whose click led here is still alive when
        // its handler returns.
        m->Clear();
        for (int i = 0; i < names.Count(); ++i)
            m->Add(NewMenuItem(m, names[i], i, [this](QObject* s) { mnuQryCopyCodeC1Click(s); }, QString(), false, 68));
        kvdmain::line(m);
        m->Add(NewMenuItem(m, QStringLiteral("Codify Settings..."), 0, [this](QObject*) { mnuQryCopyCodeEditClick(); },
                           QString(), false, 69));
    }
}

// ---- link buttons, script exports and memory release ----

namespace {
// The notice moved left by 80 % of its width and up by 120 % of its height, kept on its screen.
void placeExportNotice(QWidget* Notice)
{
    if (!Notice) return;
    // A notice of 400 by 100 at (500, 300) moves left by 320 and up by 120, to (180, 180).
    QPoint p = Notice->pos() - QPoint(int(Notice->width() * 0.8), int(Notice->height() * 1.2));
    if (const QScreen* s = Notice->screen()) {
        const QRect a = s->availableGeometry();
        // Only the left and top edges are checked, since the notice moves only left and up.
        p.setX(std::max(p.x(), a.left()));
        p.setY(std::max(p.y(), a.top()));
    }
    Notice->move(p);
}
}  // namespace

void TfrmKvdMain::buildDocsLinks(QGridLayout* G, int Row)
{
    const THelpLinks links = HelpLinks();
    struct Link {
        // A reference to the window's own pointer member, so that the loop below fills
        // btnDocsLangRef and the others while it walks the table.
        QPushButton*& Button;
        const char* Name;
        QString Caption, Address;
    };
    const Link rows[] = {
        {btnDocsLangRef, "btnDocsLangRef", QStringLiteral(" SQL as Understood by SQLite"), links.SQLLanguage},
        {btnDocsOnlineDocs, "btnDocsOnlineDocs", QStringLiteral(" on-line Documentation"), links.OnlineDocs},
        {btnDocsCoreFuncs, "btnDocsCoreFuncs", QStringLiteral("SQL Core Functions"), links.CoreFuncs},
        {btnDocsDateTime, "btnDocsDateTime", QStringLiteral("SQL Date and Time Functions"), links.DateFuncs},
        {btnDocsAggrFuncs, "btnDocsAggrFuncs", QStringLiteral("SQL Aggregate Functions"), links.AggrFuncs},
        {btnDocsSQLiteWeb, "btnDocsSQLiteWeb", LinkCaption(links.SQLiteHome), links.SQLiteHome},
        {btnDocsW3SchoolsSQL, "btnDocsW3SchoolsSQL", QStringLiteral("SQL Tutorial"), links.Tutorial},
        {btnDocsLodcWeb, "btnDocsLodcWeb", QStringLiteral("www"), links.MakerWeb},
        {btnDocsBugReport, "btnDocsBugReport", QStringLiteral("  Bug Report / Suggestions"), links.BugReport},
    };
    int i = 0;
    for (const Link& l : rows) {
        // A link whose caption comes out empty falls back to a fixed one, so no button is left
        // blank.
        l.Button = new QPushButton(l.Caption.isEmpty() ? QStringLiteral("SQLite") : l.Caption, tsDocs);
        l.Button->setObjectName(QString::fromLatin1(l.Name));
        // The tooltip carries the link's address along with the button that is passed to the
        // shared click handler. Without an address the button stays visible but disabled.
        l.Button->setToolTip(l.Address);
        l.Button->setEnabled(!l.Address.trimmed().isEmpty());
        // The button pointer is captured by value because the rows table is local and gone when
        // the click arrives.
        connect(l.Button, &QPushButton::clicked, this, [this, b = l.Button] { btnDocsLangRefClick(b); });
        // Three buttons to a row: the fifth link, with i = 4, goes to the second row, second
        // column.
        G->addWidget(l.Button, Row + i / 3, i % 3);
        ++i;
    }
    btnDocsAbout = new QPushButton(QStringLiteral("  About Lodestaff"), tsDocs);
    btnDocsAbout->setObjectName(QStringLiteral("btnDocsAbout"));
    // Adding 2 before dividing rounds up to the first free row. Nine links give 11 / 3 = 3, so
    // with Row = 3 the button lands in row 6; a tenth link would push it to row 7.
    G->addWidget(btnDocsAbout, Row + (i + 2) / 3, 0);
}

void TfrmKvdMain::buildExportCommands()
{
    // A caption that was not found gives a null item, which is skipped. An item that was found
    // gets its handler first and is then enabled.
    auto bind = [](TMenuItem* Item, TNotifyEvent OnClick) {
        if (!Item) return;
        Item->SetOnClick(std::move(OnClick));
        Item->setEnabled(true);
    };
    // The items are looked up by their caption, so these texts must match the ones the menus were
    // built with; a changed caption leaves the item without a handler.
    mmnuDatabaseFileExport1 = kvdmain::childByCaption(mmnuDatabase, QStringLiteral("Export Database to Script..."));
    mnuDatabaseFreeMem1 = kvdmain::childByCaption(mmnuDatabase, QStringLiteral("Release non-essential Memory"));
    mnuTableExport1 = kvdmain::childByCaption(puTable, QStringLiteral("Export Table to Script..."));
    bind(mmnuDatabaseFileExport1, [this](QObject*) { mmnuDatabaseFileExport1Click(); });
    bind(mnuDatabaseFreeMem1, [this](QObject*) { mnuDatabaseFreeMem1Click(); });
    bind(mnuTableExport1, [this](QObject*) { mmnuTableExport1Click(); });
    // the about box
    bind(kvdmain::childByCaption(mmnuHelp, QStringLiteral("About")), [](QObject*) { ShowAboutBox(); });
    bind(kvdmain::childByCaption(mmnuView, QStringLiteral("SQLite && System versions (About)")),
         [](QObject*) { ShowAboutBox(); });
    btnDocsAbout->setEnabled(true);
    // The button is made by buildDocsLinks, so the documentation page has to be built before this
    // method runs.
    connect(btnDocsAbout, &QPushButton::clicked, this, [] { ShowAboutBox(); });
}

void TfrmKvdMain::mmnuDatabaseFileExport1Click()
{
    exportScript(false);
}

void TfrmKvdMain::mmnuTableExport1Click()
{
    exportScript(true);
}

void TfrmKvdMain::exportScript(bool Table)
{
    // busyRefused stands last, so it is asked only when a database is open and, for a table
    // export, a table is chosen.
    if (!sql || !sql->IsOpen() || (Table && curTable.isEmpty()) || busyRefused()) return;
    // 1
    const QString file = BrowseForFile(QString(), QStringLiteral("*.txt;*.sql;"), QStringLiteral("Text Files"),
                                       QStringLiteral("sql"), false, true, false);
    // An empty name means that no file was chosen. The overwrite question comes only for a file
    // that exists, and a refusal there ends with the same status as no choice.
    if (file.isEmpty() || (QFileInfo::exists(file) && !kvdmain::askYesNo(QStringLiteral("Save to File..."),
                                                                       QStringLiteral("The file already exists, Overwrite it?"), 30))) {
        SetStatus(QStringLiteral("Export aborted by User..."));
        return;
    }
    // a FIFO, device or folder is refused before it is opened, as is a file the program holds
    TCheckedTarget target(file, ProgramHeldTest());
    // Only these two refusals are final at this point; the others show after Replace and are
    // sorted out below.
    if (target.Refusal() == TWriteRefusal::Held || target.Refusal() == TWriteRefusal::NotRegular) {
        SetStatus(SaveTargetRefusal(target));
        return;
    }
    // 2
    QPointer<TKMessg> notice = ShowNotice(Table ? QStringLiteral("Exporting Table") : QStringLiteral("Exporting Database"),
                                          QStringLiteral("This may take some time, Please wait..."), 0, false);
    placeExportNotice(notice);
    fExportNotice = notice;
    // Lets the notice appear before the long run starts.
    QCoreApplication::processEvents();
    // 3: the file is replaced only by a complete script
    fShowProgress = true;
    QString err;
    bool ok = false;
    {
        // The wait object lives only in this block, so it is gone before the result is shown.
        TPromptWait wait;
        ok = target.Replace(
            [&](QIODevice& Out, QString& e) {
                // A false return makes the replacement fail, with the database's message in err.
                const bool done = Table ? sql->ExportTableScript(curTable, Out, 16384, true, curSchema)
                                        : sql->ExportDBScript(Out, 16384, true);
                if (!done) e = sql->LastError();
                return done;
            },
            err);
    }
    // This text stands when err is filled, that is when the script itself failed. The branches
    // below deal with an empty err, where the target file was the obstacle.
    QString status = QStringLiteral("Export failed: ") + err;
    if (ok) {
        status = (Table ? QStringLiteral("Success exporting Table-Script to: ") : QStringLiteral("Success exporting Script to: ")) +
                 file;
    } else if (err.isEmpty() && (target.Refusal() == TWriteRefusal::Create || target.ResolvedName().isEmpty())) {
        const QString msg = target.Error();
        ShowNotice(QStringLiteral("File Create Error"),
                   (Table ? QStringLiteral("Could create file \"") : QStringLiteral("Could not Save to \"")) + file +
                       QStringLiteral("\":\r") + msg,
                   9, true);
        status = QStringLiteral("File creation failed: ") + msg;
    } else if (err.isEmpty()) {
        // refused at the last look before the rename, or a write the system refused
        status = SaveTargetRefusal(target);
    }
    SetStatus(status);
    // 4
    if (notice) notice->closeDisplay();
    // From here on the window is out of the progress state that was set before the export; each
    // path past that point, failed or not, comes through here.
    fShowProgress = false;
    EndQueryProgress();
    DrawStats();
}

void TfrmKvdMain::mnuDatabaseFreeMem1Click()
{
    if (!sql || !sql->IsOpen() || busyRefused()) return;
    if (sql->ReleaseMem()) {
        SetStatus(QStringLiteral("Success Releasing non-essential memory allocations."));
        DrawStats();
    } else {
        SetStatus(QStringLiteral("Error releasing memory: ") + sql->LastError());
    }
}
