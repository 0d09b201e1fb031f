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
};
