#include "KvdProgram.h"

#include "KMessg.h"
#include "KvdApp.h"
#include "KvdFKey.h"
#include "KvdIdx.h"
#include "KvdOView.h"
#include "KvdPKey.h"
#include "KvdWindowServices.h"
#include "StdTools.h"
#include "StyleRegistry.h"

QPointer<TfrmKvdApp> frmKvdApp;
QPointer<TfrmKvdOview> frmKvdOview;
const char* const DefaultStyleName = "Cyan Dusk";

void InstallWindowServices()
{
    // The result pop-outs and the SQL language support install their members here as they arrive;
    // until then the designers' calls do nothing and their editors show plain text.
    KvdWindowServices() = TKvdWindowServices();
}

void CreateProgramWindows()
{
    InstallWindowServices();
    // 2: the stored style
    const QString style = ConfigGetStr(QStringLiteral("DXStyle"), QString::fromLatin1(DefaultStyleName));
    StyleRegistry::Instance().RegisterStyleSet(ssKorveldesk);
    if (!StyleRegistry::Instance().TrySetStyle(style))
        ShowWarning(QStringLiteral("Unable to apply the style \"") + style + QStringLiteral("\"."),
                    QStringLiteral("Lodestaff"));
    // 3: the title (window titles get nothing appended)
    Application->SetTitle(QStringLiteral("Lodestaff"));
    // 5: the windows, host first; pop-ups with no active window stay in front of the project window
    frmKvdApp = new TfrmKvdApp();
    Application->SetMainForm(frmKvdApp);
    frmKvdOview = new TfrmKvdOview();
    Application->SetPopupFallback(frmKvdOview);
    // the small designers
    frmKvdIdx = new TfrmKvdIdx();
    frmKvdFKey = new TfrmKvdFKey();
    frmKvdPKey = new TfrmKvdPKey();
    // The other single windows are created here as their units arrive.
}
