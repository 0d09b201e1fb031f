/*
 * Keeps a QTimer in step with an interval, an enabled flag and a handler: a changed value
 * re-evaluates all three together, and each timeout runs the handler.
 */
#include "TTimer.h"
#include <QtDebug>
#include <exception>

TTimer::TTimer(QObject* Owner) : QTimer(Owner)
{
    QTimer::setInterval(FInterval);
    connect(this, &QTimer::timeout, this, [this] { DoTimer(); });
}

void TTimer::SetInterval(int Value)
{
    if (Value == FInterval) return;
    FInterval = Value;
    UpdateTimer();
}

void TTimer::SetEnabled(bool Value)
{
    if (Value == FEnabled) return;
    FEnabled = Value;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent Value)
{
    FOnTimer = std::move(Value);
    UpdateTimer();
}

void TTimer::UpdateTimer()
{
    // Stopping first leaves the timer idle when a condition fails; interval 0, at which a QTimer
    // fires continuously, counts as off.
    stop();
    if (FEnabled && FInterval > 0 && FOnTimer) start(FInterval);
}

void TTimer::DoTimer()
{
    if (!FOnTimer) return;
    try {
        TNotifyEvent h = FOnTimer; // the handler may replace itself
        h(this);
    } catch (const std::exception& e) {
        qWarning("Timer handler failed: %s", e.what());
    } catch (...) {
        qWarning("Timer handler failed");
    }
}
