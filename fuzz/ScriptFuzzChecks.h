#pragma once
// Properties of the script tools' fuzz targets; the corpus replay test checks the same on every
// input. Each check returns '' when the input passes, else what went wrong.
#include "KvdScriptCache.h"
#include "KvdScriptParams.h"
#include "StdSQLite3Cutter.h"
#include "TStringList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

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

}  // namespace ScriptFuzzChecks
