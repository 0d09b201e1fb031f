/*
 * Runs a modal dialog that edits one index record, while parsing, renaming and SQL writing are
 * passed on to KvdIdxLayout. editIndex copies the record into curIdx, layoutToControls shows it,
 * and controlsToLayout reads the controls back for the preview and again after Accept. FCols must
 * be set before either transfer method runs, because both hand it to the grid helpers.
 */
#include "KvdIdx.h"
#include "KvdColPick.h"
#include "KvdDialogParts.h"
#include "KvdColPickLayout.h"
#include "KvdWindowServices.h"
#include "SynEdit.h"
#include "TStringList.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QPointer<TfrmKvdIdx> frmKvdIdx;

bool TfrmKvdIdx::parseIndex(const QString& sIndexCreate, TIndexLayout& i)
{
    return KvdIdxLayout::parseIndex(sIndexCreate, i);
}
bool TfrmKvdIdx::reassignIndex(TIndexLayout& i, const QString& newTableName, const QString& colNameConversions)
{
    return KvdIdxLayout::reassignIndex(i, newTableName, colNameConversions);
}
QString TfrmKvdIdx::sqlFrom(TIndexLayout& i) { return KvdIdxLayout::sqlFrom(i); }

TfrmKvdIdx::TfrmKvdIdx(QWidget* parent) : TKForm(parent)
{
    setObjectName(QStringLiteral("frmKvdIdx"));
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Index Name:"), this), 0, 0);
    edtName = KvdDlg::named<QLineEdit>(this, "edtName");
    top->addWidget(edtName, 0, 1);
    cbUnique = new QCheckBox(QStringLiteral("Unique Index"), this);
    cbUnique->setObjectName(QStringLiteral("cbUnique"));
    top->addWidget(cbUnique, 0, 2);
    top->addWidget(new QLabel(QStringLiteral("Comment:"), this), 1, 0);
    edtComment = KvdDlg::named<QLineEdit>(this, "edtComment");
    top->addWidget(edtComment, 1, 1, 1, 2);

    // ColPicker is used from the next line on, so the new picker has to be bound to the form
    // first.
    KvdDlg::bindSorted(this, new TKvdColPicker(TKvdColPicker::ckSorted, fActive, this));
    ColPicker->OnPreview = [this] { updateSQLPreview(); };

    auto* partial = new QGridLayout;
    partial->addWidget(new QLabel(QStringLiteral("Partial Index   -   Only include records where:"), this), 0, 0, 1, 3);
    partial->addWidget(new QLabel(QStringLiteral("WHERE"), this), 1, 0);
    edtWhere = KvdDlg::named<QLineEdit>(this, "edtWhere");
    partial->addWidget(edtWhere, 1, 1);
    BitBtn1 = KvdDlg::helpButton(this, "BitBtn1", QStringLiteral("Partial Index  Documentation"), "partialindex.html");
    partial->addWidget(BitBtn1, 1, 2);

    memQry = KvdDlg::preview(this);
    btnHelp = KvdDlg::helpButton(this, "btnHelp", KvdDlg::helpText("Create Index"), "lang_createindex.html");
    QHBoxLayout* buttons = KvdDlg::buttonRow(this, btnHelp, btnAccept, btnCancel);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(ColPicker, 2);
    lay->addLayout(partial);
    lay->addWidget(memQry, 1);
    lay->addLayout(buttons);

    // clicked reacts to the user alone, but textChanged also fires when layoutToControls calls
    // setText, so the edit handlers run during loading too.
    connect(cbUnique, &QCheckBox::clicked, this, [this] { updateSQLPreview(); });
    for (QLineEdit* e : {edtName, edtComment, edtWhere})
        connect(e, &QLineEdit::textChanged, this, [this] { updateSQLPreview(); });
    KvdDlg::setupForm(this, 440, 495);
}

bool TfrmKvdIdx::editIndex(TIndexLayout& vIdx, const TStringList& slCols)
{
    curIdx = vIdx;
    // The flag must be down before the controls are loaded. Setting edtName already fires the
    // preview handler, and a controlsToLayout run at that point would replace curIdx.Comment and
    // curIdx.IdxWhere with the texts left from the previous index.
    fActive = false;
    SetCaption(QStringLiteral("Index on ") + vIdx.IdxTable);
    FCols = slCols;
    layoutToControls();
    if (!KvdDlg::runModal(this, fActive, ColPicker, memQry, [this] { updateSQLPreview(); })) return false;
    // A last read of the controls makes the result independent of when the preview last ran. vIdx
    // is assigned after it, so a cancelled dialog has changed curIdx at most.
    controlsToLayout();
    vIdx = curIdx;
    return true;
}

void TfrmKvdIdx::layoutToControls()
{
    edtName->setText(curIdx.IdxName);
    edtComment->setText(curIdx.Comment.trimmed());
    edtWhere->setText(curIdx.IdxWhere.trimmed());
    cbUnique->setChecked(curIdx.IdxUnique);
    KvdColPick::fillSortedGrid(ColPicker->Grid, FCols, curIdx.IdxFields, curIdx.IdxCollates, curIdx.IdxSorts);
    ColPicker->FitCols();
}

void TfrmKvdIdx::controlsToLayout()
{
    curIdx.IdxUnique = cbUnique->isChecked();
    curIdx.Comment = edtComment->text().trimmed();
    curIdx.IdxName = edtName->text().trimmed();
    curIdx.IdxWhere = edtWhere->text().trimmed();
    KvdColPick::readSortedGrid(ColPicker->Grid, FCols, true, curIdx.IdxFields, curIdx.IdxCollates, curIdx.IdxSorts);
}

// The callback refreshes curIdx from the controls before it writes the SQL, so the preview shows
// the dialog state and not the record that was passed in.
void TfrmKvdIdx::updateSQLPreview()
{
    KvdDlg::showPreview(fActive, memQry, ColPicker, [this] {
        controlsToLayout();
        return sqlFrom(curIdx);
    });
}
