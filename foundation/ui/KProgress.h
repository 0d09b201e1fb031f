#pragma once
// The progress window: one or two painted bars, description lines, elapsed and remaining
// time and an optional Cancel that the running operation polls.
#include "TForm.h"
#include <QImage>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class TPanel;

// Minimum time between two repaints of a progress window, in milliseconds; normalised at
// each window's creation (absolute value, at most 2000; 0 repaints on every call).
extern int ProgressMinUpdateMs;

// The clock of the progress windows (a TDateTime: days); empty = the system clock.
using TProgressClock = std::function<double()>;
void setProgressClock(TProgressClock Clock);

class TKProgress : public TForm {
    Q_OBJECT
public:
    explicit TKProgress(QWidget* parent = nullptr);
    ~TKProgress() override;

    QLabel* lblProgHeader;
    QLabel* lblProgItemMain;
    QLabel* bar1;
    QLabel* lblProgItemSub;
    QLabel* bar2;
    QLabel* lblProgElapseTimeLabel;
    QLabel* lblProgTimeElapsed;
    QLabel* lblProgRemTimeLabel;
    QLabel* lblProgTimeRem;
    QLabel* lblOverlay;
    TPanel* pnlButtons;
    QPushButton* btnCustom;
    QPushButton* btnCancel;

    bool isCancelled() const { return fCancelled; }
    int backColor() const { return fBackCol; }
    void SetbackColor(int Value);
    int barColor() const { return fBarCol; }
    void SetbarColor(int Value) { fBarCol = Value; }
    int fontColor() const { return fFontCol; }
    void SetfontColor(int Value);
    bool dualBars() const { return fDualBars; }
    void SetdualBars(bool Value);
    bool timeRemainVisible() const { return fShowRemain; }
    void SettimeRemainVisible(bool Value);
    bool timeElapseVisible() const { return fShowElapse; }
    void SettimeElapseVisible(bool Value);
    bool customBtnVisible() const { return fShowCustom; }
    void SetcustomBtnVisible(bool Value);
    QPushButton* customButton() const { return btnCustom; }
    bool canCancel() const { return fCancelable; }
    void SetcanCancel(bool Value);
    double progressMain() const { return fProg1; }
    void SetprogressMain(double Value) { setBar(0, Value); }
    double progressSub() const { return fProg2; }
    void SetprogressSub(double Value) { setBar(1, Value); }
    double progress(int Index) const { return Index == 0 ? fProg1 : Index == 1 ? fProg2 : 0; }

    void advance(double NewSubProgress, double NewMainProgress, const QString& CurDescr);
    bool advanceIfNotCancelled(double NewSubProgress, double NewMainProgress, const QString& CurDescr);
    void endProgress();
    double getTimeElapsed() const;
    double getTargetTime() const;
    double getTimeRemain() const;
    void setOverallProgressDescription(const QString& newDescription);

    // The percentage text each bar showed at the last repaint ("" before the first).
    QString barText(int Index) const { return Index == 0 ? fBarText1 : fBarText2; }
    // A duration as "00h - 01m - 05s".
    static QString FormatSpan(double Days);

    void FormCreate();
    void FormPaint();
    void btnCancelClick() { fCancelled = true; }
    void layout();

protected:
    void paintEvent(QPaintEvent* e) override;
    // A shown progress window counts as a waiting prompt (PromptWaitCount).
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void setBar(int Index, double Value);
    // Keeps a bar's value; false (nothing kept) for a negative or NaN one.
    bool storeBar(int Index, double Value);
    // Repaints the times and bars unless the last repaint is more recent than the interval.
    void repaintIfDue();
    void paintBar(QLabel* Bar, double Fraction, QString& Text);
    void appStateChanged(Qt::ApplicationState State);

    bool fDraggingForm = false;
    double fMinUpdInterval = 0;
    QPoint fDragPos;
    double DTStart = 0;
    double DTLast = 0;
    double oneSecond = 1.0 / 86400;
    bool fCancelled = false;
    bool fShowElapse = false, fCancelable = false;
    int fBackCol = 0x00F0EAE8, fBarCol = 0x00FA871F;
    double fProg1 = 0, fProg2 = 0;
    bool fDualBars = false;
    int fFontCol = 0x00686060;
    bool fShowCustom = false, fShowRemain = false;
    QString fBarText1, fBarText2;
    std::unique_ptr<TPromptWait> fWait;
};

TKProgress* ShowProgress(const QString& Header, bool DualBars, bool CanCancel, bool TimeRemainVisible,
                         bool TimeElapseVisible, int BarColor, int BackColor);
