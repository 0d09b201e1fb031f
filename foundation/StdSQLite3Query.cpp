#include "StdSQLite3Query.h"

namespace StdSQLite3Query {

QStringList SplitCSVLine(QStringView line, QChar delim)
{
    QStringList fields;
    const qsizetype n = line.size();
    auto unescape = [](QStringView v) {
        QString s = v.toString();
        if (s.contains(u'"')) s.replace(QLatin1String("\"\""), QLatin1String("\""));
        return s;
    };
    qsizetype i = 0;
    bool endedOnDelim = false;    // the last field was closed by a delimiter at the very end
    while (i < n) {
        while (i < n && line[i] == u' ') ++i;
        if (i >= n) {
            fields.append(QString());
            break;
        }
        if (line[i] == u'"') {
            const qsizetype start = i + 1;
            qsizetype j = start;
            while (j < n) {
                if (line[j] == u'"') {
                    if (j + 1 < n && line[j + 1] == u'"') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            fields.append(unescape(line.mid(start, qMin(j, n) - start)));
            // Whatever follows the closing quote up to the delimiter is dropped.
            while (j < n && line[j] != delim) ++j;
            endedOnDelim = j == n - 1;
            i = j + 1;
        } else if (line[i] == delim) {
            fields.append(QString());
            endedOnDelim = i == n - 1;
            ++i;
        } else {
            qsizetype j = i;
            while (j < n && line[j] != delim) ++j;
            fields.append(unescape(line.mid(i, j - i)));
            endedOnDelim = j == n - 1;
            i = j + 1;
        }
    }
    if (endedOnDelim) fields.append(QString());
    return fields;
}

}  // namespace StdSQLite3Query

int SplitCSVFields(const QString& Line, TStringList& Items, QChar Delim)
{
    const QStringList fields = StdSQLite3Query::SplitCSVLine(Line, Delim);
    Items.BeginUpdate();
    const int k = int(fields.size());
    for (int i = 0; i < k; ++i) {
        if (i < Items.Count())
            Items.SetStrings(i, fields[i]);
        else
            Items.Add(fields[i]);
    }
    while (Items.Count() > k) Items.Delete(Items.Count() - 1);
    Items.EndUpdate();
    return k;
}
