// GoogleTest main for every test binary: a private HOME and XDG folders per run, so no
// test sees or changes the user's settings. The ui tests get a QApplication on the
// offscreen platform, the logic tests (LODESTAFF_TESTMAIN_CORE) a QCoreApplication.
#include "testmain.h"
#include "SysUtils.h"
#include <gtest/gtest.h>
#ifdef LODESTAFF_TESTMAIN_CORE
#include <QCoreApplication>
using TTestApplication = QCoreApplication;
#else
#include <QApplication>
using TTestApplication = QApplication;
#endif
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {
QString g_runFolder;
int g_folderCounter = 0;
}

QString TestRunFolder() { return g_runFolder; }

QString NewTestFolder(const QString& name)
{
    const QString p = g_runFolder + "/work/" + name + "_" + QString::number(++g_folderCounter);
    QDir().mkpath(p);
    return p;
}

QString ChinookCopy(const QString& folderName, const QString& fileName)
{
    const QString file = NewTestFolder(folderName) + "/" + fileName;
    if (!QFile::copy(LODESTAFF_TEST_DATA "/chinook/Chinook_Sqlite.sqlite", file)) return QString();
    QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return file;
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir run(QDir::tempPath() + "/lodestaff-test-XXXXXX");
    run.setAutoRemove(!qEnvironmentVariableIsSet("LODESTAFF_KEEP_TEST_HOME"));
    g_runFolder = run.path();
    const QString home = g_runFolder + "/home";
    for (const char* sub : {"", "/.config", "/.local/share", "/.cache"}) QDir().mkpath(home + sub);
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + "/.config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + "/.local/share").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home + "/.cache").toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    TTestApplication app(argc, argv);
    SetDateTimeLocaleHook(SystemDateTimeLocaleHook());
    const int rc = RUN_ALL_TESTS();
    // QDir cannot remove names that are not UTF-8; the file system's own walk takes every byte.
    if (run.autoRemove()) {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(run.path()).toStdString()), ec);
    }
    return rc;
}
