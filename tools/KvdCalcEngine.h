#pragma once
// The calculator's state and rules: left-to-right computing with one pending operator, the
// buttons by name, the display texts and the keyboard table.
#include <QList>
#include <QString>

class KvdCalcEngine {
public:
    enum TAction { caNone, caSubmit, caCancel };

    QString fInp = QStringLiteral("0");
    double fAns = 0;
    double fVal = 0;
    QChar fOp = u' ';
    bool fErr = false;
    bool fNew = true;
    // π, ± or Backspace on a result put a number in the display: the next operator takes it
    // although fNew is set, and Submit returns it.
    bool fPut = false;
    // The longest input: further digits are ignored.
    static constexpr int MaxInput = 32;
    // Submit is shown (the calculator was opened through getCalcValue).
    bool SubmitVisible = false;

    // The display and operator label texts as last shown.
    QString Display = QStringLiteral("0");
    QString OpLabel = QStringLiteral(" ");

    // getCalcValue's start: a non-zero cVal starts over with it.
    void Start(double cVal);
    // A button by its name ("btnnum7", "btndopA", ...; case ignored).
    TAction Press(const QString& ButtonName);
    // A key pressed (a Qt::Key): its meaning holds until its release, whatever key the release
    // names (Shift let go first turns "+" into "=" and "*" into "8").
    void KeyDown(int Key);
    // A key released (a Qt::Key); auto-repeat is the caller's to drop.
    TAction KeyUp(int Key);
    void calculate();
    // What Submit returns: the number shown when fPut marks it, else the accumulator.
    double SubmitValue() const;
    void updateDisplay(bool ShowResult);
    static QString NumText(double V);
    // The button a key stands for ('' for none).
    static QString KeyButton(int Key);

private:
    QList<int> fDown;  // the keys pressed and not yet released, in press order
};
