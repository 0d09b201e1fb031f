/*
 * Searches for databases in two ways: by file mask on disk, keeping files whose header gives
 * status 0, and by a LIKE query on sqlite_master inside candidate files. SearchPlaces and
 * SearchCandidates work out what SearchDBFiles and SearchSchemas go through. A file is carried as
 * its shown text together with its name's own bytes, in lists matched by index, because the text
 * of a name that is not UTF-8 does not lead back to the file. Progress, stopping and stored
 * knowledge come through TSearchPorts, whose members may be left unset.
 */
#include "KvdSearch.h"

#include "KvdProjects.h"
#include "StdSQLite3.h"
#include "StdToolsFileMask.h"
#include "TStringList.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <sqlite3.h>

QString SearchFileMask(const QString& Text)
{
    QString m = Text;
    // Both tests look at the mask as built so far: "abc" becomes "*abc*" and then "*abc*.*",
    // "a.db" becomes "*a.db*", and "*.db" passes unchanged. Empty text ends as "**.*".
    if (!m.contains(u'*')) m = u'*' + m + u'*';
    if (!m.contains(u'.')) m += QStringLiteral(".*");
    return m;
}

QString SearchLikePattern(const QString& Text)
{
    // An underscore does not prevent the wrapping: "a_c" becomes "%a_c%", where "_" still stands
    // for one character. Empty text gives "%%", which matches any text.
    return Text.contains(u'%') ? Text : u'%' + Text + u'%';
}

QString SearchHistoryAdd(QStringList& History, const QString& Text)
{
    const QString t = Text.trimmed();
    // The first match wins and keeps its longer wording: "cust" moves an existing "Customers" to
    // the top and adds nothing, yet the answer is "cust". Blank text matches the first line, so it
    // leaves a filled history unchanged.
    for (qsizetype i = 0; i < History.size(); ++i)
        if (CompareTextASCII(QStringView(History[i]).left(t.size()), t) == 0 && History[i].size() >= t.size()) {
            History.move(i, 0);
            return t;
        }
    History.insert(0, t);
    return t;
}

namespace {
// A file of the schema searches: the text it is listed by and its name's own bytes, which tell
// two files apart whose names show alike (a name that is not UTF-8 shows U+FFFD).
struct TSearchFile {
    QString Text;
    QByteArray Name;
    bool operator==(const TSearchFile&) const = default;
};

const QString& textOf(const QString& S)
{
    return S;
}

const QString& textOf(const TSearchFile& F)
{
    return F.Text;
}

// Sorts case-blind by text (ties in their order) and drops blank ones and identical ones.
template <typename T>
void sortSearchItems(QList<T>& Items)
{
    Items.removeIf([](const T& s) { return textOf(s).trimmed().isEmpty(); });
    std::stable_sort(Items.begin(), Items.end(),
                     [](const T& a, const T& b) { return CompareTextASCII(textOf(a), textOf(b)) < 0; });
    // identical items end up within one run of case-blind equal texts
    QList<T> out;
    out.reserve(Items.size());
    qsizetype runStart = 0;
    for (const T& n : Items) {
        // Identical items need not be neighbours: "A.db", "a.db", "A.db" are equal case-blind and
        // the stable sort leaves them in that order. So each item is compared with the kept ones
        // of its run, and the third is dropped. A new run begins at out.size(), the place its
        // first item will take.
        if (!out.isEmpty() && CompareTextASCII(textOf(out.last()), textOf(n)) != 0) runStart = out.size();
        bool seen = false;
        for (qsizetype j = runStart; j < out.size() && !seen; ++j) seen = out[j] == n;
        if (!seen) out << n;
    }
    Items = std::move(out);
}

// Line's file part, with the bytes kept for it (none: its text's own).
TSearchFile searchFile(const QString& Line, const QByteArray& Name)
{
    const QString f = listEntryFile(Line);
    return {f, Name.isEmpty() ? QFile::encodeName(f) : Name};
}

QStringList searchFileTexts(const QList<TSearchFile>& Files, QList<QByteArray>* Names)
{
    QStringList l;
    if (Names) Names->clear();
    for (const TSearchFile& f : Files) {
        l << f.Text;
        if (Names) *Names << f.Name;
    }
    return l;
}
}  // namespace

void SortSearchNames(QStringList& Names)
{
    sortSearchItems(Names);
}

QList<TSearchPlace> SearchPlaces(const QStringList& FileEntries, bool Specified, const QString& Folder,
                                 bool SubFolders)
{
    QList<TSearchPlace> l;
    if (FileEntries.isEmpty() || Specified) {
        l.append({Folder, SubFolders});
        return l;
    }
    QStringList folders;
    for (const QString& e : FileEntries) {
        // An entry without a folder part adds no place, so the answer can be empty, and
        // SearchDBFiles then finds nothing.
        const QString f = EntryFolderPart(listEntryFile(e));
        if (!f.isEmpty() && !folders.contains(f)) folders << f;
    }
    for (const QString& f : folders) l.append({f, false});
    return l;
}

QStringList SearchCandidates(int LookIn, bool TableSearch, const QStringList& FileEntries,
                             const QStringList& ResultLines, const QList<QByteArray>& ResultNames,
                             QList<QByteArray>* Names)
{
    // LookIn 0, 1 and 2 become the bit sets 1, 2 and 3: file list, result lines, both. With LookIn
    // 1 a table search reads the file list as well.
    const int bits = LookIn + 1;
    QList<TSearchFile> c;
    if ((bits & 1) || TableSearch)
        for (const QString& e : FileEntries) c << searchFile(e, QByteArray());
    // value(i) gives empty bytes past the end of ResultNames, so the list may be shorter than
    // ResultLines; searchFile then encodes the text.
    if (bits & 2)
        for (qsizetype i = 0; i < ResultLines.size(); ++i) c << searchFile(ResultLines[i], ResultNames.value(i));
    sortSearchItems(c);
    return searchFileTexts(c, Names);
}

namespace {
// A file's header, read by the name's bytes (the port, where set, by its text)
void readHeader(const TSearchPorts& P, const QString& File, const QByteArray& Name, TSQLite3FileHeader& H)
{
    if (P.ReadHeader) P.ReadHeader(File, H);
    else ReadDBFileHeaderAt(Name, H);
}
void addLine(const TSearchPorts& P, const QString& Line)
{
    if (P.AddLine) P.AddLine(Line);
}
bool stopped(const TSearchPorts& P)
{
    return P.Stopped && P.Stopped();
}

// The collected names as one block of file-system bytes, each name ended by a NUL, and where
// each begins: a few bytes per name beside its text.
struct TNameStore {
    QByteArray Text;
    // Offsets rather than pointers, because Text may move in memory as it grows.
    QList<qsizetype> Starts;

    // Folder is put straight before Name, so it has to bring its own trailing separator.
    void Add(const QByteArray& Folder, const char* Name, std::size_t Len)
    {
        Starts.append(Text.size());
        Text.append(Folder).append(Name, qsizetype(Len)).append('\0');
    }
    const char* At(qsizetype Start) const { return Text.constData() + Start; }
    // Case-blind order, identical names next to each other, then each name once.
    void SortUnique()
    {
        const auto less = [this](qsizetype a, qsizetype b) {
            const char *x = At(a), *y = At(b);
            const int c = CompareFileNames(x, std::strlen(x), y, std::strlen(y));
            // Names equal case-blind are ordered by their bytes. Without this, identical names
            // might not be neighbours, and std::unique would leave repeats.
            return c != 0 ? c < 0 : std::strcmp(x, y) < 0;
        };
        std::sort(Starts.begin(), Starts.end(), less);
        Starts.erase(std::unique(Starts.begin(), Starts.end(),
                                 [this](qsizetype a, qsizetype b) { return std::strcmp(At(a), At(b)) == 0; }),
                     Starts.end());
    }
};
}  // namespace

QStringList SearchDBFiles(const QList<TSearchPlace>& Places, const QString& Mask, const TSearchPorts& Ports,
                          QList<QByteArray>* Names)
{
    if (Names) Names->clear();
    if (Ports.ClearLines) Ports.ClearLines();
    addLine(Ports, QStringLiteral("Finding files, please wait..."));
    const TFileMask mask(Mask);
    TNameStore names;
    const auto stop = [&Ports] { return stopped(Ports); };
    for (const TSearchPlace& p : Places) {
        // A stop while collecting answers nothing, since no file has been checked yet; a stop in
        // the checking loop below answers the files kept so far.
        if (stopped(Ports)) return {};
        if (!p.Folder.trimmed().isEmpty() &&
            !ForEachFile(
                p.Folder, mask, p.SubFolders, false,
                [&names](const QByteArray& Folder, const char* Name, std::size_t Len) { names.Add(Folder, Name, Len); },
                stop))
            return {};
    }
    addLine(Ports, QStringLiteral("Checking validity..."));
    // Places that overlap can deliver a file twice. Removing repeats before the headers are read
    // means each file is checked once.
    names.SortUnique();
    QStringList kept;
    bool locked = false;
    for (qsizetype start : names.Starts) {
        if (stopped(Ports)) return kept;
        // read by the name's bytes, which need not be UTF-8 (the shown text then holds U+FFFD)
        const char* path = names.At(start);
        const QString n = QFile::decodeName(path);
        TSQLite3FileHeader h;
        // fromRawData borrows the bytes without copying them, so names must not change during this
        // loop.
        readHeader(Ports, n, QByteArray::fromRawData(path, qsizetype(std::strlen(path))), h);
        if (h.Status == 0) {
            kept << n;
            if (Names) *Names << QByteArray(path);
        } else if (h.Status == 3) {
            locked = true;
            addLine(Ports, QStringLiteral("Error reading Locked file: \"") + n + u'"');
        }
    }
    addLine(Ports, QStringLiteral("Finding Complete."));
    if (locked) {
        addLine(Ports, QStringLiteral("Failed to read some files (see above)... "));
        if (Ports.Pause) Ports.Pause(3000);
    }
    return kept;
}

QString SearchResultOpenRefusal(const QString& Listed, const QByteArray& Name)
{
    // With bytes given, the text must encode back to exactly those: a lone byte FF is shown as
    // U+FFFD, which encodes differently, so that file is refused. Without them, a text holding
    // U+FFFD passes if such a file exists, since the character can be a real part of a name.
    if (Name.isEmpty() ? !Listed.contains(QChar(QChar::ReplacementCharacter)) || QFileInfo::exists(listEntryFile(Listed))
                       : QFile::encodeName(listEntryFile(Listed)) == Name)
        return QString();
    return QStringLiteral("Error opening Database: the name of \"") + Listed +
           QStringLiteral("\" is not UTF-8 text, so the file cannot be reached by it. Renaming the file "
                          "(to a name in UTF-8) lets it be opened.");
}

QStringList SearchSchemas(TSQLite3Database& DB, const QStringList& Candidates, const QString& Pattern,
                          bool FieldSearch, const TSearchPorts& Ports, const QList<QByteArray>& CandidateNames,
                          QList<QByteArray>* Names)
{
    if (Names) Names->clear();
    if (Ports.ClearLines) Ports.ClearLines();
    addLine(Ports, FieldSearch ? QStringLiteral("Finding Table objects, please wait...")
                               : QStringLiteral("Finding Tables, please wait..."));
    QList<TSearchFile> files;
    for (qsizetype i = 0; i < Candidates.size(); ++i) files << searchFile(Candidates[i], CandidateNames.value(i));
    addLine(Ports, QStringLiteral("Checking validity..."));
    sortSearchItems(files);
    // The field search matches the whole CREATE text, so column, constraint, index and trigger
    // names are found, and the table's own name too. For an index or trigger, tbl_name is the
    // table it belongs to, and GROUP BY leaves one line per table however many of its objects
    // match.
    const QString sql = FieldSearch
                            ? QStringLiteral("SELECT tbl_name FROM sqlite_master WHERE sql LIKE ?1 GROUP BY tbl_name")
                            : QStringLiteral("SELECT tbl_name FROM sqlite_master WHERE tbl_name LIKE ?1 GROUP BY tbl_name");
    QStringList lines;
    for (const TSearchFile& f : files) {
        if (stopped(Ports)) break;
        // the project knows its files by their texts: a text that is not the name tells nothing of the file
        int status = 0;
        // A stored status saves reading the file. It is asked for when the text encodes to the
        // file's own bytes; if the port is unset or answers false, the header is read after all.
        if (QFile::encodeName(f.Text) != f.Name || !Ports.StoredStatus || !Ports.StoredStatus(f.Text, status)) {
            TSQLite3FileHeader h;
            readHeader(Ports, f.Text, f.Name, h);
            status = h.Status;
        }
        if (status != 0) continue;
        try {
            if (!DB.OpenAt(f.Name, 0, true, true, false)) continue;
            if (auto st = DB.Prepare(sql)) {
                st->BindText(1, Pattern);
                while (st->Step() == SQLITE_ROW) {
                    lines << f.Text + QStringLiteral(" | ") + st->ColumnText(0);
                    if (Names) *Names << f.Name;
                }
            }
        } catch (...) {
            // a file that cannot be read is skipped
        }
        // Reached after an exception too, which frees the one connection for the next file. Lines
        // found before the exception stay in the answer.
        DB.Close();
    }
    return lines;
}

void AddSearchResult(TStringList& FileEntries, const QString& Line)
{
    // The lookup uses the file part alone, so adding another table of a file already listed
    // overwrites that file's entry. A negative index means the file is not listed.
    const int i = RemoveEntryIndex(FileEntries, listEntryFile(Line));
    if (i >= 0) FileEntries[i] = Line;
    else FileEntries.Add(Line);
}

QString SearchHelpText(int Tab)
{
    switch (Tab) {
    case 0:
        return QStringLiteral("Find Database files                                     (Click to expand Help)\r\n  \r\n  Specify a File-name or part thereof to search for.\r\n    - Use file wildcard underscore ( _ ) to substitute a letter or\r\n    - wildcard asterisk ( * ) to substitute part of a word.\r\n  \r\n  Tick \"I want to specify...\" to show the folder-selection and browse button.  Un-tick it to look \r\n    within the current Project folders only.\r\n  \r\n  Tick \"Include sub folders...\" to search the entire downward folder tree. Note that this might\r\n    cause long-running searches.\r\n  Folders and files whose names begin with a dot are skipped.");
    case 1:
        return QStringLiteral("Find Data Tables                                        (Click to expand Help)\r\n  \r\n  Specify a Table-name or part thereof to search for.\r\n\r\n    - You may use SQL wildcard underscore ( _ ) to substitue a character or\r\n    - SQL wildcard percent ( % ) to substitute any group of characters (or no group).\r\n    - Not specifying any wildcard will match the text as part of a Table-name.\r\n  \r\n  The search results will list links to Databse files and tables (in parentheses) with Table-names\r\n    that match the search criteria.\r\n  Use the  \"Look inside...\" setting to control which Databases to search.");
    default:
        return QStringLiteral("Find Database Fields or Objects                    (Click to expand Help)\r\n  \r\n   Specify a Field-name, Trigger, Key or Index name or part thereof to search for.\r\n\r\n    - You may use SQL wildcard underscore ( _ ) to substitue a character or\r\n    - SQL wildcard percent ( % ) to substitute any group of characters (or no group).\r\n    - Not specifying any wildcard will match the text as part of a Table-object name.\r\n  \r\n  The search results will list links to Databse files and tables (in parentheses) which contain database\r\n    objects that match the search criteria.\r\n  Use the  \"Look inside...\" setting to control which Databases to search.");
    }
}
