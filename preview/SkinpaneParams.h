#pragma once
// The command line of the style preview program, the styles it offers and its reply file.
#include <QString>
#include <QStringList>
#include <optional>

struct TPreviewParams {
    QString Caption = QStringLiteral("Style Preview");
    std::optional<int> Left, Top;   // unset: centred on the screen
    QString OutFile;                // the reply file; empty for none
    QString StartStyle;             // also the reply unless another style is confirmed
    bool HasFilter = false;
    QStringList Filter;             // the styles to offer, sorted case-insensitively
};

// Reads the parameters in order, later ones winning; unknown ones are ignored.
TPreviewParams PreviewCommandLine(const QStringList& Params);

struct TPreviewStyleChoice {
    QStringList Names;   // the offered styles, sorted case-insensitively
    int Index = -1;      // the one selected at start; -1 when none can be offered
};
// The registered styles (registration order) that the filter admits, and the start selection.
TPreviewStyleChoice PreviewStyleChoice(const QStringList& Registered, const TPreviewParams& Params,
                                       const QString& ActiveName);

// The help text of page 2, with or without a reply file.
QString PreviewHelpText(bool WithReply);

// Writes the reply (one line and CR LF) so that the whole file appears at once.
bool WritePreviewReply(const QString& FileName, const QString& StyleName, QString& Error);
