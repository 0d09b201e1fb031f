#pragma once
// Properties the import fuzz targets check; the corpus replay test checks the same. Each check
// returns '' when the input passes, else what went wrong. The first bytes of an input choose the
// settings, the rest is the file.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include "KvdFileImpSheet.h"
#include "KvdFileImpStream.h"
#include "TStringGrid.h"
#include "TTextDecoder.h"

namespace ImportFuzzChecks {

inline unsigned byteAt(const QByteArray& Data, qsizetype i)
{
    return i < Data.size() ? unsigned(uchar(Data[i])) : 0u;
}

// ---- the import's state machine: the outcome does not depend on where the bytes are cut ----

struct TMachineOutcome {
    bool Decoded = true;
    QList<QStringList> Rows;
    QList<qint64> Lines;
    QStringList Warnings;
    bool Ended = false;
    bool Failed = false;
    bool Limit = false;
    QString Error;
};

// Decodes and feeds File in pieces whose sizes come from Seed (0: one piece), as the import does.
inline TMachineOutcome runMachine(const KvdFileImpStream::TSettings& S, const QByteArray& File, unsigned Seed)
{
    using namespace KvdFileImpStream;
    TMachineOutcome o;
    TFieldMachine m(
        S,
        [&o](const TRowValues& V, qint64 Line) {
            o.Rows << V.Texts();
            o.Lines << Line;
            return true;
        },
        [&o](TWarnKind, const QString& W) { o.Warnings << W; });
    TTextDecoder dec(S.Encoding);
    QByteArray text;
    quint32 x = Seed * 2654435761u + 1;
    for (qsizetype at = 0; at < File.size() || at == 0;) {
        qsizetype n = File.size() - at;
        if (Seed != 0) {
            x = x * 1103515245u + 12345u;
            n = std::min<qsizetype>(n, 1 + (x >> 16) % 7);
        }
        const bool last = at + n >= File.size();
        text.resize(0);
        if (!dec.DecodeUtf8(QByteArrayView(File).sliced(at, n), text, last)) {
            o.Decoded = false;
            return o;
        }
        at += n;
        // the decoded text cut again, as a chunk may end anywhere
        const qsizetype half = Seed != 0 ? text.size() / 2 : text.size();
        if (!m.Feed(QByteArrayView(text).first(half)) || !m.Feed(QByteArrayView(text).sliced(half))) break;
        if (last) break;
    }
    if (!m.LimitReached() && !m.Failed()) o.Ended = m.End();
    o.Failed = m.Failed();
    o.Limit = m.LimitReached();
    o.Error = m.Error();
    return o;
}

inline KvdFileImpStream::TSettings machineSettings(const QByteArray& Data)
{
    static const TTextEncoding encodings[] = {TTextEncoding::UTF8,        TTextEncoding::UTF16LE, TTextEncoding::UTF16BE,
                                              TTextEncoding::Windows1252, TTextEncoding::UTF7,    TTextEncoding::ASCII};
    static const char16_t seps[] = {u',', u';', u'\t', u'|', u' ', u':', 0, u'#', 0xE9, 0x20AC};
    static const char16_t quotes[] = {u'"', u'\'', u'`', 0xFFFF, 0x20AC, u'#'};
    static const char16_t lineEnds[] = {0xFFFF, u'|', u';', u'~', 0xE9, u'#'};
    KvdFileImpStream::TSettings s;
    s.Encoding = encodings[byteAt(Data, 0) % 6];
    s.Sep = QChar(seps[byteAt(Data, 1) % 10]);
    const char16_t q = quotes[byteAt(Data, 2) % 6];
    s.Quote = q == 0xFFFF ? QChar() : QChar(q);
    const char16_t e = lineEnds[byteAt(Data, 3) % 6];
    s.LineEnd = e == 0xFFFF ? QChar() : QChar(e);
    const unsigned f = byteAt(Data, 4);
    s.HeaderRow = f & 1;
    s.DoubledSep = f & 2;
    s.KeepWhiteSpace = f & 4;
    s.ImpRows = (f & 8) ? int((f >> 4) & 3) + 1 : 0;
    s.MaxFieldLength = (f & 64) ? 12 : 1000000000;
    for (unsigned c = 0, n = 1 + byteAt(Data, 5) % 5; c < n; ++c) {
        s.Names << QStringLiteral("c") + QString::number(c + 1);
        s.Types << QStringLiteral("TEXT");
    }
    return s;
}

inline QString CheckFieldMachine(const QByteArray& Data)
{
    const KvdFileImpStream::TSettings s = machineSettings(Data);
    const QByteArray file = Data.mid(7);
    const TMachineOutcome whole = runMachine(s, file, 0);
    const TMachineOutcome cut = runMachine(s, file, byteAt(Data, 6) | 1);
    // a machine that stopped early need not see the text's later fault
    if (whole.Decoded != cut.Decoded && !(whole.Decoded ? whole.Failed || whole.Limit : cut.Failed || cut.Limit))
        return QStringLiteral("decoding depends on the cuts");
    if (!whole.Decoded || !cut.Decoded) return QString();
    if (whole.Rows != cut.Rows) return QStringLiteral("rows depend on the cuts");
    if (whole.Lines != cut.Lines) return QStringLiteral("row numbers depend on the cuts");
    if (whole.Warnings != cut.Warnings) return QStringLiteral("warnings depend on the cuts");
    if (whole.Ended != cut.Ended || whole.Failed != cut.Failed || whole.Limit != cut.Limit)
        return QStringLiteral("the end depends on the cuts");
    if (whole.Error != cut.Error) return QStringLiteral("the error depends on the cuts");
    for (const QStringList& r : whole.Rows)
        if (r.size() != s.Names.size()) return QStringLiteral("a row without one value per column");
    if (s.ImpRows > 0 && whole.Rows.size() > s.ImpRows) return QStringLiteral("more rows than the limit");
    return QString();
}

// ---- the large-file preview's reader gives the machine's rows ----

inline QString CheckImportPreview(const QByteArray& Data)
{
    using namespace KvdFileImpSheet;
    // not NUL: the reader takes a NUL separator for "guess"
    static const char16_t seps[] = {u',', u';', u'\t', u'|', u' ', u':', u'#', u'&'};
    static const char16_t quotes[] = {u'"', u'\'', u'`', u'#', u'%'};
    const QChar sep(seps[byteAt(Data, 0) % 8]);
    const QChar quote(quotes[byteAt(Data, 1) % 5]);
    if (sep == quote) return QString();
    const unsigned f = byteAt(Data, 2);
    TParseSettings p;
    p.ColSep = charCodeItem(sep, ColSepItems());
    p.QuoteChar = charCodeItem(quote, QuoteCharItems());
    p.EOLSep = QString();   // rows end at CR and LF, as in the import
    p.HeaderRow = f & 1;
    p.KeepWhiteSpace = f & 2;
    const QString preview = QString::fromUtf8(Data.mid(3));
    TStringGrid g;
    QString error;
    if (!showPreview(g, preview, true, p, error)) return QString();

    KvdFileImpStream::TSettings s;
    for (int c = 0; c < g.ColCount(); ++c) s.Names << g.Cells(c, 0);
    s.Types = s.Names;
    s.Sep = sep;
    s.Quote = quote;
    s.HeaderRow = p.HeaderRow;
    s.KeepWhiteSpace = p.KeepWhiteSpace;
    QList<QStringList> rows;
    KvdFileImpStream::TFieldMachine m(s, [&rows](const KvdFileImpStream::TRowValues& V, qint64) {
        rows << V.Texts();
        return true;
    }, {});
    m.Feed(preview.toUtf8());
    if (!m.End()) return QStringLiteral("the machine finds an open quote the preview read");
    QList<QStringList> sheet;
    for (int r = HeadCount; r < g.RowCount(); ++r) sheet << g.RowList(r).mid(0, g.ColCount());
    for (QStringList& r : sheet)
        while (r.size() < g.ColCount()) r << QString();
    // the sheet shows at least one data row
    if (rows.isEmpty() && sheet.size() == 1 && sheet[0].join(QString()).isEmpty()) return QString();
    if (rows.size() != sheet.size()) return QStringLiteral("the preview shows another number of rows");
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i] != sheet[i]) return QStringLiteral("the preview shows another row ") + QString::number(i);
    return QString();
}

}  // namespace ImportFuzzChecks
