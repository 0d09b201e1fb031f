#pragma once
// Records the local files the program hands to the desktop to open, instead of opening them.
#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>

class FileOpens : public QObject {
    Q_OBJECT
public:
    FileOpens() { QDesktopServices::setUrlHandler("file", this, "open"); }
    ~FileOpens() override { QDesktopServices::unsetUrlHandler("file"); }
    QStringList Opened;
public slots:
    void open(const QUrl& u) { Opened << u.toLocalFile(); }
};
