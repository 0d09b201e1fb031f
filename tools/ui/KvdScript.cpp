/*
 * Runs the script editor window: a SQL file is opened against one database, edited as a list of
 * items, run, and its log shown. init must succeed first; editScript then settles on a file, and
 * openScriptFile loads it into the item cache, the parameter list and the grids. The run buttons
 * store the editor's text, copy the settings into fRunner and pass it the grid's rows; fRunner and
 * fCache report back through the Ports callbacks set in the constructor. Remembered file specs
 * tell changes made outside from the window's own saves. OpenScriptEditor performs these steps in
 * order.
 */
#include "KvdScript.h"

#include "Dialogs.h"
#include "Graphics.h"
#include "KMessg.h"
#include "KProgress.h"
#include "KvdFileOps.h"
#include "KvdHeldFiles.h"
#include "KvdMain.h"
#include "KvdProjects.h"
#include "KvdScriptParams.h"
#include "KvdToolHooks.h"
#include "KvdWindowServices.h"
#include "StdSQLite3Header.h"
#include "StdSQLite3Schema.h"
#include "StdTools.h"
#include "StdToolsFiles.h"
#include "StdToolsSettings.h"
#include "SynEdit.h"
#include "TStringGridView.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace KvdScriptCache;

namespace {
// In this table and the next two, the position of a caption is the mode number that the runner
// gets and the settings store, so a new order would change the meaning of saved settings.
const char* kRunModes[] = {"Run     (Execute all)", "Step    (Step through each)", "Run to (Step from selected)"};
const char* kEndModes[] = {"Active  (Commit when done)", "Test    (Roll back when done)", "User    (Ask on completion)"};
const char* kStatModes[] = {"None   (No Stats)", "Script  (Once for entire Script)", "Select  (Only for SELECTs)",
                            "Full      (All Queries)"};

// Replaces the last suffix alone: load.v2.sql with .param.txt gives load.v2.param.txt in the same
// folder. Scripts that differ just in their last suffix, such as load.sql and load.txt, share the
// resulting file.
QString WithExt(const QString& Path, const QString& Ext)
{
    const QFileInfo fi(Path);
    return fi.dir().filePath(fi.completeBaseName() + Ext);
}

const char* kHelpItems =
    "Every statement of the script is one page (item) of this list; put only one top-level statement on a page.\n"
    "Edited and deleted items stay marked in the list until the script is saved.\n"
    "Right-click an item to set its logged results (Silent, Normal, Verbose) or to exclude it.";
const char* kHelpParams =
    "Write a parameter anywhere in the script as  <@ parName [ DEFAULT parDef ] @>\n"
    "The name keeps only letters and digits: \"First name - 23!#\" becomes \"FirstName23\".\n"
    "The DEFAULT part is optional. Nested markers or a marker without its \"@>\" give undefined results.";
const char* kHelpFiles =
    "Database: the file the script runs on.\nScript File: the SQL script being edited.\n"
    "Parameters: the file keeping the parameter values.\nOutput File: the run log written by every run.";
const char* kHelpRun =
    "Run: execute all items.\nStep: execute one item per click.\nRun to: run up to the selected item, then step.\n"
    "The script always runs inside a transaction; its own transaction statements become savepoints.";
const char* kHelpEnd =
    "Active: commit when done.\nTest: roll back when done.\nUser: ask on completion.\n"
    "The script always runs inside a transaction; its own transaction statements become savepoints.";
const char* kHelpStats =
    "None: no statistics.\nScript: once for the entire script.\nSelect: only for SELECTs.\nFull: for all queries.\n"
    "The log mode of an item overrides these.";
const char* kHelpOutput = "The run log of the script.";

// Counts a run command on the stack for its lifetime.
struct TCommandDepth {
    // The counter must outlive this object. Because the destructor lowers it, early returns and
    // exceptions in a handler leave it balanced, and busy() can rely on it.
    int& Depth;
    explicit TCommandDepth(int& D) : Depth(D) { ++Depth; }
    ~TCommandDepth() { --Depth; }
};

// Two names of one file: links followed, hard links too.
bool SameFile(const QString& A, const QString& B)
{
    // Without this, two windows that have no file yet would count as holding the same one.
    if (A.isEmpty() || B.isEmpty()) return false;
    if (SameDBFile(A, B)) return true;
    // stat follows symbolic links, and an equal device and inode number mean one file whatever its
    // names. A file that stat cannot reach counts as different.
    struct stat a {}, b {};
    return ::stat(QFile::encodeName(A).constData(), &a) == 0 && ::stat(QFile::encodeName(B).constData(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A database window's schema read again once its connection is idle and outside a transaction.
void RefreshSchemaWhenIdle(const QPointer<TfrmKvdMain>& W)
{
    // The window may have been closed while the timer was waiting; the QPointer is null then and
    // the retries end.
    if (!W) return;
    const TSQLite3Database* c = W->Connection();
    if (!c) return;
    // sqlite3_get_autocommit returns nonzero outside a transaction. A connection without a handle
    // has none open, so it passes too.
    if (!c->IsBusy() && (!c->Handle() || sqlite3_get_autocommit(c->Handle()))) {
        W->RefreshSchema();
        return;
    }
    // Tries again every 250 ms for as long as the connection is occupied. The window is the
    // timer's context, so its destruction cancels the call.
    QTimer::singleShot(250, W.data(), [W] { RefreshSchemaWhenIdle(W); });
}
}  // namespace

TfrmKvdScript::TfrmKvdScript(QWidget* parent) : TKForm(parent)
{
    setObjectName(QStringLiteral("frmKvdScript"));
    // An accepted close deletes the window, so a plain pointer kept elsewhere goes stale;
    // closeWhenIdle holds a QPointer for that reason.
    setAttribute(Qt::WA_DeleteOnClose);
    SetNoMinimizeApp(true);
    SetCloseOnEscape(false);
    setWindowTitle(QStringLiteral("Script Editor - Lodestaff"));
    buildUi();
    applyModes();
    fRunner.Params = &fParams;
    fRunner.Ports.Status = [this](const QString& t, int k) { statusMsg(t, k); };
    fRunner.Ports.Notice = [](const QString& c, const QString& t) { ShowNotice(c, t, 9, true); };
    fRunner.Ports.Ask = [](const QString& c, const QString& t, int s) {
        return AskYesNo(c, t, s, QStringLiteral("Yes"), QStringLiteral("No"));
    };
    fRunner.Ports.SelectRow = [this](int Row) {
        // Row 0 is the header band, and the list may have become shorter than the row asked for;
        // both cases are ignored.
        if (Row > 0 && Row < fRunGrid.RowCount()) sgRunSelectCell(4, Row);
    };
    fCache.Ports.Status = [this](const QString& t, int k) { statusMsg(t, k); };
    fCache.Ports.Progress = [this](const QString& Title, int Percent, const QString& Text) {
        // A negative percentage is the signal that the work is over. It closes the progress
        // window, and the next non-negative call opens a new one.
        if (Percent < 0) {
            if (fCutProg) fCutProg->endProgress();
            fCutProg = nullptr;
            return;
        }
        if (!fCutProg) fCutProg = ShowProgress(Title, false, false, true, true, -1, -1);
        // The percentage becomes a fraction for both bars, so 45 shows as 0.45 on each.
        fCutProg->advance(Percent / 100.0, Percent / 100.0, Text);
    };
    fRunner.Ports.ProgressOpen = [this](const QString& Title) {
        // A progress window left from before is ended first, as its pointer is about to be
        // replaced.
        if (fProg) fProg->endProgress();
        fProg = ShowProgress(Title, true, true, false, true, -1, -1);
        if (fRunner.RunMode != 0) {
            // stepping: above the editor's corner, where it leaves the item list in view
            const QRect screen = fProg->screen() ? fProg->screen()->availableGeometry() : QRect();
            QPoint at = frameGeometry().topLeft() - QPoint(48, 16);
            if (!screen.isEmpty()) {
                // For a screen starting at 0, 0 and an editor at 30, 10 the wanted place is -18,
                // -6, which is moved to 0, 0. The inner max keeps the bounds in order when the
                // progress window is larger than the screen.
                at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() - fProg->width())));
                at.setY(std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() - fProg->height())));
            }
            fProg->move(at);
        }
    };
    fRunner.Ports.ProgressShow = [this](bool Visible) {
        if (fProg) fProg->setVisible(Visible);
    };
    fRunner.Ports.ProgressClose = [this] {
        if (fProg) fProg->endProgress();
        fProg = nullptr;
    };
    fRunner.Ports.Refresh = [this] {
        refreshStats();
        // Other windows have something new to read once the run has ended with a commit, so a step
        // in between or a roll back does not reach them.
        if (!fRunner.running() && fRunner.committed()) refreshWindowsOnTarget();
    };
    fRunner.Ports.RefusedTarget = [this](const QString& File) { return refusedTarget(File, true); };
    // The callback reads the fields at the moment it is asked, so a script opened later is
    // reported without registering again.
    fHeldFiles = AddHeldFiles([this](THeldNames& Names) {
        Names.Databases << fDBFile << CacheFileName();
        Names.Files << fScriptFile;
        if (!fScriptName.isEmpty()) Names.Files << DataSetFileName(QStringLiteral("ScriptCfg") + fScriptName);
    });
    fRunner.Ports.Advance = [this](double Main, double Sub, const QString& Text) {
        // True means go on. Without a progress window there is nothing to cancel, so the run
        // continues. The sub value goes before the main one in this call, the reverse of the
        // port's own order.
        return !fProg || fProg->advanceIfNotCancelled(Sub, Main, Text);
    };
}

TfrmKvdScript::~TfrmKvdScript()
{
    // closeEvent waits for a run to end, but a window destroyed in another way arrives here with
    // the run still in hand.
    if (fRunner.running()) fRunner.interrupt();
}

// Makes the widgets page by page and connects the buttons at the end. The radio buttons are
// connected as they are made and already call applyModes during the build, so what that method
// touches has to exist before the first one is checked.
void TfrmKvdScript::buildUi()
{
    resize(983, 562);
    setMinimumSize(700, 500);
    auto* root = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    auto* files = new QGridLayout;
    auto cap = [&](const char* t, int row, QLabel*& value) {
        files->addWidget(new QLabel(QString::fromLatin1(t)), row, 0, Qt::AlignTop);
        value = new QLabel;
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // a long path wraps at its separators instead of pushing the buttons out
        value->setWordWrap(true);
        value->setMinimumWidth(160);
        files->addWidget(value, row, 1);
    };
    // Leaves the kind, caption and text of the help on the widget itself as dynamic properties, so
    // an event filter can read them from the widget an event came from, without a separate table.
    auto helpOn = [this](QWidget* w, int kind, const QString& caption, const char* text) {
        w->setProperty("helpCaption", caption);
        w->setProperty("helpText", QString::fromUtf8(text));
        w->setProperty("helpKind", kind);
        w->installEventFilter(this);
    };
    auto helpImage = [&](int kind, const QString& caption, const char* text) {
        auto* l = new QLabel(QStringLiteral("(?)"));
        helpOn(l, kind, caption, text);
        return l;
    };
    cap("Database: ", 0, lblDBFile);
    cap("Script File: ", 1, lblScriptFile);
    cap("Parameters: ", 2, lblParamsFile);
    cap("Output File: ", 3, lblOutputFile);
    // a long status wraps below the file names, inside its words where it must, and leaves the
    // buttons their width
    lblStatus = new TStatusLabel;
    lblStatus->SetMaxLines(5);
    lblStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    files->addWidget(lblStatus, 4, 0, 1, 2);
    files->setColumnStretch(1, 1);
    header->addLayout(files, 1);
    auto* modes = new QVBoxLayout;
    modes->addWidget(new QLabel(QStringLiteral("Run Mode ")));
    lblRunMode = new QLabel;
    lblEndMode = new QLabel;
    modes->addWidget(lblRunMode);
    modes->addWidget(lblEndMode);
    header->addLayout(modes);
    btnOpenInEditor = new QPushButton(QStringLiteral("Open in Editor"));
    auto* buttons = new QGridLayout;
    btnOpen = new QPushButton(QStringLiteral("  Open"));
    btnReload = new QPushButton(QStringLiteral("Re-load"));
    btnSave = new QPushButton(QStringLiteral("Save"));
    btnSaveAs = new QPushButton(QStringLiteral("As..."));
    btnNewScript[0] = new QPushButton(QStringLiteral("New"));
    btnNewScript[1] = new QPushButton(QStringLiteral("New from Copied"));
    btnNewScript[0]->setToolTip(QStringLiteral("New empty Script"));
    btnNewScript[1]->setToolTip(QStringLiteral("New Script from copied text"));
    btnRun = new QPushButton(QStringLiteral(" Run Script"));
    btnRunToEnd = new QPushButton(QStringLiteral("Run to End"));
    btnOutFile = new QPushButton(QStringLiteral("Output File..."));
    btnOutFile->setToolTip(QStringLiteral("Select a new Output file"));
    btnClose = new QPushButton(QStringLiteral("Close"));
    buttons->addWidget(btnOpen, 0, 0);
    buttons->addWidget(btnNewScript[0], 0, 1);
    buttons->addWidget(btnNewScript[1], 0, 2);
    buttons->addWidget(btnReload, 0, 3);
    buttons->addWidget(btnSave, 0, 4);
    buttons->addWidget(btnSaveAs, 0, 5);
    buttons->addWidget(btnRun, 1, 0);
    buttons->addWidget(btnRunToEnd, 1, 1);
    buttons->addWidget(btnOutFile, 1, 2);
    buttons->addWidget(btnOpenInEditor, 1, 3, 1, 2);
    buttons->addWidget(btnClose, 1, 5);
    auto* buttonBox = new QWidget;
    buttonBox->setLayout(buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttonBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    header->addWidget(buttonBox);
    root->addLayout(header);

    pgMain = new QTabWidget;
    root->addWidget(pgMain, 1);
    // Script page
    auto* script = new QWidget;
    auto* sl = new QHBoxLayout(script);
    fRunGrid.SetColCount(5);
    fRunGrid.SetRowCount(2);
    fRunGrid.SetFixedCols(0);
    fRunGrid.SetRowHeightDefault(40);
    sgRun = new TStringGridView(&fRunGrid);
    sgRun->SetFixedAsHeaders(false);
    sgRun->horizontalHeader()->hide();   // row 0 is the list's own header band
    sgRun->setMinimumWidth(510);   // both shown columns and the frame
    sgRun->OnDrawCell = [this](QPainter& c, int col, int row, const QRect& r, TGridDrawState s) {
        sgRunDrawCell(c, col, row, r, s);
    };
    sgRun->OnSelectCell = [this](int col, int row) { sgRunSelectCell(col, row); };
    sgRun->OnMouseWheel = [this](bool down, Qt::KeyboardModifiers shift, const QPoint&) {
        return sgRunMouseWheel(down, shift);
    };
    sl->addWidget(sgRun);
    auto* right = new QVBoxLayout;
    memSQL = new TSynEdit;
    memSQL->SetFont(FixedWidthFont(10));
    const QList<QPixmap> marks = BookMarkImages();
    // The marker number is the image's position in the list, and numbers stop at 9 however many
    // images there are.
    for (int i = 0; i < marks.size() && i < 10; ++i) memSQL->markerDefine(marks[i], i);
    right->addWidget(memSQL, 1);
    auto* ib = new QHBoxLayout;
    btnNewItem = new QPushButton(QStringLiteral("New Item"));
    btnDelItem = new QPushButton(QStringLiteral("Delete"));
    btnUp = new QPushButton(QStringLiteral("Up"));
    btnDown = new QPushButton(QStringLiteral("Down"));
    btnReset = new QPushButton(QStringLiteral("Reset"));
    for (QPushButton* b : {btnNewItem, btnDelItem, btnUp, btnDown, btnReset}) ib->addWidget(b);
    ib->addStretch(1);
    ib->addWidget(helpImage(2, QStringLiteral("Script Items List"), kHelpItems));
    right->addLayout(ib);
    sl->addLayout(right, 1);
    pgMain->addTab(script, QStringLiteral("Script"));
    // Run page
    auto* run = new QWidget;
    auto* rl = new QHBoxLayout(run);
    auto* pl = new QVBoxLayout;
    btnExport = new QPushButton(QStringLiteral("  Export  ( Save with inserted parameter values )"));
    btnReParams = new QPushButton(QStringLiteral("  Re-establish Script Parameters"));
    pl->addWidget(btnExport);
    pl->addWidget(btnReParams);
    auto* ph = new QHBoxLayout;
    ph->addWidget(new QLabel(QStringLiteral("Script Parameters:")));
    lblParamCount = new QLabel;
    ph->addWidget(lblParamCount);
    ph->addWidget(helpImage(3, QStringLiteral("Script Parameters"), kHelpParams));
    ph->addStretch(1);
    pl->addLayout(ph);
    fParamGrid.SetColCount(2);
    fParamGrid.SetRowCount(1);
    fParamGrid.SetFixedCols(0);
    fParamGrid.SetCells(0, 0, QStringLiteral("Name"));
    fParamGrid.SetCells(1, 0, QStringLiteral("Value"));
    fParamGrid.SetColWidths(0, 150);
    fParamGrid.SetColWidths(1, 359);
    vlstScriptParams = new TStringGridView(&fParamGrid);
    vlstScriptParams->SetEditing(true);
    // Names come from the script's markers, so just the value column can be typed in, and not its
    // header.
    vlstScriptParams->OnCanEditCell = [](int col, int row) { return col == 1 && row > 0; };
    // Typed values reach fParams at once, so a save or run that follows works with them.
    vlstScriptParams->OnSetEditText = [this](int, int, const QString&) { gridToParams(); };
    pl->addWidget(vlstScriptParams, 1);
    rl->addLayout(pl, 2);
    // the right side scrolls: modes and run buttons, statistics, output options
    sbRunOptions = new QScrollArea;
    sbRunOptions->setWidgetResizable(true);
    sbRunOptions->setFrameShape(QFrame::NoFrame);
    sbRunOptions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* optsBox = new QWidget;
    auto* opts = new QVBoxLayout(optsBox);
    auto* top = new QHBoxLayout;
    auto* groups = new QVBoxLayout;
    // Qt makes radio buttons exclusive within one parent, so a group box of its own lets each mode
    // be chosen independently. A change emits toggled for the button going off and the one going
    // on, which runs applyModes twice. The arrays names and out must hold at least n entries.
    auto group = [&](const char* title, const char* const* names, int n, QRadioButton** out) {
        auto* g = new QGroupBox(QString::fromLatin1(title));
        auto* gl = new QVBoxLayout(g);
        for (int k = 0; k < n; ++k) {
            out[k] = new QRadioButton(QString::fromLatin1(names[k]));
            gl->addWidget(out[k]);
            connect(out[k], &QRadioButton::toggled, this, [this] { applyModes(); });
        }
        groups->addWidget(g);
    };
    group("Script Run mode", kRunModes, 3, rbRunMode);
    group("Script completion mode", kEndModes, 3, rbEndMode);
    group("Stats Logging mode", kStatModes, 4, rbStatsMode);
    groups->addStretch(1);
    top->addLayout(groups);
    auto* side = new QVBoxLayout;
    auto* hb = new QHBoxLayout;
    btnRunPage = new QPushButton(QStringLiteral("  Run Script"));
    btnStop = new QPushButton(QStringLiteral("  Stop (Roll back)"));
    btnRunToEndPage = new QPushButton(QStringLiteral("  Run to End"));
    for (QPushButton* b : {btnRunPage, btnStop, btnRunToEndPage}) hb->addWidget(b);
    hb->addWidget(helpImage(1, QStringLiteral("Script Run Mode"), kHelpRun));
    hb->addWidget(helpImage(1, QStringLiteral("Script End Mode"), kHelpEnd));
    hb->addWidget(helpImage(1, QStringLiteral("Stats Logging Mode (General)"), kHelpStats));
    hb->addStretch(1);
    auto* sg = new QGridLayout;
    sg->setVerticalSpacing(2);
    const char* statCaps[] = {"Script Items: ", "Script Size: ", "Output Size: ", "Tot Modified Rows: ",
                              "Total Run Time: ", "Total Query Time: ", "Started: ", "Completed: "};
    const char* itemCaps[] = {"Item No: ", "Item Result: ", "Item Query Time: ", "VM Steps: ",
                              "Table-Scan Steps: ", "Sort Operations: ", "Modified Rows: "};
    int row = 0;
    // The row counter runs on through both lists: the 8 script captions take rows 0 to 7, row 8 is
    // the empty gap, and the 7 item captions take rows 9 to 15.
    auto stat = [&](const char* caption, QLabel*& value) {
        sg->addWidget(new QLabel(QString::fromLatin1(caption)), row, 0, Qt::AlignTop);
        value = new QLabel;
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        sg->addWidget(value, row++, 1);
    };
    for (int k = 0; k < 8; ++k) stat(statCaps[k], lblStats[k]);
    sg->setRowMinimumHeight(row++, 8);
    for (int k = 0; k < 7; ++k) stat(itemCaps[k], lblItemStats[k]);
    lblItemStats[1]->setWordWrap(true);   // an error text
    sg->setColumnStretch(1, 1);
    side->addLayout(sg);
    side->addStretch(1);
    top->addLayout(side, 1);
    opts->addLayout(hb);
    opts->addLayout(top);
    // Checking a button calls applyModes, which sets texts on both run button pairs and the mode
    // labels, so these lines must stay below their creation. The defaults are Run, User and
    // Select.
    rbRunMode[0]->setChecked(true);
    rbEndMode[2]->setChecked(true);
    rbStatsMode[2]->setChecked(true);
    chkShortenSQL = new QCheckBox(QStringLiteral("Shorten long SQL lines in the output"));
    chkShortenSQL->setChecked(true);
    chkFullBlobs = new QCheckBox(QStringLiteral("  Output full BLOB values"));
    opts->addWidget(chkShortenSQL);
    opts->addWidget(chkFullBlobs);
    auto* og = new QGridLayout;
    auto spin = [&](const char* t, int row, int lo, int hi, int step, int v) {
        og->addWidget(new QLabel(QString::fromLatin1(t)), row, 0);
        auto* s = new QSpinBox;
        // The range has to come before the value: a new QSpinBox ends at 99 and would cut a start
        // value such as 512 down to that.
        s->setRange(lo, hi);
        s->setSingleStep(step);
        s->setValue(v);
        og->addWidget(s, row, 1);
        return s;
    };
    seMaxColWidth = spin("Maximum Column width: ", 0, 10, 1024, 5, 200);
    sePadding = spin("Whitespace Padding: ", 1, 0, 64, 1, 2);
    seBufferLines = spin("Lines to buffer in memory:", 2, 16, 4096, 8, 512);
    og->addWidget(new QLabel(QStringLiteral("Column Separator: ")), 3, 0);
    cbSeparator = new QComboBox;
    cbSeparator->setEditable(true);
    cbSeparator->addItems({"   ", " : ", " | ", "  :  ", "  .  ", "   |   ", ", ", "TAB"});
    cbSeparator->setEditText(QStringLiteral("  "));
    og->addWidget(cbSeparator, 3, 1);
    og->addWidget(new QLabel(QStringLiteral("Header Separator:")), 4, 0);
    cbHeaderDiv = new QComboBox;
    cbHeaderDiv->setEditable(true);
    cbHeaderDiv->addItems({"...", "---", "___", "===", "***", "xxx", "+++", "///", "\\\\\\"});
    cbHeaderDiv->setEditText(QStringLiteral("---"));
    og->addWidget(cbHeaderDiv, 4, 1);
    og->setColumnStretch(2, 1);
    opts->addLayout(og);
    opts->addWidget(new QLabel(QStringLiteral("Preferred Editor to use for Script files: ")));
    auto* eb = new QHBoxLayout;
    edtScriptEditor = new QLineEdit;
    edtScriptEditor->setReadOnly(true);
    btnSelectEditor = new QPushButton(QStringLiteral("..."));
    btnSelectEditor->setToolTip(QStringLiteral("Select the preferred editor"));
    eb->addWidget(edtScriptEditor, 1);
    eb->addWidget(btnSelectEditor);
    opts->addLayout(eb);
    opts->addStretch(1);
    sbRunOptions->setWidget(optsBox);
    rl->addWidget(sbRunOptions, 3);
    pgMain->addTab(run, QStringLiteral("Run"));
    // Output page
    auto* output = new QWidget;
    auto* ol = new QVBoxLayout(output);
    memResult = new QPlainTextEdit;
    memResult->setReadOnly(true);
    // the log's tables line up in the editor's fixed-width font
    memResult->setFont(memSQL->Font());
    memResult->setLineWrapMode(QPlainTextEdit::NoWrap);
    ol->addWidget(memResult, 1);
    auto* ob = new QHBoxLayout;
    btnOpenOutput = new QPushButton(QStringLiteral("Open Output File"));
    btnOpenOutput->setToolTip(QStringLiteral("Open the output file with its program"));
    ob->addWidget(btnOpenOutput);
    ob->addWidget(helpImage(4, QStringLiteral("Script Output"), kHelpOutput));
    ob->addStretch(1);
    ol->addLayout(ob);
    pgMain->addTab(output, QStringLiteral("Output"));

    connect(btnOpen, &QPushButton::clicked, this, [this] { btnOpenClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnSaveAs, &QPushButton::clicked, this, [this] {
        const QStringList f = PlatformFileDialog(QStringLiteral("Save Script As..."), fScriptFile,
                                                 QStringLiteral("SQL files (*.sql);;Text files (*.txt);;All Files (*)"),
                                                 true, false, false);
        if (f.isEmpty()) return;
        // Choosing the script's own name is a plain save, with no copy and no reopening.
        if (SameDBFile(f[0], fScriptFile)) return btnSaveClick();
        // another editor's script is named as such; any other held file is refused
        if (!scriptFree(f[0])) return;
        const QString refused = refusedTarget(f[0], true);
        if (!refused.isEmpty()) return (void)ShowNotice(QStringLiteral("Save Script As..."), refused, 9, true);
        // the parameter file beside the new name is judged before anything is written
        const QString pf = WithExt(f[0], QStringLiteral(".param.txt"));
        if (const QString p = refusedTarget(pf, true); !p.isEmpty())
            return (void)ShowNotice(QStringLiteral("Save Script As..."), p, 9, true);
        // The save goes to the old name first and the new file is then a byte copy of it, so edits
        // saved here end up in both files.
        btnSaveClick();
        TScriptFileRead in(fScriptFile);
        QByteArray text;
        QString e;
        // A failed read skips the write, so no new file is made from an incomplete text.
        if (!in.readAll(text) || !writeFileBytes(f[0], text, true, e)) {
            ShowNotice(QStringLiteral("Save Script As..."),
                       QStringLiteral("Error writing file \"") + f[0] + QStringLiteral("\".\nPlease check folder access and try again..."),
                       9, true);
            return;
        }
        // A false result with an empty e is what writeParamFile gives after showing its own
        // notice, so a second one is left out.
        if (!writeParamFile(pf, QStringLiteral("Save Script As..."), e) && !e.isEmpty())
            ShowNotice(QStringLiteral("Save Script As..."), QStringLiteral("Error writing file \"") + pf + QStringLiteral("\":\n") + e, 9, true);
        // From here on the window edits the copy, with the settings, parameter file and items that
        // belong to the new name.
        setScript(f[0]);
    });
    connect(btnNewScript[0], &QPushButton::clicked, this, [this] { btnNewScriptClick(0); });
    connect(btnNewScript[1], &QPushButton::clicked, this, [this] { btnNewScriptClick(1); });
    connect(btnReload, &QPushButton::clicked, this, [this] { btnReloadClick(); });
    connect(btnRun, &QPushButton::clicked, this, [this] { btnRunClick(); });
    connect(btnRunToEnd, &QPushButton::clicked, this, [this] { btnRunToEndClick(); });
    connect(btnStop, &QPushButton::clicked, this, [this] { btnStopClick(); });
    connect(btnRunPage, &QPushButton::clicked, this, [this] { btnRunClick(); });
    connect(btnRunToEndPage, &QPushButton::clicked, this, [this] { btnRunToEndClick(); });
    connect(btnSelectEditor, &QPushButton::clicked, this, [this] { btnSelectEditorClick(); });
    connect(btnOpenOutput, &QPushButton::clicked, this, [this] { btnOpenOutputClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    connect(btnOpenInEditor, &QPushButton::clicked, this, [this] { btnOpenInEditorClick(); });
    connect(btnOutFile, &QPushButton::clicked, this, [this] {
        const QStringList f = PlatformFileDialog(QStringLiteral("Select a new Output file"), fOutFile,
                                                 QStringLiteral("Text files (*.txt);;All Files (*)"), true, false, false);
        if (!f.isEmpty()) btnOutFileClick(f[0]);
    });
    connect(btnExport, &QPushButton::clicked, this, [this] {
        const QStringList f = PlatformFileDialog(QStringLiteral("Export Script"), fScriptFile,
                                                 QStringLiteral("SQL files (*.sql);;Text files (*.txt);;All Files (*)"),
                                                 true, false, false);
        if (!f.isEmpty()) btnExportClick(f[0]);
    });
    connect(btnReParams, &QPushButton::clicked, this, [this] { readParams(); });
    connect(btnNewItem, &QPushButton::clicked, this, [this] { btnNewItemClick(0); });
    connect(btnDelItem, &QPushButton::clicked, this, [this] { btnDelItemClick(); });
    connect(btnUp, &QPushButton::clicked, this, [this] { btnMoveClick(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { btnMoveClick(1); });
    connect(btnReset, &QPushButton::clicked, this, [this] { btnResetClick(0); });
    // cap adds a caption and then its value, and the status label comes after all four pairs, so
    // layout items 0, 2, 4 and 6 are the captions. A widget added to the grid earlier would shift
    // them.
    for (int k = 0; k < 4; ++k) helpOn(files->itemAt(k * 2)->widget(), 0, QStringLiteral("Script Files"), kHelpFiles);
    for (QLabel* l : {lblDBFile, lblScriptFile, lblParamsFile, lblOutputFile}) helpOn(l, 0, QStringLiteral("Script Files"), kHelpFiles);
    helpOn(lblRunMode, 1, QStringLiteral("Script Run Mode"), kHelpRun);
    helpOn(lblEndMode, 1, QStringLiteral("Script End Mode"), kHelpEnd);
    buildMenus();
    buildHelp();
    // Has to be set before fitButtons, which returns at once while it is false.
    fUiBuilt = true;
    fitButtons();
}

// Brings captions, hints and mode labels in line with the radio buttons. The runner does not learn
// the modes here but in applyRunSettings, at the start of a run, so a change made between two
// steps does not affect the run in hand.
void TfrmKvdScript::applyModes()
{
    if (!lblRunMode) return;
    int run = 0, end = 0;
    for (int k = 0; k < 3; ++k) {
        if (rbRunMode[k] && rbRunMode[k]->isChecked()) run = k;
        if (rbEndMode[k] && rbEndMode[k]->isChecked()) end = k;
    }
    const QString cap = run == 0 ? QStringLiteral(" Run Script") : QStringLiteral("  Step");
    btnRun->setText(cap);
    btnRunPage->setText(cap);
    const QString hint = run == 0   ? QStringLiteral("Run Script")
                         : run == 1 ? QStringLiteral("Run to End")
                                    : QStringLiteral("Run to next selected Item (if any), or to the end");
    btnRunToEnd->setToolTip(hint);
    btnRunToEndPage->setToolTip(hint);
    fitButtons();
    lblRunMode->setText(run == 0 ? QStringLiteral("Run") : run == 1 ? QStringLiteral("Step") : QStringLiteral("Run to"));
    lblEndMode->setText(end == 0   ? QStringLiteral("Active (Commit)")
                        : end == 1 ? QStringLiteral("Test (Rollback)")
                                   : QStringLiteral("User (Ask)"));
}

// Copies the window's choices into the runner. prepareRun calls it for a new run, so later changes
// wait for the next one.
void TfrmKvdScript::applyRunSettings()
{
    for (int k = 0; k < 3; ++k) {
        if (rbRunMode[k]->isChecked()) fRunner.RunMode = k;
        if (rbEndMode[k]->isChecked()) fRunner.EndMode = k;
    }
    for (int k = 0; k < 4; ++k)
        if (rbStatsMode[k]->isChecked()) fRunner.StatLogMode = k;
    // The check box says the opposite of the field: a ticked box shortens, which means no full
    // queries.
    fRunner.FullQueries = !chkShortenSQL->isChecked();
    fRunner.FullBLOBs = chkFullBlobs->isChecked();
    fRunner.OutFile = fOutFile;
    fRunner.CurItem = fCurItem;
    fRunner.Log.MaxWidth = seMaxColWidth->value();
    fRunner.Log.PadWidth = sePadding->value();
    fRunner.Log.RowBufferSz = seBufferLines->value();
    fRunner.Log.Sep = cbSeparator->currentText();
    fRunner.Log.DivChar = cbHeaderDiv->currentText();
}

void TfrmKvdScript::statusMsg(const QString& Value, int Kind)
{
    // The kind is kept so that changeEvent can colour the label again after a change of style
    // without knowing the text.
    fStatusKind = Kind;
    colourStatus();
    lblStatus->setText(Value);
}

// Kind 2 marks success and kind 3 an error in the calls here; a value outside 1 to 3 is shown in
// grey.
void TfrmKvdScript::colourStatus()
{
    const int k = fStatusKind;
    const char* col = k == 1 ? "#5B8C9F" : k == 2 ? "#70A728" : k == 3 ? "#FF0000" : "#C0C0C0";
    // the kind's colour, changed as far as the style's background needs
    const QColor pen = ReadableOn(QColor(QString::fromLatin1(col)), {palette().color(QPalette::Window)});
    lblStatus->setStyleSheet(QStringLiteral("color: %1;").arg(pen.name()));
}

// Ties the window to a database and opens the item cache. On failure it returns false with the
// reason in fError and in the status line; fReady stays false, which makes the run buttons do
// nothing.
bool TfrmKvdScript::init(const QString& DBFile)
{
    // Closing the connection below would pull it away from a run in progress, so this is refused
    // before anything changes.
    if (fRunner.running()) {
        fError = QStringLiteral("A Script is already running");
        return false;
    }
    fDB.Close();
    fReady = false;
    const QString name = DBFile.trimmed();
    if (name.isEmpty()) {
        fError = QStringLiteral("Empty Filename");
        return false;
    }
    TSQLite3FileHeader h;
    ReadDBFileHeader(name, h);
    fError.clear();
    // The folder is judged first, since a missing folder would otherwise show up just as a missing
    // file. The first reason found is the one reported.
    if (!QFileInfo(name).absoluteDir().exists())
        fError = QStringLiteral("File-Path not found: ") + QFileInfo(name).absolutePath();
    else if (h.Status == 2)
        fError = QStringLiteral("File not found: ") + name;
    else if (h.Status == 3)
        fError = QStringLiteral("File is Locked: ") + name;
    else if (h.Status == -1)
        fError = QStringLiteral("Not a valid SQLite3 file: ") + name;
    else if (h.Status != 0)
        fError = QStringLiteral("Initialization failed");
    if (fError.isEmpty()) {
        fDBFile = QFileInfo(name).absoluteFilePath();
        if (!fDB.Open(fDBFile, 300000, false, true, false))
            fError = fDB.LastError();
        else if (!fCache.openCache())
            fError = fCache.LastError();
        else {
            fFName = QFileInfo(fDBFile).completeBaseName();
            fReady = true;
            // The window's place and the preferred editor are restored after both the database and
            // the cache have opened, not on a failed start.
            ConfigRestoreForm(QStringLiteral("frmKvdScript"), this, false);
            edtScriptEditor->setText(ConfigGetStr(QStringLiteral("ScriptEditor"), edtScriptEditor->text()));
        }
    }
    if (fReady) {
        statusMsg(QStringLiteral("Database Initialized - Ready."), 2);
        UseSQLHighlighter(memSQL);
    } else {
        statusMsg(QStringLiteral("Initialization failed: ") + fError, 3);
    }
    setLabels();
    return fReady;
}

// Settles which file to open. A given name wins over Script, whose text is written to a file just
// when no name is left. With neither, the last script of this database is tried, and if that file
// is gone a default text is used. The marker *FORCESELECT leads to the file dialog instead.
void TfrmKvdScript::editScript(const QString& ScriptFile, const QString& Script)
{
    QString file = ScriptFile.trimmed();
    QString text = Script;
    // The key holds the database's base name: for sales.db it is SPsalesLastScript. Databases of
    // the same base name in different folders share the entry.
    if (file.isEmpty() && text.trimmed().isEmpty())
        file = ConfigGetStr(QStringLiteral("SP") + fFName + QStringLiteral("LastScript"), QString());
    if (!file.isEmpty() && file != QLatin1String("*FORCESELECT") && !QFileInfo::exists(file) && Script.trimmed().isEmpty())
        file.clear();
    if (text.trimmed().isEmpty())
        text = QStringLiteral("SELECT * FROM Main.sqlite_master; SELECT * FROM \"sqlite_temp_master\" WHERE 1;");
    if (file.isEmpty()) {
        const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QDir().mkpath(docs);
        file = QDir(docs).filePath(QStringLiteral("SQLiteAutoScript.sql"));
        // This has to precede the write: the fixed file name may be open in another editor, whose
        // text would otherwise be replaced beneath it.
        if (!scriptFree(file)) return;
        if (QString e; !writeFileBytes(file, text.toUtf8(), false, e))
            file = QStringLiteral("*FORCESELECT");
        else   // rewritten within the second of its stored age: cut anew, not reused
            fCache.storeAge(QFileInfo(file).absoluteFilePath(), Day1Age());
    }
    // A script open in another window of this database leaves fHandedTo set and fError empty. This
    // window then stays hidden, and OpenScriptEditor discards it.
    fError.clear();
    if (file == QLatin1String("*FORCESELECT"))
        btnOpenClick();
    else if (!setScript(file) && fError.isEmpty() && !fHandedTo)
        fError = fCache.LastError();
    if (fError.isEmpty() && !fHandedTo) show();
}

bool TfrmKvdScript::setScript(const QString& FileName)
{
    if (FileName.isEmpty()) {
        fError = QStringLiteral("Empty Filename");
        statusMsg(fError, 3);
        return false;
    }
    // One reader serves the checks, the cutting into items and the file spec, so they all judge
    // the same file.
    TScriptFileRead in(FileName);
    return openScriptFile(in, FileName);
}

// Returns true when the file is refused, with fError and the status line already set. Other states
// pass, and a failure to open them is reported through the cache in openScriptFile.
bool TfrmKvdScript::scriptRefused(const TScriptFileRead& In, const QString& FileName)
{
    if (In.state() == TScriptFileRead::Missing)
        fError = QStringLiteral("File not found: ") + FileName;
    else if (In.state() == TScriptFileRead::NotRegular)
        fError = NotRegularText(QFileInfo(FileName).absoluteFilePath());
    else
        return false;
    statusMsg(fError, 3);
    return true;
}

// Replaces the script shown. Both refusals come before any change, so a refused file leaves the
// current script as it was. After that the order matters: the old settings are written before
// fScriptName moves on, the default names of the parameter and output files are set before loadCfg
// may replace them, and the parameters are loaded after that.
bool TfrmKvdScript::openScriptFile(TScriptFileRead& In, const QString& FileName)
{
    if (scriptRefused(In, FileName)) return false;
    const QFileInfo fi(FileName);
    if (!scriptFree(fi.absoluteFilePath())) return false;
    // The editor's text belongs to an item of the old script, so it is stored while the cache
    // still points there. reloadScript clears both conditions to skip this.
    if (fModified && fCurItem > 0) storeEditor();
    writeCfg();
    // the Run page showed the run of the script shown until now
    if (!fRunner.running()) {
        fRunner.forgetRun();
        refreshStats();
    }
    // nothing is watched until the new file is read: its name, identity and digest change together
    fSpecFile.clear();
    fFileSpec = fConfirmedSpec = TScriptFileSpec();
    fScriptFile = fi.absoluteFilePath();
    fScriptName = ScriptNameOf(fScriptFile);
    fParamFile = WithExt(fScriptFile, QStringLiteral(".param.txt"));
    fOutFile = WithExt(fScriptFile, QStringLiteral(".output.txt"));
    loadCfg();
    const KvdScriptParams::TParamFileLoad params = KvdScriptParams::LoadParamFile(fParamFile, fParams);
    // The name of a file too large to read is remembered so that writeParamFile will not replace
    // it with this shorter list. In the other cases the memory is cleared.
    fParamNotRead = params == KvdScriptParams::TParamFileLoad::TooLarge ? fParamFile : QString();
    paramsToGrid();
    setLabels();
    fCache.setScript(fScriptFile);
    bool reused = false;
    const int n = fCache.openScript(In, reused);
    // A result of no new items still counts as opened when the stored item table was reused.
    const bool opened = n > 0 || reused;
    if (!opened) fError = fCache.LastError();
    // After a failed open the spec comes from the reader, so the refused file is watched as well
    // and a later change to it is noticed.
    fFileSpec = fConfirmedSpec = opened ? fCache.scriptSpec() : SpecOf(In);
    fSpecFile = fScriptFile;
    fSelRow = -1;
    setItemList();
    fModified = false;
    readParams();
    if (opened) {
        fError.clear();
        // A script that failed to open is not remembered, so the next start does not come back to
        // it.
        ConfigSetStr(QStringLiteral("SP") + fFName + QStringLiteral("LastScript"), fScriptFile);
    }
    loadOutput();
    pgMain->setCurrentIndex(0);
    // Trouble with the parameter file does not make the open fail; it is told in the status line
    // and the script stays usable.
    if (params == KvdScriptParams::TParamFileLoad::NotRegular)
        statusMsg(QStringLiteral("The parameter file is not a regular file: ") + fParamFile, 3);
    else if (params == KvdScriptParams::TParamFileLoad::TooLarge)
        statusMsg(QStringLiteral("The parameter file is larger than ") + KvdScriptParams::MaxParamFileText() +
                      QStringLiteral(" and was not read: ") + fParamFile,
                  3);
    return opened;
}

void TfrmKvdScript::setLabels()
{
    lblDBFile->setText(fDBFile + u' ');
    lblScriptFile->setText(fScriptFile);
    lblParamsFile->setText(fParamFile);
    lblOutputFile->setText(fOutFile);
    if (!fScriptFile.isEmpty()) setWindowTitle(QStringLiteral("Script Editor  [ ") + fScriptFile + QStringLiteral(" ]"));
}

// Reads the settings of the current script. The value shown in the window is the fallback for a
// missing one, so a script without settings takes over those of the script before it.
void TfrmKvdScript::loadCfg()
{
    fCfg.Clear();
    LoadDataSet(fCfg, QStringLiteral("ScriptCfg") + fScriptName);
    fParamFile = GetListValue(fCfg, QStringLiteral("ParamFile"), fParamFile);
    fOutFile = GetListValue(fCfg, QStringLiteral("OutFile"), fOutFile);
    chkShortenSQL->setChecked(GetListBool(fCfg, QStringLiteral("ShortenOutputQueries"), chkShortenSQL->isChecked()));
    chkFullBlobs->setChecked(GetListBool(fCfg, QStringLiteral("ShowFullBLOBs"), chkFullBlobs->isChecked()));
    // Serves the three groups in turn. A group has one button checked, so the value left by the
    // previous group is replaced before it is used.
    int cur = 0;
    for (int k = 0; k < 4; ++k)
        if (rbStatsMode[k]->isChecked()) cur = k;
    // The limits 0 to 3, and 0 to 2 for the other groups, are the valid indexes of the button
    // arrays and must follow their sizes.
    rbStatsMode[GetListInt(fCfg, QStringLiteral("ScriptLogKind"), cur, 0, 3)]->setChecked(true);
    for (int k = 0; k < 3; ++k)
        if (rbRunMode[k]->isChecked()) cur = k;
    rbRunMode[GetListInt(fCfg, QStringLiteral("ScriptRunMode"), cur, 0, 2)]->setChecked(true);
    for (int k = 0; k < 3; ++k)
        if (rbEndMode[k]->isChecked()) cur = k;
    rbEndMode[GetListInt(fCfg, QStringLiteral("ScriptEndMode"), cur, 0, 2)]->setChecked(true);
    seMaxColWidth->setValue(GetListInt(fCfg, QStringLiteral("MaxColWidth"), seMaxColWidth->value(), 10, 1024));
    sePadding->setValue(GetListInt(fCfg, QStringLiteral("ColPadding"), sePadding->value(), 0, 64));
    seBufferLines->setValue(GetListInt(fCfg, QStringLiteral("BufferLines"), seBufferLines->value(), 16, 4096));
    // A separator may consist of spaces alone, so it is stored in a bracketed form and unpacked
    // here. A missing entry leaves the box as it is.
    const QString sep = GetListValue(fCfg, QStringLiteral("ResultSeparator"), QString());
    if (!sep.isEmpty()) cbSeparator->setEditText(KvdScriptParams::UnbracketValue(sep));
    const QString div = GetListValue(fCfg, QStringLiteral("ResultHeaderDivider"), QString());
    if (!div.isEmpty()) cbHeaderDiv->setEditText(KvdScriptParams::UnbracketValue(div));
}

// Puts the window's choices into the loaded settings and stores them under the script's name. Keys
// not set here, such as ParamFile and OutFile, stay as loadCfg found them.
void TfrmKvdScript::writeCfg()
{
    // Before the first script is opened there is no name to store the settings under.
    if (fScriptName.isEmpty()) return;
    SetListBool(fCfg, QStringLiteral("ShortenOutputQueries"), chkShortenSQL->isChecked());
    SetListBool(fCfg, QStringLiteral("ShowFullBLOBs"), chkFullBlobs->isChecked());
    for (int k = 0; k < 4; ++k)
        if (rbStatsMode[k]->isChecked()) SetListValue(fCfg, QStringLiteral("ScriptLogKind"), QString::number(k));
    for (int k = 0; k < 3; ++k) {
        if (rbRunMode[k]->isChecked()) SetListValue(fCfg, QStringLiteral("ScriptRunMode"), QString::number(k));
        if (rbEndMode[k]->isChecked()) SetListValue(fCfg, QStringLiteral("ScriptEndMode"), QString::number(k));
    }
    SetListValue(fCfg, QStringLiteral("MaxColWidth"), QString::number(seMaxColWidth->value()));
    SetListValue(fCfg, QStringLiteral("ColPadding"), QString::number(sePadding->value()));
    SetListValue(fCfg, QStringLiteral("BufferLines"), QString::number(seBufferLines->value()));
    SetListValue(fCfg, QStringLiteral("ResultSeparator"), KvdScriptParams::BracketedValue(cbSeparator->currentText()));
    SetListValue(fCfg, QStringLiteral("ResultHeaderDivider"), KvdScriptParams::BracketedValue(cbHeaderDiv->currentText()));
    SaveDataSet(fCfg, QStringLiteral("ScriptCfg") + fScriptName);
}

void TfrmKvdScript::loadOutput()
{
    QString text;
    // Something like a pipe could block the read, so an output path that is no regular file is
    // just named in the box.
    if (QFileInfo::exists(fOutFile) && !IsRegularOrNewFile(fOutFile)) {
        memResult->setPlainText(QStringLiteral("The output file is not a regular file"));
        return;
    }
    if (QFileInfo::exists(fOutFile) && KvdScriptLog::LoadOutputTail(fOutFile, text)) {
        memResult->setPlainText(text);
        // The end of the log is what the last run wrote, so the view starts there.
        memResult->verticalScrollBar()->setValue(memResult->verticalScrollBar()->maximum());
    }
}

void TfrmKvdScript::paramsToGrid()
{
    // One header row plus the parameters, with one blank row when there are none: no parameters
    // give 2 rows, three give 4.
    fParamGrid.SetRowCount(std::max(2, fParams.Count() + 1));
    for (int k = 0; k < std::max(1, fParams.Count()); ++k) {
        fParamGrid.SetCells(0, k + 1, k < fParams.Count() ? fParams.Names(k) : QString());
        fParamGrid.SetCells(1, k + 1, k < fParams.Count() ? fParams.ValueFromIndex(k) : QString());
    }
}

void TfrmKvdScript::gridToParams()
{
    // only rows that show this list's names: a fresh grid or a new file's list keeps its values
    for (int k = 0; k < fParams.Count() && k + 1 < fParamGrid.RowCount(); ++k)
        if (fParamGrid.Cells(0, k + 1) == fParams.Names(k))
            fParams[k] = fParams.Names(k) + u'=' + fParamGrid.Cells(1, k + 1);
}

// Rebuilds the parameter list from the markers in the items and keeps the values already typed. It
// does nothing during a run, which reads the same list through fRunner.Params.
void TfrmKvdScript::readParams()
{
    if (fRunner.running() || !fCache.ready()) return;
    // The grid is about to be refilled, so what was typed there is taken over first.
    gridToParams();
    QStringList texts;
    TStringList rows;
    TSQLite3Database& d = fDBS;
    const QString t = QuoteIdent(fCache.itemTable(), false, true);
    // Both the saved and the edited text of an item are searched, and LIKE leaves out items
    // without a marker. arg fills the two %1 places; the other percent signs are followed by no
    // digit and stay wildcards.
    if (d.QuerySingleColumn(rows, QStringLiteral("SELECT \"SQL\" FROM %1 WHERE \"SQL\" LIKE '%<@%' UNION ALL SELECT "
                                                 "\"SQLEdit\" FROM %1 WHERE \"SQLEdit\" LIKE '%<@%';").arg(t),
                            0, false))
        for (int k = 0; k < rows.Count(); ++k) texts << rows[k];
    TStringList typed;
    // CollectParams fills fParams, so the old names and values are handed to it in a separate
    // list.
    typed.AddStrings(fParams);
    KvdScriptParams::CollectParams(texts, typed, fParams);
    paramsToGrid();
    lblParamCount->setText(QString::number(fParams.Count()));
}

// Writes the committed items to the script file and the parameters beside it. Callers store the
// editor's text and commit the items first, or the last edits would be missing. The result speaks
// for the script file.
bool TfrmKvdScript::saveScriptFile()
{
    if (!fCache.ready() || fScriptFile.isEmpty()) return false;
    // The nullptr means the text is written with its parameter markers; btnExportClick passes a
    // function that fills them in. heldTest(false) lets the script's own file be the target.
    const bool ok = fCache.saveScriptFile(fScriptFile, nullptr, heldTest(false));
    if (ok) {
        fModified = false;
        // The spec of the text just written replaces the old one, so the window's own save is not
        // mistaken for a change from outside. A failed save leaves fModified set.
        fFileSpec = fConfirmedSpec = fCache.scriptSpec();
    }
    gridToParams();
    QString e;
    writeParamFile(fParamFile, QStringLiteral("Save Script"), e);
    return ok;
}

bool TfrmKvdScript::writeParamFile(const QString& FileName, const QString& Caption, QString& Error)
{
    Error.clear();
    // the list was not read from that file: its lines would replace the file's bytes
    if (!fParamNotRead.isEmpty() && SameFile(FileName, fParamNotRead)) {
        ShowNotice(Caption,
                   QStringLiteral("The parameter file was not written: ") + FileName + QStringLiteral("\nIt is larger than ") +
                       KvdScriptParams::MaxParamFileText() + QStringLiteral(" and was not read when the script was opened."),
                   9, true);
        return false;
    }
    return KvdScriptParams::SaveParamFile(FileName, fParams, Error, heldTest(true));
}

void TfrmKvdScript::btnSaveClick()
{
    if (fRunner.running()) return;
    // the items would be written over a text changed outside
    TScriptFileSpec now;
    bool asked = false;
    // The question comes again here even if it was answered with No before, since saving replaces
    // the outside text. Choosing to reload gives up the save.
    if (fileChangedOutside(now, asked) && askReload(now)) return;
    storeEditor();
    // Without a successful commit the items do not hold the edits yet, so the file is left alone.
    if (!fCache.commitItems()) return;
    saveScriptFile();
    fConfirmedSpec = TScriptFileSpec();
    setItemList();
}

void TfrmKvdScript::btnReloadClick()
{
    if (fRunner.running() || fScriptFile.isEmpty()) return;
    if (!AskYesNo(QStringLiteral("Reset Script"), QStringLiteral("This will discard all changes since the last Save, Are you sure?"),
                  30, QStringLiteral("Yes"), QStringLiteral("No")))
        return;
    // No new question is needed: the user has just agreed to lose the changes.
    reloadScript();
}

void TfrmKvdScript::btnOpenClick()
{
    const QStringList f = PlatformFileDialog(QStringLiteral("Find SQL Script"), fScriptFile,
                                             QStringLiteral("SQL Text Files (*.sql *.txt);;All Files (*)"), false, false,
                                             false);
    if (f.isEmpty()) return;
    const QString file = KvdScriptCache::ScriptFileOfChoice(f[0]);
    // The question is left out when the same file is chosen, when nothing is modified and when no
    // script is open.
    if (!SameDBFile(file, fScriptFile) && fModified && !fScriptFile.isEmpty() &&
        AskYesNo(QStringLiteral("Save Changes..."), QStringLiteral("Save the current script file?\n") + fScriptFile, 30,
                 QStringLiteral("Yes"), QStringLiteral("No")))
        btnSaveClick();
    setScript(file);
}

// With AlsoScript the editor's own script counts as held like the other files. Without it the
// script's name is passed as the exception, which a save over itself needs.
TWriteHeldTest TfrmKvdScript::heldTest(bool AlsoScript) const
{
    // every editor's databases, cache and script are in the program's held set
    return ProgramHeldTest({}, AlsoScript ? QString() : fScriptFile);
}

// Returns an empty text when the file may be written, so callers can test and show the same
// string.
QString TfrmKvdScript::refusedTarget(const QString& FileName, bool AlsoScript) const
{
    return TargetHeld(FileName, heldTest(AlsoScript))
               ? QStringLiteral("The file is the database or in use by the program: ") + FileName
               : QString();
}

// Replaces the content of FileName with the bytes of b. The held-file test travels with the
// target, so a file in use is refused here even if the caller did not ask refusedTarget first.
bool TfrmKvdScript::writeFileBytes(const QString& FileName, const QByteArray& b, bool AlsoScript, QString& Error) const
{
    TCheckedTarget target(FileName, heldTest(AlsoScript));
    // QIODevice::write returns the number of bytes taken, so a partial write counts as a failure.
    if (target.Replace([&b](QIODevice& Out, QString&) { return Out.write(b) == b.size(); }, Error)) return true;
    if (Error.isEmpty()) Error = target.RefusalText(QStringLiteral("The file is the database or in use by the program: ") + FileName);
    return false;
}

void TfrmKvdScript::btnExportClick(const QString& FileName)
{
    const QString refused = refusedTarget(FileName, false);
    if (!refused.isEmpty()) return (void)ShowNotice(QStringLiteral("Export Script..."), refused, 9, true);
    storeEditor();
    if (!fCache.commitItems()) return;
    gridToParams();
    // The function fills the parameter values into the text being written, which is why the grid's
    // values are taken over just before.
    if (!fCache.saveScriptFile(FileName, [this](QString& t) { KvdScriptParams::writeParams(t, fParams); },
                               heldTest(false)))
        ShowNotice(QStringLiteral("Export Script..."),
                   QStringLiteral("Error writing file \"") + FileName + QStringLiteral("\":\n") + fCache.LastError(), 9,
                   true);
    setItemList();
}

void TfrmKvdScript::btnOutFileClick(const QString& FileName)
{
    QString err = refusedTarget(FileName, true);
    // The log now shown replaces the content of the chosen file, which also proves that the file
    // can be written. fOutFile moves on after that succeeds, so a failure keeps the old output
    // file.
    if (err.isEmpty()) writeFileBytes(FileName, memResult->toPlainText().toUtf8(), true, err);
    if (!err.isEmpty()) {
        ShowNotice(QStringLiteral("Output File Error"),
                   QStringLiteral("Could not write to selected output file: ") + err +
                       QStringLiteral("\nPlease check file name, path and access."),
                   9, true);
        return;
    }
    fOutFile = QFileInfo(FileName).absoluteFilePath();
    setLabels();
}

// Looks for another editor window holding File under any of its names. Qt's list of top-level
// windows serves as the register, so nothing has to be kept up to date as editors come and go.
TfrmKvdScript* TfrmKvdScript::editorOf(const QString& File) const
{
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<TfrmKvdScript*>(t); s && s != this && SameFile(s->fScriptFile, File))
            return s;
    return nullptr;
}

// True means no other editor has the script. False has two meanings that callers must tell apart:
// for the same database the other window is brought forward and put in fHandedTo, for another
// database fError names that window.
bool TfrmKvdScript::scriptFree(const QString& File)
{
    // Cleared on every call, so a hand-over from an earlier attempt is not taken for this one.
    fHandedTo = nullptr;
    TfrmKvdScript* other = editorOf(File);
    if (!other) return true;
    // one item table per script: a second editor would save the first one's edits
    if (SameFile(other->fDBFile, fDBFile)) {
        fHandedTo = other;
        other->show();
        other->raise();
        other->activateWindow();
        return false;
    }
    fError = QStringLiteral("The script ") + File + QStringLiteral(" is already open in the window \"") +
             other->windowTitle() + QStringLiteral("\" of the database ") + other->fDBFile;
    // A window not yet shown is still being set up by OpenScriptEditor, which shows fError itself;
    // a notice here would say it twice.
    if (isVisible()) ShowNotice(QStringLiteral("Script already open"), fError, 9, true);
    return false;
}

// The zero timer fires after control has returned to the event loop. The target window is its
// context, so the call is dropped if that window is destroyed before then.
void TfrmKvdScript::refreshWindowsOnTarget()
{
    // once the run command is done; a window busy or in a transaction waits until it is idle
    for (TfrmKvdMain* w : TfrmKvdMain::Windows())
        if (SameFile(w->SqlFile(), fDBFile))
            QTimer::singleShot(0, w, [p = QPointer<TfrmKvdMain>(w)] { RefreshSchemaWhenIdle(p); });
}

// Turns the list into the id and the numbers of columns 2 and 3 that the runner works from,
// starting below the header in row 0.
TScriptGridRows TfrmKvdScript::gridRows() const
{
    TScriptGridRows rows;
    // A grid with no rows would give -1, which as size_t is a huge number; max turns it into 0.
    rows.reserve(size_t(std::max(0, fRunGrid.RowCount() - 1)));
    for (int r = 1; r < fRunGrid.RowCount(); ++r) {
        const qint64 id = fRunGrid.Cells(0, r).toLongLong();
        // A blank cell converts to 0, so the empty row of a list without items is left out and the
        // runner gets no rows.
        if (id <= 0) continue;
        rows.push_back({id, fRunGrid.Cells(2, r).toInt(), fRunGrid.Cells(3, r).toInt()});
    }
    return rows;
}

bool TfrmKvdScript::prepareRun()
{
    // The next step of a run keeps the settings, parameters and item texts it started with, and
    // the statistics stay on show.
    if (fRunner.running()) return true;
    storeEditor();
    applyRunSettings();
    gridToParams();
    // a new run: the labels are empty until its first item
    for (QLabel* l : lblStats) l->clear();
    for (QLabel* l : lblItemStats) l->clear();
    return true;
}

void TfrmKvdScript::btnRunClick()
{
    // Counted until the handler returns, so a close asked for meanwhile is put off instead of
    // deleting the window beneath this call.
    TCommandDepth depth(fHandlerDepth);
    if (!fReady || !prepareRun()) return;
    // fSelRow is -1 when no item is selected; the run then gets row 1, the first below the header.
    fRunner.runCommand(gridRows(), std::max(1, fSelRow));
    loadOutput();
    // In a stepped run the command returns with the run still open; the list is read again after
    // the last step.
    if (!fRunner.running()) refreshItemList();
}

void TfrmKvdScript::btnRunToEndClick()
{
    TCommandDepth depth(fHandlerDepth);
    if (!fReady || !prepareRun()) return;
    fRunner.runToEnd(gridRows(), std::max(1, fSelRow));
    loadOutput();
    if (!fRunner.running()) refreshItemList();
}

void TfrmKvdScript::btnStopClick()
{
    TCommandDepth depth(fHandlerDepth);
    fRunner.stopCommand();
    loadOutput();
    if (!fRunner.running()) refreshItemList();
}

void TfrmKvdScript::btnOpenInEditorClick()
{
    if (!QFileInfo::exists(fScriptFile)) return;
    const QString editor = edtScriptEditor->text();
    // The chosen editor may have been removed or lost its execute permission since it was picked.
    // The script is then handed to ShellOpen, as it is when no editor is set.
    const QFileInfo program(editor);
    // the path is one argument to the program: no shell sees it
    if (!editor.isEmpty() && program.isFile() && program.isExecutable())
        ShellStart(editor, {fScriptFile}, QFileInfo(fScriptFile).absolutePath());
    else
        ShellOpen(fScriptFile, QString(), 1, QFileInfo(fScriptFile).absolutePath());
}

void TfrmKvdScript::btnSelectEditorClick()
{
    const QString editor = edtScriptEditor->text();
    const QStringList f = PlatformFileDialog(QStringLiteral("Preferred Editor to use for Script files"), editor,
                                             QStringLiteral("Executable files (*)"), false, false, false);
    if (!f.isEmpty()) {
        if (!QFileInfo(f[0]).isFile()) return;
        // An absolute path keeps the stored setting independent of the folder the program is
        // started from.
        const QString chosen = QFileInfo(f[0]).absoluteFilePath();
        edtScriptEditor->setText(chosen);
        ConfigSetStr(QStringLiteral("ScriptEditor"), chosen);
        return;
    }
    // A cancelled dialog is also the way to remove the editor, so the question is asked when there
    // is one to remove.
    if (editor.isEmpty()) return;
    if (AskYesNo(QStringLiteral("File search cancelled"),
                 QStringLiteral("Would you like to remove the current script Editor?\n(") + editor + u')', 30,
                 QStringLiteral("Yes"), QStringLiteral("No"))) {
        edtScriptEditor->clear();
        ConfigSetStr(QStringLiteral("ScriptEditor"), QString());
    }
}

void TfrmKvdScript::btnOpenOutputClick()
{
    if (QFileInfo::exists(fOutFile)) ShellOpen(fOutFile, QString(), 1, QFileInfo(fOutFile).absolutePath());
}

// Compares the file with two remembered specs: fFileSpec is the text the items stand for,
// fConfirmedSpec the one last put to the user. True means the disk holds a text other than the
// items'; Asked then tells that the user has already been asked about it. The identity is compared
// first, as it needs no reading, and the digest is taken if that differs.
bool TfrmKvdScript::fileChangedOutside(TScriptFileSpec& Now, bool& Asked)
{
    Now = TScriptFileSpec();
    Asked = false;
    // only the file the items were read from
    if (fScriptFile.isEmpty() || fSpecFile != fScriptFile) return false;
    TScriptFileRead in(fScriptFile);
    // a script deleted, or whose name cannot be looked up, is not asked about
    if (!in.stamp().known()) return false;
    const auto unchanged = [&in](const TScriptFileSpec& Was) {
        // a file that is not read is judged by its identity alone
        return in.isOpen() ? in.stamp().unchangedSince(Was.Id) : in.stamp().same(Was.Id);
    };
    if (unchanged(fFileSpec)) return false;
    if (unchanged(fConfirmedSpec)) {
        Now = fConfirmedSpec;
        Asked = true;
        return true;
    }
    // the identity moved: the digest decides
    Now = SpecOf(in);
    if (Now.sameBytes(fFileSpec)) {
        // The file was touched or replaced but holds the same bytes. Taking over the new identity
        // lets the next check end early, without computing the digest again.
        fFileSpec.Id = Now.Id;
        return false;
    }
    Asked = Now.sameBytes(fConfirmedSpec);
    // Same text as the one asked about, under a new identity: it is noted so that the quick
    // comparison above finds it next time.
    if (Asked) fConfirmedSpec.Id = Now.Id;
    return true;
}

bool TfrmKvdScript::askReload(const TScriptFileSpec& Now)
{
    // Set before the question opens: window events arriving meanwhile run the check again, find
    // this text already asked about and do not open a second question.
    fConfirmedSpec = Now;
    if (!AskYesNo(QStringLiteral("Script-File updated"),
                  QStringLiteral("This script was updated externally.\nReload?\n(This will discard any changes made here)"),
                  30, QStringLiteral("Yes"), QStringLiteral("No")))
        return false;
    reloadScript();
    return true;
}

// Opens the script again from the disk and drops the edits. The refusal test comes first, so a
// file that has been deleted leaves the edits in place.
bool TfrmKvdScript::reloadScript()
{
    TScriptFileRead in(fScriptFile);
    if (scriptRefused(in, fScriptFile)) return false;
    // cut anew whatever the stored age says
    fCache.storeAge(fScriptFile, Day1Age());
    // With both reset, openScriptFile does not store the editor's text, which would carry the
    // discarded edit back into the items.
    fModified = false;
    fCurItem = -1;
    return openScriptFile(in, fScriptFile);
}

// True means the file differs and the items were kept; false means it is unchanged, was not
// checked, or a reload was chosen. An empty Age in the confirmed spec stands for no spec to
// compare with.
bool TfrmKvdScript::checkFileUpdated(bool Ask)
{
    TScriptFileSpec now;
    bool asked = false;
    if (fConfirmedSpec.Age.isEmpty() || !fileChangedOutside(now, asked)) return false;
    if (asked) return true;   // asked already for this text
    if (Ask && askReload(now)) return false;
    // From now on this text counts as asked about, also when Ask was false and no question was
    // shown.
    fConfirmedSpec = now;
    return true;
}

bool TfrmKvdScript::event(QEvent* e)
{
    if (e->type() == QEvent::Show) fitButtons();
    if (e->type() == QEvent::WindowActivate) {
        UseSQLCompletion(memSQL);
        UseSQLHighlighter(memSQL);
        // Not during a run, as a reload would replace the items the runner is working on.
        if (!fRunner.running()) checkFileUpdated(true);
    }
    // the pointer coming back into the window: a change made outside meanwhile is asked about
    if (e->type() == QEvent::Enter && !fRunner.running()) checkFileUpdated(true);
    return TKForm::event(e);
}

void TfrmKvdScript::fitButtons()
{
    // Style and show events can arrive before buildUi has made the buttons.
    if (!fUiBuilt) return;
    // as wide as their captions: the file names take the rest of the header, the item list its width
    for (QPushButton* b : {btnOpen, btnNewScript[0], btnNewScript[1], btnReload, btnSave, btnSaveAs, btnRun, btnRunToEnd,
                           btnOutFile, btnClose, btnOpenInEditor, btnNewItem, btnDelItem, btnUp, btnDown, btnReset}) {
        b->ensurePolished();   // the style sheet's font and padding
        QStyleOptionButton o;
        o.initFrom(b);
        o.text = b->text();
        // the style's frame and padding around a wide text (a short one is widened to its minimum)
        const QSize wide(400, b->fontMetrics().height());
        const int frame = b->style()->sizeFromContents(QStyle::CT_PushButton, &o, wide, b).width() - wide.width();
        // If the style turns the 400 pixels into 424, the frame is 24, and a caption of 60 gives a
        // button of 60 + 24 + 6 = 90. A frame under 8 is counted as 8.
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(b->text()) + std::max(frame, 8) + 6);
    }
}

// A new style or font changes the width of captions, a new style or palette the background the
// status colour must stand out from. colourStatus sets the sheet of the label, not of this window,
// so it does not lead back here.
void TfrmKvdScript::changeEvent(QEvent* e)
{
    TKForm::changeEvent(e);
    if (e->type() == QEvent::StyleChange || e->type() == QEvent::FontChange) fitButtons();
    if (fUiBuilt && (e->type() == QEvent::StyleChange || e->type() == QEvent::PaletteChange)) colourStatus();
}

// True while a run is open, a run command is on the stack or a question waits for its answer.
// Deleting the window then would leave that code working on a destroyed object.
bool TfrmKvdScript::busy() const { return fRunner.running() || fHandlerDepth > 0 || PromptWaitCount() > 0; }

// Tries the close again from the event loop every 10 ms until nothing is in hand. fClosePending
// keeps repeated close requests from starting several timers.
void TfrmKvdScript::closeWhenIdle()
{
    if (fClosePending) return;
    fClosePending = true;
    QPointer<TfrmKvdScript> self(this);
    // The timer hangs on the application, not the window, so the QPointer has to tell whether the
    // window still exists.
    QTimer::singleShot(10, qApp, [self] {
        if (!self) return;
        // Cleared before the call below; still set, it would make closeWhenIdle return at once and
        // the waiting would end with the window hidden.
        self->fClosePending = false;
        if (self->busy()) {
            self->fRunner.interrupt();
            self->closeWhenIdle();
            return;
        }
        // the usual close: settings and the save question; kept open, it shows again
        if (!self->close()) self->show();
    });
}

void TfrmKvdScript::closeEvent(QCloseEvent* e)
{
    if (busy()) {
        // a run or a handler in hand: hidden now, the item interrupted, the run ended as Stop does,
        // closed from the event loop once idle
        if (fRunner.running()) fRunner.interrupt();
        // Asked again because the interrupt may have ended the run, and the close can then go on
        // directly.
        if (busy()) {
            hide();
            e->ignore();
            closeWhenIdle();
            return;
        }
    }
    // The editor's text goes to its item before fModified is looked at. The window's place and
    // settings are saved whatever the answer below, even if the close is cancelled.
    storeEditor();
    ConfigSaveForm(QStringLiteral("frmKvdScript"), this);
    writeCfg();
    if (fModified && !fScriptFile.isEmpty()) {
        bool cancelled = false;
        const bool yes = AskYesNoCancel(QStringLiteral("Save Changes..."),
                                        QStringLiteral("Save the current script file?\n") + fScriptFile, cancelled, 30,
                                        QStringLiteral("Yes"), QStringLiteral("No"));
        if (cancelled) {
            e->ignore();
            return;
        }
        if (yes) btnSaveClick();
    }
    e->accept();
}

// Makes an editor for DBFile and returns the window that now shows the script, which may be one
// that was already open, or nullptr after a notice. The returned window deletes itself when
// closed, so the caller must not delete it.
TfrmKvdScript* OpenScriptEditor(const QString& DBFile, const QString& ScriptFile, const QString& Script)
{
    auto* w = new TfrmKvdScript;
    if (!w->init(DBFile)) {
        ShowNotice(QStringLiteral("Failed to Initialize Script"), w->LastError(), 9, true);
        delete w;
        return nullptr;
    }
    QString err;
    // An exception while opening becomes an ordinary error text, so the half-opened window is
    // still deleted and the caller gets nullptr.
    try {
        w->editScript(ScriptFile, Script);
        err = w->LastError();
    } catch (const std::exception& e) {
        err = TSQLite3Database::ExceptionText(QStringLiteral("Exception Opening Script"), e);
    }
    // Tested before the error, as a hand-over is a success: the new window is dropped and the one
    // already open is returned.
    if (w->fHandedTo) {
        // the script is open in an editor of this database: that one is the editor
        TfrmKvdScript* other = w->fHandedTo;
        delete w;
        return other;
    }
    if (!err.isEmpty()) {
        ShowNotice(QStringLiteral("Failed to Initialize Script"), err, 9, true);
        delete w;
        return nullptr;
    }
    return w;
}

// An open run alone is not enough; the connection must really be inside a transaction at this
// moment.
bool TfrmKvdScript::runInTransaction() const
{
    return fRunner.running() && ConnectionInTransaction(&fDB);
}

// Fills two slots of the hook table. FilesInTransaction goes through the open windows on each
// call, so editors need not register or sign off; OpenScriptEditor drops the window pointer, as
// the window looks after its own lifetime.
void InstallScriptEditorHook()
{
    KvdToolHooks().FilesInTransaction = [] {
        QStringList files;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* e = qobject_cast<TfrmKvdScript*>(w); e && e->runInTransaction()) files << e->fDBFile;
        return files;
    };
    KvdToolHooks().OpenScriptEditor = [](const QString& DBFile, const QString& ScriptFile, const QString& Script) {
        OpenScriptEditor(DBFile, ScriptFile, Script);
    };
}
