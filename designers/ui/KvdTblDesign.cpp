/*
 * Forwards layout, parsing and SQL conversion calls to KvdTableLayout, adding no checks and
 * passing results back unchanged. Layouts go through as non-const references, so the callee works
 * on the caller's own object, not on a copy. Two calls also depend on designer state: findColumn
 * reads the instance's layout, and convTableLayoutToSQL asks the global designer.
 */
#include "KvdTblDesign.h"

// Starts null and returns to null when the dialog is destroyed, so a plain test of it is enough
// before use.
QPointer<TfrmKvdTblDesign> frmKvdTblDesign;

void TfrmKvdTblDesign::clrTableLayout(TTableLayout& tbl) { KvdTableLayout::clrTableLayout(tbl); }
void TfrmKvdTblDesign::clrFieldLayout(TFieldLayout& col) { KvdTableLayout::clrFieldLayout(col); }
void TfrmKvdTblDesign::addCol(TTableLayout& tbl, TFieldLayout& col, int atIdx)
{
    KvdTableLayout::addCol(tbl, col, atIdx);
}
// Not static, because it searches this dialog's FCurLayout; curTbl is a reference to the same
// object, so edits made through either name are seen here.
int TfrmKvdTblDesign::findColumn(const QString& name) const { return KvdTableLayout::findColumnIn(FCurLayout, name); }

bool TfrmKvdTblDesign::convDBTableToLayout(TSQLite3Database* dbLink, const QString& dbName, const QString& dbTableName,
                                           TTableLayout& tblLayout)
{
    return KvdTableLayout::convDBTableToLayout(dbLink, dbName, dbTableName, tblLayout);
}
bool TfrmKvdTblDesign::parseTable(const QString& sTableCreateCSV, TStringList& slTableColSpec, TTableLayout& t)
{
    return KvdTableLayout::parseTable(sTableCreateCSV, slTableColSpec, t);
}
qintptr TfrmKvdTblDesign::splitTableCols(const QString& tblColDefs, TStringList& colResults)
{
    return KvdTableLayout::splitTableCols(tblColDefs, colResults);
}
qintptr TfrmKvdTblDesign::splitTableColDefs(const QString& tblColDefs, TStringList& colResults)
{
    return KvdTableLayout::splitTableColDefs(tblColDefs, colResults);
}

// With no global designer the flag passed is false. Being static, it asks that global one even
// when called through another instance.
QString TfrmKvdTblDesign::convTableLayoutToSQL(TTableLayout& tbl)
{
    // Only the flag is kept: the connection itself may be gone by now.
    return KvdTableLayout::convTableLayoutToSQL(tbl, frmKvdTblDesign && frmKvdTblDesign->HadConnection());
}
QString TfrmKvdTblDesign::convTableAlteredCols(TTableLayout& tbl) { return KvdTableLayout::convTableAlteredCols(tbl); }
int TfrmKvdTblDesign::checkPKeyKind(TTableLayout& tbl) { return KvdTableLayout::checkPKeyKind(tbl); }
bool TfrmKvdTblDesign::checkTableDependantsDiffer(TTableLayout& tbl)
{
    return KvdTableLayout::checkTableDependantsDiffer(tbl);
}
bool TfrmKvdTblDesign::convTableDependants(TTableLayout& tbl) { return KvdTableLayout::convTableDependants(tbl); }
