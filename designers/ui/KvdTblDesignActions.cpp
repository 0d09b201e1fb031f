/*
 * Turns clicks, menu choices and hovering in the table design form into changes of the layout held
 * in curTbl. buildActions connects the toolbar, labels and pop-up menu to the handlers and has to
 * run before buildPopupMenus can fill the submenus. A handler usually takes a copy or draft of a
 * part, lets a small designer edit it, stores it in curTbl when accepted and calls relayout, which
 * rebuilds the grid and menus and selects a column again. Handlers share the selected column
 * fSelCol, the flag fEditActive and the Tag values, which tell them which list entry or which kind
 * is meant. The remaining handlers load a template table, test the CREATE script against the
 * database, show help and bring indices and triggers into line with changed columns.
 */
#include "KvdTblDesign.h"
#include "Graphics.h"
#include "KMessg.h"
#include "KProgress.h"
#include "KvdChk.h"
#include "KvdDryRun.h"
#include "KvdFKey.h"
#include "KvdIdx.h"
#include "KvdPKey.h"
#include "KvdTrig.h"
#include "StdSQLite3.h"
#include "StdTools.h"
#include "SynEdit.h"
#include "TMenuItem.h"
#include "TPanel.h"
#include "TStringGridView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

using namespace KvdTblDesignLayout;

namespace {

// Converts byte by byte as Latin-1, so literals passed here should stay plain ASCII; a UTF-8
// character of several bytes would come out as several characters.
QString S(const char* s) { return QString::fromLatin1(s); }

const char* const CreateTableDocs = "https://www.sqlite.org/lang_createtable.html";

// Menu items carry the tag in Tag(), other senders in the dynamic property "Tag". A null sender
// and a property that was never set both give 0, so 0 can mean the first entry, the first kind or
// no tag at all.
int senderTag(QObject* Sender)
{
    if (auto* m = qobject_cast<TMenuItem*>(Sender)) return int(m->Tag());
    return Sender ? Sender->property("Tag").toInt() : 0;
}

// Gives an empty string for toolbar buttons; only menu items have a caption that selects an
// action.
QString senderCaption(QObject* Sender)
{
    auto* m = qobject_cast<TMenuItem*>(Sender);
    return m ? m->Caption() : QString();
}

// The single instance of a small designer, made on first use.
template <class T> T* single(QPointer<T>& form)
{
    // The QPointer becomes null when the form is destroyed, so the next call makes a new one
    // instead of returning a dangling pointer.
    if (!form) form = new T();
    return form.data();
}

// Uses the current names (fName, not OldName) in column order and is built again for each call, so
// a small designer sees columns as they are named at that moment.
TStringList columnNames(const TTableLayout& tbl)
{
    TStringList l;
    for (const TFieldLayout& c : tbl.Cols) l.Add(c.fName);
    return l;
}

// Clicks, and entering and leaving, of a control that has no such signals.
class TControlEvents : public QObject {
public:
    // The watched widget becomes the QObject parent and deletes this object with itself, which is
    // why the callers don't keep the pointer. An empty function means that the event is of no
    // interest.
    TControlEvents(QWidget* w, std::function<void()> click, std::function<void()> enter, std::function<void()> leave)
        : QObject(w), fClick(std::move(click)), fEnter(std::move(enter)), fLeave(std::move(leave))
    {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonRelease:
            if (fClick && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) fClick();
            break;
        case QEvent::Enter:
            if (fEnter) fEnter();
            break;
        case QEvent::Leave:
            if (fLeave) fLeave();
            break;
        default: break;
        }
        // The event is only observed: false passes it on, so a button that is watched for hovering
        // still handles its own clicks.
        return false;
    }

private:
    std::function<void()> fClick, fEnter, fLeave;
};

// Empties a refilled submenu; its old items go once their click has returned.
void clearSubMenu(TMenuItem* m)
{
    // The items are found as direct QObject children of the menu and collected before Clear().
    // Items of deeper submenus needn't be listed, as QObject parents delete their children.
    const QList<TMenuItem*> old = m->findChildren<TMenuItem*>(QString(), Qt::FindDirectChildrenOnly);
    m->Clear();
    for (TMenuItem* it : old) it->deleteLater();
}

// The legend picture: the grid's cell colours and what they stand for.
QPixmap legendPicture()
{
    struct Entry { int color; const char* text; };
    static const Entry entries[] = {
        {0x00603080, "Key Constraint (Primary Key)"}, {0x00D0D0FF, "Check Constraint"},
        {0x00403080, "Unique / Not Null"},            {0x00806030, "-- n --  position in a constraint or index"},
        {0x00C0FFC0, "< n >  trigger UPDATE OF column"}, {0x00C0D0F0, "==  column used in the trigger body"},
    };
    // The height follows the number of entries: six rows give 6 + 22 * 6 = 138 pixels. The rows
    // start at y = 4, 26 and so on up to 114, so the last box ends at 132, inside the picture.
    QPixmap pm(380, 6 + 22 * int(std::size(entries)));
    pm.fill(Qt::white);
    QPainter p(&pm);
    int y = 4;
    for (const Entry& e : entries) {
        p.fillRect(QRect(6, y, 40, 18), ColorToQColor(e.color));
        p.setPen(Qt::black);
        p.drawRect(QRect(6, y, 40, 18));
        p.drawText(QRect(54, y, 320, 18), Qt::AlignVCenter | Qt::AlignLeft, S(e.text));
        y += 22;
    }
    return pm;
}

} // namespace

// ---- wiring ----

void TfrmKvdTblDesign::buildActions()
{
    connect(btnTBColAdd, &QToolButton::clicked, this, [this] { btnColAddClick(btnTBColAdd); });
    connect(btnTBColDup, &QToolButton::clicked, this, [this] { btnColDuplicateClick(); });
    connect(btnTBColDel, &QToolButton::clicked, this, [this] { btnColRemoveClick(); });
    // One handler serves the four buttons and learns the kind of constraint from the Tag property
    // of the button it is given, so b has to be passed on as the sender.
    for (QToolButton* b : {btnTBPKAdd, btnTBUKAdd, btnTBFKAdd, btnTBCCAdd})
        connect(b, &QToolButton::clicked, this, [this, b] { btnTBPKAddClick(b); });
    connect(btnTBConstraintEdit, &QToolButton::clicked, this, [this] { btnTBConstraintEditClick(); });
    connect(btnTBConstraintDel, &QToolButton::clicked, this, [this] { btnTBConstraintDelClick(); });
    connect(btnTBIndexAdd, &QToolButton::clicked, this, [this] { btnIndexAddClick(); });
    connect(btnTBIndexEdit, &QToolButton::clicked, this, [this] { btnTBIndexEditClick(); });
    connect(btnTBIndexRemove, &QToolButton::clicked, this, [this] { btnIndexRemove2Click(); });
    connect(btnTBTrigAdd, &QToolButton::clicked, this, [this] { btnIndTriggerAddClick(btnTBTrigAdd); });
    connect(btnTBTrigEdit, &QToolButton::clicked, this, [this] { btnTBTrigEditClick(); });
    connect(btnTBTrigRemove, &QToolButton::clicked, this, [this] { btnTBTrigRemoveClick(); });
    connect(btnTBHelp, &QToolButton::clicked, this, [this] { lblTableSQLHelpClick(); });
    connect(btnFKeyCol, &QToolButton::clicked, this, [this] { lblColForeignKeyClick(); });
    connect(btnTemplate, &QPushButton::clicked, this, [this] { btnTemplateClick(); });
    connect(btnDocs2, &QPushButton::clicked, this, [this] { lblTableSQLHelpClick(); });
    btnDocs2->setToolTip(S(CreateTableDocs));

    const auto hide = [this] { hideHelp(); };
    // Builds an enter handler that takes its x from one control and its y from another. Positions
    // and text are fetched at the time of hovering, so the help follows a form that has been
    // resized or rearranged since.
    const auto help = [this](TTblHelp which, QWidget* atX, int x, QWidget* atY, int y) {
        return [this, which, atX, x, atY, y] {
            const TTblHelpText h = helpText(which);
            const QPoint px = atX->mapTo(this, QPoint(0, 0)), py = atY->mapTo(this, QPoint(0, 0));
            // The help panel is shared by the topics, so the picture is switched on or off each
            // time one of them is shown.
            imgLegend->setVisible(which == TTblHelp::Legend);
            showHelp(px.x() + x, py.y() + y, h.Text, h.Header, h.Align);
        };
    };
    new TControlEvents(imgColumnHelp, {}, help(TTblHelp::ColumnProperties, imgColumnHelp, 0, cbAllowNull, 32), hide);
    new TControlEvents(imgTableHelp, {},
                       help(TTblHelp::TableDesign, edtTableName, 0, cbTemplate, cbTemplate->height() + 12), hide);
    new TControlEvents(imgVirtualHelp, {}, help(TTblHelp::VirtualTable, imgVirtualHelp, 0, cbTableWithoutRowID, 4),
                       hide);
    new TControlEvents(btnTBHelp, {}, help(TTblHelp::Legend, btnTBHelp, 0, sgTable, 32), hide);
    // This label needs its own enter handler, because it anchors the help at its centre and not at
    // its left edge as the help lambda does.
    new TControlEvents(lblDependantsWarn, [this] { lblDependantsWarnClick(); },
                       [this] {
                           const TTblHelpText h = helpText(TTblHelp::Dependants);
                           const QPoint c = lblDependantsWarn->mapTo(this, lblDependantsWarn->rect().center());
                           const QPoint n = edtColName->mapTo(this, QPoint(0, 0));
                           showHelp(c.x(), n.y() - 2, h.Text, h.Header, h.Align);
                       },
                       hide);
    new TControlEvents(lblColForeignKey, [this] { lblColForeignKeyClick(); }, {}, {});
    new TControlEvents(Label8, [this] { lblColForeignKeyClick(); }, {}, {});
    new TControlEvents(Label11, [this] { mnuTableSetTestCreate1Click(); }, {}, {});
    imgLegend->setPixmap(legendPicture());

    // The pop-up menu of the grid, the preview and the top panel.
    puDesign = NewMenuItem(this, QString(), 0, {}, QString(), false, -1);
    mnuColAdd1 = NewMenuItem(this, S("Add a Column"), 0, [this](QObject* s) { btnColAddClick(s); }, QString(), false, 0);
    // Tag 1 is what tells this item apart from "Add a Column": both run btnColAddClick, which
    // inserts at the selected column only for tag 1.
    mnuColInsert1 =
        NewMenuItem(this, S("Insert a Column"), 1, [this](QObject* s) { btnColAddClick(s); }, QString(), false, 29);
    mnuColDuplicate1 = NewMenuItem(this, S("Duplicate this Column"), 0, [this](QObject*) { btnColDuplicateClick(); },
                                   QString(), false, 1);
    mnuColumns = NewMenuItem(this, S("Columns"), 0, {}, QString(), false, 19);
    mnuConstraints = NewMenuItem(this, S("Keys / Constraints"), 0, {}, QString(), false, 4);
    mnuIndices = NewMenuItem(this, S("Indices"), 0, {}, QString(), false, 10);
    mnuTriggers = NewMenuItem(this, S("Triggers"), 0, {}, QString(), false, 14);
    mnuTableSet = NewMenuItem(this, S("Table"), 0, {}, QString(), false, -1);
    mnuTableSetTemplate1 =
        NewMenuItem(this, S("Import Table layout using model table: "), 0, {}, QString(), false, 25);
    mnuTableSetCopySQL1 = NewMenuItem(this, S("Copy Table schema SQL"), 0,
                                      [this](QObject*) { mnuTableSetCopySQL1Click(); }, QString(), false, -1);
    mnuTableSetTestCreate1 = NewMenuItem(this, S("Check / Debug the Table schema SQL"), 0,
                                         [this](QObject*) { mnuTableSetTestCreate1Click(); }, QString(), false, -1);
    mnuTableSetDocs1 = NewMenuItem(this, S("View SQL documentation for \"CREATE TABLE\" "), 0,
                                   [this](QObject*) { lblTableSQLHelpClick(); }, QString(), false, -1);
    for (TMenuItem* m : {mnuTableSetTemplate1, mnuTableSetCopySQL1, mnuTableSetTestCreate1, mnuTableSetDocs1})
        mnuTableSet->Add(m);
    for (TMenuItem* m : {mnuColAdd1, mnuColInsert1, mnuColDuplicate1, NewMenuItem(this, S("-"), 0, {}, {}, false, -1),
                         mnuColumns, mnuConstraints, mnuIndices, mnuTriggers,
                         NewMenuItem(this, S("-"), 0, {}, {}, false, -1), mnuTableSet})
        puDesign->Add(m);
    // Has to come after the submenus above are made, because it clears and fills them.
    buildPopupMenus();

    // The menu is looked up when it is requested. For the grid and the SQL memo the requested
    // position is relative to the viewport, so the viewport is the widget that has to map it to
    // the screen.
    const auto popupAt = [this](QWidget* area) {
        return [this, area](const QPoint& pos) {
            if (QMenu* m = puDesign->SubMenu()) m->popup(area->mapToGlobal(pos));
        };
    };
    sgTable->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(sgTable, &QWidget::customContextMenuRequested, this, popupAt(sgTable->viewport()));
    memSQL->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(memSQL, &QWidget::customContextMenuRequested, this, popupAt(memSQL->viewport()));
    pnlTop->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pnlTop, &QWidget::customContextMenuRequested, this, popupAt(pnlTop));
}

void TfrmKvdTblDesign::buildPopupMenus()
{
    // Allows calls made before buildActions has created the menus. The tags given below are
    // positions in curTbl's lists, so they hold only until a list changes; after that the menus
    // have to be built again.
    if (!puDesign) return;
    const auto item = [](TMenuItem* parent, const QString& caption, int tag, TNotifyEvent onClick,
                         const QString& hint, bool def, int image) {
        TMenuItem* m = NewMenuItem(parent, caption, tag, std::move(onClick), hint, def, image);
        parent->Add(m);
        return m;
    };
    const auto line = [&](TMenuItem* parent) { item(parent, S("-"), 0, {}, QString(), false, -1); };

    // Columns
    clearSubMenu(mnuColumns);
    TMenuItem* add = item(mnuColumns, S("Add column"), 0, {}, QString(), false, 0);
    for (int i = 0; i < cbType->count(); ++i) {
        const QString type = cbType->itemText(i).toUpper();
        // The type travels in the hint, which mnuColFuncAdd1Click reads back; the tag isn't used
        // there. TEXT is marked as the default item.
        item(add, type, i, [this](QObject* s) { mnuColFuncAdd1Click(s); }, type, type == QLatin1String("TEXT"), -1);
    }
    line(mnuColumns);
    // One handler serves the entries of a column's submenu: the tag says which column is meant and
    // the caption says what to do with it.
    const TNotifyEvent colFunc = [this](QObject* s) { mnuColFuncItem1Click(s); };
    for (int c = 0; c < curTbl.Cols.size(); ++c) {
        const QString name = curTbl.Cols[c].fName;
        TMenuItem* sub = item(mnuColumns, columnMenuCaption(curTbl.Cols[c]), c, {}, name, false, 19);
        item(sub, S("Select"), c, colFunc, name, true, 19);
        item(sub, S("Insert here"), c, colFunc, name, false, 29);
        item(sub, S("Duplicate"), c, colFunc, name, false, 1);
        item(sub, S("Remove"), c, colFunc, name, false, 2);
        line(sub);
        item(sub, S("Use in a new Index"), c, colFunc, name, false, 11);
        item(sub, S("Add as a Trigger"), c, colFunc, name, false, 15);
    }

    // Keys / Constraints
    clearSubMenu(mnuConstraints);
    const TNotifyEvent addKey = [this](QObject* s) { btnTBPKAddClick(s); };
    // For the four Add items the tag is the constraint kind, not a position: 0 primary key, 1
    // unique, 2 check, 3 foreign key. The menu order differs from the number order, so the tags
    // must not be renumbered by position.
    item(mnuConstraints, S("Add Primary Key"), 0, addKey, QString(), false, 4);
    item(mnuConstraints, S("Add Unique Index"), 1, addKey, QString(), false, 5);
    item(mnuConstraints, S("Add Foreign Key"), 3, addKey, QString(), false, 6);
    item(mnuConstraints, S("Add Check Constraint"), 2, addKey, QString(), false, 7);
    line(mnuConstraints);
    const TNotifyEvent constItem = [this](QObject* s) { mnuConstItem1Click(s); };
    // From here on the tag is the position in FKeys, which itemMenuClick checks against the size
    // of the list.
    for (int k = 0; k < curTbl.FKeys.size(); ++k) {
        const TFKeyLayout& key = curTbl.FKeys[k];
        TMenuItem* sub = item(mnuConstraints, constraintMenuCaption(key), k, {}, QString(), false,
                              constraintMenuImage(key));
        item(sub, S("Edit..."), k, constItem, QString(), false, 8);
        item(sub, S("Remove"), k, constItem, QString(), false, 9);
    }

    // Indices
    clearSubMenu(mnuIndices);
    item(mnuIndices, S("Add Index"), 0, [this](QObject*) { btnIndexAddClick(); }, QString(), false, 11);
    line(mnuIndices);
    const TNotifyEvent idxItem = [this](QObject* s) { mnuIndicesItem1Click(s); };
    for (int i = 0; i < curTbl.Idxs.size(); ++i) {
        TMenuItem* sub = item(mnuIndices, indexMenuCaption(curTbl.Idxs[i]), i, {}, QString(), false, 10);
        item(sub, S("Edit..."), i, idxItem, QString(), false, 12);
        item(sub, S("Remove"), i, idxItem, QString(), false, 13);
    }

    // Triggers
    clearSubMenu(mnuTriggers);
    item(mnuTriggers, S("Add Trigger"), 0, [this](QObject* s) { btnIndTriggerAddClick(s); }, QString(), false, 15);
    line(mnuTriggers);
    const TNotifyEvent trigItem = [this](QObject* s) { mnuTriggersItemClick(s); };
    for (int t = 0; t < curTbl.Trigs.size(); ++t) {
        TMenuItem* sub = item(mnuTriggers, curTbl.Trigs[t].trigName, t, {}, QString(), false, 14);
        item(sub, S("Edit..."), t, trigItem, QString(), false, 16);
        item(sub, S("Remove"), t, trigItem, QString(), false, 17);
    }

    // Templates
    clearSubMenu(mnuTableSetTemplate1);
    const TNotifyEvent tmplItem = [this](QObject* s) { mnuTableSetTemplateItem1Click(s); };
    if (cbTemplate->count() > 0) {
        // While the combo box is disabled the choice of template is locked, so the menu offers
        // just the current one.
        if (cbTemplate->isEnabled()) {
            for (int i = 0; i < cbTemplate->count(); ++i)
                item(mnuTableSetTemplate1, cbTemplate->itemText(i), i, tmplItem, cbTemplate->itemText(i), false, 25);
        } else {
            item(mnuTableSetTemplate1, cbTemplate->currentText(), cbTemplate->currentIndex(), tmplItem,
                 cbTemplate->currentText(), false, 25);
        }
    }
}

namespace {
// Rebuilds the grid and menus from the layout, then makes grid column gridCol current.
void relayout(TfrmKvdTblDesign& f, int gridCol)
{
    f.layoutToGrid(f.curTbl);
    // Table column n sits in grid column n + 1. With 3 columns a wish for 5 becomes 3 and a wish
    // for 0 becomes 1. The inner max keeps the upper bound at 1 for a table without columns, as
    // std::clamp needs a lower bound that isn't above the upper one.
    f.selectGridCell(std::clamp(gridCol, 1, std::max(1, int(f.curTbl.Cols.size()))), 1);
}

// fSelCol counts from 0 and may lie outside the list, so the handlers here that index Cols with it
// call this first.
bool hasColumn(const TfrmKvdTblDesign& f) { return f.fSelCol >= 0 && f.fSelCol < f.curTbl.Cols.size(); }
} // namespace

// ---- columns ----

void TfrmKvdTblDesign::btnColAddClick(QObject* Sender)
{
    // Handlers that test fEditActive return at once while it is false, so a second change can't
    // start from an event that arrives during this one.
    if (!fEditActive) return;
    fEditActive = false;
    TFieldLayout col = newColumn(QStringLiteral("TEXT"));
    // Inserting needs both tag 1 and a selected column; in other cases -1 asks for the column to
    // be appended.
    const int at = senderTag(Sender) == 1 && hasColumn(*this) ? int(fSelCol) : -1;
    addCol(curTbl, col, at);
    // Selects the new column. Inserted at 2 it is grid column 3; appended to a table of 3 the size
    // is now 4, which gives (4 - 1) + 1 = 4.
    relayout(*this, (at >= 0 ? at : int(curTbl.Cols.size()) - 1) + 1);
}

void TfrmKvdTblDesign::btnColDuplicateClick()
{
    if (!fEditActive || !hasColumn(*this)) return;
    fEditActive = false;
    const int d = duplicateColumn(curTbl, int(fSelCol));
    // A negative result means there is no copy to go to, so the selection stays on the original
    // column.
    relayout(*this, d >= 0 ? d + 1 : int(fSelCol) + 1);
}

void TfrmKvdTblDesign::btnColRemoveClick()
{
    if (!fEditActive || !hasColumn(*this)) return;
    // The result is already a grid column, so relayout gets it without adding 1. A negative one
    // ends the action with fEditActive still true.
    const int next = removeColumn(curTbl, int(fSelCol));
    if (next < 0) return;
    fEditActive = false;
    relayout(*this, next);
}

void TfrmKvdTblDesign::mnuColFuncAdd1Click(QObject* Sender)
{
    if (!fEditActive) return;
    fEditActive = false;
    auto* m = qobject_cast<TMenuItem*>(Sender);
    TFieldLayout col = newColumn(m ? m->Hint() : QStringLiteral("TEXT"));
    addCol(curTbl, col, -1);
    // The size is read after the append, so it is the grid column of the new last column.
    relayout(*this, int(curTbl.Cols.size()));
}

void TfrmKvdTblDesign::mnuColFuncItem1Click(QObject* Sender)
{
    const int c = senderTag(Sender);
    // Checked again on each click, because the tag was stored when the menu was built and the list
    // may have become shorter.
    if (c < 0 || c >= curTbl.Cols.size()) return;
    selectGridCell(1, 1);
    selectGridCell(c + 1, 1);
    // The action is derived from the caption, so captions in buildPopupMenus and the letters here
    // have to be changed together. "Select" has no case: the selection made above is all it does.
    switch (menuAction(senderCaption(Sender)).unicode()) {
    // The clicked item can't be the sender here, since its tag is a column number. Its "Insert
    // here" on column 0 would carry tag 0 and append; mnuColInsert1 carries the tag 1 that
    // btnColAddClick needs to insert.
    case 'I': btnColAddClick(mnuColInsert1); break;
    case 'D': btnColDuplicateClick(); break;
    case 'R': btnColRemoveClick(); break;
    case 'U': btnIndexAddClick(); break;
    // The sender is passed on because being a menu item makes the new trigger an UPDATE OF this
    // column.
    case 'A': btnIndTriggerAddClick(Sender); break;
    default: break;
    }
}

namespace {
// A constraint, index or trigger item of the pop-up menu: its grid row is selected and the item
// becomes the target of the toolbar's Edit and Remove buttons; "Edit..." and "Remove" then act.
void itemMenuClick(TfrmKvdTblDesign& f, QObject* Sender, int count, int firstRow, QToolButton* edit,
                   QToolButton* remove, void (TfrmKvdTblDesign::*onEdit)(), void (TfrmKvdTblDesign::*onRemove)())
{
    const int i = senderTag(Sender);
    if (i < 0 || i >= count) return;
    // Keeps the selected column and moves only the row. Without a selected column fSelCol is
    // raised to 0, which gives grid column 1.
    f.selectGridCell(int(std::max<qintptr>(f.fSelCol, 0)) + 1, firstRow + i);
    // The Edit and Remove handlers take no argument and read the position from their button, so
    // both tags have to be set before either handler is called.
    edit->setProperty("Tag", i);
    remove->setProperty("Tag", i);
    const QChar a = menuAction(senderCaption(Sender));
    if (a == u'E') (f.*onEdit)();
    else if (a == u'R') (f.*onRemove)();
}
} // namespace

// ---- table constraints ----

namespace {
// The small designer of a constraint's kind; true when the user accepted.
bool editConstraint(TfrmKvdTblDesign& f, TFKeyLayout& k)
{
    const TStringList cols = columnNames(f.curTbl);
    // The designer edits k in place. Primary key and unique constraints share one form, and an
    // unknown kind counts as cancelled, so the callers then leave the layout alone.
    switch (k.iKeyKind) {
    case 0:
    case 1: return single(frmKvdPKey)->editKey(k, cols);
    case 2: return single(frmKvdChk)->editKey(k, cols);
    // Unlike the other kinds, a foreign key also needs the database and the name of this table,
    // because it refers to another table.
    case 3: return single(frmKvdFKey)->editFKey(k, f.fSQL, f.curTbl.tblName, &cols);
    default: return false;
    }
}
} // namespace

void TfrmKvdTblDesign::btnTBPKAddClick(QObject* Sender)
{
    if (!hasColumn(*this) || !fEditActive) return;
    const int kind = senderTag(Sender);
    if (kind < 0 || kind > 3) return;
    const int sel = int(fSelCol);
    fEditActive = false;
    // The constraint is a draft until the user accepts it; cancelling drops it without a trace in
    // curTbl.
    TFKeyLayout k = newTableConstraint(kind, curTbl, curTbl.Cols[sel]);
    const bool accepted = editConstraint(*this, k);
    if (accepted) {
        // The column is fetched only after the designer has closed, by the index saved before it
        // opened.
        TFieldLayout& col = curTbl.Cols[sel];
        // the column's own reference has moved into the table constraint
        if (kind == 3 && referenceMovedToConstraint(k, col)) col.fForeignKey.clear();
        curTbl.FKeys.append(k);
        relayout(*this, sel + 1);
    } else {
        // A cancelled edit isn't followed by relayout, so the flag cleared above is set again
        // here.
        fEditActive = true;
    }
}

void TfrmKvdTblDesign::btnTBConstraintEditClick()
{
    // The position comes from the button, where itemMenuClick stores it. A property that was never
    // set reads as 0, so the range check below also covers an empty list.
    const int i = btnTBConstraintEdit->property("Tag").toInt();
    if (!hasColumn(*this) || !fEditActive || i < 0 || i >= curTbl.FKeys.size()) return;
    const int sel = int(fSelCol);
    fEditActive = false;
    // The edit runs on a copy, so the stored constraint is replaced as a whole or not at all.
    TFKeyLayout k = curTbl.FKeys[i];
    if (editConstraint(*this, k)) {
        curTbl.FKeys[i] = k;
        relayout(*this, sel + 1);
    } else {
        fEditActive = true;
    }
}

void TfrmKvdTblDesign::btnTBConstraintDelClick()
{
    if (!hasColumn(*this) || !fEditActive) return;
    // The position isn't checked here, because removeConstraint does that itself before it uses
    // it.
    removeConstraint(btnTBConstraintDel->property("Tag").toInt(), true);
}

void TfrmKvdTblDesign::mnuConstItem1Click(QObject* Sender)
{
    itemMenuClick(*this, Sender, int(curTbl.FKeys.size()), TblGridRow::FirstItem, btnTBConstraintEdit,
                  btnTBConstraintDel, &TfrmKvdTblDesign::btnTBConstraintEditClick,
                  &TfrmKvdTblDesign::btnTBConstraintDelClick);
}

// ---- indexes ----

namespace {
// Item i of list (a new one appended when i is -1) through its small designer; the grid follows.
template <class T, class Edit> void editListItem(TfrmKvdTblDesign& f, QList<T>& list, T item, int i, Edit edit)
{
    // The column is noted before the designer opens and selected again after the rebuild. As item
    // is passed by value, a cancelled edit leaves both the list and the grid as they were.
    const int sel = int(f.fSelCol);
    if (!edit(item)) return;
    if (i < 0) list.append(item);
    else list[i] = item;
    relayout(f, sel + 1);
}
} // namespace

void TfrmKvdTblDesign::btnIndexAddClick()
{
    if (!hasColumn(*this)) return;
    editListItem(*this, curTbl.Idxs, newColumnIndex(curTbl, curTbl.Cols[fSelCol]), -1,
                 [this](TIndexLayout& x) { return single(frmKvdIdx)->editIndex(x, columnNames(curTbl)); });
}

void TfrmKvdTblDesign::btnTBIndexEditClick()
{
    const int i = btnTBIndexEdit->property("Tag").toInt();
    if (!hasColumn(*this) || i < 0 || i >= curTbl.Idxs.size()) return;
    editListItem(*this, curTbl.Idxs, curTbl.Idxs[i], i,
                 [this](TIndexLayout& x) { return single(frmKvdIdx)->editIndex(x, columnNames(curTbl)); });
}

void TfrmKvdTblDesign::btnIndexRemove2Click()
{
    if (!hasColumn(*this) || !fEditActive) return;
    removeIndex(btnTBIndexRemove->property("Tag").toInt(), true);
}

void TfrmKvdTblDesign::mnuIndicesItem1Click(QObject* Sender)
{
    // Item rows run in the order constraints, indexes, triggers. With 2 constraints the index at
    // position 1 is in row FirstItem + 2 + 1.
    itemMenuClick(*this, Sender, int(curTbl.Idxs.size()), TblGridRow::FirstItem + int(curTbl.FKeys.size()),
                  btnTBIndexEdit, btnTBIndexRemove, &TfrmKvdTblDesign::btnTBIndexEditClick,
                  &TfrmKvdTblDesign::btnIndexRemove2Click);
}

// ---- triggers ----

void TfrmKvdTblDesign::btnIndTriggerAddClick(QObject* Sender)
{
    if (!hasColumn(*this)) return;
    // a menu item starts an UPDATE OF the column, the toolbar a plain UPDATE
    const bool updateOf = qobject_cast<TMenuItem*>(Sender) != nullptr;
    editListItem(*this, curTbl.Trigs, newColumnTrigger(curTbl, curTbl.Cols[fSelCol], updateOf), -1,
                 [this](TTriggerLayout& t) { return single(frmKvdTrig)->editTrigger(t, columnNames(curTbl)); });
}

void TfrmKvdTblDesign::btnTBTrigEditClick()
{
    const int i = btnTBTrigEdit->property("Tag").toInt();
    if (!hasColumn(*this) || i < 0 || i >= curTbl.Trigs.size()) return;
    editListItem(*this, curTbl.Trigs, curTbl.Trigs[i], i,
                 [this](TTriggerLayout& t) { return single(frmKvdTrig)->editTrigger(t, columnNames(curTbl)); });
}

void TfrmKvdTblDesign::btnTBTrigRemoveClick()
{
    if (!hasColumn(*this) || !fEditActive) return;
    removeTrigger(btnTBTrigRemove->property("Tag").toInt(), true);
}

void TfrmKvdTblDesign::mnuTriggersItemClick(QObject* Sender)
{
    // Triggers come last: with 2 constraints and 3 indexes the first trigger is in row FirstItem +
    // 5. This order has to match the one in which the grid is filled.
    itemMenuClick(*this, Sender, int(curTbl.Trigs.size()),
                  TblGridRow::FirstItem + int(curTbl.FKeys.size() + curTbl.Idxs.size()), btnTBTrigEdit,
                  btnTBTrigRemove, &TfrmKvdTblDesign::btnTBTrigEditClick, &TfrmKvdTblDesign::btnTBTrigRemoveClick);
}

// ---- removing with a question ----

namespace {
// Shared by indexes, constraints and triggers. The item goes without a question when ask is false;
// otherwise an unanswered question leaves it in place after 15 seconds.
template <class L>
void removeAsked(TfrmKvdTblDesign& f, L& list, int i, bool ask, const TQuestionText& q)
{
    if (i < 0 || i >= list.size()) return;
    // the countdown answers No
    if (ask && !AskYesNo(q.Header, q.Text, 15, QStringLiteral("Yes"), QStringLiteral("No"))) return;
    const int sel = int(f.fSelCol);
    list.removeAt(i);
    relayout(f, sel + 1);
}
} // namespace

void TfrmKvdTblDesign::removeIndex(int i, bool ask)
{
    // removeAsked checks the range too, but the question text is built from Idxs[i] before that
    // call, so a bad position has to be stopped here first.
    if (i < 0 || i >= curTbl.Idxs.size()) return;
    removeAsked(*this, curTbl.Idxs, i, ask, removeIndexQuestion(curTbl.Idxs[i]));
}

void TfrmKvdTblDesign::removeConstraint(int i, bool ask)
{
    if (i < 0 || i >= curTbl.FKeys.size()) return;
    removeAsked(*this, curTbl.FKeys, i, ask, removeConstraintQuestion(curTbl.FKeys[i]));
}

void TfrmKvdTblDesign::removeTrigger(int i, bool ask)
{
    if (i < 0 || i >= curTbl.Trigs.size()) return;
    removeAsked(*this, curTbl.Trigs, i, ask, removeTriggerQuestion(curTbl.Trigs[i]));
}

// ---- the column's foreign key ----

void TfrmKvdTblDesign::lblColForeignKeyClick()
{
    if (!hasColumn(*this) || !fEditActive) return;
    const int sel = int(fSelCol);
    fEditActive = false;
    TFKeyLayout k = columnReferenceRecord(curTbl, curTbl.Cols[sel]);
    // The foreign key designer gets this one column as its list, since the reference belongs to
    // the column definition and not to a constraint over several columns.
    TStringList own;
    own.Add(curTbl.Cols[sel].fName);
    if (single(frmKvdFKey)->editFKey(k, fSQL, curTbl.tblName, &own)) {
        TFieldLayout& col = curTbl.Cols[sel];
        // The column keeps its reference as text. There is no relayout in this handler, so the
        // label and the grid cell are updated one by one from that text.
        col.fForeignKey = columnReferenceText(k);
        lblColForeignKey->setText(foreignKeyCaption(col.fForeignKey));
        Grid().SetCells(sel + 1, TblGridRow::ForeignKey, foreignKeyCaption(col.fForeignKey));
    }
    // Reached after both accepting and cancelling, so editing is active again either way before
    // the SQL is refreshed.
    fEditActive = true;
    refreshSQL();
}

// ---- templates ----

void TfrmKvdTblDesign::btnTemplateClick()
{
    const QString text = cbTemplate->currentText().trimmed();
    QString schema, table;
    // Text that can't be split into a schema and a table ends the action before the user is asked
    // anything.
    if (!splitTemplateName(text, schema, table)) return;
    const TQuestionText q = templateQuestion(text);
    if (!AskYesNo(q.Header, q.Text, 15, QStringLiteral("Yes"), QStringLiteral("No"))) return;
    // The template is read into a local layout and replaces curTbl only once it is complete.
    TTableLayout t;
    clrTableLayout(t);
    // a template that cannot be read leaves the design as it was
    if (!convDBTableToLayout(fSQL, schema, table, t)) {
        ShowWarning(QStringLiteral("The table \"") + text +
                        QStringLiteral("\" holds parts the designer cannot read exactly; it is left unchanged."),
                    QStringLiteral("Table Designer"));
        return;
    }
    // Index and trigger names have to be unique within an SQLite schema, and the template's own
    // are still in use, so the copied names are settled against the existing ones before t is
    // taken over.
    freeDependantNames(t, t.tblName, schemaNames(fSQL, t));
    curTbl = t;
    fDesignBase = t.tblName;
    // These names are the baseline against which layoutDependants and dropRemovedDependants judge
    // the columns of the design. They have to change together with curTbl, or the columns of the
    // previous table would be compared with the new one.
    fReadColumns.clear();
    for (const TFieldLayout& c : t.Cols) fReadColumns << c.OldName;
    layoutToGrid(curTbl);
}

void TfrmKvdTblDesign::mnuTableSetTemplateItem1Click(QObject* Sender)
{
    // A disabled combo box keeps its choice, and its single menu item stands for that choice, so
    // only an enabled one takes over the tag. btnTemplateClick then works from the current text.
    if (cbTemplate->isEnabled()) {
        const int i = senderTag(Sender);
        if (i >= 0 && i < cbTemplate->count()) cbTemplate->setCurrentIndex(i);
    }
    btnTemplateClick();
}

// ---- script, test, documentation ----

void TfrmKvdTblDesign::mnuTableSetCopySQL1Click() { SetClipboardText(memSQL->Text()); }

void TfrmKvdTblDesign::lblTableSQLHelpClick()
{
    ShellOpen(S(CreateTableDocs), QString(), 1, QString());
}

void TfrmKvdTblDesign::mnuTableSetTestCreate1Click()
{
    if (!fSQL) return;
    // A new table is tested with the statements its creation runs; an altered one behind a DROP
    // of the table it replaces.
    const bool isNew = fEditedTable == QLatin1String(NewTableMarker);
    TTableLayout design = designForName();
    // For a new table the statements are generated from the layout; for an existing one the script
    // shown in the memo is tested.
    const QString text = isNew ? KvdTableLayout::convTableLayoutToSQL(design, fHadSQL) : memSQL->Text();
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r?\n")));
    const TStringList script = TStringList::FromQStringList(testScript(lines, curTbl));

    // The test runs under a progress window whose Cancel stops the script; the run rolls back.
    QPointer<TKProgress> prg;
    // The window is made on the first report, so a test that ends without reporting progress never
    // shows one.
    const auto progress = [&prg](TSQLite3Database*, qint64 iDone, qint64 iTotal, bool& cancelled) {
        if (!prg) prg = ShowProgress(QStringLiteral("Executing Query - Please wait..."), false, true, false, true, -1, -1);
        // A total of 0 would mean a division by zero, so progress then stays at 0.
        const double v = iTotal > 0 ? double(iDone) / double(iTotal) : 0;
        cancelled = !prg->advanceIfNotCancelled(v, v, QStringLiteral("Table-Creation test..."));
        QCoreApplication::processEvents();
        // processEvents is where a click on Cancel gets delivered, so the state is read once more
        // afterwards. The window may also have been destroyed meanwhile, which prg shows by being
        // null.
        if (prg && prg->isCancelled()) cancelled = true;
    };
    QString E;
    // The progress callback processes events during the test, so the form is disabled to keep the
    // user from changing the design or starting a second test until it has ended.
    setEnabled(false);
    if (isNew)
        KvdDryRun::testCreation(*fSQL, creationStatements(text), E, progress);
    else
        KvdDryRun::testTableScript(*fSQL, script, curTbl.dbName, curTbl.tblName, E, progress);
    setEnabled(true);
    if (prg) prg->endProgress();
    // An empty E is the sign of success; its text is shown to the user as it is.
    if (!E.isEmpty())
        ShowWarning(E, QStringLiteral("Table-Creation Error"));
    else
        ShowNotice(QStringLiteral("Table-Creation test PASSED"),
                   QStringLiteral("Test passed SQLite Engine verification without errors."), 60, true);
}

// ---- help and the dependants warning ----

void TfrmKvdTblDesign::showHelp(int x, int y, const QString& text, const QString& header, int align)
{
    lblHelpHeader->setText(QStringLiteral("- ") + header + QStringLiteral(" -"));
    lblHelpText->setText(text);
    // Has to follow the two texts, because the width used for the alignment below depends on them.
    pnlHelp->adjustSize();
    const int w = pnlHelp->width();
    // x is the left edge by default, the centre for align 1 and the right edge for align 2. With x
    // = 300 and a width of 200 the panel starts at 300, 200 or 100.
    const int left = align == 1 ? x - w / 2 : align == 2 ? x - w : x;
    // x and y are relative to the form, while the panel is placed in screen coordinates.
    pnlHelp->move(mapToGlobal(QPoint(left, y)));
    pnlHelp->show();
}

void TfrmKvdTblDesign::hideHelp()
{
    pnlHelp->hide();
    // The dependants help doesn't set the picture's visibility itself, so the legend must not be
    // left showing here.
    imgLegend->hide();
}

void TfrmKvdTblDesign::lblDependantsWarnClick()
{
    updateWarnings();
    // updateWarnings has just judged the design anew, and a hidden label means that nothing is
    // left to do. isHidden looks at the label's own state, whereas isVisible would also depend on
    // its parents.
    if (lblDependantsWarn->isHidden()) return;
    // Lists what would be dropped, so the question can name it before anything is changed.
    QStringList drops;
    for (const TDependantIssue& d : layoutDependants(curTbl, fReadColumns))
        if (d.Droppable) drops << d.Name;
    if (!AskYesNo(QStringLiteral("Fix Table Dependencies"),
                  QStringLiteral("This will make irreversible changes to table and column names within Indices and "
                                 "Triggers.") +
                      u'\r' +
                      (drops.isEmpty() ? QString()
                                       : QStringLiteral("Dropped, as they name only removed columns: ") +
                                             drops.join(QStringLiteral(", ")) + u'\r') +
                      QStringLiteral("Fix now?"),
                  30, QStringLiteral("Yes"), QStringLiteral("Later")))
        return;
    bool fixed = convTableDependants(curTbl);
    dropRemovedDependants(curTbl, fReadColumns);
    // what other objects hold is not rewritten: it stays listed
    for (const TDependantIssue& d : dependantIssues())
        fixed = fixed && d.Kind >= TDependantIssue::View;
    // fixed is still true only if the conversion succeeded and each remaining issue has a kind
    // from View upwards. One remaining issue of a lower kind is enough for the failure notice.
    if (fixed)
        ShowNotice(QStringLiteral("Table Dependencies Fixed"),
                   QStringLiteral("Conversion success - Please check the Indices and Triggers to be sure."), 9, true);
    else
        ShowNotice(QStringLiteral("Table Dependencies Conversion Failed"),
                   QStringLiteral("Conversion failed - some Indices or Triggers may point to columns which are no "
                                  "longer available. Please check them manually."),
                   9, true);
    // the item rows follow the renamed columns
    relayout(*this, int(fSelCol) + 1);
    // The warning and the script are brought up to date whatever the outcome, because the layout
    // may have changed even when the conversion did not fully succeed.
    updateWarnings();
    refreshSQL();
}
