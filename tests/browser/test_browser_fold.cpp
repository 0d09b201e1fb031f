// The HTML documentation of Chinook in a real browser: chromium, headless, runs fold.html, which
// drives the exported page and writes one line per check. Exit 77 when chromium is missing.
#include "KvdDBDocLayout.h"
#include "KvdSQLWords.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// A file that cannot be read looks the same as an empty one, so a caller that cares must test for
// empty.
QByteArray readAll(const QString& P)
{
    QFile f(P);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns false so that a caller can print the reason and clear its result in one step, as in ok =
// fail(...).
bool fail(const QString& Why)
{
    std::printf("FAIL: %s\n", Why.toUtf8().constData());
    return false;
}

QByteArray runChromium(const QString& Exe, const QString& Profile, const QStringList& Extra, const QString& Url)
{
    QProcess p;
    QStringList args = {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                        QStringLiteral("--allow-file-access-from-files"), QStringLiteral("--window-size=1280,1000"),
                        QStringLiteral("--virtual-time-budget=20000"), QStringLiteral("--user-data-dir=") + Profile};
    // The address goes last, after the options of the single run.
    args << Extra << Url;
    p.start(Exe, args);
    // The limit is 180000 ms, three minutes. After a kill the second wait lets the process end
    // before its object is destroyed; whatever was printed until then is still returned.
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
    }
    return p.readAllStandardOutput();
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    // Set before the browser starts, since a child process inherits the environment. Its settings
    // then land in the temporary folder, which is removed when main ends.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (exe.isEmpty()) {
        std::printf("chromium not found: install Debian's chromium (scripts/test does) to run the browser check\n");
        return 77;
    }
    const QString out = QStringLiteral(LODESTAFF_BROWSER_OUT);
    // QFile::copy does not overwrite, so leftovers would stay in use, and an old fold.png would
    // satisfy the screenshot test below.
    QDir(out).removeRecursively();
    QDir().mkpath(out + "/doc");
    QFile::copy(QStringLiteral(LODESTAFF_BROWSER_SRC "/fold.html"), out + "/fold.html");
    const QString db = out + "/Chinook_Sqlite.sqlite";
    QFile::copy(QStringLiteral(LODESTAFF_TEST_DATA "/chinook/Chinook_Sqlite.sqlite"), db);
    QString err;
    // Without these two files there is nothing to load, so the run ends here. Later failures only
    // clear ok, so one run reports them all.
    if (!KvdDBDocLayout::SaveDocFile(out + "/doc/page.html", KvdDBDocLayout::DBDocBytes(db, 4), err) ||
        !WriteJQueryFile(out + "/doc/jquery.js")) {
        fail(QStringLiteral("the page or jquery.js was not written: ") + err);
        return 1;
    }
    bool ok = true;
    const QByteArray debian = readAll(QStringLiteral("/usr/share/javascript/jquery/jquery.min.js"));
    // Compared byte for byte; a missing system copy counts as a failure, not as a match of two
    // empty files.
    if (debian.isEmpty() || readAll(out + "/doc/jquery.js") != debian) ok = fail(QStringLiteral("jquery.js differs from Debian's jquery.min.js"));
    // Read from the banner at the head of the script: "jQuery v3.6.1" gives "3.6.1".
    const QString version = QRegularExpression(QStringLiteral("jQuery v([0-9.]+)")).match(QString::fromLatin1(debian.left(200))).captured(1);

    const QString url = QStringLiteral("file://") + out + "/fold.html";
    const QString page = QString::fromUtf8(runChromium(exe, home.path() + "/profile", {QStringLiteral("--dump-dom")}, url));
    // the lines the harness wrote: its <pre id="out">
    const QLatin1String open("<pre id=\"out\">");
    const qsizetype from = page.indexOf(open);
    // With the 14-character tag at 50 and "</pre>" at 200, the text starts at 64 and is 200 - 50 -
    // 14 = 136 long. Without the tag it is empty, and every wanted check then fails.
    const QString dom = from < 0 ? QString() : page.mid(from + open.size(), page.indexOf(QLatin1String("</pre>"), from) - from - open.size());
    const QStringList want = {"1-no-error", "2-initial", "3-open", "3-close", "4-index-highlight", "4-index-unhighlight",
                              "4-index-hash", "4-index-console", "4-index-opened", "4-index-reclosed", "4-album-open",
                              "4-fk-highlight", "4-fk-unhighlight", "4-fk-hash", "4-fk-console", "4-fk-opened",
                              "4-fk-reclosed", "5-open-all", "5-page-width", "5-collapse-all"};
    for (const QString& line : dom.split(u'\n'))
        if (!line.isEmpty()) std::printf("%s\n", line.toUtf8().constData());
    // Each name must be seen to pass, so a check that never ran is reported too.
    for (const QString& c : want)
        if (!dom.contains(QStringLiteral("CHECK ") + c + QStringLiteral(" PASS"))) ok = fail(QStringLiteral("check ") + c);
    // Catches failures of checks that are not in the list above.
    if (dom.contains(QLatin1String(" FAIL"))) ok = fail(QStringLiteral("a check failed"));
    // An empty version would match any "JQUERY " line, so it is tested as well.
    if (!dom.contains(QStringLiteral("JQUERY ") + version) || version.isEmpty())
        ok = fail(QStringLiteral("jQuery.fn.jquery is not Debian's ") + version);
    if (!dom.contains(QLatin1String("DONE"))) ok = fail(QStringLiteral("the checks did not finish:\n") + page.left(4000));

    // a picture of the page, kept in the build folder
    const QString png = out + "/fold.png";
    // A second profile keeps this run apart from the state the first one left.
    runChromium(exe, home.path() + "/profile2", {QStringLiteral("--screenshot=") + png}, QStringLiteral("file://") + out + "/doc/page.html");
    if (!QFile::exists(png)) ok = fail(QStringLiteral("no screenshot"));
    std::printf("%s\n", ok ? "browser checks passed" : "browser checks failed");
    return ok ? 0 : 1;
}
