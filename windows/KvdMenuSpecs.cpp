// The schema tree's pop-up menus as item specs.
#include "KvdMenuSpecs.h"

#include "KvdSQLTemplates.h"
#include "KvdViewLayout.h"
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"
#include "StdToolsCSV.h"

#include <QFileInfo>

using KvdSQLTemplates::QualifiedName;

namespace KvdMenuSpecs {

namespace {

const QString kSep = QStringLiteral("-");

// An empty name stands for the main schema. Nothing is trimmed here, so callers trim first.
bool isMain(const QString& S)
{
    return S.isEmpty() || S.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0;
}

bool isTemp(const QString& S)
{
    return S.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0;
}

// Needed beside a plain comparison because main has two spellings: "" and "Main" match here, as do
// "Aux" and " aux", while "" and "temp" do not.
bool sameSchema(const QString& A, const QString& B)
{
    return (isMain(A.trimmed()) && isMain(B.trimmed())) || A.trimmed().compare(B.trimmed(), Qt::CaseInsensitive) == 0;
}


TMenuSpec separator()
{
    TMenuSpec s;
    s.Caption = kSep;
    return s;
}

TMenuSpec title(const QString& Caption, int Tag = 0)
{
    TMenuSpec s = item(Caption, Tag, -1, QString(), TMenuHandler::None);
    // Tag 2 gives up the default mark. The view menu passes it because its pop-out item is the
    // default there, and a menu should not have two.
    s.Default = Tag != 2;
    return s;
}

// "'" for values of a column with NUMERIC or TEXT affinity.
QString valueQuote(const QString& Affinity)
{
    // The first letter decides: TEXT and NUMERIC get the quote, while INTEGER, REAL, BLOB and an
    // empty affinity get none.
    const QString a = Affinity.trimmed().toUpper();
    return a.startsWith(u'N') || a.startsWith(u'T') ? QStringLiteral("'") : QString();
}

// One unsuitable text is enough to fail the whole set, because an item's template joins several
// names into one statement.
bool allSafe(std::initializer_list<QString> Texts)
{
    for (const QString& t : Texts)
        if (!TemplateSafe(t)) return false;
    return true;
}

// No marker text in T; "|" may stand anywhere.
bool markerFree(const QString& T)
{
    // Lets the expander itself judge: T goes in behind a leading "||" and has to come out
    // unchanged. That way no list of markers has to be kept in step here.
    return KvdSQLTemplates::ExpandTemplate(QStringLiteral("||") + T + u'x', {}).Text == T + u'x';
}

// Edit, Drop and Show SQL over one index or trigger, as command lines.
TMenuSpecs objectItems(bool Index, const QString& Name, const QString& SQL, int Tag, bool Edit, bool Show,
                       const QString& ShowCaption)
{
    const QString kind = Index ? QStringLiteral("INDEX") : QStringLiteral("TRIGGER");
    const QString word = Index ? QStringLiteral("Index... ") : QStringLiteral("Trigger... ");
    // Triggers go through the index handler as well; the kind inside the command line tells the
    // two apart.
    const TMenuHandler x = TMenuHandler::IndexCommand;
    TMenuSpecs r;
    if (Edit) r << item(QStringLiteral("Edit ") + word, Tag, 40, ObjectCommandLine(QStringLiteral("ALTER"), kind, Name, SQL), x);
    r << item(QStringLiteral("Drop ") + word, Tag, 41, ObjectCommandLine(QStringLiteral("REMOVE"), kind, Name, SQL), x);
    if (Show) r << item(ShowCaption, Tag, 31, ObjectCommandLine(QStringLiteral("SHOWSQL"), kind, Name, SQL), x);
    return r;
}

// The title, a line and the item that creates another one.
TMenuSpecs objectMenuHead(const QString& Name, const QString& Create, int Tag)
{
    // Tag belongs to the create item and tells IndexAdd what to make: the index menus pass 0, the
    // trigger menus 10.
    return {title(QStringLiteral("[ ") + Name + QStringLiteral(" ]")), separator(),
            item(Create, Tag, 14, QString(), TMenuHandler::IndexAdd)};
}

}  // namespace

TMenuSpec item(const QString& Caption, int Tag, int Image, const QString& Hint, TMenuHandler Handler,
               bool Default, bool Enabled)
{
    TMenuSpec s;
    s.Caption = Caption;
    s.Tag = Tag;
    s.Image = Image;
    s.Hint = Hint;
    s.Handler = Handler;
    s.Default = Default;
    s.Enabled = Enabled;
    return s;
}

// Splits at the first "=", so later ones stay in the payload: "SQL=SELECT * FROM t WHERE a = |;"
// gives the code SQL and the rest as it stands. A hint with no "=", with nothing before it or with
// nothing after it is refused, and Cmd is then left unchanged.
bool ParseMenuHint(const QString& Hint, TMenuCommand& Cmd)
{
    const qsizetype p = Hint.indexOf(u'=');
    if (p < 1 || p + 1 >= Hint.size()) return false;
    Cmd.Code = Hint.left(p);
    Cmd.Payload = Hint.mid(p + 1);
    return true;
}

// Stricter than markerFree, because names are set into the middle of templates that use "|" as
// their own mark. A column called "net|gross" would shift those marks, so it fails here.
bool TemplateSafe(const QString& Text)
{
    return !Text.contains(u'|') && markerFree(Text);
}

// Gives an empty text for a closed or busy connection, an unknown schema or a failed query.
// DatabaseMenuSpecs then leaves out the items that need a file.
QString AttachedFile(TSQLite3Database& DB, const QString& Schema)
{
    QString f;
    if (!DB.IsOpen() || DB.IsBusy()) return f;
    try {
        std::unique_ptr<TSQLite3Statement> st = DB.Prepare(QStringLiteral("SELECT file FROM pragma_database_list WHERE name = ?1;"));
        if (!st) return f;
        st->BindText(1, Schema);
        if (st->Step() == SQLITE_ROW) f = st->ColumnText(0);
    } catch (...) {
        f.clear();
    }
    return f;
}

// True means that the lookup ran, not that the object exists: when no row matches, the result is
// true with SQL empty. Callers that need the object must test SQL as well.
bool ObjectSQL(TSQLite3Database& DB, const QString& Schema, const QString& Type, const QString& Name, QString& SQL)
{
    SQL.clear();
    if (!DB.IsOpen() || DB.IsBusy()) return false;
    try {
        // A table name cannot be bound, so the schema's master table goes into the text, while
        // type and name are bound.
        std::unique_ptr<TSQLite3Statement> st = DB.Prepare(QStringLiteral("SELECT sql FROM ") +
                                                           MasterTableFor(Schema.trimmed()) +
                                                           QStringLiteral(" WHERE type = ?1 AND name = ?2;"));
        if (!st) return false;
        st->BindText(1, Type);
        st->BindText(2, Name);
        const int rc = st->Step();
        if (rc == SQLITE_ROW) SQL = st->ColumnText(0);
        // Both ends of a working query count, with and without a row; a result such as SQLITE_BUSY
        // is a failure.
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    } catch (...) {
        SQL.clear();
        return false;
    }
}

QString ObjectCommandLine(const QString& Action, const QString& Kind, const QString& Name, const QString& SQL)
{
    const QString comma = QStringLiteral(",");
    // Name and SQL are quoted as CSV fields because both can hold the separator, as in CREATE
    // INDEX i ON t(a, b). Action and Kind are fixed words from objectItems and need no quoting.
    return Action + comma + Kind + comma + CSVQuoteField(Name, false, comma) + comma + CSVQuoteField(SQL, false, comma);
}

TMenuSpecs ColumnMenuSpecs(const TDBObjRec& N, const TMenuContext& C)
{
    TMenuSpecs r;
    // A node without a name gets an empty menu, without even a title.
    if (N.sName.isEmpty()) return r;
    const QString S = N.sDataBase.trimmed();
    r << title(QStringLiteral("[ ") + N.sName + QStringLiteral("  ") + N.sType + QStringLiteral(" ]")) << separator();
    // a column of the selected object only: the items act on the page's table and column
    int I = -1;
    if (N.sTableName == C.curTable && sameSchema(S, C.curSchema)) I = int(C.Fields.indexOf(N.sName));
    if (I >= 0) {
        const TMenuHandler h = TMenuHandler::ColumnItem;
        const QString& n = N.sName;
        const QString qc = QuoteIdent(n);
        const QString qt = QualifiedName(S, N.sTableName);
        const QString Q = valueQuote(N.sAffinity);
        // Checked on the raw names. An unsuitable one greys the SQL items out instead of removing
        // them.
        const bool safe = allSafe({n, N.sTableName, S});
        // Columns of a view skip this block, so they get no items that add, rename or remove.
        if (C.curIsTable) {
            // A refused table keeps its editing items visible but disabled.
            const bool edit = !C.curRefused;
            r << item(QStringLiteral("Add a New Column after \"") + n + QStringLiteral("\"..."), I, 14,
                      QStringLiteral("ADD=") + n, h, false, edit)
              << item(QStringLiteral("Rename Column \"") + n + QStringLiteral("\"...   "), I, 34, QStringLiteral("REN=") + n,
                      h, false, edit)
              << item(QStringLiteral("Remove Column \"") + n + QStringLiteral("\"...   "), I, 50, QStringLiteral("DEL=") + n,
                      h, false, edit)
              << separator();
        }
        // The value mark stands inside the quotes: the filter on a TEXT column ends in = '|'; and
        // on an INTEGER column in = |;.
        r << item(QStringLiteral("Show SQL to SELECT this Column"), I, 31,
                  QStringLiteral("SQL=SELECT ") + qc + QStringLiteral(" FROM ") + qt + QStringLiteral(" WHERE #PKI# = |;"), h,
                  false, safe)
          << item(QStringLiteral("Show SELECT filtered on ") + n, I, 31,
                  QStringLiteral("SQL=SELECT * FROM ") + qt + QStringLiteral(" WHERE ") + qc + QStringLiteral(" = ") + Q +
                      u'|' + Q + u';',
                  h, false, safe);
        if (C.curIsTable) {
            // The column's default goes between two marks: an INTEGER column with default 5 gives
            // SET c = |5| WHERE c = ;. As the default becomes part of the template, it has to pass
            // TemplateSafe too.
            r << item(QStringLiteral("Show SQL to UPDATE Column ") + n, I, 31,
                      QStringLiteral("SQL=UPDATE ") + qt + QStringLiteral(" SET ") + qc + QStringLiteral(" = ") + Q + u'|' +
                          N.sDefault + u'|' + Q + QStringLiteral(" WHERE ") + qc + QStringLiteral(" = ") + Q + Q + u';',
                      h, false, safe && TemplateSafe(N.sDefault))
              << item(QStringLiteral("Show UPDATE for value from Clipboard"), I, 31,
                      QStringLiteral("SQL=UPDATE ") + qt + QStringLiteral(" SET ") + qc + QStringLiteral(" = #CPB# WHERE ") +
                          qc + QStringLiteral(" = ") + Q + u'|' + Q + u';',
                      h, false, safe)
              << separator()
              << item(QStringLiteral("Show references to \"") + n + u'"', I, 29, QStringLiteral("VWR=") + n, h);
        }
    }
    // Stands outside the block above, so it is offered for columns of other tables too, then with
    // tag -1.
    r << item(QStringLiteral("Edit / Alter in designer"), I, 35, QString(), TMenuHandler::TableAlter, false,
              !C.curRefused);
    return r;
}

TMenuSpecs DatabaseMenuSpecs(const TDBObjRec& N, const TMenuContext& C, const QString& File)
{
    const QString S = N.sDataBase.trimmed();
    // Exactly one of the three holds, and an empty schema name falls to main.
    const bool main = isMain(S), temp = !main && isTemp(S), attached = !main && !temp;
    // File matters for attached databases only; main and temp both show the window's own file.
    const QString F = attached ? File : C.DBFile;
    const QString X = QFileInfo(F).fileName();
    const QString qs = QuoteIdent(S);
    const TMenuHandler D = TMenuHandler::Dispatch;
    TMenuSpecs r;
    r << item(QStringLiteral("[ ") +
                  (temp ? QStringLiteral("TEMP Schema in ") + X
                        : main ? QStringLiteral("Main Schema in ") + X : S + QStringLiteral(" in ") + X) +
                  QStringLiteral(" ]"),
              -1, 10, S, TMenuHandler::None)
      << item(QStringLiteral("Re-Open (Refresh Schema)"), 0, 7, QString(), TMenuHandler::DBRefresh);
    if (main) {
        // The parent has no handler of its own and just holds the sub-items.
        TMenuSpec create = item(QStringLiteral("Create new Table"), 0, -1, S, TMenuHandler::None);
        create.Items << item(QStringLiteral("using Designer (Show SQL only)..."), 0, 8, S, TMenuHandler::SQLNewTable)
                     << item(QStringLiteral("using Table-Designer..."), 0, 8, S, TMenuHandler::CreateTableFromDesigner);
        // Offered when the page shows a table, not a view, and disabled if that table is refused.
        if (!C.curTable.isEmpty() && C.curIsTable)
            create.Items << item(QStringLiteral("based on \"") + C.curTable + QStringLiteral("\"..."), 1, 25, S,
                                 TMenuHandler::CreateTableFromDesigner, false, !C.curRefused);
        // Small and large files share one handler, which can tell them apart by tag 0 or 1.
        create.Items << item(QStringLiteral("from Clipboard..."), 0, 27, S, TMenuHandler::CSVPasteImport)
                     << item(QStringLiteral("from data in small file ( < 5MB )..."), 0, 2, S, TMenuHandler::CSVFullImport)
                     << item(QStringLiteral("from data in large file..."), 1, 2, S, TMenuHandler::CSVFullImport);
        r << create;
    } else if (attached) {
        r << item(QStringLiteral("Show Create Table SQL from Designer..."), 0, 8, S, TMenuHandler::SQLNewTable);
    }
    if (!attached)
        r << item(QStringLiteral("Create View  (from current Query)..."), main ? 2 : 1, 14, QString(),
                  TMenuHandler::ResultsMakeView);
    r << separator();
    // An attached database can lack a file name, because it lives in memory or because
    // AttachedFile could not look it up. It then loses the items that detach or open it.
    const bool hasFile = !F.isEmpty();
    if (attached && hasFile)
        r << item(QStringLiteral("Detach Database ") + S, 0, 12, QStringLiteral("EXC=DETACH DATABASE ") + qs + u';', D);
    // The temp schema has a master table of its own, main needs no prefix, and an attached schema
    // is put in front as a quoted name.
    r << item(QStringLiteral("Show Schema for ") + S, 0, 13,
              QStringLiteral("QRY=") + (temp ? QStringLiteral("SELECT * FROM sqlite_temp_master;")
                                        : main ? QStringLiteral("SELECT * FROM sqlite_master;")
                                               : QStringLiteral("SELECT * FROM ") + qs + QStringLiteral(".sqlite_master;")),
              D);
    // Temp has to be excluded by name: its F is the main file, so these items would otherwise act
    // on the main database.
    if (hasFile && !temp) {
        r << item(QStringLiteral("Open in folder"), 0, 15, QStringLiteral("NAV=") + F, D);
        if (attached) r << item(QStringLiteral("Open Database in its own Window"), 0, 77, QStringLiteral("OPN=") + F, D);
        r << item(QStringLiteral("Open Database Script Editor"), 0, 68, QStringLiteral("XSC=") + F, D)
          << item(QStringLiteral("Show Schema Documentation"), 0, 132, QStringLiteral("DOC=") + F, D);
    }
    r << item(QStringLiteral("Attach another Database..."), 0, 11, QString(), TMenuHandler::SQLAttach) << separator();
    // The file goes in as an SQL string and the schema as a quoted name between two marks. Both
    // become part of the template, so either can disable the item.
    if (attached && hasFile)
        r << item(QStringLiteral("Show SQL to Attach this Database"), 0, 31,
                  QStringLiteral("SQL=ATTACH DATABASE ") + QuoteSQLText(F) + QStringLiteral(" AS |") + qs + QStringLiteral("|;"),
                  D, false, allSafe({F, S}));
    // Unlike the direct detach above, this needs no file, since the statement names the schema
    // alone.
    if (attached)
        r << item(QStringLiteral("Show SQL to Detach this Database"), 0, 31,
                  QStringLiteral("SQL=DETACH DATABASE |") + qs + QStringLiteral("|;"), D, false, TemplateSafe(S));
    // Main and temp use fixed texts, so just an attached schema's name has to be checked.
    r << item(QStringLiteral("Show SQL to view this Schema"), 0, 31,
              QStringLiteral("SQL=") + (temp ? QStringLiteral("SELECT * FROM sqlite_temp_master|;")
                                        : main ? QStringLiteral("SELECT * FROM sqlite_master|;")
                                               : QStringLiteral("SELECT * FROM |") + qs + QStringLiteral("|.sqlite_master;")),
              D, false, main || temp || TemplateSafe(S));
    return r;
}

TTableSubMenus TableMenuSpecs(const TDBObjRec& N, const TMenuContext& C)
{
    TTableSubMenus r;
    const QString S = N.sDataBase.trimmed();
    const QString qt = QualifiedName(S, N.sName);
    const TMenuHandler h = TMenuHandler::ColumnItem;
    const bool edit = !C.curRefused;
    // Capped to keep the menu usable; the closing item after the loop leads to the designer when
    // columns were left out.
    const int n = std::min(int(C.Fields.size()), MaxMenuColumns);
    for (int i = 0; i < n; ++i) {
        const QString& c = C.Fields[i];
        const QString qc = QuoteIdent(c);
        // Worked out for each column, so one awkward name disables its own SQL items and leaves
        // the other columns' items alone.
        const bool safe = allSafe({c, N.sName, S});
        TMenuSpec col = item(c, i, 36, QString(), TMenuHandler::None);
        // The names in C.Fields come without affinities, so the filters here put no quotes round
        // the value mark, unlike ColumnMenuSpecs. View references changes nothing and stays
        // enabled on a refused table.
        col.Items << item(QStringLiteral("Add a New Column after this one..."), i, 14, QStringLiteral("ADD=") + c, h, false, edit)
                  << item(QStringLiteral("Rename Column...   "), i, 34, QStringLiteral("REN=") + c, h, false, edit)
                  << item(QStringLiteral("Remove Column...   "), i, 50, QStringLiteral("DEL=") + c, h, false, edit)
                  << item(QStringLiteral("View references    "), i, 29, QStringLiteral("VWR=") + c, h) << separator()
                  << item(QStringLiteral("Show SQL to SELECT this Column"), i, 31,
                          QStringLiteral("SQL=SELECT ") + qc + QStringLiteral(" FROM ") + qt + QStringLiteral(" WHERE #PKI# = |;"),
                          h, false, safe)
                  << item(QStringLiteral("Show SELECT filtered on ") + c, i, 31,
                          QStringLiteral("SQL=SELECT * FROM ") + qt + QStringLiteral(" WHERE ") + qc + QStringLiteral(" = |;"), h,
                          false, safe)
                  << item(QStringLiteral("Show SQL to UPDATE Column ") + c, i, 31,
                          QStringLiteral("SQL=UPDATE ") + qt + QStringLiteral(" SET ") + qc + QStringLiteral(" = | WHERE ") + qc +
                              QStringLiteral(" = ;"),
                          h, false, safe)
                  << item(QStringLiteral("Show SQL to UPDATE from Clipboard"), i, 31,
                          QStringLiteral("SQL=UPDATE ") + qt + QStringLiteral(" SET ") + qc + QStringLiteral(" = #CPB# WHERE ") +
                              qc + QStringLiteral(" = |;"),
                          h, false, safe);
        r.Columns << col;
    }
    if (C.Fields.size() > MaxMenuColumns)
        r.Columns << item(QStringLiteral("View / Edit All    (Some columns were omitted here)"), 0, 35, QString(),
                          TMenuHandler::TableAlter, false, edit);
    // Both menus start with their create item, so they are not empty even for a table without
    // objects. Tags 0 and 10 tell IndexAdd which kind is wanted.
    r.Indexes << item(QStringLiteral("Create new Index..."), 0, 14, QString(), TMenuHandler::IndexAdd, true);
    r.Triggers << item(QStringLiteral("Create new Trigger..."), 10, 14, QString(), TMenuHandler::IndexAdd, true);
    for (int k = 0; k < C.Objects.size(); ++k) {
        const TMenuObjectRow& o = C.Objects[k];
        // Counts from 1 over the whole object list, skipped rows included, so that a tag still
        // leads back to its row: the object at k 4 gets 5.
        const int row = k + 1;
        // Three letters in upper case are enough: "index" gives IND and "Trigger" gives TRI. Rows
        // of other types are passed over.
        const QString K = o.Type.trimmed().left(3).toUpper();
        const bool hasSQL = !o.SQL.trimmed().isEmpty();
        const bool index = K == QLatin1String("IND");
        if (!index && K != QLatin1String("TRI")) continue;
        TMenuSpec obj = item(u'"' + o.Name + u'"', row, index ? 48 : 47, QString(), TMenuHandler::None);
        // Drop is offered in each case and Show SQL just when there is SQL. Edit needs SQL for an
        // index but not for a trigger, so an index without stored SQL gets Drop alone.
        obj.Items = objectItems(index, o.Name, o.SQL, row, hasSQL || !index, hasSQL, QStringLiteral("Show SQL "));
        (index ? r.Indexes : r.Triggers) << obj;
    }
    return r;
}

TMenuSpecs IndexMenuSpecs(const TDBObjRec& N, bool Found, const QString& SQL)
{
    TMenuSpecs r;
    if (N.sName.isEmpty()) return r;
    r << objectMenuHead(N.sName, QStringLiteral("Create New Index..."), 0);
    // Found means that ObjectSQL could run its query. SQLite stores no SQL for the indexes it
    // makes for PRIMARY KEY and UNIQUE, so an empty text hides just the Show item.
    if (Found) r << objectItems(true, N.sName, SQL, 0, true, !SQL.isEmpty(), QStringLiteral("Show SQL to create ") + N.sName);
    return r;
}

TMenuSpecs TriggerMenuSpecs(const TDBObjRec& N, bool Found, const QString& SQL)
{
    TMenuSpecs r;
    if (N.sName.isEmpty()) return r;
    r << objectMenuHead(N.sName, QStringLiteral("Create Trigger..."), 10);
    // Stricter than the index menu: without the trigger's SQL the menu ends after the title and
    // the create item.
    if (Found && !SQL.isEmpty())
        r << objectItems(false, N.sName, SQL, 0, true, true, QStringLiteral("Show SQL for \"") + N.sName + u'"');
    return r;
}

// A null View means that the view could not be read; the menu is then the title and the structure
// item. FieldsRead false drops just the column submenu.
TMenuSpecs ViewMenuSpecs(const TDBObjRec& N, const TViewLayout* View, bool FieldsRead)
{
    TMenuSpecs r;
    r << title(QStringLiteral("[ ") + N.sName + QStringLiteral(" ]"), 2);
    if (View) {
        const QString S = N.sDataBase.trimmed();
        // Works on a copy, so that the caller's layout stays as it was whatever sqlFrom does to
        // this one.
        TViewLayout v = *View;
        const QString qv = QualifiedName(S, v.vName);
        const QString C = KvdViewLayout::sqlFrom(v);
        const QString star = QStringLiteral("SELECT * FROM ") + qv;
        const bool safe = allSafe({v.vName, S});
        const TMenuHandler h = TMenuHandler::ViewCommand;
        // The code before "=" tells ViewCommand what to do with the statement. The drop text
        // matches what RemoveView expects, a complete statement that is run after a question. Open
        // View in Pop-Out carries the default mark that the title gave up.
        r << item(QStringLiteral("Edit View...        "), 0, 35, QStringLiteral("CHG=") + v.vName, h) << separator()
          << item(QStringLiteral("Show View Result-set"), 0, 86, QStringLiteral("ACT=") + star + u';', h)
          << item(QStringLiteral("Open View in Pop-Out"), 0, 78, QStringLiteral("POP=") + star + u';', h, true)
          << item(QStringLiteral("Show SELECT from View"), 0, 86, QStringLiteral("ACT=") + v.vSelect + u';', h)
          << item(QStringLiteral("Remove View (Drop)..."), 0, 50,
                  QStringLiteral("EXE=DROP VIEW IF EXISTS ") + qv + u';', h)
          << separator()
          << item(QStringLiteral("Show SELECT SQL"), 0, 31, QStringLiteral("SHW=") + star + QStringLiteral("|;"), h, false,
                  safe)
          // "||" first: every later "|" of the text stays as it stands
          << item(QStringLiteral("Show CREATE VIEW SQL"), 0, 31,
                  QStringLiteral("SHW=") + (C.contains(u'|') ? QStringLiteral("||") : QString()) + C, h, false,
                  markerFree(C));
        // Both tests are needed: the fields may have failed to load, or may have loaded with no
        // columns.
        if (FieldsRead && !v.vCols.isEmpty()) {
            TMenuSpec cols = item(QStringLiteral("Column Functions"), 0, 36, QString(), TMenuHandler::None);
            const int n = std::min(int(v.vCols.size()), MaxMenuColumns);
            for (int j = 0; j < n; ++j) {
                const QString& c = v.vCols[j];
                const QString qc = QuoteIdent(c);
                // value(j) gives an empty type instead of reading past the end when there are
                // fewer types than columns; the lookup by affinity then decides on the quote.
                const QString Q = valueQuote(KvdSQLTemplates::ColumnAffinity(v.vTypes.value(j)));
                // The view's and schema's names were checked once above, so the loop adds just the
                // column's own.
                const bool ok = safe && TemplateSafe(c);
                TMenuSpec col = item(c, j, 36, QString(), TMenuHandler::None);
                // As in the table menus, j is both the column's position and the tag of its items.
                // The ORDER BY text spreads over several lines and puts its mark after WHERE,
                // where the condition goes.
                col.Items << item(QStringLiteral("Show SQL to SELECT ") + c, j, 31,
                                  QStringLiteral("SHW=SELECT ") + qc + QStringLiteral(" FROM ") + qv + QStringLiteral(" WHERE |;"),
                                  h, false, ok)
                          << item(QStringLiteral("Show SELECT filtered on ") + c, j, 31,
                                  QStringLiteral("SHW=") + star + QStringLiteral(" WHERE ") + qc + QStringLiteral(" = ") + Q +
                                      u'|' + Q + u';',
                                  h, false, ok)
                          << item(QStringLiteral("Show SELECT ordered by \"") + c + u'"', j, 31,
                                  QStringLiteral("SHW=") + star + QStringLiteral("\r\n WHERE |\r\n ORDER BY ") + qc +
                                      QStringLiteral("\r\n;"),
                                  h, false, ok);
                cols.Items << col;
            }
            if (v.vCols.size() > MaxMenuColumns)
                cols.Items << item(QStringLiteral("Design / Edit...  (Some columns omitted here)"), 0, 35, QString(),
                                   TMenuHandler::TableAlter);
            r << cols;
        }
        r << separator();
    }
    // Added whether or not the view could be read, so the menu has at least one working entry.
    r << item(QStringLiteral("View Structure   [ Ctrl + T ]"), 0, 0, QString(), TMenuHandler::ViewAnalysis);
    return r;
}

TMenuSpecs DatabaseMenu(TSQLite3Database& DB, const TDBObjRec& N, const TMenuContext& C)
{
    const QString S = N.sDataBase.trimmed();
    // Main and temp take the file from the context; just an attached schema costs a query.
    return DatabaseMenuSpecs(N, C, isMain(S) || isTemp(S) ? C.DBFile : AttachedFile(DB, S));
}

TMenuSpecs IndexMenu(TSQLite3Database& DB, const TDBObjRec& N)
{
    QString v;
    // A nameless node skips the query. The lookup is a statement of its own because it fills v,
    // which the next line passes on.
    const bool found = !N.sName.isEmpty() && ObjectSQL(DB, N.sDataBase, QStringLiteral("index"), N.sName, v);
    return IndexMenuSpecs(N, found, v);
}

TMenuSpecs TriggerMenu(TSQLite3Database& DB, const TDBObjRec& N)
{
    QString v;
    const bool found = !N.sName.isEmpty() && ObjectSQL(DB, N.sDataBase, QStringLiteral("trigger"), N.sName, v);
    return TriggerMenuSpecs(N, found, v);
}

// Reads the node's stored CREATE VIEW text and parses it into View. When the lookup fails View is
// left alone, but when the parsing fails it has already been reset, so its content counts only
// after true.
bool ReadNodeView(TSQLite3Database& DB, const TDBObjRec& N, TViewLayout& View)
{
    QString v;
    // The second test catches a view that does not exist, for which ObjectSQL returns true with an
    // empty text.
    if (!ObjectSQL(DB, N.sDataBase, QStringLiteral("view"), N.sName, v) || v.trimmed().isEmpty()) return false;
    // Reset first so that nothing from an earlier view remains in fields the parser does not set.
    View = TViewLayout();
    if (!KvdViewLayout::readView(v, View)) return false;
    // The schema comes from the tree node and replaces what the parser may have set. ReplaceView
    // builds its DROP from it and would take an empty one as main.
    View.vSchema = N.sDataBase.trimmed();
    // Sets the flag but does not clear it, so a TEMP that the parser found in the text is kept.
    if (isTemp(View.vSchema)) View.isTemp = true;
    return true;
}

TMenuSpecs ViewMenu(TSQLite3Database& DB, const TDBObjRec& N)
{
    TViewLayout v;
    if (!ReadNodeView(DB, N, v)) return ViewMenuSpecs(N, nullptr, false);
    // A failure here is not fatal: the menu still appears, without its column functions.
    const bool fields = KvdViewLayout::readViewFields(&DB, v);
    return ViewMenuSpecs(N, &v, fields);
}

}  // namespace KvdMenuSpecs
