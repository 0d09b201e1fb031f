// The sheet menu of the sheet import and its handlers.
#include "KvdCSVImp.h"

#include "KMessg.h"
#include "KProgress.h"
#include "StdTools.h"
#include "StdToolsText.h"
#include "TMenuItem.h"
#include "TStringGridView.h"

#include <QComboBox>

using namespace KvdCSVImpSheet;

namespace {
// A sender that is null or no TMenuItem gives 0, the same value as an entry tagged 0; for the copy
// handler that means a comma as separator.
int tagOf(QObject* Sender)
{
    auto* m = qobject_cast<TMenuItem*>(Sender);
    return m ? int(m->Tag()) : 0;
}

// Returns the new item so that further entries can be hung on it, which is how the nested menus
// are built.
TMenuItem* sub(TMenuItem* Parent, const QString& Caption)
{
    auto* m = new TMenuItem(Parent);
    m->SetCaption(Caption);
    Parent->Add(m);
    return m;
}

// The tag is how a handler shared by several entries learns which one was clicked. An empty
// OnClick attaches no handler.
TMenuItem* leaf(TMenuItem* Parent, const QString& Caption, int Tag, TNotifyEvent OnClick)
{
    TMenuItem* m = sub(Parent, Caption);
    m->SetTag(Tag);
    if (OnClick) m->SetOnClick(std::move(OnClick));
    return m;
}
}  // namespace

// Fills puGrid, which the constructor has to create first. The captions double as path segments
// for gridMenuItem, so changing one changes the path that finds the item, and a slash inside a
// caption would make it unreachable that way.
void TfrmKvdCSVImp::buildGridMenu()
{
    // Binds a member function to this form as a notify event and passes the sender along, so that
    // the handler can read its tag.
    const auto on = [this](void (TfrmKvdCSVImp::*H)(QObject*)) { return TNotifyEvent([this, H](QObject* s) { (this->*H)(s); }); };
    TMenuItem* copy = sub(puGrid, QStringLiteral("Copy Grid"));
    leaf(copy, QStringLiteral("in CSV Format"), 0, on(&TfrmKvdCSVImp::CopyAsCSVFormat1Click));
    leaf(copy, QStringLiteral("in Excel Format"), 1, on(&TfrmKvdCSVImp::CopyAsCSVFormat1Click));
    leaf(copy, QStringLiteral("in XML Format"), 0, nullptr);
    leaf(copy, QStringLiteral("in JSON Format"), 0, nullptr);
    TMenuItem* header = sub(puGrid, QStringLiteral("Insert Header"));
    leaf(header, QStringLiteral("Empty Header (A, B, C, etc.)"), 0, on(&TfrmKvdCSVImp::InsertHeaderFromEmptyRow1Click));
    leaf(header, QStringLiteral("Use current Row"), 1, on(&TfrmKvdCSVImp::InsertHeaderFromEmptyRow1Click));
    TMenuItem* column = sub(puGrid, QStringLiteral("Insert Column"));
    leaf(column, QStringLiteral("Empty Column"), 0, on(&TfrmKvdCSVImp::InsertColumnNew1Click));
    leaf(column, QStringLiteral("Copy of current Column"), 1, on(&TfrmKvdCSVImp::InsertColumnNew1Click));
    TMenuItem* autoNum = sub(column, QStringLiteral("Auto-number (Integer-Key)"));
    // Tag -1 makes the handler ask for the start; in the fixed entries below, the tag is the start
    // number itself.
    leaf(autoNum, QStringLiteral("Enter a Number to start from..."), -1, on(&TfrmKvdCSVImp::InsertColulmnIntKey1Click));
    const std::pair<const char*, int> starts[] = {{"Start from  0  (Zero)", 0},  {"Start from  1", 1},
                                                  {"Start from  100", 100},      {"Start from  1,000", 1000},
                                                  {"Start from  10,000", 10000}, {"Start from  1,000,000", 1000000}};
    for (const auto& [caption, tag] : starts)
        leaf(autoNum, QString::fromLatin1(caption), tag, on(&TfrmKvdCSVImp::InsertColulmnIntKey1Click));
    TMenuItem* line = sub(puGrid, QStringLiteral("Insert Line"));
    leaf(line, QStringLiteral("New empty Line"), 0, on(&TfrmKvdCSVImp::InsertLineNew1Click));
    leaf(line, QStringLiteral("Copy of current Line"), 1, on(&TfrmKvdCSVImp::InsertLineNew1Click));
    TMenuItem* adjust = sub(puGrid, QStringLiteral("Adjust Column Values"));
    leaf(adjust, QStringLiteral("Empty values"), 0, on(&TfrmKvdCSVImp::AdjustColumnValues1Click));
    // AdjColValsCase1Click converts the tags 0, 1 and 2 of this submenu into operation codes. The
    // other entries under Adjust Column Values carry codes that go to AdjustColumnValues
    // unchanged.
    TMenuItem* cases = sub(adjust, QStringLiteral("Change case"));
    leaf(cases, QStringLiteral("to Upper case"), 0, on(&TfrmKvdCSVImp::AdjColValsCase1Click));
    leaf(cases, QStringLiteral("to Lower case"), 1, on(&TfrmKvdCSVImp::AdjColValsCase1Click));
    leaf(cases, QStringLiteral("to Title case"), 2, on(&TfrmKvdCSVImp::AdjColValsCase1Click));
    leaf(adjust, QStringLiteral("Insert a prefix..."), 101, on(&TfrmKvdCSVImp::AdjustColumnValues1Click));
    leaf(adjust, QStringLiteral("Append a suffix..."), 201, on(&TfrmKvdCSVImp::AdjustColumnValues1Click));
    leaf(adjust, QStringLiteral("Insert some text..."), 2, on(&TfrmKvdCSVImp::AdjustColumnValues1Click));
    leaf(adjust, QStringLiteral("Replace text..."), 3, on(&TfrmKvdCSVImp::AdjustColumnValues1Click));
    // Sort tags combine two digits: the tens give the direction, 1 for up and 2 for down, and the
    // units the comparison, 0 auto, 1 alphabetic and 2 numeric. So 21 sorts from Z to A.
    TMenuItem* sort = sub(puGrid, QStringLiteral("Sort by this Column"));
    TMenuItem* asc = sub(sort, QStringLiteral("Ascending  [ upward ]"));
    leaf(asc, QStringLiteral("Auto"), 10, on(&TfrmKvdCSVImp::SortByColAscAuto1Click));
    leaf(asc, QStringLiteral("Alpha  [ A...Z ]"), 11, on(&TfrmKvdCSVImp::SortByColAscAuto1Click));
    leaf(asc, QStringLiteral("Numeric  [ 1...9 ]"), 12, on(&TfrmKvdCSVImp::SortByColAscAuto1Click));
    TMenuItem* desc = sub(sort, QStringLiteral("Descending  [ downward ]"));
    leaf(desc, QStringLiteral("Auto"), 20, on(&TfrmKvdCSVImp::SortByColAscAuto1Click));
    leaf(desc, QStringLiteral("Alpha  [ Z...A ]"), 21, on(&TfrmKvdCSVImp::SortByColAscAuto1Click));
    leaf(desc, QStringLiteral("Numeric  [ 9...1 ]"), 22, on(&TfrmKvdCSVImp::SortByColAscAuto1Click));
    leaf(puGrid, QStringLiteral("Delete Column"), 0, [this](QObject*) { DeleteColumn1Click(); });
    leaf(puGrid, QStringLiteral("Delete Line"), 0, [this](QObject*) { DeleteLine1Click(); });
    leaf(puGrid, QStringLiteral("Cancel Import"), 0, [this](QObject*) { btnCancelClick(); });
}

// Descends one menu level per path segment and takes the first item whose caption matches exactly,
// double spaces included. A segment without a match makes m null; the loop guard then keeps it
// null, so the caller gets null for a wrong path.
TMenuItem* TfrmKvdCSVImp::gridMenuItem(const QString& Path) const
{
    TMenuItem* m = puGrid;
    for (const QString& part : Path.split(u'/')) {
        TMenuItem* next = nullptr;
        for (int i = 0; m && i < m->Count() && !next; ++i)
            if (m->Items(i)->Caption() == part) next = m->Items(i);
        m = next;
    }
    return m;
}

void TfrmKvdCSVImp::CopyAsCSVFormat1Click(QObject* Sender)
{
    const QString sep = tagOf(Sender) == 1 ? QStringLiteral("\t") : QStringLiteral(",");
    QPointer<TKProgress> prg =
        ShowProgress(QStringLiteral("Reading Column Constraints..."), false, true, false, false, -1, -1);
    const QString text = CopyGridText(*sgData, sep);
    // The text is already built at this point, so cancelling does not shorten the work; it keeps
    // the clipboard from being overwritten. Without a progress window the copy counts as not
    // cancelled.
    const bool cancelled = prg && !prg->advanceIfNotCancelled(0, 1, QStringLiteral("Copying Separated text..."));
    if (prg) prg->endProgress();
    if (!cancelled) SetClipboardText(text);
}

void TfrmKvdCSVImp::InsertHeaderFromEmptyRow1Click(QObject* Sender)
{
    InsertHeader(*sgData, tagOf(Sender), FRow);
}

void TfrmKvdCSVImp::InsertColumnNew1Click(QObject* Sender)
{
    InsertColumn(*sgData, tagOf(Sender), fCol, fAutoNumStart);
}

void TfrmKvdCSVImp::InsertColulmnIntKey1Click(QObject* Sender)
{
    // The tag is either the start number or -1 for asking. An empty answer leaves -1 in place, and
    // then no column is inserted.
    fAutoNumStart = tagOf(Sender);
    if (fAutoNumStart == -1) {
        const QString answer = AlphaNumOnly(
            RemoveSpaces(InputText(QStringLiteral("Insert Autonumber Line"), QStringLiteral("Start numbering from:"),
                                   QStringLiteral("1"), QString(), 20, false, nullptr)
                             .trimmed()));
        if (!answer.isEmpty()) fAutoNumStart = StrToIntSafe(answer);
    }
    // Zero is a valid start, hence the comparison with >= 0. Kind 2 selects the numbered column,
    // next to 0 for an empty one and 1 for a copy, the tags used by InsertColumnNew1Click.
    if (fAutoNumStart >= 0) InsertColumn(*sgData, 2, fCol, fAutoNumStart);
}

void TfrmKvdCSVImp::InsertLineNew1Click(QObject* Sender)
{
    InsertLine(*sgData, tagOf(Sender), FRow);
}

void TfrmKvdCSVImp::AdjustColumnValues1Click(QObject* Sender)
{
    // Changed values can alter the analysis flags and the constraints on offer, so a successful
    // adjustment runs the analysis again and refills the boxes.
    if (AdjustColumnValues(*sgData, tagOf(Sender), fCol, ports())) btnRefreshConstraintsClick();
}

void TfrmKvdCSVImp::AdjColValsCase1Click(QObject* Sender)
{
    // Upper, lower and title case, tagged 0, 1 and 2, become the codes 4, 104 and 204, which do
    // not collide with the codes of the other adjust entries.
    AdjustColumnValues(*sgData, 100 * tagOf(Sender) + 4, fCol, ports());
}

void TfrmKvdCSVImp::SortByColAscAuto1Click(QObject* Sender)
{
    // fSortNumeric reflects the type of the current column, as set by selecting the column or by
    // choosing a type.
    SortByCol(*sgData, tagOf(Sender), fCol, fSortNumeric);
}

void TfrmKvdCSVImp::DeleteColumn1Click()
{
    if (DeleteColumn(*sgData, fCol, ports())) {
        // Deleting the last of four columns, index 3, leaves three and moves the selection to 2.
        // Deleting column 1 keeps index 1, which now holds its former neighbour; fCol is therefore
        // set to -1 so that the boxes are refilled even for an equal index.
        const int c = std::min(fCol, sgData->ColCount() - 1);
        fCol = -1;
        sgDataSelectCell(c, std::max(FRow, HeadCount));
        // If no column is left, c is -1 and the selection call does nothing, so the check is made
        // here as well.
        checkSheet();
    }
}

void TfrmKvdCSVImp::DeleteLine1Click()
{
    // Keeps FRow inside the grid: deleting row 11 of 12 rows leaves rows 0 to 10, and FRow becomes
    // 10. A deletion further up keeps the index, which then points at the following line.
    if (DeleteLine(*sgData, FRow, ports())) FRow = std::min(FRow, sgData->RowCount() - 1);
}
