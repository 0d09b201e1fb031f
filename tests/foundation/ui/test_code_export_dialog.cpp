// The code-export settings dialog, driven offscreen inside its modal loop.
#include "CodeExportForm.h"
#include "WindowWait.h"
#include <gtest/gtest.h>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {
// Answers the prompts for as long as it lives. The destructor matters because the responders may
// refer to local variables of the test. It clears the responder and does not bring back an earlier
// one, so guards should not be nested.
struct ResponderGuard {
    explicit ResponderGuard(TMessgResponder r) { setMessgResponder(std::move(r)); }
    ~ResponderGuard() { setMessgResponder({}); }
};

// Runs f on the dialog once it shows.
void onDialog(std::function<void(TfrmCodeEx*)> f)
{
    // Has to be called before EditCodifySettings, which does not return while the dialog is open.
    // The function passed in must therefore end by accepting, cancelling or closing.
    OnVisibleWindow<TfrmCodeEx>(std::move(f));
}

void selectRow(TfrmCodeEx* d, int row)
{
    d->lbCodeNames->setCurrentRow(row);
}

QStringList names(TfrmCodeEx* d)
{
    QStringList r;
    for (int i = 0; i < d->lbCodeNames->count(); ++i) r << d->lbCodeNames->item(i)->text();
    return r;
}

// The tests address templates by their row in this order, for example 2 for Java. With six
// entries, an added one gets row 6.
const QStringList BuiltIn = {"C / C++", "C#", "Java", "Pascal", "PHP", "VB"};
}

TEST(CodeExportDialog, EditAndAccept)
{
    // The settings are shared by the tests in the process; loading an empty text brings back the
    // built-in templates whatever ran before.
    LoadCodifySettings(QString());
    bool checked = false;
    onDialog([&](TfrmCodeEx* d) {
        EXPECT_EQ(d->Caption(), "Code Exporter Settings");
        EXPECT_EQ(names(d), BuiltIn);
        EXPECT_EQ(d->memInput->toPlainText().split(u'\n').size(), 4);
        EXPECT_TRUE(d->memInput->toPlainText().startsWith("This is quite a long line: The \"crazy\" brown fox"));
        selectRow(d, 2);
        EXPECT_EQ(d->lblCodeName->text(), " Java ");
        EXPECT_EQ(d->seCodeIndentCount->value(), 2);
        EXPECT_EQ(d->rgCodeIndentChar->checkedId(), 1);
        const QString before = d->memOutput->toPlainText();
        EXPECT_TRUE(before.contains("\\\"crazy\\\"")) << before.toStdString();
        // Typing a quote as the escape doubles the quotes in the output. The label and the preview
        // must follow at once, without leaving the field.
        d->edtCodeQuoteEsc->setEditText("\"");
        EXPECT_EQ(d->lblCodeEscapedQuote->text(), " \"  -->  \"\" ");
        EXPECT_TRUE(d->memOutput->toPlainText().contains("\"\"crazy\"\"")) << d->memOutput->toPlainText().toStdString();
        checked = true;
        QTest::mouseClick(d->btnAccept, Qt::LeftButton);
    });
    EXPECT_TRUE(EditCodifySettings(-1, -1));
    // Guards against a run in which the callback never got to its end and its checks were skipped.
    EXPECT_TRUE(checked);
    // The edit turned the escape field into %CC, the same mark as the quote before it. The
    // untouched indentation count of 2 is stored as three %AJ marks.
    EXPECT_EQ(GetCodifySettings().split("\r\n").value(2), "Java,=%CA,%CC,%CC,%CA%CL%CA,,,\\n,;,%AJ%AJ%AJ,96,,");
    // Shows that the accepted settings are in use: both inner quotes are doubled and the outer
    // pair is added, which makes three in a row on either side.
    EXPECT_EQ(CodifySQL("\"a\"", 2), "= \"\"\"a\"\"\";\r\n");
}

TEST(CodeExportDialog, CancelKeepsTheSettings)
{
    LoadCodifySettings(QString());
    const QString before = GetCodifySettings();
    ResponderGuard r([](const MessgPrompt&) { return MessgAnswer::Accept("Added"); });
    // Closing the window must discard changes just as the Cancel button does. Adding, removing and
    // editing are all done first, so the comparison covers the three kinds of change.
    for (bool byClose : {false, true}) {
        onDialog([byClose](TfrmCodeEx* d) {
            d->tbtnAdd->click();
            EXPECT_EQ(names(d).last(), "Added");
            EXPECT_EQ(d->lbCodeNames->currentRow(), 6);
            selectRow(d, 0);
            d->tbtnRemove->click();
            EXPECT_EQ(names(d).first(), "C#");
            d->edtCodeAssignment->setEditText("changed");
            if (byClose) d->close();
            else d->btnCancel->click();
        });
        EXPECT_FALSE(EditCodifySettings(-1, -1));
        EXPECT_EQ(GetCodifySettings(), before);
    }
}

TEST(CodeExportDialog, IndentationAndListEdits)
{
    LoadCodifySettings(QString());
    // The responder holds this by reference, so assigning it before a click decides what the next
    // prompt returns.
    QString answer;
    ResponderGuard r([&](const MessgPrompt&) { return MessgAnswer::Accept(answer); });
    onDialog([&](TfrmCodeEx* d) {
        // C template: 4 with Space gives 5 blanks, continuation lines indented by 4
        d->seCodeIndentCount->setValue(4);
        d->rgCodeIndentChar->button(0)->click();
        const QStringList out = d->memOutput->toPlainText().split(u'\n');
        ASSERT_GT(out.size(), 2);
        // Exactly four blanks before the quote: the fifth stored one must not show up in the
        // preview.
        EXPECT_TRUE(out[1].startsWith("    \"") && !out[1].startsWith("     ")) << out[1].toStdString();
        d->rgCodeIndentChar->button(1)->click();
        EXPECT_TRUE(d->memOutput->toPlainText().split(u'\n')[1].startsWith("\t\t\t\t\"")) << "tab";
        d->rgCodeIndentChar->button(0)->click();

        // empty, blank and same names change nothing
        for (const QString& a : {QString(), QString("   ")}) {
            answer = a;
            d->tbtnAdd->click();
            EXPECT_EQ(names(d), BuiltIn);
            // A click on the name label asks for a new name for the selected template, and an
            // empty or blank answer must leave the list as it is.
            d->lblCodeName->OnClick();
            EXPECT_EQ(names(d), BuiltIn);
        }
        answer = "C / C++";
        d->lblCodeName->OnClick();
        EXPECT_EQ(names(d), BuiltIn);
        // the first item does not move up; moving down keeps pending edits
        d->tbtnMoveUp->click();
        EXPECT_EQ(names(d), BuiltIn);
        // Not stored by hand before the move, so the test shows that moving a template takes the
        // edit along with it.
        d->edtCodeTerminate->setEditText(";;");
        d->tbtnMoveDown->click();
        EXPECT_EQ(names(d).mid(0, 2), QStringList({"C#", "C / C++"}));
        EXPECT_EQ(d->lbCodeNames->currentRow(), 1);
        EXPECT_EQ(d->edtCodeTerminate->currentText(), ";;");
        // a rename after an edit keeps the edit
        d->edtCodeAssignment->setEditText(":= ");
        // The blanks around a new name are trimmed, whereas the blank at the end of the assignment
        // ":= " is kept.
        answer = "  Cee  ";
        d->lblCodeName->OnClick();
        EXPECT_EQ(names(d)[1], "Cee");
        EXPECT_EQ(d->edtCodeAssignment->currentText(), ":= ");
        d->btnAccept->click();
    });
    ASSERT_TRUE(EditCodifySettings(-1, -1));
    // The template is now the second line, since it was moved below C#.
    const QString c = GetCodifySettings().split("\r\n").value(1);
    // The blank after := is written as %CA, and a count of 4 appears as five of them. Both edits,
    // the assignment and the terminator, have to arrive together with the new name.
    EXPECT_EQ(c, "Cee,:=%CA,%CC,\\,,,,\\r\\n,;;,%CA%CA%CA%CA%CA,96,,");
}

TEST(CodeExportDialog, SwitchingItemsStoresOnlyWhatChanged)
{
    // lengths outside the box's range, an empty indentation, a flag the box does not know and a
    // field past the last one: read, shown and left as they were
    const QString text = "Short,=%CA,%CC,%CC,%CA%CL%CA,,,\\n,;,,20,,\r\n"
                         "Long,=%CA,%CC,%CC,%CA%CL%CA,,,\\n,;,%AJ,9000,OX,extra,\r\n"
                         "Bare";
    for (bool edit : {false, true}) {
        LoadCodifySettings(text);
        onDialog([&](TfrmCodeEx* d) {
            // The box shows its lower bound 32 for the stored 20, and further down its upper bound
            // 4096 for 9000. The shown value must not be written back merely because the template
            // was visited.
            EXPECT_EQ(d->seMaxLineLen->value(), 32);
            const QString preview = d->memOutput->toPlainText();
            selectRow(d, 1);
            EXPECT_EQ(d->seMaxLineLen->value(), 4096);
            selectRow(d, 2);
            selectRow(d, 0);
            // Visiting other templates and returning must give the same preview, so the 20 from
            // the text is still the value in use.
            EXPECT_EQ(d->memOutput->toPlainText(), preview);
            if (edit) d->edtCodeTerminate->setEditText(";;");
            selectRow(d, 1);
            QTest::mouseClick(d->btnAccept, Qt::LeftButton);
        });
        ASSERT_TRUE(EditCodifySettings(-1, -1));
        QString want = text;
        // The pattern includes the length 20 and therefore fits the first template alone. Even
        // there the edit changes just the terminator, and the length outside the range stays.
        if (edit) want.replace(",;,,20,", ",;;,,20,");
        EXPECT_EQ(GetCodifySettings(), want) << edit;
    }
}

TEST(CodeExportDialog, RemovingTheOnlyTemplateRefills)
{
    LoadCodifySettings("Solo,=%CA,");
    onDialog([](TfrmCodeEx* d) {
        EXPECT_EQ(names(d), QStringList({"Solo"}));
        d->tbtnRemove->click();
        // The list does not stay empty: after the only template is removed, Solo is there again
        // and selected.
        EXPECT_EQ(names(d), QStringList({"Solo"}));
        EXPECT_EQ(d->lbCodeNames->currentRow(), 0);
        d->btnCancel->click();
    });
    EXPECT_FALSE(EditCodifySettings(-1, -1));
}

TEST(CodeExportDialog, PlacementStaysOnTheDesktop)
{
    LoadCodifySettings(QString());
    const QRect desk = QGuiApplication::primaryScreen()->virtualGeometry();
    // The size and caption are set before the dialog opens, since it takes them from this shared
    // state.
    CodeExDialogState().Width = 700;
    CodeExDialogState().Height = 500;
    CodeExDialogState().Caption = "Lodestaff Codify Settings";
    QPoint at;
    onDialog([&](TfrmCodeEx* d) {
        EXPECT_EQ(d->Caption(), "Lodestaff Codify Settings");
        // The position is copied while the dialog is open, for the check after the call has
        // returned.
        at = d->pos();
        d->btnCancel->click();
    });
    // Asks for a place 500 pixels beyond the desktop in both directions. The dialog is pulled back
    // until its right and lower edges meet the desktop's, so its left edge is the desktop width
    // less 700 and its top the height less 500.
    EditCodifySettings(desk.width() + 500, desk.height() + 500);
    EXPECT_EQ(at, QPoint(desk.width() - 700, desk.height() - 500));
    // the placement is remembered for the next call
    EXPECT_EQ(CodeExDialogState().Left, desk.width() - 700);
    EXPECT_EQ(CodeExDialogState().Top, desk.height() - 500);
    EXPECT_EQ(CodeExDialogState().Width, 700);
}
