#pragma once
// The trigger designer: a modal dialog over one trigger record, with its live CREATE TRIGGER
// text; the record operations are static members.
#include "KvdTrigLayout.h"
#include "StdForm.h"
#include "TStringList.h"

#include <QPointer>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TSynEdit;

class TfrmKvdTrig : public TKForm {
    Q_OBJECT
public:
    explicit TfrmKvdTrig(QWidget* parent = nullptr);

    // A trial of the record before Accept keeps it: '' when it may be kept, else the error shown.
    using TTriggerTest = std::function<QString(const TTriggerLayout& t)>;
    // True after Accept with vTrig replaced by the edited record; slCols are the column choices.
    // With Test, Accept keeps the dialog open, showing the error, while the test fails.
    bool editTrigger(TTriggerLayout& vTrig, const TStringList& slCols, const TTriggerTest& Test = {});

    static bool parseTrigger(const QString& sTriggerCreate, TTriggerLayout& t);
    static bool reassignTrigger(TTriggerLayout& t, const QString& newTableName, const QString& colNameConversions);
    static QString sqlFrom(TTriggerLayout& t);

    QLineEdit* edtName;
    QCheckBox* cbTemp;
    QComboBox* cbTrigTiming;
    QComboBox* cbTrigSensor;
    QLabel* lblTableName;
    QListWidget* clbFields;
    QLineEdit* edtComment;
    QLabel* lblEachRowKind;
    QLineEdit* edtTrigActionWhen;
    TSynEdit* memTrigStmt;
    QPushButton* btnHelp;
    QPushButton* btnAccept;
    QPushButton* btnCancel;
    TSynEdit* memQry;
    QLabel* lblTestError;   // why the last Accept was refused

protected:
    bool event(QEvent* e) override;

private:
    void layoutToControls();
    void controlsToLayout();
    void updateSQLPreview();
    void btnAcceptClick();

    TTriggerLayout curTrig;
    bool fActive = false;
    bool fSCHook = false;
    TTriggerTest fTest;
};

extern QPointer<TfrmKvdTrig> frmKvdTrig;
