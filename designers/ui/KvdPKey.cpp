#include "KvdPKey.h"
#include "KvdColPick.h"
#include "KvdColPickLayout.h"
#include "KvdWindowServices.h"
#include "StdToolsText.h"
#include "SynEdit.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

QPointer<TfrmKvdPKey> frmKvdPKey;

QString TfrmKvdPKey::sqlFrom(TFKeyLayout& k) { return KvdPKeyLayout::sqlFrom(k); }

TfrmKvdPKey::TfrmKvdPKey(QWidget* parent) : TKForm(parent)
{
    setObjectName(QStringLiteral("frmKvdPKey"));
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Constraint Name: "), this), 0, 0);
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    top->addWidget(edtName, 0, 1);
    cbIsPrimary = new QCheckBox(QStringLiteral("Primary Key"), this);
    cbIsPrimary->setObjectName(QStringLiteral("cbIsPrimary"));
    top->addWidget(cbIsPrimary, 0, 2);
    top->addWidget(new QLabel(QStringLiteral("Key Comment:"), this), 1, 0);
    edtComment = new QLineEdit(this);
    edtComment->setObjectName(QStringLiteral("edtComment"));
    top->addWidget(edtComment, 1, 1, 1, 2);

    ColPicker = new TKvdColPicker(TKvdColPicker::ckSorted, fActive, this);
    sgIdxCols = ColPicker->sgIdxCols;
    shCol = ColPicker->shCol;
    lblColName = ColPicker->lblColName;
    rgIdxIncl = ColPicker->rgIdxIncl;
    btnIdxAsc = ColPicker->btnIdxAsc;
    btnIdxDesc = ColPicker->btnIdxDesc;
    cbCollate = ColPicker->cbCollate;
    ColPicker->OnPreview = [this] { updateSQLPreview(); };

    auto* conflict = new QHBoxLayout;
    conflict->addWidget(new QLabel(QStringLiteral("When data-entry conflicts occur: "), this));
    cbConflictClause = new QComboBox(this);
    cbConflictClause->setObjectName(QStringLiteral("cbConflictClause"));
    cbConflictClause->addItems({QStringLiteral("Abort  ( Implicitly )"), QStringLiteral("Abort and Roll back all statements"),
                                QStringLiteral("Abort, but keep previous statements"),
                                QStringLiteral("Fail here, but keep other updates"),
                                QStringLiteral("Ignore and skip to next update"),
                                QStringLiteral("Replace data if possible, else abort")});
    conflict->addWidget(cbConflictClause, 1);

    memQry = KvdDlg::NewPreview(this);
    btnHelp = KvdDlg::NewHelpButton(QStringLiteral("btnHelp"), QStringLiteral("\"Table Constraint\"\nDocumentation"),
                                    QStringLiteral("syntax/table-constraint.html"), this);
    btnAccept = KvdDlg::NewModalButton(QStringLiteral("btnAccept"), QStringLiteral("Accept"), 1, this);
    btnCancel = KvdDlg::NewModalButton(QStringLiteral("btnCancel"), QStringLiteral("Cancel"), 2, this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    buttons->addWidget(btnAccept);
    buttons->addWidget(btnCancel);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(new QLabel(QStringLiteral("Available Columns:"), this));
    lay->addWidget(ColPicker, 2);
    lay->addLayout(conflict);
    lay->addWidget(new QLabel(QStringLiteral("Resulting SQL:"), this));
    lay->addWidget(memQry, 1);
    lay->addLayout(buttons);

    // the conflict choice is taken at the next preview and on Accept
    connect(cbIsPrimary, &QCheckBox::clicked, this, [this] { updateSQLPreview(); });
    for (QLineEdit* e : {edtName, edtComment})
        connect(e, &QLineEdit::textChanged, this, [this] { updateSQLPreview(); });
    KvdDlg::SetupForm(this, 440, 540);
}

bool TfrmKvdPKey::editKey(TFKeyLayout& vKey, const TStringList& slCols)
{
    curIdx = vKey;
    fActive = false;
    SetCaption(QStringLiteral("Unique Key on ") + vKey.TableSelf);
    FCols = slCols;
    layoutToControls();
    fActive = true;
    ColPicker->SelectRow(KvdColPick::firstUsedRow(ColPicker->Grid, KvdColPick::scStatus));
    updateSQLPreview();
    UseSQLHighlighter(memQry);
    if (ShowModal() != 1) return false;
    controlsToLayout();
    vKey = curIdx;
    return true;
}

void TfrmKvdPKey::layoutToControls()
{
    edtName->setText(curIdx.ConstrName);
    edtComment->setText(curIdx.Comment.trimmed());
    cbIsPrimary->setChecked(curIdx.iKeyKind == 0);
    cbConflictClause->setCurrentIndex(EnsureRangeInt(curIdx.iConflictClause, 0, cbConflictClause->count() - 1));
    KvdColPick::fillSortedGrid(ColPicker->Grid, FCols, curIdx.OwnFields, curIdx.TableParent, curIdx.FKFields);
    ColPicker->FitCols();
}

void TfrmKvdPKey::controlsToLayout()
{
    curIdx.iKeyKind = cbIsPrimary->isChecked() ? 0 : 1;
    curIdx.iConflictClause = cbConflictClause->currentIndex();
    curIdx.Comment = edtComment->text().trimmed();
    curIdx.ConstrName = edtName->text().trimmed();
    KvdColPick::readSortedGrid(ColPicker->Grid, FCols, false, curIdx.OwnFields, curIdx.TableParent, curIdx.FKFields);
}

void TfrmKvdPKey::updateSQLPreview()
{
    if (!fActive) return;
    fActive = false;
    try {
        controlsToLayout();
        const QString s = sqlFrom(curIdx);
        memQry->SetText(s.isEmpty() ? KvdColPick::sNoColumns : s);
        ColPicker->FitCols();
    } catch (const std::exception&) {
    }
    fActive = true;
}
