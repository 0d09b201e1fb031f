#pragma once
// Views: the record, the CREATE VIEW reader, the reader of the result columns and the writer.
#include <QString>
#include <QStringList>

class TSQLite3Database;
struct sqlite3;

struct TViewLayout {
    bool isTemp = false;
    QString vName;
    QString vSchema;
    QString vSelect; // lines, each followed by CR LF
    QString Comment;
    QString vError;
    QStringList vCols;
    QStringList vTypes;
    QStringList vRefs;
    QStringList vColList; // the names of CREATE VIEW v(a, b): kept and written back
};

namespace KvdViewLayout {
bool readView(const QString& sStmnt, TViewLayout& k);
bool readView(TSQLite3Database* DB, const QString& sViewName, const QString& sDBSchema, TViewLayout& k);
bool readViewFields(TSQLite3Database* DB, TViewLayout& k);
QString sqlFrom(TViewLayout& k);

// The database operations on a plain connection handle.
bool readViewOn(sqlite3* db, const QString& sViewName, const QString& sDBSchema, TViewLayout& k);
bool readViewFieldsOn(sqlite3* db, TViewLayout& k);
} // namespace KvdViewLayout
