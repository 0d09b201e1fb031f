/*
 * Drives one small tree of menu items through adding, inserting, removing and deleting, and checks
 * after the changes that the item list and the actions of the submenu agree. The submenu exists
 * only while there are sub-items. A last part covers clicks and the default mark.
 */
#include <gtest/gtest.h>
#include <QMenu>
#include <stdexcept>
#include "TMenuItem.h"

TEST(TMenuItem, SubItemsFollowTheirLifetime)
{
    // Owns all the items, so being a sub-item is a link and not ownership; items deleted below
    // leave the owner by themselves.
    QObject owner;
    auto* root = new TMenuItem(&owner);
    root->SetCaption("Root");
    auto* a = new TMenuItem(&owner);
    auto* b = new TMenuItem(&owner);
    b->SetCaption("-");
    EXPECT_TRUE(b->isSeparator());
    EXPECT_EQ(b->text(), "");     // only the line shows
    EXPECT_EQ(b->Caption(), "-");
    b->SetCaption("Back");
    EXPECT_FALSE(b->isSeparator());
    EXPECT_EQ(b->text(), "Back");
    b->SetCaption("-");
    root->Add(a);
    root->Insert(0, b);
    root->Add(a); // already there
    ASSERT_EQ(root->Count(), 2);
    EXPECT_EQ(root->Items(0), b);
    EXPECT_EQ(a->Parent(), root);
    ASSERT_NE(root->SubMenu(), nullptr);
    EXPECT_EQ(root->SubMenu()->actions(), QList<QAction*>({b, a}));
    // appended, inserted between, and added to the menu past the items: the menu shows the items
    auto* c = new TMenuItem(&owner);
    auto* d = new TMenuItem(&owner);
    root->Add(c);
    EXPECT_EQ(root->SubMenu()->actions(), QList<QAction*>({b, a, c}));
    root->Insert(1, d);
    EXPECT_EQ(root->SubMenu()->actions(), QList<QAction*>({b, d, a, c}));
    // An action that is no item makes menu positions and item positions differ; the next change of
    // the items must still leave the menu with the items alone.
    QAction stray;
    root->SubMenu()->addAction(&stray);
    root->Remove(d);
    EXPECT_EQ(root->SubMenu()->actions(), QList<QAction*>({b, a, c}));
    root->SubMenu()->addAction(&stray);
    root->Add(d);
    EXPECT_EQ(root->SubMenu()->actions(), QList<QAction*>({b, a, c, d}));
    delete c;
    delete d;
    EXPECT_EQ(root->SubMenu()->actions(), QList<QAction*>({b, a}));
    delete b;
    EXPECT_EQ(root->Count(), 1);
    EXPECT_EQ(root->SubMenu()->actions(), QList<QAction*>({a}));
    root->Remove(a);
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_EQ(root->SubMenu(), nullptr);
    root->Add(a);
    // Deleting the parent item clears the link in a but does not delete a, which is used further
    // on.
    delete root;
    EXPECT_EQ(a->Parent(), nullptr);

    int clicks = 0;
    a->SetOnClick([&](QObject*) { ++clicks; throw std::runtime_error("click"); });
    // The throw must not leave trigger, or the test would end here.
    a->trigger();
    EXPECT_EQ(clicks, 1);
    a->SetDefault(true);
    EXPECT_TRUE(a->font().bold());
    a->SetDefault(false);
    EXPECT_FALSE(a->font().bold());
}
