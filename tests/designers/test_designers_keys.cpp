// The key and check readers, their renames and the check expression's one-line form.
#include <gtest/gtest.h>
#include "KvdChkLayout.h"
#include "KvdPKeyLayout.h"
#include "SQLiteTestUtil.h"

#include <functional>

namespace {
// Flattens the record so that one comparison covers the values listed here and a failure prints
// them all. A field added to TFKeyLayout goes unchecked by the tests that use this until it is
// added to the list.
QStringList fields(const TFKeyLayout& k)
{
    return {QString::number(k.bDeferred),        QString::number(k.bIsComposite), QString::number(k.bIsTableConstraint),
            QString::number(k.iKeyKind),         QString::number(k.iDeferrable),  QString::number(k.iUpdAction),
            QString::number(k.iDelAction),       QString::number(k.iConflictClause), k.TableSelf,
            k.TableParent,                       k.OwnFields,                     k.FKFields,
            k.ConstrName,                        k.Comment};
}
} // namespace

TEST(DesignersKeys, KeyReaderTable)
{
    struct Case {
        const char* text;
        bool ok;
        int kind;
        const char* name, *own, *sorts, *colls;
        int code;
    } cases[] = {
        {"CONSTRAINT pk PRIMARY KEY (a DESC, b COLLATE nocase) ON CONFLICT ABORT", true, 0, "pk", "a, b", "DESC, ",
         ", nocase", 2},
        {"UNIQUE (x ASC)", true, 1, "", "x", "", "", 0},
        {"constraint \"my key\" unique (\"a b\", c collate x collate rtrim desc) on conflict replace", true, 1,
         "my key", "a b, c", ", DESC", ", rtrim", 5},
        {"PRIMARY\r\n  KEY /* k */ ([x,y] DESC)", true, 0, "", "\"x,y\"", "DESC", "", 0},
        {"PRIMARY KEY(a)", false, 0, "", "", "", "", 0},
        {"CHECK (a)", false, 0, "", "", "", "", 0},
    };
    auto db = OpenNewDB("keys");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TFKeyLayout k;
        // A leftover value that the reader must clear. It is checked before the failing cases are
        // skipped, so a text that is not a key has to clear it as well.
        k.TableSelf = "old";
        EXPECT_EQ(KvdPKeyLayout::parseKey(c.text, k), c.ok);
        EXPECT_TRUE(k.bIsTableConstraint);
        EXPECT_TRUE(k.TableSelf.isEmpty());
        if (!c.ok) continue;
        EXPECT_EQ(k.iKeyKind, c.kind);
        EXPECT_EQ(k.ConstrName, c.name);
        EXPECT_EQ(k.OwnFields, c.own);
        // For a key these two fields hold the sort words and the collations, matched by position
        // to OwnFields. (a DESC, b COLLATE nocase) gives "DESC, " and ", nocase". ASC is not
        // recorded, and of two collations on one column the last one counts.
        EXPECT_EQ(k.FKFields, c.sorts);
        EXPECT_EQ(k.TableParent, c.colls);
        EXPECT_EQ(k.iConflictClause, c.code);
        // what was read writes a key SQLite takes over the same columns
        const QString table = "t" + QString::number(&c - cases);
        EXPECT_TRUE(db->Execute("CREATE TABLE " + table + "(a, b, c, \"a b\", x, \"x,y\", " +
                                KvdPKeyLayout::sqlFrom(k) + ")"))
            << db->LastError().toStdString() << KvdPKeyLayout::sqlFrom(k).toStdString();
    }
    TFKeyLayout k;
    ASSERT_TRUE(KvdPKeyLayout::parseKey("UNIQUE (a) -- why", k));
    EXPECT_EQ(k.Comment, "why");
}

TEST(DesignersKeys, CheckReaderTable)
{
    struct Case {
        const char* text;
        bool ok;
        const char* name, *expr;
        int code;
    } cases[] = {
        {"CONSTRAINT ck CHECK (a > 0) ON CONFLICT FAIL", true, "ck", "(a > 0) ", 3},
        {"CHECK(x IN (1,2))", true, "", "(x IN (1,2))", 0},
        {"CHECK (b <> ')  on conflict ignore')", true, "", "(b <> ')  on conflict ignore')", 0},
        {"UNIQUE (a)", false, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TFKeyLayout k;
        // Must be gone afterwards, since the expected record below leaves OwnFields empty.
        k.OwnFields = "stale";
        EXPECT_EQ(KvdChkLayout::parseKey(c.text, k), c.ok);
        // The expected record starts from defaults, so each field not set here must come back at
        // its default. The kind 2 and the table flag are expected for the refused text as well.
        TFKeyLayout reset;
        reset.iKeyKind = 2;
        reset.bIsTableConstraint = true;
        reset.ConstrName = c.name;
        reset.FKFields = c.expr;
        reset.iConflictClause = c.code;
        // The expression keeps its parentheses and the blank before ON CONFLICT, hence "(a > 0) ".
        // Conflict words inside a string literal belong to the expression and leave the code at 0.
        EXPECT_EQ(fields(k), fields(reset));
    }
}

// Both renames forward to the constraint rename: whole names outside literals, the table's
// own name not applied to the column list, and the CHECK expression renamed.
TEST(DesignersKeys, RenamesOfBothReaders)
{
    using TRename = std::function<bool(TFKeyLayout&, const QString&, const QString&)>;
    // Both functions have the same signature and must give the same result for every case,
    // whatever the kind of the record.
    const QList<QPair<const char*, TRename>> renames = {{"key", KvdPKeyLayout::reassignKey},
                                                        {"check", KvdChkLayout::reassignKey}};
    struct Case {
        int kind;
        const char* own, *expr, *comment, *newTable, *conversions;
        bool ok;
        const char* ownAfter, *exprAfter, *commentAfter;
    } cases[] = {
        {1, "b, a", "", "", "", "a=x", false, "b, a", "", ""},
        {1, "b, a", "DESC, ", "a here", "u", "a=x", true, "b, x", "DESC, ", "x here"},
        {0, "t, ta", "", "", "u", "", true, "t, ta", "", ""},
        {2, "a", "a > 0 AND 'a' <> b", "", "u", "a=x", true, "x", "x > 0 AND 'a' <> b", ""},
        {2, "", "t.a > 0 AND ab > 1", "", "t", "a=x\r\n\r\nb=y", true, "", "t.x > 0 AND ab > 1", ""},
    };
    for (const auto& [who, rename] : renames)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(who) + " " + c.expr + " " + c.conversions);
            TFKeyLayout k;
            k.iKeyKind = c.kind;
            k.TableSelf = "t";
            k.OwnFields = c.own;
            k.FKFields = c.expr;
            k.Comment = c.comment;
            const QStringList before = fields(k);
            ASSERT_EQ(rename(k, c.newTable, c.conversions), c.ok);
            if (!c.ok) {
                // The refused case has an empty new table name. The record must be left exactly as
                // it was, not half renamed.
                EXPECT_EQ(fields(k), before);
                continue;
            }
            EXPECT_EQ(k.TableSelf, c.newTable);
            EXPECT_EQ(k.OwnFields, c.ownAfter);
            // FKFields is an expression only for kind 2; for the key in the second case it holds
            // sort words, which stay. In the last case a becomes x in t.a, the blank line between
            // the two pairs is skipped, and ab is left alone as a different name.
            EXPECT_EQ(k.FKFields, c.exprAfter);
            EXPECT_EQ(k.Comment, c.commentAfter);
        }
}

TEST(DesignersKeys, CheckExpressionOnOneLine)
{
    struct Case {
        const char* text, *compact;
    } cases[] = {
        {"a > 0\r\n   AND b <> 'x  y'", "a > 0 AND b <> 'x  y'"},
        {"a > 0 -- positive\r\nAND b > 0", "a > 0 /* positive */ AND b > 0"},
        {"\"my\r\n  col\" > 0 -- a */ b\n", "\"my\r\n  col\" > 0 /* a * / b */"},
        {"b <> '--x' --\r\n", "b <> '--x'"},
        {"a /* one\r\n two */ > 0", "a /* one two */ > 0"},
        {"a > 0 /* open", "a > 0 /* open */"},
        {"  \r\n ", ""},
    };
    auto db = OpenNewDB("compact");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString out = KvdChkLayout::compactExpression(c.text);
        EXPECT_EQ(out, c.compact);
        // SQLite does not accept an empty CHECK (), so a blank expression is only compared.
        if (out.isEmpty()) continue;
        // the closing parenthesis stays outside every comment
        const QString table = "c" + QString::number(&c - cases);
        // The third column has a line break in its name, matching the quoted name in one of the
        // cases.
        EXPECT_TRUE(db->Execute("CREATE TABLE " + table + "(a, b, \"my\r\n  col\", CHECK (" + out + "))"))
            << db->LastError().toStdString();
    }
}

// Malformed texts: each reader answers False or a record, and what it gives can be written.
TEST(DesignersKeys, BadInputForBothReaders)
{
    // Ten thousand open parentheses: a reader that called itself once for each would go that deep
    // on the stack.
    const QString deep(10000, u'(');
    const QStringList texts = {"",
                               "PRIMARY KEY (",
                               "CHECK",
                               "CONSTRAINT",
                               "CONSTRAINT PRIMARY KEY (a)",
                               "UNIQUE (\"a, b)",
                               "UNIQUE ('a, b)",
                               "CHECK (a = 'x)",
                               "CHECK (a = [x)",
                               "PRIMARY KEY ((a)",
                               "PRIMARY KEY (a))) ON CONFLICT",
                               "CHECK ((a > 0) ON CONFLICT",
                               "CHECK ) ON CONFLICT (",
                               "UNIQUE (,,COLLATE,)",
                               "UNIQUE (a COLLATE)",
                               "/* CHECK (a) */",
                               "-- PRIMARY KEY (a)",
                               deep,
                               "CHECK " + deep,
                               "PRIMARY KEY " + deep,
                               "UNIQUE (" + deep + ")"};
    for (const QString& s : texts) {
        SCOPED_TRACE(s.left(40).toStdString());
        // The same record goes to both readers, so the check reader starts from whatever the key
        // reader left in it.
        TFKeyLayout k;
        bool ok = false;
        EXPECT_NO_THROW(ok = KvdPKeyLayout::parseKey(s, k));
        if (ok) {
            // Either answer is accepted for these texts, but an accepted key must have at least
            // one column, or nothing useful could be written from it.
            EXPECT_FALSE(k.OwnFields.isEmpty());
            EXPECT_FALSE(KvdPKeyLayout::sqlFrom(k).isEmpty());
        }
        EXPECT_NO_THROW(ok = KvdChkLayout::parseKey(s, k));
        // The kind is set even when the check reader refuses the text.
        EXPECT_EQ(k.iKeyKind, 2);
        if (ok) {
            EXPECT_TRUE(KvdChkLayout::sqlFrom(k).contains(QStringLiteral("CHECK (")));
        }
    }
}
