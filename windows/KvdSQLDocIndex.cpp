/*
 * Holds a fixed list of SQL statements with their documentation pages and builds web addresses
 * from it. LoadSQLDocIndex supplies the rows, and a row goes to MakeSQLDocURL, which joins its
 * page to the configured base address. Both address makers clear URL first and leave it empty when
 * there is no base.
 */
#include "KvdSQLDocIndex.h"

#include "StdToolsLists.h"
#include "StdToolsSettings.h"

void LoadSQLDocIndex(TStringList& List)
{
    static const char* const rows[] = {
        "ALTER TABLE,lang_altertable.html",      "ANALYZE,lang_analyze.html",
        "ATTACH DATABASE,lang_attach.html",      "BEGIN TRANSACTION,lang_transaction.html",
        "COMMENT,lang_comment.html",             "COMMIT TRANSACTION,lang_transaction.html",
        "CREATE INDEX,lang_createindex.html",    "CREATE TABLE,lang_createtable.html",
        "CREATE TRIGGER,lang_createtrigger.html", "CREATE VIEW,lang_createview.html",
        "CREATE VIRTUAL TABLE,lang_createvtab.html", "DELETE,lang_delete.html",
        "DETACH DATABASE,lang_detach.html",      "DROP INDEX,lang_dropindex.html",
        "DROP TABLE,lang_droptable.html",        "DROP TRIGGER,lang_droptrigger.html",
        "DROP VIEW,lang_dropview.html",          "END TRANSACTION,lang_transaction.html",
        "EXPLAIN,lang_explain.html",             "INDEXED BY,lang_indexedby.html",
        "INSERT,lang_insert.html",               "ON CONFLICT,lang_conflict.html",
        "PRAGMA,pragma.html#syntax",             "REINDEX,lang_reindex.html",
        "RELEASE SAVEPOINT,lang_savepoint.html", "REPLACE,lang_replace.html",
        "ROLLBACK TRANSACTION,lang_transaction.html", "SAVEPOINT,lang_savepoint.html",
        "SELECT,lang_select.html",               "UPDATE,lang_update.html",
        "UPSERT,lang_UPSERT.html",               "VACUUM,lang_vacuum.html",
        "WITH,lang_with.html",
    };
    List.Clear();
    for (const char* r : rows) List.Add(QString::fromLatin1(r));
    SortStringsCI(List);
}

QString SQLiteDocBaseURL()
{
    QString u = ConfigGetStr(QStringLiteral("SQLiteDocBaseURL"), QStringLiteral("https://www.sqlite.org/")).trimmed();
    // The slash lets callers append a page directly. A blank setting stays blank, which they take
    // as having no address.
    if (!u.isEmpty() && !u.endsWith(u'/')) u += u'/';
    return u;
}

void MakeSQLDocURL(const QString& Row, QString& URL)
{
    URL.clear();
    const QString r = Row.trimmed();
    const qsizetype c = r.indexOf(u',');
    const QString base = SQLiteDocBaseURL();
    if (c < 0 || base.isEmpty()) return;
    URL = base + r.mid(c + 1);
}

void MakeDocSearchURL(const QString& Text, QString& URL)
{
    URL.clear();
    QString words;
    for (QChar ch : Text.trimmed()) {
        const char16_t u = ch.unicode();
        // Other characters vanish without leaving a blank, so "foreign_keys" is searched as
        // "foreignkeys".
        if (u == u' ' || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))
            words += ch;
    }
    words = words.trimmed();
    if (words.isEmpty()) return;
    while (words.contains(QStringLiteral("  "))) words.replace(QStringLiteral("  "), QStringLiteral(" "));
    // Stored before the base is checked, so the words are remembered even when no address results.
    ConfigSetStr(QStringLiteral("LastDocSearch"), words);
    const QString base = SQLiteDocBaseURL();
    if (base.isEmpty()) return;
    // Only ASCII letters, digits and single blanks are left, so turning blanks into "+" is all the
    // encoding needed.
    URL = base + QStringLiteral("search?s=d&q=") + QString(words).replace(u' ', u'+');
}
