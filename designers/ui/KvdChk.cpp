/*
 * Edits one CHECK constraint record in a modal dialog. editKey copies the caller's record into
 * curIdx, fills the controls from it and runs the dialog; each preview refresh collects the
 * controls back into curIdx and turns it into SQL. The caller's record is replaced only after
 * Accept, so Cancel discards whatever the previews collected. fActive must be off while the
 * controls are filled and on while the user edits. Parsing and text building are left to
 * KvdChkLayout.
 */
#include "KvdChk.h"
#include "KvdDialogParts.h"
#include "KvdPKeyLayout.h"
#include "KvdWindowServices.h"
#include "StdTools.h"
#include "SynEdit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QPointer<TfrmKvdChk> frmKvdChk;

bool TfrmKvdChk::parseKey(const QString& sPKeyStmnt, TFKeyLayout& k) { return KvdChkLayout::parseKey(sPKeyStmnt, k); }
bool TfrmKvdChk::reassignKey(TFKeyLayout& k, const QString& newTableName, const QString& colNameConversions)
{
    return KvdChkLayout::reassignKey(k, newTableName, colNameConversions);
}
QString TfrmKvdChk::sqlFrom(TFKeyLayout& k) { return KvdChkLayout::sqlFrom(k); }

TfrmKvdChk::TfrmKvdChk(QWidget* parent) : TKForm(parent)
{
    setObjectName(QStringLiteral("frmKvdChk"));
    KvdDlg::setupForm(this, 440, 540);
    auto* lay = new QVBoxLayout(this);
    edtName = KvdDlg::named<QLineEdit>(this, "edtName");
    edtComment = KvdDlg::named<QLineEdit>(this, "edtComment");
    memCheck = KvdDlg::sqlEditor(this, "memCheck");
    lblConflictClausePrompt = KvdDlg::named<QLabel>(this, "lblConflictClausePrompt");
    lblConflictClausePrompt->setText(QStringLiteral("When data-entry conflicts occur: "));
    cbConflictClause = KvdDlg::named<QComboBox>(this, "cbConflictClause");
    for (const char* item : KvdPKeyLayout::ConflictItems) cbConflictClause->addItem(QString::fromLatin1(item));
    memQry = KvdDlg::preview(this);
    lay->addWidget(KvdDlg::caption(this, "Constraint Name: ", edtName));
    lay->addWidget(edtName);
    lay->addWidget(KvdDlg::caption(this, "Check-Constraint Comment:", edtComment));
    lay->addWidget(edtComment);
    lay->addWidget(KvdDlg::caption(this, "Expression to Check:", memCheck));
    lay->addWidget(memCheck, 2);
    lay->addWidget(lblConflictClausePrompt);
    lay->addWidget(cbConflictClause);
    lay->addWidget(KvdDlg::caption(this, "Resulting SQL:", memQry));
    lay->addWidget(memQry, 1);
    btnHelp = KvdDlg::helpButton(this, "btnHelp", KvdDlg::helpText("SQL Expression"), "syntax/expr.html");
    lay->addLayout(KvdDlg::buttonRow(this, btnHelp, btnAccept, btnCancel));
    // The conflict prompt and list stay hidden, yet the list still takes part in loading and
    // collecting, so a code that came with the record survives the edit.
    lblConflictClausePrompt->hide();
    cbConflictClause->hide();

    connect(edtName, &QLineEdit::textChanged, this, [this] { updateSQLPreview(); });
    connect(edtComment, &QLineEdit::textChanged, this, [this] { updateSQLPreview(); });
}

void TfrmKvdChk::layoutToControls()
{
    edtName->setText(curIdx.ConstrName);
    edtComment->setText(curIdx.Comment.trimmed());
    // Codes 0 to 5 are list positions. Any other code, 7 for example, shows as no selection;
    // controlsToLayout then sees index -1 and leaves the 7 in curIdx.
    cbConflictClause->setCurrentIndex(curIdx.iConflictClause >= 0 && curIdx.iConflictClause < 6 ? curIdx.iConflictClause
                                                                                                 : -1);
    memCheck->SetText(KvdChkLayout::compactExpression(curIdx.FKFields.trimmed()));
}

void TfrmKvdChk::controlsToLayout()
{
    // a code outside the list passes through as it came
    if (cbConflictClause->currentIndex() >= 0) curIdx.iConflictClause = cbConflictClause->currentIndex();
    curIdx.Comment = edtComment->text().trimmed();
    curIdx.ConstrName = edtName->text().trimmed();
    curIdx.FKFields = KvdChkLayout::compactExpression(memCheck->Text().trimmed());
}

void TfrmKvdChk::updateSQLPreview()
{
    KvdDlg::showPreview(
        fActive, memQry,
        [this] {
            controlsToLayout();
            return sqlFrom(curIdx);
        },
        QStringLiteral("-- No Expression to check..."));
}

bool TfrmKvdChk::editKey(TFKeyLayout& vKey, const TStringList& slCols)
{
    Q_UNUSED(slCols);
    curIdx = vKey;
    // Off before the controls are filled: setting edtName fires textChanged, and an active preview
    // would collect the comment and expression still standing in the other controls over the new
    // record.
    fActive = false;
    SetCaption(QStringLiteral("CHECK Constraint on ") + vKey.TableSelf);
    layoutToControls();
    if (!KvdDlg::runModal(this, fActive, {memCheck, memQry}, [this] { updateSQLPreview(); })) return false;
    // The constructor connects the two line edits alone, so text typed into memCheck since the
    // last preview reaches curIdx here.
    controlsToLayout();
    vKey = curIdx;
    return true;
}
