#pragma once
// Figures about one column of the results grid, and the texts the column pop-up shows of them.
#include "TStringGrid.h"

#include <QList>
#include <QString>
#include <QStringList>

struct TColStats {
    bool isEmpty = true, isUnique = true, isSingle = false, isIndex = false, isTrigger = false;
    qintptr iRecords = 0, iValues = 0, iNulls = 0, iMaxW = 0, iMinW = 0, iKind = 5, iCard = 0;
    double dMax = 0, dMin = 0, dAvg = 0, dMed = 0, dVar = 0, dDev = 0;
    QString sName, sMax, sMin, sMed, sComment, sUsedInd, sUsedTrig;
};

// iKind values.
enum : int { ckText = 0, ckFloat = 1, ckInteger = 2, ckBool = 3, ckNoValues = 4 };

// One row of the Table Structure page's fields grid, as far as the figures use it.
struct TColStatsFieldRow {
    QString NamesAndTypes, Comments, References;
};

// The Table Structure page: the names of the field box and the fields grid's rows from row 1 on.
struct TColStatsFields {
    QStringList FieldBox;
    QList<TColStatsFieldRow> Rows;
};

// Fills Stats for column Index of Grid (row 0 the names). NullText is the text NULL values show.
void CalcColumnStats(const TStringGrid& Grid, int Index, TColStats& Stats, const TColStatsFields& Fields,
                     const QString& NullText);

// The value texts of the pop-up.
struct TColStatsTexts {
    QString Name, Comment, Card, Widest, Narrowest, Nulls, Idx, NotNulls, FillRatio, Min, Max, Avg, Mean, StdDev,
        Type, UsedInd;
    // $00BBGGRR colours of the marks "Empty", "Unique" and "Singular"
    int IsEmptyColor = 0, IsUniqueColor = 0, IsSingleColor = 0;
};

TColStatsTexts ColStatsTexts(const TColStats& Stats, int ACol);
