#include "KvdTools.h"

#include "KvdImportTools.h"
#include "KvdToolHooks.h"

void InstallToolHooks()
{
    TKvdToolHooks& h = KvdToolHooks();
    (void)h;
    InstallImportToolHooks();
}
