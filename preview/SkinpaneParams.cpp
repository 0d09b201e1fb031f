/*
 * Turns the preview program's parameters into a settings record, narrows the registered styles to
 * those on offer, picks the starting one, and produces the help and reply texts.
 * PreviewCommandLine comes first; its result goes to PreviewStyleChoice, which relies on Filter
 * being sorted already and on HasFilter to tell "no filter" from one that matches nothing. No
 * state is kept between calls.
 */
#include "SkinpaneParams.h"
#include "StdToolsCSV.h"
#include "StdToolsLists.h"
#include "StdToolsText.h"
#include "SysUtils.h"
#include "TStringList.h"

#include <QSaveFile>

namespace {

void sortCI(QStringList& Names)
{
    TStringList l;
    for (const QString& n : Names) l.Add(n);
    SortStringsCI(l);
    Names.clear();
    for (int i = 0; i < l.Count(); ++i) Names << l[i];
}

int indexOfCI(const QStringList& Names, const QString& Name)
{
    if (Name.isEmpty()) return -1;
    for (int i = 0; i < Names.size(); ++i)
        if (SameTextASCII(Names[i], Name)) return i;
    return -1;
}

// The value after the first "=", trimmed.
QString valueOf(const QString& Param)
{
    const qsizetype eq = Param.indexOf(u'=');
    return eq < 0 ? QString() : Trim(Param.mid(eq + 1));
}

} // namespace

TPreviewParams PreviewCommandLine(const QStringList& Params)
{
    TPreviewParams p;
    TStringList fields;
    for (const QString& param : Params) {
        // a list is recognised before any key, so a keyed value with a comma is a list
        if (ParseCSVLine(param, fields, u',') >= 2) {
            // A later list replaces the earlier one whole; the two are not merged.
            p.HasFilter = true;
            p.Filter.clear();
            for (int i = 0; i < fields.Count(); ++i) p.Filter << fields[i];
            sortCI(p.Filter);
            continue;
        }
        // The key is found with spaces removed, so "x = 120" becomes "x=120" with key "X=" and
        // number text "120". Text values are cut from the untouched parameter instead, so "C=My
        // Title" keeps its inner space.
        const QString bare = RemoveSpaces(Trim(param));
        const QString key = UpperCaseASCII(bare.left(2));
        auto number = [&] { return StrToIntSafe(Trim(bare.mid(2, 12))); };
        if (key == QLatin1String("X=") || key == QLatin1String("L="))
            p.Left = number();
        else if (key == QLatin1String("Y=") || key == QLatin1String("T="))
            p.Top = number();
        else if (key == QLatin1String("F="))
            p.OutFile = valueOf(param);
        else if (key == QLatin1String("C=") || key == QLatin1String("H="))
            p.Caption = valueOf(param);
        else if (key == QLatin1String("A=") || key == QLatin1String("D=") || key == QLatin1String("S="))
            p.StartStyle = valueOf(param);
    }
    return p;
}

TPreviewStyleChoice PreviewStyleChoice(const QStringList& Registered, const TPreviewParams& Params,
                                       const QString& ActiveName)
{
    TPreviewStyleChoice c;
    for (const QString& n : Registered)
        if (!Params.HasFilter || indexOfCI(Params.Filter, n) >= 0) c.Names << n;
    if (c.Names.isEmpty()) return c;
    sortCI(c.Names);
    QString start = Params.StartStyle;
    // Filter is sorted by now, so "Sky,Aqua" without a start style begins at "Aqua", not at the
    // first name typed.
    if (start.isEmpty()) start = Params.HasFilter ? Params.Filter.value(0) : ActiveName;
    int i = indexOfCI(c.Names, start);
    // Names that are not on offer fall through in order: wanted style, active style, "Windows",
    // then the first entry.
    if (i < 0) i = indexOfCI(c.Names, ActiveName);
    if (i < 0) i = indexOfCI(c.Names, QStringLiteral("Windows"));
    c.Index = i < 0 ? 0 : i;
    return c;
}

QString PreviewHelpText(bool WithReply)
{
    const QStringList lines =
        WithReply ? QStringList{QStringLiteral("Style Preview"), QString(), QStringLiteral("Select a Style on Page 1"),
                                QString(), QStringLiteral("Click \"Confirm\" to remember it."),
                                QStringLiteral("Close the preview to discard it.")}
                  : QStringList{QStringLiteral("Style Preview"), QString(),
                                QStringLiteral("Select a Style to view on Page 1."),
                                QStringLiteral("Close the preview when done.")};
    QString s;
    for (const QString& l : lines) s += l + QStringLiteral("\r\n");
    return s;
}

bool WritePreviewReply(const QString& FileName, const QString& StyleName, QString& Error)
{
    Error.clear();
    QSaveFile f(FileName);
    const QByteArray text = (StyleName + QStringLiteral("\r\n")).toLocal8Bit();
    // The target keeps its old content until commit succeeds, so a short write never leaves half a
    // reply.
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit()) {
        // Read before cancelWriting, which puts its own message on a file that is still open.
        Error = f.errorString();
        f.cancelWriting();
        return false;
    }
    return true;
}
