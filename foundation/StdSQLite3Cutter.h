#pragma once
// The statement scanner of StdSQLite3Split fed in pieces, for scripts read in chunks.
#include <QString>
#include <QStringView>
#include <functional>
#include <memory>

// The same scanner fed in pieces: each statement goes to OnStatement as soon as it ends, as its
// right-trimmed lines without the blank ones (literals and comments kept as they are) joined by
// CR LF. Comments stay with the statement they precede or stand in; the text after the last
// statement is the last one. OnStatement returning false stops the cut.
class TStatementCutter {
public:
    using TOnStatement = std::function<bool(const QString& Statement)>;
    explicit TStatementCutter(TOnStatement OnStatement);
    ~TStatementCutter();
    TStatementCutter(const TStatementCutter&) = delete;
    TStatementCutter& operator=(const TStatementCutter&) = delete;

    // The next piece of the text; false once OnStatement refused.
    bool Feed(QStringView Text);
    // The end of the text: the rest is the last statement. The cutter can then take a new text.
    bool Finish();

private:
    struct TImpl;
    std::unique_ptr<TImpl> fImpl;
};
