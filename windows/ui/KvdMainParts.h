#pragma once
// Control makers shared by the database window's units.
#include <QRect>
#include <QString>

class QPushButton;
class QTabWidget;
class QWidget;
class TPanel;

namespace kvdmain {
// A panel without caption or bevel.
TPanel* panel(QWidget* parent, const char* name);
// A page of pc with its caption.
QWidget* page(QTabWidget* pc, const char* name, const QString& caption);
QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QRect& r);
}  // namespace kvdmain
