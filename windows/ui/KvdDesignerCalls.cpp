/*
 * Supplies the designer dialogs as a table of replaceable functions, so callers reach them through
 * KvdDesignerCalls() and not through the forms. Each default entry creates its form on first use
 * and keeps it in a global for later calls.
 */
#include "KvdDesignerCalls.h"

#include "KvdIdx.h"
#include "KvdTblDesign.h"
#include "KvdTrig.h"
#include "KvdView.h"

namespace {

// Building the table creates no window, as the forms are made inside the lambdas. The two table
// designer entries share one form.
TKvdDesignerCalls dialogCalls()
{
    TKvdDesignerCalls c;
    c.GetDesignerTableLayout = [](TTableLayout& tbl, TSQLite3Database* db, bool allowOtherTmpl) {
        if (!frmKvdTblDesign) frmKvdTblDesign = new TfrmKvdTblDesign();
        return frmKvdTblDesign->GetDesignerTableLayout(tbl, db, allowOtherTmpl);
    };
    c.GetDesignerSQL = [](TSQLite3Database* db, QString& newName, QString& sql, QString& colLinkList,
                          const QString& fromTable, bool allowOtherTmpl, const QString& fromDB) {
        if (!frmKvdTblDesign) frmKvdTblDesign = new TfrmKvdTblDesign();
        return frmKvdTblDesign->GetDesignerSQL(db, newName, sql, colLinkList, fromTable, allowOtherTmpl, fromDB);
    };
    c.editIndex = [](TIndexLayout& idx, const TStringList& cols) {
        if (!frmKvdIdx) frmKvdIdx = new TfrmKvdIdx();
        return frmKvdIdx->editIndex(idx, cols);
    };
    c.editTrigger = [](TTriggerLayout& trig, const TStringList& cols,
                       const std::function<QString(const TTriggerLayout&)>& test) {
        if (!frmKvdTrig) frmKvdTrig = new TfrmKvdTrig();
        return frmKvdTrig->editTrigger(trig, cols, test);
    };
    c.editView = [](TSQLite3Database* db, TViewLayout& view) {
        if (!frmKvdView) frmKvdView = new TfrmKvdView();
        return frmKvdView->editView(db, view);
    };
    return c;
}

}  // namespace

// The table is built on the first call and returned by reference, so an entry assigned by a caller
// stays in force for everyone until ResetDesignerCalls.
TKvdDesignerCalls& KvdDesignerCalls()
{
    static TKvdDesignerCalls calls = dialogCalls();
    return calls;
}

// Assigns into the same object, so references obtained earlier remain valid and see the defaults
// again.
void ResetDesignerCalls() { KvdDesignerCalls() = dialogCalls(); }
