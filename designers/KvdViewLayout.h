#pragma once
// Views: the record, the CREATE VIEW reader, the reader of the result columns and the writer.
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class TSQLite3Database;
class TStringList;
struct sqlite3;

struct TViewLayout {
    bool isTemp = false;
    QString vName;
    QString vSchema;
    QString vSelect; // lines, each followed by CR LF
    QString Comment;
    QString vError;
    QStringList vCols;
    QStringList vTypes;
    QStringList vRefs;
    QStringList vColList; // the names of CREATE VIEW v(a, b): kept and written back
    QString vStored;      // the statement as stored, when read from a database
};

namespace KvdViewLayout {
class TViewClassBudget;
bool readView(const QString& sStmnt, TViewLayout& k);
bool readView(TSQLite3Database* DB, const QString& sViewName, const QString& sDBSchema, TViewLayout& k);
bool readViewFields(TSQLite3Database* DB, TViewLayout& k, TViewClassBudget* Budget = nullptr);
QString sqlFrom(TViewLayout& k);
// The statement that replaces an edited view read from a database: the stored text where the
// edit left its parts (head, comment, SELECT) alone, sqlFrom's text for the parts edited.
QString sqlKeeping(TViewLayout& k);

// The creation test: DROP of the view in the schema the CREATE goes to, then the CREATE, inside a
// guarded transaction that is always rolled back. err receives the outcome text.
bool testViewSQL(TSQLite3Database* DB, TViewLayout& k, QString& err);
// The SELECT text as the SELECT test runs it: with a LIMIT of 50 (bShowPopOut) or 1 unless it
// has one of its own.
QString selectWithLimit(const QString& sSelect, bool bShowPopOut);
// The SELECT test; on success with bShowPopOut, onRows gets the text as run and the CSV lines.
bool testViewSelect(TSQLite3Database* DB, TViewLayout& k, QString& err, bool bShowPopOut,
                    const std::function<void(const QString& SQL, const TStringList& Rows)>& onRows);

constexpr int ClassBudgetSteps = 100000;
constexpr qint64 ClassBudgetMs = 1000;

// The time that the class reads of several views (one schema refresh) take in all: each view
// steps for its first row while time is left, and for ClassBudgetSteps VM steps in any case.
// Clock answers milliseconds on a steady clock; empty, the process's own.
class TViewClassBudget {
public:
    using TClock = std::function<qint64()>;
    explicit TViewClassBudget(qint64 TotalMs = ClassBudgetMs, TClock Clock = {});
    qint64 Now() const;
    // The time not yet taken by the views read.
    qint64 LeftMs() const { return FTotal - FUsed; }
    void Take(qint64 Ms) { FUsed += Ms; }

private:
    qint64 FTotal;
    qint64 FUsed = 0;
    TClock FClock;
};

// The database operations on a plain connection handle.
bool readViewOn(sqlite3* db, const QString& sViewName, const QString& sDBSchema, TViewLayout& k);
// The view's column names come from the prepared statement; the classes of its first row are
// stepped for within Budget (nullptr: ClassBudgetSteps VM steps alone). When the budget runs out
// each column takes its declared type, or none. Owner, when given, owns db: its progress handler
// is restored afterwards (else db is left without one).
bool readViewFieldsOn(sqlite3* db, TViewLayout& k, TSQLite3Database* Owner = nullptr,
                      TViewClassBudget* Budget = nullptr);
} // namespace KvdViewLayout
