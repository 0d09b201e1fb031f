#pragma once
// The program's own message window and its routines: notices, notes, warnings,
// questions and prompts, each answerable through the responder seam (Dialogs.h).
#include "Dialogs.h"
#include "TForm.h"
#include "TStringList.h"
#include <QPointer>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QTimer;
class TPanel;

class TKMessg : public TForm {
    Q_OBJECT
public:
    explicit TKMessg(QWidget* parent = nullptr);

    // Controls (the window's own).
    QLabel* lblProgHeader;
    QLabel* lblProgTimeRem;
    QLabel* lblOverlay;
    QTextEdit* redtMessg;
    QComboBox* edtResp;
    QLineEdit* edtRespPW;
    QDateTimeEdit* dtpRespDate;
    QDateTimeEdit* dtpRespTo;
    QLabel* lblDateTo;
    TPanel* pnlButtons;
    QPushButton* btnYes;
    QPushButton* btnNo;
    QPushButton* btnCancel;
    QTimer* tmrClose;

    int backColor() const { return fBackCol; }
    void SetbackColor(int Value);
    int fontColor() const { return fFontCol; }
    void SetfontColor(int Value);
    QString noBtnText() const;
    void SetnoBtnText(const QString& Value);
    QString yesBtnText() const;
    void SetyesBtnText(const QString& Value);
    QString cancelBtnText() const;
    void SetcancelBtnText(const QString& Value);
    bool isChoice() const;
    void SetisChoice(bool Value);
    bool btnsVisible() const { return fShowBtns; }
    void SetbtnsVisible(bool Value);
    bool noBtnVisible() const { return fShowNo; }
    void SetnoBtnVisible(bool Value);
    bool cancelBtnVisible() const { return fShowCancel; }
    void SetcancelBtnVisible(bool Value);
    bool editVisible() const { return fShowEdit; }
    void SeteditVisible(bool Value);
    bool dateVisible() const { return fShowDate; }
    void SetdateVisible(bool Value);
    bool dateToVisible() const { return fShowDateTo; }
    void SetdateToVisible(bool Value);
    QString msgText() const;
    void SetmsgText(const QString& Value);
    QString userText() const;
    void SetuserText(const QString& Value);
    double userDate() const;
    void SetuserDate(double Value);
    double userDateTo() const;
    void SetuserDateTo(double Value);

    // Hides the window; it frees itself once events run.
    void closeDisplay();

    // Handlers.
    void FormCreate();
    void FormKeyUp(int& Key, Qt::KeyboardModifiers Shift);
    void FormPaint();
    void btnYesClick();
    void btnNoClick();
    void btnCancelClick();
    void tmrCloseTimer();
    void dtpRespDateChange();
    void dtpRespToChange();

    // State the routines and tests read.
    int timeLeft() const { return fTimeLeft; }
    int timeOrig() const { return fTimeOrig; }
    bool modalMode() const { return fModalMode; }
    void SetmodalMode(bool Value) { fModalMode = Value; }
    void SetnoSelect(bool Value) { fNoSelect = Value; }
    void SetCountdown(int Seconds) { fTimeOrig = Seconds; fTimeLeft = Seconds; }

    // The prompt this window shows, as a responder sees it.
    MessgPrompt Prompt(const QString& Routine) const;
    // Modal: through the responder when one is installed, else the window's own loop.
    int Run(const QString& Routine);

protected:
    void KeyUp(int& Key, Qt::KeyboardModifiers Shift) override;
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    void layout();
    void restartCountdown() { fTimeLeft = fTimeOrig; }
    void pressButton(int result);

    bool fDraggingForm = false;
    bool fDisposeOf = false;
    bool fModalMode = true;
    bool fInitialized = false;
    bool fNoSelect = false;
    QPoint fDragPos;
    int fBackCol = 0;
    int fFontCol = 0;
    bool fShowDate = false, fShowDateTo = false, fShowEdit = false, fShowCancel = false, fShowBtns = true,
         fShowNo = false;
    int fTimeLeft = 0;
    int fTimeOrig = 0;
    bool fCreating = true;
};

// Default colours: a dark brown window with near-white text.
constexpr int MessgDefaultBackColor = 0x00204050;
constexpr int MessgDefaultFontColor = 0x00F0F4F8;

TKMessg* CreateMessgForm(const QString& Header, const QString& Msg, int Seconds, bool CancelVisible, bool NoVisible,
                         bool EditVisible, bool IsChoice, bool DateVisible, bool DateToVisible);
// Non-modal; the caller keeps it (in a QPointer) to end it with closeDisplay.
TKMessg* ShowNotice(const QString& Header, const QString& Msg, int Seconds, bool ButtonsVisible);
bool AskYesNo(const QString& Header, const QString& Msg, int Seconds, const QString& YesCaption,
              const QString& NoCaption);
bool AskYesNoCancel(const QString& Header, const QString& Msg, bool& Cancelled, int Seconds,
                    const QString& YesCaption, const QString& NoCaption);
QString InputText(const QString& Header, const QString& Msg, const QString& Default, const QString& CancelValue,
                  int Seconds, bool NoSelect, const TStringList* Items);
double InputFloat(const QString& Header, const QString& Msg, int Seconds, double Default, double CancelValue,
                  const TStringList* Items);
int InputInt(const QString& Header, const QString& Msg, int Default, int CancelValue, int Seconds,
             const TStringList* Items);
void ShowNote(const QString& Msg, const QString& Header);
void ShowWarning(const QString& Msg, const QString& Title);

// The number prompt's reading of an answer: trimmed, then mended character by character
// until it parses; false when nothing parseable is left.
bool MessgParseFloat(const QString& Answer, double& Value);
