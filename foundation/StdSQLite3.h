#pragma once
// The SQLite access layer: connections, statements, result CSV, exports,
// the log and the program's own SQL functions.
#include <QString>
#include <QByteArray>
#include <QIODevice>
#include <functional>
#include <memory>
#include "TStringList.h"

// ---- Exports: value renderings ---------------------------------------------

enum TSQLiteExportOperation { seoINSERT, seoREPLACE, seoUPDATE, seoTABLE };
enum TSQLiteExportLanguage { selSQLite, selMySQL, selPostGres, selOracle, selMSSQL };

// The JSON token of a TEXT value (UTF-8 in, ASCII out): null/true/false words,
// bare numbers, otherwise an escaped string.
QByteArray JSONValueEncode(const QByteArray& Value);
// The value with the XML specials replaced and control characters that XML
// forbids turned into U+FFFD.
QByteArray XMLValueEncode(const QByteArray& Value);


