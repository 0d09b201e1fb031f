// The documentation's and the calculator's tool slots.
#include "KvdCalc.h"
#include "KvdDBDoc.h"
#include "KvdToolHooks.h"

// Lends the tool hook table the entries of two windows: a creator makes its form only while none
// exists, and the other slots do nothing or return false without one.
void InstallDBDocHooks()
{
    TKvdToolHooks& h = KvdToolHooks();
    h.CreateDBDoc = [] {
        if (!frmKvdDBDoc) frmKvdDBDoc = new TfrmKvdDBDoc;
    };
    h.CreateCalc = [] {
        if (!frmKvdCalc) frmKvdCalc = new TfrmKvdCalc;
    };
    h.ShowDoc = [](const QString& F) {
        if (frmKvdDBDoc) frmKvdDBDoc->ShowDoc(F);
    };
    h.ShowChk = [](const QString& F) {
        if (frmKvdDBDoc) frmKvdDBDoc->ShowChk(F);
    };
    h.getCalcValue = [](double& V) { return frmKvdCalc && frmKvdCalc->getCalcValue(V); };
}
