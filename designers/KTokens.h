#pragma once
// Hides delimited stretches of a text (brackets, comments, quoted strings) behind numbered tokens.
#include <QString>
#include <QStringList>
#include <QList>
#include "TStringList.h"

struct TQuoteSet {
    QString qtStart;
    QString qtEnd; // empty: the region ends at the end of the line
};
using TQuoteSets = QList<TQuoteSet>;

int ParseQuoteSets(const QStringList& Specs, TQuoteSets& Sets);
// Tokens may be nullptr; otherwise it is cleared and gets one line token=value per region.
QString TokenizeQuotedText(const QString& Text, TStringList* Tokens, bool KeepDelimiters, const QString& QuoteSpecs,
                           const QString& TokenSpec);
