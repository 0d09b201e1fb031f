#pragma once
// One read of a schema's master rows, kept while the schema's contents cannot have changed.
#include <QString>
#include <QList>
#include <QHash>

struct sqlite3;

struct TSQLite3MasterRow {
    QString type;
    QString name;
    QString tbl_name;
    QString sql;
    bool sqlIsNull = true;
};

class TSQLite3MasterSnapshot {
public:
    // The master rows of schema ('' or main, temp, or an attached name). A read is kept only
    // outside a transaction (a ROLLBACK can take schema_version back down) and for a schema whose
    // file names it; it is served again while the connection, the file and schema_version are
    // those of the read. nullptr on failure.
    const QList<TSQLite3MasterRow>* Rows(sqlite3* db, const QString& schema);
    // The table row of that name (exact), or nullptr; valid until the next call of Rows.
    const TSQLite3MasterRow* Table(sqlite3* db, const QString& schema, const QString& name);
    // The index and trigger rows whose tbl_name matches (ASCII letter case ignored), in master order.
    QList<const TSQLite3MasterRow*> Dependants(sqlite3* db, const QString& schema, const QString& tableName);
    // Both look-ups at once: false when the schema cannot be read or has no such table.
    bool TableAndDependants(sqlite3* db, const QString& schema, const QString& name, TSQLite3MasterRow& table,
                            QList<TSQLite3MasterRow>& dependants);
    // Forget every schema (the connection opened or closed).
    void Clear()
    {
        FSchemas.clear();
        FDb = nullptr;
    }
    // How many times the rows were read from the database (for tests and benchmarks).
    int Reads() const { return FReads; }

private:
    struct Entry {
        qint64 version = -1;
        QString file;
        bool kept = false;                      // may be served again
        QList<TSQLite3MasterRow> rows;
        QHash<QString, int> tables;             // table name -> row
        QHash<QString, QList<int>> dependants;  // folded tbl_name -> index and trigger rows
    };
    Entry* Fresh(sqlite3* db, const QString& schema);
    // Inside a transaction: the table's rows only, read now.
    bool ReadTableNow(sqlite3* db, const QString& schema, const QString& name, TSQLite3MasterRow& table,
                      QList<TSQLite3MasterRow>& dependants);
    QHash<QString, Entry> FSchemas;
    sqlite3* FDb = nullptr;
    int FReads = 0;
};

// The schema name as the master-table look-ups use it: '' and main are main, any case of temp is temp.
QString NormalSchemaName(const QString& schema);
