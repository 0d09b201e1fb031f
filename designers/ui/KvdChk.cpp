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
    setMinimumSize(440, 540);
    SetKeyPreview(true);
    auto* lay = new QVBoxLayout(this);
    edtName = kvddlg::named<QLineEdit>(this, "edtName");
    edtComment = kvddlg::named<QLineEdit>(this, "edtComment");
    memCheck = kvddlg::sqlEditor(this, "memCheck", false);
    lblConflictClausePrompt = kvddlg::named<QLabel>(this, "lblConflictClausePrompt");
    lblConflictClausePrompt->setText(QStringLiteral("When data-entry conflicts occur: "));
    cbConflictClause = kvddlg::named<QComboBox>(this, "cbConflictClause");
    for (const char* item : KvdPKeyLayout::ConflictItems) cbConflictClause->addItem(QString::fromLatin1(item));
    memQry = kvddlg::sqlEditor(this, "memQry", true);
    lay->addWidget(kvddlg::caption(this, "Constraint Name: ", edtName));
    lay->addWidget(edtName);
    lay->addWidget(kvddlg::caption(this, "Check-Constraint Comment:", edtComment));
    lay->addWidget(edtComment);
    lay->addWidget(kvddlg::caption(this, "Expression to Check:", memCheck));
    lay->addWidget(memCheck, 2);
    lay->addWidget(lblConflictClausePrompt);
    lay->addWidget(cbConflictClause);
    lay->addWidget(kvddlg::caption(this, "Resulting SQL:", memQry));
    lay->addWidget(memQry, 1);
    btnHelp = kvddlg::helpButton(this, "SQL Expression", "https://www.sqlite.org/syntax/expr.html");
    lay->addLayout(kvddlg::buttonRow(this, btnHelp, btnAccept, btnCancel));
    lblConflictClausePrompt->hide();
    cbConflictClause->hide();

    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    connect(edtName, &QLineEdit::textChanged, this, [this] { updateSQLPreview(); });
    connect(edtComment, &QLineEdit::textChanged, this, [this] { updateSQLPreview(); });
}

void TfrmKvdChk::btnHelpClick() { ShellOpen(btnHelp->toolTip(), QString(), 1, QString()); }

void TfrmKvdChk::layoutToControls()
{
    edtName->setText(curIdx.ConstrName);
    edtComment->setText(curIdx.Comment.trimmed());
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
    if (!fActive) return;
    fActive = false;
    try {
        controlsToLayout();
        const QString sql = sqlFrom(curIdx);
        memQry->SetText(sql.isEmpty() ? QStringLiteral("-- No Expression to check...") : sql);
    } catch (const std::exception&) {
    }
    fActive = true;
}

bool TfrmKvdChk::editKey(TFKeyLayout& vKey, const TStringList& slCols)
{
    Q_UNUSED(slCols);
    curIdx = vKey;
    fActive = false;
    SetCaption(QStringLiteral("CHECK Constraint on ") + vKey.TableSelf);
    UseSQLHighlighter(memCheck);
    UseSQLHighlighter(memQry);
    layoutToControls();
    if (!kvddlg::runModal(this, fActive, [this] { updateSQLPreview(); })) return false;
    controlsToLayout();
    vKey = curIdx;
    return true;
}
