/*
 * Connects the import windows to the program's hook table: each slot creates its window on first
 * use, keeps it in a global pointer and reuses it, and the two import slots then pass their
 * arguments on and return the window's own result.
 */
#include "KvdImportTools.h"

#include "KvdCSVImp.h"
#include "KvdFileImp.h"
#include "KvdToolHooks.h"

void InstallImportToolHooks()
{
    TKvdToolHooks& h = KvdToolHooks();
    h.CreateCSVImp = [] {
        if (!frmKvdCSVImp) frmKvdCSVImp = new TfrmKvdCSVImp();
    };
    h.CreateFileImp = [] {
        if (!frmKvdFileImp) frmKvdFileImp = new TfrmKvdFileImp();
    };
    h.EditCSVList = [](TSQLite3Database& DB, QString& csvData, QString& vTableName, QString& e,
                       const QString& sReplaceTable, bool FromResults) {
        if (!frmKvdCSVImp) frmKvdCSVImp = new TfrmKvdCSVImp();
        return frmKvdCSVImp->EditCSVList(&DB, csvData, vTableName, e, sReplaceTable, FromResults);
    };
    h.ImportFromFile = [](TSQLite3Database& DB, const QString& FName, QString& vTableName, QString& e) {
        if (!frmKvdFileImp) frmKvdFileImp = new TfrmKvdFileImp();
        return frmKvdFileImp->ImportFromFile(&DB, FName, vTableName, e);
    };
}
