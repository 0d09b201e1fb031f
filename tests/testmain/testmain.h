#pragma once
#include <QString>
// The private folder that holds HOME and the XDG folders of this test run.
QString TestRunFolder();
// A fresh empty folder inside the run folder.
QString NewTestFolder(const QString& name);
