/*
 * Turns a SQLite file header into the captions and values of an information page, and keeps the
 * program's settings within range before storing them. The settings go through in two steps:
 * CfgEditsLeave reads and limits the typed texts, and StoreCfgEdits then writes the result without
 * checking it again, so that order matters. Saving the log and starting the program anew are small
 * helpers beside these.
 */
#include "KvdDBInfo.h"

#include "KvdProjects.h"
#include "KvdSaveTarget.h"
#include "StdSQLite3.h"
#include "StdToolsFiles.h"
#include "StdToolsSettings.h"
#include "StdToolsText.h"
#include "SysUtils.h"


// The caption must match exactly, including its ": " at the end. The pointer leads into Lines, so
// it is valid only while the page lives and its list is unchanged; an unknown caption gives
// nullptr.
const TDBInfoLine* TDBInfoPage::Line(const QString& Caption) const
{
    for (const TDBInfoLine& l : Lines)
        if (l.Caption == Caption) return &l;
    return nullptr;
}

QString BlankThousands(qint64 Value, const QString& ZeroText)
{
    if (Value == 0) return ZeroText;
    // The sign is set aside so that it does not count as a digit: -123 stays "-123". Going from
    // the right keeps the insert positions correct: 1234567 becomes "1234 567", then "1 234 567".
    QString n = QString::number(Value < 0 ? -Value : Value);
    for (qsizetype i = n.size() - 3; i > 0; i -= 3) n.insert(i, u' ');
    return Value < 0 ? u'-' + n : n;
}

TDBInfoPage DBInfoPage(const QString& FileName, const TSQLite3FileHeader& h)
{
    TDBInfoPage p;
    const QString file = FileName.trimmed();
    if (file.isEmpty()) {
        p.Title = QStringLiteral("---");
        p.Folder = QStringLiteral("(Invalid selection)");
    } else {
        // Underscores become blanks in the title only; the "File Name: " line keeps the real name.
        p.Title = EntryBaseName(file).replace(u'_', u' ');
        p.Folder = EntryFolderPart(file);
    }
    // Lines that would mislead without a readable header test this and stay empty; the others show
    // whatever the struct holds.
    const bool ok = h.Status == 0;
    // The header stores the page size in 16 bits, where 65536 does not fit, so the file format
    // writes it as 1.
    const qint64 pageSize = h.PageSize == 1 ? 65536 : qint64(h.PageSize);
    const auto mode = [](int v) { return v < 2 ? QStringLiteral("Legacy Mode") : QStringLiteral("WAL Mode"); };
    const QString bytes = QStringLiteral("bytes"), pages = QStringLiteral("pages");
    const auto num = [](qint64 v) { return BlankThousands(v, QStringLiteral("---")); };
    QString encoding;
    switch (h.DBTextEncoding) {
    case 1: encoding = QStringLiteral("UTF-8"); break;
    case 2: encoding = QStringLiteral("UTF-16le"); break;
    case 3: encoding = QStringLiteral("UTF-16be"); break;
    default: encoding = QStringLiteral("---");
    }
    // Shown in decimal and hexadecimal: 4660 gives "[ 4 660 ]   0x1234". Only the digits are put
    // in upper case, so the prefix stays "0x".
    const QString appId = h.ApplicationID == 0
                              ? QStringLiteral("[ Unset ]")
                              : QStringLiteral("[ ") + BlankThousands(h.ApplicationID, QString()) + QStringLiteral(" ]   0x")
                                    + QString::number(h.ApplicationID, 16).toUpper();
    // The user version is read as signed, so a value with all 32 bits set shows as -1, and zero
    // shows as an empty text. The implied size is multiplied in 64 bits, as 65536 times 100000
    // pages already exceeds 32 bits. The root B-tree line carries an extra flag, true only for a
    // readable header with incremental vacuum on.
    p.Lines = {
        {QStringLiteral("File Name: "), EntryNameOnly(file), {}},
        {QStringLiteral("Status: "), h.StatusText, {}},
        {QStringLiteral("Last Modified: "), h.Modified == 0 ? QString() : FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), h.Modified), {}},
        {QStringLiteral("Application ID: "), ok ? appId : QString(), {}},
        {QStringLiteral("User Version No: "), BlankThousands(qint32(h.UserVersion), QString()), {}},
        {QStringLiteral("Last Update by: "), ok ? QStringLiteral("SQLite ver:   ") + BlankThousands(h.SQLiteVersionNo, QStringLiteral("0")) : QString(), {}},
        {QStringLiteral("Total Freelist Pages: "), QString::number(h.TotalFreelistPages), {}},
        {QStringLiteral("First Freelist Page: "), QString::number(h.FirstFreelistTrunkPage), {}},
        {QStringLiteral("Text Encoding: "), encoding, {}},
        {QStringLiteral("Schema Cookie: "), !ok ? QString() : h.SchemaCookie == 0 ? QStringLiteral("-") : QStringLiteral("0x") + QString::number(h.SchemaCookie, 16).toUpper(), {}},
        {QStringLiteral("Schema Format: "), QString::number(h.SchemaFormat), {}},
        {QStringLiteral("Total Schema Changes: "), QString::number(h.FileChangeCounter), {}},
        {QStringLiteral("Changes for this Version: "), QString::number(h.VersionValidForNo), {}},
        {QStringLiteral("Write-Mode: "), ok ? mode(h.FileFormatWriteVer) : QString(), {}},
        {QStringLiteral("Read-Mode: "), ok ? mode(h.FileFormatReadVer) : QString(), {}},
        {QStringLiteral("DB Page-Size: "), num(pageSize), bytes},
        {QStringLiteral("Total Pages: "), num(h.PagesInDB), pages},
        {QStringLiteral("Vacuum Mode: "), !ok ? QString() : h.IncrementalVacuumMode != 0 ? QStringLiteral("Incremental Vacuum") : QStringLiteral("Normal"), {}},
        {QStringLiteral("Implied DB Size: "), num(pageSize * qint64(h.PagesInDB)), bytes},
        {QStringLiteral("Largest Root B-Tree on: "), QString::number(h.LargestRootBTree), {}, ok && h.IncrementalVacuumMode != 0},
        {QStringLiteral("Actual File-Size: "), num(h.FileSize), bytes},
        {QStringLiteral("Default Page-cache: "), num(h.DefaultPageCache), pages},
    };
    return p;
}

// Writes the limited numbers back into the texts, so the boxes show what is really in force: a
// query limit of 5 becomes 10, and 200000 becomes 100000. The edit limit stops at 10000.
void CfgEditsLeave(TKvdOviewCfg& Cfg, TCfgEditTexts& Texts)
{
    Cfg.QryLimit = int(EnsureRangeInt64(StrToInt64Safe(Texts.QryLimit), 10, 100000));
    Cfg.EdtLimit = int(EnsureRangeInt64(StrToInt64Safe(Texts.EdtLimit), 10, 10000));
    Cfg.ResNULLs = Texts.ResNULLs;
    Texts.QryLimit = QString::number(Cfg.QryLimit);
    Texts.EdtLimit = QString::number(Cfg.EdtLimit);
}

void StoreCfgEdits(const TKvdOviewCfg& Cfg)
{
    ConfigSetStr(QStringLiteral("QryLimit"), QString::number(Cfg.QryLimit));
    ConfigSetStr(QStringLiteral("EdtLimit"), QString::number(Cfg.EdtLimit));
    ConfigSetStr(QStringLiteral("ResNULLs"), Cfg.ResNULLs);
    // Updates the running program's NULL text along with the stored setting, so the two do not
    // differ until the next start.
    ResultNullText = Cfg.ResNULLs.toUtf8();
}

// Limits the values in Cfg itself before storing them, so the caller's copy matches what is saved.
// The export line count may be 0, while the history keeps at least 10.
void StoreCfgSpins(TKvdOviewCfg& Cfg)
{
    Cfg.Max_Hist = EnsureRangeInt(Cfg.Max_Hist, 10, 10000);
    Cfg.MaxSQLExportValuesLines = EnsureRangeInt(Cfg.MaxSQLExportValuesLines, 0, 10000);
    ConfigSetStr(QStringLiteral("Max_Hist"), QString::number(Cfg.Max_Hist));
    ConfigSetStr(QStringLiteral("MaxSQLExportValuesLines"), QString::number(Cfg.MaxSQLExportValuesLines));
}

bool SaveLogLines(const QString& FileName, const QStringList& Lines, const TWriteHeldTest& Held, QString& Error)
{
    QByteArray text;
    // Each line gets its own ending, the last one too; an empty list makes an empty text, which is
    // still handed on to be saved.
    for (const QString& l : Lines) text += l.toUtf8() + "\r\n";
    return SaveBytesToTarget(FileName, Held, text, Error);
}

QString LogSaveErrorText(const QString& FileName, const QString& Error)
{
    return QStringLiteral("Could not Save to \"") + FileName + QStringLiteral("\":\r") + Error;
}

TRestartLauncher& RestartLauncher()
{
    // Set up on the first call and then kept. Because a reference is returned, a caller can assign
    // another function, and later calls get that one instead of ShellStart.
    static TRestartLauncher l = [](const QString& Program, const QStringList& Args, const QString& Folder) {
        return ShellStart(Program, Args, Folder);
    };
    return l;
}
