/*
 * Edits one foreign key record in a modal dialog, with a reference picker that pairs the table's
 * own columns with parent columns. editFKey copies the record into curFKey, takes the column names
 * from the caller's list or the database, fills the controls and runs the dialog. Each preview
 * refresh collects the controls into curFKey before writing the SQL, and the caller's record is
 * replaced on Accept alone. fSelTable holds, in upper case, the parent table whose columns are in
 * cbParentKey. Loading runs with fActive off, since filling a combo box raises the same events as
 * typing.
 */
#include "KvdFKey.h"
#include "KvdColPick.h"
#include "KvdDialogParts.h"
#include "KvdColPickLayout.h"
#include "KvdWindowServices.h"
#include "StdSQLite3.h"
#include "StdToolsLists.h"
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

QPointer<TfrmKvdFKey> frmKvdFKey;

int TfrmKvdFKey::addFKey(TFKeyList& KeyList, int KeyKind) { return KvdFKeyLayout::addFKey(KeyList, KeyKind); }
QString TfrmKvdFKey::sqlFrom(TFKeyLayout& k, bool bNoBreaks) { return KvdFKeyLayout::sqlFrom(k, bNoBreaks); }
bool TfrmKvdFKey::parseFKey(const QString& sFKeyStmnt, TFKeyLayout& k)
{
    return KvdFKeyLayout::parseFKey(sFKeyStmnt, k);
}
bool TfrmKvdFKey::reassignFKey(TFKeyLayout& k, const QString& newTableName, const QString& colNameConversions)
{
    return KvdFKeyLayout::reassignFKey(k, newTableName, colNameConversions);
}

namespace {
QComboBox* NewList(const QString& Name, const QStringList& Items, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(Name);
    c->addItems(Items);
    return c;
}

// The list index is the stored code itself, from 0 to 2 for cbDeferMode and from 0 to 5 for the
// two action lists. controlsToLayout reads the index back as the code, so reordering the items
// would change the meaning of existing records.
void SelectCode(QComboBox* c, int Code) { c->setCurrentIndex(EnsureRangeInt(Code, 0, c->count() - 1)); }
} // namespace

TfrmKvdFKey::TfrmKvdFKey(QWidget* parent) : TKForm(parent)
{
    setObjectName(QStringLiteral("frmKvdFKey"));
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Name: "), this), 0, 0);
    edtName = KvdDlg::named<QLineEdit>(this, "edtName");
    edtName->setFrame(false);
    top->addWidget(edtName, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("Parent Table: "), this), 1, 0);
    edtParent = KvdDlg::named<QComboBox>(this, "edtParent");
    edtParent->setEditable(true);
    edtParent->setInsertPolicy(QComboBox::NoInsert);
    top->addWidget(edtParent, 1, 1);

    ColPicker = new TKvdColPicker(TKvdColPicker::ckReferences, fActive, this);
    sgIdxCols = ColPicker->sgIdxCols;
    shCol = ColPicker->shCol;
    lblColName = ColPicker->lblColName;
    rgIdxIncl = ColPicker->rgIdxIncl;
    cbParentKey = ColPicker->cbParentKey;
    ColPicker->OnPreview = [this] { updateSQLPreview(); };

    auto* defer = new QGridLayout;
    defer->addWidget(new QLabel(QStringLiteral("Deferred checking: "), this), 0, 0);
    cbDeferMode = NewList(QStringLiteral("cbDeferMode"),
                          {QStringLiteral("Not-deferrable (implicit)"), QStringLiteral("Not deferrable (explicit)"),
                           QStringLiteral("Deferrable")},
                          this);
    defer->addWidget(cbDeferMode, 0, 1);
    cbDeferInitially = new QCheckBox(QStringLiteral("Defer initially"), this);
    cbDeferInitially->setObjectName(QStringLiteral("cbDeferInitially"));
    cbDeferInitially->setToolTip(
        QStringLiteral("Tick this to defer checking to the end of a transaction (must be deferrable)"));
    defer->addWidget(cbDeferInitially, 0, 2);
    cbIsTableConstraint = new QCheckBox(QStringLiteral("Table Constraint"), this);
    cbIsTableConstraint->setObjectName(QStringLiteral("cbIsTableConstraint"));
    cbIsTableConstraint->setToolTip(QStringLiteral(
        "A Table constraint (as opposed to a column constraint) defines the Foreign key after all columns and may "
        "include multiple references"));
    defer->addWidget(cbIsTableConstraint, 1, 2);
    defer->addWidget(new QLabel(QStringLiteral("Foreign Key Comment: "), this), 2, 0);
    edtComment = KvdDlg::named<QLineEdit>(this, "edtComment");
    defer->addWidget(edtComment, 2, 1, 1, 2);
    defer->addWidget(new QLabel(QStringLiteral("When Parent key is "), this), 3, 0, 1, 3);
    const QStringList common = {QStringLiteral("Set child key values to NULL"),
                                QStringLiteral("Set child keys to their DEFAULT values")};
    cbActionUpdate = NewList(QStringLiteral("cbActionUpdate"),
                             QStringList{QStringLiteral("Do Nothing  ( implicitly )"), QStringLiteral("Do Nothing  ( explicitly )"),
                                         QStringLiteral("Fail to prevent the update ( Restrict )")} +
                                 common + QStringList{QStringLiteral("Update all matching child keys  ( Cascade )")},
                             this);
    cbActionDelete = NewList(QStringLiteral("cbActionDelete"),
                             QStringList{QStringLiteral("Do Nothing  ( implicitly )"), QStringLiteral("Do Nothing  ( explicitly )"),
                                         QStringLiteral("Fail to prevent the deletion ( Restrict )")} +
                                 common + QStringList{QStringLiteral("Delete all matching child keys  ( Cascade )")},
                             this);
    defer->addWidget(new QLabel(QStringLiteral("UPDATED : "), this), 4, 0);
    defer->addWidget(cbActionUpdate, 4, 1, 1, 2);
    defer->addWidget(new QLabel(QStringLiteral("DELETED : "), this), 5, 0);
    defer->addWidget(cbActionDelete, 5, 1, 1, 2);

    memQry = KvdDlg::preview(this);
    btnHelp = KvdDlg::helpButton(this, "btnHelp", KvdDlg::helpText("Foreign Key"), "foreignkeys.html");
    QHBoxLayout* buttons = KvdDlg::buttonRow(this, btnHelp, btnAccept, btnCancel);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(new QLabel(QStringLiteral("Columns relating to keys in parent table: "), this));
    lay->addWidget(ColPicker, 2);
    lay->addLayout(defer);
    lay->addWidget(new QLabel(QStringLiteral("Resulting SQL:"), this));
    lay->addWidget(memQry, 1);
    lay->addLayout(buttons);

    // The check boxes use clicked, which setChecked does not emit. The combo boxes and line edits
    // also signal changes made by code, so updateSQLPreview relies on fActive being off during a
    // load.
    for (QCheckBox* b : {cbDeferInitially, cbIsTableConstraint})
        connect(b, &QCheckBox::clicked, this, [this] { updateSQLPreview(); });
    for (QComboBox* c : {cbDeferMode, cbActionUpdate, cbActionDelete})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { updateSQLPreview(); });
    for (QLineEdit* e : {edtName, edtComment})
        connect(e, &QLineEdit::textChanged, this, [this] { updateSQLPreview(); });
    connect(edtParent, &QComboBox::editTextChanged, this, &TfrmKvdFKey::edtParentChange);
    KvdDlg::setupForm(this, 495, 615);
}

bool TfrmKvdFKey::loadParentCols(const QString& T)
{
    TStringList cols;
    // All tests come before clear, so a failure leaves the box and its list as they were. No
    // database, a table that is not in main and a table without columns all count as failure.
    if (!fDB || !fDB->TableExists(T, QStringLiteral("main")) || fDB->EnumColNames(cols, T) <= 0) return false;
    cbParentKey->clear();
    cbParentKey->addItems(cols.ToQStringList());
    // Adding items to an empty box makes the first one current; without this the first parent
    // column would appear as the row's reference.
    cbParentKey->setCurrentIndex(-1);
    return true;
}

bool TfrmKvdFKey::editFKey(TFKeyLayout& vKey, TSQLite3Database* DB, const QString& OwnTableName,
                           const TStringList* slCols)
{
    curFKey = vKey;
    if (!OwnTableName.isEmpty()) curFKey.TableSelf = OwnTableName;
    fActive = false;
    SetCaption(QStringLiteral("Foreign Key constraint in ") + curFKey.TableSelf);
    fDB = DB;
    fSelTable.clear();
    edtParent->clear();
    cbParentKey->clear();
    TStringList names;
    if (fDB) fDB->EnumTableNames(names);
    edtParent->addItems(names.ToQStringList());
    const QString parent = curFKey.TableParent.trimmed();
    // fSelTable is set only if the columns were loaded, so a parent not found now is looked up
    // again when the user edits the name.
    if (!parent.isEmpty() && loadParentCols(parent)) fSelTable = parent.toUpper();

    FCols.Clear();
    if (slCols && slCols->Count() > 0)
        FCols = *slCols;
    else if (fDB)
        fDB->EnumColNames(FCols, curFKey.TableSelf);
    // A single column is taken as the child column whatever the record says. With several columns
    // and a blank OwnFields, the position found for FKFields is used, or the first column when the
    // search gives a negative index: with columns a and b and no match, OwnFields becomes a. An
    // OwnFields already filled is kept, and so is a blank one when no columns are known.
    if (FCols.Count() == 1)
        curFKey.OwnFields = FCols[0];
    else if (FCols.Count() > 0 && curFKey.OwnFields.trimmed().isEmpty()) {
        const int i = FindStrIndex(curFKey.FKFields, FCols, true, 0, 0);
        curFKey.OwnFields = FCols[i < 0 ? 0 : i];
    }
    // This must follow the addItems above: filling the empty edtParent selects the first table,
    // and layoutToControls puts the record's own parent back into the edit field.
    layoutToControls();
    if (!KvdDlg::runModal(this, fActive, ColPicker, memQry, [this] { updateSQLPreview(); })) return false;
    controlsToLayout();
    vKey = curFKey;
    return true;
}

void TfrmKvdFKey::layoutToControls()
{
    edtName->setText(curFKey.ConstrName);
    edtParent->setEditText(curFKey.TableParent);
    edtComment->setText(curFKey.Comment.trimmed());
    cbDeferInitially->setChecked(curFKey.bDeferred);
    SelectCode(cbDeferMode, curFKey.iDeferrable);
    cbIsTableConstraint->setChecked(curFKey.bIsTableConstraint);
    SelectCode(cbActionUpdate, curFKey.iUpdAction);
    SelectCode(cbActionDelete, curFKey.iDelAction);
    try {
        KvdColPick::fillRefGrid(ColPicker->Grid, FCols, curFKey.OwnFields, curFKey.FKFields);
    } catch (const std::exception&) {
        // When the record's fields cannot be laid out, the grid is filled from empty input
        // instead, so that the dialog can still open.
        KvdColPick::fillRefGrid(ColPicker->Grid, TStringList(), QString(), QString());
    }
    ColPicker->FitCols();
}

void TfrmKvdFKey::controlsToLayout()
{
    // The key kind and the conflict clause have no control in this dialog, so fixed values replace
    // whatever the record held.
    curFKey.iKeyKind = 3;
    curFKey.bDeferred = cbDeferInitially->isChecked();
    curFKey.bIsTableConstraint = cbIsTableConstraint->isChecked();
    curFKey.iConflictClause = 0;
    curFKey.ConstrName = edtName->text().trimmed();
    curFKey.Comment = edtComment->text().trimmed();
    curFKey.iDeferrable = cbDeferMode->currentIndex();
    curFKey.iUpdAction = cbActionUpdate->currentIndex();
    curFKey.iDelAction = cbActionDelete->currentIndex();
    curFKey.TableParent = edtParent->currentText().trimmed();
    KvdColPick::readRefGrid(ColPicker->Grid, curFKey.OwnFields, curFKey.FKFields);
}

void TfrmKvdFKey::updateSQLPreview()
{
    KvdDlg::showPreview(fActive, memQry, ColPicker, [this] {
        controlsToLayout();
        return sqlFrom(curFKey, false);
    });
}

void TfrmKvdFKey::edtParentChange(const QString& Text)
{
    const QString T = Text.trimmed();
    // Runs on each text change. A name equal to fSelTable apart from case is already loaded; a
    // name that is not a table, as happens halfway through typing, leaves the column list alone.
    if (!fActive || T.isEmpty() || T.toUpper() == fSelTable) return;
    if (fDB && fDB->TableExists(T, QStringLiteral("main"))) {
        // loadParentCols empties the box, so the reference shown is saved first and put back. If
        // keep is id and the new table has a column id, ShowText makes that item current;
        // otherwise id stays as plain text.
        const QString keep = cbParentKey->currentText();
        {
            // the list changes under the box: its own change event must not retarget the row
            const bool was = fActive;
            fActive = false;
            if (loadParentCols(T)) fSelTable = T.toUpper();
            TKvdColPicker::ShowText(cbParentKey, keep);
            fActive = was;
        }
        // fActive must be restored by now, since showPreview does nothing while it is off.
        updateSQLPreview();
    }
}
