#pragma once
// Driving a designer's modal dialog from a test: the steps run once the dialog is the
// application's modal window; a dialog the steps leave open is closed (a Cancel).
#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include "KvdWindowServices.h"
#include "SQLiteTestUtil.h"
#include "StdTools.h"
#include "SynEdit.h"
#include "TStringGrid.h"
#include "TStringGridView.h"
#include "TPanel.h"
#include "Graphics.h"

// The control named name (its field name) of the dialog w.
template <class T> T* Find(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

namespace modaldrive {
// Waits (from the event loop) for a modal window while live is set, then runs drive on it.
inline void DriveWhenModal(std::function<void(QWidget*)> drive, int tries, std::shared_ptr<bool> live)
{
    QTimer::singleShot(0, [drive, tries, live] {
        if (!*live) return;
        QWidget* w = QApplication::activeModalWidget();
        if (!w && tries > 0) {
            DriveWhenModal(drive, tries - 1, live);
            return;
        }
        if (!w) {
            ADD_FAILURE() << "no modal window";
            return;
        }
        drive(w);
        if (w->isVisible()) w->close();
    });
}
} // namespace modaldrive

// Runs drive on the next modal window, as soon as there is one.
inline void WhenModal(std::function<void(QWidget*)> drive, int tries = 500)
{
    modaldrive::DriveWhenModal(std::move(drive), tries, std::make_shared<bool>(true));
}

// Calls open(), which shows a modal dialog, and runs drive on that dialog.
inline bool RunModal(const std::function<bool()>& open, const std::function<void(QWidget*)>& drive)
{
    auto driven = std::make_shared<bool>(false);
    auto live = std::make_shared<bool>(true);
    modaldrive::DriveWhenModal(
        [driven, drive](QWidget* w) {
            *driven = true;
            drive(w);
        },
        500, live);
    const bool r = open();
    *live = false;
    EXPECT_TRUE(*driven);
    return r;
}

inline void Click(QWidget* w, const char* name)
{
    if (auto* c = Find<QWidget>(w, name)) QTest::mouseClick(c, Qt::LeftButton);
}
inline void Accept(QWidget* w) { Click(w, "btnAccept"); }

inline QString Preview(QWidget* w) { return Find<TSynEdit>(w, "memQry")->Text(); }

inline TStringGrid& GridOf(QWidget* w) { return *Find<TStringGridView>(w, "sgIdxCols")->Grid(); }

// The data rows' cells, one "a|  Use|NOCASE|" line per row.
inline QStringList GridRows(QWidget* w)
{
    const TStringGrid& g = GridOf(w);
    QStringList out;
    for (int r = 1; r < g.RowCount(); ++r) out.append(g.RowList(r).join(u'|'));
    return out;
}

inline QRect CellRect(QWidget* w, int gridRow)
{
    auto* v = Find<TStringGridView>(w, "sgIdxCols");
    return v->visualRect(v->GridModel()->index(gridRow - 1, 0));
}

// A click on a grid row makes it current; a double click toggles its use.
inline void ClickRow(QWidget* w, int gridRow)
{
    QTest::mouseClick(Find<TStringGridView>(w, "sgIdxCols")->viewport(), Qt::LeftButton, {},
                      CellRect(w, gridRow).center());
}
inline void DoubleClickRow(QWidget* w, int gridRow)
{
    auto* vp = Find<TStringGridView>(w, "sgIdxCols")->viewport();
    const QPoint p = CellRect(w, gridRow).center();
    QTest::mouseClick(vp, Qt::LeftButton, {}, p);
    QTest::mouseDClick(vp, Qt::LeftButton, {}, p);
}

// Moves a grid row the way a drag of its handle does.
inline void MoveRow(QWidget* w, int fromRow, int toRow)
{
    Find<TStringGridView>(w, "sgIdxCols")->verticalHeader()->moveSection(fromRow - 1, toRow - 1);
}

inline int PanelColor(QWidget* w) { return Find<TPanel>(w, "shCol")->Color(); }

// SQLite's answer to sql on db: SQLITE_OK or the error code.
inline int ExecRc(TSQLite3Database& db, const QString& sql, QString* err = nullptr)
{
    char* e = nullptr;
    const int rc = sqlite3_exec(db.Handle(), sql.toUtf8().constData(), nullptr, nullptr, &e);
    if (err) *err = QString::fromUtf8(e ? e : "");
    sqlite3_free(e);
    return rc;
}

inline TStringList Lines(const QStringList& l) { return TStringList::FromQStringList(l); }

// Services reset for the test and afterwards.
struct ServicesReset {
    ServicesReset() { KvdWindowServices() = TKvdWindowServices(); }
    ~ServicesReset() { KvdWindowServices() = TKvdWindowServices(); }
};
