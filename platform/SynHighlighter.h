#pragma once
// The base of the editors' syntax highlighters: display attributes and a line scanner that
// carries a range state from line to line. No widget: an editor adapter shows the tokens.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// How one kind of token is drawn: colours in $00BBGGRR (clNone: the editor's own) and a font style.
class TSynHighlighterAttributes {
public:
    static constexpr int clNone = 0x1FFFFFFF;
    enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

    TSynHighlighterAttributes(const QString& StorageName, const QString& DisplayName)
        : FName(StorageName), FFriendlyName(DisplayName)
    {}

    QString Name() const { return FName; }
    QString FriendlyName() const { return FFriendlyName; }
    int Foreground() const { return FForeground; }
    void SetForeground(int Value);
    int Background() const { return FBackground; }
    void SetBackground(int Value);
    // A set of TFontStyle bits.
    int Style() const { return FStyle; }
    void SetStyle(int Value);
    // Takes colours and style of Source (not its names).
    void Assign(const TSynHighlighterAttributes& Source);

    // Called after every change.
    std::function<void()> OnChange;

private:
    void changed();
    QString FName, FFriendlyName;
    int FForeground = clNone;
    int FBackground = clNone;
    int FStyle = 0;
};

class TSynCustomHighlighter : public QObject {
    Q_OBJECT
public:
    explicit TSynCustomHighlighter(QObject* AOwner = nullptr);
    ~TSynCustomHighlighter() override;

    int AttrCount() const { return int(fAttributes.size()); }
    TSynHighlighterAttributes* Attribute(int Index) const;
    // The attribute stored under Name, or nil.
    TSynHighlighterAttributes* AttributeByName(const QString& Name) const;
    // Copies the attributes of Source that have a storage name of this one.
    virtual void Assign(const TSynCustomHighlighter& Source);

    virtual TSynHighlighterAttributes* GetDefaultAttribute(int Index) const = 0;
    virtual QString GetLanguageName() const = 0;
    virtual QString GetFriendlyLanguageName() const = 0;
    virtual QString GetSampleSource() const { return QString(); }
    QString DefaultFilter() const { return fDefaultFilter; }
    void SetDefaultFilter(const QString& Value) { fDefaultFilter = Value; }
    virtual bool IsFilterStored() const { return true; }

    // Scanning: set the range, then the line (which scans its first token); take tokens and call
    // Next until GetEol. The range after the last token is the next line's start range.
    virtual void SetLine(const QString& NewValue, int LineNumber);
    virtual void Next() = 0;
    virtual bool GetEol() const = 0;
    QString GetToken() const { return fLine.mid(fTokenPos, Run - fTokenPos); }
    int GetTokenPos() const { return fTokenPos; }
    int GetTokenLen() const { return Run - fTokenPos; }
    virtual int GetTokenKind() const = 0;
    virtual TSynHighlighterAttributes* GetTokenAttribute() const = 0;
    virtual int GetRange() const { return 0; }
    virtual void SetRange(int) {}
    virtual void ResetRange() {}
    virtual bool IsIdentChar(QChar AChar) const;
    virtual bool IsKeyword(const QString&) { return false; }

signals:
    // Colours or words changed: the editors showing this highlighter restyle their text.
    void Changed();

protected:
    TSynHighlighterAttributes* AddAttribute(const QString& StorageName, const QString& DisplayName);
    void DefHighlightChange() { emit Changed(); }
    // The code unit at i, or 0 past the line's end.
    QChar At(int i) const { return i < fLine.size() ? fLine[i] : QChar(); }

    QString fLine;
    int fLineNumber = 0;
    int Run = 0;
    int fTokenPos = 0;
    QString fDefaultFilter;

private:
    std::vector<std::unique_ptr<TSynHighlighterAttributes>> fAttributes;
};
