// The project window's pop-up menus and the commands of its file list.
#include "KvdOView.h"

void TfrmKvdOview::setupListCommands()
{
}

void TfrmKvdOview::openDBMenu()
{
}

void TfrmKvdOview::btnDBPurgeClick()
{
}

void TfrmKvdOview::btnDBMenuClick()
{
}
