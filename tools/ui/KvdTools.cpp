#include "KvdTools.h"

#include "KvdToolHooks.h"

void InstallToolHooks()
{
    TKvdToolHooks& h = KvdToolHooks();
    (void)h;
}
