// The large-file import window end to end through a database window: the import command, the
// preview, the settings a user changes, the destinations and the failures.
#include "ImportWindows.h"

#include "../../windows/ui/DbWindowFixture.h"
#include "KProgress.h"

#include <QCheckBox>
#include <QFile>
#include <QRadioButton>
#include <sqlite3.h>
#include <unistd.h>

namespace {
QString WriteBytes(const QString& File, const QByteArray& Bytes)
{
    QFile f(File);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
    return File;
}

QByteArray ReadBytes(const QString& File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The import command (Tag 1) on File; Act runs on the window once the file is previewed.
void ImportLarge(DbWindow& x, const QString& File, std::function<void(TfrmKvdFileImp*)> Act)
{
    x.chosenFile = File;
    WhenLoaded<TfrmKvdFileImp>(std::move(Act));
    QTest::mouseClick(x.w->btnFileFullImport, Qt::LeftButton);
}
}  // namespace

TEST(FileImpWindow, PipeLineEndsPreviewAndImport)
{
    ToolHooksScope tools;
    DbWindow x("fileimp_pipe", "CREATE TABLE other(a);");
    const QString file = WriteBytes(x.folder + "/piped.txt", "h1,h2|1,2|3,4");
    QString encodingAfterNo;
    ImportLarge(x, file, [&](TfrmKvdFileImp* w) {
        EXPECT_EQ(w->Caption(), "File-Import for: [ " + file + " ]");
        EXPECT_EQ(w->edtTableName->text(), "piped");
        EXPECT_EQ(w->cbCfgEOLSep->currentText(), "013,010 < CR+LF >");
        EXPECT_EQ(w->cbCfgColSep->currentText(), "044 < Comma , > (CSV)");
        // the encoding question answered No leaves the previewed encoding
        Choose(w->cbEncoding, "Unicode");
        encodingAfterNo = w->cbEncoding->currentText();
        // the pipe typed into the line-end box
        ASSERT_TRUE(Reachable(w->cbCfgEOLSep));
        QTest::keyClick(w->cbCfgEOLSep->lineEdit(), '|');
        EXPECT_EQ(w->cbCfgEOLSep->currentText(), "124 < Pipe | >");
        SetChecked(w->cbCfgUseDataHeader, true);
        Click(w->btnRefreshConstraints);
        EXPECT_EQ(w->sgData->RowCount(), 5);
        EXPECT_EQ(w->sgData->Cells(1, 1), "h2");
        EXPECT_EQ(w->sgData->Cells(1, 4), "4");
        Click(w->btnAccept);
    });
    EXPECT_EQ(encodingAfterNo, "UTF-8");
    EXPECT_TRUE(x.questions().contains("File PreviewRe-load the file using Unicode?"));
    EXPECT_EQ(x.status(), "Success: Imported Table \"piped\".");
    EXPECT_EQ(x.read("SELECT * FROM piped"), "1,2\r\n3,4\r\n");
    EXPECT_EQ(x.read("SELECT group_concat(name || ' ' || type) FROM pragma_table_info('piped')"),
              "\"h1 INTEGER,h2 INTEGER\"\r\n");
}

// The preview reads 65,535 bytes whole; a longer file is cut after its last line end outside
// quotes, so a quoted two-line field across byte 65,536 stays whole.
TEST(FileImpWindow, PreviewCutKeepsAQuotedFieldWhole)
{
    ToolHooksScope tools;
    DbWindow x("fileimp_preview", "CREATE TABLE other(a);");
    QByteArray exact = "a,b\r\n";
    while (exact.size() < 65535) exact += "1,x\r\n";
    exact.truncate(65535);
    const QString whole = WriteBytes(x.folder + "/whole.csv", exact);
    ImportLarge(x, whole, [&](TfrmKvdFileImp* w) {
        EXPECT_EQ(w->fPreviewData.size(), 65535);
        Click(w->btnCancel);
    });
    EXPECT_EQ(x.status(), "Error Importing data - User aborted Importing");

    QByteArray b = "id,note\r\n";
    int n = 0;
    while (b.size() < 65520) b += QByteArray::number(++n) + ",plain\r\n";
    b += QByteArray::number(++n) + ",\"first line" + QByteArray(40, 'x') + "\r\nsecond line\"\r\n";
    for (int k = 0; k < 10; ++k) b += QByteArray::number(++n) + ",tail\r\n";
    ASSERT_GT(b.size(), 65536);
    const QString split = WriteBytes(x.folder + "/split.csv", b);
    ImportLarge(x, split, [&](TfrmKvdFileImp* w) {
        EXPECT_EQ(w->fPreviewData.size(), 65536);
        EXPECT_EQ(w->lblError->text(), "");
        SetChecked(w->cbCfgUseDataHeader, true);
        SetChecked(w->cbCfgKeepWhitespace, true);
        Click(w->btnAccept);
    });
    EXPECT_EQ(x.status(), "Success: Imported Table \"split\".");
    EXPECT_EQ(x.count("split"), QString::number(n));
    EXPECT_EQ(x.read(QString("SELECT note FROM split WHERE id = %1").arg(n - 10)),
              "\"first line" + QString(40, 'x') + "\r\nsecond line\"\r\n");
}

// A CSV destination: the source itself, a link to it or another spelling get the note; a hard
// link is a file of its own; the open database and its sidecars are refused. Nothing changes.
TEST(FileImpWindow, CSVDestinationsThatAreNotFree)
{
    ToolHooksScope tools;
    DbWindow x("fileimp_dest", "CREATE TABLE other(a);");
    const QByteArray source = "a,b\r\n1,2\r\n3,4\r\n";
    const QString file = WriteBytes(x.folder + "/src.csv", source);
    ASSERT_EQ(symlink(file.toLocal8Bit().constData(), (x.folder + "/link.csv").toLocal8Bit().constData()), 0);
    ASSERT_EQ(link(file.toLocal8Bit().constData(), (x.folder + "/hard.csv").toLocal8Bit().constData()), 0);
    const QByteArray dbBefore = x.bytes();
    const QString quantum = "Please Note:|Importing a file into itself is an area of Quantum physics that is not covered "
                            "by this application...";
    const QString held = "Please Note:|The target file belongs to an open database";
    struct Case {
        QString dest;
        QString note;
    };
    const QList<Case> cases{{file, quantum},
                            {x.folder + "/link.csv", quantum},
                            {x.folder + "/./src.csv", quantum},
                            {x.file, held},
                            {x.file + "-wal", held},
                            {x.folder + "/hard.csv", QString()}};
    for (const Case& c : cases) {
        QStringList notes;
        QString chosen = c.dest;
        x.respond = [&](const MessgPrompt& p) {
            if (p.routine == "BrowseForFile" && p.save) return MessgAnswer::Accept(chosen);
            if (p.header != "Please Note:") return MessgAnswer();
            notes << p.header + "|" + p.message;
            return MessgAnswer::Ok();
        };
        ImportLarge(x, file, [&](TfrmKvdFileImp* w) {
            Click(w->rbImportToCSV);
            Click(w->btnAccept);
            if (w->isVisible()) Click(w->btnCancel);
        });
        x.respond = nullptr;
        EXPECT_EQ(notes, c.note.isEmpty() ? QStringList() : QStringList{c.note}) << c.dest.toStdString();
        EXPECT_EQ(ReadBytes(file), source) << c.dest.toStdString();
    }
    EXPECT_EQ(x.bytes(), dbBefore);
    EXPECT_EQ(ReadBytes(x.folder + "/hard.csv"), "A1,B1\r\na,b\r\n1,2\r\n3,4\r\n");
    EXPECT_FALSE(QFileInfo::exists(x.file + "-wal"));
}

// Cancel in the progress window and an open transaction of the user: the import fails with
// its message, and leaves neither a table nor a changed transaction.
TEST(FileImpWindow, CancelAndTheUsersTransaction)
{
    ToolHooksScope tools;
    DbWindow x("fileimp_fail", "CREATE TABLE other(a);");
    QByteArray big = "a,b\r\n";
    while (big.size() < 3 * 1048576) big += "12345,some text value\r\n";
    const QString file = WriteBytes(x.folder + "/big.csv", big);
    QStringList errors, warned;
    x.respond = [&](const MessgPrompt& p) {
        if (p.routine != "ShowWarning") return MessgAnswer();
        warned << p.message;
        MessgAnswer a;
        a.result = p.buttons.value(0).result;
        return a;
    };
    ImportLarge(x, file, [&](TfrmKvdFileImp* w) {
        QTimer::singleShot(0, [] {
            if (TKProgress* p = VisibleWindow<TKProgress>()) QTest::mouseClick(p->btnCancel, Qt::LeftButton);
        });
        Click(w->btnAccept);
        errors << w->LastError;
        Click(w->btnCancel);
    });
    EXPECT_EQ(errors, QStringList{"User Aborted Import"});
    EXPECT_EQ(x.read("SELECT count(*) FROM sqlite_master WHERE name = 'big'"), "0\r\n");

    x.lastAnswer = MessgAnswer::Yes();
    x.run("BEGIN;");
    x.lastAnswer = MessgAnswer::No();
    ASSERT_FALSE(sqlite3_get_autocommit(x.w->Connection()->Handle()));
    errors.clear();
    ImportLarge(x, file, [&](TfrmKvdFileImp* w) {
        Click(w->btnAccept);
        errors << w->LastError;
        Click(w->btnCancel);
    });
    EXPECT_EQ(errors, QStringList{"Error Importing Data: DB Error: cannot start a transaction within a transaction"});
    EXPECT_FALSE(sqlite3_get_autocommit(x.w->Connection()->Handle()));
    EXPECT_EQ(warned, QStringList({"User Aborted Import", errors.value(0)}));
}
