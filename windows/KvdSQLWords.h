#pragma once
// The words of SQL completion and highlighting: gathered from a connection and from the
// built-in lists as "code, word, parameters, description" lines, and turned into the pop-up's
// insert and item texts. Also the program's built-in jquery.js.
#include "TStringList.h"

#include <QString>
#include <functional>

class TSQLite3Database;
class TSynSQLSyn;

// Word kinds; each is also the index of its completion image.
enum TSQLWordKind {
    swkUnknown = 0, swkKeyword, swkType, swkFunction, swkOperator, swkPragma, swkDatabase, swkTable,
    swkColumn, swkIndex, swkTrigger, swkExtFunction, swkView
};
constexpr int kSQLWordKinds = 13;

// The highlighter colours ($00BBGGRR) the item texts use.
struct TSQLWordColors {
    int Key = 0;
    int DataType = 0;
    int Function = 0;
    int Symbol = 0;
    int PLSQL = 0;
    int TableName = 0;
    int DelimitedIdentifier = 0;
};

// The foregrounds of Syn's attributes.
TSQLWordColors SQLWordColorsOf(const TSynSQLSyn& Syn);

// The kind of a line's code: its letters and digits, upper-cased, cut to three.
int SQLWordKind(const QString& Code);
// What choosing the word puts into the editor.
QString SQLWordInsertText(int Kind, const QString& Word, const QString& Params);
// What the pop-up shows for the word (with its \image, \color, \style and \column commands).
QString SQLWordItemText(int Kind, const QString& Word, const QString& Params, const QString& Descr,
                        const TSQLWordColors& Colors, bool UseImgs);

// A field of a word line: in double quotes (inner ones doubled) when Always, or when the line
// reader would otherwise split or trim it (a comma, a leading quote or blank).
QString SQLWordField(const QString& S, bool Always = false);

// Appends the schema lines of sqlDB (every schema's objects and the columns of its tables and
// views), then the two master-table lines, which come also without a database.
void GatherSQLSchemaWords(TSQLite3Database* sqlDB, TStringList& L);
// Appends the built-in lines: 308, or 257 without the pragmas.
void AppendBuiltInSQLWords(TStringList& L, bool inclPragmas);

// What one fill produces: the pop-up's two lists and the highlighter's table names.
struct TSQLWordLists {
    TStringList ItemList;
    TStringList InsertList;
    TStringList TableNames;
};
// Turns the lines of L (those with at least four fields) into the lists. Databases, tables and
// views join TableNames (blanks removed) unless held already or IsKeyword says so.
void FillSQLWordLists(const TStringList& L, const TSQLWordColors& Colors,
                      const std::function<bool(const QString&)>& IsKeyword, bool UseImgs, TSQLWordLists& Out);

// Writes the built-in jquery.js into a new file FileName; false for an empty name, a name that
// exists already (a link too) or a failed write, which leaves no file behind.
bool WriteJQueryFile(const QString& FileName);
