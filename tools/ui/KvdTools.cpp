#include "KvdTools.h"

#include "KvdScript.h"
#include "KvdToolHooks.h"

void InstallToolHooks()
{
    TKvdToolHooks& h = KvdToolHooks();
    (void)h;
    InstallScriptEditorHook();
}
