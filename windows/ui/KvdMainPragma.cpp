// The database window's Pragma page: the value rows, the side buttons and their commands.
#include "KvdMain.h"
#include "KvdMainParts.h"

#include "Graphics.h"
#include "KvdKeyTable.h"
#include "KvdPragmaRules.h"
#include "KvdProjects.h"
#include "StdSQLite3.h"
#include "StdTools.h"
#include "SynEdit.h"
#include "TPanel.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace KvdPragmaRules;

namespace {
constexpr int RowHeight = 30;
constexpr int ButtonHeight = 24;
constexpr int HeadingHeight = 22;
// Both greys have three equal bytes, so they look the same whichever way the colour channels are
// ordered.
constexpr int FrameHot = 0x808080;
constexpr int FrameCold = 0xC0C0C0;

// Gives the row index of a control, or -1 for no sender. An object without the property yields 0,
// which is the first row, so controls have to be tagged before they reach a handler.
int tagOf(QObject* Sender)
{
    return Sender ? Sender->property("Tag").toInt() : -1;
}

void setTag(QObject* O, int Tag)
{
    O->setProperty("Tag", Tag);
}

// The rows about to be set, read before, so that a value SQLite keeps is told from one it took.
struct TPragmaSets {
    TPragmaSetState State;
    struct TRow {
        QString Name, Literal, Before;
    };
    // May be shorter than the list of changed rows, since rows that cannot be compared are left
    // out.
    QList<TRow> Rows;

    // Has to be built before the statements run, or Before would already hold the new value.
    // Changed holds indexes into Items, and BoxTexts[k] is the text for Changed[k], so both lists
    // need the same length and order.
    TPragmaSets(TSQLite3Database& DB, const TPragmaSetList& Items, const QList<int>& Changed,
                const QStringList& BoxTexts)
    {
        State.InTransaction = ConnectionInTransaction(&DB);
        QString v;
        State.WalMode = ReadPragmaValue(DB, QStringLiteral("journal_mode"), v) && v.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
        // A count of "3" gives true and "0" false; a query that fails also counts as no tables.
        State.HasTables = DB.QuerySingleValue(v, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table';")) &&
                          v.toLongLong() > 0;
        for (int k = 0; k < Changed.size(); ++k) {
            const TPragmaSettingItem& it = Items[Changed[k]];
            TRow r;
            r.Name = it.sName;
            if (!PragmaReadable(it) || !PragmaLiteral(BoxTexts[k], r.Literal) || !ReadPragmaValue(DB, r.Name, r.Before))
                continue;
            Rows << r;
        }
    }
    // After the statements ran: each row whose value did not take, with why, as an error; ''
    // when all took.
    QString Kept(TSQLite3Database& DB) const
    {
        QStringList kept;
        for (const TRow& r : Rows) {
            QString after;
            // A value that cannot be read back is not called a miss, as nothing is known about it.
            if (!ReadPragmaValue(DB, r.Name, after)) continue;
            if (const QString miss = PragmaSetMiss(r.Name, r.Literal, r.Before, after, State); !miss.isEmpty())
                kept << miss;
        }
        // The prefix stands once before all misses: two of them, a and b, give "Error: a; b".
        return kept.isEmpty() ? QString() : QStringLiteral("Error: ") + kept.join(QStringLiteral("; "));
    }
};

// The style selects by object name, so it works on a frame named shCfgPragmaSet; BuildPragmaPage
// sets that name before the first call.
void setFrameColor(QFrame* F, int Color)
{
    F->setStyleSheet(QStringLiteral("QFrame#shCfgPragmaSet { border: 1px solid %1; }")
                         .arg(ColorToQColor(Color).name()));
}

int textWidth(const QWidget* W, const QString& Text)
{
    return W->fontMetrics().horizontalAdvance(Text);
}
}  // namespace

// Makes the two scroll areas and the two commands only. The areas stay empty until BuildPragmaPage
// puts its panels in.
void TfrmKvdMain::buildPragmaFrame()
{
    scbCfgPragmaValues = new QScrollArea(tsPragma);
    scbCfgPragmaValues->setObjectName(QStringLiteral("scbCfgPragmaValues"));
    scbCfgPragmaButtons = new QScrollArea(tsPragma);
    scbCfgPragmaButtons->setObjectName(QStringLiteral("scbCfgPragmaButtons"));
    // the page: the two commands above the value rows and the side column
    auto* top = new QVBoxLayout(tsPragma);
    top->setContentsMargins(4, 4, 4, 4);
    auto* cmds = new QHBoxLayout;
    btnCfgPragmaRefreshAll = kvdmain::button(tsPragma, "btnCfgPragmaRefreshAll", QStringLiteral(" Refresh"), QRect());
    btnCfgPragmaRefreshAll->setToolTip(QStringLiteral("Re-Read the current Pragma values for this Database"));
    btnCfgPragmaUpdateAll = kvdmain::button(tsPragma, "btnCfgPragmaUpdateAll", QStringLiteral(" Update All"), QRect());
    btnCfgPragmaUpdateAll->setToolTip(QStringLiteral("Update all Pragmas"));
    cmds->addWidget(btnCfgPragmaRefreshAll);
    cmds->addWidget(btnCfgPragmaUpdateAll);
    cmds->addStretch(1);
    auto* areas = new QHBoxLayout;
    // The stretch of 1 gives spare width to the value rows; the side column keeps the fixed width
    // that layoutPragmaPage sets.
    areas->addWidget(scbCfgPragmaValues, 1);
    areas->addWidget(scbCfgPragmaButtons);
    top->addLayout(cmds);
    top->addLayout(areas, 1);
    connect(btnCfgPragmaRefreshAll, &QPushButton::clicked, this, [this] { btnCfgPragmaRefreshAllClick(); });
    connect(btnCfgPragmaUpdateAll, &QPushButton::clicked, this, [this] { btnCfgPragmaUpdateAllClick(); });
}

void TfrmKvdMain::BuildPragmaPage()
{
    // The panel doubles as the mark that the page was built; a second call would otherwise append
    // the side buttons again.
    if (pnlPragmaQryVars) return;
    const QString base = HelpLinks().DocBase;
    // The namespace is needed: inside the class the plain name would find this method instead of
    // the rules function.
    const TPragmaPage page = KvdPragmaRules::BuildPragmaPage(base);
    // Both panels start without a parent; the scroll areas take ownership through setWidget at the
    // end.
    pnlPragmaQryVars = kvdmain::panel(nullptr, "pnlPragmaQryVars");
    pnlPragmaQryBtns = kvdmain::panel(nullptr, "pnlPragmaQryBtns");
    pnlPragmaQryVars->setFont(font());
    pnlPragmaQryBtns->setFont(font());
    lblCfgPragmaHeading = new QLabel(
        QStringLiteral("      Specific Database operational settings for this file (Pragmas)"), pnlPragmaQryVars);
    lblCfgPragmaHeading->setObjectName(QStringLiteral("lblCfgPragmaHeading"));

    // value rows, in two columns
    prg = page.Values;
    prgCtl.clear();
    for (int i = 0; i < prg.size(); ++i) {
        const TPragmaSettingItem& it = prg[i];
        TPragmaRowControls c;
        c.xPanel = kvdmain::panel(pnlPragmaQryVars, "pnlCfgPragmaValSettings");
        c.xShape = new QFrame(c.xPanel);
        c.xShape->setObjectName(QStringLiteral("shCfgPragmaSet"));
        setFrameColor(c.xShape, FrameCold);
        c.xLblName = new QLabel(it.sTitle, c.xPanel);
        c.xLblName->setObjectName(QStringLiteral("lblCfgPragmaDescription"));
        c.xLblUnits = new QLabel(it.sUnits.isEmpty() ? QString() : it.sUnits + u':', c.xPanel);
        c.xLblUnits->setObjectName(QStringLiteral("lblCfgPragmaUnits"));
        c.xLblUnits->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        c.xCbVal = new QComboBox(c.xPanel);
        c.xCbVal->setObjectName(QStringLiteral("cbCfgPragmaValSelect"));
        // Kind 4 allows a choice from the list alone; the other kinds also take typed text.
        c.xCbVal->setEditable(it.iKind != 4);
        c.xCbVal->addItems(it.Options);
        c.xCbVal->setCurrentIndex(-1);   // empty until a value is read
        auto rowButton = [&](const char* Name, const QString& Caption, const QString& Hint) {
            QPushButton* b = kvdmain::button(c.xPanel, Name, Caption, QRect());
            b->setToolTip(Hint);
            return b;
        };
        c.xBtnUpdate = rowButton("btnCfgPragmaUpdate", QStringLiteral("Set"),
                                 QStringLiteral("Update this Pragma only with the selected value"));
        c.xBtnSetSQL = rowButton("btnCfgPragmaUpdateSQL", QStringLiteral("SQL"),
                                 QStringLiteral("Show the SQL to update this Pragma"));
        // The hint of a help button is its link, which btnDocsLangRefClick reads back from the
        // tool tip. Changing the tip changes where the button leads.
        c.xBtnDocs = rowButton("btnCfgPragmaHelp", QStringLiteral("?"), it.sLink);
        c.xBtnUpdate->setEnabled(false);
        c.xBtnDocs->setEnabled(!base.isEmpty());
        // The controls handed to handlers carry the row index, as a sender is all those handlers
        // get. The casts give the list one common element type.
        for (QObject* o : {static_cast<QObject*>(c.xShape), static_cast<QObject*>(c.xLblName),
                           static_cast<QObject*>(c.xLblUnits), static_cast<QObject*>(c.xCbVal),
                           static_cast<QObject*>(c.xBtnUpdate), static_cast<QObject*>(c.xBtnSetSQL),
                           static_cast<QObject*>(c.xBtnDocs)})
            setTag(o, i);
        connect(c.xBtnUpdate, &QPushButton::clicked, this, [this, b = c.xBtnUpdate] { btnCfgPragmaUpdateClick(b); });
        connect(c.xBtnSetSQL, &QPushButton::clicked, this, [this, b = c.xBtnSetSQL] { btnCfgPragmaUpdateSQLClick(b); });
        connect(c.xBtnDocs, &QPushButton::clicked, this, [this, b = c.xBtnDocs] { btnDocsLangRefClick(b); });
        // Connected after the options are in and the index is cleared. A signal during the filling
        // would reach cbCfgPragmaValSelectChange before this row is in prgCtl.
        connect(c.xCbVal, &QComboBox::currentTextChanged, this,
                [this, b = c.xCbVal] { cbCfgPragmaValSelectChange(b); });
        // The frame, the name and the box each report the mouse, since a child widget receives its
        // own Enter event. Each hook is owned by the widget it watches and goes with it.
        for (QWidget* w : {static_cast<QWidget*>(c.xShape), static_cast<QWidget*>(c.xLblName),
                           static_cast<QWidget*>(c.xCbVal)})
            w->installEventFilter(new kvdmain::TEventHook(w, QEvent::Enter, [this, w] { shCfgPragmaSetMouseEnter(w); }));
        // The frame covers the whole row, so it has to lie under the other controls to leave them
        // visible and clickable.
        c.xShape->lower();
        prgCtl << c;
    }
    pnlPragmaQryVars->installEventFilter(
        new kvdmain::TEventHook(pnlPragmaQryVars, QEvent::Enter, [this] { pnlPragmaQryVarsMouseEnter(); }));

    // side buttons: a help button beside each group of actions
    for (const TPragmaSideGroup& g : page.Sides) {
        for (const TPragmaSideButton& sb : g.Buttons) {
            QPushButton* b = kvdmain::button(pnlPragmaQryBtns, "btnCfgPragmaSideAction", sb.Caption, QRect());
            b->setToolTip(sb.Hint);
            connect(b, &QPushButton::clicked, this, [this, b] { btnCfgPragmaSideActionClick(b); });
            PragmaSideButtons << b;
        }
        QPushButton* h = kvdmain::button(pnlPragmaQryBtns, "btnCfgPragmaSideHelp", QStringLiteral("?"), QRect());
        h->setToolTip(g.Link);
        h->setEnabled(!base.isEmpty());
        // The side buttons of all groups sit in one flat list; this count lets layoutPragmaPage
        // tell which of them belong beside this help button.
        h->setProperty("GroupSize", int(g.Buttons.size()));
        connect(h, &QPushButton::clicked, this, [this, h] { btnDocsLangRefClick(h); });
        PragmaSideHelpButtons << h;
    }
    layoutPragmaPage();
    // a new style brings other margins and fonts: the rows are laid out again
    pnlPragmaQryVars->installEventFilter(
        new kvdmain::TEventHook(pnlPragmaQryVars, QEvent::StyleChange, [this] { layoutPragmaPage(); }));

    scbCfgPragmaValues->setWidget(pnlPragmaQryVars);
    scbCfgPragmaButtons->setWidget(pnlPragmaQryBtns);
    scbCfgPragmaButtons->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Places everything by measured text widths, so it can run again after a style change. It moves
// existing controls and creates none.
void TfrmKvdMain::layoutPragmaPage()
{
    if (!pnlPragmaQryVars) return;
    // the widths the texts need in the current style
    auto buttonWidth = [](QPushButton* b) {
        return std::max(textWidth(b, b->text()) + 16, b->sizeHint().width());
    };
    int titleW = 0, unitsW = 0, boxW = 0, btnW = 0;
    for (int i = 0; i < prg.size(); ++i) {
        const TPragmaSettingItem& it = prg[i];
        const TPragmaRowControls& c = prgCtl[i];
        titleW = std::max(titleW, textWidth(c.xLblName, it.sTitle));
        // Rows without units do not widen the column; if no row has any, it shrinks to the 6
        // pixels added below.
        if (!it.sUnits.isEmpty()) unitsW = std::max(unitsW, textWidth(c.xLblUnits, it.sUnits + u':'));
        for (const QString& o : it.Options) boxW = std::max(boxW, textWidth(c.xCbVal, o));
        for (QPushButton* b : {c.xBtnUpdate, c.xBtnSetSQL, c.xBtnDocs}) btnW = std::max(btnW, buttonWidth(b));
    }
    titleW += 8;
    unitsW += 6;
    boxW += 48;
    // With titles of 150, units of 40, boxes of 120 and buttons of 40 this gives 6 + 150 + 40 + 4
    // + 120 + 126 + 8 = 454. The same offsets place the controls below, so both have to change
    // together.
    const int panelW = 6 + titleW + unitsW + 4 + boxW + 3 * (btnW + 2) + 8;
    lblCfgPragmaHeading->setGeometry(0, 0, 2 * panelW + 32, HeadingHeight);
    for (int i = 0; i < prgCtl.size(); ++i) {
        const TPragmaRowControls& c = prgCtl[i];
        // Rows fill from left to right, two to a line: index 5 goes to the right column on the
        // third line, at 2 * 34 + 26 = 94 from the top.
        c.xPanel->setGeometry((i % 2) * (panelW + 16) + 8, (i / 2) * (RowHeight + 4) + HeadingHeight + 4, panelW,
                              RowHeight);
        c.xShape->setGeometry(0, 0, panelW, RowHeight);
        c.xLblName->setGeometry(6, 5, titleW, 20);
        c.xLblUnits->setGeometry(6 + titleW, 5, unitsW, 20);
        c.xCbVal->setGeometry(6 + titleW + unitsW + 4, 3, boxW, ButtonHeight);
        int x = 6 + titleW + unitsW + 4 + boxW + 4;
        for (QPushButton* b : {c.xBtnUpdate, c.xBtnSetSQL, c.xBtnDocs}) {
            b->setGeometry(x, 3, btnW, ButtonHeight);
            x += btnW + 2;
        }
    }
    // Adding 1 before halving rounds up, so an odd last row gets its line: 7 rows make 4 lines and
    // a height of 4 * 34 + 30 = 166.
    pnlPragmaQryVars->setFixedSize(2 * panelW + 32,
                                   int((prg.size() + 1) / 2) * (RowHeight + 4) + HeadingHeight + 8);

    int sideW = 0, helpW = 24;
    for (QPushButton* b : PragmaSideButtons) sideW = std::max(sideW, buttonWidth(b));
    for (QPushButton* h : PragmaSideHelpButtons) helpW = std::max(helpW, buttonWidth(h));
    int y = 4, next = 0;
    for (QPushButton* h : PragmaSideHelpButtons) {
        const int first = y;
        // next runs on across the groups, so the buttons have to be in the order of their help
        // buttons; the second test stops at the end of the list.
        for (int k = 0; k < h->property("GroupSize").toInt() && next < PragmaSideButtons.size(); ++k) {
            PragmaSideButtons[next++]->setGeometry(helpW + 8, y, sideW, ButtonHeight);
            y += ButtonHeight + 4;
        }
        // The help button is as tall as its group, without the gap after the last button: three
        // buttons move y from 4 to 88, which gives 88 - 4 - 4 = 80.
        h->setGeometry(4, first, helpW, std::max(ButtonHeight, y - 4 - first));
    }
    pnlPragmaQryBtns->setFixedSize(helpW + 8 + sideW + 8, y + 4);
    // The horizontal bar is off, so the area has to be wider than its panel or the buttons would
    // be cut.
    scbCfgPragmaButtons->setFixedWidth(pnlPragmaQryBtns->width() + 24);
}

void TfrmKvdMain::ReadPragmaValues()
{
    // Returns without a message when the database is missing, closed or busy, or the page is not
    // built yet; the rows then keep what they show.
    if (!sql || !sql->IsOpen() || sql->IsBusy() || !pnlPragmaQryVars) return;
    if (scbCfgPragmaValues->widget() != pnlPragmaQryVars) return;   // the rows are gone with their panel
    int page = 0, cache = 0;
    for (int i = 0; i < prg.size() && i < prgCtl.size(); ++i) {
        TPragmaSettingItem& it = prg[i];
        QComboBox* box = prgCtl[i].xCbVal;
        QString v;
        if (PragmaReadable(it) && ReadPragmaValue(*sql, it.sName, v)) {
            TPragmaBox b;
            // ShowPragmaValue works on a copy of the options. Entries it appended, from index had
            // on, are then added to the real box, so a value outside the known options can still
            // be shown.
            for (int k = 0; k < box->count(); ++k) b.Items << box->itemText(k);
            const qsizetype had = b.Items.size();
            ShowPragmaValue(int(it.iKind), v, b);
            // Keeps the box from reporting the changes below as if the user had made them.
            const QSignalBlocker block(box);
            for (qsizetype k = had; k < b.Items.size(); ++k) box->addItem(b.Items[k]);
            box->setCurrentIndex(b.Index);
            // Index -1 means no entry fits; the edit text is emptied so that no old value remains.
            if (b.Index < 0) box->setEditText(QString());
            if (it.sName == QLatin1String("cache_size")) cache = StrToIntSafe(v);
            if (it.sName == QLatin1String("page_size")) page = StrToIntSafe(v);
        }
        it.sVal = box->currentText();
        prgCtl[i].xBtnUpdate->setEnabled(false);
    }
    bool changed = false;
    if (page > 0 && page != fPageSize) {
        fPageSize = page;
        changed = true;
    }
    // Only a positive size replaces the stored one. SQLite also uses negative cache sizes, counted
    // in KiB, and those leave fCacheSize as it was.
    if (cache > 0 && cache != fCacheSize) {
        fCacheSize = cache;
        changed = true;
    }
    if (changed) DrawStats();
}

void TfrmKvdMain::cbCfgPragmaValSelectChange(QObject* Sender)
{
    const int i = tagOf(Sender);
    if (i < 0 || i >= prg.size()) return;
    // Set follows the text as it is edited: going back to the value last read disables the button
    // again.
    prgCtl[i].xBtnUpdate->setEnabled(PragmaChanged(prg[i], prgCtl[i].xCbVal->currentText()));
}

// Puts the statement for one row into the editor without running it. On a bad index or value it
// returns false and the editor keeps its text.
bool TfrmKvdMain::ShowPragmaSQL(int Index)
{
    if (Index < 0 || Index >= prg.size()) return false;
    // a box's value goes into SQL only as one literal
    if (const QString e = PragmaValueError(prg[Index], prgCtl[Index].xCbVal->currentText()); !e.isEmpty()) {
        SetStatus(e);
        return false;
    }
    const TPragmaEditorText t = PragmaSetSQL(prg[Index], prgCtl[Index].xCbVal->currentText());
    PushQueryText(memQry->Text(), false);
    // The old text was pushed first, as this replaces it; the selection is set afterwards because
    // its positions count in the new text.
    memQry->SetText(t.Text);
    memQry->SetSelStart(t.SelStart);
    memQry->SetSelLength(t.SelLength);
    memQry->setFocus();
    return true;
}

void TfrmKvdMain::btnCfgPragmaUpdateSQLClick(QObject* Sender)
{
    ShowPragmaSQL(tagOf(Sender));
}

void TfrmKvdMain::btnCfgPragmaUpdateClick(QObject* Sender)
{
    const int i = tagOf(Sender);
    if (i < 0 || i >= prg.size()) return;
    // Checked before the editor is touched, so a refused value costs the user no text.
    if (const QString e = PragmaSetError(prg[i], prgCtl[i].xCbVal->currentText()); !e.isEmpty()) {
        SetStatus(e);
        return;
    }
    const TPragmaSets sets(*sql, prg, {i}, {prgCtl[i].xCbVal->currentText()});
    PushQueryText(memQry->Text(), false);
    // Emptied so that the test below can tell whether ShowPragmaSQL put a statement in; otherwise
    // a refusal there would run the user's old query.
    memQry->Clear();
    ShowPragmaSQL(i);
    // Set just around the query run, so later queries are not affected.
    fSkipHist = true;
    if (!memQry->Text().isEmpty()) btnQryClick(btnQry);
    fSkipHist = false;
    ReadPragmaValues();
    // the query road's success names no value that SQLite kept; its error stands as it is
    if (const QString kept = sets.Kept(*sql); !kept.isEmpty() && !lblStatus->text().startsWith(QLatin1String("Error")))
        SetStatus(kept);
}

void TfrmKvdMain::btnCfgPragmaRefreshAllClick()
{
    ReadPragmaValues();
}

void TfrmKvdMain::btnCfgPragmaUpdateAllClick()
{
    if (busyRefused()) return;
    // 1
    TStringList statements;
    QStringList names, texts;
    QList<int> changed;
    // The first pass only collects. One bad value ends it with an error before any statement has
    // run, so a refused entry does not leave half of the changes made.
    for (int i = 0; i < prg.size(); ++i) {
        const QString text = prgCtl[i].xCbVal->currentText();
        if (!PragmaChanged(prg[i], text)) continue;
        if (const QString e = PragmaSetError(prg[i], text); !e.isEmpty()) {
            SetStatus(e);
            return;
        }
        statements.Add(PragmaUpdateStatement(prg[i], text));
        names << prg[i].sName;
        changed << i;
        texts << text;
    }
    // 2
    if (statements.Count() == 0) {
        SetStatus(QStringLiteral("No pragma values needed updating."));
        return;
    }
    // 3: success only for values that took
    const TPragmaSets sets(*sql, prg, changed, texts);
    bool ok = false;
    {
        // The inner block ends the wait object as soon as the statements are done, before any
        // status is set.
        TPromptWait wait;
        ok = sql->ExecuteList(statements);
    }
    // The boxes are not read again after a failure, so the entered values stay there to be
    // corrected.
    if (!ok) {
        SetStatus(QStringLiteral("Error: ") + sql->LastError());
        return;
    }
    ReadPragmaValues();
    const QString kept = sets.Kept(*sql);
    // One value that did not take is enough to replace the success message with the error, even
    // when the others were set.
    SetStatus(kept.isEmpty() ? PragmaUpdateSuccess(names) : kept);
}

void TfrmKvdMain::btnCfgPragmaSideActionClick(QObject* Sender)
{
    auto* b = qobject_cast<QPushButton*>(Sender);
    if (!b || b->toolTip().isEmpty()) return;
    QString index, trigger;
    // Finds the first index and the first trigger in the objects grid; later ones are passed over.
    // With none listed the name stays empty and is handed on like that.
    for (int r = 1; r < sgIndices->RowCount(); ++r) {
        const QString kind = sgIndices->Cells(0, r).trimmed().toLower();
        if (index.isEmpty() && kind == QLatin1String("index")) index = sgIndices->Cells(1, r);
        if (trigger.isEmpty() && kind == QLatin1String("trigger")) trigger = sgIndices->Cells(1, r);
    }
    const TPragmaEditorText t = PragmaSideText(b->toolTip(), curTable, index, trigger);
    PushQueryText(memQry->Text(), false);
    memQry->SetText(t.Text);
    memQry->SetSelStart(t.SelStart);
    memQry->SetSelLength(t.SelLength);
    memQry->setFocus();
}

void TfrmKvdMain::shCfgPragmaSetMouseEnter(QObject* Sender)
{
    const int i = tagOf(Sender);
    // Each frame is set anew, so the row left behind turns cold along with the new one turning
    // hot. A sender of -1 turns them all cold.
    for (int k = 0; k < prgCtl.size(); ++k) setFrameColor(prgCtl[k].xShape, k == i ? FrameHot : FrameCold);
}

void TfrmKvdMain::pnlPragmaQryVarsMouseEnter()
{
    for (const TPragmaRowControls& c : prgCtl) setFrameColor(c.xShape, FrameCold);
}

void TfrmKvdMain::btnDocsLangRefClick(QObject* Sender)
{
    // Any widget with a link as its tool tip can be the sender. An empty tip or a sender that is
    // no widget opens nothing.
    auto* w = qobject_cast<QWidget*>(Sender);
    const QString link = w ? w->toolTip().trimmed() : QString();
    if (!link.isEmpty()) ShellOpen(link, QString(), 0, QString());
}
