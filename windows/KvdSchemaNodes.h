#pragma once
// The schema tree's node records: the fill from a connection into a flat node list, and the
// texts, fonts, images and hints the tree shows for each node.
#include "KvdSQLTemplates.h"
#include "KvdTableLayout.h"
#include "KvdViewLayout.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class TSQLite3Database;

enum TDBObjKind { okTable, okView, okIndex, okTrigger, okColumn };

struct TDBObjRec {
    int Lvl = 0;
    int NodeKind = 0;  // 0 schema, 1 table or view, 2 column, 3 index or trigger, 4 other
    int iID = 0;
    int iSeq = 0;
    int pkSeq = 0;
    int colCount = 0;
    TDBObjKind dbObjKind = okTable;
    bool bUnique = false;
    bool bPartial = false;
    bool bKey = false;
    bool bDesc = false;
    bool bNULL = false;
    int VNode = -1;                // this record's index in its node list
    QPointer<QObject> QDesigner;   // a per-node designer window, deleted with the node
    QString sName;
    QString sType;
    QString sAffinity;
    QString sDefault;
    QString sCollate;
    QString sDataBase;
    QString sTableName;
    QString sCreate;
    QString sSelect;
    QString sRefTables;
    QString sRefCols;
    QString sRefKeys;
    QString sRefIdxs;
    QString sRefTrigs;
    QString sComment;
    // Index of the parent record in the node list (-1: a schema node).
    int iParent = -1;
    // A table the layout parser refused, read from pragma_table_xinfo instead.
    bool layoutRefused = false;
};
// Nothing in a record points into itself, so a list may move records as bytes.
Q_DECLARE_TYPEINFO(TDBObjRec, Q_RELOCATABLE_TYPE);
using TDBObjRecs = QList<TDBObjRec>;

// What the tree reads each table and view with; tests replace a reader to make it fail.
struct TSchemaReaders {
    std::function<bool(TSQLite3Database& DB, const QString& Schema, const QString& Table, TTableLayout& L)> readTable;
    std::function<bool(const QString& SQL, TViewLayout& V)> readView;
    std::function<bool(TSQLite3Database& DB, TViewLayout& V, KvdViewLayout::TViewClassBudget& Budget)> readViewFields;
};

// The look of a node: point size, style and colour ($BBGGRR).
struct TNodeFont {
    int Size = 9;
    bool Bold = false;
    bool Italic = false;
    int Color = 0x202020;
};

namespace KvdSchemaNodes {
// The designers' readers; a table the parser refuses is read from pragma_table_xinfo.
TSchemaReaders DefaultReaders();

// Every schema with its tables (Mode 1 by name, else in creation order) and their columns,
// indexes and triggers, then its views and their columns, in tree pre-order. Answers the
// tables read plus the view names listed; 0 with no nodes when the schemas cannot be listed.
// The views' first rows share Budget (nullptr: one of ClassBudgetMs for this fill).
int FillSchemaNodes(TSQLite3Database& DB, int Mode, TDBObjRecs& Nodes,
                    const TSchemaReaders& Readers = DefaultReaders(),
                    KvdViewLayout::TViewClassBudget* Budget = nullptr);

// A table column's record from the layout (position Col).
void ColumnRecord(const TTableLayout& L, int Col, TDBObjRec& R);

// Column: "Col: " + Column for a column index of 0 or more; nullptr: "---".
QString NodeText(const TDBObjRec* Rec, int Column = -1);
TNodeFont NodeFont(const TDBObjRec& Rec);
int NodeImage(const TDBObjRec& Rec);
// The hint as shown, with its two blanks either side.
QString NodeHint(const TDBObjRec* Rec, int Column = -1);

// Whether focusing the node selects its table or view: one other than the shown one (the name
// compared exactly, the schema case-blind with "" as main), or the shown one again once the
// results grid no longer holds its quick query. Schema nodes select nothing.
bool FocusSelects(const TDBObjRec& Rec, const QString& CurTable, const QString& CurSchema, bool EnumerationLost);

// The editor after a double-click on the node: its name typed over the selection with ", "
// before and " " after where needed, the caret behind the name and the suffix selected.
// False where the node types nothing.
bool NameInsertion(const TDBObjRec& Rec, const QString& Text, int SelStart, int SelLength, TSQLShown& Result);
}  // namespace KvdSchemaNodes
