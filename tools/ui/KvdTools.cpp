#include "KvdTools.h"

#include "KvdToolHooks.h"
#include "KvdDBDoc.h"

void InstallToolHooks()
{
    TKvdToolHooks& h = KvdToolHooks();
    (void)h;
    InstallDBDocHooks();
}
