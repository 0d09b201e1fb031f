#pragma once
// The program's fixed windows and their creation, shared by main, the tests and the benches.
#include <QPointer>

class TfrmKvdApp;
class TfrmKvdOview;
class TfrmKvdSQLHilite;

extern QPointer<TfrmKvdApp> frmKvdApp;
extern QPointer<TfrmKvdOview> frmKvdOview;
extern QPointer<TfrmKvdSQLHilite> frmKvdSQLHilite;

// Installs the windows' side of the services the schema designers use.
void InstallWindowServices();
// Applies the stored style, names the application and creates the windows in their order.
void CreateProgramWindows();
// The style applied at start when none is stored.
extern const char* const DefaultStyleName;
