// Real data: every Chinook table, written by the sqlite3 shell as CSV, comes back through the
// import command row for row, each cell with its value and storage class.
#include "ImportWindows.h"

#include "../../windows/ui/DbWindowFixture.h"

#include <QCheckBox>
#include <QProcess>

namespace {
const QStringList Tables{"Album", "Artist", "Customer", "Employee", "Genre", "Invoice",
                         "InvoiceLine", "MediaType", "Playlist", "PlaylistTrack", "Track"};

QString ShellCSV(const QString& Db, const QString& Table, const QString& File, const QString& Mode = "-csv")
{
    QProcess p;
    p.setStandardOutputFile(File);
    p.start("sqlite3", {Mode, "-header", Db, "SELECT * FROM " + Table});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return File;
}

// Each cell as storage class and value (NULL read as ''), in rowid order.
QString Cells(TSQLite3Database& Db, const QString& Schema, const QString& Table, const QStringList& Cols)
{
    QStringList e;
    for (const QString& c : Cols) e << QString("typeof(coalesce(\"%1\", '')) || ':' || coalesce(\"%1\", '')").arg(c);
    return CSV(Db, "SELECT " + e.join(", ") + " FROM " + Schema + ".\"" + Table + "\" ORDER BY rowid");
}

// The differing rows of every table between the original and the imported copies, in pairs.
QStringList Differences(const QString& Original, const QString& Copy, QStringList* Counts)
{
    TSQLite3Database db;
    EXPECT_TRUE(db.Open(Copy, 0, false, false, false));
    RawExec(db, QString("ATTACH '%1' AS o;").arg(Original).toUtf8().constData());
    QStringList diffs;
    for (const QString& t : Tables) {
        const QStringList cols = CSV(db, "SELECT name FROM pragma_table_info('" + t + "', 'o')").split("\r\n", Qt::SkipEmptyParts);
        const QStringList a = Cells(db, "o", t, cols).split("\r\n"), b = Cells(db, "main", t.toLower(), cols).split("\r\n");
        if (Counts) *Counts << CSV(db, "SELECT count(*) FROM main.\"" + t.toLower() + "\"").trimmed();
        for (int i = 0; i < std::max(a.size(), b.size()); ++i)
            if (a.value(i) != b.value(i)) diffs << a.value(i) << b.value(i);
    }
    return diffs;
}

// The large-file import of each table's CSV through the command, header row on, types proposed.
void ImportLargeFiles(const QString& Original, DbWindow& X, bool KeepWhiteSpace)
{
    for (const QString& t : Tables) {
        X.chosenFile = ShellCSV(Original, t, X.folder + "/" + t + ".csv");
        WhenLoaded<TfrmKvdFileImp>([KeepWhiteSpace](TfrmKvdFileImp* w) {
            SetChecked(w->cbCfgUseDataHeader, true);
            SetChecked(w->cbCfgKeepWhitespace, KeepWhiteSpace);
            Click(w->btnRefreshConstraints);
            Click(w->btnAccept);
        });
        QTest::mouseClick(X.w->btnFileFullImport, Qt::LeftButton);
        ASSERT_EQ(X.status(), "Success: Imported Table \"" + t.toLower() + "\".");
    }
}

// The differing rows hold only the 8 values 'Edinburgh ', trimmed.
void ExpectOnlyTrimmedBlanks(const QStringList& Diffs)
{
    int trimmed = 0;
    for (int i = 0; i + 1 < Diffs.size(); i += 2) {
        // the result CSV quotes a value with an outer blank
        trimmed += Diffs[i].count("\"text:Edinburgh \"");
        EXPECT_EQ(QString(Diffs[i]).replace("\"text:Edinburgh \"", "text:Edinburgh"), Diffs[i + 1]);
    }
    EXPECT_EQ(trimmed, 8) << Diffs.join("\n").toStdString();
}
}  // namespace

TEST(ImportChinook, EveryTableComesBackThroughTheLargeFileImport)
{
    ToolHooksScope tools;
    const QString original = ChinookCopy("chinook_source");
    ASSERT_FALSE(original.isEmpty());
    DbWindow x("chinook_large", "CREATE TABLE seed(a);");
    ImportLargeFiles(original, x, true);
    QStringList counts;
    EXPECT_EQ(Differences(original, x.file, &counts), QStringList());
    EXPECT_EQ(counts, QStringList({"347", "275", "59", "8", "25", "412", "2240", "5", "18", "8715", "3503"}));
}

// Without Preserve White-space, and through the sheet import, only the blanks around values go.
TEST(ImportChinook, TrimmedCopiesDifferOnlyInOuterBlanks)
{
    ToolHooksScope tools;
    const QString original = ChinookCopy("chinook_source2");
    ASSERT_FALSE(original.isEmpty());
    {
        DbWindow large("chinook_trim", "CREATE TABLE seed(a);");
        ImportLargeFiles(original, large, false);
        ExpectOnlyTrimmedBlanks(Differences(original, large.file, nullptr));
    }
    DbWindow sheet("chinook_sheet", "CREATE TABLE seed(a);");
    for (const QString& t : Tables) {
        sheet.chosenFile = ShellCSV(original, t, sheet.folder + "/" + t + ".csv");
        WhenLoaded<TfrmKvdCSVImp>([](TfrmKvdCSVImp* w) {
            EXPECT_TRUE(w->btnAccept->isEnabled()) << w->lblError->text().toStdString();
            Click(w->btnAccept);
            if (w->isVisible()) {
                ADD_FAILURE() << w->fLastError.toStdString();
                Click(w->btnCancel);
            }
        });
        QTest::mouseClick(sheet.w->btnCSVFullImport, Qt::LeftButton);
        ASSERT_EQ(sheet.status(), "Success: Imported Table \"" + t.toLower() + "\".");
    }
    ExpectOnlyTrimmedBlanks(Differences(original, sheet.file, nullptr));
}

// Tab-separated as the shell writes it (no quoting): the track names that begin with a double
// quote keep it, as every other name comes back whole.
TEST(ImportChinook, TabSeparatedTracksKeepTheirQuotes)
{
    ToolHooksScope tools;
    const QString original = ChinookCopy("chinook_tabs_source");
    ASSERT_FALSE(original.isEmpty());
    DbWindow x("chinook_tabs", "CREATE TABLE seed(a);");
    x.chosenFile = ShellCSV(original, "Track", x.folder + "/Track.txt", "-tabs");
    bool quotesOff = false;
    WhenLoaded<TfrmKvdFileImp>([&](TfrmKvdFileImp* w) {
        quotesOff = !w->cbCfgUseQuotes->isChecked();
        SetChecked(w->cbCfgUseDataHeader, true);
        SetChecked(w->cbCfgKeepWhitespace, true);
        Click(w->btnRefreshConstraints);
        Click(w->btnAccept);
    });
    QTest::mouseClick(x.w->btnFileFullImport, Qt::LeftButton);
    ASSERT_EQ(x.status(), "Success: Imported Table \"track\".");
    EXPECT_TRUE(quotesOff);
    for (const MessgPrompt& p : x.prompts) EXPECT_NE(p.header, "Quoted Values");   // one kind of quotes only
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(x.file, 0, false, false, false));
    RawExec(db, QString("ATTACH '%1' AS o;").arg(original).toUtf8().constData());
    EXPECT_EQ(CSV(db, "SELECT count(*), sum(a.Name IS b.Name), sum(b.Name LIKE '\"%') FROM o.Track a "
                      "JOIN main.track b ON b.TrackId = a.TrackId"),
              "3503,3503,3\r\n");
}
