#pragma once
// Triggers: the record, the CREATE TRIGGER writer and reader, renames.
#include <QString>
#include <QList>

struct TTriggerLayout {
    bool isTemp = false;
    quint8 trigExecTiming = 0; // 0 none, 1 BEFORE, 2 AFTER, 3 INSTEAD OF
    quint8 trigEvent = 0;      // 0 none, 1 DELETE, 2 INSERT, 3 UPDATE, 4 UPDATE OF
    QString trigName;
    QString trigTable;
    QString trigFields;
    QString trigWhen;
    QString trigExecCode;
    QString Comment;
    QString StoredSQL; // the CREATE text as the database holds it ('' for one the designer made)
};
using TTriggerList = QList<TTriggerLayout>;

// The items of the timing and event lists; the SQL words are these upper-cased.
extern const char* const TriggerTimingItems[4];
extern const char* const TriggerEventItems[5];
extern const char* const TriggerTimingWords[4];
extern const char* const TriggerEventWords[5];

namespace KvdTrigLayout {
bool parseTrigger(const QString& sTriggerCreate, TTriggerLayout& t);
// parseTrigger that also gives the schema named before the trigger's table (empty when none).
bool parseTriggerOn(const QString& sTriggerCreate, TTriggerLayout& t, QString& tableSchema);
// False, with the reason in sReason, where a name of the code cannot be told to stand for the
// renamed column or table; t is then unchanged.
bool reassignTrigger(TTriggerLayout& t, const QString& newTableName, const QString& colNameConversions,
                     QString* sReason = nullptr);
// Throws std::out_of_range for a timing code above 3 or an event code above 4.
QString sqlFrom(TTriggerLayout& t);
// sqlFrom with the table named in tableSchema (a TEMP trigger on a table of another schema).
QString sqlFromOn(TTriggerLayout& t, const QString& tableSchema);
} // namespace KvdTrigLayout
