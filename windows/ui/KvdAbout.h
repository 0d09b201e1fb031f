#pragma once
// Links into the SQLite documentation site.
#include <QString>

// Opens the documentation page of an index row ("STATEMENT,page") in the browser.
void OpenSQLDocPage(const QString& Row);
// Opens the site's search for Text in the browser.
void OpenDocSearch(const QString& Text);
