#pragma once
// The statements the generated menus run on the window's connection: the dispatcher's EXC, the
// view commands' drop and the rebuild of an edited view.
#include <QString>
#include <functional>

class TSQLite3Database;
struct TViewLayout;

struct TMenuRunPorts {
    // A yes/no question (header, text, seconds until it answers No).
    std::function<bool(const QString& Header, const QString& Msg, int Seconds)> Ask;
};

// What a run did: Ok when the schema may have changed; Status for the status line (empty: none).
struct TMenuRunResult {
    bool Ok = false;
    QString Status;
};

namespace KvdMenuRuns {
// The first statement of SQL, once: "Success." or "Failed: " + the error.
TMenuRunResult RunMenuStatement(TSQLite3Database& DB, const QString& SQL);
// The view menu's drop, after the question; No runs nothing and reports nothing.
TMenuRunResult RemoveView(TSQLite3Database& DB, const QString& SQL, const TMenuRunPorts& Ports);
// The edited view written back: its DROP (in its schema) and CREATE in one transaction.
TMenuRunResult ReplaceView(TSQLite3Database& DB, TViewLayout& View);
}  // namespace KvdMenuRuns
