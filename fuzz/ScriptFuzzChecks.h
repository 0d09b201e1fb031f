#pragma once
// Properties of the script tools' fuzz targets; the corpus replay test checks the same on every
// input. Each check returns '' when the input passes, else what went wrong.
#include "KvdScriptCache.h"
#include "KvdScriptParams.h"
#include "KvdScriptRun.h"
#include "StdSQLite3Cutter.h"
#include "TStringList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <sqlite3.h>

namespace ScriptFuzzChecks {

// The statements (as the cache stores them) of Text fed to the cutter in the given pieces.
inline QStringList CutInPieces(const QString& Text, const QList<qsizetype>& Cuts)
{
    QStringList out;
    TStatementCutter cutter([&](const QString& s) {
        const QString st = KvdScriptCache::ItemStatement(s);
        if (!st.isEmpty()) out << st;
        return true;
    });
    qsizetype from = 0;
    for (const qsizetype c : Cuts) {
        cutter.Feed(QStringView(Text).mid(from, c - from));
        from = c;
    }
    cutter.Feed(QStringView(Text).mid(from));
    cutter.Finish();
    return out;
}

// The first two bytes pick a cut, the rest is the script: fed whole, cut in two there, or one
// character at a time, the cutter gives the same statements.
inline QString CheckScriptCut(const QByteArray& data)
{
    const quint16 at = data.size() >= 2 ? quint16(quint8(data[0]) << 8 | quint8(data[1])) : 0;
    const QString text = QString::fromUtf8(data.mid(2));
    const QStringList whole = CutInPieces(text, {});
    // cuts fall between characters, never inside a surrogate pair (the reader decodes whole ones)
    auto between = [&](qsizetype p) { return p > 0 && p < text.size() && text[p].isLowSurrogate() ? p + 1 : p; };
    const qsizetype half = between(text.isEmpty() ? 0 : at % (text.size() + 1));
    if (CutInPieces(text, {half}) != whole) return QStringLiteral("cut in two at %1 differs").arg(half);
    QList<qsizetype> every;
    for (qsizetype p = 1; p < text.size(); ++p)
        if (between(p) == p) every << p;
    if (CutInPieces(text, every) != whole) return QStringLiteral("one character at a time differs");
    if (KvdScriptCache::CutText(text) != whole) return QStringLiteral("CutText differs");
    for (const QString& s : whole)
        if (s.isEmpty() || s.front().unicode() <= 32 || s.back().unicode() <= 32)
            return QStringLiteral("statement empty or not trimmed");
    return QString();
}

// Up to the first NUL byte: the typed values (Name=Value lines); after it the item text. The
// markers are collected and substituted: each marker gives way to its value or default once,
// and an inserted value is never scanned again.
inline QString CheckScriptParams(const QByteArray& data)
{
    const qsizetype nul = data.indexOf('\0');
    TStringList typed;
    typed.SetText(QString::fromUtf8(nul < 0 ? QByteArray() : data.left(nul)));
    const QString text = QString::fromUtf8(nul < 0 ? data : data.mid(nul + 1));
    TStringList params;
    KvdScriptParams::CollectParams({text}, typed, params);
    for (int k = 0; k < params.Count(); ++k) {
        const QString name = params.Names(k);
        if (name.isEmpty()) return QStringLiteral("empty name");
        for (const QChar c : name)
            if (!(c.isDigit() || (c.unicode() < 128 && c.isLetter()))) return QStringLiteral("name not reduced");
        for (int j = 0; j < k; ++j)
            if (params.Names(j).compare(name, Qt::CaseInsensitive) == 0) return QStringLiteral("name listed twice");
    }
    auto valueOf = [&](const QString& name, const QString& def) {
        for (int k = 0; k < params.Count(); ++k)
            if (params.Names(k).compare(name, Qt::CaseInsensitive) == 0 && !params.ValueFromIndex(k).isEmpty())
                return params.ValueFromIndex(k);
        return def;
    };
    QString expected;
    qsizetype from = 0, s = 0, e = 0;
    while (KvdScriptParams::FindMarker(text, from, s, e)) {
        if (s < from || e <= s + 3 || e > text.size()) return QStringLiteral("marker out of place");
        expected += QStringView(text).mid(from, s - from);
        QString name, def;
        KvdScriptParams::ReadMarker(text.mid(s + 2, e - s - 4), name, def);
        if (!name.isEmpty()) expected += valueOf(name, def);
        from = e;
    }
    expected += QStringView(text).mid(from);
    QString out = text;
    KvdScriptParams::writeParams(out, params);
    if (out != expected) return QStringLiteral("substitution differs");
    return QString();
}

namespace Detail {
struct TTxnSeen {
    QString Verb;
};
inline int ObserveTransaction(void* Arg, int Action, const char* A1, const char*, const char*, const char*)
{
    auto* seen = static_cast<TTxnSeen*>(Arg);
    if (Action == SQLITE_TRANSACTION && seen->Verb.isEmpty()) seen->Verb = QString::fromLatin1(A1 ? A1 : "?");
    return SQLITE_OK;
}
// The verb SQLite's own authorizer sees when it prepares the first statement of Text, when that
// statement prepares ('' for any other statement); nothing is run.
inline QString TransactionVerbOf(sqlite3* H, const QString& Text)
{
    const QByteArray utf8 = Text.toUtf8();
    TTxnSeen seen;
    sqlite3_set_authorizer(H, &ObserveTransaction, &seen);
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v2(H, utf8.constData(), int(utf8.size()), &st, nullptr);
    sqlite3_set_authorizer(H, nullptr, nullptr);
    sqlite3_finalize(st);
    return rc == SQLITE_OK ? seen.Verb : QString();
}
}  // namespace Detail

// Up to the first NUL byte: the typed values; after it an item's text. After the runner's
// mapping (of the text with its parameters, on a connection inside a transaction), the first
// statement that reaches the target is never one SQLite authorizes as SQLITE_TRANSACTION; a
// transaction statement becomes the savepoint form of its verb, any other text stays as it is.
inline QString CheckScriptTxn(const QByteArray& data)
{
    static sqlite3* h = [] {
        sqlite3* db = nullptr;
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, "CREATE TABLE t(a, b); BEGIN; SAVEPOINT sp;", nullptr, nullptr, nullptr);
        return db;
    }();
    const qsizetype nul = data.indexOf('\0');
    TStringList typed;
    typed.SetText(QString::fromUtf8(nul < 0 ? QByteArray() : data.left(nul)));
    QString text = QString::fromUtf8(nul < 0 ? data : data.mid(nul + 1));
    TStringList params;
    KvdScriptParams::CollectParams({text}, typed, params);
    KvdScriptParams::writeParams(text, params);
    const QString mapped = TKvdScriptRun::TransactionReplacement(h, text);
    const QString run = mapped.isEmpty() ? text : mapped;
    if (!Detail::TransactionVerbOf(h, run).isEmpty()) return QStringLiteral("a transaction statement reaches the target");
    const QString verb = Detail::TransactionVerbOf(h, text);
    if (verb.isEmpty() != mapped.isEmpty()) return QStringLiteral("mapped: %1, verb: %2").arg(mapped, verb);
    const QString form = verb == u"ROLLBACK" ? QStringLiteral("ROLLBACK TRANSACTION TO SAVEPOINT \"#MainTXLoop\";")
                                             : QStringLiteral("SAVEPOINT \"#MainTXLoop\";");
    if (!verb.isEmpty() && !mapped.contains(form)) return QStringLiteral("the savepoint form of %1 missing").arg(verb);
    if (!sqlite3_get_autocommit(h)) return QString();
    return QStringLiteral("the connection's transaction ended");
}

}  // namespace ScriptFuzzChecks
