// The database window's results grid.
#include "KvdMain.h"
#include "StdTools.h"
#include "TMenuItem.h"

void TfrmKvdMain::AutoSizeResultColumns(TStringGrid& Grid)
{
    AutoSizeGridCols(Grid, 2, 360, mnuSettingsResultsStretch1->isChecked(), true, false, 6);
}
