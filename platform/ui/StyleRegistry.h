#pragma once
// The named visual styles both programs offer: Fusion with a palette and a style sheet per
// name, carried as resources (":/styles/<RESOURCE>"). "Windows" is Fusion with the palette
// the platform gave at start and is active until another style is applied.
#include <QPalette>
#include <QPointer>
#include <QString>
#include <QStringList>

class QStyle;

struct TStyleData {
    QString Name;
    QPalette Palette;
    QString StyleSheet;
};

enum TStyleSet { ssKorveldesk, ssSkinpeek };

class StyleRegistry {
public:
    static StyleRegistry& Instance();

    // Adds a style by display name and resource name; a name already known is ignored.
    void RegisterStyle(const QString& DisplayName, const QString& ResourceName);
    // The embedded styles a program offers, in their order.
    void RegisterStyleSet(TStyleSet Set);
    static QList<QPair<QString, QString>> StyleSetEntries(TStyleSet Set);   // (display, resource)

    // Names in registration order, "Windows" first.
    QStringList StyleNames() const;
    bool IsRegistered(const QString& Name) const;
    QString ActiveStyleName() const { return FActive; }
    // Applies a registered style (ASCII case-blind); an unknown or unreadable one answers
    // false and changes nothing.
    bool TrySetStyle(const QString& Name);
    // Reads a registered style without applying it.
    bool LoadStyle(const QString& Name, TStyleData& Data);
    // Parses the text of a style file.
    static bool ParseStyle(const QByteArray& Text, TStyleData& Data, const QPalette& Start);

private:
    StyleRegistry();
    int indexOf(const QString& Name) const;
    struct Entry { QString Name; QString Resource; };
    QList<Entry> FEntries;
    QString FActive;
    QPalette FStartPalette;
    bool FStartCaptured = false;
    // The Fusion the styles were applied on: a switch keeps it and changes palette and sheet only.
    QPointer<QStyle> FFusion;
    void captureStart();
};
