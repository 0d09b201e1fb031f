#pragma once
// A numbered list of same-sized pictures.
#include <QIcon>
#include <QList>
#include <QPixmap>

struct TImageList {
    int Width = 16;
    int Height = 16;
    QList<QPixmap> Images;

    int Count() const { return int(Images.size()); }
    // The picture at Index; an empty one outside the list.
    QPixmap Bitmap(int Index) const { return Index >= 0 && Index < Count() ? Images[Index] : QPixmap(); }
    QIcon Icon(int Index) const { return QIcon(Bitmap(Index)); }
};
