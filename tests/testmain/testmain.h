#pragma once
#include <QString>
// The private folder that holds HOME and the XDG folders of this test run.
QString TestRunFolder();
// A fresh empty folder inside the run folder.
QString NewTestFolder(const QString& name);
// A writable copy of the Chinook sample database in a new folder of that name; empty on failure.
QString ChinookCopy(const QString& folderName, const QString& fileName = QStringLiteral("Chinook_Sqlite.sqlite"));
