/*
 * Checks two ways of cutting SQL scripts into statements: StdSQLite3Split takes the whole text and
 * drops line comments, while TStatementCutter is fed in pieces, keeps comments and hands
 * statements to a callback. Both join lines with CRLF and must keep semicolons inside quotes,
 * comments and trigger bodies from ending a statement. Besides the expected lists,
 * sqlite3_complete serves as an independent judge of where statements end. The cutter must give
 * the same result however its input is divided, and its cases run with several piece sizes for
 * that reason.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include "StdSQLite3Split.h"
#include "StdSQLite3Cutter.h"

namespace {

// Statements of several lines come out with this line end whatever the input used, except inside
// literals and block comments, which keep their own breaks.
const QString CRLF = QStringLiteral("\r\n");

QString Show(const QStringList& l)
{
    // Angle brackets show where items begin and end, and line breaks are printed as escapes, so a
    // failed comparison shows a wrong line end that would otherwise be invisible. The list "a",
    // "b" reads <a><b>.
    QString s;
    for (const QString& x : l) s += QLatin1Char('<') + x + QLatin1Char('>');
    return s.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

QStringList Split(const QString& sql, bool remWh = true)
{
    TSQLiteStatementArray sl;
    StdSQLite3Split::ReduceToStatements(sql, sl, remWh);
    return sl;
}

// The trigger holds three semicolons: two in its body and the one after END. Only the last ends a
// statement, so the script has 2 + 1 + 3 = 6 statements; cutting at each semicolon would give 8.
const QString kTriggerScript =
    "CREATE TABLE t(x);\r\n"
    "CREATE TABLE l(y);\r\n"
    "CREATE TRIGGER tr AFTER INSERT ON t\r\n"
    "BEGIN\r\n"
    "  INSERT INTO l VALUES(new.x);\r\n"
    "  UPDATE l SET y = y WHERE y = new.x;\r\n"
    "END;\r\n"
    "INSERT INTO t VALUES(1);\r\n"
    "INSERT INTO t VALUES(2);\r\n"
    "INSERT INTO t VALUES(3);\r\n";

}  // namespace

// SQLite's own idea of a complete statement is the oracle: every statement but a last
// unfinished one is complete, and none is complete at an earlier semicolon.
QString OracleDisagrees(const QString& script, const QStringList& statements)
{
    // Whether the whole script is complete decides how the last statement is judged. In "SELECT 1;
    // SELECT 'abc" the script is unfinished, so its last part may be too, but the first must still
    // be complete.
    const bool scriptComplete = sqlite3_complete(script.toUtf8().constData()) != 0;
    for (qsizetype k = 0; k < statements.size(); ++k) {
        const QByteArray st = statements[k].toUtf8();
        const bool last = k == statements.size() - 1;
        if ((!last || scriptComplete) && !sqlite3_complete(st.constData()))
            return "incomplete: " + statements[k];
        // The last byte is left out, as the statement's own final semicolon is no earlier end. Two
        // statements left in one piece, such as "SELECT 1; SELECT 2;", are caught at the first
        // semicolon. Cutting UTF-8 at that byte is harmless, since a semicolon never occurs inside
        // a longer character.
        for (qsizetype i = 0; i + 1 < st.size(); ++i)
            if (st[i] == ';' && sqlite3_complete(st.left(i + 1).constData()))
                return "complete earlier: " + statements[k];
    }
    return QString();
}

TEST(StatementSplit, Table)
{
    struct Case { const char* name; QString in; QStringList out; };
    // Ends with a blank, which vanishes when a line break follows BEGIN in the output. The case
    // with END in comments therefore expects the trimmed text.
    const QString trig = "CREATE TRIGGER tr AFTER INSERT ON t BEGIN ";
    // BEGIN, END and TRIGGER are ordinary words unless CREATE, with or without TEMP, opens a
    // trigger: BEGIN; is a whole statement and begin may name a column. Within a trigger, only an
    // END that follows a semicolon and is followed by one closes it. In "ELSE 2 END; END;" the
    // first END comes after 2 and belongs to CASE, so the second one ends the statement. Open
    // parentheses do not hold back a semicolon, but open quotes and square brackets do.
    const Case cases[] = {
        {"two statements", "SELECT 1; SELECT 2;", {"SELECT 1;", "SELECT 2;"}},
        {"single quotes", "SELECT 'a;b'; SELECT 2;", {"SELECT 'a;b';", "SELECT 2;"}},
        {"double quotes", "SELECT \"a;b\" FROM t;", {"SELECT \"a;b\" FROM t;"}},
        {"brackets", "SELECT [a;b] FROM t;", {"SELECT [a;b] FROM t;"}},
        {"brackets end at the first closer", "SELECT [a]];b] FROM t;", {"SELECT [a]];", "b] FROM t;"}},
        {"backquotes", "SELECT `a;b` FROM t;", {"SELECT `a;b` FROM t;"}},
        {"doubled quote", "SELECT 'it''s;x'; SELECT 2;", {"SELECT 'it''s;x';", "SELECT 2;"}},
        {"doubled double quote", "SELECT \"a\"\";b\"; SELECT 2;", {"SELECT \"a\"\";b\";", "SELECT 2;"}},
        {"begin transaction", "BEGIN TRANSACTION;" + CRLF + "INSERT INTO t VALUES(1);" + CRLF + "COMMIT;",
         {"BEGIN TRANSACTION;", "INSERT INTO t VALUES(1);", "COMMIT;"}},
        {"lone begin over lines", "BEGIN " + CRLF + " ;", {"BEGIN" + CRLF + ";"}},
        {"begin;", "BEGIN; INSERT INTO t VALUES(1); COMMIT;", {"BEGIN;", "INSERT INTO t VALUES(1);", "COMMIT;"}},
        {"begin immediate", "BEGIN IMMEDIATE; DELETE FROM a; COMMIT;", {"BEGIN IMMEDIATE;", "DELETE FROM a;", "COMMIT;"}},
        {"end transaction", "begin exclusive ; DELETE FROM a; END TRANSACTION;",
         {"begin exclusive ;", "DELETE FROM a;", "END TRANSACTION;"}},
        {"begin as a column", "CREATE TABLE ev(begin, finish); INSERT INTO ev VALUES(1, 2);",
         {"CREATE TABLE ev(begin, finish);", "INSERT INTO ev VALUES(1, 2);"}},
        {"begin as an alias", "SELECT a AS begin FROM t; COMMIT;", {"SELECT a AS begin FROM t;", "COMMIT;"}},
        {"end as a column", "SELECT end, begin FROM ev; SELECT 2;", {"SELECT end, begin FROM ev;", "SELECT 2;"}},
        {"a table named trigger", "CREATE TABLE trigger(x); SELECT 1;", {"CREATE TABLE trigger(x);", "SELECT 1;"}},
        {"unclosed bracket", "SELECT (1;", {"SELECT (1;"}},
        {"unclosed bracket then more", "SELECT (1; SELECT 2;", {"SELECT (1;", "SELECT 2;"}},
        {"closer before a word", "SELECT count(*)FROM t; SELECT 2;", {"SELECT count(*)FROM t;", "SELECT 2;"}},
        {"line comment LF", "SELECT 1;\n-- note\nSELECT 2;", {"SELECT 1;", "SELECT 2;"}},
        {"line comment CR", "SELECT 1;\r-- note\rSELECT 2;", {"SELECT 1;", "SELECT 2;"}},
        {"line comment CRLF", "-- head" + CRLF + "SELECT 1;", {"SELECT 1;"}},
        {"comment inside a statement", "SELECT a, -- c;" + CRLF + "b FROM t;", {"SELECT a," + CRLF + "b FROM t;"}},
        {"block comment kept", "SELECT /* a;b */ 1;", {"SELECT /* a;b */ 1;"}},
        {"line comment at end", "SELECT 1 -- tail", {"SELECT 1"}},
        {"open block comment at end", "SELECT 1; SELECT 2 /* tail", {"SELECT 1;", "SELECT 2"}},
        {"trigger", trig + "INSERT INTO l VALUES(new.x); UPDATE l SET y=1; END; SELECT 1;",
         {trig + "INSERT INTO l VALUES(new.x); UPDATE l SET y=1; END;", "SELECT 1;"}},
        {"temp trigger with begin and end names",
         "CREATE TEMP TRIGGER tr AFTER INSERT ON ev BEGIN UPDATE ev SET finish = new.begin; SELECT end FROM ev; END; "
         "SELECT 1;",
         {"CREATE TEMP TRIGGER tr AFTER INSERT ON ev BEGIN UPDATE ev SET finish = new.begin; SELECT end FROM ev; END;",
          "SELECT 1;"}},
        {"temporary trigger", "create temporary trigger if not exists tr after delete on t begin delete from l; end;x;",
         {"create temporary trigger if not exists tr after delete on t begin delete from l; end;", "x;"}},
        {"trigger with END and ; literals", trig + "INSERT INTO l VALUES('END;'); END; SELECT 1;",
         {trig + "INSERT INTO l VALUES('END;'); END;", "SELECT 1;"}},
        {"trigger with CASE", trig + "INSERT INTO l SELECT CASE WHEN new.x THEN 1 ELSE 2 END; END;",
         {trig + "INSERT INTO l SELECT CASE WHEN new.x THEN 1 ELSE 2 END; END;"}},
        {"trigger with a CASE in its WHEN",
         "CREATE TRIGGER tr AFTER INSERT ON t WHEN CASE new.x WHEN 1 THEN 1 END BEGIN DELETE FROM l; END; SELECT 2;",
         {"CREATE TRIGGER tr AFTER INSERT ON t WHEN CASE new.x WHEN 1 THEN 1 END BEGIN DELETE FROM l; END;",
          "SELECT 2;"}},
        {"CASE outside a trigger", "SELECT CASE WHEN 1 THEN 2 END; SELECT 3;", {"SELECT CASE WHEN 1 THEN 2 END;", "SELECT 3;"}},
        {"trigger with END in comments", trig + "-- END;\nDELETE FROM l; /* END; */ END;",
         {trig.trimmed() + CRLF + "DELETE FROM l; /* END; */ END;"}},
        {"word beyond ASCII", trig + "SELECT \u00e9end; END; SELECT 1;", {trig + "SELECT \u00e9end; END;", "SELECT 1;"}},
        {"unfinished trigger at end", trig + "DELETE FROM l;", {trig + "DELETE FROM l;"}},
        {"unclosed quote at end", "SELECT 1; SELECT 'abc", {"SELECT 1;", "SELECT 'abc"}},
        {"line break inside a literal", "INSERT INTO t VALUES('a\r\n  b');", {"INSERT INTO t VALUES('a\r\n  b');"}},
        {"indented lines", "  SELECT a,\r\n\r\n     b\r\n   FROM t;  ", {"SELECT a," + CRLF + "b" + CRLF + "FROM t;"}},
        {"a comment only", "-- just this", {}},
        {"lone semicolons", ";;", {";", ";"}},
    };
    for (const Case& c : cases) {
        // The old item must be gone afterwards, even for the text with only a comment, which
        // returns 0 and an empty list.
        TSQLiteStatementArray sl{"stale"};
        const int n = StdSQLite3Split::ReduceToStatements(c.in, sl, true);
        // The expected texts have lost line comments, empty lines and the blanks around each line.
        // A closed block comment stays, while an unclosed one at the end is dropped. Line breaks
        // and blanks inside a literal are data and come through unchanged.
        EXPECT_EQ(Show(sl), Show(c.out)) << c.name;
        EXPECT_EQ(n, c.out.size()) << c.name;
        EXPECT_EQ(OracleDisagrees(c.in, sl), QString()) << c.name;
    }
}

TEST(StatementSplit, TriggerScriptHasSixStatements)
{
    const QStringList sl = Split(kTriggerScript);
    // An assertion that stops the test, because the checks below index up to item 5.
    ASSERT_EQ(sl.size(), 6) << Show(sl).toStdString();
    EXPECT_TRUE(sl[2].startsWith("CREATE TRIGGER tr")) << sl[2].toStdString();
    EXPECT_TRUE(sl[2].endsWith("END;"));
    EXPECT_EQ(sl[5], "INSERT INTO t VALUES(3);");
}

TEST(StatementSplit, BlankTextLeavesListUntouched)
{
    // A null string and plain white space both return -1 and leave the list alone. That differs
    // from a script holding only a comment, which clears the list and returns 0.
    for (const QString& in : {QString(), QString("  \r\n\t ")}) {
        TSQLiteStatementArray sl{"keep"};
        EXPECT_EQ(StdSQLite3Split::ReduceToStatements(in, sl, true), -1);
        EXPECT_EQ(sl, QStringList{"keep"});
    }
}

TEST(StatementSplit, IndentationStaysWithoutWhiteSpaceRemoval)
{
    // Without white space removal the four blanks before DELETE stay, but the blanks at the end of
    // that line and the empty line after it still go.
    const QString in = "CREATE TRIGGER tr AFTER INSERT ON t\r\nBEGIN\r\n    DELETE FROM l;   \r\n\r\nEND;";
    EXPECT_EQ(Show(Split(in, false)),
              Show({"CREATE TRIGGER tr AFTER INSERT ON t" + CRLF + "BEGIN" + CRLF + "    DELETE FROM l;" + CRLF + "END;"}));
    // Blanks ahead of a statement's first line are dropped even in this mode, while the
    // indentation of its later lines stays.
    EXPECT_EQ(Show(Split("SELECT 1;   SELECT 2;\r\n\t  SELECT\r\n    3;", false)),
              Show({"SELECT 1;", "SELECT 2;", "SELECT" + CRLF + "    3;"}));
    EXPECT_EQ(Show(Split(in, true)),
              Show({"CREATE TRIGGER tr AFTER INSERT ON t" + CRLF + "BEGIN" + CRLF + "DELETE FROM l;" + CRLF + "END;"}));
}

TEST(StatementSplit, LongScriptKeepsEveryStatement)
{
    QString script;
    // Each row has a semicolon in its literal, so a splitter that ignored quotes would give about
    // twice as many items. Checking both ends of the list catches lost or shifted statements.
    for (int i = 0; i < 20000; ++i) script += QString("INSERT INTO t VALUES(%1,'a;b');\n").arg(i);
    const QStringList sl = Split(script);
    ASSERT_EQ(sl.size(), 20000);
    EXPECT_EQ(sl.front(), "INSERT INTO t VALUES(0,'a;b');");
    EXPECT_EQ(sl.back(), "INSERT INTO t VALUES(19999,'a;b');");
}

TEST(StatementToStr, Table)
{
    struct Case { const char* name; QString in; QString out; };
    // The result is the first statement on a single line: each line break, with the blanks around
    // it, becomes one blank, and line comments go while block comments stay. A trigger counts as
    // one statement, so its body is kept whole and the SELECT 9 after it is left out. Unfinished
    // text is returned as it stands, and text without a statement gives an empty string.
    const Case cases[] = {
        {"comment on line 2", "SELECT a," + CRLF + "  b -- c" + CRLF + "FROM t;", "SELECT a, b FROM t;"},
        {"LF only", "SELECT a,\n  b -- c\nFROM t;", "SELECT a, b FROM t;"},
        {"first statement only", "SELECT 1; SELECT 2;", "SELECT 1;"},
        {"block comment stays", "SELECT /* x */\r\n 1;", "SELECT /* x */ 1;"},
        {"trigger", "CREATE TRIGGER tr AFTER INSERT ON t" + CRLF + "BEGIN" + CRLF + "  DELETE FROM l;" + CRLF +
                        "  SELECT CASE WHEN 1 THEN 2 END;" + CRLF + "END;" + CRLF + "SELECT 9;",
         "CREATE TRIGGER tr AFTER INSERT ON t BEGIN DELETE FROM l; SELECT CASE WHEN 1 THEN 2 END; END;"},
        {"open bracket", "SELECT (1,\r\n2", "SELECT (1, 2"},
        {"empty", "  ", ""},
        {"comment only", "-- x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StdSQLite3Split::ReduceStatementToStr(c.in), c.out) << c.name;
}

namespace {

// The cutter's statements for sql fed in pieces of `chunk` characters (0: all at once).
QStringList Cut(const QString& sql, qsizetype chunk)
{
    QStringList out;
    // Returning true asks the cutter to go on; a false result would end the feeding early.
    TStatementCutter cutter([&](const QString& s) {
        out.append(s);
        return true;
    });
    // One more than the length puts the text into a single piece and keeps the step above zero,
    // without which the loop below would never advance.
    if (chunk <= 0) chunk = sql.size() + 1;
    for (qsizetype k = 0; k < sql.size(); k += chunk) cutter.Feed(QStringView(sql).mid(k, chunk));
    // Text after the last semicolon reaches the callback only here, so leaving this out would lose
    // an unfinished last statement.
    cutter.Finish();
    return out;
}

// The CASE inside the UPDATE has an END of its own, followed by WHERE and not by a semicolon, so
// the trigger runs on to the final END.
const QString kInvoiceTrigger =
    "CREATE TRIGGER upd_total AFTER INSERT ON InvoiceLine BEGIN UPDATE Invoice SET Total = Total + CASE WHEN "
    "NEW.Quantity > 1 THEN NEW.UnitPrice * NEW.Quantity ELSE NEW.UnitPrice END WHERE InvoiceId = NEW.InvoiceId; END;";

}  // namespace

// Fed whole, by single characters and by 1024, the cutter gives the same statements, and
// SQLite agrees where each ends; comments stay and the text after the last one is kept.
TEST(StatementCutter, Table)
{
    struct Case { const char* name; QString in; QStringList out; };
    const QString trig = "CREATE TRIGGER tr AFTER INSERT ON t BEGIN ";
    // The empty line, the indentation and the mixed line ends belong to the literal, so they must
    // survive even though such lines are tidied elsewhere.
    const QString lit = "UPDATE t SET x = 'a\n\n  b  \r\nc';";
    QString longScript;
    QStringList longOut;
    for (int k = 0; k < 300; ++k) {
        // The comment stands after the semicolon and therefore belongs to the text of the next
        // statement.
        const QString s = QString("INSERT INTO t VALUES(%1, 'x;y', \"a\"\"b\"); -- n%1").arg(k);
        longScript += s + "\n";
    }
    // The first statement has no comment before it; statement k starts with the comment of row k -
    // 1. The comment of row 299 is left over, which makes 301 items from 300 rows.
    longOut.append("INSERT INTO t VALUES(0, 'x;y', \"a\"\"b\");");
    for (int k = 1; k < 300; ++k)
        longOut.append(QString("-- n%1").arg(k - 1) + CRLF + QString("INSERT INTO t VALUES(%1, 'x;y', \"a\"\"b\");").arg(k));
    longOut.append("-- n299");
    // In contrast to the splitter's table, comments and the indentation of later lines are kept
    // here. Blanks at line ends and empty lines still go. Text that is not SQL, such as a shell
    // prompt, is passed on unchanged, because only the ends of statements matter.
    const Case cases[] = {
        {"two statements", "SELECT 1; SELECT 2;", {"SELECT 1;", "SELECT 2;"}},
        {"quoted semicolons", "SELECT ';'; SELECT \"a;b\";", {"SELECT ';';", "SELECT \"a;b\";"}},
        {"the invoice trigger", kInvoiceTrigger + "\nSELECT 1;", {kInvoiceTrigger, "SELECT 1;"}},
        {"END) in a trigger's literal", trig + "INSERT INTO l VALUES('END)'); END;", {trig + "INSERT INTO l VALUES('END)'); END;"}},
        {"transaction statements",
         "BEGIN;\nBEGIN TRANSACTION;\nBEGIN IMMEDIATE;\nBEGIN EXCLUSIVE TRANSACTION;\nCOMMIT;\nEND TRANSACTION;",
         {"BEGIN;", "BEGIN TRANSACTION;", "BEGIN IMMEDIATE;", "BEGIN EXCLUSIVE TRANSACTION;", "COMMIT;",
          "END TRANSACTION;"}},
        {"begin as a name", "CREATE TABLE ev(begin, finish); INSERT INTO ev VALUES(1, 2);",
         {"CREATE TABLE ev(begin, finish);", "INSERT INTO ev VALUES(1, 2);"}},
        {"closer before a word", "SELECT count(*)FROM t; SELECT 2;", {"SELECT count(*)FROM t;", "SELECT 2;"}},
        {"a shell prompt", "sqlite> SELECT 1;", {"sqlite> SELECT 1;"}},
        {"comment after a statement", "SELECT 1; -- note\nSELECT 2;", {"SELECT 1;", "-- note" + CRLF + "SELECT 2;"}},
        {"line comment at the end", "SELECT 1 -- tail", {"SELECT 1 -- tail"}},
        {"block comment at the end", "SELECT 1; /* a\n\nb", {"SELECT 1;", "/* a\n\nb"}},
        {"unclosed bracket", "SELECT (1", {"SELECT (1"}},
        {"comment only", "-- just this\n", {"-- just this"}},
        {"blank lines dropped, literal kept", "\n\n  SELECT 1,   \r\n\r\n  2;\n" + lit,
         {"SELECT 1," + CRLF + "  2;", lit}},
        {"doubled quotes across pieces", "SELECT 'it''s', \"a\"\"b\", [x]; SELECT 2;",
         {"SELECT 'it''s', \"a\"\"b\", [x];", "SELECT 2;"}},
        {"block comment closers", "SELECT /* ;* */ 1; SELECT /**/ 2;", {"SELECT /* ;* */ 1;", "SELECT /**/ 2;"}},
        {"a long script", longScript, longOut},
    };
    for (const Case& c : cases) {
        // Pieces of one character part every two-character mark, such as a doubled quote, the
        // start of a comment or CR from LF, so the cutter has to carry its state from one Feed to
        // the next. Sizes 2 and 7 put the borders elsewhere, and 1024 holds the short cases whole
        // but cuts through the long script.
        for (const qsizetype chunk : {qsizetype(0), qsizetype(1), qsizetype(2), qsizetype(7), qsizetype(1024)}) {
            QStringList got = Cut(c.in, chunk);
            EXPECT_EQ(Show(got), Show(c.out)) << c.name << " chunk " << chunk;
            // a last segment of comments only is no statement
            if (!got.isEmpty() && StdSQLite3Split::ReduceStatementToStr(got.last()).isEmpty()) got.removeLast();
            EXPECT_EQ(OracleDisagrees(c.in, got), QString()) << c.name << " chunk " << chunk;
        }
    }
}

TEST(StatementCutter, LineEndsGiveTheSameStatements)
{
    const QString lf = "CREATE TABLE t(a);\n-- c\nCREATE TRIGGER tr AFTER INSERT ON t\nBEGIN\n  DELETE FROM t;\nEND;\n"
                       "\nSELECT a,\n  b\nFROM t;\n";
    QString crlf = lf, cr = lf;
    crlf.replace("\n", "\r\n");
    cr.replace("\n", "\r");
    const QStringList want = Cut(lf, 0);
    // The three are the table, the trigger with the comment before it, and the SELECT. The
    // assertion protects the access to want[1].
    ASSERT_EQ(want.size(), 3);
    EXPECT_EQ(want[1], "-- c" + CRLF + "CREATE TRIGGER tr AFTER INSERT ON t" + CRLF + "BEGIN" + CRLF + "  DELETE FROM t;" +
                           CRLF + "END;");
    for (const QString& in : {crlf, cr})
        for (const qsizetype chunk : {qsizetype(1), qsizetype(1024)}) EXPECT_EQ(Cut(in, chunk), want);
}

TEST(StatementCutter, RefusalStopsAndFinishStartsAfresh)
{
    QStringList seen;
    TStatementCutter cutter([&](const QString& s) {
        seen.append(s);
        // Accepts the first statement and refuses the second, counting by the size of seen.
        return seen.size() < 2;
    });
    EXPECT_TRUE(cutter.Feed(u"SELECT 1;"));
    // The refusal comes at SELECT 2, so SELECT 3 is never delivered although it is in the same
    // piece. Finish reports the refusal once more instead of handing over the rest.
    EXPECT_FALSE(cutter.Feed(u" SELECT 2; SELECT 3;"));
    EXPECT_FALSE(cutter.Finish());
    EXPECT_EQ(seen, QStringList({"SELECT 1;", "SELECT 2;"}));
    // The callback counts by this list, so it must be emptied or the next statement would be
    // refused as well.
    seen.clear();
    // Finish has reset the cutter, so it accepts text again after a refusal. The unclosed literal
    // is held back by Feed and delivered by the next Finish as it stands.
    EXPECT_TRUE(cutter.Feed(u"SELECT 'a"));
    EXPECT_TRUE(cutter.Finish());
    EXPECT_EQ(seen, QStringList({"SELECT 'a"}));
}
