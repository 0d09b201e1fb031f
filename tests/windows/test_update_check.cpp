// The update check's logic: versions, reply lines, outcomes, and the GET against a local server.
#include "KvdUpdate.h"
#include "ScriptedHttpServer.h"
#include "StdToolsFiles.h"
#include "StdToolsSettings.h"

#include <gtest/gtest.h>

namespace {
// UpdateRequestURL must add exactly this text, query included, to a server's base. The tests also
// register the scripted server's answers under it, so the request and the script have to agree.
const QByteArray kPath = "/checkupdate.php?id=KVLODC32";

QString bumped(const QString& V)
{
    QStringList p = V.split(u'.');
    p.last() = QString::number(p.last().toInt() + 1);
    return p.join(u'.');
}

// One whole check in three steps: the URL from the server's base, the GET, then the verdict
// against the running program's version. Answers must be scripted on S before the call, since the
// reply is needed before it returns. With a null Status the progress texts are dropped.
TUpdateOutcome checkAgainst(TScriptedHttpServer& S, QStringList* Status = nullptr)
{
    const QString url = UpdateRequestURL(S.Base());
    EXPECT_EQ(url, S.Base() + QString::fromLatin1(kPath));
    const TUpdateReply r = UpdateGet(url, [&](const QString& t) { if (Status) *Status << t; });
    return EvaluateUpdateReply(r, GetAppVersionStr());
}
}  // namespace

TEST(UpdateCheck, VersionComparison)
{
    struct Case { const char* a; const char* b; int want; };
    const Case cases[] = {{"1.10.0.0", "1.9.0.0", 1}, {"1.2.3", "1.2.3.0", 0}, {" 1.2.3.4 ", "1.2.3.4", 0},
                          {"1.2.3.4", "1.2.3.5", -1}, {"2", "1.99.99.99", 1}};
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(CompareVersions(c.a, c.b, ok), c.want) << c.a << " vs " << c.b;
        EXPECT_TRUE(ok);
    }
    // Refused in turn: a fifth part, no text, a letter, an empty part in the middle or at the end,
    // a sign, and a blank inside.
    for (const char* bad : {"1.2.3.4.5", "", "v1", "1..2", "1.2.", "1.-2", "1.2 3"}) {
        std::array<quint32, 4> p;
        EXPECT_FALSE(ParseVersion4(bad, p)) << bad;
    }
}

TEST(UpdateCheck, ReplyLinesAndValues)
{
    // CRLF counts as one line end, and a lone CR or LF as one each, so "\n\n" leaves an empty line
    // in the list. The byte order mark must go, or the first name would not match "Version".
    EXPECT_EQ(ReplyLines("\xEF\xBB\xBFVersion=1\r\nRelease=May\rPage_url=x\n\nlast"),
              QStringList({"Version=1", "Release=May", "Page_url=x", "", "last"}));
    // Names match in either case, with blanks around name and value cut off. An absent name gives
    // an empty value, and a line without "=" does no harm.
    const QStringList l = {"Version = 1.2 ", "page_URL = https://x/ ", "noequals"};
    EXPECT_EQ(ReplyValue(l, "Page_url"), "https://x/");
    EXPECT_EQ(ReplyValue(l, "version"), "1.2");
    EXPECT_EQ(ReplyValue(l, "Release"), "");
    EXPECT_EQ(UpdateRequestURL(""), "");
    EXPECT_EQ(UpdateRequestURL("ftp://127.0.0.1"), "");
    EXPECT_EQ(UpdateRequestURL("https://u.example"), "https://u.example/checkupdate.php?id=KVLODC32");
    ConfigSetStr("UpdateServerURL", "https://u.example/");
    // The trailing slash is cut, because the path added later begins with one.
    EXPECT_EQ(UpdateServerURL(), "https://u.example");
    ConfigSetStr("UpdateServerURL", "");
}

TEST(UpdateCheck, OutcomesOfReplies)
{
    const QString v = GetAppVersionStr();
    const QString vp = bumped(v);
    struct Case { QByteArray body; TUpdateOutcome::TKind kind; QString error; };
    const QByteArray page = "Page_url=https://example.org/p\r\n";
    // The order of the checks shows here. An empty body comes first, even with status 200; then a
    // single line or "Request Error", which wins over the missing Page_url; then missing or
    // unusable fields. An older version on the server (0.1) gives Latest, not an error.
    const Case cases[] = {
        {"", TUpdateOutcome::Error, "Could not contact the Server: 200 OK"},
        {"Version=" + v.toUtf8(), TUpdateOutcome::Error, "Error or Empty Response: Version=" + v},
        {"Version=1\r\nRequest Error", TUpdateOutcome::Error, "Error or Empty Response: Version=1\r\nRequest Error"},
        {"Version=" + v.toUtf8() + "\r\nRelease=May 2030", TUpdateOutcome::Error,
         "Invalid Server Response: Version=" + v + "\r\nRelease=May 2030"},
        {"a line\r\nanother", TUpdateOutcome::Error, "Invalid Server Response: a line\r\nanother"},
        {"Version=1.x\r\n" + page, TUpdateOutcome::Error, "Invalid Server Response: Version=1.x\r\n" + page},
        {"Version=9.0\r\nPage_url=javascript:alert(1)", TUpdateOutcome::Error,
         "Invalid Server Response: Version=9.0\r\nPage_url=javascript:alert(1)"},
        {"Version=" + v.toUtf8() + "\r\nRelease=May 2030\r\n" + page, TUpdateOutcome::Latest, ""},
        {"Version=0.1\r\nRelease=May 2030\r\n" + page, TUpdateOutcome::Latest, ""},
        {"Version=" + vp.toUtf8() + "\r\nRelease=May 2030\r\n" + page, TUpdateOutcome::Newer, ""},
    };
    for (const Case& c : cases) {
        TUpdateReply r;
        r.HttpCode = 200;
        r.StatusText = "200 OK";
        r.Body = c.body;
        const TUpdateOutcome o = EvaluateUpdateReply(r, v);
        EXPECT_EQ(o.Kind, c.kind) << c.body.constData();
        EXPECT_EQ(o.ErrorText, c.error) << c.body.constData();
    }
    TUpdateReply r;
    r.HttpCode = 200;
    r.StatusText = "200 OK";
    // A download address with the file scheme is passed over and the page's address takes its
    // place; the https one put in below is used as it is.
    r.Body = "Version=" + vp.toUtf8() + "\r\nRelease=May 2030\r\nDownload_url=file:///x.sh\r\n" + page;
    TUpdateOutcome o = EvaluateUpdateReply(r, v);
    EXPECT_EQ(o.DownloadURL, "https://example.org/p");
    // The memo opens with the status between two rules, followed by the reply's own lines.
    EXPECT_EQ(o.MemoLines.mid(0, 4), QStringList({"---", "200 OK", "---", "Version=" + vp}));
    r.Body.replace("file:///x.sh", "https://example.org/d.tgz");
    EXPECT_EQ(EvaluateUpdateReply(r, v).DownloadURL, "https://example.org/d.tgz");
    EXPECT_EQ(UpdateLatestText(v, "May 2030"),
              "You are running the latest version of this Software already\r(Version " + v + " released May 2030).");
    EXPECT_EQ(UpdateNewerText(vp, "May 2030"), "A Newer version (" + vp + ") was released in May 2030, Download now?");
}

TEST(UpdateCheck, GetAgainstALocalServer)
{
    const QString v = GetAppVersionStr();
    const QByteArray good = "Version=" + bumped(v).toUtf8() + "\r\nRelease=May 2030\r\nPage_url=https://example.org/p\r\n"
                            "Download_url=https://example.org/d\r\n";
    {
        TScriptedHttpServer s;
        // The redirect's target is relative, so it has to be resolved against the server's base;
        // two recorded requests show that it was followed.
        s.Answer(kPath, TScriptedHttpServer::Status("302 Found", "Location: /v2\r\n"));
        s.Answer("/v2", TScriptedHttpServer::Ok(good));
        QStringList status;
        const TUpdateOutcome o = checkAgainst(s, &status);
        EXPECT_EQ(o.Kind, TUpdateOutcome::Newer) << o.ErrorText;
        EXPECT_EQ(o.DownloadURL, "https://example.org/d");
        ASSERT_EQ(s.Seen.size(), 2);
        EXPECT_EQ(s.Seen[0].Path, kPath);
        EXPECT_EQ(s.Seen[0].Headers.value("accept"), "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
        EXPECT_FALSE(status.isEmpty());
    }
    // With prefix set only the start of the error is compared, as the rest of the text is not
    // fixed here.
    struct Case { QByteArray raw; QString error; bool prefix; };
    // An error status and a broken or refused transfer end as "Exception: ", while an empty 200
    // reply passes the GET and is turned down by the evaluation. A redirect to a local file is an
    // error too.
    const Case cases[] = {
        {TScriptedHttpServer::Status("500 Internal Server Error"), "Exception: 500 Internal Server Error", false},
        {TScriptedHttpServer::Ok(""), "Could not contact the Server: 200 OK", false},
        {"HELLO\r\n", "Exception: ", true},
        {"", "Exception: ", true},
        {TScriptedHttpServer::Status("302 Found", "Location: file:///x.sh\r\n"), "Exception: ", true},
    };
    for (const Case& c : cases) {
        TScriptedHttpServer s;
        s.Answer(kPath, c.raw);
        const TUpdateOutcome o = checkAgainst(s);
        EXPECT_EQ(o.Kind, TUpdateOutcome::Error) << c.raw.constData();
        if (c.prefix) EXPECT_TRUE(o.ErrorText.startsWith(c.error)) << o.ErrorText.toStdString();
        else EXPECT_EQ(o.ErrorText, c.error);
    }
    // nobody listening
    quint16 port;
    {
        TScriptedHttpServer s;
        // A port that a server has just given up is very likely unused, which a fixed number could
        // not promise.
        port = s.Port();
    }
    const TUpdateReply r = UpdateGet("http://127.0.0.1:" + QString::number(port) + QString::fromLatin1(kPath), {});
    EXPECT_TRUE(EvaluateUpdateReply(r, v).ErrorText.startsWith("Exception: "));
}

TEST(UpdateCheck, ASlowServerMeetsOneDeadline)
{
    // a byte every 20 ms, far below any idle limit, of a body that would take minutes
    TScriptedHttpServer s;
    s.Trickle(kPath, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n\r\nVersion=", 20);
    const QString url = UpdateRequestURL(s.Base());
    SetUpdateDeadline(400);
    EXPECT_EQ(UpdateDeadline(), 400);
    TUpdateReply r = UpdateGet(url, {});
    // Bytes keep arriving, yet they do not extend the deadline: it covers the whole reply. 400 ms
    // reads as 0.4 s in the text.
    EXPECT_EQ(EvaluateUpdateReply(r, GetAppVersionStr()).ErrorText, "Exception: No complete reply within 0.4 s");
    // "Version=" alone is 8 bytes, so a longer body holds trickled bytes as well.
    EXPECT_GT(r.Body.size(), 8) << "the trickle was read meanwhile";

    // an asker that goes away ends the wait before the deadline
    SetUpdateDeadline(60000);
    int asks = 0;
    // The third question is answered with yes, and the count staying at 3 shows that nothing is
    // asked after that. The 60 s deadline is too far off to end the wait first.
    r = UpdateGet(url, {}, [&] { return ++asks == 3; });
    EXPECT_EQ(EvaluateUpdateReply(r, GetAppVersionStr()).ErrorText, "Exception: Check cancelled");
    EXPECT_EQ(asks, 3);
    // Zero brings back the default of 30 s, so the limits set here do not reach later tests.
    SetUpdateDeadline(0);
    EXPECT_EQ(UpdateDeadline(), 30000);
}
