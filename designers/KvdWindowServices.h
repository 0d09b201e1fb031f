#pragma once
// What the schema designers use of the application windows. The program installs the members at
// start; a member that is not installed yet does nothing.
#include <QList>
#include <QPixmap>
#include <QString>
#include <functional>

class QWidget;
class TSQLite3Database;
class TStringList;

struct TKvdWindowServices {
    // Opens a detached query result window (see ShowQueryPopOut below for when it is called).
    std::function<void(int Left, int Top, TSQLite3Database* DB, const QString& SQL, const TStringList* Rows,
                       bool ShowHints)>
        QueryPopOut;
    // Lets the shared SQL completion serve Editor (added once, made current on every activation).
    std::function<void(QWidget* Editor)> UseSQLCompletion;
    // Shows Editor's text through the database window's SQL highlighter; plain text until one exists.
    std::function<void(QWidget* Editor)> UseSQLHighlighter;
    // The ten bookmark glyphs (0 to 9) of the SQL editors' gutters.
    std::function<QList<QPixmap>()> BookMarkImages;
};

// The one set of services of this program.
TKvdWindowServices& KvdWindowServices();

// A detached query result window for SQL on DB: nothing when DB is nil, has an open transaction or
// SQL is blank; Rows (result CSV lines, the first the column names) may be nil or empty.
void ShowQueryPopOut(int Left, int Top, TSQLite3Database* DB, const QString& SQL, const TStringList* Rows,
                     bool ShowHints);

// The members above, called safely: nothing (or no images) while a member is not installed.
void UseSQLCompletion(QWidget* Editor);
void UseSQLHighlighter(QWidget* Editor);
QList<QPixmap> BookMarkImages();
