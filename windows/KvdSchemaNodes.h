#pragma once
// The schema tree's node records: the fill from a connection into a flat node list, and the
// texts, fonts, images and hints the tree shows for each node.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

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
using TDBObjRecs = QList<TDBObjRec>;
