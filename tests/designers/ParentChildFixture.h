#pragma once
// A file database whose parent table has children and dependants, for the test runs of scripts.
#include <QByteArray>
#include <QFile>
#include "SQLiteTestUtil.h"

// p with rows, c with rows whose keys name p, a view and a trigger on p; foreign keys on.
inline void CreateParentChild(TSQLite3Database& db, const char* journalMode)
{
    RawExec(db, (QByteArray("PRAGMA journal_mode=") + journalMode).constData());
    RawExec(db, "CREATE TABLE p(id INTEGER PRIMARY KEY, code);"
                "INSERT INTO p VALUES (1, 'a'), (2, 'b'), (3, 'c');"
                "CREATE TABLE c(pid REFERENCES p(id), x);"
                "INSERT INTO c VALUES (1, 'x1'), (2, 'x2'), (2, 'x3');"
                "CREATE VIEW vp AS SELECT code FROM p;"
                "CREATE TABLE log(n);"
                "CREATE TRIGGER tp AFTER UPDATE ON p BEGIN INSERT INTO log VALUES (1); END;"
                "PRAGMA foreign_keys=1;");
}

// 500 more tables: a DROP then takes enough steps to report progress.
inline void PadSchema(TSQLite3Database& db)
{
    QString pad = QStringLiteral("BEGIN;");
    for (int i = 0; i < 500; ++i) pad += QStringLiteral("CREATE TABLE pad%1(a, b, c);").arg(i);
    RawExec(db, (pad + QStringLiteral("COMMIT;")).toUtf8().constData());
}

inline QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
