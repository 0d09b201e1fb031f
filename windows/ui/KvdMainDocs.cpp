// The database window's documentation page, its context help and the "Copy as Code" menus.
#include "KvdMain.h"
#include "KvdMainParts.h"

#include "CodeExport.h"
#include "KvdAbout.h"
#include "KvdSQLDocIndex.h"
#include "StdTools.h"
#include "SynEdit.h"
#include "TMenuItem.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabWidget>

void TfrmKvdMain::buildDocsPage()
{
    auto* g = new QGridLayout(tsDocs);
    g->addWidget(new QLabel(QStringLiteral("Search SQLite On-line Documentation "), tsDocs), 0, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Search for:"), tsDocs), 1, 0);
    edtDocsSearch = new QLineEdit(tsDocs);
    edtDocsSearch->setObjectName(QStringLiteral("edtDocsSearch"));
    g->addWidget(edtDocsSearch, 1, 1);
    btnDocsSearch = new QPushButton(QStringLiteral("Search"), tsDocs);
    btnDocsSearch->setObjectName(QStringLiteral("btnDocsSearch"));
    btnDocsSearch->setToolTip(QStringLiteral("Open a Web-Search with the specified Search-for Text"));
    g->addWidget(btnDocsSearch, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("SQL element: "), tsDocs), 2, 0);
    cbDocsSQLItem = new QComboBox(tsDocs);
    cbDocsSQLItem->setObjectName(QStringLiteral("cbDocsSQLItem"));
    g->addWidget(cbDocsSQLItem, 2, 1);
    btnDocsSQLItem = new QPushButton(QStringLiteral("Open"), tsDocs);
    btnDocsSQLItem->setObjectName(QStringLiteral("btnDocsSQLItem"));
    btnDocsSQLItem->setToolTip(QStringLiteral("Go to the Online-documentation for the selected SQL element"));
    g->addWidget(btnDocsSQLItem, 2, 2);
    g->setColumnStretch(1, 1);
    g->setRowStretch(3, 1);
    connect(btnDocsSearch, &QPushButton::clicked, this, [this] { btnDocsSearchClick(); });
    connect(btnDocsSQLItem, &QPushButton::clicked, this, [this] { btnDocsSQLItemClick(); });
}

void TfrmKvdMain::FillDocsItems()
{
    fDocsItems.Clear();
    for (int i = 0; i < hlp.Count(); ++i) {
        const qsizetype c = hlp[i].indexOf(u',');
        fDocsItems.Add(c < 0 ? QString() : hlp[i].left(c));
    }
    cbDocsSQLItem->clear();
    cbDocsSQLItem->addItems(fDocsItems.ToQStringList());
    cbDocsSQLItem->setCurrentIndex(fDocsItems.IndexOf(QStringLiteral("SELECT")));
}

void TfrmKvdMain::btnDocsSQLItemClick()
{
    const int i = cbDocsSQLItem->currentIndex();
    if (i >= 0 && i < hlp.Count()) OpenSQLDocPage(hlp[i]);
}

void TfrmKvdMain::btnDocsSearchClick()
{
    const QString t = edtDocsSearch->text().trimmed();
    if (!t.isEmpty()) OpenDocSearch(t);
}

void TfrmKvdMain::memQryClick()
{
    const TQuickHelp h = FindQuickHelp(memQry->Text(), memQry->CaretPos(), fDocsItems,
                                       [] { return QChar(char16_t(u'A' + QRandomGenerator::global()->bounded(26))); });
    fQuickHelpAvail = h.Index >= 0;
    fQuickHelpStr = h.Word;
    if (fQuickHelpAvail) cbDocsSQLItem->setCurrentIndex(h.Index);
    bool enabled = false;
    mnuQryHelpSel1->SetCaption(QuickHelpCaption(h, fDocsItems, enabled));
    mnuQryHelpSel1->setEnabled(enabled);
}

void TfrmKvdMain::mnuQryHelpSel1Click()
{
    if (fQuickHelpAvail) {
        btnDocsSQLItemClick();
    } else if (!fQuickHelpStr.isEmpty()) {
        const QString keep = edtDocsSearch->text();
        edtDocsSearch->setText(fQuickHelpStr.toLower());
        btnDocsSearchClick();
        fQuickHelpStr.clear();
        edtDocsSearch->setText(keep);
    }
    PageControl1->setCurrentWidget(tsDocs);
}

void TfrmKvdMain::BuildCopyAsCodeMenus()
{
    TStringList names;
    ListCodifyNames(names);
    for (TMenuItem* m : {mnuQryCopyCode1, mmnuQueryCopyCode1}) {
        // the old items may be running their click right now
        for (int i = 0; i < m->Count(); ++i)
            if (TMenuItem* old = m->Items(i)) old->deleteLater();
        m->Clear();
        for (int i = 0; i < names.Count(); ++i)
            m->Add(NewMenuItem(m, names[i], i, [this](QObject* s) { mnuQryCopyCodeC1Click(s); }, QString(), false, 68));
        kvdmain::line(m);
        m->Add(NewMenuItem(m, QStringLiteral("Codify Settings..."), 0, [this](QObject*) { mnuQryCopyCodeEditClick(); },
                           QString(), false, 69));
    }
}
