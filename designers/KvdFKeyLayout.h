#pragma once
// Table constraints of every kind (PRIMARY KEY, UNIQUE, CHECK, FOREIGN KEY):
// the record, its SQL and the reader of FOREIGN KEY / REFERENCES texts.
#include <QString>
#include <QList>

struct TFKeyLayout {
    bool bDeferred = false;
    bool bIsComposite = false;
    bool bIsTableConstraint = false;
    int iKeyKind = 0;    // 0 PRIMARY KEY, 1 UNIQUE, 2 CHECK, 3 FOREIGN KEY
    int iDeferrable = 0; // 0 not stated, 1 NOT DEFERRABLE, 2 DEFERRABLE
    int iUpdAction = 0;
    int iDelAction = 0;
    int iConflictClause = 0;
    QString TableSelf;
    QString TableParent; // FOREIGN KEY: parent table; kinds 0/1: collations
    QString OwnFields;
    QString FKFields; // FOREIGN KEY: parent columns; kinds 0/1: sort words; CHECK: expression
    QString ConstrName;
    QString Comment;
};
using TFKeyList = QList<TFKeyLayout>;

extern const char* const ActionNames[6];
extern const char* const ConflictNames[6];

namespace KvdFKeyLayout {
int addFKey(TFKeyList& KeyList, int KeyKind);
QString sqlFrom(TFKeyLayout& k, bool bNoBreaks);
bool parseFKey(const QString& sFKeyStmnt, TFKeyLayout& k);
// False, with the reason in sReason, where a CHECK's name cannot be told to stand for the
// renamed column; k is then unchanged.
bool reassignFKey(TFKeyLayout& k, const QString& newTableName, const QString& colNameConversions,
                  QString* sReason = nullptr);

// parseFKey that also tells whether every word of the text was understood.
bool parseFKeyExact(const QString& sFKeyStmnt, TFKeyLayout& k, bool& exact);
} // namespace KvdFKeyLayout
