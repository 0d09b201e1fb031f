#pragma once
// The table designer. Until its dialog is built it forwards to the table layout unit.
#include "KvdTableLayout.h"

class TfrmKvdTblDesign {
public:
    static void clrTableLayout(TTableLayout& tbl);
    static void clrFieldLayout(TFieldLayout& col);
    static void addCol(TTableLayout& tbl, TFieldLayout& col, int atIdx);
    int findColumn(const QString& name) const;

    static bool convDBTableToLayout(TSQLite3Database* dbLink, const QString& dbName, const QString& dbTableName,
                                    TTableLayout& tblLayout);
    static bool parseTable(const QString& sTableCreateCSV, TStringList& slTableColSpec, TTableLayout& t);
    static qintptr splitTableCols(const QString& tblColDefs, TStringList& colResults);
    static qintptr splitTableColDefs(const QString& tblColDefs, TStringList& colResults);

    static QString convTableLayoutToSQL(TTableLayout& tbl);
    static QString convTableAlteredCols(TTableLayout& tbl);
    static int checkPKeyKind(TTableLayout& tbl);
    static bool checkTableDependantsDiffer(TTableLayout& tbl);
    static bool convTableDependants(TTableLayout& tbl);

    // The designer's current layout, which findColumn reads.
    TTableLayout FCurLayout;
};
