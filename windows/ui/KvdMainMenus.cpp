// The schema tree's pop-up menus, the dispatcher of generated items and the view commands.
#include "KvdMain.h"
#include "KvdMainParts.h"

#include "KMessg.h"
#include "KvdDesignerCalls.h"
#include "KvdMenuRuns.h"
#include "KvdProgram.h"
#include "KvdSQLHiliter.h"
#include "KvdSQLTemplates.h"
#include "KvdToolHooks.h"
#include "KvdView.h"
#include "KvdViewLayout.h"
#include "KvdWindowServices.h"
#include "StdTools.h"
#include "SynEdit.h"
#include "TMenuItem.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

using namespace KvdMenuSpecs;

namespace {

// Builds the pop-up menus of the schema tree and runs what is picked in them. buildSchemaMenus
// makes the six menu roots and the fixed table items; later BuildNodeMenu picks a builder by the
// node's kind, which turns a list of specs into items through fillMenu and menuHandler. A
// generated item carries its command in its hint, a letter with a payload, and the two click
// handlers parse that hint again to act on it. State passes through the current table and schema,
// the objects grid and fViewMenuSchema, so a menu has to be built for its node before it is shown.
TMenuItem* fixedItem(TMenuItem* Parent, const QString& Caption, int Image, int Tag = 0, TNotifyEvent OnClick = {},
                     bool Default = false)
{
    // Worked out before OnClick is moved into the item, since a moved-from function can no longer
    // be asked. A caption without a handler, such as "Compare to another Table...", comes out
    // disabled; a "-" separator stays enabled.
    const bool enabled = bool(OnClick) || Caption == QLatin1String("-");
    TMenuItem* m = NewMenuItem(Parent, Caption, Tag, std::move(OnClick), QString(), Default, Image);
    m->setEnabled(enabled);
    Parent->Add(m);
    return m;
}

// The dispatcher's codes that have an action here; D and X only while their tool is there.
bool dispatchReady(QChar Letter)
{
    // These letters have to match the cases of mmnuDatabaseAttached1Click. One missing here gives
    // a disabled item even if the click handler knows it; one missing there gives an item that
    // does nothing.
    switch (Letter.unicode()) {
    case 'D': return bool(KvdToolHooks().ShowDoc);
    case 'X': return bool(KvdToolHooks().OpenScriptEditor);
    case 'E': case 'N': case 'O': case 'P': case 'Q': case 'S': return true;
    default: return false;
    }
}

}  // namespace

// Runs before any Build method, which all expect their root to exist. Five roots stay empty until
// their builder fills them; the table menu gets its fixed items here, and BuildTableMenu later
// changes just the title, three submenus and some enabled states.
void TfrmKvdMain::buildSchemaMenus()
{
    puDB = new TMenuItem(this);
    puView = new TMenuItem(this);
    puColumn = new TMenuItem(this);
    puIndex = new TMenuItem(this);
    puTrigger = new TMenuItem(this);
    puTable = new TMenuItem(this);
    TMenuItem* t = puTable;
    // The caption is a placeholder that BuildTableMenu replaces with the table's title. Having no
    // handler, the item comes back disabled from fixedItem and is switched on by the next line.
    mnuTableSelect1 = fixedItem(t, QStringLiteral("[]"), -1, 0, {}, true);
    mnuTableSelect1->setEnabled(true);
    fixedItem(t, QStringLiteral("-"), -1);
    mnuTableEditLayout1 =
        fixedItem(t, QStringLiteral("Edit Table Layout..."), 35, 0, [this](QObject*) { btnTableAlterClick(); });
    fixedItem(t, QStringLiteral("Edit Table Data"), 93, 0, [this](QObject*) { mnuTableEditData1Click(); });
    mnuTableDesignNew1 = fixedItem(t, QStringLiteral("Design New Table (based on this)..."), 25, 1,
                                   [this](QObject* s) { mnuCreateTableFromDesigner1Click(s); });
    fixedItem(t, QStringLiteral("Compare to another Table..."), 56);
    fixedItem(t, QStringLiteral("-"), -1);
    fixedItem(t, QStringLiteral("Show in Pop-Out"), 78);
    TMenuItem* show = fixedItem(t, QStringLiteral("Show SQL Query"), 31);
    // A holder of sub-items has no handler of its own, so fixedItem disabled it; left that way its
    // SQL items could not be reached.
    show->setEnabled(true);
    const TNotifyEvent insert = [this](QObject* s) { btnSQLInsertClick(s); };
    fixedItem(show, QStringLiteral("CREATE TABLE"), -1, 0, [this](QObject*) { btnCreateTableClick(); }, true);
    // The three items share one handler and differ by tag: 0 for INSERT, 1 for UPSERT, 2 for
    // UPDATE. The tag is also stored as the "Tag" property of the item, which is the sender the
    // handler receives.
    for (const auto& [caption, tag] : {std::pair{"INSERT records", 0}, std::pair{"UPSERT records", 1},
                                       std::pair{"UPDATE values", 2}})
        fixedItem(show, QString::fromLatin1(caption), -1, tag, insert)->setProperty("Tag", tag);
    fixedItem(show, QStringLiteral("DELETE records"), -1, 0, [this](QObject*) { btnSQLDeleteClick(); });
    fixedItem(show, QStringLiteral("DROP TABLE"), -1, 0, [this](QObject*) { btnDropTableClick(); });
    fixedItem(t, QStringLiteral("Export Table to Script..."), 122);
    fixedItem(t, QStringLiteral("-"), -1);
    fixedItem(t, QStringLiteral("Copy...               (Duplicate)"), 88, 0, [this](QObject*) { btnTableCopyClick(); });
    fixedItem(t, QStringLiteral("Rename..."), 34, 0, [this](QObject*) { btnTableRenameClick(); });
    fixedItem(t, QStringLiteral("Clear...               (Empty Table)"), 8, 0,
              [this](QObject*) { btnTableEmptyClick(); });
    fixedItem(t, QStringLiteral("Delete...             (Drop Table)"), 50, 0,
              [this](QObject*) { btnTableDropClick(); });
    fixedItem(t, QStringLiteral("-"), -1);
    mnuTableColumns1 = fixedItem(t, QStringLiteral("Column Functions"), 36);
    mnuTableIndices1 = fixedItem(t, QStringLiteral("Index Functions"), 48);
    mnuTableTriggers1 = fixedItem(t, QStringLiteral("Trigger Functions"), 68);
    // These three hold no items yet and have no handler, so they need enabling by hand;
    // BuildTableMenu fills them for the table at hand.
    for (TMenuItem* m : {mnuTableColumns1, mnuTableIndices1, mnuTableTriggers1}) m->setEnabled(true);
    mnuTableDesignEdit1 =
        fixedItem(t, QStringLiteral("Design / Edit"), 35, 0, [this](QObject*) { btnTableAlterClick(); });
    fixedItem(t, QStringLiteral("View Table Structure      [ Ctrl + T ]"), -1, 0,
              [this](QObject* s) { mmnuViewAnalysis1Click(s); });
}

// Maps the handler kind of a spec to a callable. An empty result means the command has no action
// at the moment, and fillMenu shows such an item disabled.
TNotifyEvent TfrmKvdMain::menuHandler(const TMenuSpec& Spec)
{
    TMenuCommand c;
    // Parsed for every kind, but only Dispatch and ColumnItem depend on the result; the other
    // kinds return their handler whatever the hint holds.
    const bool parsed = ParseMenuHint(Spec.Hint, c);
    switch (Spec.Handler) {
    case TMenuHandler::Dispatch:
        if (parsed && dispatchReady(c.Letter())) return [this](QObject* s) { mmnuDatabaseAttached1Click(s); };
        return {};
    case TMenuHandler::ViewCommand:
        return [this](QObject* s) { mmnuDatabaseViewsItem1Click(s); };
    case TMenuHandler::ColumnItem:
        if (parsed && QStringLiteral("ADRSV").contains(c.Letter()))
            return [this](QObject* s) { mnuTableColumnItem1Click(s); };
        return {};
    case TMenuHandler::IndexAdd:
        return [this](QObject* s) { btnTableIndAddClick(s); };
    case TMenuHandler::IndexCommand:
        return [this](QObject* s) { btnTableIndRemoveClick(s); };
    case TMenuHandler::DBRefresh:
        return [this](QObject*) { btnDBRefreshClick(); };
    case TMenuHandler::TableAlter:
        return [this](QObject*) { btnTableAlterClick(); };
    case TMenuHandler::SQLNewTable:
        return [this](QObject*) { btnSQLNewTableClick(); };
    case TMenuHandler::CreateTableFromDesigner:
        return [this](QObject* s) { mnuCreateTableFromDesigner1Click(s); };
    case TMenuHandler::ResultsMakeView:
        return [this](QObject* s) { mnuResultsMakeView1Click(s); };
    case TMenuHandler::ViewAnalysis:
        return [this](QObject* s) { mmnuViewAnalysis1Click(s); };
    case TMenuHandler::SQLAttach:
        return [this](QObject* s) { btnSQLAttachClick(s); };
    case TMenuHandler::RecentFileItem:
        // An empty lambda still counts as a handler, unlike the empty function of the default
        // case, so fillMenu does not grey the item out.
        return [](QObject*) {};
    case TMenuHandler::AttachListedFile:
        return [this](QObject* s) { puDBFilesAttachFile1Click(s); };
    case TMenuHandler::ExtensionItem:
        return [this](QObject* s) { mmnuDatabaseExtensionItemClick(s); };
    case TMenuHandler::OpenFolder:
        return [this](QObject* s) { puDBFilesOpenFolder1Click(s); };
    case TMenuHandler::CSVPasteImport:
        // The tool hooks are looked at while the menu is filled, so a tool that is registered
        // later shows up with the next fill, not in a menu already built.
        if (!KvdToolHooks().EditCSVList) return {};
        return [this](QObject*) { btnCSVPasteImportClick(); };
    case TMenuHandler::CSVFullImport:
        if (!KvdToolHooks().EditCSVList || !KvdToolHooks().ImportFromFile) return {};
        return [this](QObject* s) { btnCSVFullImportClick(s); };
    default:
        return {};
    }
}

// Replaces all items of Root by those of Specs, calling itself for nested specs. An empty list
// therefore just clears the menu, which the builders use for nodes that do not fit.
void TfrmKvdMain::fillMenu(TMenuItem* Root, const TMenuSpecs& Specs)
{
    while (Root->Count() > 0) {
        TMenuItem* old = Root->Items(0);
        Root->Remove(old);
        // Remove shortens the list at once, which ends the loop, while the deletion waits for the
        // event loop. An item whose click handler leads to a refill is thus not destroyed under
        // its own call.
        if (old) old->deleteLater();
    }
    for (const TMenuSpec& s : Specs) {
        TNotifyEvent h = menuHandler(s);
        // Kind None, as for a holder or a separator, needs no action and keeps the state its spec
        // asks for. Any other kind without a handler is disabled, even when the spec says enabled.
        // The test comes before h is moved away.
        const bool active = bool(h) || s.Handler == TMenuHandler::None;
        TMenuItem* m = NewMenuItem(Root, s.Caption, s.Tag, std::move(h), s.Hint, s.Default, s.Image);
        m->setEnabled(s.Enabled && active);
        // An image number of -1 or one past the end of the list gives an item without an icon, as
        // does a missing highlighter form.
        if (frmKvdSQLHilite && s.Image >= 0 && s.Image < frmKvdSQLHilite->imgsMenu.Count())
            m->setIcon(frmKvdSQLHilite->imgsMenu.Icon(s.Image));
        Root->Add(m);
        if (!s.Items.isEmpty()) fillMenu(m, s.Items);
    }
}

TMenuContext TfrmKvdMain::MenuContext() const
{
    TMenuContext c;
    c.curTable = curTable;
    c.curSchema = curSchema;
    c.curIsTable = curTableType == QLatin1String("okTable");
    c.DBFile = sqlFile;
    // Without a database or a current table the context holds the names alone; Fields and Objects
    // stay empty and curRefused keeps its initial value.
    if (!sql || curTable.isEmpty()) return c;
    c.Fields = KvdSQLTemplates::TableColumns(*sql, curTable, curSchema);
    c.curRefused = c.curIsTable && TableRefused();
    // the objects grid's rows, from row 1
    for (int r = 1; r < sgIndices->RowCount(); ++r)
        c.Objects.append({sgIndices->Cells(0, r), sgIndices->Cells(1, r), sgIndices->Cells(2, r)});
    return c;
}

TMenuItem* TfrmKvdMain::BuildColumnMenu(const TDBObjRec& Rec)
{
    // A node that is not a column clears the menu, so items of the column shown before cannot be
    // picked for the wrong node.
    fillMenu(puColumn, Rec.dbObjKind == okColumn ? ColumnMenuSpecs(Rec, MenuContext()) : TMenuSpecs());
    return puColumn;
}

TMenuItem* TfrmKvdMain::BuildDatabaseMenu(const TDBObjRec& Rec)
{
    fillMenu(puDB, sql ? DatabaseMenu(*sql, Rec, MenuContext()) : TMenuSpecs());
    return puDB;
}

TMenuItem* TfrmKvdMain::BuildTableMenu(const TDBObjRec& Rec)
{
    // Taken once, so that the submenus and the enabled states below rest on the same reading of
    // the table.
    const TMenuContext c = MenuContext();
    const TTableSubMenus s = TableMenuSpecs(Rec, c);
    fillMenu(mnuTableColumns1, s.Columns);
    fillMenu(mnuTableIndices1, s.Indexes);
    fillMenu(mnuTableTriggers1, s.Triggers);
    mnuTableSelect1->SetCaption(TableMenuTitle());
    // the designers do not rebuild a table the layout reader refused
    for (TMenuItem* m : {mnuTableEditLayout1, mnuTableDesignNew1, mnuTableDesignEdit1})
        m->setEnabled(bool(m->OnClick()) && !c.curRefused);
    return puTable;
}

TMenuItem* TfrmKvdMain::BuildViewMenu(const TDBObjRec& Rec)
{
    // Kept for the C command of mmnuDatabaseViewsItem1Click, which passes it to the designer
    // beside the payload of the hint. It belongs to the view whose menu was built last.
    fViewMenuSchema = Rec.sDataBase.trimmed();
    fillMenu(puView, sql ? ViewMenu(*sql, Rec) : TMenuSpecs());
    return puView;
}

TMenuItem* TfrmKvdMain::BuildIndexMenu(const TDBObjRec& Rec)
{
    fillMenu(puIndex, sql && Rec.dbObjKind == okIndex ? IndexMenu(*sql, Rec) : TMenuSpecs());
    return puIndex;
}

TMenuItem* TfrmKvdMain::BuildTriggerMenu(const TDBObjRec& Rec)
{
    fillMenu(puTrigger, sql && Rec.dbObjKind == okTrigger ? TriggerMenu(*sql, Rec) : TMenuSpecs());
    return puTrigger;
}

TMenuItem* TfrmKvdMain::BuildNodeMenu(const TDBObjRec& Rec)
{
    // Tested before the object kind, so a node of kind 0 gets the database menu whatever its
    // dbObjKind says.
    if (Rec.NodeKind == 0) return BuildDatabaseMenu(Rec);
    switch (Rec.dbObjKind) {
    case okTable: return BuildTableMenu(Rec);
    case okView: return BuildViewMenu(Rec);
    case okColumn: return BuildColumnMenu(Rec);
    case okIndex: return BuildIndexMenu(Rec);
    case okTrigger: return BuildTriggerMenu(Rec);
    }
    // An object kind outside the five above has no menu; callers have to check for null.
    return nullptr;
}

void TfrmKvdMain::showMenuPopOut(const QString& SQL)
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QVariant hint = property("ShowHint");
    // Opens 16 pixels right of the window's left edge and 12 below the top of its screen: a window
    // at 200 on a screen starting at 0 gives (216, 12). Without a ShowHint property hints count as
    // on.
    ShowQueryPopOut(geometry().left() + 16, (s ? s->geometry().top() : 0) + 12, sql.get(), SQL, nullptr,
                    hint.isValid() ? hint.toBool() : true);
}

void TfrmKvdMain::mmnuDatabaseAttached1Click(QObject* Sender)
{
    auto* m = qobject_cast<TMenuItem*>(Sender);
    TMenuCommand c;
    // The sender has to be a menu item with a readable hint; anything else is ignored without a
    // message.
    if (!m || !ParseMenuHint(m->Hint(), c)) return;
    const TKvdToolHooks& hooks = KvdToolHooks();
    switch (c.Letter().unicode()) {
    case 'D':
        // Tested again at the click, because dispatchReady looked at the hook when the menu was
        // filled.
        if (hooks.ShowDoc) hooks.ShowDoc(c.Payload);
        break;
    case 'E': {
        if (!sql) return;
        const TMenuRunResult r = KvdMenuRuns::RunMenuStatement(*sql, c.Payload);
        SetStatus(r.Status);
        // The statement may have changed the schema, so the tree is read again, but only after
        // success; a failure leaves it as it stands and shows in the status.
        if (r.Ok) RefreshSchema();
        break;
    }
    case 'N':
        SysCallback(2, c.Payload, QString(), 0, 0);
        break;
    case 'O':
        SysCallback(1, c.Payload, QString(), 0, 0);
        break;
    case 'P':
        showMenuPopOut(c.Payload);
        break;
    case 'Q':
        RunQueryToResults(c.Payload, true);
        break;
    case 'S':
        ShowSQL(c.Payload, true);
        break;
    case 'X':
        if (hooks.OpenScriptEditor) hooks.OpenScriptEditor(c.Payload, QString(), QString());
        break;
    default:
        break;
    }
}

void TfrmKvdMain::mmnuDatabaseViewsItem1Click(QObject* Sender)
{
    auto* m = qobject_cast<TMenuItem*>(Sender);
    TMenuCommand c;
    if (!m || !ParseMenuHint(m->Hint(), c) || !sql) return;
    const QChar k = c.Letter();
    // A and S bring new text, so what the user has in the editor is pushed first; the other
    // letters leave the editor text alone here.
    if (k == u'A' || k == u'S') PushQueryText(memQry->Text(), false);
    switch (k.unicode()) {
    case 'A':
        memQry->SetText(c.Payload);
        fSkipHist = true;
        // Puts the caret before the last character: 19 for a text of 20. The lower bound keeps an
        // empty payload at 0 instead of -1.
        memQry->SetSelStart(std::max(0, int(c.Payload.size()) - 1));
        btnQryClick(nullptr);
        break;
    case 'C':
        editViewInDesigner(c.Payload, fViewMenuSchema);
        break;
    case 'E': {
        TMenuRunPorts ports;
        // RemoveView gets the Yes/No question as a port, whose countdown answers No, so an
        // unattended prompt does not count as consent.
        ports.Ask = kvdmain::askYesNo;
        const TMenuRunResult r = KvdMenuRuns::RemoveView(*sql, c.Payload, ports);
        // An empty status leaves the message already on display in place.
        if (!r.Status.isEmpty()) SetStatus(r.Status);
        if (r.Ok) RefreshSchema();
        break;
    }
    case 'P':
        showMenuPopOut(c.Payload);
        break;
    case 'S':
        ShowSQL(c.Payload, true);
        break;
    default:
        break;
    }
}

void TfrmKvdMain::mnuFuncTableShowFullTableMenu1Click()
{
    // Opens 40 pixels left of the cursor and returns at once, without waiting for a choice; popup
    // does not block as exec would.
    if (QMenu* m = puTable->SubMenu()) m->popup(QCursor::pos() - QPoint(40, 0));
}
