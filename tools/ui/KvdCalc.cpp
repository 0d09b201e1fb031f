/*
 * Puts a modal calculator window over an engine, fCalc, that keeps the display text, the operator
 * label and the result. A click or a released key goes to the engine, and the action it answers
 * goes to act(), which repaints the labels and then submits or cancels. The buttons' object names
 * are the commands handed to the engine, so layout and behaviour meet only in those strings.
 * getCalcValue() wraps this in a dialog call that takes a start value and gives back the submitted
 * one.
 */
#include "KvdCalc.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "StdTools.h"

// Turns null by itself when the form is destroyed, so test it before use.
QPointer<TfrmKvdCalc> frmKvdCalc;

TfrmKvdCalc::TfrmKvdCalc(QWidget* parent) : TKForm(parent)
{
    setObjectName(QStringLiteral("frmKvdCalc"));
    SetCaption(QStringLiteral("  Calculator  "));
    setFixedSize(475, 520);
    SetCloseOnEscape(false);
    SetKeyPreview(true);
    setFocusPolicy(Qt::StrongFocus);
    auto* lay = new QVBoxLayout(this);
    lblDisplay = new QLabel(QStringLiteral("0"), this);
    lblDisplay->setObjectName(QStringLiteral("lblDisplay"));
    lblDisplay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblDisplay->setFrameShape(QFrame::StyledPanel);
    QFont big = lblDisplay->font();
    big.setPointSize(DisplayPoints);
    lblDisplay->setFont(big);
    lblDisplay->setMinimumHeight(56);
    // a long input shrinks the display's font, never the window's other parts
    lblDisplay->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblOp = new QLabel(QStringLiteral(" "), this);
    lblOp->setObjectName(QStringLiteral("lblOp"));
    lblOp->setFont(big);
    lblOp->setMinimumWidth(50);
    auto* top = new QHBoxLayout;
    top->addWidget(lblDisplay, 1);
    top->addWidget(lblOp);
    lay->addLayout(top);
    auto* grid = new QGridLayout;
    QFont bf = font();
    bf.setPointSize(14);
    // Name becomes the object name, which btnClick() passes to the engine and Button() searches
    // for, so renaming a button changes what it does. Span is the number of grid columns the
    // button covers.
    auto add = [&](const char* Name, const QString& Caption, int Row, int Col, int Span = 1) {
        auto* b = new QPushButton(Caption, this);
        b->setObjectName(QString::fromLatin1(Name));
        // A click must not move the focus to a button, or Space would press that button again
        // instead of reaching the calculator.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFont(bf);
        b->setMinimumHeight(52);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        grid->addWidget(b, Row, Col, 1, Span);
        return b;
    };
    // Submit stays out of this list: it has a handler of its own and its name is not sent to the
    // engine.
    QList<QPushButton*> all;
    all << add("btnnopP", QStringLiteral("\u03C0"), 0, 0) << add("btnclrC", QStringLiteral("C"), 0, 1, 2)
        << add("btnclrE", QStringLiteral("CE"), 0, 3) << add("btndopA", QStringLiteral("+"), 0, 4);
    all << add("btndopP", QStringLiteral("\u1D6A\u02B8"), 1, 0) << add("btnnum1", QStringLiteral("1"), 1, 1)
        << add("btnnum2", QStringLiteral("2"), 1, 2) << add("btnnum3", QStringLiteral("3"), 1, 3)
        << add("btndopS", QStringLiteral("-"), 1, 4);
    all << add("btnsopR", QStringLiteral("\u221Ax"), 2, 0) << add("btnnum4", QStringLiteral("4"), 2, 1)
        << add("btnnum5", QStringLiteral("5"), 2, 2) << add("btnnum6", QStringLiteral("6"), 2, 3)
        << add("btndopD", QStringLiteral("\u00F7"), 2, 4);
    all << add("btnsop2", QStringLiteral("x\u00B2"), 3, 0) << add("btnnum7", QStringLiteral("7"), 3, 1)
        << add("btnnum8", QStringLiteral("8"), 3, 2) << add("btnnum9", QStringLiteral("9"), 3, 3)
        << add("btndopM", QStringLiteral("\u00D7"), 3, 4);
    all << add("btnnumP", QStringLiteral("."), 4, 0) << add("btnnum0", QStringLiteral("0"), 4, 1, 2)
        << add("btnnopI", QStringLiteral("\u00B1"), 4, 3) << add("btnnopE", QStringLiteral("="), 4, 4);
    all << add("btnsopP", QStringLiteral("%"), 5, 0);
    btnSubmit = add("btnSubmit", QStringLiteral("Submit \u2192"), 5, 2, 3);
    for (QPushButton* b : all) connect(b, &QPushButton::clicked, this, [this, b] { btnClick(b); });
    connect(btnSubmit, &QPushButton::clicked, this, [this] { btnSubmitClick(); });
    lay->addLayout(grid, 1);
    // Stays hidden until getCalcValue() asks for a value; act() reads this visibility to decide
    // whether a submit counts.
    btnSubmit->hide();
    OnCloseQuery = [this](TForm*, bool& CanClose) {
        ConfigSaveForm(QStringLiteral("CalculatorPos"), this);
        CanClose = true;
    };
    show();
}

QPushButton* TfrmKvdCalc::Button(const QString& Name) const { return findChild<QPushButton*>(Name); }

// Hides QWidget::show(): this one only copies the engine's texts to the labels and does not open
// the window.
void TfrmKvdCalc::show()
{
    lblDisplay->setText(fCalc.Display);
    lblOp->setText(fCalc.OpLabel);
    fitDisplay();
}

// Takes the largest size from 20 points down to 6 at which the text fits. If even 6 is too wide, 6
// is kept and the text is cut.
void TfrmKvdCalc::fitDisplay()
{
    // A new operator text can change the width left for the display, so the layout is settled
    // before that width is measured.
    if (layout()) layout()->activate();
    const int room = lblDisplay->contentsRect().width();
    QFont f = lblDisplay->font();
    for (int pt = DisplayPoints; pt >= 6; --pt) {
        f.setPointSize(pt);
        const QFontMetrics fm(f);
        // beside its frame the label indents its text by half an "x"
        if (fm.horizontalAdvance(lblDisplay->text()) + fm.horizontalAdvance(u'x') / 2 + 2 <= room) break;
    }
    if (f != lblDisplay->font()) lblDisplay->setFont(f);
}

void TfrmKvdCalc::resizeEvent(QResizeEvent* e)
{
    TKForm::resizeEvent(e);
    fitDisplay();
}

void TfrmKvdCalc::act(KvdCalcEngine::TAction A)
{
    show();
    // A submit from the keyboard counts only while the Submit button is on show.
    if (A == KvdCalcEngine::caSubmit && btnSubmit->isVisible()) btnSubmitClick();
    else if (A == KvdCalcEngine::caCancel) SetModalResult(mrCancel);
}

void TfrmKvdCalc::btnClick(QObject* Sender)
{
    if (Sender) act(fCalc.Press(Sender->objectName()));
}

void TfrmKvdCalc::btnSubmitClick() { SetModalResult(mrOk); }

void TfrmKvdCalc::KeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    TKForm::KeyDown(Key, Shift);
    // The inherited handler comes first and may set Key to 0, which keeps the key from the engine.
    // The action and the repaint follow on release, in KeyUp().
    if (Key != 0) fCalc.KeyDown(Key);
}

void TfrmKvdCalc::KeyUp(int& Key, Qt::KeyboardModifiers Shift)
{
    TKForm::KeyUp(Key, Shift);
    if (Key == 0) return;
    act(fCalc.KeyUp(Key));
}

// cVal is the start value on entry and is assigned here only when the dialog ends with mrOk.
bool TfrmKvdCalc::getCalcValue(double& cVal)
{
    btnSubmit->show();
    fCalc.SubmitVisible = true;
    ConfigRestoreForm(QStringLiteral("CalculatorPos"), this, true);
    fCalc.Start(cVal);
    show();
    const int r = ShowModal();
    fCalc.SubmitVisible = false;
    if (r != mrOk) return false;
    cVal = fCalc.SubmitValue();
    return true;
}
