// The calculator's rules without a window: the key table, button sequences and the results that
// are not numbers.
#include "KvdCalcEngine.h"

#include <gtest/gtest.h>

TEST(CalcEngine, KeysActAsButtons)
{
    const QList<QPair<int, QString>> keys = {
        {Qt::Key_0, "btnnum0"},      {Qt::Key_9, "btnnum9"},       {Qt::Key_Insert, "btnnum0"}, {Qt::Key_End, "btnnum1"},
        {Qt::Key_Down, "btnnum2"},   {Qt::Key_PageDown, "btnnum3"}, {Qt::Key_Left, "btnnum4"},  {Qt::Key_Clear, "btnnum5"},
        {Qt::Key_Right, "btnnum6"},  {Qt::Key_Home, "btnnum7"},     {Qt::Key_Up, "btnnum8"},    {Qt::Key_PageUp, "btnnum9"},
        {Qt::Key_Delete, "btnnumP"}, {Qt::Key_Comma, "btnnumP"},    {Qt::Key_Period, "btnnumP"}, {Qt::Key_Asterisk, "btndopM"},
        {Qt::Key_Plus, "btndopA"},   {Qt::Key_Minus, "btndopS"},    {Qt::Key_Slash, "btndopD"},  {Qt::Key_Equal, "btnnopE"},
        {Qt::Key_Return, "btnnopE"}, {Qt::Key_Enter, "btnnopE"},    {Qt::Key_A, ""}};
    for (const auto& k : keys) EXPECT_EQ(KvdCalcEngine::KeyButton(k.first), k.second) << k.first;
    KvdCalcEngine c;
    EXPECT_EQ(c.KeyUp(Qt::Key_Tab), KvdCalcEngine::caNone);
    c.SubmitVisible = true;
    EXPECT_EQ(c.KeyUp(Qt::Key_Space), KvdCalcEngine::caSubmit);
    EXPECT_EQ(c.KeyUp(Qt::Key_Escape), KvdCalcEngine::caCancel);
}

TEST(CalcEngine, ResultsThatAreNotNumbersAreErrors)
{
    // (-8) ^ 0.5, 1e300 * 1e300
    const QList<QStringList> cases = {
        {"btnnum8", "btnnopI", "btndopP", "btnnumP", "btnnum5", "btnnopE"},
        {"btnnum1", "btnnum0", "btndopP", "btnnum3", "btnnum0", "btnnum0", "btnnopE", "btndopM", "btnnopE"},
    };
    for (const QStringList& seq : cases) {
        KvdCalcEngine c;
        for (const QString& b : seq) c.Press(b);
        EXPECT_TRUE(c.fErr) << seq.join(' ').toStdString();
        EXPECT_EQ(c.fAns, 0);
        EXPECT_EQ(c.Display, "# Error");
    }
}

namespace {
// The button of a short name: digits and "." as typed, the operators by their symbols.
QString button(const QString& S)
{
    static const QList<QPair<QString, QString>> names = {
        {".", "btnnumP"}, {"+", "btndopA"}, {"-", "btndopS"}, {"x", "btndopM"}, {"/", "btndopD"}, {"^", "btndopP"},
        {"=", "btnnopE"}, {"+-", "btnnopI"}, {"pi", "btnnopP"}, {"C", "btnclrC"}, {"CE", "btnclrE"}, {"%", "btnsopP"},
        {"sqrt", "btnsopR"}, {"sq", "btnsop2"}};
    for (const auto& n : names)
        if (n.first == S) return n.second;
    return "btnnum" + S;
}
}  // namespace

// Each case: the buttons ("BS" the Backspace key), the display after each of them, and what
// Submit returns at the end.
TEST(CalcEngine, ButtonSequences)
{
    const struct {
        const char* buttons;
        const char* displays;
        const char* submit;
    } cases[] = {
        {"2 ^ 1 0 =", "2|2|1|10|1024", "1024"},
        {"7 / 0 =", "7|7|0|# Error", "0"},
        {"2 0 0 + 1 0 %", "2|20|200|200|1|10|220", "220"},
        {"2 + 3 + 4 =", "2|2|3|5|4|9", "9"},
        // the sign of the number shown, whatever its form
        {"1 / 1 0 0 0 0 0 0 = +- +-", "1|1|1|10|100|1000|10000|100000|1000000|1E-6|-1E-6|1E-6", "1E-6"},
        // a number being typed is not what Submit returns: the accumulator is
        {"0 +- 5 +- +-", "0|0|5|-5|5", "0"},
        {"1 2 3 BS", "1|12|123|12", "0"},
        // a number put in the display by pi or +- is the next operator's operand, and Submit's
        {"pi x 2 =", "3.14159265358979|3.14159265358979|2|6.28318530717958", "6.28318530717958"},
        {"5 + 3 = +- x 2 =", "5|5|3|8|-8|-8|2|-16", "-16"},
        {"5 + 3 = +-", "5|5|3|8|-8", "-8"},
        {"5 + pi =", "5|5|3.14159265358979|8.14159265358979", "8.14159265358979"},
        {"pi", "3.14159265358979", "3.14159265358979"},
        // while a digit typed after them starts a new number
        {"pi 7 + 1 =", "3.14159265358979|7|7|1|8", "8"},
        {"5 + 3 = +- 4 + 1 =", "5|5|3|8|-8|4|4|1|5", "5"},
        {"1 2 +- 3 + 1 =", "1|12|-12|-123|-123|1|-122", "-122"},
        // so is a result Backspace shortened, also one in exponent form
        {"1 2 + 3 4 = BS + 1 =", "1|12|12|3|34|46|4|4|1|5", "5"},
        {"1 2 + 3 4 = BS", "1|12|12|3|34|46|4", "4"},
        {"1 2 + 3 4 = BS =", "1|12|12|3|34|46|4|4", "4"},
        {"1 2 + BS =", "1|12|12|1|13", "13"},
        {"1 2 + BS 3 =", "1|12|12|1|3|15", "15"},
        {"1 / 8 0 0 0 0 0 = BS x 2 =", "1|1|8|80|800|8000|80000|800000|1.25E-6|1.25|1.25|2|2.5", "2.5"},
        {"1 2 + 3 4 = BS 7", "1|12|12|3|34|46|4|7", "46"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buttons);
        KvdCalcEngine e;
        QStringList shown;
        for (const QString& b : QString(c.buttons).split(' ')) {
            if (b == "BS") e.KeyUp(Qt::Key_Backspace);
            else e.Press(button(b));
            shown << e.Display;
        }
        EXPECT_EQ(shown.join('|'), QString(c.displays));
        EXPECT_EQ(KvdCalcEngine::NumText(e.SubmitValue()), QString(c.submit));
    }
}

TEST(CalcEngine, InputLengthAndOperandsThatAreNoNumbers)
{
    KvdCalcEngine e;
    for (int i = 0; i < 40; ++i) e.Press("btnnum9");
    EXPECT_EQ(e.Display, QString(KvdCalcEngine::MaxInput, u'9'));
    e.Press("btnnumP");
    EXPECT_EQ(e.Display, QString(KvdCalcEngine::MaxInput, u'9'));
    e.Press("btndopM");
    e.Press("btnnum2");
    e.Press("btnnopE");
    EXPECT_EQ(e.Display, "2E32");
    // Backspace on a result in exponent form leaves a number
    for (const char* b : {"btnnum1", "btndopD", "btnnum8", "btnnum0", "btnnum0", "btnnum0", "btnnum0", "btnnum0", "btnnopE"})
        e.Press(b);
    EXPECT_EQ(e.Display, "1.25E-6");
    e.KeyUp(Qt::Key_Backspace);
    EXPECT_EQ(e.Display, "1.25");
    e.Press("btnnopI");
    for (int i = 0; i < 3; ++i) e.KeyUp(Qt::Key_Backspace);
    EXPECT_EQ(e.Display, "-1");
    e.KeyUp(Qt::Key_Backspace);
    EXPECT_EQ(e.Display, "0");
    // an input that reads as no finite number
    for (const char* inp : {"1E400", "-1E999", "INF", "NAN"}) {
        for (const char* op : {"btndopA", "btnsop2", "btnnopE"}) {
            KvdCalcEngine c;
            c.fInp = inp;
            c.fNew = false;
            c.Press(op);
            EXPECT_EQ(c.Display, "# Error") << inp << " " << op;
            EXPECT_EQ(c.fAns, 0);
        }
    }
}

// A key means what it meant when pressed, whatever the release names.
TEST(CalcEngine, KeysKeepTheirMeaningFromThePress)
{
    KvdCalcEngine e;
    e.KeyDown(Qt::Key_2);
    e.KeyUp(Qt::Key_2);
    e.KeyDown(Qt::Key_Shift);
    e.KeyDown(Qt::Key_Plus);
    e.KeyUp(Qt::Key_Shift);
    e.KeyUp(Qt::Key_Equal);
    EXPECT_EQ(e.OpLabel, "+ ");
    e.KeyDown(Qt::Key_Shift);
    e.KeyDown(Qt::Key_Asterisk);
    e.KeyUp(Qt::Key_Shift);
    e.KeyUp(Qt::Key_8);
    EXPECT_EQ(e.OpLabel, "\u00D7 ");
    e.KeyDown(Qt::Key_3);
    e.KeyUp(Qt::Key_3);
    e.KeyDown(Qt::Key_Return);
    e.KeyUp(Qt::Key_Return);
    EXPECT_EQ(e.Display, "6");
    // two keys down at once keep their own meanings
    e.KeyDown(Qt::Key_4);
    e.KeyDown(Qt::Key_5);
    e.KeyUp(Qt::Key_5);
    e.KeyUp(Qt::Key_4);
    EXPECT_EQ(e.Display, "54");
}
