// The calculator's rules without a window: the key table and the results that are not numbers.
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
