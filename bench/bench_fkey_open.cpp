// Opening the foreign key designer on a 2,000-table file, against the sqlite3 shell's .tables.
#include "BenchCommon.h"
#include "BenchSchemaFile.h"
#include "KvdFKey.h"
#include "StdSQLite3.h"
#include "SynEdit.h"
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

// The measured side: the dialog for t0's REFERENCES column, up to its first shown preview.
int runOurs(int argc, char** argv, const QString& file)
{
    // Qt picks its platform plugin while QApplication is constructed, so this must come first;
    // offscreen lets the dialog open without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TSQLite3Database db;
    if (!db.Open(file, 0, true, true, false)) return 2;
    TFKeyLayout k;
    k.iKeyKind = 3;
    k.TableSelf = QStringLiteral("t0");
    k.OwnFields = QStringLiteral("parent_id");
    k.TableParent = QStringLiteral("parent");
    k.FKFields = QStringLiteral("id");
    k.iDelAction = 5;
    TfrmKvdFKey dlg;
    // Stays 3 unless the timer's check below finds the dialog filled.
    int rc = 3;
    // editFKey blocks while the dialog is open, so the check is queued beforehand and runs inside
    // the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) return;
        auto* parents = w->findChild<QComboBox*>(QStringLiteral("edtParent"));
        auto* keys = w->findChild<QComboBox*>(QStringLiteral("cbParentKey"));
        auto* preview = w->findChild<TSynEdit*>(QStringLiteral("memQry"));
        // The dialog counts as open only with at least 2000 parent tables listed, a parent key
        // offered and the REFERENCES clause in the preview.
        if (parents && keys && preview && parents->count() >= 2000 && keys->count() > 0 &&
            preview->Text().contains(QLatin1String("REFERENCES")))
            rc = 0;
        // Cancel is clicked whether or not the check passed, since editFKey returns only once the
        // dialog closes.
        w->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    });
    dlg.editFKey(k, &db, QString(), nullptr);
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    // Taken before the QCoreApplication below, as runOurs builds its own QApplication and a
    // process may hold just one.
    if (argc >= 3 && QLatin1String(argv[1]) == QLatin1String("--ours"))
        return runOurs(argc, argv, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QString file, shell;
    if (!PrepareSchemaBench(dir, file, shell)) return 1;
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    BenchSide ours{QStringLiteral("editFKey"), nullptr,
                   [&] { return RunProcess(SelfPath(), {QStringLiteral("--ours"), file}); }};
    BenchSide base{QStringLiteral("sqlite3 .tables"), nullptr,
                   [&] { return RunProcess(shell, {file, QStringLiteral(".tables")}, QString(), out); }};
    const BenchResult r = RunInterleaved(ours, base, 5);
    PrintBenchLine(QStringLiteral("fkey_open"), r, 3.0);
    return r.ok ? 0 : 1;
}
