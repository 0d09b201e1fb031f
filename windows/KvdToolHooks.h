#pragma once
// Entry points of the tool windows that the database window opens. Each tool fills its slot when its
// window is made at start; while a slot is empty, the commands that need it stay disabled.
#include <QString>
#include <QStringList>
#include <functional>

class TSQLite3Database;

struct TKvdToolHooks {
    // A script editor on DBFile; ScriptFile "*FORCESELECT" asks for a file, Script is its text.
    std::function<void(const QString& DBFile, const QString& ScriptFile, const QString& Script)> OpenScriptEditor;
    // The documentation window on DBFile: its documentation, or its schema check.
    std::function<void(const QString& DBFile)> ShowDoc;
    std::function<void(const QString& DBFile)> ShowChk;
    // The calculator: true with Value set when the user submits a value.
    std::function<bool(double& Value)> getCalcValue;
    // The sheet import of delimited text into a new table of DB. A non-empty sReplaceTable names a
    // table the sheet may take over: its import drops it in its own transaction, just before the
    // CREATE, and only when it imports under that name; a cancel or a failure leaves it whole.
    // FromResults: the text is the result CSV (values kept exactly, the bare NULL text is SQL NULL).
    std::function<bool(TSQLite3Database& DB, QString& csvData, QString& vTableName, QString& e,
                       const QString& sReplaceTable, bool FromResults)>
        EditCSVList;
    // The large-file import of FName into a new table of DB (or a CSV file).
    std::function<bool(TSQLite3Database& DB, const QString& FName, QString& vTableName, QString& e)> ImportFromFile;

    // Creators of the tool windows, run once at start by CreateProgramWindows in the windows' order.
    std::function<void()> CreateCSVImp;
    std::function<void()> CreateFileImp;
    std::function<void()> CreateComp;
    std::function<void()> CreateDBDoc;
    std::function<void()> CreateCalc;
    // A database window gives up DB (it closes or opens another file): tools forget it.
    std::function<void(TSQLite3Database* DB)> ForgetConnection;
    // The database files of the script editors whose open run is inside a transaction.
    std::function<QStringList()> FilesInTransaction;
};

// The one set of hooks of this program.
TKvdToolHooks& KvdToolHooks();
