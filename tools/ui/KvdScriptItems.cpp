// The script editor's item list: filling, selecting, drawing and the item commands.
#include "Graphics.h"
#include "KMessg.h"
#include "KvdScript.h"
#include "StdSQLite3Schema.h"
#include "StdToolsGrid.h"
#include "StdToolsText.h"
#include "SynEdit.h"
#include "TStringGridView.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <sqlite3.h>
#include <vector>

namespace {
// Fills the item list from the script cache, paints its rows and carries out the item commands on
// it. Selecting a row loads that item's text into the statement editor, and an edit goes back to
// the cache through storeEditor before the editor moves on. The commands that add, delete or move
// an item store the edit, change the cache and then call setItemList, which reads the rows anew
// and selects by fSelRow. fSelRow (grid row) and fCurItem (item ID) are the shared state, and grid
// row 0 is the header. After a run refreshItemList does the lighter job and sets only the cells
// that differ.
QColor RGB(int c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }
// A cell text's colour, darkened as far as the row's backgrounds need to read it.
QColor Pen(int c) { return ReadableOn(RGB(c), {QColor(Qt::white), RGB(0xFCFAE0)}); }
}  // namespace

// Packs two counters into one number: with data version 2 and 5 changed rows it gives (2 << 40) ^
// 5 = 2199023255557. The row count stays clear of the version bits while it is below 2^40. -1
// means unknown, and callers must then read the list.
qint64 TfrmKvdScript::cacheStamp()
{
    // this connection's row changes and the other connections' commits to the file
    sqlite3* h = fDBS.Handle();
    if (!h) return -1;
    sqlite3_stmt* st = nullptr;
    qint64 version = -1;
    if (sqlite3_prepare_v2(h, "PRAGMA data_version;", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        version = sqlite3_column_int64(st, 0);
    // Reached on failure too: st is still null when the prepare failed, and finalizing null does
    // nothing.
    sqlite3_finalize(st);
    return version < 0 ? -1 : (version << 40) ^ sqlite3_total_changes64(h);
}

void TfrmKvdScript::setItemList()
{
    // Taken before the rows are read, so a change that slips in between leaves an older stamp and
    // the next refresh reads again.
    fListStamp = cacheStamp();
    // With no current item, sgRunSelectCell below neither returns early nor stores the editor; it
    // just loads the row's text.
    fCurItem = -1;
    TStringList csv;
    const bool ok = fCache.listItems(csv);
    fRunGrid.BeginUpdate();
    // One line is the header alone. The grid then keeps a blank row 1, whose empty ID cell marks
    // it as no item.
    if (!ok || csv.Count() < 2) {
        fRunGrid.SetRowCount(2);
        for (int c = 0; c < 5; ++c) fRunGrid.SetCells(c, 1, QString());
        if (csv.Count() > 0) {
            TStringList head;
            head.Add(csv[0]);
            CSVToGrid(fRunGrid, head, u',');
            fRunGrid.SetRowCount(2);
        }
    } else {
        CSVToGrid(fRunGrid, csv, u',');
        // Line breaks and runs of blanks become single blanks before the cut to 148, so
        // refreshItemList must treat the text the same way or its comparison would find false
        // differences.
        for (int r = 1; r < fRunGrid.RowCount(); ++r)
            fRunGrid.SetCells(4, r, ShortenStr(fRunGrid.Cells(4, r).simplified(), 148));
    }
    fRunGrid.SetColCount(5);
    SetGridColWidthsStr(fRunGrid, QStringLiteral("G050000007096"));
    fRunGrid.SetColWidths(3, 112);
    fRunGrid.SetColWidths(4, 392);
    fRunGrid.SetRowHeights(0, 25);
    fRunGrid.EndUpdate();
    sgRun->horizontalHeader()->hide();   // row 0 is the list's own header band
    // The wanted row is held within the list: after the last of 7 items is gone, row 7 becomes row
    // 6.
    int row = std::max(1, fSelRow);
    if (row >= fRunGrid.RowCount()) row = fRunGrid.RowCount() - 1;
    fSelRow = -1;
    // The blank row's ID reads as 0, so an empty list leaves fSelRow and fCurItem at -1 and the
    // item commands do nothing.
    if (fRunGrid.Cells(0, row).toLongLong() > 0) sgRunSelectCell(4, row);
}

void TfrmKvdScript::refreshItemList()
{
    // after a run: the rows are read again and only cells that differ are set; another set of
    // items (added, deleted, moved) fills the list anew
    if (!fCache.ready() || fCache.itemTable().isEmpty()) return setItemList();
    const qint64 stamp = cacheStamp();
    // A stamp of -1 proves nothing, so the rows are read in that case.
    if (stamp >= 0 && stamp == fListStamp) return;   // nothing in the item table changed since the list was read
    fListStamp = stamp;
    auto st = fDBS.Prepare(QStringLiteral("SELECT ID, Srt, Status, LogMode, SubStr(SQLEdit,1,256) FROM %1 ORDER BY Srt ASC;")
                               .arg(QuoteIdent(fCache.itemTable(), false, true)));
    if (!st) return setItemList();
    struct TChange {
        int Row, Col;
        QString Text;
    };
    // Differences are gathered first and applied only after the whole walk; a mismatch found
    // halfway goes to setItemList without a partly updated grid.
    std::vector<TChange> changes;
    int row = 0;
    QString cell;
    while (st->Step() == SQLITE_ROW) {
        // The IDs must match row by row. A further row or another ID at this place means the set
        // or order of items changed.
        if (++row >= fRunGrid.RowCount() || fRunGrid.Cells(0, row) != st->ColumnText(0)) return setItemList();
        for (int c = 1; c < 5; ++c) {
            cell = st->ColumnText(c);
            if (c == 4) {
                // the text cell as setItemList makes it, made only when the stored text differs
                const QString& shown = fRunGrid.Cells(4, row);
                // A short text equal to the shown one needs no further work; a longer one, or one
                // with line breaks, is first brought to its shown form.
                if (cell.size() <= 148 && cell == shown) continue;
                cell = ShortenStr(cell.simplified(), 148);
            }
            if (cell != fRunGrid.Cells(c, row)) changes.push_back({row, c, cell});
        }
    }
    // Fewer rows than the grid holds also means another set of items: a grid of 8 rows needs 7
    // read. The exception is an empty table shown as the blank row.
    if (row != fRunGrid.RowCount() - 1 && !(row == 0 && fRunGrid.RowCount() == 2 && fRunGrid.Cells(0, 1).isEmpty()))
        return setItemList();
    for (const TChange& c : changes) fRunGrid.SetCells(c.Col, c.Row, c.Text);
    if (!changes.empty()) sgRun->viewport()->update();
}

void TfrmKvdScript::storeEditor()
{
    // The editor's own modified flag is about the current item; fModified below is about the whole
    // script.
    if (fCurItem <= 0 || fRunner.running() || !memSQL->isModified()) return;
    memSQL->setModified(false);
    if (fCache.saveItem(fCurItem, -1, memSQL->Text())) fModified = true;
}

void TfrmKvdScript::selectItem(qint64 ItemID)
{
    QString text;
    if (!fCache.itemText(ItemID, text)) text.clear();
    // The flag is up while the text is replaced by code, which tells loading from typing. Clearing
    // the modified state keeps storeEditor from writing the loaded text back.
    fLoadingItem = true;
    memSQL->SetText(text);
    memSQL->setModified(false);
    fLoadingItem = false;
}

void TfrmKvdScript::sgRunSelectCell(int, int ARow)
{
    if (ARow < 1 || ARow >= fRunGrid.RowCount()) return;
    // A second click on the loaded row must not load it again, as that would replace the text
    // being edited.
    if (fSelRow == ARow && fCurItem > 0) return;
    const qint64 id = fRunGrid.Cells(0, ARow).toLongLong();
    // a stored edit refills the list: the row's item is found again by its ID
    if (fCurItem > 0 && memSQL->isModified() && !fRunner.running()) {
        storeEditor();
        const int keep = ARow;
        fSelRow = keep;
        fCurItem = -1;
        setItemList();
        return;
    }
    fSelRow = ARow;
    if (id > 0) fCurItem = id;
    sgRun->selectRow(ARow);
    selectItem(fCurItem);
    sgRun->viewport()->update();
}

void TfrmKvdScript::sgRunDrawCell(QPainter& Canvas, int ACol, int ARow, const QRect& Rect, int State)
{
    if (Rect.height() < 4) return;
    const QColor fixed = RGB(0xFCFAE0);
    const bool current = ARow == fSelRow;
    Canvas.fillRect(Rect, (State != 0 || current) ? fixed : QColor(Qt::white));
    Canvas.setPen(RGB(0xD0D0D0));
    // A one-pixel outline reaches one pixel past its rectangle to the right and below, hence the
    // smaller rectangle.
    Canvas.drawRect(Rect.adjusted(0, 0, -1, -1));
    QFont f = Canvas.font();
    const int margin = Canvas.fontMetrics().horizontalAdvance(u'x');
    if (ARow == 0) {
        QLinearGradient g(Rect.topLeft(), Rect.bottomLeft());
        g.setColorAt(0, RGB(0xFFFFD0));
        g.setColorAt(1, fixed);
        Canvas.fillRect(Rect, g);
        f.setBold(true);
        Canvas.setFont(f);
        Canvas.setPen(RGB(0x0000FF));
        Canvas.drawText(Rect.adjusted(4, 0, 0, 0), Qt::AlignCenter, fRunGrid.Cells(ACol, 0));
        return;
    }
    if (ACol == 3) {
        const auto st = KvdScriptLog::ItemCellStyle(fRunGrid.Cells(2, ARow), fRunGrid.Cells(3, ARow));
        // Two text lines centred in the row: a height of 50 gives lines of 21, the first 4 pixels
        // down and the second at 25.
        const int lh = int(Rect.height() / 2.3);
        const QRect top(Rect.left() + margin, Rect.top() + (Rect.height() - 2 * lh) / 2, Rect.width() - 2 * margin, lh);
        const QRect bottom = top.translated(0, lh);
        f.setBold(true);
        Canvas.setFont(f);
        Canvas.setPen(Pen(st.StatusColor));
        Canvas.drawText(top, Qt::AlignLeft | Qt::AlignVCenter, st.StatusText);
        Canvas.setPen(Pen(0x606060));
        Canvas.drawText(top, Qt::AlignRight | Qt::AlignVCenter, QString::number(ARow));
        QFont m = f;
        m.setItalic(true);
        // A font set in pixels reports a point size of -1 and is left as it is.
        if (m.pointSizeF() > 2) m.setPointSizeF(m.pointSizeF() - 1);
        Canvas.setFont(m);
        Canvas.setPen(Pen(st.ModeColor));
        Canvas.drawText(bottom, Qt::AlignRight | Qt::AlignVCenter, st.ModeText);
    } else if (ACol == 4) {
        QFont s = f;
        if (s.pointSizeF() > 2) s.setPointSizeF(s.pointSizeF() - 1);
        Canvas.setFont(s);
        Canvas.setPen(Pen(0x405080));
        const QStringList lines = KvdScriptLog::ItemTextLines(fRunGrid.Cells(4, ARow));
        const int lh = int(Rect.height() / 2.3);
        const QRect top(Rect.left() + margin, Rect.top() + (Rect.height() - 2 * lh) / 2, Rect.width() - 2 * margin, lh);
        // a line wider than the column ends in an ellipsis rather than under the next pane
        const QFontMetrics fm = Canvas.fontMetrics();
        for (int k = 0; k < std::min<qsizetype>(2, lines.size()); ++k)
            Canvas.drawText(top.translated(0, k * lh), Qt::AlignLeft | Qt::AlignVCenter,
                            fm.elidedText(lines[k], Qt::ElideRight, top.width()));
    }
}

bool TfrmKvdScript::sgRunMouseWheel(bool Down, Qt::KeyboardModifiers Shift)
{
    int step = 5;
    if (Shift & Qt::ShiftModifier) step = 1;
    // Control wins over Shift and moves a page less one row, but at least one row.
    if (Shift & Qt::ControlModifier) step = std::max(1, sgRun->VisibleRowCount() - 1);
    // Row 0 cannot become the top row: from row 3, a step of 5 up gives -2 and is held at 1. The
    // inner max keeps the upper bound from falling below the lower one, which std::clamp requires.
    const int top = std::clamp(sgRun->TopRow() + (Down ? step : -step), 1, std::max(1, fRunGrid.RowCount() - 1));
    sgRun->SetTopRow(top);
    return true;
}

void TfrmKvdScript::btnNewItemClick(int Tag)
{
    if (fSelRow < 1 || fRunner.running()) return;
    // The list is filled again below and the editor reloaded with it, so the edit has to be in the
    // cache by then.
    storeEditor();
    QString text;
    if (Tag == 1) text = QApplication::clipboard()->text().trimmed();
    const int srt = fRunGrid.Cells(1, fSelRow).toInt();
    if (fCache.addItemsAfter(srt, text) < 0) return;
    fModified = true;
    fCurItem = -1;
    // The new item follows the selected one, so the next row is selected.
    fSelRow = fSelRow + 1;
    setItemList();
}

void TfrmKvdScript::btnDelItemClick()
{
    if (fCurItem <= 0 || fRunner.running()) return;
    storeEditor();
    const int row = fSelRow;
    if (fCache.deleteItem(fCurItem)) {
        fModified = true;
        // The same row number is selected again, now with whatever item stands there.
        fSelRow = row;
        setItemList();
    }
}

void TfrmKvdScript::btnMoveClick(int Tag)
{
    if (fSelRow < 1 || fCurItem <= 0 || fRunner.running()) return;
    storeEditor();
    const int target = fSelRow + Tag;
    if (target < 1 || target >= fRunGrid.RowCount()) return;
    bool ok;
    // Down is turned round into an upward move of the neighbour. From row 2, Down passes the ID of
    // row 3 with row 2's sort value; Up passes the item's own ID with row 1's.
    if (Tag > 0)
        ok = fCache.moveItem(fRunGrid.Cells(0, target).toLongLong(), fRunGrid.Cells(1, fSelRow).toInt());
    else
        ok = fCache.moveItem(fCurItem, fRunGrid.Cells(1, target).toInt());
    if (!ok) return;
    fModified = true;
    fSelRow = target;
    fCurItem = -1;
    setItemList();
}

void TfrmKvdScript::btnResetClick(int Tag)
{
    if (fRunner.running() || (Tag == 0 && fCurItem <= 0)) return;
    // Clearing the flag drops the typed text, so it is not stored over the item being reset. An ID
    // of -1 resets all items.
    memSQL->setModified(false);
    if (fCache.resetItem(Tag == 1 ? -1 : fCurItem)) setItemList();
}

void TfrmKvdScript::setLogModeClick(int Tag)
{
    if (fSelRow < 1 || fCurItem <= 0 || fRunner.running()) return;
    // Tags 0 to 2 set this item, 10 to 12 all items, so 12 gives mode 2 for all; a negative tag
    // excludes this item.
    const int mode = Tag < 0 ? -1 : Tag % 10;
    // Skipped only for a single item, since for all items the other rows may have another mode.
    if (Tag < 10 && fRunGrid.Cells(3, fSelRow).toInt() == mode) return;
    if (fCache.setLogMode(Tag >= 10 ? -1 : fCurItem, mode)) setItemList();
}

void TfrmKvdScript::addFileText(const QString& FileName)
{
    TScriptFileRead in(FileName);
    if (in.state() == TScriptFileRead::Missing) return;
    const auto failed = [](const QString& Why) {
        ShowNotice(QStringLiteral("Could not Add file..."), QStringLiteral("Failed to read File: ") + Why, 9, true);
    };
    if (!in.isOpen())
        return failed(in.state() == TScriptFileRead::NotRegular ? QStringLiteral("The file is not a regular file")
                                                                 : in.errorText());
    const qint64 size = in.stamp().Size;
    if (size > 262144) {
        const QString kb = QLocale(QLocale::C).toString(double(size) / 1024.0, 'f', 1);
        QString grouped = kb;
        const qsizetype dot = grouped.indexOf(u'.');
        // Blanks go in from right to left, so earlier positions stay valid: 1264128 bytes give
        // "1234.5", shown as "1 234.5".
        for (qsizetype i = dot - 3; i > 0; i -= 3) grouped.insert(i, u' ');
        if (!AskYesNo(QStringLiteral("Adding very large Query text..."),
                      QStringLiteral("This file is huge ( ") + grouped + QStringLiteral("KB") +
                          QStringLiteral(" ), are you sure you want to add it?"),
                      30, QStringLiteral("Yes"), QStringLiteral("No")))
            return;
    }
    QByteArray bytes;
    if (!in.readAll(bytes)) return failed(in.errorText());
    // Takes the place of the selection, or goes in at the caret when nothing is selected.
    memSQL->replaceSelectedText(QString::fromUtf8(bytes));
}
