/*
 * Shows the text made from one database file, saves or exports it, and edits the global colours
 * used for the HTML page. ShowDoc and ShowChk store the path in fDocDB and fill the pane through a
 * getter function; the text and export buttons reuse that path and do nothing while it is empty.
 * Saving writes the pane's text, whereas the SQL and HTML exports are built anew from the
 * database. The colours live in globals, not in the form, so a change must be followed by
 * applyColors or setPreviews to bring the controls in line. loadSettings has to run before
 * saveSettings will store anything.
 */
#include "KvdDBDoc.h"

#include <QColorDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "Graphics.h"
#include "KMessg.h"
#include "KvdDBDocLayout.h"
#include "KvdFileOps.h"
#include "KvdHeldFiles.h"
#include "KvdMain.h"
#include "KvdSQLWords.h"
#include "StdTools.h"

using namespace KvdDBDocLayout;

// Turns null by itself when the window is destroyed, so callers can test it before use;
// InstallDBDocHooks makes a new window only while it is null.
QPointer<TfrmKvdDBDoc> frmKvdDBDoc;

namespace {
const char* const kTargetRefused = "The target file belongs to the documented database: ";

QString cssColor(int C) { return ColorToQColor(C).name(); }

// Maps a swatch's Tag to the global colour it edits. The order of the array must match the tags
// given in the constructor: colHTMLKeys is made with Tag 4 and so edits HTMLColHdrBarKeys. A Tag
// outside 0 to 6 gives null, which swatchClick tests for.
int* swatchSetting(int Tag)
{
    int* const s[] = {&HTMLColBGStd,      &HTMLColBlockBar,   &HTMLColHdrBarStd,  &HTMLColHdrBarProps,
                      &HTMLColHdrBarKeys, &HTMLColHdrBarIdxs, &HTMLColHdrBarTrigs};
    return Tag >= 0 && Tag < 7 ? s[Tag] : nullptr;
}

// The font previews have tags of their own, numbered apart from the swatches: 0 is the header text
// here but the page background in swatchSetting. Outside 0 to 2 the result is null and fontClick
// returns.
int* fontSetting(int Tag)
{
    int* const s[] = {&HTMLColHdrTextStd, &HTMLColTextStd, &HTMLColTextHilite};
    return Tag >= 0 && Tag < 3 ? s[Tag] : nullptr;
}
}  // namespace

TColorSwatch::TColorSwatch(QWidget* Parent, const QString& Name, int Tag) : QLabel(Parent), fTag(Tag)
{
    setObjectName(Name);
    setMinimumSize(70, 20);
    setAttribute(Qt::WA_Hover);
}

// Keeps the fill so that swatchClick and swatchEnter can read the colour back through Fill(). When
// Outline equals Fill the border cannot be told from the field, which is how applyColors draws the
// first two swatches.
void TColorSwatch::SetColors(int Fill, int Outline)
{
    fFill = Fill;
    fOutline = Outline;
    setStyleSheet(QStringLiteral("QLabel { background-color:%1; border:2px solid %2; }").arg(cssColor(Fill), cssColor(Outline)));
}

// Acts on release, and only with the pointer still inside the label, so the user can drop a click
// by dragging out before letting go.
void TColorSwatch::mouseReleaseEvent(QMouseEvent* e)
{
    QLabel::mouseReleaseEvent(e);
    if (rect().contains(e->position().toPoint()) && OnClick) OnClick(this);
}

void TColorSwatch::enterEvent(QEnterEvent* e)
{
    QLabel::enterEvent(e);
    if (OnEnter) OnEnter(this);
}

namespace {
// A label that reports clicks (the font previews).
class TClickLabel : public QLabel {
public:
    // The callback takes no argument: the caller binds the font's Tag into it, so the label needs
    // to know nothing about the settings.
    TClickLabel(QWidget* Parent, const QString& Name, const QString& Text, std::function<void()> Click)
        : QLabel(Text, Parent), fClick(std::move(Click))
    {
        setObjectName(Name);
        setAlignment(Qt::AlignCenter);
        setMinimumSize(100, 20);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QLabel::mouseReleaseEvent(e);
        if (rect().contains(e->position().toPoint()) && fClick) fClick();
    }

private:
    std::function<void()> fClick;
};
}  // namespace

// Makes and wires the controls but reads no stored settings, so the swatches stay uncoloured until
// loadSettings has run. The buttons on the left work on fDocDB, the panel on the right on the
// colour globals.
TfrmKvdDBDoc::TfrmKvdDBDoc(QWidget* parent) : TKForm(parent)
{
    setObjectName(QStringLiteral("frmKvdDBDoc"));
    setMinimumSize(772, 400);
    resize(844, 641);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("pnlHeader"));
    header->setFixedHeight(203);
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(0, 0, 0, 0);

    // Takes the handler as a pointer to a member function, so one lambda can make and wire the
    // seven push buttons. The form is just their first parent: hl->addLayout later hands them to
    // the header panel.
    auto button = [this](const char* Name, const char* Caption, const char* Hint, void (TfrmKvdDBDoc::*Click)()) {
        auto* b = new QPushButton(QString::fromUtf8(Caption), this);
        b->setObjectName(QString::fromLatin1(Name));
        b->setToolTip(QString::fromUtf8(Hint));
        connect(b, &QPushButton::clicked, this, [this, Click] { (this->*Click)(); });
        return b;
    };
    btnReset = button("btnReset", "  Re-make Documentation", "Convert Database Schema to text Documentation",
                      &TfrmKvdDBDoc::btnResetClick);
    btnCheckSchema = button("btnCheckSchema", "  Check for Schema problems", "Check Schema and list potential problems",
                            &TfrmKvdDBDoc::btnCheckSchemaClick);
    btnDocColPrototypes = button("btnDocColPrototypes", " List Column Prototypes",
                                 "List Tables and Views with Column layouts", &TfrmKvdDBDoc::btnDocColPrototypesClick);
    btnCopyText = button("btnCopyText", "Copy", "Copy full Text", &TfrmKvdDBDoc::btnCopyTextClick);
    btnSaveText = button("btnSaveText", "Save...", "Save text to file...", &TfrmKvdDBDoc::btnSaveTextClick);
    btnSQLExport = button("btnSQLExport", "  Export", "Export full Schema to SQL script...", &TfrmKvdDBDoc::btnSQLExportClick);
    btnHTMLExport = button("btnHTMLExport", "  Export to HTML Document", "Export Schema documentation to HTML page",
                           &TfrmKvdDBDoc::btnHTMLExportClick);
    auto* left = new QGridLayout;
    left->setVerticalSpacing(3);
    left->addWidget(btnReset, 0, 0, 1, 2);
    left->addWidget(btnCheckSchema, 1, 0, 1, 2);
    left->addWidget(btnDocColPrototypes, 2, 0, 1, 2);
    left->addWidget(btnCopyText, 3, 0);
    left->addWidget(btnSaveText, 3, 1);
    auto* sqlLabel = new QLabel(QStringLiteral("SQL Script:"), this);
    left->addWidget(sqlLabel, 4, 0);
    left->addWidget(btnSQLExport, 4, 1);
    left->addWidget(btnHTMLExport, 5, 0, 1, 2);
    left->setRowStretch(6, 1);
    hl->addLayout(left, 1);

    auto* prefs = new QWidget(header);
    prefs->setObjectName(QStringLiteral("pnlColors"));
    prefs->setFixedWidth(516);
    auto* pg = new QGridLayout(prefs);
    pg->setContentsMargins(6, 0, 0, 0);
    pg->setVerticalSpacing(3);
    auto* capt = new QLabel(QStringLiteral("HTML Export colour preferences: "), prefs);
    QFont bold = capt->font();
    bold.setBold(true);
    capt->setFont(bold);
    btnColorMnu = new QToolButton(prefs);
    btnColorMnu->setObjectName(QStringLiteral("btnColorMnu"));
    btnColorMnu->setText(QStringLiteral("Schemes..."));
    btnColorMnu->setToolTip(QStringLiteral("Select a pre-set colour scheme"));
    connect(btnColorMnu, &QToolButton::clicked, this, [this] { btnColorMnuClick(); });
    pg->addWidget(capt, 0, 0, 1, 3);
    pg->addWidget(btnColorMnu, 0, 3);

    // Col counts pairs of label and field: Col 0 fills grid columns 0 and 1, Col 1 fills 2 and 3.
    // The swatches in Col 1 start at row 4 because the font previews take rows 1 to 3 of the same
    // columns.
    auto swatch = [&](const char* Name, int Tag, const char* Label, const char* Hint, int Row, int Col) {
        auto* s = new TColorSwatch(prefs, QString::fromLatin1(Name), Tag);
        s->setToolTip(QString::fromUtf8(Hint));
        s->OnClick = [this](TColorSwatch* w) { swatchClick(w); };
        s->OnEnter = [this](TColorSwatch* w) { swatchEnter(w); };
        auto* l = new QLabel(QString::fromUtf8(Label), prefs);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        pg->addWidget(l, Row, Col * 2);
        pg->addWidget(s, Row, Col * 2 + 1);
        return s;
    };
    auto font = [&](const char* Name, int Tag, const char* Text, const char* Label, const char* Hint, int Row) {
        // Tag is captured by value, since the click comes long after this lambda's parameters are
        // gone.
        auto* f = new TClickLabel(prefs, QString::fromLatin1(Name), QString::fromUtf8(Text), [this, Tag] { fontClick(Tag); });
        f->setToolTip(QString::fromUtf8(Hint));
        auto* l = new QLabel(QString::fromUtf8(Label), prefs);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        pg->addWidget(l, Row, 2);
        pg->addWidget(f, Row, 3);
        return f;
    };
    colHTMLBack = swatch("colHTMLBack", 0, "Background: ", "Documentation Background colour", 1, 0);
    colHTMLFrame = swatch("colHTMLFrame", 1, "Frame-blocks: ", "Second Background colour (Framed-sections)", 2, 0);
    colHTMLTables = swatch("colHTMLTables", 2, "Table-headers: ", "Header colour for Table-layout lists", 3, 0);
    colHTMLProps = swatch("colHTMLProps", 3, "Property-headers: ", "Header colour for Database-Property lists", 4, 0);
    colHTMLKeys = swatch("colHTMLKeys", 4, "Key-headers: ", "Header colour for Table Constraint and Key lists", 5, 0);
    colHTMLIdxs = swatch("colHTMLIdxs", 5, "Index-headers: ", "Header colour for Index lists", 4, 1);
    colHTMLTrigs = swatch("colHTMLTrigs", 6, "Trigger-headers: ", "Header colour for Trigger lists", 5, 1);
    colHTMLFontHeader = font("colHTMLFontHeader", 0, "Header Text", "Header-font: ",
                             "Font colour for text in list-headers (Should contrast with all header colours)", 1);
    colHTMLFontHeader->setFont(bold);
    colHTMLFontText = font("colHTMLFontText", 1, "Normal Text", "Text-font: ", "Font colour for standard Documentation text", 2);
    colHTMLFonthilite = font("colHTMLFonthilite", 2, "Hi-Light", "High-light-font: ", "Font colour for High-lighted text", 3);
    auto* strengthLabel = new QLabel(QStringLiteral("HTML Line-differentiation strength: "), prefs);
    tbLineStrength = new QSlider(Qt::Horizontal, prefs);
    tbLineStrength->setObjectName(QStringLiteral("tbLineStrength"));
    tbLineStrength->setRange(0, 6);
    tbLineStrength->setPageStep(1);
    tbLineStrength->setTickPosition(QSlider::TicksBelow);
    // Set before the signal is connected, so this starting position does not overwrite
    // HTMLLineStrength.
    tbLineStrength->setValue(3);
    tbLineStrength->setToolTip(QStringLiteral("Adjust colour-difference between lines in HTML tables"));
    // Positions 0 to 6 stand for strengths 0 to 18 in steps of 3; position 4 stores 12.
    // applyColors divides by 3 to find the position again, so both places must use the same
    // factor.
    connect(tbLineStrength, &QSlider::valueChanged, this, [](int v) { HTMLLineStrength = v * 3; });
    pg->addWidget(strengthLabel, 6, 0, 1, 2);
    pg->addWidget(tbLineStrength, 6, 2, 1, 2);
    pg->setRowStretch(7, 1);
    hl->addWidget(prefs);
    outer->addWidget(header);

    memDBDoc = new QPlainTextEdit(this);
    memDBDoc->setObjectName(QStringLiteral("memDBDoc"));
    memDBDoc->setLineWrapMode(QPlainTextEdit::NoWrap);
    memDBDoc->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memDBDoc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memDBDoc->setFont(FixedWidthFont(12));
    QPalette pal = memDBDoc->palette();
    // Text and background are set as a pair, so the pane stays readable under a dark style; fixing
    // just one could leave dark text on a dark field.
    pal.setColor(QPalette::Text, QColor(0, 0, 0x80));
    pal.setColor(QPalette::Base, Qt::white);
    memDBDoc->setPalette(pal);
    outer->addWidget(memDBDoc, 1);

    CP = new QColorDialog(this);
    CP->setObjectName(QStringLiteral("CP"));
    puColor = new QMenu(this);
    puColor->setObjectName(QStringLiteral("puColor"));
    puColor->addAction(QStringLiteral("(design-time entry)"));

    // Picked colours take effect in the globals at once but reach the configuration only here,
    // when the window closes.
    OnClose = [this](TForm*) { saveSettings(); };
    // 1
    memDBDoc->clear();
    fDocDB.clear();
    fExportFile.clear();
    // Reading the settings is left to this call. A close that comes first stores nothing, because
    // fLoaded is still false.
    PulseCall(2000, 1, TObjProcedure(this, &TfrmKvdDBDoc::loadSettings));
}

// The order matters: the globals are read first because applyColors paints from them, and fLoaded
// is set last so that saveSettings cannot store values before the reading is done.
void TfrmKvdDBDoc::loadSettings()
{
    ConfigRestoreForm(QStringLiteral("frmKvdDBDoc"), this, false);
    for (const THTMLSetting& s : HTMLSettings())
        *s.Value = ConfigGetInt(QString::fromLatin1(s.Name), *s.Value, 0, s.Max);
    applyColors();
    makeSchemeMenu();
    fLoaded = true;
}

void TfrmKvdDBDoc::saveSettings()
{
    // the stored colours stay as they were until they have been read
    if (!fLoaded) return;
    ConfigSaveForm(QStringLiteral("frmKvdDBDoc"), this);
    for (const THTMLSetting& s : HTMLSettings()) ConfigSetFloat(QString::fromLatin1(s.Name), *s.Value);
}

// Gives each preview the background its text has by default: the standard header bar for header
// text, the page colour for the other two. This also takes away any tint that swatchEnter left
// behind.
void TfrmKvdDBDoc::setPreviews()
{
    auto look = [](QLabel* L, int Back, int Text) {
        L->setStyleSheet(QStringLiteral("QLabel { background-color:%1; color:%2; }").arg(cssColor(Back), cssColor(Text)));
    };
    look(colHTMLFontHeader, HTMLColHdrBarStd, HTMLColHdrTextStd);
    look(colHTMLFontText, HTMLColBGStd, HTMLColTextStd);
    look(colHTMLFonthilite, HTMLColBGStd, HTMLColTextHilite);
}

// Brings swatches, previews, slider and the colour dialog's custom colours in line with the
// globals. Call it after a change to the globals; it writes none of them itself. The header
// swatches are outlined in the page colour, so each shows how its bar stands out from the page.
void TfrmKvdDBDoc::applyColors()
{
    colHTMLBack->SetColors(HTMLColBGStd, HTMLColBGStd);
    colHTMLFrame->SetColors(HTMLColBlockBar, HTMLColBlockBar);
    colHTMLProps->SetColors(HTMLColHdrBarProps, HTMLColBGStd);
    colHTMLTables->SetColors(HTMLColHdrBarStd, HTMLColBGStd);
    colHTMLKeys->SetColors(HTMLColHdrBarKeys, HTMLColBGStd);
    colHTMLIdxs->SetColors(HTMLColHdrBarIdxs, HTMLColBGStd);
    colHTMLTrigs->SetColors(HTMLColHdrBarTrigs, HTMLColBGStd);
    setPreviews();
    {
        // The signal must stay blocked: the division drops remainders, so a strength of 10 gives
        // position 3, and the slider's handler would then write 9 back over the 10.
        const QSignalBlocker block(tbLineStrength);
        tbLineStrength->setValue(HTMLLineStrength / 3);
    }
    const int custom[16] = {clBlack,           HTMLColBGStd,      HTMLColTextStd,     HTMLColTextStd,
                            HTMLColHdrBarStd,  HTMLColHdrBarProps, HTMLColHdrBarIdxs, clBlack,
                            clWhite,           HTMLColBlockBar,   HTMLColHdrTextStd,  HTMLColTextHilite,
                            HTMLColHdrBarStd,  HTMLColHdrBarKeys, HTMLColHdrBarTrigs, clBlack};
    // The custom colours are static in Qt, so these sixteen replace the ones offered by other
    // QColorDialog windows in the program too.
    for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, ColorToQColor(custom[i]));
}

// Clears first, which removes the constructor's entry and lets a second call build the menu
// without doubling it. The loop index serves as the scheme number given to ApplyHTMLScheme, so
// HTMLSchemes must hold at least 8 entries; entry 0 is shown in bold.
void TfrmKvdDBDoc::makeSchemeMenu()
{
    puColor->clear();
    for (int t = 0; t < 8; ++t) {
        QAction* a = puColor->addAction(QString::fromUtf8(HTMLSchemes[t].Caption));
        a->setData(t);
        connect(a, &QAction::triggered, this, [this, t] { puColorClick(t); });
        if (t == 0) {
            QFont f = a->font();
            f.setBold(true);
            a->setFont(f);
        }
    }
}

void TfrmKvdDBDoc::puColorClick(int Tag)
{
    ApplyHTMLScheme(Tag);
    applyColors();
}

void TfrmKvdDBDoc::btnColorMnuClick()
{
    puColor->popup(btnColorMnu->mapToGlobal(QPoint(-30, -16)));
}

// Cancelling leaves the setting as it was. After a choice the global is written first, then
// applyColors repaints from it; only then does S->Fill() return the new colour that swatchEnter
// uses.
void TfrmKvdDBDoc::swatchClick(TColorSwatch* S)
{
    // Asks for Qt's own dialog, which shows the custom colours set by applyColors.
    CP->setOption(QColorDialog::DontUseNativeDialog);
    CP->setCurrentColor(ColorToQColor(S->Fill()));
    if (CP->exec() != QDialog::Accepted) return;
    const int c = QColorToColor(CP->selectedColor());
    if (int* v = swatchSetting(S->Tag())) *v = c;
    applyColors();
    // the previews show the chosen colour behind their text
    swatchEnter(S);
}

// Shows the hovered colour behind the texts that would stand on it: swatches 0 and 1 are page
// backgrounds and tint the normal and highlighted text, the others are header bars and tint the
// header text. No setting changes. The tint stays until another swatch of the same group is
// entered or setPreviews runs.
void TfrmKvdDBDoc::swatchEnter(TColorSwatch* S)
{
    const QString back = cssColor(S->Fill());
    auto tint = [&](QLabel* L, int Text) {
        L->setStyleSheet(QStringLiteral("QLabel { background-color:%1; color:%2; }").arg(back, cssColor(Text)));
    };
    if (S->Tag() <= 1) {
        tint(colHTMLFontText, HTMLColTextStd);
        tint(colHTMLFonthilite, HTMLColTextHilite);
    } else {
        tint(colHTMLFontHeader, HTMLColHdrTextStd);
    }
}

// Writes the picked colour straight into the global. No swatch is painted with a font colour, so
// redrawing the previews is enough.
void TfrmKvdDBDoc::fontClick(int Tag)
{
    int* v = fontSetting(Tag);
    if (!v) return;
    CP->setOption(QColorDialog::DontUseNativeDialog);
    CP->setCurrentColor(ColorToQColor(*v));
    if (CP->exec() != QDialog::Accepted) return;
    *v = QColorToColor(CP->selectedColor());
    setPreviews();
}

// Runs Get on fDocDB and puts its lines in the pane as one text. Get is the single point where the
// documentation, the schema check and the prototype list differ.
void TfrmKvdDBDoc::showLines(void (*Get)(TStringList&, const QString&, int))
{
    TStringList l;
    Get(l, fDocDB, 0);
    memDBDoc->setPlainText(l.ToQStringList().join(u'\n'));
}

// An empty or missing path leaves the window as it is, with its earlier document, and does not
// show it.
void TfrmKvdDBDoc::showFile(const QString& DBFile, void (*Get)(TStringList&, const QString&, int))
{
    if (DBFile.isEmpty() || !QFileInfo::exists(DBFile)) return;
    // Must be set before showLines, which reads the path from this field and not from a parameter.
    fDocDB = DBFile;
    SetCaption(QStringLiteral("SQL Documentation for ") + QFileInfo(DBFile).fileName());
    showLines(Get);
    Show();
}

void TfrmKvdDBDoc::ShowDoc(const QString& DBFile) { showFile(DBFile, GetDBDoc); }
void TfrmKvdDBDoc::ShowChk(const QString& DBFile) { showFile(DBFile, GetDBCheck); }

// Builds the text again from the file already chosen, so changes made to the database since then
// can show up. With no file chosen the pane is left alone.
void TfrmKvdDBDoc::remake(void (*Get)(TStringList&, const QString&, int))
{
    if (fDocDB.isEmpty()) return;
    memDBDoc->clear();
    showLines(Get);
}

void TfrmKvdDBDoc::btnResetClick() { remake(GetDBDoc); }
void TfrmKvdDBDoc::btnCheckSchemaClick() { remake(GetDBCheck); }
void TfrmKvdDBDoc::btnDocColPrototypesClick() { remake(GetPrototypes); }

void TfrmKvdDBDoc::btnCopyTextClick()
{
    if (fDocDB.isEmpty()) return;
    SetClipboardText(memDBDoc->toPlainText());
}

// Filter counts from 1 into the lists below, so a caller must pass 1 to 3. An empty result means
// that nothing was chosen, and the callers then stop without a notice.
QString TfrmKvdDBDoc::chooseFile(int Filter, const QString& DefExt)
{
    // the four filters in their order; the command's own first
    QStringList exts = {QStringLiteral("*.htm;*.html"), QStringLiteral("*.sql"), QStringLiteral("*.txt")};
    QStringList names = {QStringLiteral("HTML Files"), QStringLiteral("SQL Files"), QStringLiteral("Text Files")};
    // Patterns and names are matched by position, so both lists must be reordered alike. Filter 2
    // turns HTML, SQL, Text into SQL, HTML, Text.
    exts.move(Filter - 1, 0);
    names.move(Filter - 1, 0);
    // Proposes a name beside the database, cutting just the last extension: /data/shop.v2.db with
    // .txt becomes /data/shop.v2.txt.
    const QString initial = QFileInfo(fDocDB).path() + u'/' + QFileInfo(fDocDB).completeBaseName() + DefExt;
    return BrowseForFile(initial, exts.join(u','), names.join(u','), DefExt, false, true, false,
                         QStringLiteral("Export HTML Documentation"));
}

// Adds fDocDB to the test because the documented file is read by its path and need not be open in
// the program. It is made anew for each use, so it follows a change of document.
TWriteHeldTest TfrmKvdDBDoc::heldTest() const
{
    return ProgramHeldTest({{fDocDB}, {}});
}

// Returns true when the target must not be written, after telling the user why; callers stop on
// true and need no notice of their own.
bool TfrmKvdDBDoc::refuseTarget(const QString& File, const QString& Header)
{
    if (!TargetHeld(File, heldTest())) return false;
    ShowNotice(Header, QString::fromLatin1(kTargetRefused) + File, 9, true);
    return true;
}

// Saves what the pane shows now, be it documentation, check or prototypes, as UTF-8.
void TfrmKvdDBDoc::btnSaveTextClick()
{
    if (fDocDB.isEmpty()) return;
    const QString f = chooseFile(3, QStringLiteral(".txt"));
    if (f.isEmpty() || refuseTarget(f, QStringLiteral("Failed to Save file"))) return;
    QString text = memDBDoc->toPlainText();
    // Existing CR LF pairs are reduced to LF before LF is widened, or they would end up as CR CR
    // LF. With the last step, the lines a and b are stored as a CR LF b CR LF, while an empty text
    // stays empty.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\n', QStringLiteral("\r\n"));
    if (!text.isEmpty() && !text.endsWith(QStringLiteral("\r\n"))) text += QStringLiteral("\r\n");
    QString e;
    if (!SaveDocFile(f, text.toUtf8(), e, heldTest())) ShowNotice(QStringLiteral("Failed to Save file"), e, 9, true);
}

void TfrmKvdDBDoc::btnSQLExportClick()
{
    if (fDocDB.isEmpty()) return;
    const QString f = chooseFile(2, QStringLiteral(".sql"));
    if (f.isEmpty() || refuseTarget(f, QStringLiteral("Failed to Export SQL"))) return;
    QString e;
    QByteArray b;
    // The file is written only if the bytes could be made. Both calls share e, so the notice below
    // shows the reason of whichever one failed. The held test goes along to SaveDocFile as well,
    // since time passes between the first check and the writing.
    if (DBDocExportBytes(fDocDB, 1, b, e) && SaveDocFile(f, b, e, heldTest()))
        ShowNotice(QStringLiteral("Success exporting SQL"), QStringLiteral("SQL saved to: ") + QFileInfo(f).absoluteFilePath(), 9, true);
    else
        ShowNotice(QStringLiteral("Failed to Export SQL"), e, 9, true);
}

// Writes two files, the page and the jquery.js beside it, then opens the page. A failure at one
// step ends the export with a notice, so the page is opened only after it was saved.
void TfrmKvdDBDoc::btnHTMLExportClick()
{
    if (fDocDB.isEmpty()) return;
    const QString f = chooseFile(1, QStringLiteral(".html"));
    if (f.isEmpty() || refuseTarget(f, QStringLiteral("Failed to Export HTML"))) return;
    // the page's script file is written beside it
    if (QFileInfo(f).fileName().compare(QLatin1String("jquery.js"), Qt::CaseInsensitive) == 0) {
        ShowNotice(QStringLiteral("Failed to Export HTML"),
                   QStringLiteral("The page cannot be named jquery.js: the page loads its script from that file"), 9, true);
        return;
    }
    QByteArray b;
    QString e;
    // The page is built in memory before anything is written, so a database that cannot be read
    // leaves no file behind.
    if (!DBDocExportBytes(fDocDB, 4, b, e)) {
        ShowNotice(QStringLiteral("Failed to Export HTML"), e, 9, true);
        return;
    }
    // Records the chosen target before either file is written, so a path here does not prove that
    // the page exists.
    fExportFile = f;
    const QString jq = QFileInfo(f).path() + QStringLiteral("/jquery.js");
    // An existing jquery.js is kept as it is. The script comes before the page, so a folder that
    // cannot be written to stops the export here.
    if (!QFileInfo::exists(jq) && !WriteJQueryFile(jq)) {
        ShowNotice(QStringLiteral("Failed to Export HTML"),
                   QStringLiteral("Could not write Output file. Please ensure destination path is accessible."), 9, true);
        return;
    }
    if (SaveDocFile(f, b, e, heldTest())) ShellOpen(f, QString(), 1, QString());
    else ShowNotice(QStringLiteral("Failed to Export HTML"), e, 9, true);
}
