/*
 * Holds the rules for attaching databases and loading extensions: free names, the SQL text,
 * refusals and the menus built from these. The name functions work on the text from
 * DatabaseListText, so a caller fetches the list once and passes it on. AttachedDatabases reads
 * the attached files that AttachedMenuSpecs turns into submenus, while the recent-file and
 * extension menus come from plain lists. The functions build texts and menu descriptions and run
 * nothing but queries on the database list.
 */
#include "KvdAttachRules.h"

#include "KvdFileOps.h"
#include "KvdProjects.h"
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"
#include "StdToolsCSV.h"
#include "StdToolsLists.h"
#include "StdToolsText.h"

#include <QFileInfo>
#include <sqlite3.h>

namespace KvdAttachRules {

namespace {
// Items with this handler carry their action in their text: a three-letter verb, "=" and the
// operand, as in "NAV=" plus a file.
const TMenuHandler D = TMenuHandler::Dispatch;

using KvdMenuSpecs::item;

// A caption of "-" stands for a dividing line; Tag lets it carry the same index as its neighbours.
TMenuSpec separator(int Tag = 0)
{
    TMenuSpec s;
    s.Caption = QStringLiteral("-");
    s.Tag = Tag;
    return s;
}
}  // namespace

QString DatabaseListText(TSQLite3Database& DB)
{
    QString csv;
    // A failed query gives an empty text, which looks to the callers like a list without names.
    if (!DB.QueryToCSV(csv, QStringLiteral("PRAGMA database_list;"), false, true, 0, -1, false)) return QString();
    return csv;
}

bool NameInUse(const QString& Name, const QString& DBList)
{
    // A whole-word hit anywhere in the list text counts, whichever column it stands in.
    return PosWholeWord(Name, DBList, 0, 0, true) > 0;
}

QString NextFreeName(const QString& Name, const QString& DBList, int MinValue)
{
    // A free name is returned unchanged. Otherwise the trailing number goes up by 1 per round:
    // with DB2 and DB3 taken, DB2 leads to DB4.
    QString n = Name;
    while (NameInUse(n, DBList)) n = IncTrailingNumber(n, 1, 0, MinValue);
    return n;
}

QString ProposeDBName(const QString& DBList)
{
    return NextFreeName(QStringLiteral("DB2"), DBList, 1);
}

QString ProposeListedName(const QString& File, const QString& DBList)
{
    // Only the last suffix is dropped before the cleaning: "my data.v1.db" gives "my data.v1" and
    // then "mydatav1".
    return NextFreeName(AlphaNumOnly(RemoveSpaces(QFileInfo(File).completeBaseName().trimmed())), DBList, 2);
}

QString NameInUseWarning(const QString& Name)
{
    return QStringLiteral("\r(Identifier \"") + Name + QStringLiteral("\" already exists, please use another)");
}

QString AttachSQL(const QString& File, const QString& Name, bool Quoted)
{
    // The path goes in as a text literal and the name as an identifier, so each needs its own
    // quoting function.
    return QStringLiteral("ATTACH DATABASE ") + QuoteSQLText(File) + QStringLiteral(" AS ") +
           QuoteIdent(Name, false, Quoted) + u';';
}

QString LoadExtensionSQL(const QString& File)
{
    // The line break ends the "--" comment; without it the SELECT would be part of the comment.
    return QStringLiteral("-- Extension loading through SQL is off: Database > Loadable Extensions > "
                          "Load an external Extension... loads it\r\n"
                          "SELECT load_extension(") +
           QuoteSQLText(File) + QStringLiteral(");");
}

int LoadExtensionCaret(const QString& SQL)
{
    // Steps back over the final ");" to just behind the quoted path, where load_extension takes
    // its optional second argument. A text shorter than two characters gives 0.
    return std::max(0, int(SQL.size()) - 2);
}

QString AttachRefusal(const TSQLite3Database& DB, const QString& OwnFile, const QString& File)
{
    const QString refused = QStringLiteral("Error attaching Database: ") + File;
    // An empty answer means the file may be attached. OwnFile is added to the connection's files,
    // so it is refused even when the handle does not list it.
    if (!DBFileOrSidecarAmong(File, ConnectionFiles(DB) << OwnFile)) return QString();
    // read from the handle, as ConnectionFiles does
    if (sqlite3* h = DB.Handle())
        for (int i = 0; const char* name = sqlite3_db_name(h, i); ++i) {
            // SQLite gives a null or empty file name for databases without a file, such as
            // in-memory ones; these cannot be the match.
            const char* f = sqlite3_db_filename(h, name);
            if (qstrcmp(name, "main") != 0 && f && *f && DBFileOrSidecarAmong(File, {QString::fromUtf8(f)}))
                return refused + QStringLiteral(" is already attached as ") + QString::fromUtf8(name);
        }
    // Reached when no attached database matched: the clash is then with main or OwnFile, or there
    // was no handle to ask.
    return refused + QStringLiteral(" is this window's own database");
}

// False means the query failed, and List is then empty; true with an empty List means that nothing
// is attached. An in-memory database is listed with an empty File.
bool AttachedDatabases(TSQLite3Database& DB, QList<TAttachedDB>& List)
{
    List.clear();
    TStringList rows;
    if (!DB.QueryToCSV(rows, QStringLiteral("SELECT name, file FROM pragma_database_list WHERE name NOT IN "
                                            "('main','temp');"),
                       false, true, 0, -1, false))
        return false;
    for (int i = 0; i < rows.Count(); ++i) {
        TStringList f;
        if (ParseCSVLine(rows[i], f, u',') < 2) continue;
        List << TAttachedDB{f[0], f[1]};
    }
    return true;
}

TMenuSpecs AttachedMenuSpecs(const QList<TAttachedDB>& List)
{
    TMenuSpecs r;
    for (int i = 0; i < List.size(); ++i) {
        const QString& name = List[i].Name;
        const QString& file = List[i].File;
        // Captions show the plain name, while the SQL needs this quoted form, as a schema name may
        // hold blanks or be a keyword.
        const QString q = QuoteIdent(name);
        // Passed to the entries that open or locate the file, which have no target without a path.
        const bool hasFile = !file.isEmpty();
        TMenuSpec m = item(QStringLiteral("Database ") + name + QStringLiteral(" in ") + QFileInfo(file).fileName(), i,
                           10, name, TMenuHandler::None);
        // All entries carry i, the database's place in List, so the menu belongs to this very list
        // and order. In the "SQL=" texts bars enclose the name, as in "SQL=DETACH DATABASE
        // |DB2|;", so whatever is inserted must first pass TemplateSafe.
        m.Items << item(QStringLiteral("Detach Database ") + name, i, 12,
                        QStringLiteral("EXC=DETACH DATABASE ") + q + u';', D, true)
                << item(QStringLiteral("Show Schema for ") + name, i, 13,
                        QStringLiteral("QRY=SELECT * FROM ") + q + QStringLiteral(".sqlite_master;"), D)
                << item(QStringLiteral("Open in folder"), i, 15, QStringLiteral("NAV=") + file, D, false, hasFile)
                << item(QStringLiteral("Open Database in its own Window"), i, 77, QStringLiteral("OPN=") + file, D,
                        false, hasFile)
                << item(QStringLiteral("Open Database Script Editor"), i, 68, QStringLiteral("XSC=") + file, D, false,
                        hasFile)
                << item(QStringLiteral("Show Schema Documentation"), i, 132, QStringLiteral("DOC=") + file, D, false,
                        hasFile)
                << separator(i)
                << item(QStringLiteral("Show SQL to Attach this Database"), i, 31,
                        QStringLiteral("SQL=ATTACH DATABASE ") + QuoteSQLText(file) + QStringLiteral(" AS |") + q +
                            QStringLiteral("|;"),
                        D, false, KvdMenuSpecs::TemplateSafe(file) && KvdMenuSpecs::TemplateSafe(q))
                << item(QStringLiteral("Show SQL to Detach this Database"), i, 31,
                        QStringLiteral("SQL=DETACH DATABASE |") + q + QStringLiteral("|;"), D, false,
                        KvdMenuSpecs::TemplateSafe(q))
                << item(QStringLiteral("Show SQL to view Schema"), i, 31,
                        QStringLiteral("SQL=SELECT * FROM |") + q + QStringLiteral("|.sqlite_master;"), D, false,
                        KvdMenuSpecs::TemplateSafe(q));
        r << m;
    }
    return r;
}

TMenuSpecs RecentFilesMenuSpecs(const TStringList& Files, const QString& OwnFile)
{
    TMenuSpecs r;
    // Files past MaxRecentFiles get no entry; the first one is flagged by i == 0.
    for (int i = 0; i < Files.Count() && i < MaxRecentFiles; ++i) {
        const QString& f = Files[i];
        TMenuSpec m = item(f, i, 10, f, TMenuHandler::RecentFileItem, i == 0);
        // The window's own database gets no attach entry, in line with AttachRefusal, which turns
        // that file down.
        if (!SameDBFile(f, OwnFile))
            m.Items << item(QStringLiteral("Attach to the current Database..."), i, 11, f,
                            TMenuHandler::AttachListedFile, true);
        // DB2 is a fixed name here, not checked against the attached databases, so only the path
        // has to pass TemplateSafe.
        m.Items << item(QStringLiteral("Show SQL to Attach Database"), i, 31,
                        QStringLiteral("SQL=ATTACH DATABASE ") + QuoteSQLText(f) + QStringLiteral(" AS |DB2|;"), D, false,
                        KvdMenuSpecs::TemplateSafe(f))
                << separator(i) << item(QStringLiteral("Open in Folder"), i, 15, QStringLiteral("NAV=") + f, D)
                << item(QStringLiteral("Open Database in its own Window"), i, 77, QStringLiteral("OPE=") + f, D)
                << item(QStringLiteral("Open Database Script Editor"), i, 68, QStringLiteral("XSC=") + f, D)
                << item(QStringLiteral("Show Schema Documentation"), i, 132, QStringLiteral("DOC=") + f, D);
        r << m;
    }
    return r;
}

TMenuSpecs RecentExtensionsMenuSpecs(const TStringList& Exts)
{
    TMenuSpecs r;
    for (int i = 0; i < Exts.Count() && i < MaxRecentExtensions; ++i) {
        const QString& f = Exts[i];
        TMenuSpec m = item(f, i, 104, f, TMenuHandler::None, i == 0);
        // Both entries have the same text and handler, so the handler must tell loading from
        // showing the SQL by their numbers: 0 and 104 against 1 and 31.
        m.Items << item(QStringLiteral("Load this Extension now"), 0, 104, f, TMenuHandler::ExtensionItem)
                << item(QStringLiteral("Show SQL to Load this Extension"), 1, 31, f, TMenuHandler::ExtensionItem, true)
                << separator() << item(QStringLiteral("Open in Folder"), i, 15, f, TMenuHandler::OpenFolder);
        r << m;
    }
    return r;
}

}  // namespace KvdAttachRules
