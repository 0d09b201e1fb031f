/*
 * Edits one trigger record in a modal dialog. editTrigger copies the caller's record into curTrig,
 * fills the widgets from it and runs the modal loop. While the dialog is open, widget signals lead
 * to updateSQLPreview, which reads the widgets back into curTrig and renders that record as SQL,
 * so curTrig is the state shared by the editing, preview and test steps. The caller's record is
 * overwritten after an accepted run and is otherwise left as it was. Parsing, table reassignment
 * and SQL generation are forwarded to KvdTrigLayout.
 */
#include "KvdTrig.h"
#include "KvdDialogParts.h"
#include "KvdFold.h"
#include "KvdWindowServices.h"
#include "StdTools.h"
#include "SynEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// A QPointer turns null by itself when the form is destroyed, so check it before use.
QPointer<TfrmKvdTrig> frmKvdTrig;

bool TfrmKvdTrig::parseTrigger(const QString& sTriggerCreate, TTriggerLayout& t)
{
    return KvdTrigLayout::parseTrigger(sTriggerCreate, t);
}
bool TfrmKvdTrig::reassignTrigger(TTriggerLayout& t, const QString& newTableName, const QString& colNameConversions)
{
    return KvdTrigLayout::reassignTrigger(t, newTableName, colNameConversions);
}
QString TfrmKvdTrig::sqlFrom(TTriggerLayout& t) { return KvdTrigLayout::sqlFrom(t); }

TfrmKvdTrig::TfrmKvdTrig(QWidget* parent) : TKForm(parent)
{
    setObjectName(QStringLiteral("frmKvdTrig"));
    KvdDlg::setupForm(this, 500, 640);
    edtName = KvdDlg::named<QLineEdit>(this, "edtName");
    cbTemp = KvdDlg::named<QCheckBox>(this, "cbTemp");
    cbTemp->setText(QStringLiteral("Temporary"));
    cbTrigTiming = KvdDlg::named<QComboBox>(this, "cbTrigTiming");
    // The combo index is stored directly as trigExecTiming, so the order of these items is part of
    // the record format. The same holds for TriggerEventItems and trigEvent below.
    for (const char* item : TriggerTimingItems) cbTrigTiming->addItem(QString::fromLatin1(item));
    cbTrigSensor = KvdDlg::named<QComboBox>(this, "cbTrigSensor");
    for (const char* item : TriggerEventItems) cbTrigSensor->addItem(QString::fromLatin1(item));
    lblTableName = KvdDlg::named<QLabel>(this, "lblTableName");
    clbFields = KvdDlg::named<QListWidget>(this, "clbFields");
    edtComment = KvdDlg::named<QLineEdit>(this, "edtComment");
    lblEachRowKind = KvdDlg::named<QLabel>(this, "lblEachRowKind");
    edtTrigActionWhen = KvdDlg::named<QLineEdit>(this, "edtTrigActionWhen");
    memTrigStmt = KvdDlg::sqlEditor(this, "memTrigStmt");
    memTrigStmt->SetWordWrap(true);
    memTrigStmt->setTabIndents(true);
    // Indentation is written as spaces, so indenting with Tab puts no tab characters into the
    // trigger body.
    memTrigStmt->setIndentationsUseTabs(false);
    memQry = KvdDlg::preview(this);
    btnHelp = KvdDlg::helpButton(this, "btnHelp", KvdDlg::helpText("Create Trigger"), "lang_createtrigger.html");

    auto* lay = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout();
    nameRow->addWidget(KvdDlg::caption(this, "Trigger Name:", edtName));
    nameRow->addWidget(edtName, 1);
    nameRow->addWidget(cbTemp);
    lay->addLayout(nameRow);

    auto* event = new QGroupBox(QStringLiteral("Trigger Event:"), this);
    auto* ev = new QGridLayout(event);
    ev->addWidget(new QLabel(QStringLiteral("This Trigger should be executed"), event), 0, 0);
    ev->addWidget(cbTrigTiming, 0, 1);
    ev->addWidget(new QLabel(QStringLiteral("every "), event), 1, 0);
    ev->addWidget(cbTrigSensor, 1, 1);
    ev->addWidget(new QLabel(QStringLiteral("on table"), event), 2, 0);
    ev->addWidget(lblTableName, 2, 1);
    ev->addWidget(clbFields, 3, 0, 1, 2);
    ev->addWidget(KvdDlg::caption(this, "Comment:", edtComment), 4, 0);
    ev->addWidget(edtComment, 4, 1);
    lay->addWidget(event);

    auto* action = new QGroupBox(QStringLiteral("Trigger Action:"), this);
    auto* ac = new QVBoxLayout(action);
    auto* rowKind = new QHBoxLayout();
    rowKind->addWidget(new QLabel(QStringLiteral("Execute the following SQL statements for each"), action));
    rowKind->addWidget(lblEachRowKind, 1);
    ac->addLayout(rowKind);
    ac->addWidget(KvdDlg::caption(this, "or only when the following is true:", edtTrigActionWhen));
    ac->addWidget(edtTrigActionWhen);
    ac->addWidget(KvdDlg::caption(this, "SQL statements to action when this Trigger fires:", memTrigStmt));
    ac->addWidget(memTrigStmt, 1);
    // Stretch 2 here against 1 for memQry shares spare height two to one in favour of the action
    // box.
    lay->addWidget(action, 2);
    lblTestError = KvdDlg::named<QLabel>(this, "lblTestError");
    lblTestError->setWordWrap(true);
    lblTestError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblTestError->hide();
    lay->addWidget(lblTestError);
    lay->addLayout(KvdDlg::buttonRow(this, btnHelp, btnAccept, btnCancel));
    // Accept keeps only a trigger that passes its test
    disconnect(btnAccept, &QPushButton::clicked, this, nullptr);
    // This stays after the buttonRow call, because nothing earlier in the constructor assigns
    // btnAccept. With the form's other clicked connections dropped, a click reaches btnAcceptClick
    // alone, which can refuse to close the dialog.
    connect(btnAccept, &QPushButton::clicked, this, [this] { btnAcceptClick(); });
    lay->addWidget(KvdDlg::caption(this, "Resulting SQL:", memQry));
    lay->addWidget(memQry, 1);

    auto preview = [this] { updateSQLPreview(); };
    connect(cbTemp, &QCheckBox::toggled, this, preview);
    connect(cbTrigTiming, &QComboBox::currentIndexChanged, this, preview);
    connect(cbTrigSensor, &QComboBox::currentIndexChanged, this, preview);
    // itemChanged covers ticking a column, but it also fires when code changes an item, as
    // editTrigger and layoutToControls do while loading.
    connect(clbFields, &QListWidget::itemChanged, this, preview);
    connect(edtName, &QLineEdit::textChanged, this, preview);
    connect(edtTrigActionWhen, &QLineEdit::textChanged, this, preview);
    connect(edtComment, &QLineEdit::textChanged, this, preview);
    connect(memTrigStmt, &QsciScintilla::textChanged, this, preview);
}

bool TfrmKvdTrig::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate) UseSQLCompletion(memTrigStmt);
    return TKForm::event(e);
}

// Expects clbFields to hold the table's columns already, since it ticks existing items and adds
// none.
void TfrmKvdTrig::layoutToControls()
{
    edtName->setText(curTrig.trigName);
    cbTemp->setChecked(curTrig.isTemp);
    // A code beyond the list selects nothing: with 4 items, code 7 gives index -1.
    // controlsToLayout then skips the field, so the 7 survives an edit.
    cbTrigTiming->setCurrentIndex(curTrig.trigExecTiming < cbTrigTiming->count() ? curTrig.trigExecTiming : -1);
    cbTrigSensor->setCurrentIndex(curTrig.trigEvent < cbTrigSensor->count() ? curTrig.trigEvent : -1);
    edtTrigActionWhen->setText(curTrig.trigWhen);
    edtComment->setText(curTrig.Comment);
    memTrigStmt->SetText(curTrig.trigExecCode);
    for (int i = 0; i < clbFields->count(); ++i) clbFields->item(i)->setCheckState(Qt::Unchecked);
    const QStringList names = curTrig.trigFields.isEmpty() ? QStringList() : kvdfold::ParseCSVLine(curTrig.trigFields);
    // Names match columns by trimmed, case-insensitive text, and the first match takes the tick. A
    // name without a matching column gets none, so it drops out of trigFields when
    // controlsToLayout rebuilds that from the ticks.
    for (const QString& name : names)
        for (int i = 0; i < clbFields->count(); ++i)
            if (clbFields->item(i)->text().compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
                clbFields->item(i)->setCheckState(Qt::Checked);
                break;
            }
}

// Leaves trigTable alone, as no control edits it; the table stays the one the caller passed in.
void TfrmKvdTrig::controlsToLayout()
{
    curTrig.isTemp = cbTemp->isChecked();
    curTrig.trigName = edtName->text().trimmed();
    curTrig.trigWhen = edtTrigActionWhen->text().trimmed();
    curTrig.Comment = edtComment->text().trimmed();
    // a code outside the lists passes through as it came
    if (cbTrigTiming->currentIndex() >= 0) curTrig.trigExecTiming = quint8(cbTrigTiming->currentIndex());
    if (cbTrigSensor->currentIndex() >= 0) curTrig.trigEvent = quint8(cbTrigSensor->currentIndex());
    QString code = memTrigStmt->Text().trimmed();
    // Closes the body with a semicolon unless it is empty or already ends in one or in a slash:
    // "SELECT 1" becomes "SELECT 1;", while "SELECT 1;" is kept. The editor's own text is not
    // changed.
    if (!code.isEmpty() && !code.endsWith(u';') && !code.endsWith(u'/')) code += u';';
    curTrig.trigExecCode = code;
    QStringList ticked;
    for (int i = 0; i < clbFields->count(); ++i)
        if (clbFields->item(i)->checkState() == Qt::Checked) ticked.append(clbFields->item(i)->text());
    // Names come out in list order, not in the order they had in the original trigger. Ticks count
    // even while the list is hidden, so switching the event away and back loses none.
    curTrig.trigFields = kvdfold::QuotedCommaList(ticked);
}

void TfrmKvdTrig::updateSQLPreview()
{
    KvdDlg::showPreview(fActive, memQry, [this] {
        const int ev = cbTrigSensor->currentIndex();
        // Index 1 is delete and 2 is insert; anything else, including -1 for no selection, reads
        // as an update.
        lblEachRowKind->setText(ev == 1   ? QStringLiteral("deleted row")
                                : ev == 2 ? QStringLiteral("inserted row")
                                          : QStringLiteral("updated row"));
        clbFields->setVisible(ev == 4);
        // The controls must be read before sqlFrom runs, or the SQL would show the record as it
        // was before the latest edit.
        controlsToLayout();
        return sqlFrom(curTrig);
    });
}

// Without a test the dialog accepts at once. With one, curTrig is refreshed first so the test sees
// what is on screen, and a non-empty result returns before SetModalResult, which keeps the dialog
// open.
void TfrmKvdTrig::btnAcceptClick()
{
    if (fTest) {
        controlsToLayout();
        const QString error = fTest(curTrig);
        // Set on success too, so an error from an earlier attempt does not linger.
        lblTestError->setText(error);
        lblTestError->setVisible(!error.isEmpty());
        if (!error.isEmpty()) return;
    }
    SetModalResult(mrOk);
}

bool TfrmKvdTrig::editTrigger(TTriggerLayout& vTrig, const TStringList& slCols, const TTriggerTest& Test)
{
    curTrig = vTrig;
    fTest = Test;
    lblTestError->clear();
    lblTestError->hide();
    // Cleared before the controls are filled, because the setters fire the preview slot. Running
    // controlsToLayout halfway through loading would overwrite curTrig fields that have not been
    // shown yet.
    fActive = false;
    // Runs once per form object, however often the dialog is reopened; event() repeats the call on
    // each window activation.
    if (!fSCHook) {
        UseSQLCompletion(memTrigStmt);
        fSCHook = true;
    }
    const QList<QPixmap> marks = BookMarkImages();
    // Marker numbers equal image positions, capped at ten, so 0 to 9 are used. Margin 1 gets 16
    // pixels when there are images and is collapsed otherwise.
    for (int i = 0; i < marks.size() && i < 10; ++i) memTrigStmt->markerDefine(marks[i], i);
    memTrigStmt->setMarginWidth(1, marks.isEmpty() ? 0 : 16);
    SetCaption(QStringLiteral("Trigger on ") + vTrig.trigTable);
    lblTableName->setText(vTrig.trigTable + u'.');
    // The list is rebuilt for each call and has to be complete before layoutToControls ticks the
    // trigger's columns.
    clbFields->clear();
    for (int i = 0; i < slCols.Count(); ++i) {
        auto* item = new QListWidgetItem(slCols[i], clbFields);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    layoutToControls();
    const bool accepted = KvdDlg::runModal(this, fActive, {memTrigStmt, memQry}, [this] { updateSQLPreview(); });
    // Dropped on accept and cancel alike, so the callback and whatever it captured do not outlive
    // this call.
    fTest = {};
    if (!accepted) return false;
    // Needed because btnAcceptClick reads the controls only when a test is set.
    controlsToLayout();
    vTrig = curTrig;
    return true;
}
