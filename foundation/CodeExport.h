#pragma once
// Code-export templates: SQL text turned into a string expression of a programming language.
#include <QList>
#include <QString>

class TStringList;

struct TCECodifyItem {
    QString ciName;   // template name shown in menus
    QString acs;      // assignment before the first line
    QString qc;       // quote character of each literal
    QString eqc;      // escape written before every quote character of the SQL
    QString ccs;      // concatenation between the parts
    QString lecs;     // line-end continuation after the concatenation
    QString lbcs;     // line-break code
    QString ltcs;     // terminator after the last line
    QString ics;      // indentation (continuation lines use it without its last character)
    QString mll;      // maximum line length, decimal
    QString flg;      // flags, upper case; "O" puts the line-break code outside the quotes
};

using TCECodifyList = QList<TCECodifyItem>;

// The fields of a template before a settings line sets them.
TCECodifyItem CodifyItemDefaults();

// %-code of one settings field.
QString CodifyEncodeField(const QString& S);
QString CodifyDecodeField(const QString& S);
// One template as a settings line (twelve encoded fields, each followed by ',').
QString CodifyItemToLine(const TCECodifyItem& Item);
// One settings line into a template, starting from the defaults.
TCECodifyItem CodifyLineToItem(const QString& Line);
// Every line of Lines as a template.
TCECodifyList CodifyParseLines(const TStringList& Lines);

// Stored with the fields whose editors changed: a field of Now that differs from Shown (the
// editors' values when Stored was shown) replaces Stored's; the name is kept.
TCECodifyItem CodifyEditedItem(const TCECodifyItem& Stored, const TCECodifyItem& Shown, const TCECodifyItem& Now);

// The conversion of SQL with one template.
QString CodifyWithItem(const QString& SQL, const TCECodifyItem& Item);

QString DefaultCodifySettings();
QString GetCodifySettings();
bool LoadCodifySettings(const QString& Text);
int ListCodifyNames(TStringList& Items);
QString CodifySQL(const QString& SQL, int Index);
