#include "KvdTools.h"

#include "KvdToolHooks.h"
#include "KvdComp.h"

void InstallToolHooks()
{
    TKvdToolHooks& h = KvdToolHooks();
    (void)h;
    InstallCompHooks();
}
