#pragma once
// The version texts the project window sets once at start: the script runner prints them in
// its run logs, the about box shows the library label.
#include <QString>

extern QString SQLiteLibVersion;
extern QString SQLiteReleaseID;
extern QString AppVersionStr;

// The about box's library label and its hint (the full source identifier).
extern QString AboutLibLabelText;
extern QString AboutLibLabelHint;

// The library label for a library version and source identifier.
QString SQLiteInfoLabelText(const QString& LibVersion, const QString& SourceID);
// The base name of the shared object that holds the SQLite library ("libsqlite3.so.0").
QString SQLiteLibFileName();
