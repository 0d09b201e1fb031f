/*
 * Runs one input through the CSV reader under six delimiter and quoting setups and compares the
 * row count returned, the counts in Cfg and the real column sizes with each other. The first
 * broken property ends the run with its message.
 */
#pragma once
// Properties of the CSV table reader on arbitrary text; the corpus replay test checks
// the same. Returns '' when the input passes, else what went wrong.
#include <QByteArray>
#include <QString>
#include "StdToolsCSV.h"

namespace FuzzCSVTable {

inline QString Check(const QByteArray& data)
{
    struct Style { QChar delim; bool doubled; bool guess; };
    const Style styles[] = {{u',', false, false}, {u';', false, false}, {u'\t', false, false},
                            {QChar(0), false, true}, {u';', true, false}, {u',', false, true}};
    // The first byte also picks the three switches and stays part of the text: a comma is 44,
    // binary 101100, so only the third is on.
    const unsigned flags = data.isEmpty() ? 0u : unsigned(uchar(data[0]));
    const QString input = QString::fromUtf8(data);
    for (const Style& s : styles) {
        TCSVTableRec t;
        ClearCSVTable(t);
        SetupCSVConfig(t.Cfg, flags & 1, flags & 2, flags & 4, s.guess, s.doubled, s.delim, u'"');
        // A fresh copy for each setup, since the reader's effect on text is checked below.
        QString text = input;
        const qintptr n = ReadCSVTable(text, t);
        if (n < 0) return QStringLiteral("negative row count");
        // Reporting an error is fine as long as no rows come with it.
        if (n == 0 && !t.Cfg.ErrorDescr.isEmpty()) continue;
        if (!t.Cfg.ErrorDescr.isEmpty()) return QStringLiteral("rows with an error");
        if (n != t.Cfg.RowCount) return QStringLiteral("answer differs from RowCount");
        if (t.Cfg.ColCount != t.Col.size()) return QStringLiteral("ColCount differs from the columns");
        for (const TCSVColumnRec& c : t.Col)
            if (c.Row.size() != n) return QStringLiteral("a column's rows differ from RowCount");
        if (!text.endsWith(u'\r') && !text.endsWith(u'\n') && !text.right(2).contains(u'\r') &&
            !text.right(2).contains(u'\n'))
            return QStringLiteral("no final line break");
    }
    return QString();
}

} // namespace FuzzCSVTable
