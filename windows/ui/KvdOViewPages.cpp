// The project window's Database Info, Settings, SQLite Log and SQL Documentation pages, and the
// theme viewer with the restart.
#include "KvdOView.h"

#include "KvdHeldFiles.h"
#include "KMessg.h"
#include "KvdAbout.h"
#include "KvdApp.h"
#include "KvdDBInfo.h"
#include "KvdKeyTable.h"
#include "KvdMain.h"
#include "KvdMainParts.h"
#include "KvdSQLDocIndex.h"
#include "Skinpeek.h"
#include "StdSQLite3.h"
#include "StdTools.h"
#include "StyleRegistry.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// A left click on the widget runs the handler.
void onClick(QWidget* Target, std::function<void()> OnClick)
{
    // For widgets such as labels that have no clicked signal. The hook is a child of the widget
    // and goes with it. It asks for mouse releases only, which is what makes the cast to
    // QMouseEvent valid.
    Target->installEventFilter(
        new kvdmain::TEventHook(Target, QEvent::MouseButtonRelease, [f = std::move(OnClick)](QEvent* e) {
            if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) f();
        }));
}

// The captions of the Database Info page, in the order of its lines; the numbers from
// "Write-Mode: " on are right-aligned.
const char* const kInfoCaptions[] = {
    "File Name: ", "Status: ", "Last Modified: ", "Application ID: ", "User Version No: ", "Last Update by: ",
    "Total Freelist Pages: ", "First Freelist Page: ", "Text Encoding: ", "Schema Cookie: ", "Schema Format: ",
    "Total Schema Changes: ", "Changes for this Version: ", "Write-Mode: ", "Read-Mode: ", "DB Page-Size: ",
    "Total Pages: ", "Vacuum Mode: ", "Implied DB Size: ", "Largest Root B-Tree on: ", "Actual File-Size: ",
    "Default Page-cache: "};
// The index of "Write-Mode: ", the first right-aligned line: the captions before it are 0 to 12.
// Adding or removing a caption above it means changing this number too.
constexpr int kInfoLeftLines = 13;
}  // namespace

// ---- Database Info --------------------------------------------------------------

void TfrmKvdOview::buildInfoPage()
{
    // Makes one row for each caption and leaves the values empty; showDBInfo fills them in.
    auto* v = new QVBoxLayout(tsDBInfo);
    lblDBInfoTitle = new QLabel(tsDBInfo);
    lblDBInfoTitle->setObjectName(QStringLiteral("lblDBInfoTitle"));
    QFont f = lblDBInfoTitle->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    lblDBInfoTitle->setFont(f);
    lblDBInfoFolder = new QLabel(tsDBInfo);
    lblDBInfoFolder->setObjectName(QStringLiteral("lblDBInfoFolder"));
    lblDBInfoFolder->setWordWrap(true);
    v->addWidget(lblDBInfoTitle);
    v->addWidget(lblDBInfoFolder);
    auto* g = new QGridLayout();
    g->setHorizontalSpacing(6);
    int i = 0;
    for (const char* c : kInfoCaptions) {
        const int col = 0;
        const int row = i;
        auto* cap = new QLabel(QString::fromLatin1(c), tsDBInfo);
        auto* val = new QLabel(tsDBInfo);
        auto* unit = new QLabel(tsDBInfo);
        val->setTextInteractionFlags(Qt::TextSelectableByMouse);
        cap->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (i >= kInfoLeftLines) val->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->addWidget(cap, row, col);
        g->addWidget(val, row, col + 1);
        g->addWidget(unit, row, col + 2);
        // The three lists grow together, so one index gives the caption, value and unit of the
        // same line. The other Database Info methods depend on that.
        fInfoCaptions << cap;
        fInfoValues << val;
        fInfoUnits << unit;
        ++i;
    }
    g->setVerticalSpacing(2);
    // Column 3 holds nothing. It takes up the spare width, so caption, value and unit stay close
    // together.
    g->setColumnStretch(3, 1);
    v->addLayout(g);
    v->addStretch(1);
}

// The text must match exactly, including the colon and the space after it: "Status: " is found,
// "Status" gives null.
QLabel* TfrmKvdOview::DBInfoValue(const QString& Caption) const
{
    for (int i = 0; i < fInfoCaptions.size(); ++i)
        if (fInfoCaptions[i]->text() == Caption) return fInfoValues[i];
    return nullptr;
}

QLabel* TfrmKvdOview::DBInfoCaption(const QString& Caption) const
{
    for (QLabel* l : fInfoCaptions)
        if (l->text() == Caption) return l;
    return nullptr;
}

// Shows the header already known for the file, and reads it from disk only if there is none. An
// empty name skips the lookup and goes straight to the read.
void TfrmKvdOview::showDBInfo(const QString& FileName)
{
    const QString file = listEntryFile(FileName);
    TSQLite3FileHeader h;
    // The header is copied, so the page is built the same way from either source.
    if (const TSQLite3FileHeader* known = file.isEmpty() ? nullptr : fDBFileStatus.HeaderOf(file)) h = *known;
    else ReadDBFileHeader(file, h);
    const TDBInfoPage p = DBInfoPage(file, h);
    lblDBInfoTitle->setText(p.Title);
    lblDBInfoFolder->setText(p.Folder);
    for (int i = 0; i < fInfoCaptions.size(); ++i) {
        // Lines are found by caption and not by position, so DBInfoPage may give them in any
        // order. One that it leaves out is emptied and hidden, which also clears what the previous
        // database showed.
        const TDBInfoLine* l = p.Line(fInfoCaptions[i]->text());
        const bool visible = l && l->Visible;
        fInfoValues[i]->setText(l ? l->Value : QString());
        fInfoUnits[i]->setText(l ? l->Unit : QString());
        for (QLabel* w : {fInfoCaptions[i], fInfoValues[i], fInfoUnits[i]}) w->setVisible(visible);
    }
}

// ---- Settings ---------------------------------------------------------------------

void TfrmKvdOview::buildSettingsPage()
{
    // Makes the controls and connects them at the end. Nothing from fCfg is put into them here.
    auto* v = new QVBoxLayout(tsSettings);
    auto* f = new QFormLayout();
    seMaxHist = new QSpinBox(tsSettings);
    // The spin box keeps its value within the range, so seMaxExpValsExit can store it without a
    // check of its own.
    seMaxHist->setRange(10, 10000);
    seMaxExpVals = new QSpinBox(tsSettings);
    seMaxExpVals->setRange(0, 10000);
    edtCfgQryLimit = new QLineEdit(tsSettings);
    edtCfgEdtLimit = new QLineEdit(tsSettings);
    edtResNULLs = new QLineEdit(tsSettings);
    cbCfgHints = new QCheckBox(tsSettings);
    cbCfgLastDBatTop = new QCheckBox(tsSettings);
    cbTheme = new QComboBox(tsSettings);
    btnStylePreview = new QPushButton(QStringLiteral("Theme Viewer"), tsSettings);
    btnStylePreview->setObjectName(QStringLiteral("btnStylePreview"));
    // A braced list needs one common type, which is why each pointer is cast to QWidget.
    for (QWidget* w : {static_cast<QWidget*>(seMaxHist), static_cast<QWidget*>(seMaxExpVals),
                       static_cast<QWidget*>(edtCfgQryLimit), static_cast<QWidget*>(edtCfgEdtLimit),
                       static_cast<QWidget*>(edtResNULLs)})
        w->setMaximumWidth(160);
    f->addRow(QStringLiteral("Maximum History Lines:"), seMaxHist);
    f->addRow(QStringLiteral("Maximum VALUES lines in SQL Exports:"), seMaxExpVals);
    f->addRow(QStringLiteral("Automatic Query length limit: "), edtCfgQryLimit);
    f->addRow(QStringLiteral("Maximum Table-editor lines: "), edtCfgEdtLimit);
    f->addRow(QStringLiteral("Show NULL values as: "), edtResNULLs);
    f->addRow(QStringLiteral("Show Tool-tips: "), cbCfgHints);
    f->addRow(QStringLiteral("Keep last opened DB at top of list: "), cbCfgLastDBatTop);
    f->setRowWrapPolicy(QFormLayout::WrapLongRows);
    for (QWidget* w : {static_cast<QWidget*>(cbTheme), static_cast<QWidget*>(btnStylePreview)})
        w->setMinimumWidth(w->sizeHint().width());
    auto* themeRow = new QHBoxLayout();
    themeRow->addWidget(cbTheme, 1);
    themeRow->addWidget(btnStylePreview);
    f->addRow(QStringLiteral("System Theme: "), themeRow);
    v->addLayout(f);
    auto* note = new QLabel(QStringLiteral("Please Note:  Some settings may only take effect next time a Database "
                                           "is opened or refreshed, or after restarting Lodestaff."),
                            tsSettings);
    note->setWordWrap(true);
    lblCloseWarn = new TLineLabel(tsSettings);
    lblCloseWarn->setObjectName(QStringLiteral("lblCloseWarn"));
    lblCloseWarn->setCursor(Qt::PointingHandCursor);
    lblCloseWarn->setWordWrap(true);
    // Stays hidden until cbThemeClick has stored another theme.
    lblCloseWarn->hide();
    onClick(lblCloseWarn, [this] { lblCloseWarnClick(); });
    v->addWidget(note);
    v->addWidget(lblCloseWarn);
    v->addStretch(1);

    // toggled also fires when code changes the box, so setting it from the program runs this too.
    // The application setting is followed by a pass over the top-level windows that already exist,
    // so the change shows without a restart.
    connect(cbCfgHints, &QCheckBox::toggled, this, [this](bool On) {
        fCfg.ShowTooltips = On;
        Application->SetShowHint(On);
        for (QWidget* w : QApplication::topLevelWidgets()) TApplication::SetWindowShowHint(w, On);
    });
    connect(cbCfgLastDBatTop, &QCheckBox::toggled, this, [this](bool On) { fCfg.LastDBatTop = On; });
    // editingFinished comes on Enter or when the field loses focus, so half-typed text is not
    // stored. All three fields share one handler, which reads them together.
    for (QLineEdit* e : {edtCfgQryLimit, edtCfgEdtLimit, edtResNULLs})
        connect(e, &QLineEdit::editingFinished, this, [this] { edtCfgQryLimitExit(); });
    for (QSpinBox* s : {seMaxHist, seMaxExpVals})
        connect(s, &QSpinBox::editingFinished, this, [this] { seMaxExpValsExit(); });
    // activated comes only from a choice by the user, not from setCurrentIndex(). chooseTheme
    // therefore has to call cbThemeClick itself.
    connect(cbTheme, qOverload<int>(&QComboBox::activated), this, [this] { cbThemeClick(); });
    connect(btnStylePreview, &QPushButton::clicked, this, [this] { btnStylePreviewClick(); });
}

void TfrmKvdOview::edtCfgQryLimitExit()
{
    // CfgEditsLeave gets all three texts together with the configuration. The two limits are then
    // written back from t, so any text it changed there shows in the fields; the NULL text is not
    // written back.
    TCfgEditTexts t{edtCfgQryLimit->text(), edtCfgEdtLimit->text(), edtResNULLs->text()};
    CfgEditsLeave(fCfg, t);
    edtCfgQryLimit->setText(t.QryLimit);
    edtCfgEdtLimit->setText(t.EdtLimit);
    StoreCfgEdits(fCfg);
}

void TfrmKvdOview::seMaxExpValsExit()
{
    // Both values are taken whichever of the two boxes was left.
    fCfg.Max_Hist = seMaxHist->value();
    fCfg.MaxSQLExportValuesLines = seMaxExpVals->value();
    StoreCfgSpins(fCfg);
}

void TfrmKvdOview::cbThemeClick()
{
    const QString chosen = cbTheme->currentText();
    // With no choice, or with the theme already in use, there is nothing to store and no restart
    // to offer.
    if (chosen.isEmpty() || chosen == StyleRegistry::Instance().ActiveStyleName()) return;
    // Only the name is stored; the running style is not switched here. The label shown next offers
    // the restart.
    ConfigSetStr(QStringLiteral("DXStyle"), chosen);
    lblCloseWarn->show();
}

void TfrmKvdOview::btnStylePreviewClick()
{
    // 1, 2: the button goes; Skinpeek opens beside where it was
    const QPoint at = btnStylePreview->mapToGlobal(QPoint(btnStylePreview->width() + 8, -80));
    // Stays off while the viewer is open, so it cannot be started twice from here. chooseTheme
    // turns it on again.
    btnStylePreview->setEnabled(false);
    btnStylePreview->hide();
    // Lets the button disappear from the screen before the viewer starts.
    QCoreApplication::processEvents();
    // 3, 4: a failed start brings it back
    QPointer<TfrmKvdOview> self(this);
    // The viewer may report its choice after this window is gone; the guarded pointer is then null
    // and the call is dropped.
    if (!StartSkinpeek(at, QStringLiteral("Lodestaff Themes"), 600,
                       [self](const QString& Name) { if (self) self->chooseTheme(Name); })) {
        btnStylePreview->setEnabled(true);
        btnStylePreview->show();
    }
}

void TfrmKvdOview::chooseTheme(const QString& StyleName)
{
    // Comes before the search, so the button returns even if the name is empty or matches no
    // theme.
    btnStylePreview->setEnabled(true);
    btnStylePreview->show();
    for (int i = 0; i < cbTheme->count(); ++i)
        if (SameTextASCII(cbTheme->itemText(i), StyleName.trimmed())) {
            // The first match is selected and then handled like a choice by the user. If nothing
            // matches, the box stays as it was.
            cbTheme->setCurrentIndex(i);
            cbThemeClick();
            return;
        }
}

void TfrmKvdOview::lblCloseWarnClick()
{
    // the restart closes every window: asked before the new program starts
    QList<TfrmKvdMain*> ws;
    for (const TDBWindowRef& d : fDBs) ws << d.Window;
    // A refusal ends the restart before anything is saved or started.
    if (!confirmRollback(ws, true)) return;
    // Set before Close() runs, to record that the question about open windows has been answered.
    fRollbackConfirmed = true;
    // Both are saved before the new program starts, so that it can read the settings of this run.
    SaveSystemGlobals();
    SaveSystemConfig();
    // The launcher is optional; without one the window still closes.
    if (RestartLauncher()) RestartLauncher()(QCoreApplication::applicationFilePath(), {}, QString());
    QPointer<TfrmKvdOview> self(this);
    // Closing waits 50 ms, so the click on this window's own label can finish first. The timer is
    // tied to the window and does not fire once the window is gone.
    QTimer::singleShot(50, this, [self] { if (self) self->Close(); });
}

// ---- SQLite Log -----------------------------------------------------------------

void TfrmKvdOview::buildLogPage()
{
    auto* v = new QVBoxLayout(tsLog);
    auto* top = new QHBoxLayout();
    rgLogKind = new QGroupBox(QStringLiteral("Set Log mode"), tsLog);
    rgLogKindItems = new QButtonGroup(rgLogKind);
    auto* rv = new QHBoxLayout(rgLogKind);
    const char* const kinds[] = {"Service Only", "All Errors", "Verbose"};
    for (int k = 0; k < 3; ++k) {
        auto* r = new QRadioButton(QString::fromLatin1(kinds[k]), rgLogKind);
        // The button's id is its position in kinds, and rgLogKindClick takes that id as the log
        // level: 0 for "Service Only", 2 for "Verbose". Reordering the captions would change the
        // levels.
        rgLogKindItems->addButton(r, k);
        rv->addWidget(r);
    }
    btnLogRefresh = new QPushButton(QStringLiteral("Refresh"), tsLog);
    btnLogClear = new QPushButton(QStringLiteral("Clear Log"), tsLog);
    btnLogSaveAs = new QPushButton(QStringLiteral("Save Log to file..."), tsLog);
    top->addWidget(rgLogKind);
    top->addStretch(1);
    for (QPushButton* b : {btnLogRefresh, btnLogClear, btnLogSaveAs}) top->addWidget(b, 0, Qt::AlignBottom);
    memLog = new QPlainTextEdit(tsLog);
    memLog->setReadOnly(true);
    v->addLayout(top);
    v->addWidget(memLog, 1);
    // idClicked comes only from a user's click, so checking a button from code does not set the
    // level.
    connect(rgLogKindItems, &QButtonGroup::idClicked, this, [this](int Level) { rgLogKindClick(Level); });
    connect(btnLogRefresh, &QPushButton::clicked, this, [this] { btnLogRefreshClick(); });
    connect(btnLogClear, &QPushButton::clicked, this, [this] { btnLogClearClick(); });
    connect(btnLogSaveAs, &QPushButton::clicked, this, [this] { btnLogSaveAsClick(); });
}

void TfrmKvdOview::rgLogKindClick(int Level)
{
    // The level goes both to the global that is in force now and to the configuration, and then
    // the log is fetched.
    SQLiteLogLevel = Level;
    fCfg.SysLogKind = Level;
    btnLogRefreshClick();
}

void TfrmKvdOview::btnLogRefreshClick()
{
    // Without a log the text stays as it is. Otherwise the fetched lines are added below the
    // earlier ones, which is why this can be called on every page change and activation.
    if (!HasSQLiteLog()) return;
    TStringList lines;
    GetSQLiteLog(lines, true);
    for (int i = 0; i < lines.Count(); ++i) memLog->appendPlainText(lines[i]);
}

void TfrmKvdOview::btnLogClearClick()
{
    // Fetches first, so lines still waiting are wiped together with those already shown.
    btnLogRefreshClick();
    memLog->clear();
}

void TfrmKvdOview::btnLogSaveAsClick()
{
    // Brings the text up to date before saving, because the file is written from what the page
    // shows.
    btnLogRefreshClick();
    const QString file = BrowseForFile(QString(), QStringLiteral("*.txt;*.log;"), QStringLiteral("Text Files"),
                                       QStringLiteral("txt"), false, true, false);
    // An empty name means that no file was chosen.
    if (file.isEmpty()) return;
    if (QFileInfo::exists(file)
        && !AskYesNo(QStringLiteral("Save to File..."), QStringLiteral("The file already exists, Overwrite it?"), 30,
                     QString(), QString()))
        return;
    const QString text = memLog->toPlainText();
    // Splitting an empty text would give one empty line, so an empty log is passed as an empty
    // list. "a\nb" gives two lines.
    const QStringList lines = text.isEmpty() ? QStringList() : text.split(u'\n');
    QString err;
    if (!SaveLogLines(file, lines, ProgramHeldTest(), err))
        ShowNotice(QStringLiteral("File Save Error"), LogSaveErrorText(file, err), 9, false);
}

// ---- SQL Documentation ------------------------------------------------------------

void TfrmKvdOview::buildDocsPage()
{
    // Builds the search row, the list of SQL elements and a two-column block of link buttons. The
    // index is loaded last because it fills cbDocsSQLItem.
    auto* g = new QGridLayout(tsDocs);
    g->addWidget(new QLabel(QStringLiteral("Search for:"), tsDocs), 0, 0);
    edtDocsSearch = new QLineEdit(tsDocs);
    edtDocsSearch->setObjectName(QStringLiteral("edtDocsSearch"));
    btnDocsSearch = new QPushButton(QStringLiteral("Search"), tsDocs);
    btnDocsSearch->setObjectName(QStringLiteral("btnDocsSearch"));
    g->addWidget(edtDocsSearch, 0, 1);
    g->addWidget(btnDocsSearch, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("Specific SQL element: "), tsDocs), 1, 0);
    cbDocsSQLItem = new QComboBox(tsDocs);
    cbDocsSQLItem->setObjectName(QStringLiteral("cbDocsSQLItem"));
    cbDocsSQLItem->setMaxVisibleItems(20);
    btnDocsSQLItem = new QPushButton(QStringLiteral("Open"), tsDocs);
    btnDocsSQLItem->setObjectName(QStringLiteral("btnDocsSQLItem"));
    g->addWidget(cbDocsSQLItem, 1, 1);
    g->addWidget(btnDocsSQLItem, 1, 2);
    const THelpLinks links = HelpLinks();
    const QList<QPair<QString, QString>> rows = {
        {QStringLiteral("   SQL as Understood by SQLite"), links.SQLLanguage},
        {QStringLiteral("   on-line Documentation"), links.OnlineDocs},
        {QStringLiteral("  SQL Core Functions"), links.CoreFuncs},
        {QStringLiteral("  SQL Date and Time Functions"), links.DateFuncs},
        {QStringLiteral("  SQL Aggregate Functions"), links.AggrFuncs},
        {QStringLiteral("  ") + (links.SQLiteHome.isEmpty() ? QStringLiteral("SQLite") : LinkCaption(links.SQLiteHome)),
         links.SQLiteHome},
        {QStringLiteral("  SQL Tutorial"), links.Tutorial},
        {QStringLiteral(" Bug Report / Suggestions"), links.BugReport},
    };
    auto* box = new QGridLayout();
    int i = 0;
    for (const auto& r : rows) {
        auto* b = new QPushButton(r.first, tsDocs);
        // The tool tip is also where btnDocsLangRefClick gets the address from, so changing it
        // changes what the button opens.
        b->setToolTip(r.second);
        // A link with no address, or only blanks, keeps its button but cannot be clicked.
        b->setEnabled(!r.second.trimmed().isEmpty());
        b->setStyleSheet(QStringLiteral("text-align: left; padding: 4px 8px;"));
        connect(b, &QPushButton::clicked, this, [this, b] { btnDocsLangRefClick(b); });
        // Two buttons to a row: button 5 goes to row 2, column 1.
        box->addWidget(b, i / 2, i % 2);
        DocsLinkButtons << b;
        ++i;
    }
    // Relies on the bug report being the last of the rows above; a row added after it would take
    // its place here.
    btnDocsBugReport = DocsLinkButtons.last();
    btnDocsBugReport->setObjectName(QStringLiteral("btnDocsBugReport"));
    btnDocsAbout = new QPushButton(QStringLiteral("  About Lodestaff"), tsDocs);
    btnDocsAbout->setObjectName(QStringLiteral("btnDocsAbout"));
    btnDocsAbout->setStyleSheet(QStringLiteral("text-align: left; padding: 4px 8px;"));
    // i has reached 8 after the eight links, so this button starts row 4 at the left.
    box->addWidget(btnDocsAbout, i / 2, i % 2);
    g->addLayout(box, 2, 0, 1, 3);
    g->setColumnStretch(1, 1);
    g->setRowStretch(3, 1);
    connect(btnDocsSearch, &QPushButton::clicked, this, [this] { btnDocsSearchClick(); });
    connect(edtDocsSearch, &QLineEdit::returnPressed, this, [this] { btnDocsSearchClick(); });
    connect(btnDocsSQLItem, &QPushButton::clicked, this, [this] { btnDocsSQLItemClick(); });
    connect(btnDocsAbout, &QPushButton::clicked, this, [this] { btnDocsAboutClick(); });
    loadDocIndex();
}

void TfrmKvdOview::loadDocIndex()
{
    LoadSQLDocIndex(hlp);
    cbDocsSQLItem->clear();
    for (int i = 0; i < hlp.Count(); ++i) {
        // The caption is the part of the line before its first comma, or the whole line if there
        // is none. The full line stays in hlp at the same index, so the box must not be sorted or
        // filtered.
        const qsizetype c = hlp[i].indexOf(u',');
        cbDocsSQLItem->addItem(c < 0 ? hlp[i] : hlp[i].left(c));
    }
    // If there is no such entry, findText gives -1 and nothing is selected; btnDocsSQLItemClick
    // then does nothing.
    cbDocsSQLItem->setCurrentIndex(cbDocsSQLItem->findText(QStringLiteral("SELECT")));
}

void TfrmKvdOview::btnDocsSearchClick()
{
    const QString t = edtDocsSearch->text().trimmed();
    if (!t.isEmpty()) OpenDocSearch(t);
}

void TfrmKvdOview::btnDocsSQLItemClick()
{
    const int i = cbDocsSQLItem->currentIndex();
    // The page is opened from the full line in hlp, not from the shortened caption in the box.
    if (i >= 0 && i < hlp.Count()) OpenSQLDocPage(hlp[i]);
}

void TfrmKvdOview::btnDocsLangRefClick(QPushButton* Sender)
{
    // A missing button counts as an empty address, and nothing is opened.
    const QString url = Sender ? Sender->toolTip().trimmed() : QString();
    if (!url.isEmpty()) ShellOpen(url, QString(), 1, QString());
}

void TfrmKvdOview::btnDocsAboutClick()
{
    ShowAboutBox();
}

// Brings the Database Info and Log pages up to date as they come to the front; other pages need
// nothing. With no current file, showDBInfo gets an empty name.
void TfrmKvdOview::pgcMainChange()
{
    QWidget* page = pgcMain->currentWidget();
    if (page == tsDBInfo) {
        QListWidgetItem* it = lbDBFiles->currentItem();
        showDBInfo(it ? it->text() : QString());
    } else if (page == tsLog) {
        btnLogRefreshClick();
    }
}

void TfrmKvdOview::FormActivate()
{
    // Covers the case where the log page was already in front while another window was active, so
    // no page change fetches the new lines.
    if (pgcMain->currentWidget() == tsLog) btnLogRefreshClick();
}

void TfrmKvdOview::changeEvent(QEvent* e)
{
    TKForm::changeEvent(e);
    // Both icons are dropped, so none made under the previous style is kept.
    if (e->type() == QEvent::StyleChange) fExpandArrows[0] = fExpandArrows[1] = QIcon();
    // Qt sends this event when the window loses activation too; the second test lets only the gain
    // through.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}
