#include "ComboEnter.h"
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {
class TShownTextOnEnter : public QObject {
public:
    TShownTextOnEnter(QComboBox* Box, std::function<void()> OnEnter)
        : QObject(Box), fBox(Box), fOnEnter(std::move(OnEnter)) {}

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress || !fBox->isEditable()) return QObject::eventFilter(watched, e);
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return QObject::eventFilter(watched, e);
        // the line edit would take the completion its completer holds even when it shows none,
        // and the box would put an item of another case in place of the typed text
        e->accept();
        if (fOnEnter) fOnEnter();
        return true;
    }

private:
    QComboBox* fBox;
    std::function<void()> fOnEnter;
};
}  // namespace

void EnterKeepsShownText(QComboBox* Box, std::function<void()> OnEnter)
{
    auto* f = new TShownTextOnEnter(Box, std::move(OnEnter));
    Box->installEventFilter(f);
    if (Box->lineEdit()) Box->lineEdit()->installEventFilter(f);
}
