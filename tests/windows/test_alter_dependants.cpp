// Altering Chinook's Track: what names the table is checked before the rebuild runs, the fix
// makes the rebuild pass, and dependants the change leaves alone keep their stored text.
#include "KvdRebuildRun.h"
#include "KvdTableOps.h"
#include "KvdTableRuns.h"
#include "KvdTblDesignLayout.h"
#include "StdSQLite3.h"

#include <gtest/gtest.h>
#include <QFile>
#include <sqlite3.h>

#include "RebuildChecks.h"
#include "SQLiteTestUtil.h"

using namespace KvdTblDesignLayout;
using RebuildChecks::Values;

namespace {

// gtest's ASSERT macros need a void function, so a failed open is only recorded here and the
// object is returned all the same.
std::unique_ptr<TSQLite3Database> Chinook(const QString& folder)
{
    auto db = std::make_unique<TSQLite3Database>();
    EXPECT_TRUE(db->Open(ChinookCopy(folder), 0, false, true, false)) << db->LastError().toStdString();
    return db;
}

TTableLayout Read(TSQLite3Database& db, const QString& table)
{
    TTableLayout L;
    QString status;
    EXPECT_TRUE(KvdTableOps::ReadColumnLayout(db, "main", table, L, status)) << status.toStdString();
    return L;
}

// The comparison is case-sensitive. -1 means not found, so a caller checks the result before using
// it as an index.
int ColumnOf(const TTableLayout& L, const QString& name)
{
    for (int i = 0; i < L.Cols.size(); ++i)
        if (L.Cols[i].fName == name) return i;
    return -1;
}

QStringList Texts(const QList<TDependantIssue>& l)
{
    QStringList r;
    for (const TDependantIssue& d : l) r << d.Text;
    return r;
}

// An unreadable file gives an empty array. The tests compare two of these to show that a refused
// change left the file byte for byte as it was.
QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Ask agrees to each question, so a run goes through without a user; the other ports keep their
// defaults.
TRebuildRunPorts Yes()
{
    TRebuildRunPorts p;
    p.Ask = [](const QString&, const QString&, int) { return true; };
    return p;
}

} // namespace

// SQLite's own schema check does not look at an UPDATE's SET target.
const char* const kSetsComposer = "CREATE TABLE lg(x); CREATE TRIGGER tg AFTER INSERT ON lg BEGIN "
                                  "UPDATE Track SET Composer = 'q' WHERE TrackId = new.x; END;";

// Each case goes through the same steps: change one column in the layout, compare the predicted
// warnings, apply the fix, then run the rebuild and see whether it is accepted. Cases with
// accepted false show what the fix cannot mend, and there the file must not change.
TEST(AlterDependants, TheWarningNamesWhatTheAlterBreaksAndTheFixMendsIt)
{
    // warning is the complete list in its expected order, not a selection. refusal only has to
    // occur somewhere in the status, and is looked at only when accepted is false.
    struct Case {
        const char* name;
        const char* table;
        const char* setup;
        const char* column;  // renamed to "Renamed", or removed when rename is false
        bool rename;
        QStringList warning;
        bool accepted;       // after the fix
        const char* refusal;
    };
    const Case cases[] = {
        {"an indexed column removed", "Track", "CREATE INDEX IX_TrackComposer ON Track (Composer);", "Composer", false,
         {"Index IX_TrackComposer: no column Composer"}, true, ""},
        {"the key named only by CONSTRAINT PK_InvoiceLine", "InvoiceLine", "", "InvoiceLineId", true,
         {"Primary Key PK_InvoiceLine: renamed InvoiceLineId (now Renamed)"}, true, ""},
        {"a column the foreign key names", "Track", "", "AlbumId", true,
         {"Index IFK_TrackAlbumId: renamed AlbumId (now Renamed)", "Foreign Key 2: renamed AlbumId (now Renamed)"},
         true, ""},
        {"a column a view uses", "Track", "CREATE VIEW TrackNames AS SELECT Name FROM Track;", "Name", true,
         {"View TrackNames: no such column: Name"}, false, "view TrackNames breaks"},
        {"a column another table's trigger sets, renamed", "Track", kSetsComposer, "Composer", true,
         {"Trigger tg: renamed Composer (now Renamed)"}, true, ""},
        {"a column another table's trigger sets, removed", "Track", kSetsComposer, "Composer", false,
         {"Trigger tg: no column Composer"}, false, "Trigger tg names the removed column Composer"},
        {"a key other tables name", "Track", "", "TrackId", true,
         {"Primary Key PK_Track: renamed TrackId (now Renamed)", "Foreign Key of InvoiceLine: names Track(TrackId)",
          "Foreign Key of PlaylistTrack: names Track(TrackId)"},
         false, "foreign key mismatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = Chinook(QString("alterdeps-") + c.table + c.column);
        if (*c.setup) RawExec(*db, c.setup);
        TTableLayout L = Read(*db, c.table);
        // The column names as loaded, taken before the layout is edited. A removed column leaves
        // no trace in L, so this list is what shows that it was there.
        QStringList read;
        for (const TFieldLayout& f : L.Cols) read << f.OldName;
        // Counted before the removal below, so AlterTable gets the number of columns the stored
        // table has, not the number it will have.
        const int n = int(L.Cols.size());
        const int k = ColumnOf(L, c.column);
        ASSERT_GE(k, 0);
        // Only fName changes; OldName still holds the stored name and so links the renamed column
        // to its data.
        if (c.rename) L.Cols[k].fName = "Renamed";
        else L.Cols.removeAt(k);

        // Issues from the layout come first, those found in the database after them; the expected
        // lists depend on that order.
        const QList<TDependantIssue> before = layoutDependants(L, read) + schemaDependants(*db, L, read);
        EXPECT_EQ(Texts(before), c.warning);
        // The check must leave the connection as it was: a nonzero autocommit means no transaction
        // is open, and legacy_alter_table must be off.
        EXPECT_TRUE(sqlite3_get_autocommit(db->Handle()));
        EXPECT_EQ(Values(db->Handle(), "PRAGMA legacy_alter_table"), QStringList{"0"});

        // the fix: renames written, indexes and constraints of removed columns dropped
        KvdTableLayout::convTableDependants(L);
        dropRemovedDependants(L, read);
        // Only the layout's own issues are asked for again. A view or another table's foreign key
        // is outside the layout, so the cases that depend on one are still refused below.
        EXPECT_TRUE(layoutDependants(L, read).isEmpty());

        const QString count = QString("SELECT count(*) FROM ") + c.table;
        const QString rows = Values(db->Handle(), count).join(",");
        // Read after the setup and before the run, so that a difference could only come from the
        // rebuild.
        const QByteArray file = Bytes(db->FileName());
        const TRebuildRunResult r = KvdRebuildRun::AlterTable(*db, "main", c.table, n, L, Yes());
        EXPECT_EQ(r.Changed, c.accepted) << r.Status.toStdString();
        // The row count must hold whether the change was accepted or refused.
        EXPECT_EQ(Values(db->Handle(), count).join(","), rows);
        EXPECT_EQ(Values(db->Handle(), "PRAGMA integrity_check"), QStringList{"ok"});
        EXPECT_TRUE(Values(db->Handle(), "PRAGMA foreign_key_check").isEmpty());
        if (!c.accepted) {
            EXPECT_TRUE(r.Status.contains(c.refusal)) << r.Status.toStdString();
            EXPECT_EQ(Bytes(db->FileName()), file);
        }
    }
}

TEST(AlterDependants, UntouchedDependantsKeepTheirStoredTextAndARenameChangesOnlyItsName)
{
    auto db = Chinook("alterdeps-stored");
    // The uneven spaces, line breaks and comments are deliberate: if a rebuild wrote these
    // statements anew instead of keeping their text, the comparisons below would differ.
    RawExec(*db, "CREATE TABLE TrackLog(TrackId INTEGER, Note TEXT);"
                 "CREATE TRIGGER TrackNoted AFTER UPDATE OF Composer ON Track\n"
                 "-- first note\n"
                 "BEGIN\n"
                 "  INSERT INTO TrackLog VALUES (new.TrackId, new.Composer); /* second note */\n"
                 "  UPDATE TrackLog SET Note = 'x'   WHERE TrackId = old.TrackId;\n"
                 "END;"
                 "CREATE VIEW TrackComposers AS /* one */ SELECT TrackId, Composer -- two\n FROM Track;"
                 "CREATE INDEX IX_Spaced ON Track (  Milliseconds  DESC ) /* kept */;");
    const auto stored = [&](const char* name) {
        return Values(db->Handle(), QString("SELECT sql FROM sqlite_master WHERE name = '%1'").arg(name)).join("");
    };
    // Captured once before the first change, while later calls of stored read the schema again.
    const QString trigger = stored("TrackNoted"), view = stored("TrackComposers"), index = stored("IX_Spaced");

    TTableLayout L = Read(*db, "Track");
    // Neither the new column Extra nor UnitPrice, renamed next, is named by the trigger, the view
    // or the index, so the three texts must come through both runs unchanged.
    TRebuildRunResult r = KvdRebuildRun::AddColumn(*db, "main", "Track", L, "Bytes", "Extra", "TEXT", "", "", Yes());
    ASSERT_TRUE(r.Changed) << r.Status.toStdString();
    // The layout describes the table as it was when read, so it is read again after each change
    // and before the next one.
    L = Read(*db, "Track");
    KvdTableOps::TColumnRun c =
        KvdTableOps::RenameColumn(*db, "main", "Track", L, "UnitPrice", "Price", {}, Yes());
    ASSERT_TRUE(c.Changed) << c.Status.toStdString();
    EXPECT_EQ(stored("TrackNoted"), trigger);
    EXPECT_EQ(stored("TrackComposers"), view);
    EXPECT_EQ(stored("IX_Spaced"), index);

    // renaming the column the trigger uses changes that name and nothing else
    L = Read(*db, "Track");
    c = KvdTableOps::RenameColumn(*db, "main", "Track", L, "Composer", "Writer", {}, Yes());
    EXPECT_FALSE(c.Changed);  // the view still names Composer: refused, the file as it was
    EXPECT_TRUE(c.Status.contains("view TrackComposers breaks")) << c.Status.toStdString();
    // With the view gone, nothing that names Composer stands in the way, and the same rename must
    // now pass.
    RawExec(*db, "DROP VIEW TrackComposers;");
    L = Read(*db, "Track");
    c = KvdTableOps::RenameColumn(*db, "main", "Track", L, "Composer", "Writer", {}, Yes());
    ASSERT_TRUE(c.Changed) << c.Status.toStdString();
    // The expected text is the original with the two uses of the column replaced: UPDATE OF
    // Composer and new.Composer. Comments, spacing and the statement on TrackLog must match
    // exactly.
    QString want = trigger;
    want.replace("UPDATE OF Composer", "UPDATE OF Writer").replace("new.Composer", "new.Writer");
    EXPECT_EQ(stored("TrackNoted"), want);
    EXPECT_EQ(Values(db->Handle(), "PRAGMA integrity_check"), QStringList{"ok"});
}

TEST(AlterDependants, ACreationThatReplacesATableSaysSo)
{
    auto db = Chinook("alterdeps-replace");
    const QString script = "DROP TABLE IF EXISTS \"InvoiceLine\";\r\nCREATE TABLE \"InvoiceLine\" (\r\n  \"ID\" INTEGER PRIMARY KEY\r\n);\r\n";
    TDropLoss loss;
    // Asked before the script runs, while the old table still exists and its rows and indexes can
    // be counted.
    ASSERT_TRUE(droppedTable(*db, creationStatements(script), loss));
    EXPECT_EQ(loss.Table, "InvoiceLine");
    EXPECT_EQ(loss.Rows, 2240);
    EXPECT_EQ(loss.Indexes, QStringList({"IFK_InvoiceLineInvoiceId", "IFK_InvoiceLineTrackId"}));
    const TTableRunResult r = KvdTableRuns::CreateTableFromScript(*db, script, "InvoiceLine", {});
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(r.Status, "Success Creating Table. The former table \"InvoiceLine\" was dropped and replaced.");
    // Zero rows, after 2240 before, shows that the table really was replaced and not left in
    // place.
    EXPECT_EQ(Values(db->Handle(), "SELECT count(*) FROM InvoiceLine"), QStringList{"0"});
}
