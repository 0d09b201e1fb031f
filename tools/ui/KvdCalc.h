#pragma once
// The pocket calculator: a modal window over KvdCalcEngine.
#include "KvdCalcEngine.h"
#include "StdForm.h"

#include <QPointer>

class QLabel;
class QPushButton;

class TfrmKvdCalc : public TKForm {
    Q_OBJECT
public:
    explicit TfrmKvdCalc(QWidget* parent = nullptr);

    bool getCalcValue(double& cVal);

    QLabel* lblDisplay;
    QLabel* lblOp;
    QPushButton* btnSubmit;
    // The button of a name ("btnnum7"), or nullptr.
    QPushButton* Button(const QString& Name) const;
    const KvdCalcEngine& Engine() const { return fCalc; }

    void btnClick(QObject* Sender);
    void btnSubmitClick();

protected:
    void KeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
    void KeyUp(int& Key, Qt::KeyboardModifiers Shift) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void act(KvdCalcEngine::TAction A);
    void show();
    // The display's font: 20 points, smaller as far as the text needs to show whole.
    void fitDisplay();
    static constexpr int DisplayPoints = 20;
    KvdCalcEngine fCalc;
};

extern QPointer<TfrmKvdCalc> frmKvdCalc;
