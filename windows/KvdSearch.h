#pragma once
// The project window's searches: database files by name, tables and schema objects by name
// inside known files. Progress goes out through ports; nothing here touches a control.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "StdSQLite3Header.h"

class TSQLite3Database;
class TStringList;

// The file mask for a search text: without "*" it is wrapped in "*", without "." it gets ".*".
QString SearchFileMask(const QString& Text);
// The LIKE pattern for a search text: wrapped in "%" unless it holds one.
QString SearchLikePattern(const QString& Text);
// Puts the trimmed Text into a search box's history: a line that begins with it (case-blind)
// moves to the top, else Text is inserted at the top. Answers the trimmed text.
QString SearchHistoryAdd(QStringList& History, const QString& Text);
// Sorts case-blind (ties in their order) and drops blank lines and identical names.
void SortSearchNames(QStringList& Names);

// Where the file search looks.
struct TSearchPlace {
    QString Folder;
    bool SubFolders = false;
};
// The folder box's folder (with SubFolders) when the list is empty or a folder is specified,
// else the folder of every entry of the file list, each without sub-folders.
QList<TSearchPlace> SearchPlaces(const QStringList& FileEntries, bool Specified, const QString& Folder,
                                 bool SubFolders);
// The schema searches' candidate files: the file list's entries when bit 0 of LookIn + 1 is set
// (always for the table search), the result lines when bit 1 is; file parts, sorted, no repeats.
// ResultNames: the own bytes of each result line's file where the list keeps them (empty: its
// text's); Names (when given) gets each candidate's. Two files whose names show alike stay two.
QStringList SearchCandidates(int LookIn, bool TableSearch, const QStringList& FileEntries,
                             const QStringList& ResultLines, const QList<QByteArray>& ResultNames = {},
                             QList<QByteArray>* Names = nullptr);

// The ports a search reports through and reads the file system with.
struct TSearchPorts {
    std::function<void()> ClearLines;                    // empties the result list
    std::function<void(const QString&)> AddLine;         // a progress line, shown at once
    std::function<void(const QString&, TSQLite3FileHeader&)> ReadHeader;   // default ReadDBFileHeader
    // A file's stored status when the project knows it; false when it does not.
    std::function<bool(const QString&, int&)> StoredStatus;
    std::function<bool()> Stopped;                       // true: stop at the next folder or file
    std::function<void(int Ms)> Pause;                   // waits with the list shown
};

// Why a listed result cannot be opened: a name that is not UTF-8 is listed with U+FFFD in it, so
// its text names another file or none. Name: the file's own bytes when the search kept them (the
// text's file part, what stands before " | " of a table search's line, must give them back);
// without them a text holding U+FFFD must name a file. Empty: it opens.
QString SearchResultOpenRefusal(const QString& Listed, const QByteArray& Name = QByteArray());

// The file search: collects, sorts and checks; answers the ready files, and in Names (when given)
// each one's own bytes.
QStringList SearchDBFiles(const QList<TSearchPlace>& Places, const QString& Mask, const TSearchPorts& Ports,
                          QList<QByteArray>* Names = nullptr);
// The table search (FieldSearch false) or the field search over the candidates on one
// connection; answers the lines file + " | " + table. Each candidate is read by its bytes in
// CandidateNames (empty: its text's); Names (when given) gets each line's file bytes.
QStringList SearchSchemas(TSQLite3Database& DB, const QStringList& Candidates, const QString& Pattern,
                          bool FieldSearch, const TSearchPorts& Ports, const QList<QByteArray>& CandidateNames = {},
                          QList<QByteArray>* Names = nullptr);

// "Add" of one result line: replaces the first entry of the same file, else appends.
void AddSearchResult(TStringList& FileEntries, const QString& Line);

// The help texts of the three search tabs (0 database, 1 table, 2 field).
QString SearchHelpText(int Tab);
