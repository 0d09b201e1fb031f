/*
 * Turns a stored settings list into a bounded TKvdMainCfg and back, and computes pane and button
 * sizes from plain numbers. Reading supplies defaults for missing keys and limits the two pane
 * sizes, and writing uses the same key names. MainResizeLayout settles the pane widths first,
 * hands the query width to MainRunButtonWidths and then fits the header height. No state is kept
 * between calls.
 */
#include "KvdMainLayout.h"

#include "StdToolsSettings.h"
#include "TStringList.h"

#include <algorithm>

namespace {
// Never above Max, then never below Min (Min wins when the range is empty).
int clampLow(int v, int Min, int Max)
{
    // For v 500, Min 200 and Max 150 this gives 200; std::clamp is undefined for such a range.
    return std::max(Min, std::min(v, Max));
}
}  // namespace

TKvdMainCfg ReadMainCfg(TStringList& Cfg, int CurTreeWidth, int WindowHeight)
{
    TKvdMainCfg c;
    c.FormSpec = GetListValue(Cfg, QStringLiteral("FormSpec"), QString());
    c.dbLastTable = GetListValue(Cfg, QStringLiteral("dbLastTable"), QString());
    c.LastAttachedDB = GetListValue(Cfg, QStringLiteral("LastAttachedDB"), QString());
    c.LastCompare = GetListValue(Cfg, QStringLiteral("LastCompare"), QString());
    // Just the lower limit applies here; MainResizeLayout adds the upper one of 900.
    c.ObjTreeWidth = std::max(MainTreeMinWidth, GetListInt(Cfg, QStringLiteral("ObjTreeWidth"), CurTreeWidth, 0, 0));
    // In a window 721 high a stored 500 becomes 360; in one 300 high the half is 150 and the floor
    // of 200 wins.
    c.HeaderHeight = clampLow(GetListInt(Cfg, QStringLiteral("HeaderHeight"), 280, 0, 0), 200, WindowHeight / 2);
    c.ShowLineNos = GetListBool(Cfg, QStringLiteral("ShowLineNos"), false);
    c.ShowStretched = GetListBool(Cfg, QStringLiteral("ShowStretched"), true);
    c.ShowHighlights = GetListBool(Cfg, QStringLiteral("ShowHighlights"), true);
    c.ShowQueryGutter = GetListBool(Cfg, QStringLiteral("ShowQueryGutter"), false);
    c.ShowQueryWWrap = GetListBool(Cfg, QStringLiteral("ShowQueryWWrap"), true);
    c.CustHiLite1 = GetListValue(Cfg, QStringLiteral("CustHiLite1"), QString());
    c.CustHiLite2 = GetListValue(Cfg, QStringLiteral("CustHiLite2"), QString());
    c.CustHiLite3 = GetListValue(Cfg, QStringLiteral("CustHiLite3"), QString());
    c.TableDesignSorted = GetListInt(Cfg, QStringLiteral("TableDesignSorted"), 0, 0, 2);
    c.ResultsAlignText = GetListInt(Cfg, QStringLiteral("ResultsAlignText"), 1, 0, 2);
    c.ResultsAlignVals = GetListInt(Cfg, QStringLiteral("ResultsAlignVals"), 1, 0, 2);
    return c;
}

// dbLastTable is the one field not written, so what the list holds under that key stays.
void WriteMainCfg(TStringList& Cfg, const TKvdMainCfg& v)
{
    SetListValue(Cfg, QStringLiteral("FormSpec"), v.FormSpec);
    SetListValue(Cfg, QStringLiteral("LastAttachedDB"), v.LastAttachedDB);
    SetListValue(Cfg, QStringLiteral("HeaderHeight"), QString::number(v.HeaderHeight));
    SetListValue(Cfg, QStringLiteral("LastCompare"), v.LastCompare);
    SetListValue(Cfg, QStringLiteral("ObjTreeWidth"), QString::number(v.ObjTreeWidth));
    SetListBool(Cfg, QStringLiteral("ShowLineNos"), v.ShowLineNos);
    SetListBool(Cfg, QStringLiteral("ShowStretched"), v.ShowStretched);
    SetListBool(Cfg, QStringLiteral("ShowHighlights"), v.ShowHighlights);
    SetListBool(Cfg, QStringLiteral("ShowQueryGutter"), v.ShowQueryGutter);
    SetListBool(Cfg, QStringLiteral("ShowQueryWWrap"), v.ShowQueryWWrap);
    SetListValue(Cfg, QStringLiteral("CustHiLite1"), v.CustHiLite1);
    SetListValue(Cfg, QStringLiteral("CustHiLite2"), v.CustHiLite2);
    SetListValue(Cfg, QStringLiteral("CustHiLite3"), v.CustHiLite3);
    SetListValue(Cfg, QStringLiteral("TableDesignSorted"), QString::number(v.TableDesignSorted));
    SetListValue(Cfg, QStringLiteral("ResultsAlignText"), QString::number(v.ResultsAlignText));
    SetListValue(Cfg, QStringLiteral("ResultsAlignVals"), QString::number(v.ResultsAlignVals));
}

void MainRunButtonWidths(int A, int& S, int& Q, int MinQ, int MinS)
{
    S = 126;
    Q = 252;
    // Widens the small buttons until the run button is down to 120 or they reach 160, keeping Q =
    // A - 192 - 2 * S. A of 600 ends at S 144 and Q 120; A of 1000 ends at S 160 and Q 488.
    while (Q > 120 && S < 160) {
        ++S;
        Q = (A - 180) - 2 * S - 12;
    }
    // a run button too narrow for its caption takes room from the two smaller ones
    if (Q < MinQ) {
        S = std::max(MinS, (A - 192 - MinQ) / 2);
        // Taken from S again so the row still fills A. With A 600 and MinQ 150, S is 129 and Q
        // 150; a MinS of 140 wins over MinQ and leaves Q 128.
        Q = A - 192 - 2 * S;
    }
}

TMainResize MainResizeLayout(int ClientWidth, int ClientHeight, int TreeWidth, int RightPagesWidth,
                             int HeaderHeight, int MinQ, int MinS)
{
    TMainResize r;
    r.W = std::clamp(TreeWidth, MainTreeMinWidth, MainTreeMaxWidth);
    r.A = ClientWidth - RightPagesWidth - r.W - 6;
    // The query pane's minimum is paid for by the tree. With a client width of 1184, right pages
    // 500 and tree 280, A would be 398; it becomes 510 and the tree shrinks to 168.
    if (r.A < MainQueryMinWidth) {
        r.A = MainQueryMinWidth;
        r.W = clampLow(TreeWidth, MainTreeMinWidth, ClientWidth - RightPagesWidth - MainQueryMinWidth - 6);
    }
    MainRunButtonWidths(r.A, r.S, r.Q, MinQ, MinS);
    r.H = HeaderHeight;
    // The pages below keep their 300: a client height of 600 cuts a header of 400 to 296.
    if (ClientHeight - r.H - 4 < MainPagesMinHeight) r.H = ClientHeight - MainPagesMinHeight - 4;
    return r;
}

int MainEditScriptHeight(int EditorClientHeight, int ScriptHeight, int WantedHeight)
{
    const int room = EditorClientHeight - MainEditGridMinHeight - 4;
    int h = ScriptHeight;
    // With a panel of 200 and a script pane of 150 the grid would fall under 80, so h becomes 116;
    // when the panel grows to 300, the next branch gives back the wanted 150.
    if (MainEditGridMinHeight >= EditorClientHeight - h) h = room;
    else if (h < WantedHeight) h = std::min(WantedHeight, room);
    // the pane's minimum wins over the grid's while the panel holds it at all
    return std::max({0, h, std::min(MainEditScriptMinHeight, EditorClientHeight - 4)});
}
