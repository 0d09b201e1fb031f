#pragma once
// Indexes: the record, the CREATE INDEX writer and reader, renames.
#include <QString>
#include <QList>

struct TIndexLayout {
    bool IdxUnique = false;
    QString IdxName;
    QString IdxTable;
    QString IdxFields; // comma list; an expression item stands in parentheses, a name that
                       // begins with "(" or a double quote in double quotes
    QString IdxWhere;
    QString IdxCollates;
    QString IdxSorts;
    QString Comment;
    QString StoredSQL; // the CREATE text as the database holds it ('' for one the designer made)
};
using TIndexList = QList<TIndexLayout>;

namespace KvdIdxLayout {
bool parseIndex(const QString& sIndexCreate, TIndexLayout& i);
// False, with the reason in sReason, where an expression's name cannot be told to stand
// for the renamed column; i is then unchanged.
bool reassignIndex(TIndexLayout& i, const QString& newTableName, const QString& colNameConversions,
                   QString* sReason = nullptr);
QString sqlFrom(TIndexLayout& i);

// parseIndex that also tells whether every word of the statement was understood.
bool parseIndexExact(const QString& sIndexCreate, TIndexLayout& i, bool& exact);
} // namespace KvdIdxLayout
