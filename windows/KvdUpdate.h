#pragma once
// The about box's update check apart from its window: the request, the reply's lines and
// pairs, the version comparison and the outcome texts. Nothing the server sends is run.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

// The product identifier sent with the check and the release date shown in the box.
extern const QString UpdateProductID;
extern const QString ReleaseDateText;

// The setting UpdateServerURL with a trailing "/" dropped ("" by default).
QString UpdateServerURL();
// The check's address for a server, or "" when the server is not an http or https address.
QString UpdateRequestURL(const QString& Server);
// An http or https address with a host.
bool IsWebURL(const QString& Address);

// One to four dot-separated decimal numbers (blanks around allowed), missing parts 0.
bool ParseVersion4(const QString& Text, std::array<quint32, 4>& Parts);
// -1, 0 or 1; False in Ok when either text is not a version.
int CompareVersions(const QString& A, const QString& B, bool& Ok);

// The body as UTF-8 lines: a byte-order mark skipped, CR LF, LF and CR end lines.
QStringList ReplyLines(const QByteArray& Body);
// The value of Name (case-blind) among name=value lines, trimmed; "" when absent.
QString ReplyValue(const QStringList& Lines, const QString& Name);

// What the GET brought back.
struct TUpdateReply {
    int HttpCode = 0;         // 0: no HTTP answer
    QString StatusText;       // "200 OK"
    QByteArray Body;
    QString NetworkError;     // the client's error text; "" when none
};
// The GET's one overall deadline in milliseconds: 30,000 unless set (0 or less sets it back).
void SetUpdateDeadline(int Ms);
int UpdateDeadline();
// The GET with Accept as a browser sends it, the overall deadline, redirects only to http/https
// and never from https to http, a body of at most 1 MiB. Status gets the client's progress texts.
// The wait lets all events run; Abandoned, asked every 20 ms, ends it when it answers true.
TUpdateReply UpdateGet(const QString& URL, const std::function<void(const QString&)>& Status,
                       const std::function<bool()>& Abandoned = {});

// The check's outcome.
struct TUpdateOutcome {
    enum TKind { Error, Latest, Newer } Kind = Error;
    QString ErrorText;        // the first line of the error notice
    QString Version;          // the server's
    QString Release;
    QString DownloadURL;      // http/https, else the page address
    QStringList MemoLines;    // "---", status, "---" and the reply's lines, when it has two or more
};
TUpdateOutcome EvaluateUpdateReply(const TUpdateReply& Reply, const QString& Running);
// The check without a reachable server address.
TUpdateOutcome UpdateNoServerOutcome();

// The notice and question texts.
QString UpdateErrorNoticeText(const QString& Error);
QString UpdateLatestText(const QString& Running, const QString& Release);
QString UpdateNewerText(const QString& Version, const QString& Release);
