#pragma once
// The documentation window: one database file's documents in a text pane, their saves and
// exports, and the colour settings of the HTML page with its preset schemes.
#include "StdCheckedWrite.h"
#include "StdForm.h"

#include <QLabel>
#include <QPointer>

class QColorDialog;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QToolButton;

// A colour field of the settings: filled with its colour, outlined in another.
class TColorSwatch : public QLabel {
    Q_OBJECT
public:
    TColorSwatch(QWidget* Parent, const QString& Name, int Tag);
    int Tag() const { return fTag; }
    void SetColors(int Fill, int Outline);
    int Fill() const { return fFill; }
    std::function<void(TColorSwatch*)> OnClick;
    std::function<void(TColorSwatch*)> OnEnter;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;

private:
    int fTag;
    int fFill = 0;
    int fOutline = 0;
};

class TfrmKvdDBDoc : public TKForm {
    Q_OBJECT
public:
    explicit TfrmKvdDBDoc(QWidget* parent = nullptr);

    void ShowDoc(const QString& DBFile);
    void ShowChk(const QString& DBFile);

    QPushButton* btnReset;
    QPushButton* btnCheckSchema;
    QPushButton* btnDocColPrototypes;
    QPushButton* btnCopyText;
    QPushButton* btnSaveText;
    QPushButton* btnSQLExport;
    QPushButton* btnHTMLExport;
    QToolButton* btnColorMnu;
    QSlider* tbLineStrength;
    TColorSwatch* colHTMLBack;
    TColorSwatch* colHTMLFrame;
    TColorSwatch* colHTMLTables;
    TColorSwatch* colHTMLProps;
    TColorSwatch* colHTMLKeys;
    TColorSwatch* colHTMLIdxs;
    TColorSwatch* colHTMLTrigs;
    QLabel* colHTMLFontHeader;
    QLabel* colHTMLFontText;
    QLabel* colHTMLFonthilite;
    QPlainTextEdit* memDBDoc;
    QColorDialog* CP;
    QMenu* puColor;

    void loadSettings();
    void applyColors();
    void makeSchemeMenu();
    // The settings have been read (stored at close only from then on).
    bool SettingsLoaded() const { return fLoaded; }
    QString DocDB() const { return fDocDB; }
    QString ExportFile() const { return fExportFile; }

    void btnResetClick();
    void btnCheckSchemaClick();
    void btnDocColPrototypesClick();
    void btnCopyTextClick();
    void btnSaveTextClick();
    void btnSQLExportClick();
    void btnHTMLExportClick();
    void btnColorMnuClick();
    void puColorClick(int Tag);

private:
    void saveSettings();
    void showLines(void (*Get)(class TStringList&, const QString&, int));
    void showFile(const QString& DBFile, void (*Get)(TStringList&, const QString&, int));
    void remake(void (*Get)(TStringList&, const QString&, int));
    // The save dialog on filter Filter (1 to 4); '' when cancelled.
    QString chooseFile(int Filter, const QString& DefExt);
    // False (with the notice Header) when File belongs to the documented or an open database.
    bool refuseTarget(const QString& File, const QString& Header);
    // The files no export may replace: the program's and the documented database.
    TWriteHeldTest heldTest() const;
    void swatchClick(TColorSwatch* S);
    void swatchEnter(TColorSwatch* S);
    void fontClick(int Tag);
    void setPreviews();

    QString fDocDB;
    QString fExportFile;
    bool fLoaded = false;
};

extern QPointer<TfrmKvdDBDoc> frmKvdDBDoc;

// Fills the documentation's and the calculator's tool slots.
void InstallDBDocHooks();
