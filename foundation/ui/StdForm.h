#pragma once
// The base window of the program's own windows: F3, F4, F5 and F9 act alike in all of them,
// Escape may close, the minimise button may take only this window down.
#include "TForm.h"
#include <functional>

using TNotifyEvent = std::function<void(QObject* Sender)>;

class TKForm : public TForm {
    Q_OBJECT
public:
    explicit TKForm(QWidget* parent = nullptr);

    bool CloseOnEscape() const { return FCloseOnESC; }
    void SetCloseOnEscape(bool Value) { FCloseOnESC = Value; }
    bool NoMinimizeApp() const { return FNoMinAll; }
    void SetNoMinimizeApp(bool Value) { FNoMinAll = Value; }
    TNotifyEvent OnMoved() const { return FOnMoved; }
    void SetOnMoved(TNotifyEvent Value) { FOnMoved = std::move(Value); }

    // The see-through alpha value of F5.
    static constexpr int SeeThroughAlpha = 29;

protected:
    void KeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
    void KeyUp(int& Key, Qt::KeyboardModifiers Shift) override;
    void WindowStateChanged(TWindowState OldState) override;
    bool event(QEvent* e) override;

private:
    bool FCloseOnESC = false;
    bool FNoMinAll = false;
    TNotifyEvent FOnMoved;
};
