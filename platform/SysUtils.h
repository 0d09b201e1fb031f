#pragma once
// Process-wide format settings and the platform's number syntax.
#include <QString>
#include <QChar>
#include <QtGlobal>

struct TFormatSettings {
    QChar DecimalSeparator = u'.';
    QChar ThousandSeparator = u' ';
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QChar ListSeparator = u',';
};

// The five separators hold from process start; the settings store fixes them again at start.
TFormatSettings& FormatSettings();

// The platform's integer syntax: optional leading blanks, an optional sign, then decimal
// digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X"; the whole text is consumed.
bool TryStrToInt64(const QString& s, qint64& value);
bool TryStrToInt(const QString& s, int& value);
