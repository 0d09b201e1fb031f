#pragma once
// Table rebuilds as the database window runs them: altering a table to the designer's layout,
// adding a column, and the plain run of rebuild inputs that the column commands share.
#include <QString>
#include <functional>
#include "KvdTableOps.h"

class TSQLite3Database;

struct TRebuildRunPorts {
    // A yes/no question (header, text, seconds until it answers No).
    std::function<bool(const QString& Header, const QString& Msg, int Seconds)> Ask;
    // Runs the rebuild (the window: under its query progress window); empty: runs it directly.
    std::function<bool(const std::function<bool()>& Run)> Progress;
};

// Changed: the schema changed; Status: for the status line (empty: nothing to say).
struct TRebuildRunResult {
    bool Changed = false;
    QString Status;
};

namespace KvdRebuildRun {
// The rebuild of In, all or nothing; false with Error holding the reason.
bool RunRebuild(TSQLite3Database& DB, const KvdTableOps::TRebuildInputs& In, const TRebuildRunPorts& Ports, QString& Error);
// Table (of Schema, read with OldCount columns) altered to the designer's layout L: the
// data-loss question when columns are left unmapped, the rebuild, then a rename when L's name
// differs from Table other than in letter case.
TRebuildRunResult AlterTable(TSQLite3Database& DB, const QString& Schema, const QString& Table, int OldCount,
                             TTableLayout L, const TRebuildRunPorts& Ports);
// The column Name added to L (as read) after CurCol; existing rows get its default.
TRebuildRunResult AddColumn(TSQLite3Database& DB, const QString& Schema, const QString& Table, TTableLayout L,
                            const QString& CurCol, const QString& Name, const QString& Type, const QString& DefVal,
                            const QString& Comment, const TRebuildRunPorts& Ports);
// "Only M of the N previous data columns ..." with its header.
QString LostDataQuestion(int M, int N);
}  // namespace KvdRebuildRun
