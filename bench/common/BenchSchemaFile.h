#pragma once
// The 2,000-table file of the schema benchmarks: a parent table and t0 .. t1999, each with
// defaults, a CHECK, a UNIQUE column, a REFERENCES parent(id) column and an index; every
// fourth with a trigger.
#include <QString>

class QTemporaryDir;

bool BuildSchemaFile(const QString& path);
// The file built in Dir and the sqlite3 shell found; False, with the reason on stderr, when
// either fails.
bool PrepareSchemaBench(const QTemporaryDir& Dir, QString& File, QString& Shell);
