// The visual styles: every name renders a sample window distinctly and readably; the registry
// names, applies and refuses styles.
#include "KMessg.h"
#include "StdForm.h"
#include "StyleRegistry.h"
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTableWidget>
#include <cmath>

namespace {
// Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted by how
// bright the eye finds it. The weights sum to 1, so black gives 0 and white gives 1.
double luminance(const QColor& c)
{
    auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

// The brighter colour goes on top, so the order of the arguments does not matter and the result
// runs from 1 (equal) to 21. White on black gives (1 + 0.05) / (0 + 0.05) = 21; the 0.05 also
// keeps a black divisor from being zero.
double contrast(const QColor& a, const QColor& b)
{
    double x = luminance(a), y = luminance(b);
    if (x < y) std::swap(x, y);
    return (x + 0.05) / (y + 0.05);
}

// A window of common widgets, some put into a state that differs from the default (checked,
// selected, part filled), so that a style shows more of its colours in one picture. The widgets
// made without a parent are adopted by the form through its layout and die with it.
struct SampleForm : TKForm {
    SampleForm()
    {
        auto* grid = new QGridLayout(this);
        auto* menu = new QMenuBar(this);
        menu->addMenu("&File");
        menu->addMenu("&Edit");
        // The menu bar belongs to the layout but takes no grid cell, so row 0 is still free for
        // the button and the edit.
        grid->setMenuBar(menu);
        grid->addWidget(new QPushButton("Button"), 0, 0);
        auto* edit = new QLineEdit("Line edit");
        edit->selectAll();
        grid->addWidget(edit, 0, 1);
        auto* check = new QCheckBox("Check box");
        check->setChecked(true);
        grid->addWidget(check, 1, 0);
        auto* combo = new QComboBox;
        combo->addItems({"Combo box", "two"});
        grid->addWidget(combo, 1, 1);
        auto* list = new QListWidget;
        list->addItems({"first", "second", "third"});
        list->setCurrentRow(1);
        grid->addWidget(list, 2, 0);
        auto* bar = new QProgressBar;
        bar->setValue(60);
        grid->addWidget(bar, 3, 0, 1, 2);
        auto* table = new QTableWidget(3, 2);
        table->setHorizontalHeaderLabels({"Name", "Value"});
        table->setItem(0, 0, new QTableWidgetItem("a"));
        grid->addWidget(table, 2, 1);
        auto* tabs = new QTabWidget;
        tabs->addTab(new QWidget, "Tab one");
        tabs->addTab(new QWidget, "Tab two");
        grid->addWidget(tabs, 4, 0, 1, 2);
        resize(420, 360);
    }
};

// A guard for the tests that switch styles. The style belongs to the whole application, and the
// destructor also runs when a failing ASSERT leaves the test early, so the next test still starts
// from "Windows".
struct RestoreWindows {
    ~RestoreWindows() { StyleRegistry::Instance().TrySetStyle("Windows"); }
};

// The program's styles, "Windows" and the 40 embedded ones (not an earlier test's broken one).
QStringList everyStyle()
{
    StyleRegistry& r = StyleRegistry::Instance();
    // Registering a set again keeps the names already known, so this works whichever tests ran
    // before. The order of the names can depend on those tests, so callers should find a style by
    // name, not by a fixed index.
    r.RegisterStyleSet(ssSkinpeek);
    QStringList names = r.StyleNames();
    names.removeAll("Broken Style");
    return names;
}
}

TEST(StyleRegistry, SetsNamesAndApplying)
{
    // The steps build on each other: the set of 20 is registered first, then the set of 40 that
    // contains it, and the apply cases use the names both have left in the registry.
    RestoreWindows restore;
    StyleRegistry& r = StyleRegistry::Instance();
    EXPECT_EQ(r.ActiveStyleName(), "Windows");

    const auto korveldesk = StyleRegistry::StyleSetEntries(ssKorveldesk);
    const auto skinpeek = StyleRegistry::StyleSetEntries(ssSkinpeek);
    EXPECT_EQ(korveldesk.size(), 20);
    EXPECT_EQ(skinpeek.size(), 40);
    const QStringList starred = {"Amethyst Kamri", "Aqua Light Slate", "Cyan Dusk", "Cyan Night",
        "Emerald Light Slate", "Iceberg Classico", "Khaki", "Lavender Classico", "Light", "Light Green", "Lilac",
        "Luna", "Pink", "Sapphire Kamri", "Sepia", "Silver", "Sky", "Slate Classico", "Smokey Quartz Kamri",
        "Turquoise Gray"};
    QStringList names;
    for (const auto& e : korveldesk) names << e.first;
    EXPECT_EQ(names, starred);
    // The second half of an entry is the name in capitals without its blanks: "Cyan Dusk" goes
    // with "CYANDUSK".
    for (const auto& e : skinpeek)
        EXPECT_EQ(e.second, e.first.toUpper().remove(' ')) << e.first.toStdString();

    r.RegisterStyleSet(ssKorveldesk);
    EXPECT_EQ(r.StyleNames(), QStringList({"Windows"}) + starred);
    r.RegisterStyleSet(ssSkinpeek);   // adds the other 20, keeps the ones known
    // "Windows" + 20 from the first set + 20 new ones from the second = 41; the 20 names the sets
    // share are not doubled.
    EXPECT_EQ(r.StyleNames().size(), 41);
    EXPECT_EQ(r.StyleNames().first(), "Windows");
    EXPECT_EQ(r.StyleNames().mid(1, 20), starred);

    struct Case { const char* apply; bool ok; const char* active; };
    // The rows run in order and each starts from the style the row before left active. "Nope" and
    // the empty name therefore expect "Cyan Dusk", set by the third row, which also shows that
    // case is ignored and the registered spelling is reported.
    const Case cases[] = {
        {"Cyan Dusk", true, "Cyan Dusk"},
        {"Windows", true, "Windows"},
        {"cyan dusk", true, "Cyan Dusk"},
        {"Nope", false, "Cyan Dusk"},
        {"", false, "Cyan Dusk"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.TrySetStyle(c.apply), c.ok) << c.apply;
        EXPECT_EQ(r.ActiveStyleName(), c.active) << c.apply;
    }

    // A registered name whose resource is missing or unreadable changes nothing.
    r.RegisterStyle("Broken Style", "NOSUCHSTYLE");
    // Registering does not reveal the bad resource; applying does. The palette is copied first to
    // show that the refusal comes before anything is changed. The name stays in the registry after
    // this test, which is why everyStyle() takes it out.
    const QPalette before = QApplication::palette();
    EXPECT_FALSE(r.TrySetStyle("Broken Style"));
    EXPECT_EQ(r.ActiveStyleName(), "Cyan Dusk");
    EXPECT_EQ(QApplication::palette(), before);
}

// Switching styles keeps the one Fusion under the style sheets; a style set elsewhere gives way to
// Fusion on the next switch.
TEST(StyleRegistry, SwitchesKeepOneFusion)
{
    RestoreWindows restore;
    StyleRegistry& r = StyleRegistry::Instance();
    const QStringList names = everyStyle();
    // the Fusion itself, or the one Qt's style-sheet style wraps
    auto fusion = []() -> QStyle* {
        QStyle* s = QApplication::style();
        // With a style sheet set, Qt's wrapper is the application style and the real one is found
        // among its children. With no such child the result is null, which the ASSERTs on it
        // catch.
        return s->name() == "fusion" ? s : s->findChild<QStyle*>();
    };
    ASSERT_TRUE(r.TrySetStyle("Cyan Dusk"));
    // A QPointer turns null when its style is deleted. A plain pointer could still match if a new
    // Fusion were created at the old address, and the loop below would miss the replacement.
    const QPointer<QStyle> first = fusion();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name(), "fusion");
    for (const QString& name : names) {
        ASSERT_TRUE(r.TrySetStyle(name)) << name.toStdString();
        EXPECT_EQ(fusion(), first.data()) << name.toStdString();
    }

    QStyle* other = QStyleFactory::create("Windows");
    ASSERT_NE(other, nullptr);
    // The application takes ownership of the style given to setStyle, so the test must not delete
    // it.
    QApplication::setStyle(other);
    ASSERT_NE(fusion(), first.data());
    ASSERT_TRUE(r.TrySetStyle("Light"));
    ASSERT_TRUE(fusion());
    // Only the kind of style is checked here, not its identity: after a foreign style was set, the
    // Fusion may be a new object.
    EXPECT_EQ(fusion()->name(), "fusion");
}

TEST(StyleRegistry, StyleFilesParseStrictly)
{
    struct Case { const char* text; bool ok; };
    // The accepted text shows the layout: a Name line, a [Palette] section of role=colour lines,
    // then a [StyleSheet] section taken as it stands. "#10203" is refused because five hex digits
    // do not make a colour.
    const Case cases[] = {
        {"Name=A\n[Palette]\nWindow=#102030\n[StyleSheet]\nQPushButton { color: red; }", true},
        {"Name=A\n[Palette]\nWindow=#10203\n", false},        // bad colour
        {"Name=A\n[Palette]\nWindowColour=#102030\n", false}, // unknown role
        {"[Palette]\nWindow=#102030\n", false},               // no name
        {"", false},
    };
    for (const Case& c : cases) {
        TStyleData d;
        EXPECT_EQ(StyleRegistry::ParseStyle(c.text, d, QPalette()), c.ok) << c.text;
    }
    // The good text is parsed once more to check what it yields, since the loop looks only at the
    // returned flag.
    TStyleData d;
    ASSERT_TRUE(StyleRegistry::ParseStyle(cases[0].text, d, QPalette()));
    EXPECT_EQ(d.Palette.color(QPalette::Window), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(d.StyleSheet, "QPushButton { color: red; }");
}

TEST(StyleRegistry, EveryStyleRendersDistinctlyAndReadably)
{
    RestoreWindows restore;
    StyleRegistry& r = StyleRegistry::Instance();
    const QStringList names = everyStyle();
    // A wrong count would mean a missing style or a stray name left by another test, so the slow
    // part is not started.
    ASSERT_EQ(names.size(), 41);

    SampleForm form;
    form.Show();
    QList<QImage> shots;
    for (const QString& name : names) {
        // shots[i] must be the picture of names[i]. Skipping a style that fails would shift the
        // later pictures against their names, so the test stops instead.
        ASSERT_TRUE(r.TrySetStyle(name)) << name.toStdString();
        // Handles the events the switch has queued, such as layout and style changes, before the
        // palette is read and the window is grabbed.
        QApplication::processEvents();
        const QPalette p = QApplication::palette();
        const QPair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
            {QPalette::WindowText, QPalette::Window}, {QPalette::Text, QPalette::Base},
            {QPalette::ButtonText, QPalette::Button}, {QPalette::HighlightedText, QPalette::Highlight}};
        // 4.5 is the WCAG AA minimum for text of normal size; the pairs are text roles with the
        // backgrounds they are drawn on.
        for (const auto& pr : pairs)
            EXPECT_GE(contrast(p.color(pr.first), p.color(pr.second)), 4.5)
                << name.toStdString() << " roles " << pr.first << "/" << pr.second;
        shots << form.grab().toImage();
    }
    // Starting j at i + 1 compares each pair once: 41 styles make 41 * 40 / 2 = 820 comparisons.
    for (int i = 0; i < shots.size(); ++i)
        for (int j = i + 1; j < shots.size(); ++j)
            EXPECT_NE(shots[i], shots[j]) << names[i].toStdString() << " vs " << names[j].toStdString();

    // A style looks the same whatever was applied before it.
    for (const char* before : {"Pink", "Carbon"}) {
        ASSERT_TRUE(r.TrySetStyle(before));
        QApplication::processEvents();
        ASSERT_TRUE(r.TrySetStyle("Cyan Dusk"));
        QApplication::processEvents();
        // Compared with the picture from the loop above, where another style came before, so
        // anything "Pink" or "Carbon" leaves behind shows up as a changed pixel.
        EXPECT_EQ(form.grab().toImage(), shots[names.indexOf("Cyan Dusk")]) << "after " << before;
    }

    // The contact sheet, for a person to look at.
    const int cols = 7, tw = shots[0].width() / 2, th = shots[0].height() / 2 + 18;
    // The division rounds up so that a part-filled last row gets its space: (41 + 7 - 1) / 7 = 6
    // rows, the last holding 6 pictures.
    QImage sheet(cols * tw, ((int(shots.size()) + cols - 1) / cols) * th, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int i = 0; i < shots.size(); ++i) {
        // Fills row by row: picture 9 goes to column 9 % 7 = 2 and row 9 / 7 = 1.
        const QPoint at((i % cols) * tw, (i / cols) * th);
        // The picture is scaled to half size and leaves the lowest 18 pixels of its cell for the
        // name.
        painter.drawImage(QRect(at, QSize(tw, th - 18)), shots[i]);
        painter.setPen(Qt::black);
        painter.drawText(QRect(at.x(), at.y() + th - 18, tw, 18), Qt::AlignCenter, names[i]);
    }
    // The painter has to let go of the image before it is saved.
    painter.end();
    const QString out = QCoreApplication::applicationDirPath() + "/style_contact_sheet.png";
    EXPECT_TRUE(sheet.save(out)) << out.toStdString();
}

// A disabled push button is told apart from an enabled one in every style: its text, the colour
// farthest from the button's face, fades toward that face.
TEST(StyleRegistry, DisabledButtonsAreToldApart)
{
    RestoreWindows restore;
    StyleRegistry& r = StyleRegistry::Instance();
    const QStringList names = everyStyle();
    ASSERT_EQ(names.size(), 41);
    TKForm form;
    auto* lay = new QGridLayout(&form);
    // Both buttons carry the same text, so a difference in the measured contrast comes from the
    // enabled state and not from the letters.
    auto* on = new QPushButton("Data Comparison");
    auto* off = new QPushButton("Data Comparison");
    off->setEnabled(false);
    lay->addWidget(on, 0, 0);
    lay->addWidget(off, 1, 0);
    form.Show();
    // the face beside the text, and the pixel of the text row that differs most from it
    auto text = [](QPushButton* b, QColor& Face) {
        // Samples the face near the top, above the text, then searches seven rows around the
        // middle over the full width. The button must be tall enough for row 6 to lie on its face
        // and clear of the letters.
        const QImage img = b->grab().toImage();
        const int y = img.height() / 2;
        Face = img.pixelColor(img.width() / 2, 6);
        // Starting from the face itself gives a contrast of 1, so a button whose text cannot be
        // seen fails the limits below instead of passing by chance.
        QColor far = Face;
        for (int x = 0; x < img.width(); ++x)
            for (int dy = -3; dy <= 3; ++dy) {
                const QColor c = img.pixelColor(x, y + dy);
                if (contrast(c, Face) > contrast(far, Face)) far = c;
            }
        return far;
    };
    for (const QString& name : names) {
        ASSERT_TRUE(r.TrySetStyle(name)) << name.toStdString();
        QApplication::processEvents();
        QColor faceOn, faceOff;
        const QColor a = text(on, faceOn), b = text(off, faceOff);
        // Each text is measured against the face of its own button, since a style may change the
        // face of a disabled one too. Contrasts of 9 and 3 pass with a ratio of 3; 4.5 and 3.5
        // fail with about 1.29, although both can be read.
        const double readOn = contrast(a, faceOn), readOff = contrast(b, faceOff);
        EXPECT_GE(readOn, 4.5) << name.toStdString();
        EXPECT_GE(readOff, 1.5) << name.toStdString() << ": the disabled text vanishes";
        EXPECT_GE(readOn / readOff, 1.5) << name.toStdString() << ": " << a.name().toStdString() << " on "
                                         << faceOn.name().toStdString() << " against " << b.name().toStdString() << " on "
                                         << faceOff.name().toStdString();
    }
}

TEST(StyleRegistry, MessageWindowKeepsItsOwnColours)
{
    RestoreWindows restore;
    StyleRegistry& r = StyleRegistry::Instance();
    // This set is enough: "Cyan Night" and "Light" are both in it, and "Windows" is there without
    // it.
    r.RegisterStyleSet(ssKorveldesk);
    for (const char* name : {"Cyan Night", "Windows", "Light"}) {
        ASSERT_TRUE(r.TrySetStyle(name));
        // A new window is made after each switch, so this covers windows created under a style,
        // not ones already open when the style changes.
        TKMessg* m = CreateMessgForm("H", "Text", 0, false, true, false, false, false, false);
        m->show();
        QApplication::processEvents();
        // The point lies near the left edge at half height and has to stay on plain background,
        // clear of the text; a new layout that puts something there breaks the check.
        EXPECT_EQ(m->grab().toImage().pixelColor(20, m->height() / 2), QColor(80, 64, 32)) << name;
        delete m;
    }
}
