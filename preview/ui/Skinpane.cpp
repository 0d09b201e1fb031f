/*
 * Builds the preview window and keeps its three style pickers, the combo box cb, the list lb and
 * the menu under mnuStyle, on the same row. The constructor makes the controls, then the menu,
 * then lets FormCreate apply the parameters and fill the pickers. Every pick ends in cbClick,
 * which applies the style and brings the other two pickers into line. Closing by any route passes
 * through FormCloseQuery, which writes fCancelStyle to the reply file; confirming differs from
 * cancelling only in that it changes fCancelStyle first.
 */
#include "Skinpane.h"
#include "Dialogs.h"
#include "StdTools.h"
#include "StyleRegistry.h"
#include "TMenuItem.h"
#include "TStringGridView.h"
#include <QScrollBar>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QTabWidget>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {
// Sixteen fields in each of seven rows, matching the column and row counts set in buildControls.
// The figures form a small sum in column D: 150 and 200 give the total 350.
const char* const kSampleRows[] = {
    "~,A,B,C,D,E,F,G,H,I,J,K,L,M,N,O",
    "1, , , , , , , , , , , , , , , ",
    "2, , , ,150,,, , , , , , , , , ",
    "3, , , ,200,,, , , , , , , , , ",
    "4, , , ,===,,, , , , , , , , , ",
    "5, , ,Tot,350,,,,, , , , , , , ",
    "6, , , , , , , , , , , , , , , ",
};
} // namespace

// Qt's argument list needs a live application object, so the constructor's default argument can be
// used only after one exists.
QStringList TfrmStyleTest::ProcessParams() { return QCoreApplication::arguments().mid(1); }

TfrmStyleTest::TfrmStyleTest(const QStringList& Params, QWidget* parent) : TForm(parent), fParams(Params)
{
    setObjectName(QStringLiteral("frmStyleTest"));
    // The order matters: buildMenu attaches the pop-up to controls made here, and FormCreate fills
    // both. The close handler is set before FormCreate because that may already ask for a close.
    buildControls();
    buildMenu();
    OnCloseQuery = [this](TForm* s, bool& c) { FormCloseQuery(s, c); };
    FormCreate();
}

// sg is a child widget, which the base class would delete only after the member sgGrid is gone.
// Deleting it here keeps the view from outliving its data.
TfrmStyleTest::~TfrmStyleTest()
{
    // the view goes before the grid it shows
    delete sg;
    sg = nullptr;
    // Made without an owner, so it has to be deleted by hand.
    delete PopupMenu1;
}

TMenuItem* TfrmStyleTest::addItem(TMenuItem* Parent, const QString& Caption)
{
    auto* m = new TMenuItem(this);
    m->SetCaption(Caption);
    Parent->Add(m);
    return m;
}

void TfrmStyleTest::buildMenu()
{
    PopupMenu1 = new TMenuItem();
    addItem(PopupMenu1, QStringLiteral("Default Menu Item"));
    // Stays empty until FormCreate knows which styles are on offer.
    mnuStyle = addItem(PopupMenu1, QStringLiteral("Style Selection"));
    addItem(PopupMenu1, QStringLiteral("-"));
    TMenuItem* expanded = addItem(PopupMenu1, QStringLiteral("Expanded Menu Item"));
    TMenuItem* sub31 = addItem(expanded, QStringLiteral("Sub Menu Item 3.1"));
    addItem(sub31, QStringLiteral("Sub menu Item 3.1.1"));
    addItem(sub31, QStringLiteral("-"));
    addItem(sub31, QStringLiteral("Sub Menu Item 3.1.2"));
    addItem(sub31, QStringLiteral("Sub Menu Item 3.1.3"));
    addItem(expanded, QStringLiteral("Sub Menu Item 3.2"));
    addItem(expanded, QStringLiteral("Sub menu Item 3.3"));
    addItem(expanded, QStringLiteral("Sub Menu Item 3.4"));
    addItem(PopupMenu1, QStringLiteral("Disable Menu Item"))->setEnabled(false);
    ConfirmStyle1 = addItem(PopupMenu1, QStringLiteral("Confirm selected Style"));
    ConfirmStyle1->SetOnClick([this](QObject*) { btn2Click(); });
    Cancel1 = addItem(PopupMenu1, QStringLiteral("Cancel"));
    Cancel1->SetOnClick([this](QObject*) { Cancel1Click(); });
    // These pointers are null until buildControls has run. cb is not in the list; a request it
    // leaves unhandled goes up to its parent Panel1, which is.
    for (QWidget* w : std::initializer_list<QWidget*>{ScrollBox1, Label1, Edit1, CheckBox1, CheckBox2, RadioButton1,
                                                      RadioButton2, ColorBox1, ProgressBar1, TrackBar1, lb, Panel1,
                                                      btn1, Label2, btn2, Memo1, sg})
        attachMenu(w);
}

void TfrmStyleTest::attachMenu(QWidget* w)
{
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives the point in w's own coordinates, so w is captured to map it to the screen;
    // one handler shared without w would open the menu in the wrong place.
    connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& p) {
        if (PopupMenu1->SubMenu()) PopupMenu1->SubMenu()->popup(w->mapToGlobal(p));
    });
}

void TfrmStyleTest::buildControls()
{
    // FormCreate centres the window from this size, so it must be set before then.
    setFixedSize(301, 208);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(this);
    top->addWidget(PageControl1);

    TabSheet1 = new QWidget();
    auto* p1 = new QVBoxLayout(TabSheet1);
    p1->setContentsMargins(2, 2, 2, 2);
    ScrollBox1 = new QScrollArea(TabSheet1);
    ScrollBox1->setWidgetResizable(true);
    auto* box = new QWidget();
    auto* bl = new QVBoxLayout(box);
    Label1 = new QLabel(QStringLiteral("Edit field:"), box);
    Edit1 = new QLineEdit(QStringLiteral("John Doe"), box);
    CheckBox1 = new QCheckBox(QStringLiteral("CheckBox1"), box);
    CheckBox1->setChecked(true);
    CheckBox2 = new QCheckBox(QStringLiteral("CheckBox2"), box);
    RadioButton1 = new QRadioButton(QStringLiteral("RadioButton1"), box);
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("RadioButton2"), box);
    ColorBox1 = new QComboBox(box);
    for (const char* c : {"Black", "Maroon", "Green", "Olive", "Navy", "Purple", "Teal", "Gray", "Silver", "Red",
                          "Lime", "Yellow", "Blue", "Fuchsia", "Aqua", "White"}) {
        QPixmap px(12, 12);
        // The colour comes from the entry's own name: "Maroon" is looked up as the colour name
        // "maroon". A new entry therefore needs a name that Qt knows.
        px.fill(QColor(QString::fromLatin1(c).toLower()));
        ColorBox1->addItem(QIcon(px), QString::fromLatin1(c));
    }
    ProgressBar1 = new QProgressBar(box);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(80);
    TrackBar1 = new QSlider(Qt::Horizontal, box);
    TrackBar1->setRange(0, 100);
    TrackBar1->setValue(80);
    // Connected after the start value is set, so building the form does not call the handler; both
    // bars are given 80 separately.
    connect(TrackBar1, &QSlider::valueChanged, this, [this] { TrackBar1Change(); });
    lb = new QListWidget(box);
    lb->setMinimumHeight(120);
    connect(lb, &QListWidget::itemDoubleClicked, this, [this] { lbDblClick(); });
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, Edit1, CheckBox1, CheckBox2, RadioButton1, RadioButton2,
                                                      ColorBox1, ProgressBar1, TrackBar1, lb})
        bl->addWidget(w);
    // The box is handed over once its layout is filled, and the scroll area then owns it.
    ScrollBox1->setWidget(box);
    p1->addWidget(ScrollBox1, 1);

    Panel1 = new QWidget(TabSheet1);
    auto* pl = new QHBoxLayout(Panel1);
    pl->setContentsMargins(0, 0, 0, 0);
    btn1 = new QPushButton(QStringLiteral("?"), Panel1);
    btn1->setFixedWidth(24);
    connect(btn1, &QPushButton::clicked, this, [this] { btn1Click(); });
    Label2 = new QLabel(QStringLiteral("Select Style: "), Panel1);
    cb = new QComboBox(Panel1);
    cb->setMaxVisibleItems(20);
    // activated fires for a choice by the user, not for setCurrentIndex. Code that moves the combo
    // box itself must call cbClick afterwards.
    connect(cb, &QComboBox::activated, this, [this] { cbClick(); });
    btn2 = new QPushButton(QStringLiteral("Confirm"), Panel1);
    connect(btn2, &QPushButton::clicked, this, [this] { btn2Click(); });
    pl->addWidget(btn1);
    pl->addWidget(Label2);
    pl->addWidget(cb, 1);
    pl->addWidget(btn2);
    p1->addWidget(Panel1);
    PageControl1->addTab(TabSheet1, QStringLiteral("Page 1"));

    TabSheet2 = new QWidget();
    auto* p2 = new QVBoxLayout(TabSheet2);
    p2->setContentsMargins(2, 2, 2, 2);
    Memo1 = new QPlainTextEdit(TabSheet2);
    Memo1->setReadOnly(true);
    sgGrid.SetColCount(16);
    sgGrid.SetRowCount(7);
    sg = new TStringGridView(&sgGrid, TabSheet2);
    // every row of the sample in view at the window's fixed size; the help text takes the rest
    const int rowHeight = sg->fontMetrics().height() + 4;
    sgGrid.SetRowHeightDefault(rowHeight);
    // With a font height of 16 a row takes 20 pixels, so seven rows take 140, plus the scroll
    // bar's height and the frame at top and bottom.
    sg->setFixedHeight(sgGrid.RowCount() * rowHeight + sg->horizontalScrollBar()->sizeHint().height() +
                       2 * sg->frameWidth());
    Memo1->setMinimumHeight(0);
    p2->addWidget(Memo1, 1);
    p2->addWidget(sg);
    PageControl1->addTab(TabSheet2, QStringLiteral("Page 2"));
}

void TfrmStyleTest::FormCreate()
{
    // 1: caption, no reply, centred
    SetCaption(QStringLiteral("Style Preview"));
    fOutFile.clear();
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
    // On a 1920 by 1080 screen the 301 by 208 window goes to 960 - 150 = 810 and 540 - 104 = 436,
    // as the halves are whole numbers.
    QPoint at(screen.width() / 2 - width() / 2, screen.height() / 2 - height() / 2);
    // 2: the parameters
    const TPreviewParams p = PreviewCommandLine(fParams);
    SetCaption(p.Caption);
    fOutFile = p.OutFile;
    // 3: the menu's style items and the reply's default
    mnuStyle->Clear();
    // Taken as given, even when the style turns out not to be on offer. Without a start parameter
    // it is empty, and closing unconfirmed then writes an empty line.
    fCancelStyle = p.StartStyle;
    // 4-6: the offered styles
    StyleRegistry& reg = StyleRegistry::Instance();
    const TPreviewStyleChoice choice = PreviewStyleChoice(reg.StyleNames(), p, reg.ActiveStyleName());
    if (choice.Names.isEmpty()) {
        MessageDlg(QStringLiteral("No viable Styles to preview, Press any Key to continue..."), mtWarning, mbOK);
        // The constructor is still running here, so the close is handed to PulseCall and not made
        // directly.
        PulseCall(50, 1, TObjProcedure(this, &TfrmStyleTest::Close));
    } else {
        // cb, lb and the style menu get the same names in the same order, so one index is valid in
        // all three. Sorting or filtering just one of them would break the pickers.
        cb->clear();
        lb->clear();
        cb->addItems(choice.Names);
        lb->addItems(choice.Names);
        cb->setCurrentIndex(choice.Index);
        lb->setCurrentRow(choice.Index);
        for (int i = 0; i < choice.Names.size(); ++i) {
            TMenuItem* m = NewMenuItem(this, choice.Names[i], i, [this](QObject* s) { mnuStyleItem1Click(s); },
                                       QString(), false, -1);
            mnuStyle->Add(m);
        }
        // Setting the index above did not apply the style, so this does. It comes after the menu
        // is filled because it also marks the default item there.
        cbClick();
    }
    // 7: the stale reply and the help text
    if (!fOutFile.isEmpty() && QFile::exists(fOutFile)) QFile::remove(fOutFile);
    // A reply file decides which help is shown. The memo gets plain line feeds, and MemoText puts
    // the CR LF back.
    Memo1->setPlainText(PreviewHelpText(!fOutFile.isEmpty()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // 8: page 1 and the sample grid
    PageControl1->setCurrentIndex(0);
    TStringList rows;
    for (const char* r : kSampleRows) rows.Add(QString::fromLatin1(r));
    CSVToGrid(sgGrid, rows, u',');
    // Widths are fitted to the cell texts, so the grid must be filled first.
    AutoSizeGridCols(sgGrid, 0, 0, false, false, false, 6);
    // 9: the position
    if (p.Left) at.setX(*p.Left);
    // The coordinates are independent: "X=40" alone moves the example window above to 40, 436.
    if (p.Top) at.setY(*p.Top);
    move(at);
}

// Without a reply file the window just closes. A failed write keeps it open after the message, so
// the choice is not lost and closing can be tried again.
void TfrmStyleTest::FormCloseQuery(TForm*, bool& CanClose)
{
    CanClose = true;
    if (fOutFile.isEmpty()) return;
    QString err;
    if (WritePreviewReply(fOutFile, fCancelStyle, err)) return;
    ShowErrorBox(QStringLiteral("Unable to write the reply file \"") + fOutFile + QStringLiteral("\": ") + err);
    CanClose = false;
}

void TfrmStyleTest::cbClick()
{
    const QString name = cb->currentText();
    StyleRegistry& reg = StyleRegistry::Instance();
    // A style that is already active is not set again. After a failure the code goes on, so the
    // list and menu still follow the combo box.
    if (name != reg.ActiveStyleName() && !reg.TrySetStyle(name))
        ShowErrorBox(QStringLiteral("Unable to apply the style \"") + name + QStringLiteral("\"."));
    int found = -1;
    for (int i = 0; i < cb->count() && found < 0; ++i)
        if (SameTextASCII(cb->itemText(i), name)) found = i;
    // Reached with an empty combo box, when there is no row to mark.
    if (found < 0) return;
    lb->setCurrentRow(found);
    // Every item is set, not just the new one, so the previous default mark is cleared.
    for (int i = 0; i < mnuStyle->Count(); ++i) mnuStyle->Items(i)->SetDefault(i == found);
}

void TfrmStyleTest::btn2Click()
{
    // Must come before Close, which leads to FormCloseQuery and the writing of this value.
    fCancelStyle = cb->currentText();
    Close();
}

void TfrmStyleTest::Cancel1Click() { Close(); }

void TfrmStyleTest::lbDblClick()
{
    // The row is -1 when the list has no current entry.
    if (lb->currentRow() < 0) return;
    cb->setCurrentIndex(lb->currentRow());
    cbClick();
}

void TfrmStyleTest::mnuStyleItem1Click(QObject* Sender)
{
    auto* m = qobject_cast<TMenuItem*>(Sender);
    // The tag is the item's row in cb; the range check keeps a foreign or outdated item from
    // selecting a row that does not exist.
    if (!m || m->Tag() < 0 || m->Tag() >= cb->count()) return;
    cb->setCurrentIndex(int(m->Tag()));
    cbClick();
}

void TfrmStyleTest::btn1Click() { PageControl1->setCurrentIndex(1); }

// Both ranges are 0 to 100, so the value carries over without scaling.
void TfrmStyleTest::TrackBar1Change() { ProgressBar1->setValue(TrackBar1->value()); }

// Walks the text blocks: "a", blank, "b" gives three lines with the blank one kept, while an empty
// memo gives an empty string.
QString TfrmStyleTest::MemoText() const
{
    QString s;
    for (QTextBlock b = Memo1->document()->begin(); b.isValid(); b = b.next()) {
        // the last block after a final line break is empty and no line
        if (!b.next().isValid() && b.text().isEmpty()) break;
        s += b.text() + QStringLiteral("\r\n");
    }
    return s;
}
