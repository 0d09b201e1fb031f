#pragma once
// The schema designers as the database window calls them. The defaults show the real dialogs;
// tests put their own functions in and call ResetDesignerCalls afterwards.
#include <QString>
#include <functional>

class TSQLite3Database;
class TStringList;
struct TTableLayout;
struct TIndexLayout;
struct TTriggerLayout;
struct TViewLayout;

struct TKvdDesignerCalls {
    // tbl edited in the table designer; False (tbl as it was) on Cancel.
    std::function<bool(TTableLayout& tbl, TSQLite3Database* db, bool allowOtherTmpl)> GetDesignerTableLayout;
    // A new table designed and written as its script (CREATE TABLE first, then indexes and triggers).
    std::function<bool(TSQLite3Database* db, QString& newName, QString& sql, QString& colLinkList,
                       const QString& fromTable, bool allowOtherTmpl, const QString& fromDB)>
        GetDesignerSQL;
    std::function<bool(TIndexLayout& idx, const TStringList& cols)> editIndex;
    // test: tried on Accept; its error keeps the dialog open ('' lets it close)
    std::function<bool(TTriggerLayout& trig, const TStringList& cols,
                       const std::function<QString(const TTriggerLayout&)>& test)>
        editTrigger;
    std::function<bool(TSQLite3Database* db, TViewLayout& view)> editView;
};

TKvdDesignerCalls& KvdDesignerCalls();
// Every call back to its dialog.
void ResetDesignerCalls();
