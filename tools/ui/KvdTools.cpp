#include "KvdTools.h"

#include "KvdComp.h"
#include "KvdDBDoc.h"
#include "KvdImportTools.h"

void InstallToolHooks()
{
    InstallImportToolHooks();
    InstallDBDocHooks();
    InstallCompHooks();
}
