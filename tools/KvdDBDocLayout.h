#pragma once
// Schema documents of one database file: the snapshot, its loading, the text documentation, the
// SQL script, the column prototypes, the schema check and the HTML page, written to a stream.
#include <QIODevice>
#include <QList>
#include <QString>

#include "KvdTableLayout.h"
#include "KvdViewLayout.h"
#include "StdCheckedWrite.h"
#include "StdSQLite3Header.h"
#include "TStringList.h"

// What the snapshot keeps of a table beside its layout.
struct TDBTableExtra {
    // For a layout the exact reader refused: its CREATE statements as stored (table, indexes,
    // triggers), each ended by ";" and CR LF.
    QString StoredSQL;
    // A table SQLite makes itself ("sqlite_" names, shadow tables): not created by the script.
    bool Internal = false;
    // A STRICT table: its ANY columns take every value as it is.
    bool Strict = false;
};

// A table of the catalogue that could not be read: in no document but named by each.
struct TDBLeftOut {
    QString Name;
    QString Reason;     // SQLite's error when it gave one
    QString StoredSQL;  // its CREATE statement as stored
    // "Table "<name>" could not be read: <reason>"
    QString Text() const;
};

struct TDBLayout {
    QString sFile;
    QString sProps;
    TSQLite3FileHeader dHdr;
    QList<TTableLayout> aTbl;
    QList<TViewLayout> aVws;
    QList<TDBTableExtra> aTblExtra;  // one per aTbl entry
    QList<TTriggerList> aVwTrigs;    // one per aVws entry: the view's triggers (INSTEAD OF), as stored
    QList<TDBLeftOut> aLeftOut;      // the tables that could not be read
};

namespace KvdDBDocLayout {
// ---- model and loading ----
void ClearDBLayout(TDBLayout& Layout);
void LoadDBLayout(TDBLayout& Layout, const QString& FileName);
void WriteDocLine(QIODevice& Stream, const QString& Text, bool AddLineBreak = true);
void AddDocAnchor(const QString& Key, const QString& Anchor, bool ClearFirst);
QString FindDocAnchor(const QString& Key);
TStringList& DocAnchorList();
// The collation names of the last load, upper-cased, joined with ",".
QString& DocCollationList();

// Entry routines; the documents are UTF-8 lines ended by CR LF.
void WriteDBDoc(QIODevice& Stream, const QString& FileName, int Mode);
void WritePrototypeDoc(QIODevice& Stream, const QString& FileName, int Mode);
void WriteDBCheck(QIODevice& Stream, const QString& FileName, int Mode);
void GetDBDoc(TStringList& Lines, const QString& FileName, int Mode);
void GetPrototypes(TStringList& Lines, const QString& FileName, int Mode);
void GetDBCheck(TStringList& Lines, const QString& FileName, int Mode);
// The same documents as one text (CR LF lines), for the saves and exports.
QByteArray DBDocBytes(const QString& FileName, int Mode);
// The same for a file export: false with the error document's text (without "#ERROR: ") when the
// file could not be documented.
bool DBDocExportBytes(const QString& FileName, int Mode, QByteArray& Bytes, QString& Error);

// Shared pieces
QString TableKeyText(const TTableLayout& T);
// The keys the documents list and count: each column's own REFERENCES as an unnamed foreign key
// on that column, in column order, then the table constraints.
TFKeyList TableKeys(const TTableLayout& T);
QString DeclaredTypeAffinity(const QString& DeclType);
// %Ns / %-Ns of printf: padded to N, never cut.
QString PadL(const QString& S, int N);
QString PadR(const QString& S, int N);
QString CountText(qsizetype Count);
QString DBName(const QString& File);
QString NumberText(double Value, const QString& ZeroText = QStringLiteral("0"));
QString EncodingText(quint32 Enc);
QString KeyKindText(int Kind);
QString TriggerTimingEventText(const TTriggerLayout& t);
// The text documents' trigger block of a table or view (Owner "Table" or "View"); nothing when
// there are no triggers.
void WriteTriggerBlock(QIODevice& Stream, const TTriggerList& Trigs, const char* Owner, int J);
// A stored statement ended by ";": on a line of its own after a "--" comment, after the closing
// "*/" of a comment left open.
QString EndedStatement(const QString& SQL);
// A column list split at commas, each name trimmed.
QStringList KeyList(const QString& K);
// Col occurs in List as a whole word, case ignored.
bool HoldsColumn(const QString& List, const QString& Col);
// The header's property lines (label, value): the text documentation's ten; Check: the check's
// ten (with the schema version, without incremental vacuum); HTML: the page's, numbers without unit.
enum class TPropsFor { Text, Check, HTML };
QList<QPair<QString, QString>> HeaderProperties(const TDBLayout& L, TPropsFor For);

// ---- text, script, prototypes ----
void WriteDBText(QIODevice& Stream, TDBLayout& Layout, int I);
void WriteTableText(QIODevice& Stream, const TTableLayout& T, int I);
void WriteViewText(QIODevice& Stream, const TViewLayout& V, int I, const TTriggerList& Trigs = {});
void WriteDBScript(QIODevice& Stream, TDBLayout& Layout, int I);
void WriteTableScript(QIODevice& Stream, TTableLayout& T, const TDBTableExtra& X, int I);
void WriteViewScript(QIODevice& Stream, TViewLayout& V, int I);
void WritePrototypes(QIODevice& Stream, TDBLayout& Layout, int I);
void WriteTablePrototype(QIODevice& Stream, const TTableLayout& T, bool WithTypes, int I);
void WriteViewPrototype(QIODevice& Stream, const TViewLayout& V, bool WithTypes, int I);
// The value of a pragma line as the script writes it: numbers and plain words as read, else
// an SQL string.
QString ScriptPragmaValue(const QString& Value);

// ---- schema check ----
void CheckDB(QIODevice& Stream, TDBLayout& Layout, int I);
void CheckTable(QIODevice& Stream, const TTableLayout& T, const TDBLayout& Layout, int I, int& Errors, int& Warnings,
                const TDBTableExtra& X = TDBTableExtra());
void CheckView(QIODevice& Stream, const TViewLayout& V, const TDBLayout& Layout, int I, int& Errors, int& Warnings,
               qsizetype Triggers = 0);

// ---- HTML ----
void WriteDBHTML(QIODevice& Stream, TDBLayout& Layout, int I);
void WriteTableHTML(QIODevice& Stream, TTableLayout& T, int I, const TDBTableExtra& X = TDBTableExtra());
void WriteViewHTML(QIODevice& Stream, TViewLayout& V, int I, const TTriggerList& Trigs = {});
QString HTMLShade(int Colour, int Level);
}  // namespace KvdDBDocLayout

// The eleven colour settings of the HTML page ($00BBGGRR; the strength 0 to 18).
extern int HTMLLineStrength;
extern int HTMLColHdrBarStd;
extern int HTMLColHdrBarProps;
extern int HTMLColHdrBarKeys;
extern int HTMLColHdrBarIdxs;
extern int HTMLColHdrBarTrigs;
extern int HTMLColHdrTextStd;
extern int HTMLColTextStd;
extern int HTMLColTextHilite;
extern int HTMLColBGStd;
extern int HTMLColBlockBar;

// The settings in their stored order, with their names and ranges.
struct THTMLSetting {
    const char* Name;
    int* Value;
    int Max;
};
const QList<THTMLSetting>& HTMLSettings();

// The preset schemes; the values in the settings' stored order.
struct THTMLScheme {
    const char* Caption;
    int HdrBarStd, HdrBarProps, HdrBarKeys, HdrBarIdxs, HdrBarTrigs, HdrTextStd, TextStd, TextHilite, BGStd,
        BlockBar, LineStrength;
};
extern const THTMLScheme HTMLSchemes[8];
// Stores scheme Tag (above 7: scheme 0) into the settings.
void ApplyHTMLScheme(int Tag);

namespace KvdDBDocLayout {
// Writes a UTF-8 byte-order mark and Bytes to FileName through the checked write (Held refuses
// the files the program holds), renamed onto it only when all is written; false with Error
// "Exception creating output file \"<name>\" (<class>): <message>".
bool SaveDocFile(const QString& FileName, const QByteArray& Bytes, QString& Error, const TWriteHeldTest& Held = {});
}  // namespace KvdDBDocLayout
