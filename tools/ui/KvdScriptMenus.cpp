// The script editor's mode labels, pop-up menus, new-script buttons, Run-page statistics and help panel.
#include "Dialogs.h"
#include "KMessg.h"
#include "KvdScript.h"
#include "KvdProjects.h"
#include "KvdScriptLog.h"
#include "StdToolsText.h"
#include "SynEdit.h"
#include "TStringGridView.h"

#include <QApplication>
#include <cmath>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Builds the editor's pop-up menus and help panel, turns mouse events on the labels into commands,
// starts new scripts and fills the Run-page statistics. The menu actions call the item commands of
// the window, and each menu is brought up to date by its own popup method just before it opens.
// Help texts travel as properties on the widgets: eventFilter reads them when the mouse enters,
// showHelp places the panel and killHelp hides it. buildHelp and buildMenus use the labels, list
// and editor directly, so these must exist before they run.
void NextMode(QRadioButton* const* Group)
{
    // The modulo leads from the last button to the first: 0 to 1, 1 to 2, 2 to 0. With none
    // checked the first is taken.
    for (int k = 0; k < 3; ++k)
        if (Group[k]->isChecked()) return Group[(k + 1) % 3]->setChecked(true);
    Group[0]->setChecked(true);
}

// Days count from 30 December 1899, with the time of day as the fraction: 1.5 gives "Dec 31 at
// 12:00:00.000". Zero or less is a time not set yet and shows as dashes.
QString StatTime(double Days)
{
    if (Days <= 0) return QStringLiteral("---");
    // The added 0.5 rounds to the nearest millisecond, as the cast alone would cut the fraction
    // off.
    const QDateTime t = QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(qint64(Days * 86400000.0 + 0.5));
    return QLocale(QLocale::English).toString(t, QStringLiteral("MMM dd' at 'hh:mm:ss.zzz"));
}

}  // namespace

void TfrmKvdScript::lblRunModeClick() { NextMode(rbRunMode); }

void TfrmKvdScript::lblEndModeClick() { NextMode(rbEndMode); }

// Receives the events of each widget this filter is installed on. It only reacts to them and
// passes them to the base class, so the widgets still get their own handling.
bool TfrmKvdScript::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        if (o == lblRunMode) lblRunModeClick();
        if (o == lblEndMode) lblEndModeClick();
        if (o == lblScriptFile) btnOpenClick();
        if (o == lblOutputFile) btnOutFile->click();
    } else if (e->type() == QEvent::Leave && o->property("helpCaption").isValid()) {
        killHelp();
    } else if (e->type() == QEvent::Enter && o->property("helpCaption").isValid()) {
        const QString cap = o->property("helpCaption").toString();
        QString text = o->property("helpText").toString();
        const QRect pg = pgMain->geometry();
        // The scroll area's top in the page control's coordinates; pg.top() added to it gives the
        // form's, which showHelp expects.
        const int sbTop = sbRunOptions->mapTo(pgMain, QPoint(0, 0)).y();
        // A widget without helpKind yields 0 and gets the first placement.
        const int kind = o->property("helpKind").toInt();
        if (kind == 0) showHelp(pg.left() + 16, pg.top() + sbTop - 12, text, cap, 0);
        else if (kind == 1) showHelp(lblRunMode->parentWidget()->mapTo(this, lblRunMode->pos()).x() - 24, 4, text, cap, 2);
        else if (kind == 2) showHelp(pg.left() + sgRun->width() + 8, pg.bottom() - pnlHelp->height() - 96, text, cap, 1);
        else if (kind == 3) showHelp(pg.left() + 200, pg.top() + 80, text, cap, 1);
        else {
            // The file name is added at display time, so the text follows a change of the output
            // file. The stored property stays as it was.
            text += QStringLiteral("\n\nThe log is saved in ") + fOutFile +
                    QStringLiteral("\nThis view shows its last 1 MB; tabular output can be pasted into spreadsheets.");
            showHelp(width() / 2, pg.top() + sbTop + 80, text, cap, 1);
        }
    }
    return TKForm::eventFilter(o, e);
}

// Align says what X means: 0 the panel's left edge, 1 its centre, 2 its right edge. With a panel
// 600 wide and X at 500, the left edge comes to 500, 200 or -100.
void TfrmKvdScript::showHelp(int X, int Y, const QString& Text, const QString& Caption, int Align)
{
    const int left = Align == 1 ? X - pnlHelp->width() / 2 : Align == 2 ? X - pnlHelp->width() : X;
    lblHelpHead->setText(QStringLiteral("- ") + Caption + QStringLiteral(" -"));
    lblHelpText->setText(Text);
    // The min keeps the far edge inside the window and the max, applied last, the near one, so
    // -100 becomes 0. In a window smaller than the panel the top left corner stays in view.
    pnlHelp->move(std::max(0, std::min(left, width() - pnlHelp->width())), std::max(0, std::min(Y, height() - pnlHelp->height())));
    pnlHelp->raise();
    pnlHelp->show();
}

void TfrmKvdScript::killHelp() { pnlHelp->hide(); }

void TfrmKvdScript::buildHelp()
{
    // A child of the form outside its layouts, so it floats over the other controls where showHelp
    // puts it. The labels get the panel as parent through its layout and are deleted with it.
    pnlHelp = new QFrame(this);
    pnlHelp->setFrameShape(QFrame::Box);
    pnlHelp->setAutoFillBackground(true);
    pnlHelp->setStyleSheet(QStringLiteral("QFrame { background: #FFFFE8; } QLabel { color: #202020; }"));
    pnlHelp->resize(600, 220);
    auto* hl = new QVBoxLayout(pnlHelp);
    lblHelpHead = new QLabel;
    QFont f = lblHelpHead->font();
    f.setBold(true);
    lblHelpHead->setFont(f);
    lblHelpHead->setAlignment(Qt::AlignHCenter);
    lblHelpText = new QLabel;
    lblHelpText->setWordWrap(true);
    lblHelpText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    hl->addWidget(lblHelpHead);
    hl->addWidget(lblHelpText, 1);
    // Without this the panel would appear together with the window.
    pnlHelp->hide();
    // The filter is what makes these plain labels react to clicks; a label added here also needs
    // its branch in eventFilter.
    for (QLabel* l : {lblRunMode, lblEndMode, lblScriptFile, lblOutputFile}) {
        l->installEventFilter(this);
        l->setCursor(Qt::PointingHandCursor);
    }
}

void TfrmKvdScript::buildMenus()
{
    puRun = new QMenu(this);
    // The menu is the context of the connection, so the handler goes away with it.
    auto add = [](QMenu* m, const QString& t, auto fn) {
        QAction* a = m->addAction(t);
        QObject::connect(a, &QAction::triggered, m, fn);
        return a;
    };
    QMenu* logs = puRun->addMenu(QStringLiteral("Set Logged Results to"));
    const char* logNames[] = {"Silent for this Item", "Normal for this Item", "Verbose for this Item",
                              "Silent for All", "Normal for All", "Verbose for All"};
    const int logTags[] = {0, 1, 2, 10, 11, 12};
    for (int k = 0; k < 6; ++k) {
        // A copy for each turn of the loop, captured by value, so each action keeps its own tag.
        const int tag = logTags[k];
        add(logs, QString::fromLatin1(logNames[k]), [this, tag] { setLogModeClick(tag); });
    }
    // The mode is read from the action's data at the click, not fixed here: puRunPopup sets it to
    // 1 or -1, which lets one action both exclude and include.
    miExclude = add(puRun, QStringLiteral("Exclude / Ignore this item"), [this] { setLogModeClick(miExclude->data().toInt()); });
    miExclude->setData(-1);
    QMenu* move = puRun->addMenu(QStringLiteral("Move Item"));
    add(move, QStringLiteral("Up"), [this] { btnMoveClick(-1); });
    add(move, QStringLiteral("Down"), [this] { btnMoveClick(1); });
    miDiscard = add(puRun, QStringLiteral("Undo / Discard changes for this Item"), [this] { btnResetClick(0); });
    add(puRun, QStringLiteral("Undo / Discard All changes"), [this] { btnResetClick(1); });
    puRun->addSeparator();
    // Taken from the editor, so typed text not yet stored is copied as well.
    add(puRun, QStringLiteral("Copy Item"), [this] { QApplication::clipboard()->setText(memSQL->Text()); });
    miPaste = add(puRun, QStringLiteral("Paste   ( Inserted as New Item )"), [this] { btnNewItemClick(1); });
    add(puRun, QStringLiteral("New Item"), [this] { btnNewItemClick(0); });
    add(puRun, QStringLiteral("Delete Item"), [this] { btnDelItemClick(); });
    sgRun->OnMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers, const QPoint& p) {
        if (b != Qt::RightButton) return;
        // Texts and enabled states must be set before the menu is shown.
        puRunPopup();
        puRun->popup(sgRun->viewport()->mapToGlobal(p - QPoint(96, 12)));
    };

    puEdit = new QMenu(this);
    miUndo = add(puEdit, QStringLiteral("Undo"), [this] { memSQL->undo(); });
    miRedo = add(puEdit, QStringLiteral("Redo"), [this] { memSQL->redo(); });
    // Goes back to the cache's reset of the whole item, not through the editor's undo steps.
    add(puEdit, QStringLiteral("Reset  ( Undo all )"), [this] { btnResetClick(0); });
    puEdit->addSeparator();
    add(puEdit, QStringLiteral("Select All"), [this] { memSQL->selectAll(); });
    miCut = add(puEdit, QStringLiteral("Cut"), [this] { memSQL->cut(); });
    miCopy = add(puEdit, QStringLiteral("Copy"), [this] { memSQL->copy(); });
    miEditPaste = add(puEdit, QStringLiteral("Paste"), [this] { memSQL->paste(); });
    miDelete = add(puEdit, QStringLiteral("Delete"), [this] { memSQL->removeSelectedText(); });
    puEdit->addSeparator();
    miShowSpecial = add(puEdit, QStringLiteral("Show special chars"), [this] {
        // The action has already changed its check mark when triggered arrives, so this is the new
        // state.
        const bool on = miShowSpecial->isChecked();
        memSQL->setWhitespaceVisibility(on ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
        memSQL->setEolVisibility(on);
    });
    miShowSpecial->setCheckable(true);
    miAddFile = add(puEdit, QStringLiteral("Add text from file..."), [this] {
        const QStringList f = PlatformFileDialog(QStringLiteral("Add text from file..."), fScriptFile,
                                                 QStringLiteral("SQL Text Files (*.txt *.sql)"), false, false, false);
        if (!f.isEmpty()) addFileText(f[0]);
    });
    // With this policy the editor sends the request signal instead of opening its own menu.
    memSQL->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(memSQL, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        puEditPopup();
        puEdit->popup(memSQL->mapToGlobal(p));
    });
}

void TfrmKvdScript::puRunPopup()
{
    // Stands before the check below because it depends on the clipboard alone.
    miPaste->setEnabled(!QApplication::clipboard()->text().isEmpty());
    // On this return the other actions keep their last text and state. That does no harm during a
    // run, as the item commands check for it themselves.
    if (!fCache.ready() || fRunner.running() || fSelRow < 1 || fCurItem <= 0 || fSelRow >= fRunGrid.RowCount()) return;
    // A negative log mode marks an excluded item. Including it again sets mode 1, so an earlier
    // mode 0 or 2 does not come back.
    const bool excluded = fRunGrid.Cells(3, fSelRow).toInt() < 0;
    miExclude->setText(excluded ? QStringLiteral("Include this Item") : QStringLiteral("Exclude / Ignore this Item"));
    miExclude->setData(excluded ? 1 : -1);
    const int status = fRunGrid.Cells(2, fSelRow).toInt();
    // Status 1 greys the action out, a higher one offers to discard the changes, and 0 or less
    // offers to reinstate the item.
    miDiscard->setText(status > 0 ? QStringLiteral("Undo / Discard changes for this Item")
                                  : QStringLiteral("Reinstate this Item  ( Un-delete )"));
    miDiscard->setEnabled(status != 1);
}

void TfrmKvdScript::puEditPopup()
{
    // Asked anew at each opening, since undo steps, selection and clipboard change while the menu
    // is closed.
    miUndo->setEnabled(memSQL->isUndoAvailable());
    miRedo->setEnabled(memSQL->isRedoAvailable());
    const bool sel = memSQL->hasSelectedText();
    miCut->setEnabled(sel);
    miCopy->setEnabled(sel);
    miDelete->setEnabled(sel);
    miEditPaste->setEnabled(memSQL->SendScintilla(QsciScintillaBase::SCI_CANPASTE) != 0);
}

void TfrmKvdScript::btnNewScriptClick(int Tag)
{
    if (fRunner.running()) return;
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The folder may not exist yet, and writing the file needs it.
    QDir().mkpath(docs);
    const QString file = QDir(docs).filePath(QStringLiteral("SQLiteAutoScript.sql"));
    const QString stmts = QStringLiteral("SELECT * FROM sqlite_master;\r\nSELECT * FROM \"sqlite_temp_master\" WHERE 1;");
    QString text;
    if (Tag == 0)
        text = QStringLiteral(" -- New Script - ") + DateToStrDef(QString(), QString(), QString(), std::floor(NowDays())) + QStringLiteral(" \r\n\r\n\r\n") + stmts;
    else {
        text = QApplication::clipboard()->text();
        if (text.isEmpty()) text = QStringLiteral(" -- No Clipboard text found... \r\n\r\n") + stmts;
    }
    // Comes before the save question and the write, so a refusal leaves this script and the file
    // untouched.
    if (!scriptFree(file)) return;
    // When the new script goes to the file already open here, the question is left out, as saving
    // to it would be overwritten at once.
    if (!SameDBFile(file, fScriptFile) && fModified && !fScriptFile.isEmpty() &&
        AskYesNo(QStringLiteral("Save Changes..."), QStringLiteral("Save the current script file?\n") + fScriptFile, 30,
                 QStringLiteral("Yes"), QStringLiteral("No")))
        btnSaveClick();
    // False lets the write replace the editor's own script, needed when that is the same file.
    // After a failure the editor stays on its current script.
    if (QString e; !writeFileBytes(file, text.toUtf8(), false, e)) {
        ShowNotice(QStringLiteral("New Script"), QStringLiteral("Error writing file \"") + file + u'"', 9, true);
        return;
    }
    // a file of the same name with an unchanged time would be reused: the cut runs anew
    fCache.storeAge(file, KvdScriptCache::Day1Age());
    fModified = false;
    // Without a current item, storeEditor cannot write the old editor text into an item of the new
    // script.
    fCurItem = -1;
    setScript(file);
    fConfirmedSpec = TScriptFileSpec();
}

void TfrmKvdScript::refreshStats()
{
    const TRunData& R = fRunner.runData();
    // Before the first run all labels are emptied; a finished run keeps its figures, as its start
    // time stays set.
    const bool none = !fRunner.running() && R.StartTime <= 0;
    QString v[8];
    if (!none) {
        v[0] = QString::number(R.RunItems.size());
        v[1] = QString::number(R.ScriptSize);
        v[2] = QString::number(fRunner.Log.OutSize);
        v[3] = QString::number(R.RowMods);
        // The end time is set only when the run is over; until then the run time shows as zero.
        v[4] = R.EndTime > 0 ? FormatRunTime(R.EndTime - R.StartTime) : FormatRunTime(0);
        v[5] = FormatRunTime(R.QryTime);
        v[6] = StatTime(R.StartTime);
        v[7] = StatTime(R.EndTime);
    }
    for (int k = 0; k < 8; ++k) lblStats[k]->setText(v[k]);
    // the item executed last keeps its values until the next run starts
    QString t[7];
    // The size is cast before 1 is taken off, so an empty list gives -1 rather than a huge
    // unsigned number, and the loop and block below are skipped.
    int i = std::min(fRunner.curExecuteIdx(), int(R.RunItems.size()) - 1);
    while (i >= 0 && R.RunItems[size_t(i)].ExecuteResult < 2) --i;   // prepared, not executed
    if (!none && i >= 0) {
        const TRunItem& it = R.RunItems[size_t(i)];
        t[0] = QString::number(i + 1);
        t[1] = RunItemResultText(it);
        t[2] = FormatRunTime(it.ElapsedTot);
        t[3] = QString::number(it.vmWorkSteps);
        t[4] = QString::number(it.TableScanSteps);
        t[5] = QString::number(it.SortOps);
        t[6] = QString::number(it.RowMods);
    }
    for (int k = 0; k < 7; ++k) lblItemStats[k]->setText(t[k]);
}
