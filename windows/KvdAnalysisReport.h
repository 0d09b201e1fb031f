#pragma once
// The analyzer's report: its four sections, the dotted item rows, the definitions, the table
// space_used made from its SQL, and the space list read back from that table.
#include <QList>
#include <QString>
#include <QStringList>

#include "TStringList.h"

class TSQLite3Database;

// One row of a report section: label, value and relative part.
struct TAnalysisRow {
    QString Item, Value, Relative;
    bool operator==(const TAnalysisRow&) const = default;
};

// An item of the space list: one table or index of space_used.
struct TSpaceItem {
    QString Text;              // the result-CSV line
    QString Name;
    bool IsIndex = false;
    qint64 Payload = 0, LeafUnused = 0, GapCount = 0, LeafPages = 0, CompressedSize = 0;
    bool Valid = false;        // all seven fields read
};

namespace KvdAnalysisReport {
// Copies section 0 (report), 1 (definitions), 2 (gap) or 3 (SQL) of the report into List;
// true when the section was reached and holds more than one line.
bool GetAnalysisSection(const TStringList& Report, int Section, TStringList& List);
// The section list's entries: the headings of section 0.
QStringList AnalysisSections(const TStringList& Report);
// The rows of the block that starts at the first heading holding Title or Name upper-cased.
QList<TAnalysisRow> AnalysisSectionRows(const TStringList& Report, const QString& Title, const QString& Name);
// One dotted line as a row; false for a line without a value.
bool ParseAnalysisLine(const QString& Line, TAnalysisRow& Row);
// The explanation of an item from the definitions: term + ": " CR LF + its lines.
QString AnalysisItemHelp(const TStringList& Report, const QString& Item);
// A line of the SQL section with its comment cut off (outside quotes only) and a VALUES list
// of more than 15 fields rebuilt with each field quoted as SQL.
QString ImportLine(const QString& Line);
// Creates space_used from section 3 in one transaction; false with the error's text.
bool ImportAnalysisTable(TSQLite3Database& DB, const TStringList& Report, QString& Error);

// The space list: its query, its items and their scale (10 x the largest compressed_size).
QString SpaceUsedQuery();
bool LoadSpaceUsedStats(TSQLite3Database& DB, QList<TSpaceItem>& Items, qint64& Scale);
TSpaceItem ParseSpaceItem(const QString& Text);
// 22 pixels for an index, 30 for a table.
int SpaceItemHeight(const QString& Text);
// The section entry a space item jumps to: the first holding its name (up to the first ","), upper-cased.
int SpaceItemSection(const QString& Text, const QStringList& Sections);
}  // namespace KvdAnalysisReport
