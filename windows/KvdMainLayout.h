#pragma once
// The database window's per-database settings and its layout arithmetic, apart from any control.
#include <QString>

class TStringList;

// The keys of the CFG_ list that the window applies on open and writes back.
struct TKvdMainCfg {
    QString FormSpec;
    QString dbLastTable;
    QString LastAttachedDB;
    QString LastCompare;
    int ObjTreeWidth = 0;
    int HeaderHeight = 280;
    bool ShowLineNos = false;
    bool ShowStretched = true;
    bool ShowHighlights = true;
    bool ShowQueryGutter = false;
    bool ShowQueryWWrap = true;
    QString CustHiLite1, CustHiLite2, CustHiLite3;
    int TableDesignSorted = 0;
    int ResultsAlignText = 1;
    int ResultsAlignVals = 1;
};

// Reads the keys with their defaults and clamps; CurTreeWidth is the tree pane's width now,
// WindowHeight the window's height now.
TKvdMainCfg ReadMainCfg(TStringList& Cfg, int CurTreeWidth, int WindowHeight);
// The save steps' keys (all but the two statistics scales, which their spin edits own).
void WriteMainCfg(TStringList& Cfg, const TKvdMainCfg& Values);

constexpr int MainTreeMinWidth = 120;
constexpr int MainTreeMaxWidth = 900;
constexpr int MainQueryMinWidth = 510;
constexpr int MainPagesMinHeight = 300;
constexpr int MainEditGridMinHeight = 80;
// The least the value editor's script pane keeps when its panel has room for it.
constexpr int MainEditScriptMinHeight = 40;

struct TMainResize {
    int W = 0;  // tree pane width
    int A = 0;  // query pane width
    int S = 0;  // width of the two smaller run buttons
    int Q = 0;  // width of the run button
    int H = 0;  // header height
};
// FormResize's arithmetic; MinQ and MinS are the widths the run buttons' captions need.
TMainResize MainResizeLayout(int ClientWidth, int ClientHeight, int TreeWidth, int RightPagesWidth,
                             int HeaderHeight, int MinQ = 0, int MinS = 0);
// The run buttons' widths for a query pane of width A.
void MainRunButtonWidths(int A, int& S, int& Q, int MinQ = 0, int MinS = 0);
// The value editor's script pane height after a resize of its panel: cut so that the grid keeps
// its minimum, and given back up to Wanted (never under the pane's minimum) when there is room.
int MainEditScriptHeight(int EditorClientHeight, int ScriptHeight, int WantedHeight);
