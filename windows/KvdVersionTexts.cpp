/*
 * Composes the SQLite label text and finds the library's file name at run time; the global texts
 * start empty.
 */
#include "KvdVersionTexts.h"

#include <QFileInfo>
#include <dlfcn.h>
#include <sqlite3.h>

QString SQLiteLibVersion;
QString SQLiteReleaseID;
QString AppVersionStr;
QString AboutLibLabelText;
QString AboutLibLabelHint;

QString SQLiteInfoLabelText(const QString& LibVersion, const QString& SourceID)
{
    // A source identifier starts with its date, so ten characters keep just the YYYY-MM-DD part.
    return QStringLiteral("SQLite Info: \r  Release: ") + SourceID.left(10) + QStringLiteral("\r")
           + QStringLiteral("  Lib ver: ") + LibVersion + QStringLiteral("\r") + QStringLiteral("  Lib:   ") + SQLiteLibFileName()
           + QStringLiteral("\r") + QStringLiteral("  sqlite3_analyzer") + QStringLiteral("\r")
           + QStringLiteral("  sqlite3");
}

QString SQLiteLibFileName()
{
    Dl_info info{};
    // dladdr names the object that holds the function; a statically linked SQLite would give the
    // program's own name, which the prefix test turns down.
    if (dladdr(reinterpret_cast<void*>(&sqlite3_libversion), &info) != 0 && info.dli_fname && *info.dli_fname) {
        const QString name = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
        if (name.startsWith(QLatin1String("libsqlite3"))) return name;
    }
    return QStringLiteral("libsqlite3.so.0");
}
