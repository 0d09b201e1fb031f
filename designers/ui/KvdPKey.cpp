/*
 * Runs a modal dialog that edits one primary or unique key held in a TFKeyLayout, while parsing,
 * renaming and SQL writing are passed on to KvdPKeyLayout. editKey works on the copy curIdx:
 * layoutToControls shows it, the preview callback and the code after Accept read it back through
 * controlsToLayout, and the caller's record is replaced last. FCols has to be filled before the
 * picker grid is loaded or read.
 */
#include "KvdPKey.h"
#include "KvdColPick.h"
#include "KvdDialogParts.h"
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

QPointer<TfrmKvdPKey> frmKvdPKey;

bool TfrmKvdPKey::parseKey(const QString& sPKeyStmnt, TFKeyLayout& k) { return KvdPKeyLayout::parseKey(sPKeyStmnt, k); }
bool TfrmKvdPKey::reassignKey(TFKeyLayout& k, const QString& newTableName, const QString& colNameConversions)
{
    return KvdPKeyLayout::reassignKey(k, newTableName, colNameConversions);
}
QString TfrmKvdPKey::sqlFrom(TFKeyLayout& k) { return KvdPKeyLayout::sqlFrom(k); }

TfrmKvdPKey::TfrmKvdPKey(QWidget* parent) : TKForm(parent)
{
    setObjectName(QStringLiteral("frmKvdPKey"));
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Constraint Name: "), this), 0, 0);
    edtName = KvdDlg::named<QLineEdit>(this, "edtName");
    top->addWidget(edtName, 0, 1);
    cbIsPrimary = new QCheckBox(QStringLiteral("Primary Key"), this);
    cbIsPrimary->setObjectName(QStringLiteral("cbIsPrimary"));
    top->addWidget(cbIsPrimary, 0, 2);
    top->addWidget(new QLabel(QStringLiteral("Key Comment:"), this), 1, 0);
    edtComment = KvdDlg::named<QLineEdit>(this, "edtComment");
    top->addWidget(edtComment, 1, 1, 1, 2);

    KvdDlg::bindSorted(this, new TKvdColPicker(TKvdColPicker::ckSorted, fActive, this));
    ColPicker->OnPreview = [this] { updateSQLPreview(); };

    auto* conflict = new QHBoxLayout;
    conflict->addWidget(new QLabel(QStringLiteral("When data-entry conflicts occur: "), this));
    cbConflictClause = KvdDlg::named<QComboBox>(this, "cbConflictClause");
    // The position in this list is the value stored in iConflictClause, so items must keep their
    // order. For example, index 4 is the ignore choice and index 0 the implicit abort.
    cbConflictClause->addItems({QStringLiteral("Abort  ( Implicitly )"), QStringLiteral("Abort and Roll back all statements"),
                                QStringLiteral("Abort, but keep previous statements"),
                                QStringLiteral("Fail here, but keep other updates"),
                                QStringLiteral("Ignore and skip to next update"),
                                QStringLiteral("Replace data if possible, else abort")});
    conflict->addWidget(cbConflictClause, 1);

    memQry = KvdDlg::preview(this);
    btnHelp = KvdDlg::helpButton(this, "btnHelp", KvdDlg::helpText("Table Constraint"), "syntax/table-constraint.html");
    QHBoxLayout* buttons = KvdDlg::buttonRow(this, btnHelp, btnAccept, btnCancel);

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
    KvdDlg::setupForm(this, 440, 540);
}

bool TfrmKvdPKey::editKey(TFKeyLayout& vKey, const TStringList& slCols)
{
    curIdx = vKey;
    // Loading the controls fires textChanged, so the flag goes down first. A controlsToLayout run
    // after the first setText would overwrite curIdx fields that have not been shown yet.
    fActive = false;
    SetCaption(QStringLiteral("Unique Key on ") + vKey.TableSelf);
    FCols = slCols;
    layoutToControls();
    if (!KvdDlg::runModal(this, fActive, ColPicker, memQry, [this] { updateSQLPreview(); })) return false;
    // Needed even when the preview looks current: changing the conflict choice triggers no
    // preview, so curIdx may still hold the old clause here.
    controlsToLayout();
    vKey = curIdx;
    return true;
}

void TfrmKvdPKey::layoutToControls()
{
    edtName->setText(curIdx.ConstrName);
    edtComment->setText(curIdx.Comment.trimmed());
    cbIsPrimary->setChecked(curIdx.iKeyKind == 0);
    // The clamp keeps a list entry selected for a value outside the list. With six items a stored
    // 9 selects index 5, and controlsToLayout then stores 5.
    cbConflictClause->setCurrentIndex(EnsureRangeInt(curIdx.iConflictClause, 0, cbConflictClause->count() - 1));
    // A key has no lists of its own for collation and sort order. TableParent and FKFields are
    // passed where the index dialog passes IdxCollates and IdxSorts, so in a key record they carry
    // those values.
    KvdColPick::fillSortedGrid(ColPicker->Grid, FCols, curIdx.OwnFields, curIdx.TableParent, curIdx.FKFields);
    ColPicker->FitCols();
}

void TfrmKvdPKey::controlsToLayout()
{
    // Kind 0 is the primary key. layoutToControls shows other kinds as unchecked, and they come
    // back from here as 1.
    curIdx.iKeyKind = cbIsPrimary->isChecked() ? 0 : 1;
    curIdx.iConflictClause = cbConflictClause->currentIndex();
    curIdx.Comment = edtComment->text().trimmed();
    curIdx.ConstrName = edtName->text().trimmed();
    KvdColPick::readSortedGrid(ColPicker->Grid, FCols, false, curIdx.OwnFields, curIdx.TableParent, curIdx.FKFields);
}

void TfrmKvdPKey::updateSQLPreview()
{
    KvdDlg::showPreview(fActive, memQry, ColPicker, [this] {
        controlsToLayout();
        return sqlFrom(curIdx);
    });
}
