#pragma once
// The hidden host window: the application's main window, shown only while the program is minimised.
#include "TForm.h"

class TfrmKvdApp : public TForm {
    Q_OBJECT
public:
    explicit TfrmKvdApp(QWidget* parent = nullptr);
    ~TfrmKvdApp() override;

    void FormCreate();
    void AppMiniMize();
    void AppRestore();

    // Where the host sits while it holds the task-bar entry: off every screen, so nothing of it
    // shows even where the window system draws no see-through windows.
    static QPoint TaskBarPos();

protected:
    // Restoring the host (its task-bar entry) restores the program.
    void WindowStateChanged(TWindowState OldState) override;
};
