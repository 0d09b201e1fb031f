// The database window's SQL templates: ShowSQL and the quick SQL page.
#include "KvdMain.h"

#include "KvdMainParts.h"
#include "KvdSQLTemplates.h"
#include "StdTools.h"
#include "SynEdit.h"
#include "TPanel.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace KvdSQLTemplates;

namespace {

// Builds the quick SQL page and writes SQL for the selected table into the editor memQry, where it
// is shown but not run. Template buttons go through ShowSQL, which expands the text with the
// values from TemplateEnv and passes it to showSQLText. Stored CREATE statements and row
// statements skip the expansion and go to showSQLText directly. The column and compare buttons
// replace just the editor's selection. Both ways push the old editor text with PushQueryText
// before changing it.
QPushButton* quickButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    // An empty rectangle will do, since the layouts place and size these buttons.
    QPushButton* b = kvdmain::button(parent, name, caption, QRect());
    b->setToolTip(hint);
    return b;
}

}  // namespace

// Has to run before any template is shown, because TemplateEnv reads cbSQLField without a null
// check.
void TfrmKvdMain::buildQuickSQL()
{
    QWidget* pg = tsDBQuickSQL;
    pnlQSQLCol = kvdmain::panel(pg, "pnlQSQLCol");
    // Of these numbers only the height, 64, lasts: tsDBQuickSQLResize sets position and width anew
    // but reuses the panel's own height.
    pnlQSQLCol->setGeometry(0, 0, 400, 64);
    auto* rows = new QVBoxLayout(pnlQSQLCol);
    rows->setContentsMargins(2, 2, 2, 2);
    rows->setSpacing(2);
    auto* row1 = new QHBoxLayout;
    row1->addWidget(new QLabel(QStringLiteral(" Select Column: "), pnlQSQLCol));
    cbSQLField = new QComboBox(pnlQSQLCol);
    cbSQLField->setObjectName(QStringLiteral("cbSQLField"));
    cbSQLField->setToolTip(QStringLiteral("Choose a field to use with the other SQL buttons in this block"));
    row1->addWidget(cbSQLField, 1);
    btnSQLField = quickButton(pnlQSQLCol, "btnSQLField", QStringLiteral("Add"),
                              QStringLiteral("Add the selected Colum (Field) to the SQL at the current cursor position"));
    row1->addWidget(btnSQLField);
    rows->addLayout(row1);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(new QLabel(QStringLiteral(" Add & Compare: "), pnlQSQLCol));
    // b is a reference to the window's member pointer, so the loop below creates each button and
    // stores it in its member in one step.
    struct Comp {
        QPushButton*& b;
        const char* name;
        const char* caption;
        const char* hint;
    };
    // The last text is more than a tooltip: btnSQLCompLIKEClick hands it to CompareInsertion as
    // the pattern to insert. Rewording a hint therefore changes the SQL that the button adds.
    for (const Comp& c : {Comp{btnSQLCompE, "btnSQLCompE", "=", " = |"}, Comp{btnSQLCompEGT, "btnSQLCompEGT", "=>", " >= |"},
                          Comp{btnSQLCompELT, "btnSQLCompELT", "<=", " <= |"}, Comp{btnSQLCompGT, "btnSQLCompGT", ">", " > |"},
                          Comp{btnSQLCompLT, "btnSQLCompLT", "<", " < |"}, Comp{btnSQLCompNOT, "btnSQLCompNOT", "Not =", " != |"},
                          Comp{btnSQLCompLIKE, "btnSQLCompLIKE", "LIKE", " LIKE \"%|%\""}}) {
        c.b = quickButton(pnlQSQLCol, c.name, QString::fromLatin1(c.caption), QString::fromLatin1(c.hint));
        row2->addWidget(c.b);
        // The pointer itself is copied, since c belongs to a temporary list that ends with the
        // loop.
        connect(c.b, &QPushButton::clicked, this, [this, b = c.b] { btnSQLCompLIKEClick(b); });
    }
    rows->addLayout(row2);
    // seven buttons and the captions in one row: the buttons keep a narrow padding
    pnlQSQLCol->setStyleSheet(QStringLiteral("QPushButton { padding: 2px 4px; }"));

    // Moves buttons made on the page into a panel of their own. They expand both ways to fill the
    // height that tsDBQuickSQLResize gives the panel.
    auto lowPanel = [pg](const char* name, std::initializer_list<QPushButton*> buttons) {
        TPanel* p = kvdmain::panel(pg, name);
        auto* l = new QHBoxLayout(p);
        l->setContentsMargins(2, 2, 2, 2);
        for (QPushButton* b : buttons) {
            b->setParent(p);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            l->addWidget(b);
        }
        return p;
    };
    const QString insertHint = QStringLiteral("Show general INSERT SQL for this Table");
    btnSQLDelete = quickButton(pg, "btnSQLDelete", QStringLiteral("DELETE"), QStringLiteral("Show general DELETE SQL for this Table"));
    btnSQLInsert = quickButton(pg, "btnSQLInsert", QStringLiteral("INSERT"), insertHint);
    btnSQLUpdate = quickButton(pg, "btnSQLUpdate", QStringLiteral("UPDATE"), QStringLiteral("Show general UPDATE SQL for this Table"));
    btnSQLUpsert = quickButton(pg, "btnSQLUpsert", QStringLiteral("UPSERT"), insertHint);
    // The tag is the kind that btnSQLInsertClick passes to BuildRowSQL: 0 for INSERT, 1 for
    // UPSERT, 2 for UPDATE. Numbers and captions have to stay matched.
    btnSQLInsert->setProperty("Tag", 0);
    btnSQLUpsert->setProperty("Tag", 1);
    btnSQLUpdate->setProperty("Tag", 2);
    pnlQSQLMid = lowPanel("pnlQSQLMid", {btnSQLDelete, btnSQLInsert, btnSQLUpdate, btnSQLUpsert});
    btnCreateTable = quickButton(pg, "btnCreateTable", QStringLiteral("CREATE"), QStringLiteral("Show full CREATE TABLE SQL for this Table"));
    btnDropTable = quickButton(pg, "btnDropTable", QStringLiteral("DROP"), QStringLiteral("Show DROP TABLE SQL for this Table"));
    btnSQLNewTable = quickButton(pg, "btnSQLNewTable", QStringLiteral("New"), QStringLiteral("Get SQL from Table Designer"));
    btnSQLSelect = quickButton(pg, "btnSQLSelect", QStringLiteral("SELECT"), QStringLiteral("Show a general SELECT SQL for this Table"));
    btnSQLSelStar = quickButton(pg, "btnSQLSelStar", QStringLiteral("*"), QStringLiteral("Show SELECT ALL SQL for this Table"));
    pnlQSQLTable = lowPanel("pnlQSQLTable", {btnCreateTable, btnDropTable, btnSQLNewTable, btnSQLSelect, btnSQLSelStar});

    connect(btnSQLField, &QPushButton::clicked, this, [this] { btnSQLFieldClick(); });
    connect(btnSQLDelete, &QPushButton::clicked, this, [this] { btnSQLDeleteClick(); });
    for (QPushButton* b : {btnSQLInsert, btnSQLUpdate, btnSQLUpsert})
        connect(b, &QPushButton::clicked, this, [this, b] { btnSQLInsertClick(b); });
    connect(btnCreateTable, &QPushButton::clicked, this, [this] { btnCreateTableClick(); });
    connect(btnDropTable, &QPushButton::clicked, this, [this] { btnDropTableClick(); });
    connect(btnSQLNewTable, &QPushButton::clicked, this, [this] { btnSQLNewTableClick(); });
    connect(btnSQLSelect, &QPushButton::clicked, this, [this] { btnSQLSelectClick(); });
    connect(btnSQLSelStar, &QPushButton::clicked, this, [this] { btnSQLSelStarClick(); });
    // The three panels share no layout, so they are placed by hand at each resize of the page.
    pg->installEventFilter(new kvdmain::TEventHook(pg, QEvent::Resize, [this] { tsDBQuickSQLResize(); }));
}

void TfrmKvdMain::tsDBQuickSQLResize()
{
    const TQuickSQLPanels p = QuickSQLPanels(tsDBQuickSQL->width(), tsDBQuickSQL->height(), pnlQSQLCol->height());
    pnlQSQLCol->setGeometry(0, p.ColTop, p.Width, pnlQSQLCol->height());
    // A negative LowHeight, say -10, becomes 0 here, so a page too low for the panels does not ask
    // for a negative size.
    pnlQSQLMid->setGeometry(0, p.MidTop, p.Width, std::max(0, p.LowHeight));
    pnlQSQLTable->setGeometry(0, p.TableTop, p.Width, std::max(0, p.LowHeight));
}

// Collects the selection as it is at the moment of the call. DB is a bare pointer still owned by
// sql, so the result must not outlive the connection.
TSQLTemplateEnv TfrmKvdMain::TemplateEnv() const
{
    TSQLTemplateEnv e;
    e.DB = sql.get();
    e.Table = curTable;
    e.Schema = curSchema;
    if (cbSQLField->currentIndex() >= 0) e.Column = cbSQLField->currentText();
    e.Limit = LimitClause(0).trimmed();
    // Time and clipboard are passed as functions, so they are read only if and when the expansion
    // calls them.
    e.Now = [] { return QDateTime::currentDateTime(); };
    e.Clipboard = [](QString& c) {
        c = GetClipboardText(true);
        // An empty clipboard text is reported as false.
        return !c.isEmpty();
    };
    return e;
}

void TfrmKvdMain::showSQLText(const TSQLShown& S, bool Focus)
{
    // Must come before SetText, or the text being replaced would be gone.
    PushQueryText(memQry->Text(), false);
    // Text and selection are converted together, because a carriage return added to a line end
    // moves the positions after it by one.
    const TSQLShown s = WithCRLF(S);
    memQry->SetText(s.Text);
    // Start and length refer to the new text, so they are set after it.
    memQry->SetSelStart(s.SelStart);
    memQry->SetSelLength(s.SelLength);
    if (Focus) memQry->setFocus();
}

void TfrmKvdMain::ShowSQL(const QString& SQL, bool Focus)
{
    // Two characters or fewer after trimming, such as " ; ", leave the editor and the pushed texts
    // untouched.
    if (SQL.trimmed().size() <= 2) return;
    showSQLText(ExpandTemplate(SQL, TemplateEnv()), Focus);
}

void TfrmKvdMain::btnSQLSelectClick()
{
    // The object's type is not checked, so this works for a view as well; DELETE, by contrast,
    // requires okTable.
    if (!curTable.isEmpty()) ShowSQL(SelectTemplate(), true);
}

void TfrmKvdMain::btnSQLSelStarClick()
{
    if (!curTable.isEmpty()) ShowSQL(SelectAllTemplate(), true);
}

void TfrmKvdMain::btnSQLDeleteClick()
{
    if (!curTable.isEmpty() && curTableType == QLatin1String("okTable")) ShowSQL(DeleteTemplate(), true);
}

void TfrmKvdMain::btnDropTableClick()
{
    // Views and tables get different DROP templates; any other type shows nothing.
    if (curTable.isEmpty()) return;
    if (curTableType == QLatin1String("okView"))
        ShowSQL(DropTemplate(true), true);
    else if (curTableType == QLatin1String("okTable"))
        ShowSQL(DropTemplate(false), true);
}

void TfrmKvdMain::btnCreateTableClick()
{
    const bool isView = curTableType == QLatin1String("okView");
    // sql is tested here because it is dereferenced just below.
    if (curTable.isEmpty() || !sql || (!isView && curTableType != QLatin1String("okTable"))) return;
    const QString stored = StoredCreateStatement(*sql, curTable, curSchema, isView);
    if (stored.isEmpty()) return;
    // Bypasses ShowSQL, so the stored statement does not go through ExpandTemplate.
    showSQLText(CreateStatementShown(stored, curTable), true);
}

void TfrmKvdMain::btnSQLInsertClick(QObject* Sender)
{
    // A null sender, or one without the property, yields 0 and so means INSERT.
    const int kind = Sender ? Sender->property("Tag").toInt() : 0;
    if (kind < 0 || kind > 2 || curTable.isEmpty() || !sql || curTableType != QLatin1String("okTable")) return;
    TTableLayout layout;
    // The layout is read from the database at each click; if that fails the editor keeps its text.
    if (!KvdTableLayout::convDBTableToLayout(sql.get(), curSchema, curTable, layout)) return;
    TSQLShown s;
    if (BuildRowSQL(layout, curSchema, curTable, kind, s)) showSQLText(s, true);
}

void TfrmKvdMain::btnSQLNewTableClick()
{
    ShowDesignerSQL();
}

void TfrmKvdMain::btnSQLFieldClick()
{
    // The text is pushed even when no column is chosen; only the insertion is skipped then.
    PushQueryText(memQry->Text(), false);
    if (cbSQLField->currentIndex() >= 0) memQry->replaceSelectedText(cbSQLField->currentText());
    memQry->setFocus();
}

void TfrmKvdMain::btnSQLCompLIKEClick(QObject* Sender)
{
    auto* b = qobject_cast<QPushButton*>(Sender);
    if (!b) return;
    const int c = memQry->SelStart();
    // Worked out from the text and cursor as they are before the change. Caret is a position in
    // the changed text, so it is applied after the replacement.
    const TCompareInsert x = CompareInsertion(memQry->Text(), c, cbSQLField->currentText(), b->toolTip());
    PushQueryText(memQry->Text(), false);
    memQry->replaceSelectedText(x.Text);
    memQry->SetSelStart(x.Caret);
    memQry->setFocus();
}
