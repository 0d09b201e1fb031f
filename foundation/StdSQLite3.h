#pragma once
// The SQLite access layer: connections, statements, result CSV, exports,
// the log and the program's own SQL functions.
#include <QString>
#include <QByteArray>
#include <QIODevice>
#include <functional>
#include <memory>
#include "TStringList.h"

