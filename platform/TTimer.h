#pragma once
// A timer in the manner of the run-time library's: it runs while Enabled, with an
// Interval above 0 and an OnTimer handler assigned.
#include <QTimer>
#include <QObject>
#include <functional>

using TNotifyEvent = std::function<void(QObject* Sender)>;

class TTimer : public QTimer {
    Q_OBJECT
public:
    explicit TTimer(QObject* Owner = nullptr);

    int Interval() const { return FInterval; }
    void SetInterval(int Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    const TNotifyEvent& OnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent Value);
    qintptr Tag() const { return FTag; }
    void SetTag(qintptr Value) { FTag = Value; }

protected:
    // Runs the handler; a handler's exception is caught here.
    virtual void DoTimer();

private:
    void UpdateTimer();
    int FInterval = 1000;
    bool FEnabled = true;
    TNotifyEvent FOnTimer;
    qintptr FTag = 0;
};
