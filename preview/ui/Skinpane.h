#pragma once
// The sample window of the style preview program: common controls, a grid and a rich
// pop-up menu in the picked style; its reply file names the style when it closes.
#include "SkinpaneParams.h"
#include "TForm.h"
#include "TStringGrid.h"
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QTabWidget;
class QWidget;
class TMenuItem;
class TStringGridView;

class TfrmStyleTest : public TForm {
    Q_OBJECT
public:
    // Params: the program's parameters (without the program name).
    explicit TfrmStyleTest(const QStringList& Params = ProcessParams(), QWidget* parent = nullptr);
    ~TfrmStyleTest() override;

    static QStringList ProcessParams();

    void FormCreate();
    void FormCloseQuery(TForm* Sender, bool& CanClose);
    void cbClick();
    void btn2Click();
    void Cancel1Click();
    void lbDblClick();
    void mnuStyleItem1Click(QObject* Sender);
    void btn1Click();
    void TrackBar1Change();

    // The help memo's lines, each ended by CR LF.
    QString MemoText() const;
    QString OutFile() const { return fOutFile; }
    QString CancelStyle() const { return fCancelStyle; }

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QComboBox* ColorBox1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QSlider* TrackBar1 = nullptr;
    QListWidget* lb = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* btn1 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* cb = nullptr;
    QPushButton* btn2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    TStringGrid sgGrid;
    TStringGridView* sg = nullptr;
    TMenuItem* PopupMenu1 = nullptr;
    TMenuItem* mnuStyle = nullptr;
    TMenuItem* Cancel1 = nullptr;
    TMenuItem* ConfirmStyle1 = nullptr;

private:
    void buildControls();
    void buildMenu();
    void attachMenu(QWidget* w);
    TMenuItem* addItem(TMenuItem* Parent, const QString& Caption);
    QStringList fParams;
    QString fOutFile;
    QString fCancelStyle;
};
