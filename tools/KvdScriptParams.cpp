/*
 * Finds parameter markers in texts, reduces their names to one form and either lists them as
 * Name=Value lines or replaces them by their values. CollectParams and writeParams both read a
 * marker through ReadMarker, so a name collected from a text is found again when the text is
 * filled in. The list itself can be loaded from and saved to a file, and two helpers wrap a single
 * value for storage and unwrap it.
 */
#include "KvdScriptParams.h"

#include "KvdScriptRead.h"
#include "StdToolsCSV.h"
#include "StdToolsText.h"
#include "TStringList.h"
#include "TTextDecoder.h"

#include <QIODevice>

namespace KvdScriptParams {

QString ParamName(const QString& Raw)
{
    // ProperCase runs while the blanks are still there to separate words; the filter then removes
    // them. A name without any ASCII letter or digit comes out empty, which the callers have to
    // expect.
    const QString p = ProperCase(Raw.trimmed());
    QString out;
    for (const QChar c : p) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) out += c;
    }
    return out;
}

void ReadMarker(const QString& Inside, QString& Name, QString& Default)
{
    // The word needs a blank on both sides. For " Year DEFAULT 2020 " d is 5, the name comes from
    // the first 5 characters and the default from index 14, trimmed to "2020".
    const qsizetype d = Inside.indexOf(QLatin1String(" DEFAULT "), 0, Qt::CaseInsensitive);
    if (d < 0) {
        Name = ParamName(Inside);
        Default.clear();
        return;
    }
    Name = ParamName(Inside.left(d));
    Default = Inside.mid(d + 9).trimmed();
}

bool FindMarker(const QString& Text, qsizetype From, qsizetype& Start, qsizetype& End)
{
    Start = Text.indexOf(QLatin1String("<@"), From);
    if (Start < 0) return false;
    // The search starts behind the opening mark, so the "@" of "<@>" cannot serve for both marks.
    // End is set only on success, while Start may have changed on failure too.
    const qsizetype close = Text.indexOf(QLatin1String("@>"), Start + 2);
    if (close < 0) return false;
    End = close + 2;
    return true;
}

void CollectParams(const QStringList& Texts, const TStringList& Typed, TStringList& Out)
{
    TStringList list;
    list.SetCaseSensitive(false);
    list.SetSorted(true);
    for (const QString& text : Texts) {
        qsizetype from = 0, s = 0, e = 0;
        while (FindMarker(text, from, s, e)) {
            from = e;
            QString name, def;
            // The 4 taken off are the two characters of each mark.
            ReadMarker(text.mid(s + 2, e - s - 4), name, def);
            if (name.isEmpty()) continue;
            const int i = list.IndexOfName(name);
            if (i < 0) {
                list.Add(name + u'=' + def);
                continue;
            }
            QString value = list.ValueFromIndex(i);
            // The first non-empty default wins: a marker without one, then DEFAULT 5, then DEFAULT
            // 7 leaves 5.
            if (value.isEmpty()) value = def;
            list.Delete(i);
            list.Add(name + u'=' + value);
        }
    }
    for (int k = 0; k < list.Count(); ++k) {
        const QString name = list.Names(k);
        const int t = Typed.IndexOfName(name);
        if (t >= 0 && !Typed.ValueFromIndex(t).isEmpty()) list.SetValueFromIndex(k, Typed.ValueFromIndex(t));
    }
    // Out is emptied only after Typed was last read, so both may be the same list.
    Out.Clear();
    for (int k = 0; k < list.Count(); ++k) Out.Add(list[k]);
}

void writeParams(QString& Text, const TStringList& Params)
{
    bool marked = false;
    // Most of the work is skipped for a text without "<@", which stays untouched. The view is used
    // only before Text is changed below.
    const QStringView t(Text);
    for (qsizetype i = t.indexOf(u'<'); i >= 0 && !marked; i = t.indexOf(u'<', i + 1))
        marked = i + 1 < t.size() && t[i + 1] == u'@';
    if (!marked) return;
    // The lookups use a case-blind sorted copy, so the caller's list keeps its order.
    TStringList sorted;
    sorted.SetCaseSensitive(false);
    for (int k = 0; k < Params.Count(); ++k) sorted.Add(Params[k]);
    sorted.SetSorted(true);
    qsizetype from = 0;
    for (;;) {
        qsizetype s = Text.indexOf(QLatin1String("<@"), from);
        if (s < 0) return;
        const qsizetype close = Text.indexOf(QLatin1String("@>"), s + 2);
        // An opening mark without a closing one ends the work, and the text from there on stays as
        // it is.
        if (close < 0) return;
        QString name, def;
        ReadMarker(Text.mid(s + 2, close - s - 2), name, def);
        Text.remove(s, close + 2 - s);
        QString value;
        // A marker whose name reduces to nothing is removed together with its default.
        if (!name.isEmpty()) {
            const int i = sorted.IndexOfName(name);
            value = i >= 0 && !sorted.ValueFromIndex(i).isEmpty() ? sorted.ValueFromIndex(i) : def;
        }
        Text.insert(s, value);
        // This also ends the loop when a value contains its own marker.
        from = s + value.size();   // an inserted value is not searched again
    }
}

QString MaxParamFileText() { return QString::number(MaxParamFileSize / (1024 * 1024)) + QStringLiteral(" MiB"); }

TParamFileLoad LoadParamFile(const QString& FileName, TStringList& List)
{
    List.Clear();
    if (FileName.isEmpty()) return TParamFileLoad::Read;
    TScriptFileRead f(FileName);
    if (f.state() == TScriptFileRead::NotRegular) return TParamFileLoad::NotRegular;
    // judged by the open descriptor's size before a byte is read; one that grows past the
    // limit while it is read is refused as well
    if (f.isOpen() && f.stamp().Size > MaxParamFileSize) return TParamFileLoad::TooLarge;
    QByteArray data;
    // One byte over the limit is asked for, so a file of exactly the limit passes and a larger one
    // shows.
    if (!f.readAll(data, MaxParamFileSize + 1)) return TParamFileLoad::Read;
    if (data.size() > MaxParamFileSize) return TParamFileLoad::TooLarge;
    TTextEncoding enc = TTextEncoding::UTF8;
    if (data.startsWith("\xFF\xFE"))
        enc = TTextEncoding::UTF16LE;
    else if (data.startsWith("\xFE\xFF"))
        enc = TTextEncoding::UTF16BE;
    bool ok = true;
    const QString text = TTextDecoder::DecodeAll(data, enc, &ok);
    // Bytes that cannot be decoded leave the list empty, and the result is still Read.
    if (ok) List.SetText(text);
    return TParamFileLoad::Read;
}

bool SaveParamFile(const QString& FileName, const TStringList& List, QString& Err, const TWriteHeldTest& Held)
{
    QByteArray bytes;
    for (int k = 0; k < List.Count(); ++k) bytes += (List[k] + QStringLiteral("\r\n")).toUtf8();
    TCheckedTarget target(FileName, Held);
    // A write that takes fewer bytes than given counts as failed.
    if (target.Replace([&bytes](QIODevice& Out, QString&) { return Out.write(bytes) == bytes.size(); }, Err)) return true;
    if (Err.isEmpty()) Err = target.RefusalText(QStringLiteral("The file is the database or in use by the program: ") + FileName);
    return false;
}

QString BracketedValue(const QString& Text) { return CSVQuoteField(u'[' + Text + u']', false, QStringLiteral(",")); }

QString UnbracketValue(const QString& Stored)
{
    TStringList fields;
    ParseCSVLine(Stored, fields, u',');
    QString s;
    for (int k = 0; k < fields.Count(); ++k) s += fields[k];
    s.remove(u'\r').remove(u'\n');
    // Blanks outside the brackets go first and the brackets after them, so those inside survive:
    // "[ a ]" gives " a ".
    s = s.trimmed();
    while (s.startsWith(u'[') || s.startsWith(u']')) s.remove(0, 1);
    while (s.endsWith(u']') || s.endsWith(u'[')) s.chop(1);
    return s;
}

}  // namespace KvdScriptParams
