#pragma once
// The large-file import window: a preview of the file's start parsed with the chosen settings,
// column names and types, then the streaming import into a new table or a new CSV file. The
// rules are in KvdFileImpSheet and KvdFileImpStream.
#include "KvdFileImpSheet.h"
#include "KvdFileImpStream.h"
#include "StdForm.h"
#include "TStringGrid.h"
#include "TStringList.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TSQLite3Database;
class TStringGridView;

class TfrmKvdFileImp : public TKForm {
    Q_OBJECT
public:
    explicit TfrmKvdFileImp(QWidget* parent = nullptr);
    ~TfrmKvdFileImp() override;

    // Shows the window on FName; True after a finished import with vTableName set.
    bool ImportFromFile(TSQLite3Database* sqlCON, const QString& FName, QString& vTableName, QString& e);

    // Controls.
    QLineEdit* edtTableName;
    QLabel* lblTableNameError = nullptr;
    class QGroupBox* rgExportTo;
    QRadioButton* rbImportToDB;
    QRadioButton* rbImportToCSV;
    QLineEdit* edtMaxImportRows;
    QComboBox* cbEncoding;
    QComboBox* cbCfgColSep;
    QComboBox* cbCfgEOLSep;
    QComboBox* cbCfgQuoteChar;
    QCheckBox* cbCfgDoubleSep;
    QCheckBox* cbCfgUseQuotes;
    QCheckBox* cbCfgUseDataHeader;
    QCheckBox* cbCfgKeepWhitespace;
    QLineEdit* edtColName;
    QComboBox* cbType;
    QPushButton* btnRefreshColNames;
    QPushButton* btnRefreshConstraints;
    QPushButton* btnAutoFmt;
    QPushButton* btnNewFile;
    QLabel* lblError = nullptr;
    QPushButton* btnAccept;
    QPushButton* btnCancel;
    QLabel* imgHelpTable;
    QLabel* imgHelpConstraints;
    QLabel* imgHelpSheet;
    QLabel* imgHelpImport;
    QFrame* pnlHelp;
    QLabel* lblHelpHeader;
    QLabel* lblHelp;
    TStringGrid* sgData;
    TStringGridView* sgDataView;

    // State the tests read.
    bool Loaded() const { return fLoaded; }   // the file of this call is previewed
    int fCol = -1, fRow = -1;
    int fImpRows = 0;
    int fImpDest = 0;
    bool fValidData = false;
    QString fPreviewData;
    QString fTableName;
    QString fFileName;
    QString fDestFile;
    QString LastError;

    // Handlers.
    void loadFile();
    void btnNewFileClick();
    void btnAutoFmtClick();
    void btnRefreshColNamesClick();
    void btnRefreshConstraintsClick();
    void btnAcceptClick();
    void btnCancelClick();
    void edtTableNameChange();
    void lblTableNameErrorClick();
    void edtColNameChange();
    void cbTypeClick();
    void cbEncodingClick();
    void cfgClick();
    void cbCfgUseDataHeaderClick();
    void sgDataSelectCell(int ACol, int ARow);
    void validateSheet();
    bool importFile();

private:
    // The file's first bytes read in the encoding box's encoding; a new file (not a reload in a
    // chosen encoding) may set the box first (PreviewEncoding).
    bool loadPreview(bool NewFile = false);
    // The format estimate; the quotes of tab-separated text are decided over the whole file.
    void estimateFormat();
    bool showPreview();
    void analyzeTypes();
    // Column 0 chosen for editing as a load leaves it (column 1 first, then 0); with no valid
    // preview, the column boxes emptied.
    void selectFirstColumn();
    KvdFileImpSheet::TParseSettings parseSettings() const;
    KvdFileImpStream::TSettings settings() const;
    void showFileHelp(QWidget* Over, const QString& Title, const QString& Text);
    void sgDataDrawCell(QPainter& Canvas, int ACol, int ARow, const QRect& Rect, int State);
    bool eventFilter(QObject* o, QEvent* e) override;
    void changeEvent(QEvent* e) override;

    TSQLite3Database* sql = nullptr;
    TStringList fTables;
    QString fSuggestion;
    QString fPreviewEncoding;
    bool fPreviewWhole = false;
    bool fPreviewCertain = false;   // the file's head tells its encoding
    bool fEditMode = false;
    bool fLoaded = false;
};

extern QPointer<TfrmKvdFileImp> frmKvdFileImp;
