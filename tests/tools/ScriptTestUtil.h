#pragma once
// Shared by the script tests: files, a cache on a file of its own, the cut items.
#include "KvdScriptCache.h"
#include "StdSQLite3.h"
#include "TStringList.h"
#include "testmain.h"

#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

inline QString WriteScriptFile(const QString& Path, const QByteArray& Data)
{
    QFile f(Path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Data);
    f.close();
    return Path;
}

// How a rewrite keeps the file's old modification time.
enum class TKeepTime {
    Exact,        // put back to the nanosecond, as cp -p does
    SameSecond,   // a rewrite within the same second: only the fraction differs
};

// Rewrites Path with Data and gives it back its old modification time.
inline void RewriteKeepingTime(const QString& Path, const QByteArray& Data, TKeepTime Keep)
{
    const QByteArray name = QFile::encodeName(Path);
    struct stat st{};
    ASSERT_EQ(::stat(name.constData(), &st), 0);
    WriteScriptFile(Path, Data);
    timespec times[2] = {st.st_atim, st.st_mtim};
    if (Keep == TKeepTime::SameSecond) times[1].tv_nsec = (times[1].tv_nsec + 500000000) % 1000000000;
    ASSERT_EQ(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
    struct stat now{};
    ASSERT_EQ(::stat(name.constData(), &now), 0);
    ASSERT_EQ(now.st_mtim.tv_sec, st.st_mtim.tv_sec);
    ASSERT_EQ(now.st_size, st.st_size) << "the rewrite is meant to keep the size";
}

inline QByteArray ReadAll(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A cache connection on a file of Folder, with the script File opened on it.
struct TScriptCacheFixture {
    TSQLite3Database dbs;
    TKvdScriptCache cache{dbs};
    QString folder;
    explicit TScriptCacheFixture(const QString& Name) : folder(NewTestFolder(Name))
    {
        EXPECT_TRUE(cache.openCache(folder + "/cache.sqlitedb")) << cache.LastError().toStdString();
    }
    int open(const QString& File, bool* Reused = nullptr)
    {
        bool reused = false;
        cache.setScript(File);
        const int n = cache.openScript(reused);
        if (Reused) *Reused = reused;
        return n;
    }
    // Rows of the item table in sort order: ID, Srt, Status, LogMode, SQLEdit.
    QList<QStringList> rows()
    {
        QList<QStringList> out;
        auto st = dbs.Prepare(QString("SELECT ID, Srt, Status, LogMode, SQLEdit FROM \"%1\" ORDER BY Srt").arg(cache.itemTable()));
        if (!st) return out;
        while (st->Step() == 100) {
            QStringList r;
            for (int c = 0; c < 5; ++c) r << st->ColumnText(c);
            out << r;
        }
        return out;
    }
    QStringList texts()
    {
        QStringList t;
        for (const QStringList& r : rows()) t << r[4];
        return t;
    }
};
