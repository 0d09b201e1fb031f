#pragma once
// The program's own SQLite VFS: the unix VFS, with names under /proc/self/fd/ handed to the
// system unchanged (the unix VFS would resolve them to the folder's name first), so that a
// database made in a held folder, its journal and its WAL are reached through the folder's
// descriptor and never by a name another process can redirect. Every other call is the unix
// VFS's own. It is registered once, on first use, and never as the default.
#include "StdCheckedWrite.h"

#include <QByteArray>
#include <memory>

// The VFS that opens FileName: the held-folder VFS for a name under /proc/self/fd/ (a name
// no open then finds when it could not be registered), else nullptr (the default).
const char* VfsForFileName(const QByteArray& FileName);

// Whether Name in the folder Dir leads to the regular file Id (a link there is no file): 0 when
// it does, -1 when another file or none is there, else the errno of a look-up the system refused.
int FileStillThere(int Dir, const QByteArray& Name, TFileId Id);

// The file a database open through the VFS under Path must reach: Name in the folder held by
// Dir, of identity Id. While the returned handle lives, a main database opened under Path is
// checked before SQLite reads or writes a page of it (the name still leads to Id, and the file
// SQLite opened is the one at the name); any other file is refused unopened, *Refused set to
// FileStillThere's answer (-1 for another file, or the errno of the look-up).
std::shared_ptr<void> ExpectDatabaseFile(const QByteArray& Path, int Dir, const QByteArray& Name, TFileId Id,
                                         int* Refused);
