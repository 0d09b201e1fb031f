#include "KvdVersionTexts.h"

QString SQLiteLibVersion;
QString SQLiteReleaseID;
QString AppVersionStr;
QString AboutLibLabelText;
QString AboutLibLabelHint;

QString SQLiteInfoLabelText(const QString& LibVersion, const QString& SourceID)
{
    return QStringLiteral("SQLite Info: \r  Release: ") + SourceID.left(10) + QStringLiteral("\r")
           + QStringLiteral("  Lib ver: ") + LibVersion + QStringLiteral("\r") + QStringLiteral("  Lib:   sqlite3.dll")
           + QStringLiteral("\r") + QStringLiteral("  sqlite3_analyzer.exe") + QStringLiteral("\r")
           + QStringLiteral("  sqlite3.exe");
}
