/*
 * Shows the first part of a text file as a sheet, lets the user correct its format, column names
 * and types, and then imports the whole file into a new table or a CSV file. ImportFromFile runs
 * the window modally; loadFile reads the preview, estimates the format, fills sgData and has the
 * types analysed. The sheet's rows 0 to 2 hold the automatic names, the names to use and the
 * types, and edits go back into them. validateSheet decides whether the import may start, and
 * importFile reads the file again with the preview's settings. fEditMode is off while code fills
 * the controls.
 */
#include "KvdFileImp.h"

#include "Graphics.h"
#include "KMessg.h"
#include "KvdImportParts.h"
#include "KProgress.h"
#include "KvdCSVImpSheet.h"
#include "KvdFileOps.h"
#include "KvdHeldFiles.h"
#include "KvdMain.h"
#include "KvdProjects.h"
#include "KvdResultsCells.h"
#include "StdSQLite3.h"
#include "StdTools.h"
#include "StdToolsGrid.h"
#include "StdToolsText.h"
#include "TStringGridView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <sqlite3.h>

QPointer<TfrmKvdFileImp> frmKvdFileImp;

using namespace KvdFileImpSheet;

namespace {
// Makes an editable box for character codes. Typed text stays in the edit line and is not added to
// the list, so the items remain the ones passed in.
QComboBox* charBox(QWidget* Parent, const char* Name, const QStringList& Items, const QString& Hint)
{
    auto* b = new QComboBox(Parent);
    b->setObjectName(QString::fromLatin1(Name));
    b->setEditable(true);
    b->setInsertPolicy(QComboBox::NoInsert);
    b->addItems(Items);
    b->setToolTip(Hint);
    b->setMinimumContentsLength(22);
    return b;
}

// Makes a widget with an object name and, where its class has a constructor taking text and
// parent, a caption. QComboBox has none and takes the other branch, so a caption given for it
// would be dropped. A null caption, the default, also leads to the constructor that takes just the
// parent.
template <class T>
T* named(QWidget* Parent, const char* Name, const QString& Caption = QString())
{
    T* w = nullptr;
    if constexpr (std::is_constructible_v<T, QString, QWidget*>) w = Caption.isNull() ? new T(Parent) : new T(Caption, Parent);
    else w = new T(Parent);
    w->setObjectName(QString::fromLatin1(Name));
    return w;
}
}  // namespace

// The grid is made in the initializer list because the view below is built on it. The handlers
// mostly listen to signals that only the user's actions cause, such as activated, clicked and
// textEdited, so that code can fill the controls without starting a new parse.
TfrmKvdFileImp::TfrmKvdFileImp(QWidget* parent) : TKForm(parent), sgData(new TStringGrid(3, 4, 0, 3))
{
    setObjectName(QStringLiteral("frmKvdFileImp"));
    SetCaption(QStringLiteral("File-Import"));
    setMinimumSize(900, 450);
    resize(1100, 680);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("New Table Name:"), this), 0, 0);
    edtTableName = named<QLineEdit>(this, "edtTableName");
    top->addWidget(edtTableName, 0, 1);
    imgHelpTable = KvdImportParts::HelpImage(this, "imgHelpTable");
    top->addWidget(imgHelpTable, 0, 2);
    lblTableNameError = named<QLabel>(this, "lblTableNameError");
    KvdImportParts::ColourWarning(lblTableNameError);
    lblTableNameError->setCursor(Qt::PointingHandCursor);
    top->addWidget(lblTableNameError, 0, 3, 1, 2);
    btnNewFile = named<QPushButton>(this, "btnNewFile", QStringLiteral("Open a new File to Import"));
    top->addWidget(btnNewFile, 0, 5);

    // the caption is a label inside the box: the style cuts a group box title's outer blanks
    rgExportTo = named<QGroupBox>(this, "rgExportTo");
    auto* rgBox = new QVBoxLayout(rgExportTo);
    rgBox->addWidget(new QLabel(QStringLiteral(" Import into: "), rgExportTo));
    auto* rg = new QHBoxLayout;
    rgBox->addLayout(rg);
    rbImportToDB = named<QRadioButton>(rgExportTo, "rbImportToDB", QStringLiteral("Current Databse"));
    rbImportToCSV = named<QRadioButton>(rgExportTo, "rbImportToCSV", QStringLiteral("New CSV File"));
    rbImportToDB->setChecked(true);
    rg->addWidget(rbImportToDB);
    rg->addWidget(rbImportToCSV);
    top->addWidget(rgExportTo, 1, 0, 1, 2);
    top->addWidget(new QLabel(QStringLiteral("Number of Rows to Import:"), this), 1, 3);
    edtMaxImportRows = named<QLineEdit>(this, "edtMaxImportRows");
    edtMaxImportRows->setText(QStringLiteral("All"));
    top->addWidget(edtMaxImportRows, 1, 4);
    cbEncoding = named<QComboBox>(this, "cbEncoding");
    cbEncoding->addItems(EncodingItems());
    top->addWidget(cbEncoding, 1, 5);

    top->addWidget(new QLabel(QStringLiteral("Column / Value Separator:"), this), 2, 0);
    cbCfgColSep = charBox(this, "cbCfgColSep", ColSepItems(), QStringLiteral("Three-digit character code - One character only."));
    top->addWidget(cbCfgColSep, 2, 1);
    top->addWidget(new QLabel(QStringLiteral("End-of-Line / Row Separator:"), this), 2, 3);
    cbCfgEOLSep = charBox(this, "cbCfgEOLSep", EOLSepItems(),
                          QStringLiteral("Three-digit character codes - Separate multiple codes with commas."));
    top->addWidget(cbCfgEOLSep, 2, 4);
    btnAutoFmt = named<QPushButton>(this, "btnAutoFmt", QStringLiteral("Estimate the Format"));
    top->addWidget(btnAutoFmt, 2, 5);
    top->addWidget(new QLabel(QStringLiteral("Quote Character:"), this), 3, 0);
    cbCfgQuoteChar =
        charBox(this, "cbCfgQuoteChar", QuoteCharItems(), QStringLiteral("Three-digit character code - One character only."));
    top->addWidget(cbCfgQuoteChar, 3, 1);
    cbCfgDoubleSep = named<QCheckBox>(this, "cbCfgDoubleSep", QStringLiteral("Use Doubled Separator"));
    cbCfgUseQuotes = named<QCheckBox>(this, "cbCfgUseQuotes", QStringLiteral("Preserve Quoted Text"));
    cbCfgUseQuotes->setChecked(true);
    cbCfgUseDataHeader = named<QCheckBox>(this, "cbCfgUseDataHeader", QStringLiteral("Data contains a Header Row"));
    cbCfgKeepWhitespace = named<QCheckBox>(
        this, "cbCfgKeepWhitespace", QStringLiteral("Preserve White-space (Line-breaks, Spaces, Tabs etc.) in values"));
    top->addWidget(cbCfgDoubleSep, 3, 3);
    top->addWidget(cbCfgUseQuotes, 3, 4);
    top->addWidget(cbCfgUseDataHeader, 4, 0, 1, 2);
    top->addWidget(cbCfgKeepWhitespace, 4, 3, 1, 3);

    top->addWidget(new QLabel(QStringLiteral("Column Name:"), this), 5, 0);
    edtColName = named<QLineEdit>(this, "edtColName");
    top->addWidget(edtColName, 5, 1);
    imgHelpConstraints = KvdImportParts::HelpImage(this, "imgHelpConstraints");
    top->addWidget(imgHelpConstraints, 5, 2);
    top->addWidget(new QLabel(QStringLiteral("Column Type:"), this), 5, 3);
    cbType = named<QComboBox>(this, "cbType");
    cbType->addItems({QStringLiteral("INTEGER"), QStringLiteral("REAL"), QStringLiteral("NUMERIC"), QStringLiteral("TEXT")});
    top->addWidget(cbType, 5, 4);
    auto* colButtons = new QHBoxLayout;
    btnRefreshColNames = named<QPushButton>(this, "btnRefreshColNames", QStringLiteral("Reset column names"));
    btnRefreshConstraints = named<QPushButton>(this, "btnRefreshConstraints", QStringLiteral("Re-Analyze"));
    btnRefreshConstraints->setToolTip(QStringLiteral("Re-Analyze data and column constraints"));
    colButtons->addWidget(btnRefreshColNames);
    colButtons->addWidget(btnRefreshConstraints);
    top->addLayout(colButtons, 5, 5);

    imgHelpSheet = KvdImportParts::HelpImage(this, "imgHelpSheet");
    top->addWidget(imgHelpSheet, 6, 2);
    lblError = named<QLabel>(this, "lblError");
    lblError->setWordWrap(true);
    KvdImportParts::ColourWarning(lblError);
    top->addWidget(lblError, 6, 3, 1, 2);
    auto* buttons = new QHBoxLayout;
    imgHelpImport = KvdImportParts::HelpImage(this, "imgHelpImport");
    btnAccept = named<QPushButton>(this, "btnAccept", QStringLiteral("  Accept and Import"));
    btnCancel = named<QPushButton>(this, "btnCancel", QStringLiteral("  Cancel"));
    buttons->addWidget(imgHelpImport);
    buttons->addWidget(btnAccept);
    buttons->addWidget(btnCancel);
    top->addLayout(buttons, 6, 5);
    top->setColumnStretch(1, 1);
    top->setColumnStretch(4, 1);

    sgDataView = new TStringGridView(sgData, this);
    sgDataView->setObjectName(QStringLiteral("sgData"));
    sgDataView->verticalHeader()->setMinimumSectionSize(8);
    sgDataView->OnDrawCell = [this](QPainter& C, int ACol, int ARow, const QRect& R, TGridDrawState S) {
        sgDataDrawCell(C, ACol, ARow, R, S);
    };
    sgDataView->OnSelectCell = [this](int ACol, int ARow) { sgDataSelectCell(ACol, ARow); };
    sgDataView->OnMouseWheel = [this](bool Down, Qt::KeyboardModifiers Shift, const QPoint&) {
        sgDataView->SetTopRow(ResultsWheelTopRow(sgDataView->TopRow(), sgData->RowCount(), sgDataView->VisibleRowCount(),
                                                 HeadCount, Down, Shift & Qt::ShiftModifier, Shift & Qt::ControlModifier));
        return true;
    };

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(sgDataView, 1);

    pnlHelp = KvdImportParts::HelpPanel(this, lblHelpHeader, lblHelp);
    // These widgets share one eventFilter, which shows and hides the help panel. btnAccept and the
    // error labels are among them so that hovering can explain why the import is not possible.
    for (QWidget* w : std::initializer_list<QWidget*>{imgHelpTable, imgHelpConstraints, imgHelpSheet, imgHelpImport,
                                                      btnAccept, lblError, lblTableNameError})
        w->installEventFilter(this);
    // The filter sits on the inner line edit, since that is what receives the keys typed into an
    // editable combo box.
    for (QComboBox* b : {cbCfgColSep, cbCfgEOLSep, cbCfgQuoteChar}) {
        b->lineEdit()->installEventFilter(this);
        connect(b, &QComboBox::activated, this, [this] { cfgClick(); });
    }

    // Uses textChanged, unlike the column name below, because the name is also set by code, as
    // when a click on the error label fills in the suggestion, and must be checked then as well.
    connect(edtTableName, &QLineEdit::textChanged, this, [this] { edtTableNameChange(); });
    connect(edtColName, &QLineEdit::textEdited, this, [this] { edtColNameChange(); });
    connect(cbType, &QComboBox::activated, this, [this] { cbTypeClick(); });
    connect(cbEncoding, &QComboBox::activated, this, [this] { cbEncodingClick(); });
    for (QCheckBox* c : {cbCfgDoubleSep, cbCfgUseQuotes, cbCfgKeepWhitespace})
        connect(c, &QCheckBox::clicked, this, [this] { cfgClick(); });
    connect(cbCfgUseDataHeader, &QCheckBox::clicked, this, [this] { cbCfgUseDataHeaderClick(); });
    // The row limit is checked when editing ends, not at each key, because validateSheet may
    // rewrite the text and would disturb the typing.
    connect(edtMaxImportRows, &QLineEdit::editingFinished, this, [this] { validateSheet(); });
    for (QRadioButton* r : {rbImportToDB, rbImportToCSV})
        connect(r, &QRadioButton::clicked, this, [this] { validateSheet(); });
    connect(btnNewFile, &QPushButton::clicked, this, [this] { btnNewFileClick(); });
    connect(btnAutoFmt, &QPushButton::clicked, this, [this] { btnAutoFmtClick(); });
    connect(btnRefreshColNames, &QPushButton::clicked, this, [this] { btnRefreshColNamesClick(); });
    connect(btnRefreshConstraints, &QPushButton::clicked, this, [this] { btnRefreshConstraintsClick(); });
    connect(btnAccept, &QPushButton::clicked, this, [this] { btnAcceptClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    btnAccept->setEnabled(false);
}

// The view is a child of the form and is destroyed only after this body has run, so it must let go
// of the grid before the grid is deleted.
TfrmKvdFileImp::~TfrmKvdFileImp()
{
    sgDataView->SetGrid(nullptr);
    delete sgData;
}

// Returns once the window has closed. On true, vTableName holds the name the user settled on, or
// for a CSV target the suggested name; on false it keeps the caller's value and e has the reason.
// The form can be reused, so the state of an earlier run is cleared before it is shown.
bool TfrmKvdFileImp::ImportFromFile(TSQLite3Database* sqlCON, const QString& FName, QString& vTableName, QString& e)
{
    e.clear();
    TStringList names;
    if (!sqlCON || !sqlCON->IsOpen() || sqlCON->EnumTableNames(names) < 0) {
        e = QStringLiteral("Database Connector failure.");
        return false;
    }
    // Borrowed for the length of the dialog and set back to null after ShowModal. The methods that
    // use it test it first, as the form outlives the call.
    sql = sqlCON;
    fTables.Clear();
    // Stored in upper case because SQLite takes table names that differ only in case as the same:
    // an existing Orders also rules out ORDERS.
    for (int i = 0; i < names.Count(); ++i) fTables.Add(names[i].toUpper());
    fTableName = vTableName;
    fFileName = FName;
    LastError.clear();
    fValidData = false;
    fPreviewData.clear();
    fLoaded = false;
    ClearGrid(*sgData, true, false);
    btnAccept->setEnabled(false);
    pnlHelp->hide();   // a panel left from the last import would show its names
    // Without this a mrYes left from an earlier import could be taken for the result of this one.
    SetModalResult(mrNone);
    // Has to be arranged before ShowModal, which does not return until the window is closed.
    PulseCall(200, 1, TObjProcedure(this, [this] { loadFile(); }));
    const int result = ShowModal();
    sql = nullptr;
    if (result == mrYes) {
        e.clear();
        vTableName = fImpDest == 1 ? fSuggestion : fTableName;
        return true;
    }
    e = QStringLiteral("User aborted Importing");
    return false;
}

// Runs the whole chain for the file in fFileName. Each step needs the one before: the estimate
// reads the decoded preview, the sheet is parsed with the estimated settings, and the types are
// judged from the sheet. Checks are held back by fEditMode until the single validateSheet at the
// end.
void TfrmKvdFileImp::loadFile()
{
    fEditMode = false;
    edtTableName->setText(fTableName);
    // Called by hand because setText sends no signal when the text is unchanged, and the same name
    // may now clash with a table of another database.
    edtTableNameChange();
    if (loadPreview(true)) {
        estimateFormat();
        showPreview();
        analyzeTypes();
        selectFirstColumn();
    } else {
        // the empty sheet, and the load's own reason kept
        const QString err = LastError;
        showPreview();
        LastError = err;
        selectFirstColumn();
    }
    fEditMode = true;
    validateSheet();
    fLoaded = true;
}

void TfrmKvdFileImp::btnNewFileClick()
{
    const QString f = BrowseForFile(fFileName, QStringLiteral("*.txt;*.csv;,*.*"), QStringLiteral("Text/CSV files,All files"),
                                    QString(), false, false, false, QStringLiteral("Find CSV data file..."));
    if (f.isEmpty()) return;
    fFileName = f;
    // loadFile writes fTableName into the edit box, so the name typed so far is saved here or it
    // would be lost with the new file.
    fTableName = edtTableName->text();
    loadFile();
}

// Reads at most PreviewBytes of the file and decodes them into fPreviewData. On failure it returns
// false with the reason in LastError and an empty sheet of 3 columns and 4 rows. The encoding it
// settles on stays in fPreviewEncoding, which the import uses later.
bool TfrmKvdFileImp::loadPreview(bool NewFile)
{
    fPreviewData.clear();
    ClearGrid(*sgData, true, false);
    sgData->SetColCount(3);
    sgData->SetRowCount(4);
    LastError.clear();
    fPreviewEncoding = cbEncoding->currentText();
    fPreviewCertain = false;
    const QFileInfo fi(fFileName);
    QFile f(fFileName);
    // Finds the first reason that applies, in this order. The opening is part of the second test,
    // so the size is asked only of an open file, and a folder is turned away before any attempt to
    // open it.
    if (fFileName.isEmpty() || !fi.exists()) LastError = QStringLiteral("File \"") + fFileName + QStringLiteral("\" not Found");
    else if (!fi.isFile() || !f.open(QIODevice::ReadOnly)) LastError = QStringLiteral("File is not Accessible");
    else if (f.size() == 0) LastError = QStringLiteral("File is Empty");
    if (LastError.isEmpty()) {
        // A file of exactly PreviewBytes counts as cut off, since the test is for less. The flag
        // travels with the data to the decoder, the estimate and the sheet.
        fPreviewWhole = f.size() < PreviewBytes;
        const QByteArray bytes = f.read(PreviewBytes);
        if (bytes.isEmpty()) {
            LastError = QStringLiteral("Error reading File: \"") + fFileName + u'"';
        } else {
            const QString encoding = PreviewEncoding(fPreviewEncoding, bytes, NewFile);
            if (encoding != fPreviewEncoding) {
                fPreviewEncoding = encoding;
                // Selecting by code does not send activated, so cbEncodingClick does not run and
                // ask about loading the file again.
                cbEncoding->setCurrentIndex(cbEncoding->findText(encoding));
            }
            // Must follow the possible change of fPreviewEncoding above, because the answer
            // belongs to the encoding in use, not to the one first selected.
            fPreviewCertain = EncodingCertain(fPreviewEncoding, bytes);
            fPreviewData = DecodePreview(bytes, fPreviewEncoding, fPreviewWhole, LastError);
        }
        SetCaption(QStringLiteral("File-Import for: [ ") + fFileName + QStringLiteral(" ]"));
    }
    if (!LastError.isEmpty()) lblError->setText(LastError);
    return LastError.isEmpty();
}

// Puts the estimated quote character, separators and options into the controls. It does not parse
// the sheet again, so callers follow it with showPreview. Without preview data the controls keep
// their values.
void TfrmKvdFileImp::estimateFormat()
{
    if (fPreviewData.isEmpty()) return;
    // The earlier value is put back at the end instead of true, since loadFile calls this with
    // editing off and needs it to stay off.
    const bool edit = fEditMode;
    fEditMode = false;
    // a long scan shows its progress and can be cancelled, leaving the preview's decision
    QElapsedTimer clock;
    clock.start();
    QPointer<TKProgress> prg;
    // Opens a progress window only after more than 50 ms, so short scans do not flicker. A false
    // result stops the scan. A Total of 0 is reported as finished instead of being divided by; 250
    // of 1000 gives 0.25.
    const auto progress = [&clock, &prg](qint64 Done, qint64 Total) {
        if (!prg && clock.elapsed() > 50) {
            prg = ShowProgress(QStringLiteral("Reading the file's quoted fields..."), false, true, true, true, 0x00458898,
                               0x00224450);
            if (prg) prg->SetfontColor(0x00E0F4F8);
        }
        return !prg || prg->advanceIfNotCancelled(0, Total > 0 ? double(Done) / double(Total) : 1, QString());
    };
    const TFormatEstimate f =
        KvdFileImpSheet::estimateFileFormat(fPreviewData, fPreviewWhole, fFileName, fPreviewEncoding, progress);
    if (prg) prg->endProgress();
    cbCfgQuoteChar->setEditText(f.QuoteChar);
    cbCfgEOLSep->setEditText(f.EOLSep);
    cbCfgColSep->setEditText(f.ColSep);
    cbCfgDoubleSep->setChecked(f.DoubledSep);
    cbCfgUseQuotes->setChecked(f.UseQuotes);
    fEditMode = edit;
    // the box is off; the user may tick it before anything is imported
    if (f.Mixed.IsMixed()) ShowNotice(QStringLiteral("Quoted Values"), MixedQuotesNotice(f.Mixed), 30, true);
}

// Filling the controls sends no signal that would parse again, so the sheet and the check are
// refreshed here.
void TfrmKvdFileImp::btnAutoFmtClick()
{
    estimateFormat();
    showPreview();
    validateSheet();
}

// Collects the format from the controls for both the preview and the import, so that the file is
// split the way the user saw it. The encoding comes from fPreviewEncoding and not from the box,
// which may already show a choice the user has not confirmed.
TParseSettings TfrmKvdFileImp::parseSettings() const
{
    TParseSettings s;
    s.ColSep = cbCfgColSep->currentText();
    s.EOLSep = cbCfgEOLSep->currentText();
    s.QuoteChar = cbCfgQuoteChar->currentText();
    s.DoubledSep = cbCfgDoubleSep->isChecked();
    s.UseQuotes = cbCfgUseQuotes->isChecked();
    s.HeaderRow = cbCfgUseDataHeader->isChecked();
    s.KeepWhiteSpace = cbCfgKeepWhitespace->isChecked();
    s.Encoding = fPreviewEncoding;
    s.EncodingCertain = fPreviewCertain;
    return s;
}

// Parses the preview into sgData. A failure leaves its reason in LastError; a success does not
// clear an older reason, which does no harm because validateSheet uses LastError only while
// fValidData is false.
bool TfrmKvdFileImp::showPreview()
{
    QString err;
    fValidData = KvdFileImpSheet::showPreview(*sgData, fPreviewData, fPreviewWhole, parseSettings(), err);
    if (!fValidData) LastError = err;
    return fValidData;
}

void TfrmKvdFileImp::analyzeTypes()
{
    if (fValidData) KvdFileImpSheet::analyzeTypes(*sgData);
}

void TfrmKvdFileImp::btnRefreshConstraintsClick()
{
    if (!fEditMode) return;
    analyzeTypes();
    // The type box shows row 2 of the current column and must be read again after the analysis.
    // The cell is trimmed because findText looks for the exact item; without a match the index is
    // -1 and the box is empty.
    if (fCol >= 0) cbType->setCurrentIndex(cbType->findText(sgData->Cells(fCol, 2).trimmed()));
    validateSheet();
}

// Copies the automatic names of row 0 over row 1, dropping the user's changes in all columns.
// Setting the edit box by code sends no textEdited, so the name is not written to the grid a
// second time.
void TfrmKvdFileImp::btnRefreshColNamesClick()
{
    sgData->SetRowList(1, sgData->RowList(0));
    if (fCol >= 0) edtColName->setText(sgData->Cells(fCol, 1));
    validateSheet();
}

// The one place that enables the Accept button; call it after a change to the sheet, the target or
// the table name. It reads the text of lblTableNameError, so the name must have been checked
// beforehand. It also sets fImpDest and fImpRows, which importFile and settings rely on.
void TfrmKvdFileImp::validateSheet()
{
    fImpDest = rbImportToCSV->isChecked() ? 1 : 0;
    // The new value -1 makes sqlite3_limit report the limit without changing it. With no
    // connection 0 is passed on.
    const int maxCols = sql && sql->Handle() ? sqlite3_limit(sql->Handle(), SQLITE_LIMIT_COLUMN, -1) : 0;
    const TValidation v = KvdFileImpSheet::validateSheet(*sgData, fValidData, lblTableNameError->text().isEmpty(), fImpDest,
                                                         edtMaxImportRows->text(), maxCols);
    fImpRows = v.ImpRows;
    // Shows the row limit as the check understood it. The comparison avoids setting the same text
    // again, which would move the cursor.
    if (edtMaxImportRows->text() != v.RowLimitText) edtMaxImportRows->setText(v.RowLimitText);
    // While the sheet has no valid data, an earlier load or parse error explains more than the
    // check does: for a missing file the label names the file as not found. With valid data
    // LastError may be out of date and is not used.
    lblError->setText(v.Error.isEmpty() || fValidData ? v.Error : (LastError.isEmpty() ? v.Error : LastError));
    btnAccept->setEnabled(v.Error.isEmpty());
}

// Checks the name against the tables in fTables and keeps fSuggestion for two later uses: the
// click on the error label and the proposed name of a CSV target. While loadFile fills the box the
// sheet is not ready, so the full check is left to its end.
void TfrmKvdFileImp::edtTableNameChange()
{
    const QString err = KvdCSVImpSheet::TableNameError(edtTableName->text(), fTables, QString(), fSuggestion);
    lblTableNameError->setText(err);
    lblTableNameError->setToolTip(err.isEmpty() ? QString() : QStringLiteral("Click to auto-fix..."));
    if (fEditMode) validateSheet();
}

// Setting the text sends textChanged, so the suggestion itself goes through edtTableNameChange and
// the label follows.
void TfrmKvdFileImp::lblTableNameErrorClick()
{
    if (!lblTableNameError->text().isEmpty() && !fSuggestion.isEmpty()) edtTableName->setText(fSuggestion);
}

// Makes the clicked column the one that the name and type boxes edit. Clicks on the head rows are
// ignored. The boxes are refilled only when the column changes; a move within the column just
// moves the marked row.
void TfrmKvdFileImp::sgDataSelectCell(int ACol, int ARow)
{
    if (ARow < HeadCount || ACol < 0) return;
    const bool edit = fEditMode;
    fEditMode = false;
    if (ACol != fCol) {
        edtColName->setText(sgData->Cells(ACol, 1));
        cbType->setCurrentIndex(cbType->findText(sgData->Cells(ACol, 2).trimmed()));
        fCol = ACol;
        fRow = ARow;
        // The blank sheet made by loadPreview has 4 rows, so the check is skipped for it.
        if (sgData->RowCount() > 4) validateSheet();
    }
    fRow = ARow;
    // The whole view is repainted because sgDataDrawCell marks the full row and column, not just
    // the cell that was left or entered.
    sgDataView->viewport()->update();
    sgDataView->horizontalHeader()->viewport()->update();
    fEditMode = edit;
}

// The user's typing goes straight into row 1 of the current column, where the check and the import
// find it. Without a selected column there is nowhere to write.
void TfrmKvdFileImp::edtColNameChange()
{
    if (!fEditMode || fCol < 0) return;
    sgData->SetCells(fCol, 1, edtColName->text());
    validateSheet();
}

// Writes the chosen type to row 2 of the current column, the counterpart of edtColNameChange.
void TfrmKvdFileImp::cbTypeClick()
{
    if (!fEditMode || fCol < 0) return;
    sgData->SetCells(fCol, 2, cbType->currentText());
    validateSheet();
}

// Parses the preview again after a change to a separator, the quote character or an option. The
// file is not read again; the decoded text in fPreviewData serves.
void TfrmKvdFileImp::cfgClick()
{
    if (fEditMode) showPreview();
    validateSheet();
}

void TfrmKvdFileImp::cbCfgUseDataHeaderClick()
{
    if (fEditMode) showPreview();
    // Takes over the names of row 0 only while the first column is still called A1. If the user
    // has renamed it, say to Id, the whole row of names is kept. Only that one cell is tested, not
    // the other columns.
    if (cbCfgUseDataHeader->isChecked() && sgData->Cells(0, 1) == QLatin1String("A1")) sgData->SetRowList(1, sgData->RowList(0));
    if (fCol >= 0) edtColName->setText(sgData->Cells(fCol, 1));
    validateSheet();
}

// Changing the encoding means reading the file again, which estimates the format afresh and
// replaces settings made by hand, so the user is asked first. With no preview there is nothing to
// lose and no question. Choosing the encoding already in use does nothing.
void TfrmKvdFileImp::cbEncodingClick()
{
    if (cbEncoding->currentText() == fPreviewEncoding) return;
    if (!fPreviewData.isEmpty() &&
        !AskYesNo(QStringLiteral("File Preview"),
                  QStringLiteral("Re-load the file using ") + cbEncoding->currentText() + QStringLiteral("?"), 30,
                  QStringLiteral("Yes"), QStringLiteral("No"))) {
        // the import reads the file in the encoding the preview shows
        cbEncoding->setCurrentIndex(cbEncoding->findText(fPreviewEncoding));
        return;
    }
    const bool edit = fEditMode;
    fEditMode = false;
    if (loadPreview()) {
        estimateFormat();
        showPreview();
        analyzeTypes();
    } else {
        // Otherwise showPreview sets this flag; it is not called after a failed load, so the old
        // sheet's value would remain.
        fValidData = false;
    }
    selectFirstColumn();
    fEditMode = edit;
    validateSheet();
}

void TfrmKvdFileImp::selectFirstColumn()
{
    // Forgets the old column first, so that sgDataSelectCell sees a change and refills the boxes
    // even if the same column is chosen again.
    fCol = fRow = -1;
    if (!fValidData) {
        // nothing to edit: the boxes show no column
        const bool edit = fEditMode;
        fEditMode = false;
        edtColName->clear();
        cbType->setCurrentIndex(-1);
        fEditMode = edit;
        return;
    }
    if (sgData->ColCount() > 1) sgDataSelectCell(1, HeadCount);
    sgDataSelectCell(0, HeadCount);
}

// Joins the sheet's names and types, the parse settings and the row limit for the import. fImpRows
// comes from the last validateSheet, which must therefore run first; 0 stands for all rows.
KvdFileImpStream::TSettings TfrmKvdFileImp::settings() const
{
    KvdFileImpStream::TSettings s = importSettings(*sgData, parseSettings(), fImpRows);
    // Reads the connection's limit on the length of a value; again -1 leaves it unchanged.
    if (sql && sql->Handle()) s.MaxFieldLength = sqlite3_limit(sql->Handle(), SQLITE_LIMIT_LENGTH, -1);
    return s;
}

// Streams the file itself, not the preview, into the chosen target and returns false with the
// reason in LastError. The sink hides from the import whether rows go to a table or to a CSV file.
// A connection is required for both targets.
bool TfrmKvdFileImp::importFile()
{
    fTableName = edtTableName->text();
    LastError.clear();
    if (!sql) {
        LastError = QStringLiteral("Database Connector failure.");
        return false;
    }
    const KvdFileImpStream::TSettings s = settings();
    std::unique_ptr<KvdFileImpStream::TRowSink> sink = fImpDest == 1 ? KvdFileImpStream::CSVFileSink(fDestFile, ProgramHeldTest())
                                                                     : KvdFileImpStream::TableSink(*sql, fTableName);
    QPointer<TKProgress> prg =
        ShowProgress(QStringLiteral("Converting File Data..."), false, true, true, true, 0x00458898, 0x00224450);
    if (prg) prg->SetfontColor(0x00E0F4F8);
    KvdFileImpStream::TPorts p;
    // Returning false reports that the user cancelled. The QPointer turns null if the progress
    // window is destroyed, and the import then goes on without it.
    p.Progress = [&prg](qint64 Done, qint64 Total) {
        return !prg || prg->advanceIfNotCancelled(0, Total > 0 ? double(Done) / double(Total) : 1, QString());
    };
    // Yes stands for undoing the import and No for keeping it in spite of the warnings, so the
    // meaning of the answer must not be turned round.
    p.AskUndo = [](const QString& Warnings) {
        return AskYesNo(QStringLiteral("Import completed, but with Warnings..."),
                        Warnings + QStringLiteral("\rUndo the Import?  (Click No to accept and continue)."), 30,
                        QStringLiteral("Yes"), QStringLiteral("No"));
    };
    const bool ok = KvdFileImpStream::importFile(fFileName, s, *sink, fImpDest == 0, p, LastError);
    if (prg) prg->endProgress();
    return ok;
}

// Asks for a target where one is needed, imports, and closes with mrYes on success. After a failed
// import the window stays open with its settings, so the user can correct them and try again.
void TfrmKvdFileImp::btnAcceptClick()
{
    // Checked once more because the import takes fImpDest and fImpRows from this call and they
    // must match the controls now. The button's state then tells whether it passed.
    validateSheet();
    if (!btnAccept->isEnabled()) return;
    if (fImpDest == 1) {
        const QString dest = BrowseForFile(fSuggestion + QStringLiteral("_Import.csv"), QStringLiteral("*.csv,*.*"),
                                           QStringLiteral("CSV Files,All Files"), QStringLiteral(".csv"), false, false,
                                           false, QStringLiteral("Import data to..."));
        if (dest.isEmpty()) return;
        fDestFile = dest;
        // Source and target must differ, since the import reads the one while it writes the other.
        // Leaving here keeps the window open for another choice.
        if (SameDBFile(fDestFile, fFileName)) {
            ShowNote(QStringLiteral("Importing a file into itself is an area of Quantum physics that is not covered by "
                                    "this application..."),
                     QStringLiteral("Please Note:"));
            return;
        }
        if (TargetHeld(fDestFile, ProgramHeldTest())) {
            ShowNote(QStringLiteral("The target file belongs to an open database"), QStringLiteral("Please Note:"));
            return;
        }
    }
    if (importFile()) {
        SetModalResult(mrYes);
        Close();
        return;
    }
    ShowWarning(LastError, QStringLiteral("Import Error"));
}

void TfrmKvdFileImp::btnCancelClick()
{
    SetModalResult(mrCancel);
    Close();
}

// Marks every cell that shares the row or the column of the selection, so the current column is
// easy to follow from its head rows down to the data.
void TfrmKvdFileImp::sgDataDrawCell(QPainter& Canvas, int ACol, int ARow, const QRect& Rect, int State)
{
    KvdImportParts::TSheetCell c;
    c.Row = ARow;
    c.HeadCount = HeadCount;
    c.Current = (ARow == fRow || ACol == fCol);
    c.State = State;
    c.StackedDim = false;
    c.Outline = false;
    KvdImportParts::DrawSheetCell(Canvas, Rect, sgData->Cells(ACol, ARow), c);
}

void TfrmKvdFileImp::showFileHelp(QWidget* Over, const QString& Title, const QString& Text)
{
    KvdImportParts::ShowHelp(pnlHelp, lblHelpHeader, lblHelp, Over, Title, Text);
}

void TfrmKvdFileImp::changeEvent(QEvent* e)
{
    TKForm::changeEvent(e);
    // The warning colour is set on the labels by hand, so it has to be applied again when the
    // style or palette changes. lblError is made after lblTableNameError, so testing it also
    // covers a change that comes while the form is still being built.
    if ((e->type() == QEvent::StyleChange || e->type() == QEvent::PaletteChange) && lblError) {
        KvdImportParts::ColourWarning(lblTableNameError);
        KvdImportParts::ColourWarning(lblError);
    }
}

// Handles three things for the watched widgets: keys typed into the code boxes, the click on the
// table name error, and the help panel on entering and leaving. Apart from a key turned into a
// code, events are passed on, so the widgets behave as usual.
bool TfrmKvdFileImp::eventFilter(QObject* o, QEvent* e)
{
    const bool charBoxEdit = o == cbCfgColSep->lineEdit() || o == cbCfgEOLSep->lineEdit() || o == cbCfgQuoteChar->lineEdit();
    if (charBoxEdit && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        auto* box = static_cast<QComboBox*>(static_cast<QWidget*>(o)->parentWidget());
        const QString t = k->text();
        // Keys that give no single character, such as the arrows, and Ctrl shortcuts such as copy
        // and paste stay with the line edit.
        if (t.size() != 1 || k->modifiers() & Qt::ControlModifier) return TKForm::eventFilter(o, e);
        if (t[0].isDigit()) {
            const int before = box->currentText().size();
            // The filter sees the key before the line edit does, so a direct call would parse with
            // the old text; the zero timer runs cfgClick once the digit is in.
            if (before > 0 && before % 3 == 0) QTimer::singleShot(0, this, [this] { cfgClick(); });
            return TKForm::eventFilter(o, e);
        }
        const QStringList& items = box == cbCfgColSep ? ColSepItems() : box == cbCfgEOLSep ? EOLSepItems() : QuoteCharItems();
        // A key other than a digit stands for itself and replaces the whole text with its code,
        // looked up among the box's own items. This takes in Tab, which would otherwise move the
        // focus away. setEditText sends no activated signal, so cfgClick is called here, and true
        // keeps the raw character out of the box.
        box->setEditText(charCodeItem(t[0], items));
        cfgClick();
        return true;
    }
    if (e->type() == QEvent::Leave) {
        pnlHelp->hide();
    } else if (e->type() == QEvent::MouseButtonRelease && o == lblTableNameError) {
        lblTableNameErrorClick();
    } else if (e->type() == QEvent::Enter) {
        auto* w = static_cast<QWidget*>(o);
        const QString cr = QStringLiteral("\r");
        if (o == imgHelpTable) {
            showFileHelp(w, QStringLiteral("Table Data"),
                         QStringLiteral("Specify the New Table name above.") + cr + cr +
                             QStringLiteral("Ensure the correct file-encoding is selected and click \"Estimate\" to "
                                            "auto-detect the layout, or manually specify the control characters used.") +
                             cr +
                             QStringLiteral("To change any control character, either select it from the drop down, or "
                                            "just press the corresponding key or type its numeric 3-digit code.") +
                             cr +
                             QStringLiteral("Any changes to the settings should update the table below with a section of "
                                            "the data as produced by current settings."));
        } else if (o == imgHelpConstraints) {
            showFileHelp(w, QStringLiteral("Column Settings"),
                         QStringLiteral("The \"Column Type\" specifies which basic SQLite data affinity to use for the "
                                        "selected Column.") +
                             cr + cr +
                             QStringLiteral("The Column constraints cannot be set in this import as not enough data is "
                                            "loaded in the editor to establish if columns are Unique, ascending, all "
                                            "Integer etc. It may of course still be altered once imported. ") +
                             cr + cr +
                             QStringLiteral("Click the button above the \"Column Type\" box to Reset all Column Type "
                                            "affinities."));
        } else if (o == imgHelpSheet) {
            showFileHelp(w, QStringLiteral("Sheet Header Legend"),
                         QStringLiteral("The Header information lines at the top of the Sheet are: ") + cr +
                             QStringLiteral("  Line 1 - Automatic Column Header (Reference only - not used)") + cr +
                             QStringLiteral("  Line 2 - User-altered Column Header to use") + cr +
                             QStringLiteral("  Line 3 - Column SQLite data-type affinity to use") + cr + cr +
                             QStringLiteral("You may create and alter a much more detailed table layout using the "
                                            "alternative \"Adjust and Import\" for CSV layouts from the main page, but it "
                                            "has a size limit whereas this will import any size file of any tabular "
                                            "format."));
        } else if (o == lblTableNameError) {
            if (!lblTableNameError->text().isEmpty())
                showFileHelp(w, QStringLiteral("Table Error Warning"), KvdImportParts::TableErrorHelp(edtTableName->text()));
        } else if (o == lblError || (o == btnAccept && !btnAccept->isEnabled())) {
            if (!lblError->text().isEmpty())
                showFileHelp(w, QStringLiteral("Import Error Warning"),
                    KvdImportParts::ImportErrorHelp(lblTableNameError->text()));
        } else if (o == imgHelpImport || o == btnAccept) {
            const QString cols = QString::number(sgData->ColCount());
            // A limit of 0 means no limit and is shown as All; 500 is shown as 500.
            const QString rows = fImpRows == 0 ? QStringLiteral("All") : QString::number(fImpRows);
            QString t = QStringLiteral("Clicking the \"Accept and Import\" button will:") + cr;
            if (rbImportToCSV->isChecked())
                t += QStringLiteral("  - Let you select a new file and add ") + cols + QStringLiteral(" columns to it.") +
                     cr + QStringLiteral("  - Insert ") + rows + QStringLiteral(" rows of data from ") + fFileName +
                     QStringLiteral(" into it.") + cr + cr +
                     QStringLiteral("When choosing the Destination file, Please ensure it is accessible and not locked "
                                    "by another application.");
            else
                t += QStringLiteral("  - Create Table \"") + edtTableName->text() + QStringLiteral("\" with ") + cols +
                     QStringLiteral(" columns in the Database.") + cr + QStringLiteral("  - Insert ") + rows +
                     QStringLiteral(" rows of data from ") + fFileName + QStringLiteral(" into it.") + cr +
                     QStringLiteral("  - Apply all Type information as shown in the sheet header.") + cr + cr +
                     QStringLiteral("Please note that the file will be Imported as displayed but no extensive "
                                    "error-checking is performed so the actual Data import may still fail - please "
                                    "double-check the file integrity.");
            showFileHelp(w, QStringLiteral("Create Table from Data"), t);
        }
    }
    return TKForm::eventFilter(o, e);
}
