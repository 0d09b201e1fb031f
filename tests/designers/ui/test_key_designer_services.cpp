// What the index, key and foreign key designers use of the application windows' services, one row per dialog.
#include "ModalDrive.h"
#include "KvdFKey.h"
#include "KvdIdx.h"
#include "KvdPKey.h"
#include <memory>

namespace {
// Opens the index, key and foreign key dialogs from one table of rows, so a check on the window
// services is written once and run for each dialog. A row makes the dialog, opens it on a small
// fixed record with the caller's drive function, and names its SQL editors. One test expects
// editors without a lexer while the services are reset; the other plugs in a highlighter that
// records the widgets it is given. Both create ServicesReset before they set a service or make a
// dialog.
struct DialogRow {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
    // Opens the dialog once on a sample record; drive runs on the shown dialog.
    std::function<bool(QWidget* dlg, const std::function<void(QWidget*)>& drive)> open;
    QStringList editors; // its SQL editors
};

const TStringList kCols = Lines({"a", "b"});

std::vector<DialogRow> Rows()
{
    return {
        {"index", [] { return std::make_unique<TfrmKvdIdx>(); },
         [](QWidget* d, const std::function<void(QWidget*)>& drive) {
             TIndexLayout i;
             i.IdxName = "ix";
             i.IdxTable = "t";
             i.IdxFields = "a";
             return RunModal([&] { return static_cast<TfrmKvdIdx*>(d)->editIndex(i, kCols); }, drive);
         },
         {"memQry"}},
        {"key", [] { return std::make_unique<TfrmKvdPKey>(); },
         [](QWidget* d, const std::function<void(QWidget*)>& drive) {
             TFKeyLayout k;
             k.TableSelf = "t";
             k.OwnFields = "a";
             return RunModal([&] { return static_cast<TfrmKvdPKey*>(d)->editKey(k, kCols); }, drive);
         },
         {"memQry"}},
        {"foreign key", [] { return std::make_unique<TfrmKvdFKey>(); },
         [](QWidget* d, const std::function<void(QWidget*)>& drive) {
             TFKeyLayout k;
             k.iKeyKind = 3;
             k.TableSelf = "t";
             k.TableParent = "p";
             k.OwnFields = "a";
             // kCols is passed by address, so it has to outlive the modal call; a file-level
             // constant does.
             return RunModal([&] { return static_cast<TfrmKvdFKey*>(d)->editFKey(k, nullptr, "t", &kCols); }, drive);
         },
         {"memQry"}},
    };
}
} // namespace

TEST(SmallDesignerServices, ResetServicesLeavePlainEditorsThatStillWork)
{
    ServicesReset services;
    for (const DialogRow& row : Rows()) {
        SCOPED_TRACE(row.name);
        auto dlg = row.make();
        EXPECT_TRUE(row.open(dlg.get(), [&](QWidget* w) {
            EXPECT_FALSE(Preview(w).isEmpty());
            for (const QString& e : row.editors)
                EXPECT_EQ(Find<TSynEdit>(w, e.toLatin1().constData())->lexer(), nullptr) << e.toStdString();
            Accept(w);
        }));
    }
}

TEST(SmallDesignerServices, EveryShowReachesTheHighlighter)
{
    ServicesReset services;
    QList<QWidget*> seen;
    KvdWindowServices().UseSQLHighlighter = [&](QWidget* e) { seen.append(e); };
    for (const DialogRow& row : Rows()) {
        SCOPED_TRACE(row.name);
        // One list serves the whole loop, so it is emptied to count the calls of the current
        // dialog alone.
        seen.clear();
        auto dlg = row.make();
        // Showing the same object twice tells a call made on show from one made at construction,
        // which would give a count of 1 instead of 2.
        for (int n = 0; n < 2; ++n) row.open(dlg.get(), [](QWidget* w) { Click(w, "btnCancel"); });
        for (const QString& e : row.editors) {
            QWidget* editor = dlg->findChild<QWidget*>(e);
            EXPECT_EQ(seen.count(editor), 2) << e.toStdString();
        }
        // The total rules out calls for other widgets: with one editor and two shows it must be 2.
        EXPECT_EQ(seen.size(), 2 * row.editors.size());
    }
}
