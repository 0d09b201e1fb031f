// The calculator through its window: button sequences, keys, getCalcValue and the editor command.
#include "KvdCalc.h"
#include "KvdDBDoc.h"
#include "KvdToolHooks.h"
#include "WindowWait.h"
#include "../../windows/ui/DbWindowFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {
// Button captions as the user reads them, mapped to the window's buttons.
QPushButton* byCaption(TfrmKvdCalc& w, const QString& Caption)
{
    // The caption has to match whole, and the first button that matches is taken. A caption that
    // no button carries gives a null pointer, which press reports as a failure.
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == Caption) return b;
    return nullptr;
}

// Clicks the buttons of a sequence ("2 ᵪʸ 10 ="; digits of a number one by one).
void press(TfrmKvdCalc& w, const QString& Seq)
{
    for (const QString& tok : Seq.split(' ', Qt::SkipEmptyParts)) {
        QStringList caps;
        bool number = true;
        // A token made of digits and points alone is typed key by key, so "12" becomes clicks on
        // "1" and "2". Any other token is one caption and is clicked whole.
        for (QChar c : tok) number = number && (c.isDigit() || c == '.');
        if (number)
            for (QChar c : tok) caps << QString(c);
        else
            caps << tok;
        for (const QString& c : caps) {
            QPushButton* b = byCaption(w, c);
            // A failed ASSERT leaves press but not the test that called it, which goes on with the
            // buttons clicked so far.
            ASSERT_TRUE(b) << c.toStdString();
            ASSERT_TRUE(b->isVisible() && b->width() > 0) << c.toStdString();
            QTest::mouseClick(b, Qt::LeftButton);
        }
    }
}

const QString kPow = QStringLiteral("\u1D6A\u02B8");
}  // namespace

TEST(CalcWindow, Sequences)
{
    struct TCase {
        QString seq;
        QString display;
    };
    // A percentage after an operator is taken of the left operand: 10 % of 200 is 20, hence 220
    // and 180, while 50 % alone is 50 / 100. In the second case 10^300 is multiplied by itself,
    // and 10^600 is beyond the range of a double.
    const QList<TCase> cases = {
        {"2 " + kPow + " 10 =", "1024"},
        {"10 " + kPow + " 300 = \u00D7 =", "# Error"},
        {"7 \u00F7 0 =", "# Error"},
        {"200 + 10 %", "220"},
        {"200 - 10 %", "180"},
        {"50 %", "0.5"},
        {"4 \u00B1 \u221Ax", "# Error"},
        {"2 + 3 +", "5"},
    };
    for (const TCase& c : cases) {
        // A new window for each case keeps an accumulator or a waiting operator from reaching the
        // next one.
        TfrmKvdCalc w;
        w.Show();
        press(w, c.seq);
        EXPECT_EQ(w.lblDisplay->text(), c.display) << c.seq.toStdString();
        // Overflow and division by zero have to leave the accumulator at 0. The root of -4 shows
        // the error too but is left out of this check.
        if (c.display == "# Error" && !c.seq.contains("\u221A")) {
            EXPECT_EQ(w.Engine().fAns, 0);
        }
        // The second "+" works out 2 + 3 and then waits for its own operand, so "4 =" carries on
        // from 5 to 9.
        if (c.seq == "2 + 3 +") {
            EXPECT_EQ(w.lblOp->text(), "+ ");
            press(w, "4 =");
            EXPECT_EQ(w.lblDisplay->text(), "9");
        }
    }
}

// "+" typed with Shift, Shift let go first: the release names "=", the sum is still made.
TEST(CalcWindow, KeyReleasedAfterShiftKeepsItsMeaning)
{
    TfrmKvdCalc w;
    w.Show();
    QTest::keyClick(&w, Qt::Key_2);
    QTest::keyPress(&w, Qt::Key_Shift);
    QTest::keyPress(&w, Qt::Key_Plus, Qt::ShiftModifier);
    QTest::keyRelease(&w, Qt::Key_Shift);
    QTest::keyRelease(&w, Qt::Key_Equal);
    // The operator still waits here, so the release was not taken as "=". 3 and Return then
    // complete 2 + 3.
    EXPECT_EQ(w.lblOp->text(), "+ ");
    QTest::keyClick(&w, Qt::Key_3);
    QTest::keyClick(&w, Qt::Key_Return);
    EXPECT_EQ(w.lblDisplay->text(), "5");
}

TEST(CalcWindow, GetCalcValue)
{
    TfrmKvdCalc w;
    // Runs f on the calculator while getCalcValue has it open. f has to be handed over before that
    // call, which comes back after f has submitted or escaped. got carries the start value in and
    // the result out.
    auto run = [&](double start, std::function<void(TfrmKvdCalc*)> f, double& got) {
        got = start;
        OnVisibleWindow<TfrmKvdCalc>(f);
        return w.getCalcValue(got);
    };
    double v = 0;
    // 2 + 3 + 4 = then a second "=" submits 9
    EXPECT_TRUE(run(0, [](TfrmKvdCalc* c) { press(*c, "2 + 3 + 4 = ="); }, v));
    EXPECT_EQ(v, 9);
    // started with 12.5: Submit at once gives the accumulator 0; "=" then Submit 12.5
    EXPECT_TRUE(run(12.5, [](TfrmKvdCalc* c) {
        EXPECT_EQ(c->lblDisplay->text(), "12.5");
        QTest::mouseClick(c->btnSubmit, Qt::LeftButton);
    }, v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(run(12.5, [](TfrmKvdCalc* c) {
        press(*c, "=");
        QTest::mouseClick(c->btnSubmit, Qt::LeftButton);
    }, v));
    EXPECT_EQ(v, 12.5);
    // Esc: cVal unchanged, False
    EXPECT_FALSE(run(3, [](TfrmKvdCalc* c) { QTest::keyClick(c, Qt::Key_Escape); }, v));
    EXPECT_EQ(v, 3);
    // keys: Backspace on 7 clears all, sign, Home types 7, "," a point, Tab submits
    EXPECT_TRUE(run(0, [](TfrmKvdCalc* c) {
        press(*c, "C 7");
        QTest::keyClick(c, Qt::Key_Backspace);
        EXPECT_EQ(c->lblDisplay->text(), "0");
        EXPECT_EQ(c->Engine().fAns, 0);
        // The sign key on a zero must not show "-0".
        press(*c, "\u00B1");
        EXPECT_EQ(c->lblDisplay->text(), "0");
        press(*c, "5 \u00B1");
        EXPECT_EQ(c->lblDisplay->text(), "-5");
        press(*c, "\u00B1");
        EXPECT_EQ(c->lblDisplay->text(), "5");
        press(*c, "C");
        QTest::keyClick(c, Qt::Key_Home);
        QTest::keyClick(c, Qt::Key_Comma);
        QTest::keyClick(c, Qt::Key_5);
        EXPECT_EQ(c->lblDisplay->text(), "7.5");
        // Home typed the 7, the comma the point, so the sum is 7.5 + 1.
        QTest::keyClick(c, Qt::Key_Plus);
        QTest::keyClick(c, Qt::Key_1);
        QTest::keyClick(c, Qt::Key_Return);
        EXPECT_EQ(c->lblDisplay->text(), "8.5");
        QTest::keyClick(c, Qt::Key_Tab);
    }, v));
    EXPECT_EQ(v, 8.5);
    // after ±, π or Backspace on a result Submit returns the number shown, as "=" would take it
    const struct {
        const char* seq;
        bool backspace;   // then Backspace
        bool byTab;       // Submit by Tab rather than the button
        // The number expected back: 5 + 3 = 8 turns into -8, and 12 + 34 = 46 loses its last digit
        // to Backspace and leaves 4, or turns into -46.
        double value;
    } shown[] = {{"C 5 + 3 = \u00B1", false, false, -8}, {"C 12 + 34 =", true, false, 4},
                 {"C 12 + 34 =", true, true, 4},      {"C \u03C0", false, false, 3.14159265358979},
                 {"C 12 + 34 = \u00B1", false, true, -46}};
    for (const auto& c : shown) {
        SCOPED_TRACE(c.seq);
        EXPECT_TRUE(run(0, [&c](TfrmKvdCalc* w) {
            press(*w, QString::fromUtf8(c.seq));
            if (c.backspace) QTest::keyClick(w, Qt::Key_Backspace);
            if (c.byTab) QTest::keyClick(w, Qt::Key_Tab);
            else QTest::mouseClick(w->btnSubmit, Qt::LeftButton);
        }, v));
        // The comparison is exact, also for π: the expected value has 14 decimals, so the full
        // double value of π would fail here.
        EXPECT_EQ(v, c.value);
    }
}

// A 32-digit input, and its negative, show whole at the window's size; a short one in the
// display's full size again.
TEST(CalcWindow, DisplayShowsAWholeLongInput)
{
    TfrmKvdCalc w;
    w.Show();
    // The widths measured below count once the window is on screen with its layout done.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QFont full = w.lblDisplay->font();
    auto whole = [&w] {
        // Measures with the font the label has at the moment of the call, since that font changes
        // with the text. Half the width of an "x" has to stay free besides the text.
        const QFontMetrics fm(w.lblDisplay->font());
        return fm.horizontalAdvance(w.lblDisplay->text()) + fm.horizontalAdvance(u'x') / 2 <= w.lblDisplay->contentsRect().width();
    };
    press(w, QString(KvdCalcEngine::MaxInput, u'7'));
    EXPECT_EQ(w.lblDisplay->text(), QString(KvdCalcEngine::MaxInput, u'7'));
    EXPECT_TRUE(whole());
    press(w, "\u00B1");
    // The sign comes on top of the digit limit, so this text is one character longer than the
    // longest input.
    EXPECT_EQ(w.lblDisplay->text(), '-' + QString(KvdCalcEngine::MaxInput, u'7'));
    EXPECT_TRUE(whole());
    // The long text has to fit by a smaller font, yet one above 6 points, and not by a wider
    // window or at the cost of the operator's label.
    EXPECT_GT(w.lblDisplay->font().pointSize(), 6);
    EXPECT_EQ(w.size(), QSize(475, 520));
    EXPECT_GE(w.lblOp->width(), 50);
    press(w, "C");
    EXPECT_EQ(w.lblDisplay->font().pointSize(), full.pointSize());
    EXPECT_TRUE(whole());
}

TEST(CalcWindow, EditorCommandInsertsTheValue)
{
    TKvdToolHooks keep = KvdToolHooks();
    InstallDBDocHooks();
    KvdToolHooks().CreateCalc();
    ASSERT_TRUE(frmKvdCalc);
    {
        LanguageSupport lang;
        DbWindow db("calc_editor", "CREATE TABLE t(a);");
        // The loop does not stop at a match, so the last enabled item with this caption is the one
        // used.
        TMenuItem* item = nullptr;
        for (TMenuItem* m : db.w->findChildren<TMenuItem*>())
            if (m->Caption().startsWith("Add Calculator value") && m->isEnabled()) item = m;
        ASSERT_TRUE(item);
        db.w->memQry->SetText("SELECT x;");
        // Position 7 is the "x" behind "SELECT " (counted from 0). With it selected, the value
        // replaces it instead of being put in front.
        db.w->memQry->SetSelStart(7);
        db.w->memQry->SetSelLength(1);
        // Set up before the item is clicked, because that click is what opens the calculator.
        OnVisibleWindow<TfrmKvdCalc>([](TfrmKvdCalc* c) {
            press(*c, "C 6 \u00D7 7 =");
            QTest::mouseClick(c->btnSubmit, Qt::LeftButton);
        });
        item->Click();
        EXPECT_EQ(db.w->memQry->Text(), "SELECT 42;");
        // the number shown after ± is the one inserted
        db.w->memQry->SetSelStart(7);
        // Two characters now, as the "42" inserted before is what gets replaced.
        db.w->memQry->SetSelLength(2);
        OnVisibleWindow<TfrmKvdCalc>([](TfrmKvdCalc* c) {
            press(*c, "C 5 + 3 = \u00B1");
            EXPECT_EQ(c->lblDisplay->text(), "-8");
            QTest::mouseClick(c->btnSubmit, Qt::LeftButton);
        });
        item->Click();
        EXPECT_EQ(db.w->memQry->Text(), "SELECT -8;");
    }
    delete frmKvdCalc.data();
    KvdToolHooks() = keep;
}
