#pragma once
// Attached databases and extensions: name proposals, the ATTACH and load statements, and the
// three generated menus ("Attached Databases", "Recent Databases", "Recent Extensions").
#include <QList>
#include <QString>

#include "KvdMenuSpecs.h"
#include "TStringList.h"

class TSQLite3Database;

// One attached schema.
struct TAttachedDB {
    QString Name, File;
};

namespace KvdAttachRules {
constexpr int MaxRecentFiles = 20;
constexpr int MaxRecentExtensions = 24;

// "PRAGMA database_list;" as result CSV without header (empty on failure).
QString DatabaseListText(TSQLite3Database& DB);
// A name counts as in use when it occurs as a whole word (any case) anywhere in the list.
bool NameInUse(const QString& Name, const QString& DBList);
// The attach commands' proposal: DB2, raised while in use.
QString ProposeDBName(const QString& DBList);
// A name raised to the next free one (trailing number + 1, at least MinValue).
QString NextFreeName(const QString& Name, const QString& DBList, int MinValue);
// A listed file's proposal: its base name without blanks, letters and digits only, raised from 2.
QString ProposeListedName(const QString& File, const QString& DBList);
// CR + "(Identifier \"name\" already exists, please use another)".
QString NameInUseWarning(const QString& Name);
// "ATTACH DATABASE 'file' AS name;": Quoted forces the name into double quotes.
QString AttachSQL(const QString& File, const QString& Name, bool Quoted);
// "SELECT load_extension('file');" under a comment line that says the program runs it only
// through its menu, and the caret's place before ")".
QString LoadExtensionSQL(const QString& File);
int LoadExtensionCaret(const QString& SQL);

// Why File is not attached to DB, whose own file is OwnFile: the own file or one of its sidecars
// (by file identity, so a hard link too) is "... is this window's own database", a file attached
// already "... is already attached as <name>"; empty when it may be attached.
QString AttachRefusal(const TSQLite3Database& DB, const QString& OwnFile, const QString& File);

// The attached schemas other than main and temp; false when the query fails.
bool AttachedDatabases(TSQLite3Database& DB, QList<TAttachedDB>& List);

TMenuSpecs AttachedMenuSpecs(const QList<TAttachedDB>& List);
TMenuSpecs RecentFilesMenuSpecs(const TStringList& Files, const QString& OwnFile);
TMenuSpecs RecentExtensionsMenuSpecs(const TStringList& Exts);
}  // namespace KvdAttachRules
