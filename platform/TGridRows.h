#pragma once
// Rows of text cells for the string grids. Each row keeps its text in one block with the
// end of every cell: one byte a character when the whole row is Latin-1, UTF-16 otherwise.
// A cell's QString is made only when it is read. Rows are read by value. The blocks are cut
// from large slabs; a replaced row's block stays until the replaced ones outweigh the rest.
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <initializer_list>
#include <vector>

class TGridRows {
public:
    // One field of a line of UTF-8 bytes: Len bytes from Pos, whose doubled quotes
    // become single ones.
    struct TUtf8Field {
        qsizetype Pos = 0;
        qsizetype Len = 0;
    };

    TGridRows() = default;
    TGridRows(std::initializer_list<QStringList> rows);
    TGridRows(const QList<QStringList>& rows);
    TGridRows(const TGridRows& o);
    TGridRows(TGridRows&& o) noexcept { swap(o); }
    TGridRows& operator=(const TGridRows& o);
    TGridRows& operator=(TGridRows&& o) noexcept;
    ~TGridRows();

    qsizetype size() const { return qsizetype(FRows.size()); }
    bool isEmpty() const { return FRows.empty(); }
    // A row's stored cells, as many as it was given.
    QStringList operator[](qsizetype row) const { return Row(row); }
    QStringList Row(qsizetype row) const;
    QStringList value(qsizetype row) const { return row >= 0 && row < size() ? Row(row) : QStringList(); }
    QStringList first() const { return Row(0); }
    QStringList last() const { return Row(size() - 1); }
    QList<QStringList> ToList() const;
    bool operator==(const QList<QStringList>& o) const;
    bool operator==(const TGridRows& o) const;

    // Cells past a row's stored ones are empty.
    qsizetype CellCount(qsizetype row) const;
    QString Cell(qsizetype row, qsizetype col) const;
    // The cell's length in UTF-16 code units.
    qsizetype CellLength(qsizetype row, qsizetype col) const;
    // The lengths of the row's first Count cells.
    void CellLengths(qsizetype row, qsizetype Count, int* Lengths) const;
    // The two rows' cells of a column compared by UTF-16 code units: <0, 0, >0.
    int CompareCells(qsizetype rowA, qsizetype rowB, qsizetype col) const;

    void reserve(qsizetype n) { FRows.reserve(size_t(n)); }
    // Removes rows from the end or adds rows without cells.
    void resize(qsizetype n);
    void clear() { resize(0); }
    void append(const QStringList& cells);
    // A row from the fields of a UTF-8 line, each field decoded on its own (a leading BOM
    // kept as a character); Undouble false takes the fields' quotes as they are.
    void AppendUtf8(QByteArrayView Line, const TUtf8Field* Fields, qsizetype Count, bool Undouble = true);
    void SetRow(qsizetype row, const QStringList& cells);
    // Sets one cell; a row with fewer cells gets empty ones up to it.
    void SetCell(qsizetype row, qsizetype col, const QString& s);
    // Keeps at most Count cells of the row.
    void TruncateRow(qsizetype row, qsizetype Count);
    // Moves a cell within every row; the cells between shift by one.
    void MoveCell(qsizetype FromIndex, qsizetype ToIndex);
    // Moves one row; the rows between shift by one.
    void Move(qsizetype FromIndex, qsizetype ToIndex);
    // Row k becomes the row that was at Order[k]; Order is a permutation of 0..size()-1.
    void Permute(const QList<int>& Order);
    void swap(TGridRows& o) noexcept;

private:
    using TBlock = char*;
    // N cells of Length characters in all; the caller writes the ends and the text.
    TBlock NewBlock(qsizetype N, qsizetype Length, bool Wide, char*& Ends, char*& Text, bool& Ends32);
    TBlock MakeBlock(const QString* cells, qsizetype n);
    TBlock CopyBlock(const char* b);
    char* Allocate(qsizetype bytes);
    // A block no row holds any more.
    void Release(const char* b);
    void Put(qsizetype row, TBlock b);
    void FreeSlabs();
    std::vector<TBlock> FRows;   // nullptr: a row without cells
    std::vector<char*> FSlabs;
    char* FNext = nullptr;       // the free part of the last slab
    qsizetype FLeft = 0;
    qsizetype FSlabSize = 0;     // the size of the last regular slab
    qsizetype FLive = 0;         // bytes of the blocks rows hold
    qsizetype FDead = 0;         // bytes of released blocks
};
