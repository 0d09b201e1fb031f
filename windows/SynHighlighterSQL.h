#pragma once
// The SQL highlighter of the SQL editors, with the SQLite dialect's words. It scans a line into
// tokens of the kinds below and carries open strings and comments to the next line.
#include "SynHighlighter.h"
#include "TStringList.h"

#include <QString>
#include <array>
#include <vector>

enum TtkTokenKind {
    tkComment,
    tkDatatype,
    tkDefaultPackage,
    tkException,
    tkFunction,
    tkIdentifier,
    tkKey,
    tkNull,
    tkNumber,
    tkSpace,
    tkPLSQL,
    tkSQLPlus,
    tkString,
    tkSymbol,
    tkTableName,
    tkUnknown,
    tkVariable,
    tkConditionalComment,
    tkDelimitedIdentifier
};
constexpr int TtkTokenKindCount = tkDelimitedIdentifier + 1;

enum TRangeState { rsUnknown, rsComment, rsString, rsConditionalComment };

enum TSQLDialect {
    sqlStandard,
    sqlInterbase6,
    sqlMSSQL7,
    sqlMySQL,
    sqlOracle,
    sqlSybase,
    sqlIngres,
    sqlMSSQL2K,
    sqlPostgres,
    sqlSQLite
};

class TSynSQLSyn : public TSynCustomHighlighter {
    Q_OBJECT
public:
    explicit TSynSQLSyn(QObject* AOwner = nullptr);
    ~TSynSQLSyn() override;

    // Attributes and dialect of another SQL highlighter.
    void Assign(const TSynCustomHighlighter& Source) override;
    // 0 comment, 1 identifier, 2 key, 3 string, 4 space, 5 symbol; nil otherwise.
    TSynHighlighterAttributes* GetDefaultAttribute(int Index) const override;
    QString GetSampleSource() const override;
    bool IsFilterStored() const override;
    QString GetFriendlyLanguageName() const override { return QStringLiteral("SQL"); }
    QString GetLanguageName() const override { return QStringLiteral("SQL"); }
    bool GetEol() const override { return Run == int(fLine.size()) + 1; }
    // The comma-separated word list of a kind in the current dialect; empty without one.
    QString GetKeyWords(int TokenKind) const;
    int GetRange() const override { return fRange; }
    void SetRange(int Value) override { fRange = TRangeState(Value); }
    void ResetRange() override { fRange = rsUnknown; }
    TtkTokenKind GetTokenID() const { return fTokenID; }
    int GetTokenKind() const override { return fTokenID; }
    TSynHighlighterAttributes* GetTokenAttribute() const override { return AttributeOf(fTokenID); }
    // True for words of the SQL lists (types, functions, keys, pragmas), not for the program's own
    // functions or table names.
    bool IsKeyword(const QString& AKeyword) override;
    void Next() override;

    // The attribute a kind is drawn with; nil for tkNull.
    TSynHighlighterAttributes* AttributeOf(TtkTokenKind Kind) const;
    // The kind of the identifier run at the start of Word (tkIdentifier when no word matches).
    TtkTokenKind IdentKind(QStringView Word) const;

    // The names shown as table names. Setting them copies the list and rebuilds the word table
    // once; a name that is already a word keeps its kind.
    const TStringList& TableNames() const { return fTableNames; }
    void SetTableNames(const TStringList& Value);
    TSQLDialect SQLDialect() const { return fDialect; }
    void SetSQLDialect(TSQLDialect Value);

    TSynHighlighterAttributes* CommentAttri() const { return fCommentAttri; }
    TSynHighlighterAttributes* ConditionalCommentAttri() const { return fConditionalCommentAttri; }
    TSynHighlighterAttributes* DataTypeAttri() const { return fDataTypeAttri; }
    TSynHighlighterAttributes* DefaultPackageAttri() const { return fDefaultPackageAttri; }
    TSynHighlighterAttributes* DelimitedIdentifierAttri() const { return fDelimitedIdentifierAttri; }
    TSynHighlighterAttributes* ExceptionAttri() const { return fExceptionAttri; }
    TSynHighlighterAttributes* FunctionAttri() const { return fFunctionAttri; }
    TSynHighlighterAttributes* IdentifierAttri() const { return fIdentifierAttri; }
    TSynHighlighterAttributes* KeyAttri() const { return fKeyAttri; }
    TSynHighlighterAttributes* NumberAttri() const { return fNumberAttri; }
    TSynHighlighterAttributes* PLSQLAttri() const { return fPLSQLAttri; }
    TSynHighlighterAttributes* SpaceAttri() const { return fSpaceAttri; }
    TSynHighlighterAttributes* SQLPlusAttri() const { return fSQLPlusAttri; }
    TSynHighlighterAttributes* StringAttri() const { return fStringAttri; }
    TSynHighlighterAttributes* SymbolAttri() const { return fSymbolAttri; }
    TSynHighlighterAttributes* TableNameAttri() const { return fTableNameAttri; }
    TSynHighlighterAttributes* VariableAttri() const { return fVariableAttri; }

private:
    struct TKeyword {
        QString Text; // upper-cased
        TtkTokenKind Kind;
    };
    void InitializeKeywords();
    void AddKeyword(const QString& Upper, TtkTokenKind Kind);
    bool HasKeyword(const QString& Upper) const;
    unsigned HashKey(QStringView Word) const;
    int IdentRunLength(int From) const;

    void SymbolProc(int Len)
    {
        fTokenID = tkSymbol;
        Run += Len;
    }
    void SpaceProc();
    void CommentProc();
    void StringProc();
    void DelimitedProc(QChar Closer);
    void NumberProc();
    void VariableProc();
    bool AtLineEnd(int i) const;

    TRangeState fRange = rsUnknown;
    TtkTokenKind fTokenID = tkNull;
    std::array<std::vector<TKeyword>, 256> fKeywords;
    TStringList fTableNames;
    TSQLDialect fDialect = sqlStandard;

    TSynHighlighterAttributes* fCommentAttri;
    TSynHighlighterAttributes* fConditionalCommentAttri;
    TSynHighlighterAttributes* fDataTypeAttri;
    TSynHighlighterAttributes* fDefaultPackageAttri;
    TSynHighlighterAttributes* fDelimitedIdentifierAttri;
    TSynHighlighterAttributes* fExceptionAttri;
    TSynHighlighterAttributes* fFunctionAttri;
    TSynHighlighterAttributes* fIdentifierAttri;
    TSynHighlighterAttributes* fKeyAttri;
    TSynHighlighterAttributes* fNumberAttri;
    TSynHighlighterAttributes* fPLSQLAttri;
    TSynHighlighterAttributes* fSpaceAttri;
    TSynHighlighterAttributes* fSQLPlusAttri;
    TSynHighlighterAttributes* fStringAttri;
    TSynHighlighterAttributes* fSymbolAttri;
    TSynHighlighterAttributes* fTableNameAttri;
    TSynHighlighterAttributes* fVariableAttri;
};

// The colours, dialect and design-time table names of the SQL highlighter of a database window;
// LanguageSupport gives the language support window's variant.
void ApplySQLSynLayout(TSynSQLSyn& Syn, bool LanguageSupport = false);
