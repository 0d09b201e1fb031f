#pragma once
// The targets no write may reach, for the tests of every road that writes a named file: an
// open database in WAL mode (so its -wal exists) and the names that lead to it or cannot be
// written: the database, its -wal, a hard link, a symbolic link, a link loop, a FIFO, a folder.
// A road is given each name; afterwards the database must be byte for byte as it was.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <unistd.h>

#include "StdSQLite3.h"
#include "testmain.h"

struct THeldTargetCase {
    QString Name;     // what the case is, for the failure message
    QString Target;   // the name the road is given
};

class THeldDatabase {
public:
    explicit THeldDatabase(const QString& Folder)
        : Dir(NewTestFolder(Folder)), File(Dir + QStringLiteral("/held.db"))
    {
        EXPECT_TRUE(DB.Open(File, 0, false, false, false)) << DB.LastError().toStdString();
        for (const char* sql : {"PRAGMA journal_mode=WAL", "CREATE TABLE t(id INTEGER PRIMARY KEY, v)",
                                "INSERT INTO t(v) VALUES('one'),('two'),('three')"})
            EXPECT_EQ(sqlite3_exec(DB.Handle(), sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        Before = Bytes();
    }

    // The seven names, made in the folder on the first call.
    QList<THeldTargetCase> Cases() const
    {
        if (std::exchange(fMade, true)) return cases();
        const QByteArray d = QFile::encodeName(Dir);
        const QByteArray f = QFile::encodeName(File);
        EXPECT_EQ(::link(f.constData(), (d + "/hard.db").constData()), 0);
        EXPECT_EQ(::symlink(f.constData(), (d + "/sym.db").constData()), 0);
        EXPECT_EQ(::symlink((d + "/loop2.db").constData(), (d + "/loop1.db").constData()), 0);
        EXPECT_EQ(::symlink((d + "/loop1.db").constData(), (d + "/loop2.db").constData()), 0);
        EXPECT_EQ(::mkfifo((d + "/fifo.db").constData(), 0600), 0);
        QDir().mkpath(Dir + QStringLiteral("/folder.db"));
        return cases();
    }

private:
    mutable bool fMade = false;
    QList<THeldTargetCase> cases() const
    {
        return {{QStringLiteral("the database"), File},
                {QStringLiteral("its -wal"), File + QStringLiteral("-wal")},
                {QStringLiteral("a hard link to it"), Dir + QStringLiteral("/hard.db")},
                {QStringLiteral("a symbolic link to it"), Dir + QStringLiteral("/sym.db")},
                {QStringLiteral("a symbolic-link loop"), Dir + QStringLiteral("/loop1.db")},
                {QStringLiteral("a FIFO"), Dir + QStringLiteral("/fifo.db")},
                {QStringLiteral("a folder"), Dir + QStringLiteral("/folder.db")}};
    }

public:

    // The database file and its -wal as they are now.
    QByteArray Bytes() const
    {
        QByteArray b;
        for (const QString& n : {File, File + QStringLiteral("-wal")}) {
            QFile f(n);
            b += f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
            b += '|';
        }
        return b;
    }

    // Unchanged bytes and a whole database, with its rows.
    void ExpectUnchanged(const QString& Case) const
    {
        EXPECT_EQ(Bytes(), Before) << Case.toStdString();
        TSQLite3Database check;
        ASSERT_TRUE(check.Open(File, 0, true, true, false));
        QString v;
        check.QuerySingleValue(v, QStringLiteral("PRAGMA integrity_check"));
        EXPECT_EQ(v, "ok") << Case.toStdString();
        check.QuerySingleValue(v, QStringLiteral("SELECT group_concat(v) FROM t"));
        EXPECT_EQ(v, "one,two,three") << Case.toStdString();
    }

    // Runs Write in a loop for two seconds while a thread swaps, over Target, a symbolic link to
    // the database, a hard link to it and a plain file by turns; then the database is unchanged.
    void RaceOver(const QString& Target, const std::function<void()>& Write) const
    {
        const QByteArray t = QFile::encodeName(Target), f = QFile::encodeName(File);
        const QByteArray side = QFile::encodeName(Dir) + "/swap";
        std::atomic<bool> stop{false};
        std::thread swapper([&] {
            for (int k = 0; !stop; ++k) {
                ::unlink(side.constData());
                int made = 0;
                if (k % 3 == 0) made = ::symlink(f.constData(), side.constData());
                else if (k % 3 == 1) made = ::link(f.constData(), side.constData());
                else if (QFile p(QFile::decodeName(side)); !p.open(QIODevice::WriteOnly) || p.write("plain") != 5) made = -1;
                if (made == 0 && ::rename(side.constData(), t.constData()) != 0) continue;
            }
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        int runs = 0;
        while (std::chrono::steady_clock::now() < end || runs < 20) {
            Write();
            ++runs;
        }
        stop = true;
        swapper.join();
        ExpectUnchanged(QStringLiteral("after the race"));
    }

    QString Dir, File;
    TSQLite3Database DB;
    QByteArray Before;
};
