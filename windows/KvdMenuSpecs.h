#pragma once
// The schema tree's pop-up menus as data: one list of item specs per builder, the command each
// generated item carries in its hint ("code=payload"), and the reader of such hints.
#include <QList>
#include <QString>
#include <QStringList>

#include "KvdSchemaNodes.h"

class TSQLite3Database;
struct TViewLayout;

// The window handler an item runs.
enum class TMenuHandler {
    None,
    Dispatch,                 // mmnuDatabaseAttached1Click: the generic codes
    ViewCommand,              // mmnuDatabaseViewsItem1Click
    ColumnItem,               // mnuTableColumnItem1Click
    IndexAdd,                 // btnTableIndAddClick
    IndexCommand,             // btnTableIndRemoveClick
    TableAlter,               // btnTableAlterClick
    DBRefresh,                // btnDBRefreshClick
    SQLNewTable,              // btnSQLNewTableClick
    CreateTableFromDesigner,  // mnuCreateTableFromDesigner1Click
    CSVPasteImport,           // btnCSVPasteImportClick
    CSVFullImport,            // btnCSVFullImportClick
    ResultsMakeView,          // mnuResultsMakeView1Click
    SQLAttach,                // btnSQLAttachClick
    ViewAnalysis,             // mmnuViewAnalysis1Click
    RecentFileItem,           // mmnuDatabaseReopenItem1Click
    AttachListedFile,         // puDBFilesAttachFile1Click
    ExtensionItem,            // mmnuDatabaseExtensionItemClick
    OpenFolder,               // puDBFilesOpenFolder1Click
};

struct TMenuSpec {
    QString Caption;  // "-" is a separator
    int Tag = 0;
    int Image = -1;
    bool Default = false;
    bool Enabled = true;
    QString Hint;
    TMenuHandler Handler = TMenuHandler::None;
    QList<TMenuSpec> Items;  // sub-items

    bool operator==(const TMenuSpec&) const = default;
};
using TMenuSpecs = QList<TMenuSpec>;


// One row of the objects grid of the Table Structure page.
struct TMenuObjectRow {
    QString Type, Name, SQL;
};

// What the window shows when a menu is built.
struct TMenuContext {
    QString curTable, curSchema;
    bool curIsTable = false;   // the selected object is a table
    bool curRefused = false;   // and the layout reader refused it
    QStringList Fields;        // the field box's items
    QList<TMenuObjectRow> Objects;
    QString DBFile;            // the window's database file
};

// The three generated submenus of the table menu.
struct TTableSubMenus {
    TMenuSpecs Columns, Indexes, Triggers;
};

// A hint read as code and payload.
struct TMenuCommand {
    QString Code;
    QString Payload;
    QChar Letter() const { return Code.isEmpty() ? QChar() : Code.front(); }
};

namespace KvdMenuSpecs {
// One menu item's record.
TMenuSpec item(const QString& Caption, int Tag, int Image, const QString& Hint, TMenuHandler Handler,
               bool Default = false, bool Enabled = true);
// Columns of a table in the column submenus; more give a "View / Edit All" item.
constexpr int MaxMenuColumns = 42;

// Code before the first "=" (at least one character) and a payload that is not empty.
bool ParseMenuHint(const QString& Hint, TMenuCommand& Cmd);

// False when a text would change as a template: it holds "|" or a marker such as #TBL#.
bool TemplateSafe(const QString& Text);

// The file of an attached schema (bound look-up); empty on failure or for one without a file.
QString AttachedFile(TSQLite3Database& DB, const QString& Schema);
// The SQL of the index, trigger or view Name in Schema (bound look-up); False when the query fails.
bool ObjectSQL(TSQLite3Database& DB, const QString& Schema, const QString& Type, const QString& Name,
               QString& SQL);
// An index or trigger command line: ACTION,KIND,name,sql with name and sql CSV-quoted.
QString ObjectCommandLine(const QString& Action, const QString& Kind, const QString& Name, const QString& SQL);

TMenuSpecs ColumnMenuSpecs(const TDBObjRec& N, const TMenuContext& C);
TMenuSpecs DatabaseMenuSpecs(const TDBObjRec& N, const TMenuContext& C, const QString& File);
TTableSubMenus TableMenuSpecs(const TDBObjRec& N, const TMenuContext& C);
// Found False (the look-up failed) leaves out the commands over the stored SQL.
TMenuSpecs IndexMenuSpecs(const TDBObjRec& N, bool Found, const QString& SQL);
TMenuSpecs TriggerMenuSpecs(const TDBObjRec& N, bool Found, const QString& SQL);
// View null: the view could not be read. FieldsRead: its result columns are in vCols.
TMenuSpecs ViewMenuSpecs(const TDBObjRec& N, const TViewLayout* View, bool FieldsRead);

// The builders with their look-ups on DB.
TMenuSpecs DatabaseMenu(TSQLite3Database& DB, const TDBObjRec& N, const TMenuContext& C);
TMenuSpecs IndexMenu(TSQLite3Database& DB, const TDBObjRec& N);
TMenuSpecs TriggerMenu(TSQLite3Database& DB, const TDBObjRec& N);
TMenuSpecs ViewMenu(TSQLite3Database& DB, const TDBObjRec& N);
// The view of a node as the view menu reads it: its stored text parsed, schema and temp flag set.
bool ReadNodeView(TSQLite3Database& DB, const TDBObjRec& N, TViewLayout& View);
}  // namespace KvdMenuSpecs
