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
    QString vSelect;   // lines, each followed by CR LF
    QString Comment;
    QString vError;
    QStringList vCols;
    QStringList vTypes;
    QStringList vRefs;
    QStringList vColList; // the names of CREATE VIEW v(a, b): kept and written back
};

class TfrmKvdView {
public:
    static bool readView(const QString& sStmnt, TViewLayout& k);
    static bool readView(TSQLite3Database* DB, const QString& sViewName, const QString& sDBSchema, TViewLayout& k);
    static bool readViewFields(TSQLite3Database* DB, TViewLayout& k);
    static QString sqlFrom(TViewLayout& k);

    // The database operations on a plain connection handle.
    static bool readViewOn(sqlite3* db, const QString& sViewName, const QString& sDBSchema, TViewLayout& k);
    static bool readViewFieldsOn(sqlite3* db, TViewLayout& k);
};
