// The script editor's reads: only a regular file is opened and read, whatever is at the name,
// and the readers built on it pass the rest over.
#include "KvdScriptCache.h"
#include "KvdScriptLog.h"
#include "KvdScriptParams.h"
#include "KvdScriptRead.h"
#include "ScriptTestUtil.h"
#include "TStringList.h"
#include "testmain.h"

#include <QDir>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(ScriptRead, OnlyARegularFileIsOpenedAndRead)
{
    const QString folder = NewTestFolder("script-read");
    const QByteArray text = "SELECT 1;\n";
    const QString file = WriteScriptFile(folder + "/s.sql", text);
    const QString fifo = folder + "/fifo.sql";
    // Opening a FIFO for reading normally waits until a writer comes. None ever does here, so a
    // reader that opened it in the plain way would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString toFifo = folder + "/to-fifo.sql";
    // The target is relative and is looked up in the link's own folder, so the link leads to the
    // FIFO made above.
    ASSERT_EQ(::symlink("fifo.sql", QFile::encodeName(toFifo).constData()), 0);
    const QString dangling = folder + "/dangling.sql";
    ASSERT_EQ(::symlink("nowhere.sql", QFile::encodeName(dangling).constData()), 0);
    QDir(folder).mkdir("sub.sql");

    struct Case { const char* name; QString path; TScriptFileRead::TState state; };
    const Case cases[] = {
        {"regular file", file, TScriptFileRead::Open},
        {"missing", folder + "/none.sql", TScriptFileRead::Missing},
        {"dangling link", dangling, TScriptFileRead::Missing},
        {"FIFO", fifo, TScriptFileRead::NotRegular},
        {"link to a FIFO", toFifo, TScriptFileRead::NotRegular},
        {"folder", folder + "/sub.sql", TScriptFileRead::NotRegular},
        {"character device", "/dev/null", TScriptFileRead::NotRegular},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 before = ScriptReadWatch().BytesRead;
        TScriptFileRead in(c.path);
        EXPECT_EQ(in.state(), c.state);
        // Whatever exists has a stamp, even when it is refused; only the two missing cases have
        // none.
        EXPECT_EQ(in.stamp().known(), c.state == TScriptFileRead::Open || c.state == TScriptFileRead::NotRegular);
        QByteArray bytes;
        EXPECT_EQ(in.readAll(bytes), c.state == TScriptFileRead::Open);
        EXPECT_EQ(bytes, c.state == TScriptFileRead::Open ? text : QByteArray());
        // The counter runs on across reads, so the difference is taken: 10 bytes for the regular
        // file and 0 for the others.
        EXPECT_EQ(ScriptReadWatch().BytesRead - before, bytes.size());
    }

    // the readers of the editor on the FIFO: nothing read, nothing waited for
    EXPECT_EQ(KvdScriptCache::FileHash(fifo), QByteArray());
    EXPECT_FALSE(KvdScriptCache::HasBytesOf(fifo, KvdScriptCache::FileSpec(file)));
    TStringList params;
    // A leftover entry, to show that the refused FIFO also empties the list.
    params.Add("Left=over");
    EXPECT_EQ(KvdScriptParams::LoadParamFile(fifo, params), KvdScriptParams::TParamFileLoad::NotRegular);
    EXPECT_EQ(params.Count(), 0);
    // A missing parameter file is no error: it loads as Read, unlike the FIFO, which is reported
    // as NotRegular.
    EXPECT_EQ(KvdScriptParams::LoadParamFile(folder + "/none.param.txt", params), KvdScriptParams::TParamFileLoad::Read);
    QString tail;
    EXPECT_FALSE(KvdScriptLog::LoadOutputTail(fifo, tail));
    TScriptCacheFixture fx("script-read-cache");
    EXPECT_EQ(fx.open(fifo), -1);
    // The message names the absolute path, so the expected text is built from the same form.
    EXPECT_EQ(fx.cache.LastError(), KvdScriptCache::NotRegularText(QFileInfo(fifo).absoluteFilePath()));
    // no reader holds it
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    // Opening a FIFO for writing without waiting fails with ENXIO while nobody has it open for
    // reading. A descriptor left open by one of the readers above would let this open succeed.
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(errno, ENXIO);
}
