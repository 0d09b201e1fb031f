/*
 * Checks for a newer release over HTTP. The server setting becomes a request address, UpdateGet
 * fetches it while a nested event loop keeps events running, and EvaluateUpdateReply turns the
 * reply into an error, latest or newer outcome. The reply is read as name=value lines, cut by
 * ReplyLines and searched by ReplyValue. The deadline is shared by all fetches, so
 * SetUpdateDeadline has to come before the fetch it is meant for.
 */
#include "KvdUpdate.h"

#include "StdToolsSettings.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

const QString UpdateProductID = QStringLiteral("KVLODC32");
const QString ReleaseDateText = QStringLiteral("August - 2018");

QString UpdateServerURL()
{
    QString s = ConfigGetStr(QStringLiteral("UpdateServerURL"), QString()).trimmed();
    // UpdateRequestURL appends a path that starts with a slash, so one left here would double it.
    if (s.endsWith(u'/')) s.chop(1);
    return s;
}

bool IsWebURL(const QString& Address)
{
    const QUrl u(Address.trimmed(), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !u.host().isEmpty();
}

QString UpdateRequestURL(const QString& Server)
{
    if (!IsWebURL(Server)) return QString();
    return Server + QStringLiteral("/checkupdate.php?id=") + UpdateProductID;
}

// Parts is zeroed first, so "2.5" gives 2, 5, 0, 0; after a false return it may hold some of the
// numbers. An empty part, as in "1..2", fails.
bool ParseVersion4(const QString& Text, std::array<quint32, 4>& Parts)
{
    Parts = {0, 0, 0, 0};
    const QStringList p = Text.trimmed().split(u'.');
    if (p.isEmpty() || p.size() > 4) return false;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QString& s = p[i];
        // Nine digits reach at most 999,999,999, which fits 32 bits, so toUInt can't overflow.
        if (s.isEmpty() || s.size() > 9) return false;
        for (QChar c : s)
            if (c < u'0' || c > u'9') return false;
        Parts[size_t(i)] = s.toUInt();
    }
    return true;
}

int CompareVersions(const QString& A, const QString& B, bool& Ok)
{
    std::array<quint32, 4> a, b;
    Ok = ParseVersion4(A, a) && ParseVersion4(B, b);
    // 0 also means equal, so callers must look at Ok first.
    if (!Ok) return 0;
    // Arrays compare part by part as numbers: 2.10 is above 2.9, because 10 is greater than 9.
    return a < b ? -1 : (b < a ? 1 : 0);
}

QStringList ReplyLines(const QByteArray& Body)
{
    QByteArray b = Body;
    if (b.startsWith("\xEF\xBB\xBF")) b.remove(0, 3);
    const QString t = QString::fromUtf8(b);
    QStringList lines;
    QString cur;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'\r' || c == u'\n') {
            lines << cur;
            cur.clear();
            // Takes CR LF as one break; without the skip, each such pair would add an empty line.
            if (c == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n') ++i;
        } else {
            cur += c;
        }
    }
    if (!cur.isEmpty()) lines << cur;
    return lines;
}

QString ReplyValue(const QStringList& Lines, const QString& Name)
{
    for (const QString& l : Lines) {
        // Splits at the first equals sign, so a value may hold more of them: "Download_url=x?id=5"
        // gives "x?id=5". The first line with the name wins.
        const qsizetype eq = l.indexOf(u'=');
        if (eq < 0) continue;
        if (l.left(eq).trimmed().compare(Name, Qt::CaseInsensitive) == 0) return l.mid(eq + 1).trimmed();
    }
    return QString();
}

namespace {
int deadlineMs = 30000;
constexpr qint64 kMaxBody = 1 << 20;
}  // namespace

void SetUpdateDeadline(int Ms)
{
    deadlineMs = Ms > 0 ? Ms : 30000;
}

int UpdateDeadline()
{
    return deadlineMs;
}

TUpdateReply UpdateGet(const QString& URL, const std::function<void(const QString&)>& Status,
                       const std::function<bool()>& Abandoned)
{
    TUpdateReply r;
    const auto status = [&](const QString& s) { if (Status) Status(s); };
    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(URL)};
    req.setRawHeader("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    // Each redirect waits until redirectAllowed is emitted, which lets the handler below look at
    // the target first.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    req.setMaximumRedirectsAllowed(10);
    status(QStringLiteral("Connecting to ") + QUrl(URL).host());
    QNetworkReply* reply = nam.get(req);
    // Holds the reason when this code ends the exchange itself. It later takes precedence over the
    // reply's own error, which after abort speaks only of a cancelled operation.
    QString refused;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&, reply](const QUrl& To) {
        const QUrl from = reply->url();
        const QString scheme = To.scheme().toLower();
        const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
        const bool downgrade = from.scheme().toLower() == QLatin1String("https") && scheme == QLatin1String("http");
        if (!web || downgrade || To.host().isEmpty()) {
            refused = QStringLiteral("Redirect refused: ") + To.toString();
            reply->abort();
            return;
        }
        status(QStringLiteral("Redirected to ") + To.toString());
        emit reply->redirectAllowed();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] { status(QStringLiteral("Connected.")); });
    // Taking the bytes as they arrive lets the size be checked while the reply still runs, rather
    // than after it has all been stored.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&, reply] {
        r.Body += reply->readAll();
        if (r.Body.size() > kMaxBody) {
            refused = QStringLiteral("Reply too large");
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // one deadline for the whole exchange, however slowly the server keeps sending
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&, reply] {
        if (refused.isEmpty())
            refused = QStringLiteral("No complete reply within ") + QString::number(deadlineMs / 1000.0) + QStringLiteral(" s");
        reply->abort();
    });
    // the asker gone (its box closed) ends the wait too
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, reply, [&, reply] {
        if (!Abandoned || !Abandoned()) return;
        if (refused.isEmpty()) refused = QStringLiteral("Check cancelled");
        reply->abort();
    });
    // A reply that has already finished won't emit finished again, and the loop would have nothing
    // left to end it.
    if (!reply->isFinished()) {
        deadline.start(deadlineMs);
        if (Abandoned) watch.start(20);
        loop.exec();
    }
    // Fetches bytes left after the last readyRead; an exchange ended by this code keeps only what
    // it had.
    if (refused.isEmpty()) r.Body += reply->readAll();
    r.HttpCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    if (r.HttpCode > 0) r.StatusText = QString::number(r.HttpCode) + u' ' + reason;
    if (!refused.isEmpty()) {
        r.NetworkError = refused;
        // Code 0 makes EvaluateUpdateReply report the refusal even when a 200 had already arrived.
        r.HttpCode = 0;
    } else if (reply->error() != QNetworkReply::NoError) {
        r.NetworkError = reply->errorString();
    } else if (r.HttpCode == 0) {
        r.NetworkError = QStringLiteral("No HTTP reply");
    }
    status(QStringLiteral("Disconnected."));
    delete reply;
    return r;
}

TUpdateOutcome UpdateNoServerOutcome()
{
    TUpdateOutcome o;
    o.ErrorText = QStringLiteral("Could not contact the Server: ");
    return o;
}

TUpdateOutcome EvaluateUpdateReply(const TUpdateReply& R, const QString& Running)
{
    TUpdateOutcome o;
    // Tested before NetworkError, because Qt also sets an error for such codes; a 404 thus shows
    // its status text.
    if (R.HttpCode >= 400) {
        o.ErrorText = QStringLiteral("Exception: ") + R.StatusText;
        return o;
    }
    if (R.HttpCode == 0 || !R.NetworkError.isEmpty()) {
        o.ErrorText = QStringLiteral("Exception: ") + R.NetworkError;
        return o;
    }
    if (R.Body.isEmpty()) {
        o.ErrorText = QStringLiteral("Could not contact the Server: ") + R.StatusText;
        return o;
    }
    QByteArray b = R.Body;
    if (b.startsWith("\xEF\xBB\xBF")) b.remove(0, 3);
    const QString body = QString::fromUtf8(b);
    const QStringList lines = ReplyLines(R.Body);
    if (lines.size() < 2 || body.contains(QLatin1String("Request Error"))) {
        o.ErrorText = QStringLiteral("Error or Empty Response: ") + body;
        return o;
    }
    // Filled before the fields are checked, so the raw reply is also there with an invalid
    // response.
    o.MemoLines << QStringLiteral("---") << R.StatusText << QStringLiteral("---") << lines;
    const QString page = ReplyValue(lines, QStringLiteral("Page_url"));
    o.Version = ReplyValue(lines, QStringLiteral("Version"));
    o.Release = ReplyValue(lines, QStringLiteral("Release"));
    std::array<quint32, 4> parts;
    if (!IsWebURL(page) || !ParseVersion4(o.Version, parts)) {
        o.ErrorText = QStringLiteral("Invalid Server Response: ") + body;
        return o;
    }
    const QString download = ReplyValue(lines, QStringLiteral("Download_url"));
    // The page address has passed IsWebURL above, so the fallback is a web address too.
    o.DownloadURL = IsWebURL(download) ? download : page;
    bool ok = false;
    const int c = CompareVersions(o.Version, Running, ok);
    // A Running text that does not parse leaves ok false and gives Latest. With 2.10 from the
    // server and 2.9.5 running, 2,10,0,0 is above 2,9,5,0, so the outcome is Newer.
    o.Kind = ok && c > 0 ? TUpdateOutcome::Newer : TUpdateOutcome::Latest;
    return o;
}

QString UpdateErrorNoticeText(const QString& Error)
{
    return Error + QStringLiteral("\rPlease try again later...");
}

QString UpdateLatestText(const QString& Running, const QString& Release)
{
    return QStringLiteral("You are running the latest version of this Software already\r(Version ") + Running
           + QStringLiteral(" released ") + Release + QStringLiteral(").");
}

QString UpdateNewerText(const QString& Version, const QString& Release)
{
    return QStringLiteral("A Newer version (") + Version + QStringLiteral(") was released in ") + Release
           + QStringLiteral(", Download now?");
}
