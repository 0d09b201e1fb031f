#pragma once
// Properties the fuzz targets check; the corpus replay test checks the same on every input.
// Each check returns '' when the input passes, else what went wrong.
#include <QByteArray>
#include <QString>
#include "StdSQLite3Split.h"
#include "StdToolsCSV.h"
#include <QJsonDocument>
#include <QRegularExpression>

namespace FuzzChecks {

inline QString Visible(QStringView s)
{
    QString r;
    for (const QChar c : s)
        if (c.unicode() > 32) r += c;
    return r;
}

// The scanner never loses text: without comments, every visible character of the script
// comes back, in order, in the statements.
inline QString CheckSplit(const QByteArray& data)
{
    const QString sql = QString::fromUtf8(data);
    for (bool remWh : {true, false}) {
        TSQLiteStatementArray sl;
        const int n = StdSQLite3Split::ReduceToStatements(sql, sl, remWh);
        if (n == -1) {
            if (!Visible(sql).isEmpty()) return QStringLiteral("visible text reported empty");
            continue;
        }
        if (n != sl.size()) return QStringLiteral("count differs from the list");
        QStringView text;
        QString buffer;
        std::vector<StdSQLite3Split::TStatementSpan> spans;
        if (StdSQLite3Split::ReduceToStatementSpans(sql, remWh, text, buffer, spans) != n)
            return QStringLiteral("span count differs");
        for (int k = 0; k < n; ++k) {
            const StdSQLite3Split::TStatementSpan& sp = spans[size_t(k)];
            const QStringView v = (sp.inBuffer ? QStringView(buffer) : text).mid(sp.start, sp.length);
            if (v != sl[k]) return QStringLiteral("span differs from the statement");
        }
        QString joined;
        for (const QString& s : sl) {
            if (s.isEmpty() || s.front().unicode() <= 32 || s.back().unicode() <= 32)
                return QStringLiteral("statement empty or not trimmed");
            joined += s;
        }
        if (!sql.contains(QLatin1String("--")) && !sql.contains(QLatin1String("/*")) &&
            Visible(joined) != Visible(sql))
            return QStringLiteral("text lost or changed");
    }
    const QString line = StdSQLite3Split::ReduceStatementToStr(sql);
    if (line.contains(u'\r') && !sql.contains(u'\'') && !sql.contains(u'"') && !sql.contains(u'`') &&
        !sql.contains(u'[') && !sql.contains(QLatin1String("/*")))
        return QStringLiteral("line break outside quotes in the one-line form");
    return QString();
}

// The first byte picks the delimiter (0 = guess), the rest is the line. The fields, each
// written back in quotes, read back the same; a filled list ends like an empty one; every
// field makes valid JSON.
inline QString CheckParseCSVLine(const QByteArray& data)
{
    static const char16_t delims[] = {u'\0', u',', u';', u'\t', u'|', u':'};
    QChar delim = u',';
    QString line;
    if (!data.isEmpty()) {
        delim = QChar(delims[quint8(data[0]) % 6]);
        line = QString::fromUtf8(data.mid(1));
    }
    TStringList fields;
    const int n = ParseCSVLine(line, fields, delim);
    if (n != fields.Count()) return QStringLiteral("count differs from the list");
    if (line.isEmpty() != (n == 0)) return QStringLiteral("fields of an empty line, or none of a line");
    TStringList filled = TStringList::FromQStringList({"1", "2", "3", "4", "5", "6", "7"});
    ParseCSVLine(line, filled, delim);
    if (filled.ToQStringList() != fields.ToQStringList()) return QStringLiteral("a filled list reads otherwise");

    QChar used = delim;
    if (used == QChar(u'\0')) {
        bool skip = true;
        GuessCSVDelimiter(line, used, skip);
    }
    QString quoted;
    for (int i = 0; i < fields.Count(); ++i) {
        if (i) quoted += used;
        QString f = fields[i];
        f.replace(QLatin1String("\""), QLatin1String("\"\""));
        quoted += u'"' + f + u'"';
    }
    TStringList back;
    ParseCSVLine(quoted, back, used);
    if (back.ToQStringList() != fields.ToQStringList()) return QStringLiteral("quoted fields read back otherwise");

    // strings and words go through a JSON reader; bare numbers (which the reader refuses
    // beyond the double range) through the JSON number grammar
    static const QRegularExpression number(
        QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?$"));
    for (int i = 0; i < fields.Count(); ++i) {
        const QString v = JSONValueStr(fields[i]);
        if (!v.startsWith(u'"') && v != QLatin1String("null") && v != QLatin1String("true") &&
            v != QLatin1String("false")) {
            if (!number.match(v).hasMatch()) return QStringLiteral("invalid JSON number: ") + v;
            continue;
        }
        QJsonParseError err;
        QJsonDocument::fromJson((u'[' + v + u']').toUtf8(), &err);
        if (err.error != QJsonParseError::NoError) return QStringLiteral("invalid JSON value: ") + v;
    }
    return QString();
}

}  // namespace FuzzChecks
