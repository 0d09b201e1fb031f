#include "KvdProgram.h"

#include "KMessg.h"
#include "KvdApp.h"
#include "KvdOView.h"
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
    const QString style = ConfigGetStr(QStringLiteral("DXStyle"), QString::fromLatin1(DefaultStyleName));
    StyleRegistry::Instance().RegisterStyleSet(ssKorveldesk);
    if (!StyleRegistry::Instance().TrySetStyle(style))
        ShowWarning(QStringLiteral("Unable to apply the style \"") + style + QStringLiteral("\"."),
                    QStringLiteral("Lodestaff"));
    Application->SetTitle(QStringLiteral("Lodestaff"));
    frmKvdApp = new TfrmKvdApp();
    Application->SetMainForm(frmKvdApp);
    frmKvdOview = new TfrmKvdOview();
    // The other single windows are created here as their units arrive.
}
