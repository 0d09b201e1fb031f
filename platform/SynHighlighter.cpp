/*
 * Keeps the display attributes of a highlighter and starts the scan of a line. Setters on an
 * attribute call its OnChange only when a value really differs, and AddAttribute wires that
 * callback to the highlighter's Changed signal. The scanner proper lives in derived classes:
 * SetLine resets the shared position fields and then relies on their Next.
 */
#include "SynHighlighter.h"

void TSynHighlighterAttributes::changed()
{
    if (OnChange) OnChange();
}

void TSynHighlighterAttributes::SetForeground(int Value)
{
    if (FForeground == Value) return;
    FForeground = Value;
    changed();
}

void TSynHighlighterAttributes::SetBackground(int Value)
{
    if (FBackground == Value) return;
    FBackground = Value;
    changed();
}

void TSynHighlighterAttributes::SetStyle(int Value)
{
    if (FStyle == Value) return;
    FStyle = Value;
    changed();
}

void TSynHighlighterAttributes::Assign(const TSynHighlighterAttributes& Source)
{
    // Compares all three values first, so a copy causes one notification at most, not one per
    // field.
    if (FForeground == Source.FForeground && FBackground == Source.FBackground && FStyle == Source.FStyle) return;
    FForeground = Source.FForeground;
    FBackground = Source.FBackground;
    FStyle = Source.FStyle;
    changed();
}

TSynCustomHighlighter::TSynCustomHighlighter(QObject* AOwner) : QObject(AOwner) {}

TSynCustomHighlighter::~TSynCustomHighlighter() = default;

TSynHighlighterAttributes* TSynCustomHighlighter::AddAttribute(const QString& StorageName, const QString& DisplayName)
{
    fAttributes.push_back(std::make_unique<TSynHighlighterAttributes>(StorageName, DisplayName));
    // The attribute is held by unique_ptr, so this pointer stays valid when the vector grows. The
    // highlighter owns it; callers must not delete it.
    TSynHighlighterAttributes* a = fAttributes.back().get();
    a->OnChange = [this] { DefHighlightChange(); };
    return a;
}

TSynHighlighterAttributes* TSynCustomHighlighter::Attribute(int Index) const
{
    return Index >= 0 && Index < AttrCount() ? fAttributes[size_t(Index)].get() : nullptr;
}

TSynHighlighterAttributes* TSynCustomHighlighter::AttributeByName(const QString& Name) const
{
    // The comparison is case-sensitive, and the first of two equal names wins.
    for (const auto& a : fAttributes)
        if (a->Name() == Name) return a.get();
    return nullptr;
}

void TSynCustomHighlighter::Assign(const TSynCustomHighlighter& Source)
{
    if (&Source == this) return;
    const QSignalBlocker quiet(this);
    for (int i = 0; i < Source.AttrCount(); ++i)
        if (TSynHighlighterAttributes* mine = AttributeByName(Source.Attribute(i)->Name()))
            mine->Assign(*Source.Attribute(i));
    fDefaultFilter = Source.fDefaultFilter;
    emit Changed();
}

void TSynCustomHighlighter::SetLine(const QString& NewValue, int LineNumber)
{
    fLine = NewValue;
    fLineNumber = LineNumber;
    // Next starts reading at Run, so both positions must be back at 0 before it scans the first
    // token.
    Run = 0;
    fTokenPos = 0;
    Next();
}

bool TSynCustomHighlighter::IsIdentChar(QChar AChar) const
{
    const char16_t c = AChar.unicode();
    // ASCII only: an accented letter ends a word.
    return c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
