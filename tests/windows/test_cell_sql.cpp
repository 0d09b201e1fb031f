// The results-cell statements, their value texts, and the column references text.
#include "KvdCellSQL.h"

#include <gtest/gtest.h>

using namespace KvdCellSQL;

namespace {
TStringList Lines(const QStringList& l)
{
    TStringList r;
    for (const QString& s : l) r.Add(s);
    return r;
}
}  // namespace

TEST(CellSQL, TrimTrailingCommas)
{
    struct Case { const char* in; const char* out; };
    const Case cases[] = {{"  a, b, ", "a, b"}, {"a,, ,", "a"}, {",", ""}, {"", ""}, {"a ,b", "a ,b"}};
    for (const Case& c : cases) EXPECT_EQ(TrimTrailingCommas(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(CellSQL, ColumnReferencesSentences)
{
    const TStringList fields = Lines({"id", "col", "other", "free"});
    const QStringList cells = {"; ; ", "idx1, ; ; ", "idx1, idx2, ; upd, ; t1, t2, t3, ", "; ; "};
    // by index and by name, case-blind
    EXPECT_EQ(ColumnReferences(1, QString(), fields, cells), QStringLiteral("'col' forms part of Index \"idx1\""));
    EXPECT_EQ(ColumnReferences(-1, QStringLiteral(" COL "), fields, cells),
              QStringLiteral("'col' forms part of Index \"idx1\""));
    EXPECT_EQ(ColumnReferences(2, QString(), fields, cells),
              QStringLiteral("'other' forms part of Indices \"idx1'\rand  idx2\".\r\r"
                             "'other' is an initiator for Trigger \"upd\".\r\r"
                             "'other' is referenced by Triggers \"t1'\rand  t2'\rand  t3\""));
    // unused, unknown, out of range, and a missing cell
    EXPECT_EQ(ColumnReferences(3, QString(), fields, cells), QString());
    EXPECT_EQ(ColumnReferences(-1, QStringLiteral("nope"), fields, cells), QString());
    EXPECT_EQ(ColumnReferences(-1, QString(), fields, cells), QString());
    EXPECT_EQ(ColumnReferences(4, QString(), fields, cells), QString());
    EXPECT_EQ(ColumnReferences(1, QString(), fields, QStringList()), QString());
}
