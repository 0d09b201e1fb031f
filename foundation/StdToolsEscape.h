#pragma once
// Byte-level renderings of UTF-8 text for JSON and XML, shared by the grid
// routines and the query exports. They append to a buffer and never build a QString.
#include <QByteArray>
#include <QString>

// The code point of the UTF-8 sequence at p (p < e) and its length; a malformed
// sequence (overlong, surrogate, beyond U+10FFFF, cut short) gives -1 and the length of
// its longest valid start, at least 1.
int UTF8Next(const char* p, const char* e, char32_t& cp);

// The characters of a JSON string without its quotes: the two-character escapes, \uXXXX
// (upper-case hex of UTF-16 units) for controls and for everything beyond "~", \uFFFD for
// a malformed sequence.
void AppendJSONEscaped(QByteArray& out, const char* p, qsizetype n);
// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJSONNumber(const char* p, qsizetype n);
// The JSON token of a TEXT value: "" for none, null/true/false for those words of 4 or 5
// characters (trimmed, any case), a number without its blanks, else a JSON string.
void AppendJSONValue(QByteArray& out, const char* p, qsizetype n);

// & < > and the double quote as entities; malformed sequences, U+FFFE, U+FFFF and
// controls other than TAB, LF and CR become U+FFFD.
void AppendXMLEscaped(QByteArray& out, const char* p, qsizetype n);

// Text as the exports read it back: UTF-8, an initial U+FEFF kept.
QString TextOfUTF8(const char* p, qsizetype n);
inline QString TextOfUTF8(const QByteArray& b) { return TextOfUTF8(b.constData(), b.size()); }
// UTF-8 of a text, a lone surrogate as U+FFFD.
QByteArray UTF8OfText(const QString& s);

// ASCII "a".."z" upper-cased; other bytes as they are.
QByteArray UpperASCII(const QByteArray& b);
