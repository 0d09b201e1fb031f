#pragma once
// The about box with the update check, and the links into the SQLite documentation site.
#include "TForm.h"

#include <QLabel>
#include <QPointer>
#include <QString>

class QPlainTextEdit;
class QPushButton;

// A label whose text keeps its CR line ends; it shows each CR as a line break.
class TLineLabel : public QLabel {
public:
    using QLabel::QLabel;
    void setText(const QString& Text)
    {
        fText = Text;
        QString shown = Text;
        shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
        QLabel::setText(shown);
    }
    QString text() const { return fText; }
    void clear() { setText(QString()); }

private:
    QString fText;
};

// Opens the documentation page of an index row ("STATEMENT,page") in the browser.
void OpenSQLDocPage(const QString& Row);
// Opens the site's search for Text in the browser.
void OpenDocSearch(const QString& Text);

class TfrmKvdAbout : public TForm {
    Q_OBJECT
public:
    explicit TfrmKvdAbout(QWidget* Parent = nullptr);

    QLabel* imgSplash;
    QPushButton* btnUpdates;
    QPushButton* btnClose;
    TLineLabel* lblInfo;
    QPlainTextEdit* memHTTP;
    QPushButton* btnWeb;
    TLineLabel* lblUtils;

    // Fills the release text and shows the box without waiting.
    void About();
    // Asks the update server whether a newer version exists (the box should be shown first).
    void CheckForUpdates();
    bool Checking() const { return fChecking; }

    void btnUpdatesClick();
    void btnCloseClick();
    void btnWebClick();
    void lblUtilsClick();
    // A status text of the HTTP client, as a memo line.
    void NetCONStatus(const QString& Text);

    static constexpr int DesignWidth = 480;
    static constexpr int DesignHeight = 400;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void FormCreate();
    bool fChecking = false;
};

// The one about box, created with the program's windows.
extern QPointer<TfrmKvdAbout> frmKvdAbout;
// Shows the about box (made when missing).
TfrmKvdAbout* ShowAboutBox();
