#pragma once
// The Edit Data page's controls as a user reaches them: its tab, a cell's editor, the buttons.
#include "DbWindowFixture.h"

#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>

struct EditPage {
    DbWindow& x;
    TfrmKvdMain& w;
    explicit EditPage(DbWindow& X) : x(X), w(*X.w) {}

    static bool visible(QWidget* c) { return c->isVisible() && c->width() > 0 && c->height() > 0; }
    void settle() const
    {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    // Its tab clicked.
    void show()
    {
        QTabBar* bar = w.PageControl1->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(w.PageControl1->indexOf(w.tsEdit)).center());
        settle();
    }
    void click(QPushButton* b)
    {
        settle();
        ASSERT_TRUE(visible(b) && !b->visibleRegion().isEmpty()) << b->objectName().toStdString();
        ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
    }
    QModelIndex index(int col, int row) const { return w.sgEditorView->GridModel()->index(row - 1, col - 1); }
    // Double-clicks the cell: its editor, over the cell.
    QPlainTextEdit* open(int col, int row)
    {
        TStringGridView* v = w.sgEditorView;
        v->scrollTo(index(col, row));
        const QPoint at = v->visualRect(index(col, row)).center();
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, at);
        settle();
        for (QPlainTextEdit* e : v->findChildren<QPlainTextEdit*>())
            if (visible(e)) return e;
        return nullptr;
    }
    // Types Text over the cell and Enter.
    void type(int col, int row, const QString& text)
    {
        QPlainTextEdit* e = open(col, row);
        ASSERT_TRUE(e) << col << "," << row;
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
        settle();
    }
    QString script() const { return w.memEditScript->Text(); }
};

// The table the page in view shows, read from its controls.
inline QString shownTable(const TfrmKvdMain& w) { return w.lblEditorTableName->isVisible() ? w.lblEditorTableName->text() : ""; }
