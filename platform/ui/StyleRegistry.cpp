/*
 * Keeps a list of named styles and applies one to the running QApplication as a palette plus a
 * style sheet over Fusion. TrySetStyle gets its data from LoadStyle, which finds the registered
 * entry, reads its resource and lets ParseStyle turn the text into a TStyleData. Entry 0 has no
 * resource: it stands for the palette the application had at the first load, with weak contrasts
 * mended. LoadStyle also passes that palette to ParseStyle as the base, so it has to be captured
 * before a style is applied.
 */
#include "StyleRegistry.h"
#include "Graphics.h"
#include <QApplication>
#include <QFile>
#include <QStyle>
#include <QStyleFactory>

// Stays outside the unnamed namespace, since Q_INIT_RESOURCE cannot be used inside one. The call
// is what registers the resources when they are linked in from a static library.
static void initStyleResources() { Q_INIT_RESOURCE(lodestaff_styles); }

namespace {
const char* const kWindows = "Windows";

// The flag marks the entries that ssKorveldesk offers; ssSkinpeek takes the whole table.
struct SetEntry { const char* resource; const char* display; bool korveldesk; };
const SetEntry kEmbedded[] = {
    {"AMAKRITS", "Amakrits", false},
    {"AMETHYSTKAMRI", "Amethyst Kamri", true},
    {"AQUAGRAPHITE", "Aqua Graphite", false},
    {"AQUALIGHTSLATE", "Aqua Light Slate", true},
    {"AURIC", "Auric", false},
    {"BLUEGRAPHITE", "Blue Graphite", false},
    {"CARBON", "Carbon", false},
    {"CHARCOALDARKSLATE", "Charcoal Dark Slate", false},
    {"COBALTXEMEDIA", "Cobalt Xemedia", false},
    {"CYANDUSK", "Cyan Dusk", true},
    {"CYANNIGHT", "Cyan Night", true},
    {"EMERALDLIGHTSLATE", "Emerald Light Slate", true},
    {"GLOSSY", "Glossy", false},
    {"GOLDENGRAPHITE", "Golden Graphite", false},
    {"GREENGRAPHITE", "Green Graphite", false},
    {"ICEBERGCLASSICO", "Iceberg Classico", true},
    {"KHAKI", "Khaki", true},
    {"LAVENDERCLASSICO", "Lavender Classico", true},
    {"LIGHT", "Light", true},
    {"LIGHTGREEN", "Light Green", true},
    {"LILAC", "Lilac", true},
    {"LUNA", "Luna", true},
    {"METROPOLISUIBLACK", "Metropolis UI Black", false},
    {"METROPOLISUIBLUE", "Metropolis UI Blue", false},
    {"METROPOLISUIDARK", "Metropolis UI Dark", false},
    {"METROPOLISUIGREEN", "Metropolis UI Green", false},
    {"OBSIDIAN", "Obsidian", false},
    {"ORANGE", "Orange", false},
    {"ORANGEGRAPHITE", "Orange Graphite", false},
    {"PINK", "Pink", true},
    {"RUBYGRAPHITE", "Ruby Graphite", false},
    {"SAPPHIREKAMRI", "Sapphire Kamri", true},
    {"SEPIA", "Sepia", true},
    {"SILVER", "Silver", true},
    {"SKY", "Sky", true},
    {"SLATECLASSICO", "Slate Classico", true},
    {"SMOKEYQUARTZKAMRI", "Smokey Quartz Kamri", true},
    {"TABLETDARK", "Tablet Dark", false},
    {"TURQUOISEGRAY", "Turquoise Gray", true},
    {"YELLOWGRAPHITE", "Yellow Graphite", false},
};

// The keys a style file may use for colours. They are compared exactly, so "window" is not
// "Window".
struct RoleName { const char* name; QPalette::ColorRole role; };
const RoleName kRoles[] = {
    {"Window", QPalette::Window}, {"WindowText", QPalette::WindowText}, {"Base", QPalette::Base},
    {"AlternateBase", QPalette::AlternateBase}, {"ToolTipBase", QPalette::ToolTipBase},
    {"ToolTipText", QPalette::ToolTipText}, {"PlaceholderText", QPalette::PlaceholderText},
    {"Text", QPalette::Text}, {"Button", QPalette::Button}, {"ButtonText", QPalette::ButtonText},
    {"BrightText", QPalette::BrightText}, {"Light", QPalette::Light}, {"Midlight", QPalette::Midlight},
    {"Mid", QPalette::Mid}, {"Dark", QPalette::Dark}, {"Shadow", QPalette::Shadow},
    {"Highlight", QPalette::Highlight}, {"HighlightedText", QPalette::HighlightedText},
    {"Link", QPalette::Link}, {"LinkVisited", QPalette::LinkVisited},
};

// Linear blend per channel: t = 0 gives a, t = 1 gives b. The result is opaque, as alpha is not
// carried over.
QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() * (1 - t) + b.redF() * t), float(a.greenF() * (1 - t) + b.greenF() * t),
                            float(a.blueF() * (1 - t) + b.blueF() * t));
}

// Disabled texts fade toward their background.
void deriveDisabled(QPalette& p)
{
    // Each text role is blended half and half with the role it is drawn on, so black text on a
    // white Base turns mid grey.
    const QPalette::ColorGroup d = QPalette::Disabled;
    p.setColor(d, QPalette::WindowText, mix(p.color(QPalette::Active, QPalette::WindowText), p.color(QPalette::Window), 0.5));
    p.setColor(d, QPalette::Text, mix(p.color(QPalette::Active, QPalette::Text), p.color(QPalette::Base), 0.5));
    p.setColor(d, QPalette::ButtonText, mix(p.color(QPalette::Active, QPalette::ButtonText), p.color(QPalette::Button), 0.5));
}

// A text pair of the start palette that falls short of 4.5:1 gets its background moved away
// from the text until it reads.
void mendContrast(QPalette& p)
{
    const QPair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
        {QPalette::WindowText, QPalette::Window}, {QPalette::Text, QPalette::Base},
        {QPalette::ButtonText, QPalette::Button}, {QPalette::HighlightedText, QPalette::Highlight}};
    for (const auto& pr : pairs) {
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
            const QColor fg = p.color(g, pr.first);
            const QColor bg = p.color(g, pr.second);
            if (ContrastRatio(fg, bg) >= 4.5) continue;
            // Light text pushes its background toward black, other text toward white; the text
            // colour itself is not touched.
            const QColor away = RelativeLuminance(fg) > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
            QColor c = bg;
            // Each step blends from the original bg, 2% further each time, so step 10 is 20% of
            // the way and step 50 is plain black or white. Aiming at 4.6 leaves a small margin
            // above the 4.5 tested before.
            for (int i = 1; i <= 50 && ContrastRatio(fg, c) < 4.6; ++i) c = mix(bg, away, i / 50.0);
            p.setColor(g, pr.second, c);
        }
    }
}

// A sheet that colours push buttons and has no rule for disabled ones draws both alike: a
// disabled button's text takes the palette's disabled colour, faded toward the button face.
QString withDisabledButtons(const QString& Sheet, const QPalette& P)
{
    if (!Sheet.contains(QLatin1String("QPushButton")) || Sheet.contains(QLatin1String("QPushButton:disabled")))
        return Sheet;
    // The arg call applies to the added rule alone, so a percent sign in the sheet itself is left
    // as it is.
    return Sheet + QStringLiteral("\nQPushButton:disabled { color: %1; }")
                       .arg(P.color(QPalette::Disabled, QPalette::ButtonText).name());
}
}

StyleRegistry& StyleRegistry::Instance()
{
    static StyleRegistry r;
    return r;
}

StyleRegistry::StyleRegistry()
{
    initStyleResources();
    // Must be the first entry: LoadStyle treats index 0 as the style without a resource.
    FEntries.append({QString::fromLatin1(kWindows), QString()});
    FActive = QString::fromLatin1(kWindows);
}

void StyleRegistry::captureStart()
{
    // Captures once only, as a later call would take the palette of an applied style for the start
    // palette. Without an application nothing is marked as captured, so a later call can still do
    // it.
    if (FStartCaptured || !qApp) return;
    FStartCaptured = true;
    FStartPalette = QApplication::palette();
    mendContrast(FStartPalette);
}

QList<QPair<QString, QString>> StyleRegistry::StyleSetEntries(TStyleSet Set)
{
    QList<QPair<QString, QString>> r;
    for (const SetEntry& e : kEmbedded)
        if (Set == ssSkinpeek || e.korveldesk)
            r.append({QString::fromLatin1(e.display), QString::fromLatin1(e.resource)});
    return r;
}

void StyleRegistry::RegisterStyle(const QString& DisplayName, const QString& ResourceName)
{
    // Names that differ only in ASCII case count as the same, so "light" after "Light" is dropped,
    // and "Windows" cannot be registered a second time.
    if (DisplayName.trimmed().isEmpty() || indexOf(DisplayName) >= 0) return;
    FEntries.append({DisplayName, ResourceName});
}

void StyleRegistry::RegisterStyleSet(TStyleSet Set)
{
    for (const auto& e : StyleSetEntries(Set)) RegisterStyle(e.first, e.second);
}

QStringList StyleRegistry::StyleNames() const
{
    QStringList r;
    for (const Entry& e : FEntries) r << e.Name;
    return r;
}

int StyleRegistry::indexOf(const QString& Name) const
{
    // QByteArray's toLower changes only A to Z; letters outside ASCII have to match exactly.
    const QByteArray n = Name.toUtf8().toLower();
    for (int i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].Name.toUtf8().toLower() == n) return i;   // ASCII case-blind
    return -1;
}

bool StyleRegistry::IsRegistered(const QString& Name) const { return indexOf(Name) >= 0; }

bool StyleRegistry::ParseStyle(const QByteArray& Text, TStyleData& Data, const QPalette& Start)
{
    // Data is reset before parsing, so after a false result it holds a partly filled style, not
    // the caller's earlier one. Roles the text does not name keep the colours of Start.
    Data = TStyleData();
    Data.Palette = Start;
    const QString text = QString::fromUtf8(Text);
    const qsizetype sheetAt = text.indexOf(QLatin1String("[StyleSheet]"));
    const QString head = sheetAt < 0 ? text : text.left(sheetAt);
    int roles = 0;
    for (QString line : head.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        // Section headings and comment lines are skipped. The # counts only at the start of a
        // line, so in "Base=#202020" it belongs to the value.
        if (line.isEmpty() || line.startsWith(QLatin1Char('[')) || line.startsWith(QLatin1Char('#'))) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Rejects a line without an equals sign (eq is -1) or with nothing before it (eq is 0).
        if (eq <= 0) return false;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Name")) { Data.Name = value; continue; }
        bool known = false;
        for (const RoleName& r : kRoles) {
            if (key != QLatin1String(r.name)) continue;
            const QColor c = QColor::fromString(value);
            if (!c.isValid()) return false;
            // QPalette::All also overwrites the Disabled group, which is why deriveDisabled runs
            // only after the last line has been read.
            Data.Palette.setColor(QPalette::All, r.role, c);
            known = true;
            ++roles;
        }
        if (!known) return false;
    }
    // A style has to name itself and set at least one colour; a sheet alone is not enough.
    if (Data.Name.isEmpty() || roles == 0) return false;
    deriveDisabled(Data.Palette);
    if (sheetAt >= 0) Data.StyleSheet = text.mid(sheetAt + int(qstrlen("[StyleSheet]"))).trimmed();
    return true;
}

bool StyleRegistry::LoadStyle(const QString& Name, TStyleData& Data)
{
    captureStart();
    const int i = indexOf(Name);
    if (i < 0) return false;
    if (i == 0) {
        Data = {FEntries[0].Name, FStartPalette, QString()};
        return true;
    }
    // A resource starting with a colon is taken as a full path; a bare name such as AURIC becomes
    // :/styles/AURIC.
    QFile f(FEntries[i].Resource.startsWith(QLatin1Char(':')) ? FEntries[i].Resource
                                                               : QStringLiteral(":/styles/") + FEntries[i].Resource);
    if (!f.open(QIODevice::ReadOnly)) return false;
    if (!ParseStyle(f.readAll(), Data, FStartPalette)) return false;
    // The name inside the file must agree with the registered one, so a resource registered under
    // another style's name is refused.
    if (Data.Name.toUtf8().toLower() != FEntries[i].Name.toUtf8().toLower()) return false;
    // Takes the registered spelling, so that ActiveStyleName returns a name exactly as StyleNames
    // lists it.
    Data.Name = FEntries[i].Name;
    return true;
}

bool StyleRegistry::TrySetStyle(const QString& Name)
{
    if (!qApp) return false;
    TStyleData d;
    // Loading into a local comes first: a style that cannot be read leaves the application's
    // palette, sheet and FActive alone.
    if (!LoadStyle(Name, d)) return false;
    // with a style sheet set, the application's style is Qt's sheet style over the Fusion
    QStyle* current = QApplication::style();
    // A Fusion applied earlier is still in use when it is the current style itself or when the
    // sheet style wrapped around it is its parent. Only otherwise, at the first switch or after
    // something else set a style, is Fusion looked for or created.
    if (!FFusion || (current != FFusion && FFusion->parent() != current)) {
        if (current->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0) {
            FFusion = current;
        } else {
            QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
            if (!fusion) return false;
            QApplication::setStyle(fusion);
            FFusion = fusion;
        }
    }
    // The palette first: the style sheet's repolish then starts from it.
    QApplication::setPalette(d.Palette);
    qApp->setStyleSheet(withDisabledButtons(d.StyleSheet, d.Palette));
    FActive = d.Name;
    return true;
}
