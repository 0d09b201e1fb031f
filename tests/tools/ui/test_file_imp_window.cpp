// The large-file import window end to end through a database window: the import command, the
// preview, the settings a user changes, the destinations and the failures.
#include "ImportWindows.h"

#include "../../windows/ui/DbWindowFixture.h"
#include "KProgress.h"

#include <QCheckBox>
#include <QFile>
#include <QRadioButton>
#include <QStringEncoder>
#include <QTextEdit>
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

// Accept; a window that stays (Accept refused, or the import failed) fails the test and is
// cancelled.
template <class W>
void AcceptOrFail(W* w)
{
    if (w->btnAccept->isEnabled()) Click(w->btnAccept);
    if (!w->isVisible()) return;
    ADD_FAILURE() << "the window stayed: " << w->lblError->text().toStdString();
    Click(w->btnCancel);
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

// The encoding box from one file to the next. 8-bit text chosen as UTF-16 by hand is said; a
// byte-order mark sets the box; a wide encoding kept from the last file gives way to UTF-8 for a
// file without a mark or a NUL byte (text that is no UTF-8 then asks for its encoding); a
// UTF-16 file without a mark reads as chosen; an 8-bit box stays for the next file.
TEST(FileImpWindow, TheEncodingBoxFromFileToFile)
{
    ToolHooksScope tools;
    DbWindow x("fileimp_bom", nullptr);
    QStringEncoder le(QStringEncoder::Utf16LE);
    const QString people = QString::fromUtf8("Id,Name\r\n1,Ren\xC3\xA9\r\n");
    const QString plain = WriteBytes(x.folder + "/plain.csv", "h1,h2\r\n1,2\r\n");
    const QString marked = WriteBytes(x.folder + "/people16.csv", "\xFF\xFE" + QByteArray(le.encode(people)));
    const QString genres = WriteBytes(x.folder + "/genres.csv", "GenreId,Name\r\n1,Rock\r\n2,Jazz\r\n");
    const QString latin = WriteBytes(x.folder + "/latin.csv", "a,b\r\n\xE9t\xE9,2\r\n");
    const QString bare = WriteBytes(x.folder + "/bare16.csv", le.encode(people));
    QByteArray big = "id,name\r\n";
    for (int i = 1; big.size() < 70000; ++i) big += QByteArray::number(i) + ",plain\r\n";
    const QString ansi = WriteBytes(x.folder + "/ansi.csv", big + "0,caf\xE9\r\n");
    x.lastAnswer = MessgAnswer::Yes();   // every re-load question
    ImportLarge(x, plain, [&](TfrmKvdFileImp* w) {
        Choose(w->cbEncoding, "Unicode");
        EXPECT_EQ(w->lblError->text(), "The text does not read as Unicode - choose the file's encoding");
        EXPECT_FALSE(w->btnAccept->isEnabled());
        // the mark
        x.chosenFile = marked;
        Click(w->btnNewFile);
        EXPECT_EQ(w->cbEncoding->currentText(), "Unicode");
        EXPECT_EQ(w->sgData->Cells(1, 4), QString::fromUtf8("Ren\xC3\xA9"));
        // UTF-8 without a mark after it: as UTF-8, or asked for when it is none
        x.chosenFile = latin;
        Click(w->btnNewFile);
        EXPECT_EQ(w->cbEncoding->currentText(), "UTF-8");
        EXPECT_EQ(w->lblError->text(), "Invalid code-point data for UTF-8 - choose the file's encoding");
        Choose(w->cbEncoding, "Unicode");
        x.chosenFile = genres;
        Click(w->btnNewFile);
        EXPECT_EQ(w->cbEncoding->currentText(), "UTF-8");
        SetChecked(w->cbCfgUseDataHeader, false);
        EXPECT_EQ(w->lblError->text(), "");
        AcceptOrFail(w);
    });
    EXPECT_EQ(x.status(), "Success: Imported Table \"plain\".");
    EXPECT_EQ(x.read("SELECT typeof(A1), A1, B1 FROM plain ORDER BY rowid"),
              "text,GenreId,Name\r\ntext,1,Rock\r\ntext,2,Jazz\r\n");
    // UTF-16 without a mark: proposed under the UTF-8 box, but a box the user chooses stays;
    // then kept for the next such file
    for (const bool byHand : {true, false}) {
        ImportLarge(x, bare, [&](TfrmKvdFileImp* w) {
            EXPECT_EQ(w->cbEncoding->currentText(), "Unicode");
            if (byHand) {
                Choose(w->cbEncoding, "UTF-8");
                EXPECT_EQ(w->cbEncoding->currentText(), "UTF-8");
                EXPECT_EQ(w->lblError->text(), "Invalid code-point data for UTF-8 - choose the file's encoding");
                Choose(w->cbEncoding, "Unicode");
            }
            EXPECT_EQ(w->cbEncoding->currentText(), "Unicode");
            SetChecked(w->cbCfgUseDataHeader, true);
            Click(w->btnRefreshConstraints);
            if (!byHand) TypeInto(w->edtTableName, "bare16b");
            AcceptOrFail(w);
        });
        const QString table = byHand ? "bare16" : "bare16b";
        EXPECT_EQ(x.status(), "Success: Imported Table \"" + table + "\".");
        EXPECT_EQ(x.read("SELECT typeof(Id), Id, Name FROM " + table), QString::fromUtf8("integer,1,Ren\xC3\xA9\r\n"));
    }
    // an 8-bit box stays: a byte past the preview reads as it says
    ImportLarge(x, ansi, [&](TfrmKvdFileImp* w) {
        Choose(w->cbEncoding, "ANSI");
        x.chosenFile = ansi;
        Click(w->btnNewFile);
        EXPECT_EQ(w->cbEncoding->currentText(), "ANSI");
        SetChecked(w->cbCfgUseDataHeader, true);
        AcceptOrFail(w);
    });
    EXPECT_EQ(x.status(), "Success: Imported Table \"ansi\".");
    EXPECT_EQ(x.read("SELECT name FROM ansi WHERE id = 0"), QString::fromUtf8("caf\xC3\xA9\r\n"));
}

// "Preserve Quoted Text" of tab-separated text as the whole file decides it, the user's tick
// last; a one-line UTF-16 file with a mark and no line end reads as its one row.
TEST(FileImpWindow, TabQuotesOfTheWholeFileAndOneMarkedLine)
{
    ToolHooksScope tools;
    DbWindow x("fileimp_tabquotes", nullptr);
    QByteArray rows = "id\tname\n";
    for (int i = 1; i <= 3999; ++i) rows += QByteArray::number(i) + "\tperson " + QByteArray::number(i) + "\n";
    ASSERT_GT(rows.size(), 65536);
    const QString kept = WriteBytes(x.folder + "/kept.tsv", rows + "4000\t\"40\"\n4001\t\"Eine Kleine\" Serenade\n");
    const QString read = WriteBytes(x.folder + "/read.tsv", rows + "4000\t\"Smith, \"\"Bob\"\"\"\n");
    QStringEncoder le(QStringEncoder::Utf16LE);
    const QString line = WriteBytes(x.folder + "/line16.csv", "\xFF\xFE" + QByteArray(le.encode(QString("id,name"))));
    const auto import = [&](const QString& File, const QString& Table, bool WantQuotes, bool Tick) {
        ImportLarge(x, File, [&](TfrmKvdFileImp* w) {
            EXPECT_EQ(w->cbCfgColSep->currentText(), "009 < Tab > (Spreadsheet)");
            EXPECT_EQ(w->cbCfgUseQuotes->isChecked(), WantQuotes);
            SetChecked(w->cbCfgUseQuotes, Tick);
            SetChecked(w->cbCfgUseDataHeader, true);
            Click(w->btnRefreshConstraints);
            TypeInto(w->edtTableName, Table);
            AcceptOrFail(w);
        });
    };
    import(kept, "kept", false, false);
    EXPECT_EQ(x.read("SELECT count(*), group_concat(name, '|') FROM kept WHERE id >= 4000"),
              "2,\"\"\"40\"\"|\"\"Eine Kleine\"\" Serenade\"\r\n");
    import(read, "read", true, true);
    EXPECT_EQ(x.read("SELECT name FROM read WHERE id = 4000"), "\"Smith, \"\"Bob\"\"\"\r\n");
    import(kept, "ticked", false, true);
    EXPECT_EQ(x.read("SELECT name FROM ticked WHERE id = 4000"), "40\r\n");

    ImportLarge(x, line, [&](TfrmKvdFileImp* w) {
        EXPECT_EQ(w->cbEncoding->currentText(), "Unicode");
        EXPECT_EQ(w->lblError->text(), "");
        SetChecked(w->cbCfgUseDataHeader, false);
        EXPECT_EQ(w->sgData->RowList(3), QStringList({"id", "name"}));
        AcceptOrFail(w);
    });
    EXPECT_EQ(x.read("SELECT * FROM line16"), "id,name\r\n");
}

// Tab-separated text whose quotes disagree, through both windows by the import command: the lines
// are named before anything is stored. The large-file window's notice comes with the preview and
// "Preserve Quoted Text" off, and the tick reads the quotes; the sheet import asks before its
// window shows, and Yes reads them.
TEST(FileImpWindow, TabQuotesThatDisagreeAreSaidBeforeTheImport)
{
    ToolHooksScope tools;
    DbWindow x("fileimp_mixed", nullptr);
    const QString file =
        WriteBytes(x.folder + "/mixed.tsv", "Id\tName\tNote\n1\t\"a\tb\"\tx\n2\t\"Eine\" Kleine\ty\n3\tend\tz");
    const QString lines =
        "The quoted value on line 2 holds a TAB or a line break,\nbut the one on line 3 goes on after its closing quote.";
    const QString quoted = "1,a\tb,x\r\n2,Eine Kleine,y\r\n3,end,z\r\n";
    ImportLarge(x, file, [&](TfrmKvdFileImp* w) {
        ASSERT_EQ(x.prompts.size(), 2);   // the file dialog, the notice
        const MessgPrompt& notice = x.prompts.last();
        EXPECT_FALSE(notice.modal);
        EXPECT_EQ(notice.header, "Quoted Values");
        EXPECT_EQ(notice.message, lines + "\n\n\"Preserve Quoted Text\" is off, so the value on line 2 is split.\n"
                                          "Tick it to read the quotes, or go on as shown.");
        // it shows beside the window, each of its lines within the message box's width
        TKMessg* shown = nullptr;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* m = dynamic_cast<TKMessg*>(t); m && m->isVisible()) shown = m;
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->redtMessg->toPlainText(), notice.message);
        const QFontMetrics fm(shown->redtMessg->font());
        for (const QString& line : notice.message.split('\n'))
            EXPECT_LT(fm.horizontalAdvance(line), shown->redtMessg->viewport()->width() - 8) << line.toStdString();
        EXPECT_EQ(x.read("SELECT count(*) FROM sqlite_master"), "0\r\n");
        EXPECT_FALSE(w->cbCfgUseQuotes->isChecked());
        EXPECT_EQ(w->sgData->Cells(1, 4), "\"a");
        SetChecked(w->cbCfgUseQuotes, true);
        SetChecked(w->cbCfgUseDataHeader, true);
        SetChecked(w->cbCfgKeepWhitespace, true);
        EXPECT_EQ(w->sgData->RowList(3), QStringList({"1", "a\tb", "x"}));
        Click(w->btnRefreshConstraints);
        AcceptOrFail(w);
    });
    EXPECT_EQ(x.status(), "Success: Imported Table \"mixed\".");
    EXPECT_EQ(x.read("SELECT * FROM mixed ORDER BY rowid"), quoted);

    x.prompts.clear();
    bool sheetShown = true;
    QString storedWhenAsked;
    x.respond = [&](const MessgPrompt& p) {
        if (p.header != "Quoted Values") return MessgAnswer();
        sheetShown = frmKvdCSVImp && frmKvdCSVImp->isVisible();
        storedWhenAsked = x.read("SELECT group_concat(name) FROM sqlite_master");
        return MessgAnswer::Yes();
    };
    x.chosenFile = file;
    WhenLoaded<TfrmKvdCSVImp>([](TfrmKvdCSVImp* w) {
        EXPECT_EQ(w->sgData->RowList(5), QStringList({"1", "a\tb", "x"}));
        TypeInto(w->edtTableName, "mixed2");
        AcceptOrFail(w);
    });
    QTest::mouseClick(x.w->btnCSVFullImport, Qt::LeftButton);
    EXPECT_EQ(x.questions().filter("Quoted Values"),
              QStringList("Quoted Values" + lines +
                          "\n\nRead the quotes (Yes), or split at every TAB and line end\nand keep the quotes as text (No)?"));
    EXPECT_FALSE(sheetShown);
    EXPECT_EQ(storedWhenAsked, "mixed\r\n");
    EXPECT_EQ(x.status(), "Success: Imported Table \"mixed2\".");
    EXPECT_EQ(x.read("SELECT * FROM mixed2 ORDER BY rowid"), quoted);
}

// A first line with an empty name through both import windows: three columns, not one.
TEST(FileImpWindow, AnEmptyNameInTheFirstLineKeepsTheColumns)
{
    ToolHooksScope tools;
    DbWindow x("fileimp_emptyname", nullptr);
    const QString file = WriteBytes(x.folder + "/towns.csv", "name,,city\r\nAnn,x,Oslo\r\nBob,y,Rome\r\n");
    x.chosenFile = file;
    WhenLoaded<TfrmKvdCSVImp>([](TfrmKvdCSVImp* w) {
        EXPECT_EQ(w->sgData->RowList(1), QStringList({"name", "A", "city"}));
        AcceptOrFail(w);
    });
    QTest::mouseClick(x.w->btnCSVFullImport, Qt::LeftButton);
    EXPECT_EQ(x.status(), "Success: Imported Table \"towns\".");
    EXPECT_EQ(x.read("SELECT * FROM towns ORDER BY rowid"), "Ann,x,Oslo\r\nBob,y,Rome\r\n");
    ImportLarge(x, file, [&](TfrmKvdFileImp* w) {
        EXPECT_FALSE(w->cbCfgDoubleSep->isChecked());
        EXPECT_EQ(w->cbCfgColSep->currentText(), "044 < Comma , > (CSV)");
        TypeInto(w->edtTableName, "towns2");
        SetChecked(w->cbCfgUseDataHeader, true);
        EXPECT_EQ(w->lblError->text(), "Column 2 has no name");
        // the column without a name shows, so that it can take one
        ClickCell(w->sgDataView, 1, 4);
        ASSERT_EQ(w->fCol, 1);
        TypeInto(w->edtColName, "mid");
        AcceptOrFail(w);
    });
    EXPECT_EQ(x.status(), "Success: Imported Table \"towns2\".");
    EXPECT_EQ(x.read("SELECT name, mid, city FROM towns2 ORDER BY rowid"), "Ann,x,Oslo\r\nBob,y,Rome\r\n");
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

// A file that cannot be previewed keeps its own reason in the error label, and the column boxes
// show no column of an earlier file.
TEST(FileImpWindow, LoadFailuresKeepTheirOwnReason)
{
    ToolHooksScope tools;
    DbWindow x("fileimp_loadfail", "CREATE TABLE other(a);");
    const QString good = WriteBytes(x.folder + "/good.csv", "id,name\r\n1,a\r\n");
    QByteArray wide;
    for (int c = 1; wide.size() < 70000; ++c) wide += "c" + QByteArray::number(c) + ",";
    struct Case {
        QString file;
        QString error;
    };
    const QString missing = x.folder + "/missing.csv";
    const Case cases[] = {
        {missing, "File \"" + missing + "\" not Found"},
        {WriteBytes(x.folder + "/empty.csv", ""), "File is Empty"},
        {x.folder, "File is not Accessible"},
        {WriteBytes(x.folder + "/latin.csv", "a,b\r\n\xE9t\xE9,2\r\n"),
         "Invalid code-point data for UTF-8 - choose the file's encoding"},
        {WriteBytes(x.folder + "/wide.csv", wide + "\r\n1,2\r\n"), "The header line is longer than the preview (64 KiB)"},
    };
    ImportLarge(x, good, [&](TfrmKvdFileImp* w) {
        for (const Case& c : cases) {
            ClickCell(w->sgDataView, 1, 3);
            ASSERT_EQ(w->edtColName->text(), "B1");
            x.chosenFile = c.file;
            Click(w->btnNewFile);
            EXPECT_EQ(w->lblError->text(), c.error);
            EXPECT_FALSE(w->btnAccept->isEnabled()) << c.error.toStdString();
            EXPECT_EQ(w->edtColName->text(), "") << c.error.toStdString();
            x.chosenFile = good;
            Click(w->btnNewFile);
            ASSERT_EQ(w->lblError->text(), "");
        }
        Click(w->btnCancel);
    });
}

// After another encoding the column boxes show the new parse's column 0, not a name typed before.
TEST(FileImpWindow, EncodingChangeShowsTheNewColumnNames)
{
    ToolHooksScope tools;
    DbWindow x("fileimp_encoding", "CREATE TABLE other(a);");
    const QString file = WriteBytes(x.folder + "/names.csv", "id,name\r\n1,a\r\n");
    x.lastAnswer = MessgAnswer::Yes();
    ImportLarge(x, file, [&](TfrmKvdFileImp* w) {
        SetChecked(w->cbCfgUseDataHeader, true);
        ClickCell(w->sgDataView, 1, 3);
        TypeInto(w->edtColName, "label");
        ASSERT_EQ(w->sgData->Cells(1, 1), "label");
        Choose(w->cbEncoding, "ANSI");
        EXPECT_EQ(w->sgData->RowList(1), QStringList({"id", "name"}));
        EXPECT_EQ(w->edtColName->text(), "id");
        EXPECT_EQ(w->cbType->currentText(), "INTEGER");
        Click(w->btnCancel);
    });
    EXPECT_TRUE(x.questions().contains("File PreviewRe-load the file using ANSI?"));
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

// Each control with a help text shows the panel while the pointer is over it, with the
// window's own words; leaving hides it.
TEST(FileImpWindow, HelpPanelsFollowThePointer)
{
    ToolHooksScope tools;
    DbWindow x("fileimp_help", "CREATE TABLE other(a);");
    // a file name wider than the panel's least width: it does not wrap
    const QString file =
        WriteBytes(x.folder + "/help_with_a_file_name_too_long_for_one_line_of_the_narrow_panel.csv", "a,b,c\r\n1,2,3\r\n");
    ImportLarge(x, file, [&](TfrmKvdFileImp* w) {
        EXPECT_EQ(HelpOver(w, w->imgHelpTable),
                  "- Table Data -|Specify the New Table name above.\r\rEnsure the correct file-encoding is selected and "
                  "click \"Estimate\" to auto-detect the layout, or manually specify the control characters used.\rTo "
                  "change any control character, either select it from the drop down, or just press the corresponding "
                  "key or type its numeric 3-digit code.\rAny changes to the settings should update the table below "
                  "with a section of the data as produced by current settings.");
        EXPECT_EQ(HelpOver(w, w->imgHelpConstraints),
                  "- Column Settings -|The \"Column Type\" specifies which basic SQLite data affinity to use for the "
                  "selected Column.\r\rThe Column constraints cannot be set in this import as not enough data is loaded "
                  "in the editor to establish if columns are Unique, ascending, all Integer etc. It may of course still "
                  "be altered once imported. \r\rClick the button above the \"Column Type\" box to Reset all Column "
                  "Type affinities.");
        EXPECT_EQ(HelpOver(w, w->imgHelpSheet),
                  "- Sheet Header Legend -|The Header information lines at the top of the Sheet are: \r  Line 1 - "
                  "Automatic Column Header (Reference only - not used)\r  Line 2 - User-altered Column Header to use\r"
                  "  Line 3 - Column SQLite data-type affinity to use\r\rYou may create and alter a much more detailed "
                  "table layout using the alternative \"Adjust and Import\" for CSV layouts from the main page, but it "
                  "has a size limit whereas this will import any size file of any tabular format.");
        const QString intoTable =
            "- Create Table from Data -|Clicking the \"Accept and Import\" button will:\r  - Create Table \"helpwithafilenametoolongforonelineofthenarrowpanel\" with "
            "3 columns in the Database.\r  - Insert All rows of data from " + file + " into it.\r  - Apply all Type "
            "information as shown in the sheet header.\r\rPlease note that the file will be Imported as displayed but "
            "no extensive error-checking is performed so the actual Data import may still fail - please double-check "
            "the file integrity.";
        EXPECT_EQ(HelpOver(w, w->imgHelpImport), intoTable);
        EXPECT_EQ(HelpOver(w, w->btnAccept), intoTable);
        TypeInto(w->edtMaxImportRows, "12x");
        Click(w->rbImportToCSV);
        EXPECT_EQ(HelpOver(w, w->imgHelpImport),
                  "- Create Table from Data -|Clicking the \"Accept and Import\" button will:\r  - Let you select a new "
                  "file and add 3 columns to it.\r  - Insert 12 rows of data from " + file + " into it.\r\rWhen "
                  "choosing the Destination file, Please ensure it is accessible and not locked by another application.");
        EXPECT_EQ(HelpOver(w, w->lblError), "");

        // a table name that blocks the table destination
        Click(w->rbImportToDB);
        TypeInto(w->edtTableName, "other");
        ASSERT_FALSE(w->btnAccept->isEnabled());
        EXPECT_EQ(HelpOver(w, w->lblTableNameError), TableErrorHelpText("other"));
        const QString importError = ImportErrorHelpText("Tablename already Exists, try: other2");
        EXPECT_EQ(HelpOver(w, w->lblError), importError);
        EXPECT_EQ(HelpOver(w, w->btnAccept), importError);
        // closed with a panel showing: the next import opens without it
        Hover(w->imgHelpTable);
        ASSERT_TRUE(w->pnlHelp->isVisible());
        Click(w->btnCancel);
    });
    bool helpShown = true;
    ImportLarge(x, file, [&](TfrmKvdFileImp* w) {
        helpShown = w->pnlHelp->isVisible();
        Click(w->btnCancel);
    });
    EXPECT_FALSE(helpShown);
}

// A row past the preview with more fields than the sheet: the question before keeping the
// table; Yes undoes the import and keeps the window, its countdown running out keeps the rows.
TEST(FileImpWindow, WarningsAskBeforeKeepingTheTable)
{
    ToolHooksScope tools;
    DbWindow x("fileimp_warn", "CREATE TABLE other(a);");
    QByteArray data = "a,b\r\n";
    int rows = 0;
    while (data.size() < 70000) data += QByteArray::number(++rows) + ",x\r\n";
    data += "7,8,9\r\n";
    const QString file = WriteBytes(x.folder + "/warn.csv", data);
    const QString warning = QString("Line %1 has more columns than the Header: 7,8,   +[, 9]").arg(rows + 1);
    for (const bool undo : {true, false}) {
        QStringList asked, warned;
        x.respond = [&](const MessgPrompt& p) {
            if (p.routine == "ShowWarning") {
                warned << p.message;
                MessgAnswer a;
                a.result = p.buttons.value(0).result;
                return a;
            }
            if (p.header != "Import completed, but with Warnings...") return MessgAnswer();
            asked << p.message;
            return undo ? MessgAnswer::Yes() : MessgAnswer::Expire();
        };
        QString error;
        ImportLarge(x, file, [&](TfrmKvdFileImp* w) {
            SetChecked(w->cbCfgUseDataHeader, true);
            Click(w->btnAccept);
            error = w->LastError;
            if (w->isVisible()) Click(w->btnCancel);
        });
        x.respond = nullptr;
        // the message window shows the CR as a line break
        EXPECT_EQ(asked, QStringList{warning + "\nUndo the Import?  (Click No to accept and continue)."});
        EXPECT_EQ(error, warning);
        EXPECT_EQ(warned, undo ? QStringList{warning} : QStringList());
        EXPECT_EQ(x.read("SELECT count(*) FROM sqlite_master WHERE name = 'warn'"), undo ? "0\r\n" : "1\r\n");
    }
    EXPECT_EQ(x.status(), "Success: Imported Table \"warn\".");
    EXPECT_EQ(x.read("SELECT count(*) FROM warn"), QString::number(rows + 1) + "\r\n");
    EXPECT_EQ(x.read("SELECT * FROM warn ORDER BY rowid DESC LIMIT 1"), "7,8\r\n");
}
