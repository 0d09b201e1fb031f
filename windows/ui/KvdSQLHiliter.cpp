/*
 * Paints the image lists in code, sets up a preview editor with two completion pop-ups, and
 * refills completion words on request. The constructor creates the widgets first, then the images,
 * and calls FormCreate last because it uses both. updateSQLCodeCompHilite collects words into
 * local lists and then hands them to one pop-up and one highlighter, so both work from the same
 * set of names.
 */
#include "KvdSQLHiliter.h"

#include "Graphics.h"
#include "KvdQueryHistory.h"
#include "KvdSQLWords.h"
#include "SynCompletion.h"
#include "SynEdit.h"
#include "SynHighlighterSQL.h"
#include "SynSQLLexer.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The kind colours and letters of the completion images.
struct KindGlyph {
    int Color;
    const char* Letter;
};
// The position in this table is the image index in sqlImgs, so the order matters. A missing entry
// would be zero-filled and drawn as a black tile without a letter. Two kinds share "T" and differ
// by colour alone.
constexpr KindGlyph kKindGlyphs[kSQLWordKinds] = {
    {0x808080, "?"}, {0x800000, "K"}, {0x000080, "T"}, {0x0958FF, "F"}, {0x003FBF, "O"},
    {0xFF0080, "P"}, {0x606060, "D"}, {0xFFFFBB, "T"}, {0xEA7500, "C"}, {0xBB5E00, "I"},
    {0x8C4600, "R"}, {0x0746CC, "X"}, {0xFFFFC9, "V"}};

// The letter is two thirds of the tile high but at least 6 pixels: a 16 pixel tile gets 10.
QPixmap LetterGlyph(int Size, const QColor& Back, const QString& Letter)
{
    QPixmap pm(Size, Size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Back.darker(140));
    p.setBrush(Back);
    // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside the
    // pixmap.
    p.drawRoundedRect(QRectF(0.5, 0.5, Size - 1, Size - 1), Size / 5.0, Size / 5.0);
    QFont f = p.font();
    f.setPixelSize(std::max(6, Size * 2 / 3));
    f.setBold(true);
    p.setFont(f);
    // Pale tiles get a black letter: 0xFFFFBB has lightness (255 + 187) / 2 = 221, above 150,
    // while 0x808080 gives 128 and a white one.
    p.setPen(Back.lightness() > 150 ? Qt::black : Qt::white);
    p.drawText(QRect(0, 0, Size, Size), Qt::AlignCenter, Letter);
    return pm;
}

// A numbered bookmark flag.
QPixmap BookMarkGlyph(int Digit)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath flag;
    flag.moveTo(2, 1);
    flag.lineTo(14, 1);
    flag.lineTo(14, 15);
    flag.lineTo(8, 11);
    flag.lineTo(2, 15);
    flag.closeSubpath();
    p.setPen(QColor(0, 70, 140));
    p.setBrush(QColor(40, 130, 220));
    p.drawPath(flag);
    QFont f = p.font();
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // The text box ends at y = 11, where the notch in the flag's lower edge begins, so the digit
    // stays on the blue.
    p.drawText(QRect(2, 1, 12, 10), Qt::AlignCenter, QString::number(Digit));
    return pm;
}

// Distinct drawn glyphs for numbered lists: a shape by index, a hue by index.
QPixmap ShapeGlyph(int Size, int Index)
{
    QPixmap pm(Size, Size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // 47 shares no factor with 360, so a hue comes back only after 360 indexes, though the shape
    // repeats every 6. Index 8 gives 376 % 360 = 16.
    const QColor c = QColor::fromHsv((Index * 47) % 360, 170, 200);
    p.setPen(QPen(c.darker(150), 1));
    p.setBrush(c);
    // The margin scales with the tile: 16 pixels give m = 2 and a 12 pixel shape.
    const double m = Size / 8.0;
    const QRectF r(m, m, Size - 2 * m, Size - 2 * m);
    switch (Index % 6) {
    case 0: p.drawRoundedRect(r, m, m); break;
    case 1: p.drawEllipse(r); break;
    case 2: p.drawPolygon(QPolygonF({r.bottomLeft(), QPointF(r.center().x(), r.top()), r.bottomRight()})); break;
    case 3:
        p.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                                 QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())}));
        break;
    case 4: p.drawRect(QRectF(r.left(), r.center().y() - m, r.width(), 2 * m)); break;
    default: {
        QPainterPath plus;
        plus.addRect(QRectF(r.center().x() - m, r.top(), 2 * m, r.height()));
        plus.addRect(QRectF(r.left(), r.center().y() - m, r.width(), 2 * m));
        // Merges the two bars into one outline. Without it the path's default odd-even fill would
        // leave a hole where they cross.
        p.drawPath(plus.simplified());
        break;
    }
    }
    return pm;
}

// Replaces whatever the list held, so image i is always the glyph of index i.
void FillShapes(TImageList& L, int Size, int Count)
{
    L.Width = L.Height = Size;
    L.Images.clear();
    for (int i = 0; i < Count; ++i) L.Images.append(ShapeGlyph(Size, i));
}

const char* const kSampleScript =
    "/* Lodestaff SQL highlighting */\r\n"
    "CREATE TABLE IF NOT EXISTS Customers (\r\n"
    "    id INTEGER PRIMARY KEY,\r\n"
    "    \"name\" TEXT NOT NULL DEFAULT '',\r\n"
    "    credit REAL DEFAULT 0.0\r\n"
    ");\r\n"
    "PRAGMA foreign_keys = 1;\r\n"
    "SELECT id, upper(name), md5(name), :param\r\n"
    "  FROM Customers\r\n"
    " WHERE credit > 1.5 -- a comment\r\n"
    " ORDER BY 2;\r\n";

}  // namespace

TfrmKvdSQLHilite::TfrmKvdSQLHilite(QWidget* parent) : TKForm(parent)
{
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("frmKvdSQLHilite"));
    SetCaption(QStringLiteral("Lodestaff Syntax Highlighting Options"));
    resize(612, 277);
    SynCompletion = new TSynCompletionProposal(this);
    SynCompletion->setObjectName(QStringLiteral("SynCompletion"));
    SynCompletion->Title = QStringLiteral("SQLite SQL Completion:");
    SynComplHist = new TSynCompletionProposal(this);
    SynComplHist->setObjectName(QStringLiteral("SynComplHist"));
    SynComplHist->Title = QStringLiteral("SQLite functions");
    SynComplHist->NbLinesInWindow = 24;
    SQLSyn1 = new TSynSQLSyn(this);
    ApplySQLSynLayout(*SQLSyn1, true);
    SynEdit1 = new TSynEdit(this);
    SynEdit1->setObjectName(QStringLiteral("SynEdit1"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(SynEdit1);

    // Starts from an empty list so that the first kind lands on index 0.
    sqlImgs.Images.clear();
    for (const KindGlyph& g : kKindGlyphs)
        sqlImgs.Images.append(LetterGlyph(16, ColorToQColor(g.Color), QString::fromLatin1(g.Letter)));
    // The digit equals the image index, which FormCreate relies on when it takes bitmap 5.
    for (int i = 0; i < 10; ++i) imgListBookMarks.Images.append(BookMarkGlyph(i));
    FillShapes(imgsMenu, 16, 133);
    FillShapes(imgsTree, 20, 20);
    FillShapes(imgsTabs, 24, 16);
    // Has to follow the loop that fills sqlImgs, or the pop-ups would be given an empty list.
    for (TSynCompletionProposal* p : {SynCompletion, SynComplHist}) p->Images = sqlImgs.Images;
    FormCreate();
}

TfrmKvdSQLHilite::~TfrmKvdSQLHilite() = default;

void TfrmKvdSQLHilite::FormCreate()
{
    SynEdit1->SetText(QString::fromLatin1(kSampleScript));
    TSynSQLLexer::Attach(SynEdit1, SQLSyn1);
    // the preview gutter: a margin of texts, a click sets bookmark 5
    SynEdit1->OnGutterGetText = [](int Line) { return GutterText(Line); };
    SynEdit1->UpdateGutter();
    SynEdit1->markerDefine(imgListBookMarks.Bitmap(5), 5);
    SynEdit1->OnGutterClick = [this](int Line) { SynEdit1GutterClick(Line); };
    // Fills the function pop-up and SQLSyn1's table names. The database is null here although
    // schema words are asked for, so GatherSQLSchemaWords must cope with null.
    updateSQLCodeCompHilite(SQLSyn1, SynComplHist, nullptr, true, true, true);
    // SynCompletion gets only its editor here; its words come when a caller passes it to
    // updateSQLCodeCompHilite.
    SynCompletion->AddEditor(SynEdit1);
    SynCompletion->SetEditor(SynEdit1);
}

QString TfrmKvdSQLHilite::GutterText(int Line)
{
    // The leading :: picks the free function; without it this method would call itself without
    // end.
    return ::GutterText(Line);
}

void TfrmKvdSQLHilite::SynEdit1GutterClick(int Line)
{
    SynEdit1->SetBookMark(5, Line);
}

// Everything that gathers words works on locals, so an exception there returns false with the
// pop-up and the highlighter still holding their former words.
bool TfrmKvdSQLHilite::updateSQLCodeCompHilite(TSynSQLSyn* synHighlight, TSynCompletionProposal* synComp,
                                               TSQLite3Database* sqlDB, bool inclDBObjects, bool inclPragmas,
                                               bool useImgs)
{
    if (!synHighlight || !synComp) return false;
    try {
        TStringList L;
        if (inclDBObjects) GatherSQLSchemaWords(sqlDB, L);
        AppendBuiltInSQLWords(L, inclPragmas);
        TSQLWordLists lists;
        // table names are never keywords: the names are set once, at the end
        FillSQLWordLists(L, SQLWordColorsOf(*synHighlight), [&](const QString& w) { return synHighlight->IsKeyword(w); },
                         useImgs, lists);
        // Cancelled before the swap, so that an open proposal does not carry on over replaced
        // items.
        synComp->Cancel();
        // The shown and the inserted texts are matched by index, so both lists must come from the
        // same fill and be replaced together.
        synComp->ItemList() = lists.ItemList;
        synComp->InsertList() = lists.InsertList;
        synHighlight->SetTableNames(lists.TableNames);
        return true;
    } catch (...) {
        return false;
    }
}
