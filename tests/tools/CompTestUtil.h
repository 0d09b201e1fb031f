#pragma once
// Fixtures of the table comparison: files made by the sqlite3 shell, the sqldiff check, and the fix
// of every marked value and missing row.
#include "KvdCompCore.h"
#include "SQLiteTestUtil.h"
#include "StdSQLite3Schema.h"

#include <QProcess>
#include <gtest/gtest.h>

// Runs Script in the sqlite3 shell on File; the shell's error text, empty on success.
inline QString Shell(const QString& File, const QString& Script)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), File});
    if (!p.waitForStarted()) return QStringLiteral("sqlite3 did not start");
    p.write(Script.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(120000);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    return p.exitCode() == 0 && err.isEmpty() ? QString() : err + QStringLiteral(" exit ") + QString::number(p.exitCode());
}

// A new file of that name made by the shell from Script.
inline QString ShellFile(const QString& Name, const QString& Script)
{
    const QString file = NewDBPath(Name);
    EXPECT_EQ(Shell(file, Script), QString()) << Script.toStdString();
    return file;
}

// The sqldiff check: both tables copied into left.db and right.db as table t, created with the left
// table's column definitions, rows in Order (with their rowids when WithRowid); sqldiff's output.
inline QString SqldiffCheck(const QString& File, const QString& T1, const QString& T2, const QString& Order,
                            bool WithRowid = false, const QString& RowidName = QStringLiteral("rowid"))
{
    TSQLite3Database db;
    if (!db.Open(File, 0, true, true, false)) return QStringLiteral("cannot open");
    QString create, cols;
    db.QuerySingleValue(create, "SELECT sql FROM sqlite_master WHERE type='table' AND name=" + QuoteSQLText(T1));
    TStringList names;
    db.QuerySingleColumn(names, "SELECT name FROM pragma_table_info(" + QuoteSQLText(T1) + ")", 0, false);
    for (int i = 0; i < names.Count(); ++i) cols += (i ? QStringLiteral(", ") : QString()) + QuoteIdent(names[i]);
    db.Close();
    const QString folder = File.section(u'/', 0, -2);
    const QString left = folder + QStringLiteral("/left.db"), right = folder + QStringLiteral("/right.db");
    QFile::remove(left);
    QFile::remove(right);
    const QString defs = create.mid(create.indexOf(u'('));
    const QString target = WithRowid ? RowidName + QStringLiteral(", ") + cols : cols;
    QString script = "ATTACH " + QuoteSQLText(left) + " AS l; ATTACH " + QuoteSQLText(right) + " AS r;\n";
    script += "CREATE TABLE l.t" + defs + ";\nCREATE TABLE r.t" + defs + ";\n";
    script += "INSERT INTO l.t(" + target + ") SELECT " + target + " FROM main." + QuoteIdent(T1) + " ORDER BY " + Order +
              ";\n";
    script += "INSERT INTO r.t(" + target + ") SELECT " + target + " FROM main." + QuoteIdent(T2) + " ORDER BY " + Order +
              ";\n";
    const QString err = Shell(File, script);
    if (!err.isEmpty()) return err;
    QProcess p;
    p.start(QStringLiteral("sqldiff"), {QStringLiteral("--table"), QStringLiteral("t"), left, right});
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

// The data row whose key column reads Key; -1 when none.
inline int DataRowOf(const TKvdCompCore& c, const QString& Key)
{
    for (int r = 1; r < c.sgDataComp.RowCount(); ++r)
        if (c.sgDataComp.Cells(0, r) == Key) return r;
    return -1;
}

// Requests the right-side fix of every marked value and the insert of every missing row; answers
// how many were requested.
inline int RequestEveryFix(TKvdCompCore& c)
{
    int n = 0;
    for (int r = 1; r < c.sgDataComp.RowCount(); ++r) {
        c.showRowDetail(r);
        if (c.FixInsertEnabled) {
            n += c.requestFix(3) ? 1 : 0;
            continue;
        }
        for (int d = 1; d < c.sgRowData.RowCount(); ++d) {
            c.selectDetailRow(d);
            if (c.FixRightEnabled) n += c.requestFix(1) ? 1 : 0;
        }
    }
    return n;
}
