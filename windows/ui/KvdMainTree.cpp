// The database window's schema tree: the fill of vtsDB, its texts, focus and double-click, the
// sort items and the schema commands of the Database menu.
#include "KvdMain.h"
#include "KvdProgram.h"
#include "KvdSQLHiliter.h"

#include "Graphics.h"
#include "SynEdit.h"
#include "TMenuItem.h"

#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

// What the tree's items read their texts from.
struct TSchemaTreeData {
    TDBObjRecs Nodes;
    QList<QIcon> Icons;
    QFont Font;
};

namespace {

// An item that shows its record: texts, font, image and hint are asked for when drawn.
class TSchemaItem : public QTreeWidgetItem {
public:
    TSchemaItem(std::shared_ptr<const TSchemaTreeData> Data, int Index)
        : QTreeWidgetItem(QTreeWidgetItem::UserType + 1), fData(std::move(Data)), fIndex(Index)
    {
        setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    int Index() const { return fIndex; }

    QVariant data(int column, int role) const override
    {
        const TDBObjRec& r = fData->Nodes[fIndex];
        switch (role) {
        case Qt::DisplayRole:
            return KvdSchemaNodes::NodeText(&r);
        case Qt::ToolTipRole: {
            QString h = KvdSchemaNodes::NodeHint(&r);
            h.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            h.replace(u'\r', u'\n');
            return h;
        }
        case Qt::FontRole: {
            const TNodeFont f = KvdSchemaNodes::NodeFont(r);
            QFont q = fData->Font;
            q.setPointSize(f.Size);
            q.setBold(f.Bold);
            q.setItalic(f.Italic);
            return q;
        }
        case Qt::ForegroundRole:
            return QBrush(ColorToQColor(KvdSchemaNodes::NodeFont(r).Color));
        case Qt::DecorationRole: {
            const int i = KvdSchemaNodes::NodeImage(r);
            return i < fData->Icons.size() ? fData->Icons[i] : QIcon();
        }
        case Qt::UserRole:
            return fIndex;
        case TfrmKvdMain::TreeImageRole:
            return KvdSchemaNodes::NodeImage(r);
        default:
            return QTreeWidgetItem::data(column, role);
        }
    }

private:
    std::shared_ptr<const TSchemaTreeData> fData;
    int fIndex;
};

// The viewport's events the tree needs beyond QTreeWidget's own.
class TTreeViewportFilter : public QObject {
public:
    TTreeViewportFilter(QTreeWidget* Tree) : QObject(Tree), fTree(Tree), fViewport(Tree->viewport()) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // the viewport's own pointer: its last events come while the tree is being destroyed
        if (o != fViewport) return false;
        if (e->type() == QEvent::Paint && fTree->topLevelItemCount() == 0) {
            QPainter p(fTree->viewport());
            p.setPen(fTree->palette().color(QPalette::Text));
            p.drawText(fTree->viewport()->rect().adjusted(0, 12, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                       QStringLiteral("No Database Objects..."));
            return true;
        }
        // right and middle press set the current item, as a left press does
        if (e->type() == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::RightButton || m->button() == Qt::MiddleButton)
                if (QTreeWidgetItem* it = fTree->itemAt(m->position().toPoint())) fTree->setCurrentItem(it);
        }
        return false;
    }

private:
    QTreeWidget* fTree;
    QObject* fViewport;
};

}  // namespace

void TfrmKvdMain::buildSchemaTree()
{
    fTreeData = std::make_shared<TSchemaTreeData>();
    QPalette pal = vtsDB->palette();
    pal.setColor(QPalette::Base, ColorToQColor(0xE4EEF1));
    pal.setColor(QPalette::Text, Qt::black);   // the light base in every style
    vtsDB->setPalette(pal);
    vtsDB->setUniformRowHeights(true);
    vtsDB->setExpandsOnDoubleClick(true);
    vtsDB->setRootIsDecorated(true);
    vtsDB->viewport()->installEventFilter(new TTreeViewportFilter(vtsDB));
    connect(vtsDB, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { vtsDBFocusChanging(current); });
    connect(vtsDB, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) { vtsDBDblClick(); });
    // the menu built for the node's kind
    vtsDB->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(vtsDB, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        const TDBObjRec* r = NodeRecord(vtsDB->itemAt(p));
        if (!r) return;
        const TDBObjRec rec = *r;  // the builders may refresh the tree
        TMenuItem* m = BuildNodeMenu(rec);
        if (m && m->SubMenu()) m->SubMenu()->popup(vtsDB->viewport()->mapToGlobal(p));
    });
}

const TDBObjRecs& TfrmKvdMain::SchemaNodes() const
{
    return fTreeData->Nodes;
}

const TDBObjRec* TfrmKvdMain::NodeRecord(QTreeWidgetItem* Item) const
{
    auto* it = dynamic_cast<TSchemaItem*>(Item);
    if (!it || it->Index() >= fTreeData->Nodes.size()) return nullptr;
    return &fTreeData->Nodes[it->Index()];
}

void TfrmKvdMain::ClearSchemaTree()
{
    const QSignalBlocker block(vtsDB);
    vtsDB->clear();
    for (TDBObjRec& r : fTreeData->Nodes)
        if (r.QDesigner) delete r.QDesigner.data();
    // without its items the data is ours alone: the emptied list keeps its memory for the next fill
    if (fTreeData.use_count() == 1) {
        fTreeData->Nodes.clear();
        fTreeData->Icons.clear();
    } else {
        fTreeData = std::make_shared<TSchemaTreeData>();
    }
}

int TfrmKvdMain::FillSchemaTree(int Mode)
{
    vtsDB->setUpdatesEnabled(false);
    fShowProgress = false;
    const qsizetype before = fTreeData->Nodes.size();
    ClearSchemaTree();
    auto data = std::make_shared<TSchemaTreeData>();
    // the last fill's memory, already in use by the process, and the size it needed
    data->Nodes = std::move(fTreeData->Nodes);
    data->Nodes.reserve(before);
    const int R = KvdSchemaNodes::FillSchemaNodes(*sql, Mode, data->Nodes, KvdSchemaNodes::DefaultReaders(), fRefreshBudget);
    data->Font = vtsDB->font();
    if (frmKvdSQLHilite)
        for (int i = 0; i < frmKvdSQLHilite->imgsTree.Count(); ++i) data->Icons.append(frmKvdSQLHilite->imgsTree.Icon(i));
    fTreeData = data;
    fTreeSortMode = Mode;

    // every item built detached, the schemas added at once
    QList<QTreeWidgetItem*> items(data->Nodes.size(), nullptr);
    QList<QTreeWidgetItem*> top;
    for (int i = 0; i < data->Nodes.size(); ++i) {
        auto* it = new TSchemaItem(data, i);
        items[i] = it;
        const int p = data->Nodes[i].iParent;
        if (p < 0)
            top.append(it);
        else
            items[p]->addChild(it);
    }
    {
        const QSignalBlocker block(vtsDB);
        vtsDB->addTopLevelItems(top);
        if (!top.isEmpty()) top.first()->setExpanded(true);
    }
    vtsDB->setUpdatesEnabled(true);
    return R;
}

void TfrmKvdMain::vtsDBFocusChanging(QTreeWidgetItem* NewNode)
{
    const TDBObjRec* r = NodeRecord(NewNode);
    if (!r) return;
    selObj = *r;
    if (KvdSchemaNodes::FocusSelects(selObj, curTable, curSchema, fSelectedEnumerationLost))
        SelectTable(selObj.sTableName, selObj.sDataBase);
}

void TfrmKvdMain::vtsDBDblClick()
{
    const TDBObjRec* r = NodeRecord(vtsDB->currentItem());
    if (!r) return;
    const QString text = memQry->Text();
    const int start = memQry->SelStart(), length = memQry->SelLength();
    TSQLShown s;
    if (!KvdSchemaNodes::NameInsertion(*r, text, start, length, s)) return;
    if (text.trimmed().isEmpty()) {
        memQry->SetText(s.Text);
        return;
    }
    // only the selection is replaced, so the editor keeps its place and its undo steps
    const int I = qBound(0, start, int(text.size()));
    memQry->replaceSelectedText(s.Text.mid(I, s.Text.size() - text.size() + length));
    memQry->SetSelStart(s.SelStart);
    memQry->SetSelLength(s.SelLength);
    memQry->setFocus();
}

void TfrmKvdMain::btnDBRefreshClick()
{
    RefreshSchema();
}

void TfrmKvdMain::btnDBListTablesClick()
{
    PushQueryText(memQry->Text(), false);
    memQry->SetText(QStringLiteral("SELECT * FROM \"sqlite_master\" UNION ALL SELECT * FROM \"sqlite_temp_master\""));
    fSkipHist = true;
    btnQryClick(btnQry);
    PageControl1->setCurrentWidget(tsResults);
}

void TfrmKvdMain::mnuTableSortByDesign1Click(QObject* Sender)
{
    auto* m = qobject_cast<TMenuItem*>(Sender);
    if (!m) return;
    const TMenuItem* items[] = {mmnuSortCreation, mmnuSortAlpha, mmnuSortSize};
    int picked = -1;
    for (int i = 0; i < 3; ++i)
        if (items[i] == m) picked = i;
    if (picked < 0) return;
    mmnuSortCreation->setChecked(picked == 0);
    mmnuSortAlpha->setChecked(picked == 1);
    mmnuSortSize->setChecked(picked == 2);
    if (picked != fTreeSortMode) RefreshSchema();
}
