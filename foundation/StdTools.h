#pragma once
// General utilities of the program: text and number routines, delimited text,
// string lists, the settings store and the shell services.
#include <QString>
#include <QStringList>
#include <QByteArray>
#include <QtGlobal>
#include "TStringList.h"
#include "SysUtils.h"
#include "TTimer.h"
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QList>
#include <functional>
#include <type_traits>

// ---- CSV table reader ------------------------------------------------------

struct TCSVConfigRec {
    bool Initialized = false;
    bool HeaderPresent = false;
    bool AutoFindDelimeter = true;
    bool DoubledDelim = false;
    bool KeepEmptyLines = false;
    bool KeepWhteSpace = false;
    qintptr ColCount = 0;
    qintptr RowCount = 0;
    qintptr ErrorRow = 0;
    qintptr TempI = 0;
    QChar Delimeter = QChar(0);
    QChar QuoteChar = u'"';
    QString ErrorDescr;
};

struct TCSVColumnRec {
    bool ColIsEmpty = true;
    bool ColValsAllSame = true;
    QString Header;
    QList<QString> Row;
};

struct TCSVTableRec {
    TCSVConfigRec Cfg;
    QList<TCSVColumnRec> Col;
};

void ResetCSVConfig(TCSVConfigRec& Cfg);
void ClearCSVTable(TCSVTableRec& Table);
void SetupCSVConfig(TCSVConfigRec& Cfg, bool HeaderPresent, bool KeepEmptyLines, bool KeepWhteSpace,
                    bool AutoFindDelimeter, bool DoubledDelim, QChar Delimeter, QChar QuoteChar);
// Reads delimited text (quoted fields may span lines) into Table, column by column.
// Answers the number of data rows, 0 on error (Cfg.ErrorDescr tells why).
qintptr ReadCSVTable(QString& Text, TCSVTableRec& Table);

// ---- String grid helpers ---------------------------------------------------

#include "TStringGrid.h"

void CSVToGrid(TStringGrid& Grid, const TStringList& Lines, QChar Delim);
void GridToCSV(TStringGrid& Grid, TStringList& Lines, QChar Delim);
void CSVTableToGrid(TStringGrid& Grid, const TCSVTableRec& Table, int FirstRow, int HeaderRow);
void AutoSizeGridCols(TStringGrid& Grid, int ExtraChars, int MaxWidth, bool FitToClient, bool UseDeviation,
                      bool IgnoreHeader, quint8 Margin);
void AutoSizeGrid(TStringGrid& Grid, int N);
bool SetGridColWidthsStr(TStringGrid& Grid, const QString& Spec);
void SortGridByCol(TStringGrid& Grid, bool Ascending, int FromRow, int Col, int Mode);
// The clipboard text CopyGridToClipboard puts there.
QString GridToClipboardText(const TStringGrid& Grid, const QString& Separator);
void CopyGridToClipboard(TStringGrid* Grid, const QString& Separator);
void ClearGrid(TStringGrid& Grid, bool IncludeFixed, bool KeepRowCount);

// ---- Text routines ---------------------------------------------------------
// Texts are UTF-16; positions given to and answered by these routines count from 1.

// U+0000-U+001F, U+00A0, U+1680, U+180E, U+2000-U+200B, U+202F, U+205F, U+3000, U+FEFF.
bool IsWhiteSpaceChar(QChar c);

bool BitIsSet(int Value, quint8 Bit);
void DeleteAllStr(const QString& Sub, QString& S);
void DeleteChars(const QString& Chars, QString& S);
QString RemoveQuoteChars(const QString& S);
QString RemoveSpaces(const QString& S);
QString RemoveWhiteSpace(const QString& S);
QString CompactWhiteSpace(const QString& S, QChar Ch);
QString AlphaNumOnly(const QString& S);
void KeepChars(QString& S, const QString& Allowed);
void ReplaceAllStr(QString& S, const QString& Old, const QString& New, bool IgnoreCase = false);
QString PadRightStr(const QString& S, int Len, QChar Ch = u' ');
QString Int64ToHexStr(qint64 Value);
qint64 HexStrToInt64(const QString& S);
QString ProperCase(const QString& S);
bool IsNumeric(const QString& S);
int StrToIntSafe(const QString& S);
qint64 StrToInt64Safe(const QString& S);
QString IntToStrPad(int Width, QChar PadChar, qint64 Value);
int EnsureRangeInt(int Value, int Min, int Max);
qint64 EnsureRangeInt64(qint64 Value, qint64 Min, qint64 Max);
double EnsureRangeFloat(double Value, double Min, double Max);

// Removes spans from OpenMark to CloseMark; a CloseMark "EOL" (any case) ends at the line end.
// An unterminated span cuts S before it.
void RemoveDelimited(const QString& OpenMark, const QString& CloseMark, QString& S);
QString StripCommentsFromSQL(const QString& S);
QString ExtractNumberStr(const QString& S);
bool IsNumericStr(const QString& S);
double StrToFloatSafe(const QString& S);
QString ShortenStr(const QString& S, int MaxLen);
QString CountStr(const QString& Singular, const QString& Plural, const QString& Zero, qint64 Count,
                 const QString& Negative);
QString FormatNumStr(int Decimals, const QString& ThousandSep, const QString& ZeroText, double Value);
QString IncTrailingNumber(const QString& S, int Inc, int SuffixLen, int MinValue);
double StrSimilarity(const QString& A, const QString& B);
int BestMatchIndex(const QString& S, const TStringList& Items, int MinScore);
QString BestMatchStr(const QString& S, const TStringList& Items, int MinScore);
QString CellRefStr(int Col, int Row, bool AbsCol, bool AbsRow);
// Value <= 2 answers EmptyText; a non-empty NewDefaultFormat replaces the default
// pattern (first "dd/mm/yyyy") for this and later calls.
QString DateToStrDef(const QString& EmptyText, const QString& Format, const QString& NewDefaultFormat,
                     double Value);

// ---- Delimited text --------------------------------------------------------
// One delimited line: the double quote quotes, doubled inside; leading spaces are skipped,
// trailing spaces kept; an unterminated quote runs to the end of the line.

// The splitter itself, with the delimiter given. Items is overwritten in place (surplus
// lines deleted); answers the number of fields. ParseCSVLine and SplitCSVFields share it.
int SplitDelimitedLine(const QString& Line, TStringList& Items, QChar Delim);
// Candidates ",", ";", TAB, ":", "|", "&", "\", "/": the most frequent wins, earlier on ties.
// With DoubledDelim False on entry, sets it when the line separates its fields by pairs.
bool GuessCSVDelimiter(const QString& Line, QChar& Delim, bool& DoubledDelim);
// Delim u'\0' guesses the delimiter from the line.
int ParseCSVLine(const QString& Line, TStringList& Items, QChar Delim = u',');
QString StringsToCSVLine(const TStringList& Items, QChar Delim);
QString CSVQuoteField(const QString& Value, bool ReplaceDelim, const QString& Delim);
QString QuotedListStr(const TStringList& Items, const QString& OpenQuote, const QString& EscapeQuote,
                      const QString& CloseQuote);
inline QString IfThenStr(bool Cond, const QString& A, const QString& B) { return Cond ? A : B; }
bool CSVRowToPropList(const TStringList& Lines, TStringList& Out, int Row);
// The characters of a JSON string (without the enclosing quotes).
QString JSONEscapeStr(const QString& S);
// A trimmed field as one JSON value: null/true/false, a bare JSON number, else a JSON string.
QString JSONValueStr(const QString& S);
// & < > and the double quote as entities; controls other than TAB, LF and CR, U+FFFE,
// U+FFFF and lone surrogates become U+FFFD.
QString XMLEscapeStr(const QString& S);
// A field name as an XML element name: characters other than letters, digits, "_", "-"
// and "." become "_", and "_" goes before a name that does not begin with a letter or "_".
QString XMLNameStr(const QString& Name);
bool CSVToXML(const TStringList& Lines, TStringList& Out, QChar Delim);
bool CSVToJSON(const TStringList& Lines, TStringList& Out, QChar Delim);

// ---- String lists ----------------------------------------------------------
// The case-blind order is CompareTextASCII's: "a"-"z" folded to upper case, code unit by
// code unit, a prefix first. Lines inserted by SortedInsertStr carry the tag -1.

void SortStringsCI(TStringList& Items);
// Index of a line equal to S (with PrefixMatch, the first line that begins with S), or -1;
// with ReturnInsertPos the index where S belongs when it is absent.
int BinSearchStrings(const QString& S, const TStringList& Items, bool PrefixMatch, bool ReturnInsertPos);
// Linear case-blind search from First through Last (the list's end unless 0 < Last < Count).
int FindStrIndex(const QString& S, const TStringList& Items, bool Prefix, int First, int Last);
int SortedInsertStr(const QString& S, TStringList& Items, bool& Found, bool Prefix);
int SortedAddStr(const QString& S, TStringList& Items, bool Prefix);
void RemoveEmptyLines(TStringList& Items);
void RemoveDuplicateLines(TStringList& Items);
int PosWholeWord(const QString& Word, const QString& Text, int Start, int Limit, bool IgnoreCase);
QString WordAtPos(const QString& Text, int Pos, const QString& WordChars);
int CountCharsOf(const QString& Text, int MaxPos, const QString& Chars);
// Items joined by SepChar + " "; an item's own SepChar + " " or SepChar + "." is written SepChar + ".".
QString StringsToDelimStr(const TStringList& Items, QChar SepChar, int MaxLen);
void DelimStrToStrings(const QString& Text, TStringList& Items, QChar SepChar, bool ClearFirst);
QString CommentLines(const QString& Text, int SelStart, int SelLen, const QString& Prefix,
                     const QString& Suffix, bool LineMode);
QString UncommentLines(const QString& Text, int SelStart, int SelLen, const QString& Prefix,
                       const QString& Suffix, bool LineMode);
TStringList* NewStringList();
void FreeStringList(TStringList*& L);
// Creates an empty list into each variable / frees each and sets it to nullptr.
template <typename... Lists>
    requires(std::is_same_v<Lists, TStringList> && ...)
void NewStringLists(Lists*&... L)
{
    ((L = NewStringList()), ...);
}
template <typename... Lists>
    requires(std::is_same_v<Lists, TStringList> && ...)
void FreeStringLists(Lists*&... L)
{
    (FreeStringList(L), ...);
}

// ---- Settings store --------------------------------------------------------
class QWidget;

// How the unit starts and ends: the main program's way, or the style preview
// program's (only its data folder, both global lists written at every exit).
enum class TStdToolsProfile { MainProgram, PreviewProgram };
// Chooses the profile; answers False once the unit has started.
bool SetStdToolsProfile(TStdToolsProfile Profile);
// Starts the unit now (it also starts by itself on first use).
void StdToolsInitialization();

QString GetAppName();
QString GetAppPath();
QString GetAppDataPath();
QString GetAppTempPath();

bool SaveDataSet(TStringList& List, const QString& Name);
bool LoadDataSet(TStringList& List, const QString& Name);
// The file of a dataset ("" when the name reduces to nothing).
QString DataSetFileName(const QString& Name);
// A list or key name reduced to upper-case ASCII letters and digits.
QString ReduceDataSetName(const QString& Name);

void SetListValue(TStringList& List, const QString& Key, const QString& Value);
void SetListFloat(TStringList& List, const QString& Key, double Value);
void SetListBool(TStringList& List, const QString& Key, bool Value);
void SetListStrings(TStringList& List, const QString& Key, TStringList& Items);
void SaveFormPlacement(TStringList& List, const QString& Key, QWidget* Form);
QString GetListValue(TStringList& List, const QString& Key, const QString& Default);
void GetListStrings(TStringList& List, const QString& Key, TStringList& Items, bool ClearFirst);
void RestoreFormPlacement(TStringList& List, const QString& Key, QWidget* Form, bool KeepSize);
double GetListFloat(TStringList& List, const QString& Key, double Default, double Min, double Max);
int GetListInt(TStringList& List, const QString& Key, int Default, int Min, int Max);
bool GetListBool(TStringList& List, const QString& Key, bool Default);

void ConfigSetStr(const QString& Key, const QString& Value);
void ConfigSetFloat(const QString& Key, double Value);
void ConfigSetBool(const QString& Key, bool Value);
void ConfigSaveForm(const QString& Key, QWidget* Form);
QString ConfigGetStr(const QString& Key, const QString& Default);
int ConfigGetInt(const QString& Key, int Default, int Min, int Max);
bool ConfigGetBool(const QString& Key, bool Default);
void ConfigRestoreForm(const QString& Key, QWidget* Form, bool KeepSize);
void SaveSystemConfig();
void SaveSystemGlobals();

// The two global lists (loaded at start).
TStringList& SystemConfig();
TStringList& SystemGlobals();
bool SystemConfigChanged();
// The clean-up switch of the temporary folder (off unless switched on).
void SetCleanAppTempFolder(bool Value);
void CleanAppTempFolder();

// A number in the settings' general form: "." decimal, up to 15 digits, "E" exponent.
QString SettingsFloatStr(double Value);

// Window placements over a table of monitors (bounds and work areas in screen pixels).
struct TMonitorRect {
    QRect Bounds;
    QRect WorkArea;
};
struct TFormPlacement {
    QRect Bounds;            // the normal (not maximised) bounds
    bool Maximized = false;
    QSize MinSize;           // the minimum size constraints (0 = none)
};
// The index of the monitor that holds most of R (the nearest one when none does).
int MonitorIndexOf(const QRect& R, const QList<TMonitorRect>& Monitors);
// The stored value of a placement: 'HEIGHT=..; LEFT=..; MONITOR=..; STATE=..; TOP=..; WIDTH=..'.
QString FormPlacementValue(const TFormPlacement& Form, const QList<TMonitorRect>& Monitors);
// Applies a stored value to a placement; False (Form untouched) when Value is empty.
bool ApplyFormPlacement(const QString& Value, TFormPlacement& Form, const QList<TMonitorRect>& Monitors,
                        bool KeepSize);
// The monitors of the screen, in the screen's order.
QList<TMonitorRect> ScreenMonitors();

// The per-user temporary folder Parent/Name-<uid>/ (mode 0700, ours); a fresh private
// folder when that path is taken by a link, a file or a folder that is not ours alone.
QString MakePrivateTempFolder(const QString& Parent, const QString& Name);

// ---- Shell, clipboard, run-time menus and timers ---------------------------
class QPainter;
class QObject;
class TMenuItem;

// The date-time pattern of file listings (2018-08-20 13:45:00), in Qt's letters.
extern const QString ListDateTimeFormat;

int BlendColors(int C1, int C2, double Ratio);
void DrawGradient(QPainter* Canvas, const QRect& Rect, int FromColor, int ToColor, int Direction);

TMenuItem* NewMenuItem(QObject* Owner, const QString& Caption, int Tag, TNotifyEvent OnClick,
                       const QString& Hint, bool Default, int ImageIndex);

bool ConfirmYesNoCancel(const QString& Msg, bool& Cancelled);
bool ConfirmYesNoCancel(const QString& Msg);

QString BrowseForFile(const QString& InitialFile, const QString& Exts, const QString& Names,
                      const QString& DefaultExt, bool MultiSelect, bool AddAllFiles, bool ShowHidden);
// The dialog filter of BrowseForFile ("Desc|ext|Desc|ext") and its Qt form ("Desc (ext);;...").
QString BrowseFilterStr(const QString& Exts, const QString& Names, bool AddAllFiles);
QString FilterToQtFilter(const QString& Filter);
// The dialog title: the application title + " - Save File As..." or " - Open File...".
QString BrowseTitleStr(bool SaveDialog);

// A parameterless method of an object, held weakly: once the object is gone it is not called.
struct TObjProcedure {
    TObjProcedure() = default;
    TObjProcedure(QObject* Obj, std::function<void()> Proc) : Obj(Obj), Proc(std::move(Proc)), Bound(Obj != nullptr) {}
    template <class T, class M, class = std::enable_if_t<std::is_base_of_v<QObject, T> && std::is_base_of_v<M, T>>>
    TObjProcedure(T* Obj, void (M::*Method)()) : Obj(Obj), Proc([Obj, Method] { (Obj->*Method)(); }), Bound(Obj != nullptr) {}
    bool Assigned() const { return bool(Proc) && (!Bound || !Obj.isNull()); }
    bool ObjectGone() const { return Bound && Obj.isNull(); }
    void operator()() const { if (Assigned()) Proc(); }
    QPointer<QObject> Obj;
    std::function<void()> Proc;
    bool Bound = false;
};
using TStdProcedure = std::function<void()>;

class TPulseTimer : public TTimer {
    Q_OBJECT
public:
    TPulseTimer();
    ~TPulseTimer() override;
    TObjProcedure PulsedProcObj;
    TStdProcedure PulsedProcStd;
    int PulseCount = 0;
    // Pulse timers alive in the process.
    static int LiveCount();
private:
    void Tick();
};

void PulseCall(int IntervalMs, int Count, TObjProcedure Method);

bool ShellOpen(const QString& FileName, const QString& Params, int ShowCmd, const QString& Folder);
// Starts a program with an argument list, never through a shell; True when it started.
bool ShellStart(const QString& Program, const QStringList& Args, const QString& Folder);
bool ShowInExplorer(const QString& FileName, int ShowCmd);
void ListFilesCSV(const QString& Path, const QString& Mask, TStringList& Rows, int Attr, bool Recursive, bool AsCSV);
QString FileAttrStr(int Attr);
// The attribute value of a file: $1 read-only, $2 hidden, $10 folder, $400 link; $80 when none.
int FileAttrOf(const QString& FileName);
QString ExcludeTrailingDelims(const QString& Path);
int ShellDelete(const QString& Path, bool ToRecycleBin);
bool DeleteFolder(const QString& Path, bool ToRecycleBin);
void SaveDebugList(TStringList& List, bool Open, const QString& Folder, const QString& FileName);

QString GetSpecialFolder(int CSIDL);
QString GetAppDataFolder();
QString GetDesktopFolder();
QString GetDocumentsFolder();
QString GetTempFolder();
QString GetExeFolder();
bool GetFileVersionNums(qintptr Instance, int& Major, int& Minor, int& Release, int& Build);
bool GetFileVersionNums(int& Major, int& Minor, int& Release, int& Build);
QString GetAppVersionStr();

void SetClipboardText(const QString& S);
QString GetClipboardText(bool OnlyIfText);

bool CheckOtherInstance();
void ReleaseInstanceAtoms();
// The path delimiter text ("/").
QString PathDelim();

