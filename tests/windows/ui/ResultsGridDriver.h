#pragma once
// The results grid as a user works it: cells found by their texts, a header dragged, a right
// click's menu, keys on a cell.
#include "DbWindowFixture.h"
#include "KvdMainParts.h"
#include "TMenuItem.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>

namespace resultsgrid {
inline QString Clip() { return QGuiApplication::clipboard()->text(); }

inline TStringGridView* View(DbWindow& k) { return k.w->sgResultsView; }

inline int Col(DbWindow& k, const QString& header)
{
    for (int c = 0; c < k.w->sgResults->ColCount(); ++c)
        if (k.w->sgResults->Cells(c, 0) == header) return c;
    ADD_FAILURE() << "no column " << header.toStdString();
    return -1;
}

inline int Row(DbWindow& k, const QString& header, const QString& text)
{
    const int c = Col(k, header);
    for (int r = 1; r < k.w->sgResults->RowCount(); ++r)
        if (k.w->sgResults->Cells(c, r) == text) return r;
    ADD_FAILURE() << "no row " << text.toStdString();
    return -1;
}

inline QPoint CellPoint(DbWindow& k, int c, int r)
{
    TStringGridView* v = View(k);
    return v->visualRect(v->model()->index(r - 1, c)).center();
}

inline void Send(QWidget* w, QEvent::Type t, const QPoint& p, Qt::MouseButton b, Qt::MouseButtons bs)
{
    QMouseEvent e(t, QPointF(p), QPointF(w->mapToGlobal(p)), b, bs, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A header section dragged by the mouse onto the place of another.
inline void Drag(DbWindow& k, const QString& header, const QString& onto)
{
    QHeaderView* h = View(k)->horizontalHeader();
    QWidget* hv = h->viewport();
    const int y = h->height() / 2;
    const QPoint from(h->sectionViewportPosition(Col(k, header)) + 10, y);
    const QPoint to(h->sectionViewportPosition(Col(k, onto)) + 3, y);
    Send(hv, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Send(hv, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    Send(hv, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    Send(hv, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
}

// The menu prepared for a cell by a right click, closed again.
inline void RightClick(DbWindow& k, int c, int r)
{
    QWidget* vp = View(k)->viewport();
    const QPoint p = CellPoint(k, c, r);
    Send(vp, QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton);
    Send(vp, QEvent::MouseButtonRelease, p, Qt::RightButton, Qt::NoButton);
    if (QMenu* m = k.w->puQResults->SubMenu()) m->hide();
}

inline void Trigger(TMenuItem* parent, const QString& caption)
{
    TMenuItem* m = kvdmain::childByCaption(parent, caption);
    ASSERT_NE(m, nullptr) << caption.toStdString();
    ASSERT_TRUE(m->isEnabled()) << caption.toStdString();
    m->trigger();
    QApplication::processEvents();
}

// "Show Line-Numbers" set as the test needs it, whatever an earlier window left.
inline void LineNumbers(DbWindow& k, bool on)
{
    if (k.w->mnuSettingsResultLineNos1->isChecked() != on) k.w->mnuSettingsResultLineNos1->trigger();
}

inline void Key(DbWindow& k, int c, int r, int key)
{
    TStringGridView* v = View(k);
    v->setFocus();
    v->setCurrentIndex(v->model()->index(r - 1, c));
    QTest::keyClick(v, Qt::Key(key));
    QApplication::processEvents();
}
}  // namespace resultsgrid
