#include "KvdTools.h"

#include "KvdImportTools.h"
#include "KvdToolHooks.h"
#include "KvdDBDoc.h"
#include "KvdComp.h"

void InstallToolHooks()
{
    InstallImportToolHooks();
    InstallDBDocHooks();
    InstallCompHooks();
}
