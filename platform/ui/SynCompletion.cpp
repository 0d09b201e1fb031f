/*
 * Offers completions for the word at the caret of a TSynEdit in a popup list that takes no
 * keyboard focus. An event filter on the attached editors sees the keys first: the shortcut calls
 * Execute at once, and a trigger character does so after a delay. While the popup is open,
 * Refilter narrows the list to the typed word and Complete replaces that word with the chosen
 * insert text. FStart, the byte position where the word begins, ties these steps together and is
 * -1 while no completion runs. FItemList (shown) and FInsertList (inserted) are matched by index.
 */
#include "SynCompletion.h"

#include "Graphics.h"
#include "SynEdit.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

// The shown items: indexes into the proposal's item list.
class TSynCompletionModel : public QAbstractListModel {
public:
    explicit TSynCompletionModel(const TStringList* Items) : FItems(Items) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(Rows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || index.row() < 0 || index.row() >= Rows.size()) return QVariant();
        const int i = Rows[index.row()];
        // Rows may be older than the item list, so an index past its present end gives an empty
        // text.
        return i < FItems->Count() ? (*FItems)[i] : QString();
    }
    void SetRows(const QList<int>& NewRows)
    {
        beginResetModel();
        Rows = NewRows;
        endResetModel();
    }
    // Maps a row of the view to an item: with Rows {2, 5}, row 1 shows item 5. Changed through
    // SetRows, so that the view learns of it.
    QList<int> Rows;

private:
    const TStringList* FItems;
};

namespace {

// Draws an item text: \image{n}, \color{name}, \style{+B -B +I -I +U -U} and \column{}.
class TSynCompletionDelegate : public QStyledItemDelegate {
public:
    explicit TSynCompletionDelegate(TSynCompletionProposal* Owner) : QStyledItemDelegate(Owner), FOwner(Owner) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return QSize(option.rect.width(), FOwner->ItemHeight);
    }

    // Plain characters gather in run; a command first draws that run in the state so far, then
    // changes font, colour or position for what follows. In \style{+B}if\column{}x the text "if"
    // is drawn bold when \column is met, and "x" is drawn by the last call, still bold, from
    // column 1.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        p->save();
        p->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        const QColor selText = option.palette.highlightedText().color();
        const QString s = index.data().toString();
        QFont f = option.font;
        QColor color = option.palette.text().color();
        const int left = option.rect.left() + 2;
        int x = left;
        int column = 0;
        int columnEnd = columnStart(1, option.rect);
        auto text = [&](const QString& t) {
            if (t.isEmpty()) return;
            p->setFont(f);
            // On the selected row the highlight's text colour overrides whatever \color has set.
            p->setPen(selected ? selText : color);
            const QFontMetrics fm(f);
            const QRect r(x, option.rect.top(), std::max(0, columnEnd - x), option.rect.height());
            p->drawText(r, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, t);
            // Advances by the full width of the text, even where the drawing was cut at columnEnd.
            x += fm.horizontalAdvance(t);
        };
        QString run;
        qsizetype i = 0;
        while (i < s.size()) {
            if (s[i] == u'\\') {
                const qsizetype open = s.indexOf(u'{', i);
                const qsizetype close = open < 0 ? -1 : s.indexOf(u'}', open);
                const QString cmd = open < 0 ? QString() : s.mid(i + 1, open - i - 1);
                // A backslash without a complete known command is not special: it falls through
                // and is drawn as an ordinary character.
                if (close > 0 && (cmd == u"image" || cmd == u"color" || cmd == u"style" || cmd == u"column")) {
                    text(run);
                    run.clear();
                    const QString arg = s.mid(open + 1, close - open - 1);
                    if (cmd == u"image") {
                        bool ok = false;
                        const int n = arg.toInt(&ok);
                        if (ok && n >= 0 && n < FOwner->Images.size()) {
                            const QPixmap& pm = FOwner->Images[n];
                            p->drawPixmap(x, option.rect.top() + (option.rect.height() - pm.height()) / 2, pm);
                            x += pm.width();
                        }
                    } else if (cmd == u"color") {
                        int c = 0;
                        if (IdentToColor(arg.trimmed(), c)) color = ColorToQColor(c);
                    } else if (cmd == u"style") {
                        // Reads sign and letter pairs: in "+B-I" k = 0 turns bold on, k = 1 is no
                        // sign and is skipped, k = 2 turns italic off.
                        for (qsizetype k = 0; k + 1 < arg.size(); ++k) {
                            if (arg[k] != u'+' && arg[k] != u'-') continue;
                            const bool on = arg[k] == u'+';
                            const QChar st = arg[k + 1].toUpper();
                            if (st == u'B') f.setBold(on);
                            else if (st == u'I') f.setItalic(on);
                            else if (st == u'U') f.setUnderline(on);
                        }
                    } else {
                        ++column;
                        // Never moves back to the left: text that ran past the column's start
                        // pushes the column on.
                        x = std::max(x, columnStart(column, option.rect));
                        columnEnd = columnStart(column + 1, option.rect);
                    }
                    i = close + 1;
                    continue;
                }
            }
            run += s[i];
            ++i;
        }
        text(run);
        p->restore();
    }

private:
    // Column 0 starts 2 pixels in, and later ones come from ColumnStarts. With {100}, column 1
    // starts at left + 100, and column 2 gives the right edge, which ends the last column.
    int columnStart(int Column, const QRect& r) const
    {
        if (Column <= 0) return r.left() + 2;
        if (Column > FOwner->ColumnStarts.size()) return r.right();
        return r.left() + FOwner->ColumnStarts[Column - 1];
    }
    TSynCompletionProposal* FOwner;
};

// Bytes from 0x80 up count as word bytes, so the bytes of a non-ASCII UTF-8 character are never
// split. c has to be in 0 to 255; callers mask the character they read with 0xFF.
bool IsWordByte(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
}

}  // namespace

TSynCompletionProposal::TSynCompletionProposal(QObject* parent) : QObject(parent)
{
    // The window must not take the focus: typing goes on in the editor, and the popup is steered
    // through eventFilter. It has no parent widget, so FForm owns it.
    FForm = std::make_unique<QFrame>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                                  Qt::WindowDoesNotAcceptFocus);
    FForm->setObjectName(QStringLiteral("SynCompletionForm"));
    FForm->setAttribute(Qt::WA_ShowWithoutActivating);
    FForm->setFrameStyle(QFrame::Box | QFrame::Plain);
    auto* lay = new QVBoxLayout(FForm.get());
    lay->setContentsMargins(1, 1, 1, 1);
    lay->setSpacing(0);
    FTitle = new QLabel(FForm.get());
    QFont tf = FTitle->font();
    tf.setBold(true);
    FTitle->setFont(tf);
    lay->addWidget(FTitle);
    FList = new QListView(FForm.get());
    FList->setFocusPolicy(Qt::NoFocus);
    FList->setUniformItemSizes(true);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FModel = new TSynCompletionModel(&FItemList);
    FModel->setParent(FList);
    FList->setModel(FModel);
    FList->setItemDelegate(new TSynCompletionDelegate(this));
    lay->addWidget(FList);
    connect(FList, &QListView::doubleClicked, this, [this](const QModelIndex& ix) {
        SetCurrentRow(ix.row());
        Complete();
    });
    FTimer = new QTimer(this);
    FTimer->setSingleShot(true);
    connect(FTimer, &QTimer::timeout, this, [this] { TriggerTimeout(); });
}

TSynCompletionProposal::TEditorRef::TEditorRef(TSynEdit* Editor) : FObj(Editor) {}

TSynEdit* TSynCompletionProposal::TEditorRef::get() const
{
    // The cast is made at each call and gives null once the object's TSynEdit part has been
    // destroyed.
    return qobject_cast<TSynEdit*>(FObj.data());
}

TSynCompletionProposal::~TSynCompletionProposal()
{
    for (const TEditorRef& e : FEditors)
        if (e) e->removeEventFilter(this);
}

void TSynCompletionProposal::AddEditor(TSynEdit* Editor)
{
    if (!Editor) return;
    for (const TEditorRef& e : FEditors)
        if (e == Editor) return;
    FEditors.removeAll(TEditorRef());
    FEditors.append(Editor);
    Editor->installEventFilter(this);
    // When the editor being served is deleted, the popup closes with it; Cancel does not touch the
    // editor and can still run then.
    connect(Editor, &QObject::destroyed, this, [this] {
        FEditors.removeAll(TEditorRef());
        if (!FEditor) Cancel();
    });
}

bool TSynCompletionProposal::RemoveEditor(TSynEdit* Editor)
{
    for (qsizetype i = 0; i < FEditors.size(); ++i)
        if (FEditors[i] == Editor) {
            FEditors.removeAt(i);
            Editor->removeEventFilter(this);
            // Drops the destroyed connection too, so adding the same editor again does not leave
            // two.
            disconnect(Editor, nullptr, this, nullptr);
            if (FEditor == Editor) {
                Cancel();
                FEditor = nullptr;
            }
            return true;
        }
    return false;
}

int TSynCompletionProposal::EditorsCount() const
{
    int n = 0;
    for (const TEditorRef& e : FEditors) n += e ? 1 : 0;
    return n;
}

void TSynCompletionProposal::SetEditor(TSynEdit* Editor)
{
    if (FEditor == Editor) return;
    // FStart is a position in the old editor's text, so the popup closes before the switch. A null
    // Editor ends the service but leaves the attached editors attached.
    Cancel();
    AddEditor(Editor);
    FEditor = Editor;
}

// Steps back byte by byte from the caret: with "foo.bar" and the caret at 7 it stops at 4, behind
// the dot. With no word before the caret it returns the caret itself.
int TSynCompletionProposal::WordStart(TSynEdit* Ed) const
{
    int pos = int(Ed->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    while (pos > 0 && IsWordByte(int(Ed->SendScintilla(QsciScintillaBase::SCI_GETCHARAT, pos - 1)) & 0xFF)) --pos;
    return pos;
}

QString TSynCompletionProposal::CurrentWord(TSynEdit* Ed) const
{
    const int start = FStart >= 0 ? FStart : WordStart(Ed);
    const int caret = int(Ed->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    if (caret <= start) return QString();
    // One byte more than the word, for the NUL that SCI_GETTEXTRANGE writes: from 4 to 7 the
    // buffer has 4 bytes, and chop leaves 3.
    QByteArray buf(caret - start + 1, '\0');
    Ed->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, start, caret, buf.data());
    buf.chop(1);
    return QString::fromUtf8(buf);
}

bool TSynCompletionProposal::Execute()
{
    if (!FEditor) return false;
    FTimer->stop();
    // Has to be set before Refilter, which compares the word's present start with it and cancels
    // when they differ.
    FStart = WordStart(FEditor);
    FTitle->setText(Title);
    FTitle->setVisible(!Title.isEmpty());
    if (!Refilter()) return false;
    Place();
    FForm->show();
    FForm->raise();
    return true;
}

bool TSynCompletionProposal::Refilter()
{
    if (!FEditor) {
        Cancel();
        return false;
    }
    const int caret = int(FEditor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    // the caret left the word, or the word is no longer one
    if (caret < FStart || WordStart(FEditor) != FStart) {
        Cancel();
        return false;
    }
    const QString word = CurrentWord(FEditor);
    QList<int> rows;
    // An item needs both its shown and its insert text, so the shorter list sets the limit. An
    // empty word matches every item.
    const int n = std::min(FItemList.Count(), FInsertList.Count());
    for (int i = 0; i < n; ++i)
        if (FInsertList[i].startsWith(word, Qt::CaseInsensitive)) rows.append(i);
    if (rows.isEmpty()) {
        Cancel();
        return false;
    }
    FModel->SetRows(rows);
    // a word typed in full picks its own item: the same case first, else any case
    int pick = 0, best = 0;
    // Stops at the first match of rank 2. For the word "end" and the texts "End", "end", k = 0
    // gives 1 and k = 1 gives 2, so the second row is picked; without a match the first row is.
    for (int k = 0; k < int(rows.size()) && best < 2; ++k)
        if (const int m = matchOf(FInsertList[rows[k]], word); m > best) {
            best = m;
            pick = k;
        }
    SetCurrentRow(pick);
    return true;
}

// Ranks a word against an insert text: 2 for equal, 1 for equal but for case, 0 otherwise. Blanks
// at the end of the insert text do not count, so "begin " matches "begin" in full.
int TSynCompletionProposal::matchOf(const QString& Insert, const QString& Word)
{
    QStringView v(Insert);
    while (!v.isEmpty() && v.back().isSpace()) v.chop(1);
    if (Word.isEmpty() || v.size() != Word.size()) return 0;
    if (v == Word) return 2;
    return v.compare(Word, Qt::CaseInsensitive) == 0 ? 1 : 0;
}

void TSynCompletionProposal::Place()
{
    const int h = (FTitle->isVisible() ? FTitle->sizeHint().height() : 0) + NbLinesInWindow * ItemHeight + 4;
    FForm->resize(Width, h);
    const int pos = FStart >= 0 ? FStart : int(FEditor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    const int x = int(FEditor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, pos));
    const int y = int(FEditor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, pos));
    const int lineH = int(FEditor->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0));
    QPoint at = FEditor->viewport()->mapToGlobal(QPoint(x, y + lineH));
    if (const QScreen* sc = FEditor->screen()) {
        const QRect avail = sc->availableGeometry();
        // Too low for the screen, the popup goes above the line. With the line's top at 1000,
        // lineH 20 and h 200, at.y() is 1020 and becomes 800, so the popup ends where the line
        // begins.
        if (at.y() + h > avail.bottom()) at.setY(std::max(avail.top(), at.y() - lineH - h));
        if (at.x() + Width > avail.right()) at.setX(std::max(avail.left(), avail.right() - Width));
    }
    FForm->move(at);
}

void TSynCompletionProposal::Cancel()
{
    FTimer->stop();
    FForm->hide();
    FStart = -1;
}

bool TSynCompletionProposal::Active() const
{
    return FForm->isVisible();
}

// Returns the index into the item lists, not the row in the view, or -1 without a current row.
int TSynCompletionProposal::CurrentIndex() const
{
    const QModelIndex ix = FList->currentIndex();
    return ix.isValid() && ix.row() < FModel->Rows.size() ? FModel->Rows[ix.row()] : -1;
}

QList<int> TSynCompletionProposal::ShownIndexes() const
{
    return FModel->Rows;
}

void TSynCompletionProposal::SetCurrentRow(int Row)
{
    const int n = FModel->rowCount();
    if (n == 0) return;
    // Clamping makes the arrow and page keys stop at the ends of the list instead of wrapping
    // round.
    const QModelIndex ix = FModel->index(std::clamp(Row, 0, n - 1));
    FList->setCurrentIndex(ix);
    FList->scrollTo(ix);
}

bool TSynCompletionProposal::Complete()
{
    const int i = CurrentIndex();
    if (!FEditor || i < 0 || i >= FInsertList.Count() || FStart < 0) {
        Cancel();
        return false;
    }
    QString value = FInsertList[i];
    if (OnCodeCompletion) OnCodeCompletion(value, i);
    // Start and caret are taken before Cancel, which sets FStart to -1.
    const int start = FStart;
    const int caret = int(FEditor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    Cancel();
    // Selects the typed part of the word, which the next message replaces: with "be" typed from 4
    // to 6, the bytes 4 and 5 give way to the insert text.
    FEditor->SendScintilla(QsciScintillaBase::SCI_SETSEL, start, caret);
    const QByteArray bytes = value.toUtf8();
    FEditor->SendScintilla(QsciScintillaBase::SCI_REPLACESEL, 0UL, bytes.constData());
    return true;
}

bool TSynCompletionProposal::typedInFull() const
{
    if (!FEditor || FStart < 0) return false;
    const QString word = CurrentWord(FEditor);
    // Only rank 2 counts. A word typed in another case is still completed, and so takes the item's
    // spelling.
    for (int i : FModel->Rows)
        if (i < FInsertList.Count() && matchOf(FInsertList[i], word) == 2) return true;
    return false;
}

void TSynCompletionProposal::TriggerTimeout()
{
    if (!FEditor || !FEditor->isVisible() || Active()) return;
    const int caret = int(FEditor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    if (caret <= 0) return;
    // Looks at the text again, because the caret may have moved during the delay; the list opens
    // only if a trigger character still stands before it.
    const QChar before = QChar(int(FEditor->SendScintilla(QsciScintillaBase::SCI_GETCHARAT, caret - 1)) & 0xFF);
    if (TriggerChars.contains(before)) Execute();
}

bool TSynCompletionProposal::eventFilter(QObject* Watched, QEvent* Event)
{
    auto* ed = qobject_cast<TSynEdit*>(Watched);
    if (!ed) return QObject::eventFilter(Watched, Event);
    // the editor in use is the one served
    if (Event->type() == QEvent::FocusIn) {
        if (FEditor != ed) SetEditor(ed);
        return false;
    }
    if (Event->type() == QEvent::FocusOut) {
        // A click into the popup can take the focus from the editor, so the list stays open while
        // the mouse is over it.
        if (FEditor == ed && Active() && !FForm->underMouse()) Cancel();
        return false;
    }
    if (Event->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(Event);
    const QKeySequence pressed(k->keyCombination());
    if (!ShortCut.isEmpty() && pressed == ShortCut) {
        if (FEditor != ed) SetEditor(ed);
        Execute();
        return true;
    }
    if (!Active() || FEditor != ed) {
        // The filter runs before the editor has inserted the character, so the timer also gives it
        // time to arrive. Any other key calls off a pending trigger.
        if (!k->text().isEmpty() && TriggerChars.contains(k->text().back())) {
            if (FEditor != ed) SetEditor(ed);
            FTimer->start(TimerInterval);
        } else {
            FTimer->stop();
        }
        return false;
    }
    const int row = FList->currentIndex().row();
    // Paging moves one row less than the window shows, which keeps one row in sight: 7 rows for a
    // window of 8.
    const int page = std::max(1, NbLinesInWindow - 1);
    switch (k->key()) {
    case Qt::Key_Up: SetCurrentRow(row - 1); return true;
    case Qt::Key_Down: SetCurrentRow(row + 1); return true;
    case Qt::Key_PageUp: SetCurrentRow(row - page); return true;
    case Qt::Key_PageDown: SetCurrentRow(row + page); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        Complete();
        return true;
    case Qt::Key_Escape:
        Cancel();
        return true;
    default: break;
    }
    // an end-of-token character completes, then goes in itself; a word that already is an
    // item's text stays as typed
    if (!k->text().isEmpty() && EndOfTokenChr.contains(k->text().front())) {
        if (typedInFull()) {
            Cancel();
            return false;
        }
        Complete();
        // an item that ends in the blank typed has put it in already
        const int caret = int(FEditor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
        const int before = caret > 0 ? int(FEditor->SendScintilla(QsciScintillaBase::SCI_GETCHARAT, caret - 1)) : 0;
        // True swallows the typed blank when the text before the caret already ends in one, so
        // "begin " followed by a space gets a single blank. Other characters return false and are
        // inserted by the editor.
        return k->text() == QLatin1String(" ") && before == ' ';
    }
    // any other key edits first, then the list follows the word
    static_cast<QObject*>(ed)->event(Event);
    // The direct event call above bypasses the event filters and has already edited the text, so
    // Refilter sees the new word. Returning true then keeps the key from being handled twice.
    if (Active()) Refilter();
    return true;
}
