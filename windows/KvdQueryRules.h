#pragma once
// The database window's query rules: how a text is classified, which statements need the
// user's yes, the status line's colours, the row-limit clause and the quick-query texts.
#include <QString>
#include <functional>

// The question asked before a destructive run: header, text, countdown in seconds.
using TQueryAsk = std::function<bool(const QString& Header, const QString& Msg, int Seconds)>;

struct TQueryKind {
    bool IsRowQuery = false;
    bool IsSchemaChange = false;
    QString Message;   // what the question names ("Delete Data Rows", ...); empty: no question
};

// The classification of the window's rules, with the message of the first rule that matches.
TQueryKind QueryKindOf(const QString& SQL);

// The message of the statements that will run and delete rows or drop an object (DELETE, DROP,
// ALTER TABLE ... DROP COLUMN, REPLACE and OR REPLACE), judged by their leading keyword (after a
// WITH clause, by the main verb). FirstOnly judges the first
// statement alone (the row road runs only that one). Empty when none does.
QString DestructiveStatementMessage(const QString& SQL, bool FirstOnly);

// The message the question names: the rules' own, else the destructive statements'.
QString QueryConfirmMessage(const QString& SQL, const TQueryKind& Kind);

// What follows SQL's first statement, from the first later statement that is more than blanks
// and comments, one statement a line (line comments dropped); empty when there is none.
QString TailAfterFirstStatement(const QString& SQL);
// The first line of the text, trimmed.
QString FirstLineOf(const QString& Text);
// The refusal of a row query with more than one statement ("a row query runs one statement;
// not run: " + the first line of the rest); empty for one statement.
QString OneRowQueryRefusal(const QString& SQL);
// What a result cut at the screen cap says: "Showing the first N rows: ...".
QString ScreenCapNotice(qint64 Rows);
// The same in short, for a status line too narrow for it (the whole text then goes into its hint).
QString ScreenCapShortNotice(qint64 Rows);
QString QuerySuccessShortText(qint64 Rows);
// "Query Success.", with the cap's notice when the rows were cut.
QString QuerySuccessText(qint64 Rows, bool Cut);
// "SQL Query Opened.", with the cap's notice when the rows handed over were cut.
QString PopOutOpenedText(qint64 Rows, bool Cut);

// The message of a statement that writes: the destructive one when it has one, else "Write to
// the Database".
QString WritingStatementMessage(const QString& SQL);

// The question's text for a message.
QString QueryConfirmText(const QString& Message);

// Classifies SQL; with AskConfirm (and SkipHist False) asks through Ask before a destructive
// run. A refusal empties SQL, clears IsSchemaChange and answers False.
bool CheckQueryKind(QString& SQL, bool& IsRowQuery, bool& IsSchemaChange, bool AskConfirm, bool SkipHist,
                    const TQueryAsk& Ask);

// The run command's prefix for a sender's Tag: "", "EXPLAIN " or "EXPLAIN QUERY PLAN ".
QString QueryPrefixOf(int Tag);
// The prefix to use for Q: empty when Q already holds its words.
QString EffectivePrefix(const QString& Prefix, const QString& Q);

// The status line's colours ($BBGGRR): red on pink for an error, light green for a success,
// else the normal text colour on NormalBack.
struct TStatusColors {
    int Font = 0;
    int Back = 0;
};
constexpr int StatusNormalFont = 0x676734;
TStatusColors StatusColorsOf(const QString& Text, int NormalBack);

// " LIMIT n" for Kind 0 (QryLimit) or 1 (EdtLimit); empty for other kinds or a limit <= 0.
QString LimitClauseOf(int Kind, int QryLimit, int EdtLimit);

// The quick query of a table and the place of the "1" after WHERE (0-based) in it.
struct TQuickQuery {
    QString Head;    // "SELECT * FROM "
    QString Tail;    // " WHERE 1" + limit + ";"
    QString Text;
    int SelStart = 0;
};
TQuickQuery QuickQueryOf(const QString& TableName, const QString& SchemaName, const QString& Limit);
// The editor takes the quick query when forced, when it is blank, or when it holds an earlier one.
bool EditorTakesQuickQuery(const QString& EditorText, const TQuickQuery& Q, bool Force);

// The cached row count text: "Empty", "One" or the number with blanks between thousands.
QString RowCountText(qint64 N);
// A count is cached only when the whole table was read: below the limit and not cut by the cap.
bool RowCountIsWhole(qint64 N, int QryLimit, bool Cut);
// The current local date and time as a TDateTime.
double NowDateTime();
