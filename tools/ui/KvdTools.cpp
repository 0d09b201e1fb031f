/*
 * Runs the installers of four tool groups one after the other.
 */
#include "KvdTools.h"

#include "KvdComp.h"
#include "KvdDBDoc.h"
#include "KvdImportTools.h"
#include "KvdScript.h"

void InstallToolHooks()
{
    InstallImportToolHooks();
    InstallDBDocHooks();
    InstallCompHooks();
    InstallScriptEditorHook();
}
