// The main program.
#include "KvdProgram.h"
#include "KvdTools.h"
#include "StdTools.h"
#include "SysUtils.h"
#include "TForm.h"

#ifdef LODESTAFF_PROGRAM_MAIN
// Sets the tools' profile before the application object exists and the hooks before the windows,
// then returns the event loop's exit code.
int main(int argc, char** argv)
{
    SetStdToolsProfile(TStdToolsProfile::MainProgram);
    TQtApplication app(argc, argv);
    SetDateTimeLocaleHook(SystemDateTimeLocaleHook());
    InstallToolHooks();
    CreateProgramWindows();
    return app.exec();
}
#endif
