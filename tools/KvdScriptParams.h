#pragma once
// Script parameters: the markers <@ name [DEFAULT value] @> in item texts, the Name=Value list
// collected from them, their substitution, the parameter file, and the per-script settings.
#include "StdCheckedWrite.h"

#include <QString>
#include <QStringList>

class TStringList;

namespace KvdScriptParams {
// The name rule: trimmed, ProperCase, then only ASCII letters and digits.
QString ParamName(const QString& Raw);
// Reads the inside of a marker into a reduced name and a trimmed default.
void ReadMarker(const QString& Inside, QString& Name, QString& Default);
// Where the next marker of Text from From lies: Start at "<@", End just past "@>"; false when none.
bool FindMarker(const QString& Text, qsizetype From, qsizetype& Start, qsizetype& End);

// Collects the parameters of Texts into Out (Name=Value, name order, case-blind), a non-empty
// value of Typed kept for its name.
void CollectParams(const QStringList& Texts, const TStringList& Typed, TStringList& Out);
// Replaces every marker of Text by its listed value, or its own default.
void writeParams(QString& Text, const TStringList& Params);

// The largest parameter file that is read: far above any list of name=value lines.
constexpr qint64 MaxParamFileSize = 16 * 1024 * 1024;
// The limit as the editor names it: "16 MiB".
QString MaxParamFileText();

enum class TParamFileLoad {
    Read,         // the file's lines, or the list empty for a missing or unreadable file
    NotRegular,   // a name that is no regular file: the list empty
    TooLarge      // larger than MaxParamFileSize: nothing read, the list empty
};
// The parameter file into List.
TParamFileLoad LoadParamFile(const QString& FileName, TStringList& List);
// The list as UTF-8 without BOM, CR LF, through a save file.
bool SaveParamFile(const QString& FileName, const TStringList& List, QString& Err, const TWriteHeldTest& Held = {});

// A text kept with its outer blanks through the settings store: "[text]" as a CSV field.
QString BracketedValue(const QString& Text);
QString UnbracketValue(const QString& Stored);
}  // namespace KvdScriptParams
