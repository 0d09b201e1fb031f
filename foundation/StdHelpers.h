#pragma once
// Small text and date helpers of the database window.
#include <QString>

class QDateTime;

QString CopyStr(const QString& S, int Index, int Count);
QString TrimRightChars(const QString& S, const QString& Chars);
// D (days since 1899-12-30, local time) as yyyy-mm-ddThh:nn:ss.zzz plus the local
// offset from UTC at that date (+hh:mm, -hh:mm, or Z).
QString ToISO8601(double D);
// T as yyyy-mm-ddThh:nn:ss.zzz plus its own offset from UTC (+hh:mm, -hh:mm, or Z).
QString ToISO8601(const QDateTime& T);
