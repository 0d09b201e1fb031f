/*
 * Edits one view record in a modal dialog and lets the user try the view against the database
 * before accepting. editView keeps the connection in fDB and a working copy in curView, then fills
 * the controls. Edits pass through edtNameChange to the preview, which reads the controls back
 * into curView and regenerates the SQL. The test button works on that same curView, first trying
 * the CREATE and then, if the user agrees, the SELECT. The caller's record is replaced after an
 * accepted run.
 */
#include "KvdView.h"
#include "Graphics.h"
#include "KMessg.h"
#include "KvdDialogParts.h"
#include "KvdWindowServices.h"
#include "StdSQLite3.h"
#include "StdTools.h"
#include "SynEdit.h"
#include "TStringList.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

QPointer<TfrmKvdView> frmKvdView;

bool TfrmKvdView::readView(TSQLite3Database* DB, const QString& sViewName, const QString& sDBSchema, TViewLayout& k)
{
    return KvdViewLayout::readView(DB, sViewName, sDBSchema, k);
}
bool TfrmKvdView::readViewFields(TSQLite3Database* DB, TViewLayout& k) { return KvdViewLayout::readViewFields(DB, k); }
QString TfrmKvdView::sqlFrom(TViewLayout& k) { return KvdViewLayout::sqlFrom(k); }
bool TfrmKvdView::testViewSQL(TSQLite3Database* DB, TViewLayout& k, QString& err)
{
    return KvdViewLayout::testViewSQL(DB, k, err);
}

namespace {
QLabel* italicLabel(QWidget* parent, const char* name, const char* text, QWidget* buddy)
{
    auto* l = KvdDlg::caption(parent, text, buddy);
    l->setObjectName(QString::fromLatin1(name));
    QFont f = l->font();
    f.setItalic(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: rgb(96, 96, 104);"));
    return l;
}

void setupEditor(TSynEdit* e)
{
    QFont f = FixedWidthFont(0);
    // A pixel size replaces the point size FixedWidthFont chose, so the editor and the preview
    // show text at the same height.
    f.setPixelSize(13);
    e->SetFont(f);
    e->SetWordWrap(true);
}
} // namespace

TfrmKvdView::TfrmKvdView(QWidget* parent) : TKForm(parent)
{
    setObjectName(QStringLiteral("frmKvdView"));
    KvdDlg::setupForm(this, 440, 540);
    resize(943, 641);
    // The selector names the class, which keeps this background off the child widgets. Renaming
    // the class means changing this string too.
    setStyleSheet(QStringLiteral("TfrmKvdView { background-color: rgb(234, 234, 238); }"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);

    edtName = KvdDlg::named<QLineEdit>(this, "edtName");
    edtComment = KvdDlg::named<QLineEdit>(this, "edtComment");
    edtComment->setStyleSheet(QStringLiteral("background-color: rgb(245, 244, 235);"));
    cbIsTemp = KvdDlg::named<QCheckBox>(this, "cbIsTemp");
    cbIsTemp->setText(QStringLiteral("Temporary View:"));
    // Right-to-left layout puts the box after its text, so it reads like the captions above it.
    cbIsTemp->setLayoutDirection(Qt::RightToLeft);
    memSelect = KvdDlg::sqlEditor(this, "memSelect");
    memQry = KvdDlg::preview(this);
    setupEditor(memSelect);
    setupEditor(memQry);
    Label2 = italicLabel(this, "Label2", "View Name: ", edtName);
    Label4 = italicLabel(this, "Label4", "View Comment:", edtComment);
    Label1 = italicLabel(this, "Label1", "View SQL SELECT statement:", memSelect);
    Label5 = italicLabel(this, "Label5", "Resulting SQL:", memQry);
    btnHelp = KvdDlg::helpButton(this, "btnHelp", KvdDlg::helpText("SQL View"), "lang_createview.html");
    btnHelp->setCursor(Qt::PointingHandCursor);
    btnTestViewQuery = KvdDlg::named<QPushButton>(this, "btnTestViewQuery");
    btnTestViewQuery->setText(QStringLiteral("  Test View"));

    auto* lay = new QVBoxLayout(this);
    auto* head = new QGridLayout();
    head->addWidget(Label2, 0, 0);
    head->addWidget(edtName, 0, 1);
    head->addWidget(Label4, 1, 0);
    head->addWidget(edtComment, 1, 1);
    head->addWidget(cbIsTemp, 2, 0);
    lay->addLayout(head);
    lay->addWidget(Label1);
    lay->addWidget(memSelect, 2);
    lay->addWidget(Label5);
    lay->addWidget(memQry, 1);
    QHBoxLayout* row = KvdDlg::buttonRow(this, btnHelp, btnAccept, btnCancel);
    // Index 2 counts the items buttonRow put in the row, spacers included, so a change to that row
    // shifts this button.
    row->insertWidget(2, btnTestViewQuery);
    lay->addLayout(row);
    btnAccept->setText(QStringLiteral("  Accept"));
    btnAccept->setToolTip(QStringLiteral("Accept all changes"));
    btnCancel->setText(QStringLiteral("  Cancel"));
    btnCancel->setToolTip(QStringLiteral("Cancel all changes and close without altering"));

    connect(edtName, &QLineEdit::textChanged, this, [this] { edtNameChange(); });
    connect(edtComment, &QLineEdit::textChanged, this, [this] { edtNameChange(); });
    connect(memSelect, &TSynEdit::textChanged, this, [this] { edtNameChange(); });
    // clicked fires on user action and not on setChecked, so loading the box in layoutToControls
    // triggers no preview, unlike the text fields.
    connect(cbIsTemp, &QCheckBox::clicked, this, [this] { edtNameChange(); });
    connect(btnTestViewQuery, &QPushButton::clicked, this, [this] { btnTestViewQueryClick(); });
}

void TfrmKvdView::edtNameChange() { updateSQLPreview(); }

void TfrmKvdView::layoutToControls()
{
    edtName->setText(curView.vName);
    edtComment->setText(curView.Comment.trimmed());
    memSelect->SetText(curView.vSelect.trimmed());
    cbIsTemp->setChecked(curView.isTemp);
}

// The text fields are trimmed on the way in, so a name of spaces alone becomes empty and
// btnTestViewQueryClick will not test it.
void TfrmKvdView::controlsToLayout()
{
    curView.Comment = edtComment->text().trimmed();
    curView.vName = edtName->text().trimmed();
    curView.vSelect = memSelect->Text().trimmed();
    curView.isTemp = cbIsTemp->isChecked();
}

void TfrmKvdView::updateSQLPreview()
{
    KvdDlg::showPreview(
        fActive, memQry,
        [this] {
            controlsToLayout();
            return sqlFrom(curView);
        },
        QStringLiteral("-- No valid statement..."));
}

bool TfrmKvdView::editView(TSQLite3Database* DB, TViewLayout& vView)
{
    // The test button uses this pointer while the dialog is open, so the connection must outlive
    // the modal run.
    fDB = DB;
    curView = vView;
    // Has to be false before layoutToControls: its first setText signals a change, and reading the
    // controls back at that point would replace the comment and SELECT in curView with what the
    // form held before.
    fActive = false;
    SetCaption(QStringLiteral("SQL View: ") + vView.vName);
    layoutToControls();
    if (!KvdDlg::runModal(this, fActive, {memSelect, memQry}, [this] { updateSQLPreview(); })) return false;
    controlsToLayout();
    vView = curView;
    return true;
}

// KvdViewLayout does the testing; this supplies the callback that shows the rows, placed relative
// to this window.
bool TfrmKvdView::testViewSelect(TSQLite3Database* DB, TViewLayout& k, QString& err, bool bShowPopOut)
{
    return KvdViewLayout::testViewSelect(DB, k, err, bShowPopOut, [this](const QString& SQL, const TStringList& Rows) {
        // Opens 500 pixels left of the dialog, held within 0 to 9000: a dialog at 700 gives 200,
        // one at 300 gives 0.
        const int left = std::clamp(frameGeometry().left() - 500, 0, 9000);
        const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        // Measured from the top of the dialog's own screen, so a screen starting at 1080 gives
        // 1092.
        const int top = (s ? s->geometry().top() : 0) + 12;
        // ShowHint is a dynamic property; when it was not set the variant is invalid and hints
        // default to on.
        const QVariant hint = property("ShowHint");
        ShowQueryPopOut(left, top, fDB, SQL, &Rows, hint.isValid() ? hint.toBool() : true);
    });
}

void TfrmKvdView::btnTestViewQueryClick()
{
    // Returns without a message when there is no connection, it is busy, or the view has no name.
    if (!fDB || fDB->IsBusy() || curView.vName.isEmpty()) return;
    QString err;
    if (testViewSQL(fDB, curView, err)) {
        if (AskYesNo(QStringLiteral("View-CREATE Test"),
                     QStringLiteral("Success") + u'\r' + QStringLiteral("Would you like to test the View Query?"), 10,
                     QStringLiteral("Yes"), QStringLiteral("No"))) {
            // The SELECT is tried only after the CREATE succeeded and the user said yes; err is
            // reused for its message.
            if (!testViewSelect(fDB, curView, err, true))
                ShowWarning(err, QStringLiteral("View-SELECT Test Failed"));
        }
        return;
    }
    const qsizetype i = err.indexOf(QStringLiteral(": "));
    // Breaks the message at its first ": " by replacing the colon: "no such table: t1" shows t1 on
    // a second line, with the space kept. Later colons stay.
    if (i >= 0) err[i] = u'\r';
    ShowWarning(err, QStringLiteral("View-CREATE Test Failed"));
}
