#include "KvdTools.h"

#include "KvdToolHooks.h"
#include "KvdDBDoc.h"
#include "KvdComp.h"

void InstallToolHooks()
{
    TKvdToolHooks& h = KvdToolHooks();
    (void)h;
    InstallDBDocHooks();
    InstallCompHooks();
}
