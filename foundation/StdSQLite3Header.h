#pragma once
// The 100-byte header of an SQLite database file, read without opening the database.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

struct TSQLite3FileHeader {
    // The header as stored in the file; multi-byte fields in the machine's order.
    char Ident[16] = {};
    quint16 PageSize = 0;               // 1 stands for 65536, as stored
    quint8 FileFormatWriteVer = 0;
    quint8 FileFormatReadVer = 0;
    quint8 UnusedPageBytes = 0;
    quint8 MaxPayload = 0;
    quint8 MinPayload = 0;
    quint8 LeafPayload = 0;
    quint32 FileChangeCounter = 0;
    quint32 PagesInDB = 0;
    quint32 FirstFreelistTrunkPage = 0;
    quint32 TotalFreelistPages = 0;
    quint32 SchemaCookie = 0;
    quint32 SchemaFormat = 0;
    quint32 DefaultPageCache = 0;
    quint32 LargestRootBTree = 0;
    quint32 DBTextEncoding = 0;
    quint32 UserVersion = 0;
    quint32 IncrementalVacuumMode = 0;
    quint32 ApplicationID = 0;
    quint8 Reserved[20] = {};
    quint32 VersionValidForNo = 0;
    quint32 SQLiteVersionNo = 0;
    // From the file system.
    int Status = 0;                     // 0 Ready, -1 Invalid, 1 Inaccessible, 2 Missing, 3 Locked
    int userInt = 0;
    qint64 FileSize = 0;
    double Modified = 0;                // days since 1899-12-30, local time
    QString StatusText;
};

// Fills Header from the file; every outcome is a status, nothing is raised.
void ReadDBFileHeader(const QString& FileName, TSQLite3FileHeader& Header);
// The same for a path given as the file system's bytes (a name that is not UTF-8 too).
void ReadDBFileHeaderAt(const QByteArray& Path, TSQLite3FileHeader& Header);

// Whether opening FileName can neither block nor read a device: a regular file (links
// followed) or a name that does not exist yet. Every file the SQLite layer opens is checked.
bool IsRegularOrNewFile(const QString& FileName);
// The same for a path given as the file system's bytes.
bool IsRegularOrNewFileAt(const QByteArray& Path);
