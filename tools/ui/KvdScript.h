#pragma once
// The script editor window: a script of one database as a list of items beside a statement
// editor, its parameters, the run settings, and the run log on the Output page.
#include "KvdScriptCache.h"
#include "KvdScriptRun.h"
#include "StdForm.h"
#include "StdSQLite3.h"
#include "TStringGrid.h"
#include "TStringList.h"
#include "TStatusLabel.h"

#include <QDateTime>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class TKProgress;
class TStringGridView;
class TSynEdit;

class TfrmKvdScript : public TKForm {
    Q_OBJECT
public:
    explicit TfrmKvdScript(QWidget* parent = nullptr);
    ~TfrmKvdScript() override;

    bool init(const QString& DBFile);
    void editScript(const QString& ScriptFile, const QString& Script);
    QString LastError() const { return fError; }
    bool setScript(const QString& FileName);
    const TKvdScriptRun& Runner() const { return fRunner; }
    // Whether this editor's open run is inside a transaction of its database.
    bool runInTransaction() const;

    // Controls.
    QLabel *lblDBFile, *lblScriptFile, *lblParamsFile, *lblOutputFile, *lblRunMode, *lblEndMode, *lblParamCount;
    TStatusLabel* lblStatus;
    QPushButton *btnOpen, *btnReload, *btnSave, *btnSaveAs, *btnRun, *btnRunToEnd, *btnStop, *btnOutFile, *btnClose,
        *btnOpenInEditor;
    QPushButton *btnNewItem, *btnDelItem, *btnUp, *btnDown, *btnReset, *btnExport, *btnReParams;
    // The Run page's own Run, Run to End, the preferred editor's select button; the Output page's opener.
    QPushButton *btnRunPage, *btnRunToEndPage, *btnSelectEditor, *btnOpenOutput;
    QLineEdit* edtScriptEditor;
    QScrollArea* sbRunOptions;
    QTabWidget* pgMain;
    TStringGrid fRunGrid, fParamGrid;
    TStringGridView* sgRun;
    TStringGridView* vlstScriptParams;
    TSynEdit* memSQL;
    QPlainTextEdit* memResult;
    QRadioButton* rbRunMode[3];
    QRadioButton* rbEndMode[3];
    QRadioButton* rbStatsMode[4];
    QCheckBox *chkShortenSQL, *chkFullBlobs;
    QSpinBox *seMaxColWidth, *sePadding, *seBufferLines;
    QComboBox *cbSeparator, *cbHeaderDiv;
    QPushButton* btnNewScript[2];
    QMenu *puRun, *puEdit;
    QAction *miExclude, *miDiscard, *miPaste, *miShowSpecial, *miAddFile;
    QAction *miUndo, *miRedo, *miCut, *miCopy, *miEditPaste, *miDelete;
    // Run-page statistics: items, script size, output size, modified rows, run time, query time, started, completed.
    QLabel* lblStats[8];
    // The last executed item: number, result, query time, VM steps, table-scan steps, sorts, modified rows.
    QLabel* lblItemStats[7];
    QFrame* pnlHelp;
    QLabel *lblHelpHead, *lblHelpText;

    // Commands.
    void btnOpenClick();
    void btnSaveClick();
    void btnReloadClick();
    void btnExportClick(const QString& FileName);
    void btnRunClick();
    void btnRunToEndClick();
    void btnStopClick();
    void btnOpenInEditorClick();
    void btnSelectEditorClick();
    void btnOpenOutputClick();
    void btnOutFileClick(const QString& FileName);
    void btnNewItemClick(int Tag);
    void btnDelItemClick();
    void btnMoveClick(int Tag);
    void btnResetClick(int Tag);
    void setLogModeClick(int Tag);
    void readParams();
    void setItemList();
    // After a run: only the rows whose cells changed are set again.
    void refreshItemList();
    qint64 fListStamp = -1;   // the item table's change stamp when the list was read
    qint64 cacheStamp();
    void sgRunSelectCell(int ACol, int ARow);
    void sgRunDrawCell(QPainter& Canvas, int ACol, int ARow, const QRect& Rect, int State);
    bool sgRunMouseWheel(bool Down, Qt::KeyboardModifiers Shift);
    void addFileText(const QString& FileName);
    void lblRunModeClick();
    void lblEndModeClick();
    void btnNewScriptClick(int Tag);
    void puRunPopup();
    void puEditPopup();
    void refreshStats();
    void showHelp(int X, int Y, const QString& Text, const QString& Caption, int Align);
    void killHelp();

    // State the controls show.
    bool fReady = false, fModified = false;
    QString fDBFile, fFName, fOutFile, fParamFile, fScriptFile, fScriptName, fError;
    qint64 fCurItem = -1;
    int fSelRow = -1;
    // the script's bytes the items came from, and those last confirmed on activation (Age ''
    // when not watched); both of the file fSpecFile, which the check asks about alone
    TScriptFileSpec fFileSpec, fConfirmedSpec;
    QString fSpecFile;
    TStringList fParams;
    QString fParamNotRead;   // the parameter file too large to be read; never written over
    TStringList fCfg;
    bool checkFileUpdated(bool Ask);

protected:
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildUi();
    void buildMenus();
    void buildHelp();
    void setLabels();
    void statusMsg(const QString& Value, int Kind);
    void colourStatus();
    void loadOutput();
    void selectItem(qint64 ItemID);
    void storeEditor();
    bool saveScriptFile();
    void applyModes();
    void applyRunSettings();
    void loadCfg();
    void writeCfg();
    void paramsToGrid();
    void gridToParams();
    TScriptGridRows gridRows() const;
    // The other editor that has the script File open (by file identity); nullptr when none.
    TfrmKvdScript* editorOf(const QString& File) const;
    // Whether File may be opened (or written) here: not while another editor has it. That
    // editor comes to the front when it is on the same database (fHandedTo), else a notice names it.
    bool scriptFree(const QString& File);
    // The script file differs from what was read or written last; Now is the file as it is
    // (its digest read only when its identity changed), Asked whether it is the one last asked
    // about. A name that is no regular file differs.
    bool fileChangedOutside(TScriptFileSpec& Now, bool& Asked);
    // "Script-File updated" about Now: Yes reloads the file, the edits discarded; answers Yes.
    bool askReload(const TScriptFileSpec& Now);
    // The script opened again from its file, the edits discarded; refused for a name that is
    // no regular file.
    bool reloadScript();
    // setScript on the file as In opened it.
    bool openScriptFile(TScriptFileRead& In, const QString& FileName);
    // A name that is missing or no regular file: its refusal on the status line and in fError.
    bool scriptRefused(const TScriptFileRead& In, const QString& FileName);
    QString refusedTarget(const QString& FileName, bool AlsoScript) const;
    // The files no write of the editor may replace: the program's held set, without the own
    // script where AlsoScript is false (a save onto it).
    TWriteHeldTest heldTest(bool AlsoScript) const;
    // The parameter list written to FileName, false with Error when it failed; never over the
    // file too large to be read, which a notice under Caption names instead (Error empty).
    bool writeParamFile(const QString& FileName, const QString& Caption, QString& Error);
    // Bytes written to FileName through the checked write; false with Error.
    bool writeFileBytes(const QString& FileName, const QByteArray& Bytes, bool AlsoScript, QString& Error) const;
    bool prepareRun();
    // After a committed run: the schema of every database window on the target read again.
    void refreshWindowsOnTarget();
    void fitButtons();
    bool busy() const;
    void closeWhenIdle();

    TSQLite3Database fDB, fDBS;
    TKvdScriptCache fCache{fDBS};
    TKvdScriptRun fRunner{fDB, fCache};
    bool fLoadingItem = false;
    bool fClosePending = false;
    bool fUiBuilt = false;
    int fHandlerDepth = 0;   // run commands on the stack
    int fStatusKind = 0;
    QPointer<TKProgress> fProg, fCutProg;
    QPointer<TfrmKvdScript> fHandedTo;   // the editor an opening went to instead
    std::shared_ptr<void> fHeldFiles;    // this editor's files in the program's held set

    friend TfrmKvdScript* OpenScriptEditor(const QString&, const QString&, const QString&);
};

// A new editor window on DBFile; nullptr (after a notice) when it cannot start.
TfrmKvdScript* OpenScriptEditor(const QString& DBFile, const QString& ScriptFile, const QString& Script);
// Fills the script editor's slot of the tool hooks.
void InstallScriptEditorHook();
