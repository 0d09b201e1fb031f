/*
 * Turns button names and key codes into left-to-right arithmetic on one accumulator. Key releases
 * go through KeyUp and KeyButton to Press, which reads fInp as the operand fVal, lets calculate
 * apply the pending fOp to fAns and refreshes the texts through updateDisplay. fNew says that the
 * next digit starts a fresh number, so an operator pressed straight after another one only
 * replaces it. Errors are kept in fErr, not thrown.
 */
#include "KvdCalcEngine.h"

#include <QtCore/qnamespace.h>
#include <cmath>

#include "StdToolsSettings.h"
#include "SysUtils.h"
#include "StdToolsText.h"

namespace {
// C++ raises nothing: a result that is not a finite number is the error
bool bad(double V) { return !std::isfinite(V); }

// The input read as an operand is no finite number (too many digits read as 0 or infinity).
bool badOperand(const QString& Inp, double Val)
{
    bool ok = false;
    const double v = Inp.trimmed().toDouble(&ok);
    return !ok || bad(v) || bad(Val);
}

QString opSymbol(QChar Op)
{
    switch (Op.unicode()) {
    case u'/': return QStringLiteral("\u00F7");
    case u'^': return QStringLiteral("\u1D6A\u02B8");
    case u'x': return QStringLiteral("\u00D7");
    default: return QString(Op);
    }
}
}  // namespace

QString KvdCalcEngine::NumText(double V) { return SettingsFloatStr(V); }

void KvdCalcEngine::Start(double cVal)
{
    // Zero keeps the accumulator, the pending operator and the input of the last use; only fNew is
    // set, so the next digit still starts a fresh number.
    if (cVal != 0) {
        fErr = false;
        fAns = 0;
        fOp = u' ';
        fInp = NumText(cVal);
        fPut = false;
    }
    updateDisplay(false);
    fNew = true;
}

double KvdCalcEngine::SubmitValue() const
{
    const double shown = StrToFloatSafe(fInp);
    return fPut && !badOperand(fInp, shown) ? shown : fAns;
}

// Computes fAns fOp fVal into fAns, so Press must have read fVal first. With no operator pending
// it changes nothing.
void KvdCalcEngine::calculate()
{
    switch (fOp.unicode()) {
    case u'+': fAns = fAns + fVal; break;
    case u'-': fAns = fAns - fVal; break;
    case u'x': fAns = fAns * fVal; break;
    case u'/':
        // Zero is caught before dividing. The early return leaves fInp and fOp as they are; the
        // branches of Press that call this set both afterwards.
        if (fVal == 0) {
            fAns = 0;
            fErr = true;
            return;
        }
        fAns = fAns / fVal;
        break;
    case u'^': fAns = std::pow(fAns, fVal); break;
    default: return;
    }
    // Catches overflow and undefined powers, such as -8 ^ 0.5, which std::pow answers with NaN. A
    // NaN left in fAns would spoil every later step.
    if (bad(fAns)) {
        fErr = true;
        fAns = 0;
        fInp = QStringLiteral("0");
        fOp = u' ';
    }
}

void KvdCalcEngine::updateDisplay(bool ShowResult)
{
    // An error wins over the input even when no result was asked for. The label then shows the
    // pending operator, or "=" when none is left.
    if (ShowResult || fErr) {
        Display = fErr ? QStringLiteral("# Error") : NumText(fAns);
        OpLabel = (fOp == u' ' ? QStringLiteral("=") : opSymbol(fOp)) + u' ';
    } else {
        Display = fInp;
        OpLabel = fOp == u' ' ? QStringLiteral(" ") : opSymbol(fOp) + u' ';
    }
}

KvdCalcEngine::TAction KvdCalcEngine::Press(const QString& ButtonName)
{
    const QString n = ButtonName.toLower();
    if (n == QLatin1String("btnsubmit")) return caSubmit;
    // A name is "btn", three letters of class and one of code: "btndopA" gives class "dop" and
    // code "a", lower-cased above.
    if (n.size() != 7 || !n.startsWith(QLatin1String("btn"))) return caNone;
    const QString cls = n.mid(3, 3);
    const QChar code = n[6];
    fErr = false;
    fVal = StrToFloatSafe(fInp);
    // The mark is dropped for every button; only the sign button restores it, and π sets it anew.
    const bool put = fPut;
    fPut = false;
    // an operand that is no finite number stops the computing
    if (badOperand(fInp, fVal) && (cls == QLatin1String("dop") || cls == QLatin1String("sop") ||
                      (cls == QLatin1String("nop") && code == u'e'))) {
        fErr = true;
        fAns = 0;
        fInp = QStringLiteral("0");
        fOp = u' ';
        fNew = true;
        updateDisplay(true);
        return caNone;
    }
    if (cls == QLatin1String("clr")) {
        // Code "c" also forgets the accumulator and the operator; other codes empty just the
        // input.
        if (code == u'c') {
            fAns = 0;
            fOp = u' ';
        }
        fInp = QStringLiteral("0");
        fNew = true;
        updateDisplay(false);
    } else if (cls == QLatin1String("num")) {
        // A lone "0" is replaced, so 0 then 7 reads "7"; "0." is a different text and keeps
        // growing.
        if (fNew || fInp == QLatin1String("0")) {
            fInp.clear();
            fNew = false;
        }
        if (fInp.size() >= MaxInput) {
        } else if (code == u'p') {
            if (fInp.isEmpty()) fInp = QStringLiteral("0");
            if (!fInp.contains(u'.')) fInp += u'.';
        } else if (code.isDigit()) {
            fInp += code;
        }
        updateDisplay(false);
    } else if (cls == QLatin1String("dop")) {
        // Without a newly entered number only the operator changes. 2 + 3 x 4 =: "+" stores 2, "x"
        // computes 5, "=" computes 20.
        if (!fNew || put) {
            if (fOp != u' ') calculate();
            else fAns = fVal;
        }
        fInp = NumText(fAns);
        fNew = true;
        // Pairs of button code and operator; a code not in the table leaves fOp unchanged.
        static const char ops[] = {'a', '+', 's', '-', 'm', 'x', 'd', '/', 'p', '^'};
        for (int i = 0; i < 10; i += 2)
            if (code == QLatin1Char(ops[i])) fOp = QLatin1Char(ops[i + 1]);
        updateDisplay(true);
    } else if (cls == QLatin1String("sop")) {
        if (code == u'2') {
            fAns = fVal * fVal;
        } else if (code == u'r') {
            if (fVal < 0) fErr = true;
            else fAns = std::sqrt(fVal);
        } else if (code == u'p') {
            // Percent depends on the pending operator: 200 + 10 % gives 220, 200 x 10 % gives 20,
            // 50 / 200 % gives 25, and with none 10 % gives 0.1.
            switch (fOp.unicode()) {
            case u'+': fAns = fAns * (1 + fVal / 100); break;
            case u'-': fAns = fAns * (1 - fVal / 100); break;
            case u'x': fAns = fAns * fVal / 100; break;
            case u'/':
                if (fVal == 0) fErr = true;
                else fAns = (fAns / fVal) * 100;
                break;
            case u'^': fAns = std::pow(fAns, fVal / 100); break;
            default: fAns = fVal / 100;
            }
        }
        if (fErr || bad(fAns)) {
            fErr = true;
            fAns = 0;
        }
        fInp = NumText(fAns);
        fOp = u' ';
        fNew = true;
        updateDisplay(true);
    } else if (cls == QLatin1String("nop")) {
        if (code == u'e') {
            TAction a = caNone;
            if (fOp != u' ') {
                calculate();
                fOp = u' ';
                fInp = NumText(fAns);
            } else {
                // A second "=" on an unchanged, non-zero result submits it, provided Submit is
                // shown.
                if (fAns == fVal && fAns != 0 && SubmitVisible) a = caSubmit;
                fAns = fVal;
            }
            fNew = true;
            updateDisplay(true);
            return a;
        }
        if (code == u'i') {
            // the number shown changes its sign, whatever its form
            fPut = put;
            if (!fInp.isEmpty() && fInp != QLatin1String("0") && fInp != QLatin1String("0.")) {
                if (fInp.startsWith(u'-')) fInp.remove(0, 1);
                else fInp.prepend(u'-');
                // On a result the new number must be marked for the next operator; while typing,
                // fNew is false and the operator takes it anyway.
                fPut = fNew;
            }
            updateDisplay(false);
        } else if (code == u'p') {
            fInp = NumText(M_PI);
            fNew = fPut = true;
            updateDisplay(false);
        }
    }
    return caNone;
}

QString KvdCalcEngine::KeyButton(int Key)
{
    if (Key >= Qt::Key_0 && Key <= Qt::Key_9) return QStringLiteral("btnnum") + QChar(u'0' + (Key - Qt::Key_0));
    // The index is the digit: these are the keypad's keys with Num Lock off. Only the key code is
    // tested, so the ordinary arrow keys type digits too.
    static const int pad[] = {Qt::Key_Insert, Qt::Key_End,   Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Left,
                              Qt::Key_Clear,  Qt::Key_Right, Qt::Key_Home, Qt::Key_Up,       Qt::Key_PageUp};
    for (int d = 0; d < 10; ++d)
        if (Key == pad[d]) return QStringLiteral("btnnum") + QChar(u'0' + d);
    switch (Key) {
    case Qt::Key_Delete:
    case Qt::Key_Comma:
    case Qt::Key_Period: return QStringLiteral("btnnumP");
    case Qt::Key_Asterisk: return QStringLiteral("btndopM");
    case Qt::Key_Plus: return QStringLiteral("btndopA");
    case Qt::Key_Minus: return QStringLiteral("btndopS");
    case Qt::Key_Slash: return QStringLiteral("btndopD");
    case Qt::Key_Equal:
    case Qt::Key_Return:
    case Qt::Key_Enter: return QStringLiteral("btnnopE");
    default: return QString();
    }
}

void KvdCalcEngine::KeyDown(int Key)
{
    // A repeated press of a held key is not listed twice, so one release removes it.
    if (!IsModifierKey(Key) && !fDown.contains(Key)) fDown.append(Key);
}

KvdCalcEngine::TAction KvdCalcEngine::KeyUp(int Key)
{
    // the key as it was pressed: the same key, else the earliest one still down
    if (!IsModifierKey(Key) && !fDown.isEmpty()) {
        const qsizetype at = fDown.indexOf(Key);
        Key = fDown.takeAt(at < 0 ? 0 : at);
    }
    switch (Key) {
    case Qt::Key_Backspace:
        if (fInp.size() < 2) {
            // The last character goes through the full clear, which also drops the accumulator and
            // the operator.
            Press(QStringLiteral("btnclrC"));
        } else {
            // an exponent loses its sign and mark with its last digit
            fInp.chop(1);
            while (!fInp.isEmpty() && QStringLiteral("Ee+-").contains(fInp.back())) fInp.chop(1);
            if (fInp.isEmpty()) fInp = QStringLiteral("0");
            // on a result the shortened number is the next operand
            if (fNew) fPut = true;
        }
        updateDisplay(false);
        return caNone;
    case Qt::Key_Tab:
    case Qt::Key_Space: return SubmitVisible ? caSubmit : caNone;
    case Qt::Key_Escape: return caCancel;
    default: break;
    }
    const QString b = KeyButton(Key);
    return b.isEmpty() ? caNone : Press(b);
}
