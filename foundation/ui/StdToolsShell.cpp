// Shell, clipboard, run-time menus, timers, folders and the version of StdTools.
#include "StdTools.h"
#include "StdToolsInternal.h"
#include "TMenuItem.h"
#include "LodestaffVersion.h"
#include "Dialogs.h"
#include "TForm.h"
#include "Skinpeek.h"
#include "StyleRegistry.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLockFile>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPen>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimeZone>
#include <QUrl>
#include <cmath>
#include <memory>

using namespace stdtools_internal;

// ---- colours and painting --------------------------------------------------

void DrawGradient(QPainter* Canvas, const QRect& Rect, int FromColor, int ToColor, int Direction)
{
    if (!Canvas) return;
    const int left = Rect.left(), top = Rect.top();
    const int right = Rect.left() + Rect.width(), bottom = Rect.top() + Rect.height();
    // Directions 1 and 3 step across the width, all others down or up the height. n divides the
    // colour difference below, so it is kept at 1 or more.
    int n = (Direction == 1 || Direction == 3) ? Rect.width() : Rect.height();
    if (n < 1) n = 1;
    double c[3], d[3];
    // The lowest byte is red, then green, then blue. From 0x000000 to 0x0000FF over 5 pixels, red
    // moves by 255 / 5 = 51 a step and the other two stay 0.
    for (int k = 0; k < 3; ++k) {
        const int f = (FromColor >> (8 * k)) & 0xFF, t = (ToColor >> (8 * k)) & 0xFF;
        c[k] = f;
        d[k] = double(t - f) / n;
    }
    Canvas->save();
    Canvas->setRenderHint(QPainter::Antialiasing, false);
    // a line ends before its end point, as the platform's LineTo draws it
    const int lastX = std::max(left, right - 1), lastY = std::max(top, bottom - 1);
    // Runs to n inclusive: step 0 has the exact FromColor and step n the full ToColor.
    for (int i = 0; i <= n; ++i) {
        const QColor col(int(std::nearbyint(c[0])), int(std::nearbyint(c[1])), int(std::nearbyint(c[2])));
        Canvas->setPen(QPen(col, 1));
        switch (Direction) {
        case 1: Canvas->drawLine(left + i, top, left + i, lastY); break;
        case 2: Canvas->drawLine(left, bottom - i, lastX, bottom - i); break;
        case 3: Canvas->drawLine(right - i, top, right - i, lastY); break;
        default: Canvas->drawLine(left, top + i, lastX, top + i); break;
        }
        // The fractions add up with small rounding errors; the clamp keeps each part within the
        // range QColor accepts.
        for (int k = 0; k < 3; ++k) c[k] = std::clamp(c[k] + d[k], 0.0, 255.0);
    }
    Canvas->restore();
}

// ---- menus and dialogs -----------------------------------------------------

TMenuItem* NewMenuItem(QObject* Owner, const QString& Caption, int Tag, TNotifyEvent OnClick,
                       const QString& Hint, bool Default, int ImageIndex)
{
    auto* m = new TMenuItem(Owner);
    m->SetCaption(Caption);
    m->SetTag(Tag);
    m->SetOnClick(std::move(OnClick));
    m->SetHint(Hint);
    m->SetDefault(Default);
    m->SetImageIndex(ImageIndex);
    return m;
}

bool ConfirmYesNoCancel(const QString& Msg, bool& Cancelled)
{
    // Set before anything can return or throw, so a blank message and an exception both come out
    // as false with Cancelled true. "No" is the case that gives false with Cancelled false.
    Cancelled = true;
    const QString m = Msg.trimmed();
    if (m.isEmpty()) return false;
    try {
        MessgPrompt p;
        p.routine = QStringLiteral("ConfirmYesNoCancel");
        p.header = QStringLiteral("Confirm");
        p.message = m;
        p.buttons = {{mrYes, QStringLiteral("Yes")}, {mrNo, QStringLiteral("No")}, {mrCancel, QStringLiteral("Cancel")}};
        int r = mrCancel;
        MessgAnswer a;
        // When the responder takes the prompt no dialog is shown, and an expired answer counts as
        // Cancel.
        if (AskMessgResponder(p, a)) {
            r = a.expire ? mrCancel : a.result;
        } else {
            QMessageBox box(QMessageBox::Question, p.header, m, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            ApplyPopupOwner(&box, Application->PopupOwner());
            box.setEscapeButton(QMessageBox::Cancel);
            // Lives until the end of this block, so the prompt counts as waiting for as long as
            // exec() runs, even if it throws.
            TPromptWait wait;
            const int b = box.exec();
            r = b == QMessageBox::Yes ? mrYes : (b == QMessageBox::No ? mrNo : mrCancel);
        }
        // closing the dialog counts as Cancel
        Cancelled = r != mrYes && r != mrNo;
        return r == mrYes;
    } catch (...) {
        return false;
    }
}

bool ConfirmYesNoCancel(const QString& Msg)
{
    bool c = false;
    // The flag is dropped here: a caller of this form cannot tell "No" from "Cancel".
    return ConfirmYesNoCancel(Msg, c);
}

// Pairs extensions with names by position; the name list is padded first so that names[i] stays in
// range. "*.csv,*.txt" with "Tables" gives "Tables|*.csv|*.txt Files|*.txt": the missing second
// name is made from the extension.
QString BrowseFilterStr(const QString& Exts, const QString& Names, bool AddAllFiles)
{
    const QStringList exts = SplitFields(Exts, u',');
    QStringList names = SplitFields(Names, u',');
    while (names.size() < exts.size()) names << QString();
    QStringList parts;
    for (int i = 0; i < exts.size(); ++i) {
        const QString e = exts[i].trimmed();
        if (e.isEmpty()) continue;
        QString d = names[i].trimmed();
        if (d.isEmpty()) d = e + QStringLiteral(" Files");
        parts << d + u'|' + e;
    }
    // Also added when no extension was left, so the filter has at least one entry.
    if (parts.isEmpty() || AddAllFiles) parts << QStringLiteral("All Files|*.*");
    return parts.join(u'|');
}

QString FilterToQtFilter(const QString& Filter)
{
    const QStringList p = Filter.split(u'|');
    QStringList out;
    // Walks description and pattern pairs; an unpaired last part is dropped.
    // "Tables|*.csv;*.txt|All Files|*.*" becomes "Tables (*.csv *.txt);;All Files (*)".
    for (int i = 0; i + 1 < p.size(); i += 2) {
        QStringList pats;
        for (const QString& one : p[i + 1].split(u';', Qt::SkipEmptyParts)) {
            const QString t = one.trimmed();
            // "*.*" means every file; on this platform names need no dot
            pats << (t == QLatin1String("*.*") ? QStringLiteral("*") : t);
        }
        out << p[i] + QStringLiteral(" (") + pats.join(u' ') + u')';
    }
    return out.join(QStringLiteral(";;"));
}

QString BrowseTitleStr(bool SaveDialog)
{
    return Application->Title()
           + (SaveDialog ? QStringLiteral(" - Save File As...") : QStringLiteral(" - Open File..."));
}

namespace {
QString withDefaultExt(const QString& f, const QString& ext)
{
    // A name that already has a suffix keeps it. "report" with "csv" or ".csv" becomes
    // "report.csv", while "report.txt" stays.
    if (ext.isEmpty() || !QFileInfo(f).suffix().isEmpty()) return f;
    return f + u'.' + (ext.startsWith(u'.') ? ext.mid(1) : ext);
}
} // namespace

// Asks for a file through the responder or, failing that, a file dialog. Cancel, no selection and
// an exception all return an empty string, so the caller cannot tell them apart.
QString BrowseForFile(const QString& InitialFile, const QString& Exts, const QString& Names,
                      const QString& DefaultExt, bool MultiSelect, bool AddAllFiles, bool ShowHidden,
                      const QString& Title)
{
    try {
        // A default extension is what makes this a save dialog. MultiSelect discards it, so a
        // multiple selection always opens.
        const QString defExt = MultiSelect ? QString() : DefaultExt;
        const bool save = !defExt.isEmpty();
        const QFileInfo fi(InitialFile);
        // Only a name with a slash brings its own folder: "data.csv" starts in the documents
        // folder with that name preselected, "/tmp/data.csv" starts in "/tmp".
        QString folder = InitialFile.contains(u'/') ? fi.path() : QString();
        if (folder.isEmpty()) folder = GetDocumentsFolder();
        const QString name = InitialFile.isEmpty() ? QString() : fi.fileName();
        const QString filter = FilterToQtFilter(BrowseFilterStr(Exts, Names, AddAllFiles));

        QStringList files;
        MessgPrompt p;
        p.routine = QStringLiteral("BrowseForFile");
        p.header = Title.isEmpty() ? BrowseTitleStr(save) : Title;
        p.initialFile = InitialFile;
        p.filter = filter;
        p.save = save;
        p.multiSelect = MultiSelect;
        p.buttons = {{mrOk, save ? QStringLiteral("Save") : QStringLiteral("Open")}, {mrCancel, QStringLiteral("Cancel")}};
        MessgAnswer a;
        if (AskMessgResponder(p, a)) {
            if (a.expire || a.result != mrOk) return QString();
            files = a.files;
            // The answer's text stands in only when its file list is empty. The lines after it
            // apply what the dialog would have enforced: one file without MultiSelect, and the
            // default extension when saving.
            if (files.isEmpty() && !a.text.isEmpty()) files << a.text;
            if (!MultiSelect && files.size() > 1) files = files.mid(0, 1);
            if (save && !files.isEmpty()) files[0] = withDefaultExt(files[0], defExt);
        } else {
            QFileDialog dlg(nullptr, p.header, folder, filter);
            ApplyPopupOwner(&dlg, Application->PopupOwner());
            dlg.setHistory(QStringList{name});
            // The question about overwriting is left on for saving only.
            dlg.setOption(QFileDialog::DontConfirmOverwrite, !save);
            if (save) {
                dlg.setAcceptMode(QFileDialog::AcceptSave);
                dlg.setFileMode(QFileDialog::AnyFile);
                dlg.setDefaultSuffix(defExt.startsWith(u'.') ? defExt.mid(1) : defExt);
            } else {
                dlg.setAcceptMode(QFileDialog::AcceptOpen);
                dlg.setFileMode(MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
            }
            if (ShowHidden) dlg.setFilter(dlg.filter() | QDir::Hidden);
            if (!name.isEmpty()) dlg.selectFile(name);
            TPromptWait wait;
            if (dlg.exec() != QDialog::Accepted) return QString();
            files = dlg.selectedFiles();
        }
        if (files.isEmpty()) return QString();
        // A single file comes back as its bare path even with MultiSelect; two or more go through
        // QuoteField and are joined by commas. Callers that allow several must handle both forms.
        if (MultiSelect && files.size() > 1) {
            QStringList q;
            for (const QString& f : files) q << QuoteField(f, QStringLiteral(","));
            return q.join(u',');
        }
        return files.first();
    } catch (...) {
        return QString();
    }
}

// ---- delayed calls ---------------------------------------------------------

namespace {
int g_pulseLive = 0;

bool applicationTerminating()
{
    // The order matters: Application is asked only while the Qt application object still exists
    // and is not closing down.
    return !QCoreApplication::instance() || QCoreApplication::closingDown() || Application->Terminated();
}
} // namespace

// Owned by the application, so a delay still pending when it ends is freed with it.
TPulseTimer::TPulseTimer() : TTimer(QCoreApplication::instance())
{
    ++g_pulseLive;
    // Starts switched off, so that PulseCall can fill in the procedure, interval and count before
    // the first tick.
    SetEnabled(false);
    SetOnTimer([this](QObject*) { Tick(); });
}

TPulseTimer::~TPulseTimer() { --g_pulseLive; }

int TPulseTimer::LiveCount() { return g_pulseLive; }

// Runs one pulse. The procedures' exceptions stop here and do not reach the event loop.
void TPulseTimer::Tick()
{
    try {
        // Nothing is called during shutdown, and the timer is left for its owner to free.
        if (applicationTerminating()) return;
        if (PulsedProcObj.ObjectGone()) {
            // its object was freed during the delay: no call, the timer ends
            SetOnTimer(nullptr);
            SetEnabled(false);
            // Tick runs inside the timer's own callback, so the object may only be deleted once
            // control is back in the event loop.
            deleteLater();
            return;
        }
        // Counted down before the call: with a count of 3 the procedure sees 2, 1 and 0 in
        // PulseCount, and the third call is the last.
        --PulseCount;
        const bool last = PulseCount <= 0;
        if (last) {
            SetOnTimer(nullptr);
            // Switched off before the call, because a procedure that opens a dialog runs a nested
            // event loop in which the timer could tick again.
            SetEnabled(false);
        }
        try {
            if (PulsedProcObj.Assigned()) PulsedProcObj();
            if (PulsedProcStd) PulsedProcStd();
        } catch (...) {
            PulseCount = 0;
        }
        if (last) deleteLater();
    } catch (...) {
        deleteLater();
    }
}

// Calls Method Count times, IntervalMs apart, the first time after one interval and not at once. A
// zero or negative interval or count does nothing. No handle is returned: the timer deletes itself
// after the last pulse, or earlier if the method's object is gone.
void PulseCall(int IntervalMs, int Count, TObjProcedure Method)
{
    if (IntervalMs <= 0 || Count <= 0) return;
    auto* t = new TPulseTimer();
    t->PulsedProcObj = std::move(Method);
    t->PulsedProcStd = nullptr;
    t->SetInterval(IntervalMs);
    t->PulseCount = Count;
    t->SetEnabled(true);
}

// ---- shell and files -------------------------------------------------------

namespace {
// The style preview starter offers the styles of the program's registry.
const struct TSkinpeekStyleInstaller {
    // Runs during static initialisation and only stores the function. The registry is read when
    // the function is called, so styles registered later are included.
    TSkinpeekStyleInstaller()
    {
        SkinpeekStyleSource() = [] {
            const StyleRegistry& r = StyleRegistry::Instance();
            return TSkinpeekStyles{r.StyleNames(), r.ActiveStyleName()};
        };
    }
} skinpeekStyleInstaller;
} // namespace

namespace {
bool isAddressScheme(const QString& scheme)
{
    // Compares exactly, so the scheme must come in lower case, as ShellOpen passes it.
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

bool openLocal(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.exists()) return false;
    // documents and folders open with their programs; programs are never run from here
    if (!fi.isDir() && fi.isExecutable()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(fi.absoluteFilePath()));
}
} // namespace

// Opens a local file, a folder or an address of an accepted scheme with the desktop's program for
// it. Params and ShowCmd have no effect.
bool ShellOpen(const QString& FileName, const QString& Params, int ShowCmd, const QString& Folder)
{
    Q_UNUSED(Params);
    Q_UNUSED(ShowCmd);
    try {
        const QString f = FileName.trimmed();
        if (f.isEmpty()) return false;
        QString path = f;
        if (QFileInfo(path).isRelative()) {
            // Without a Folder, relative names start from the current directory of the process.
            const QString base = Folder.isEmpty() ? QDir::currentPath() : Folder;
            path = QDir(base).absoluteFilePath(path);
        }
        // An existing path wins over reading the text as an address, so a file whose name looks
        // like one still opens as a file.
        if (!QFileInfo::exists(path)) {
            const QUrl url(f, QUrl::StrictMode);
            const QString scheme = url.scheme().toLower();
            // A one-letter scheme is taken for a drive letter: "C:/data" parses with the scheme
            // "c", goes on to openLocal and fails there because the path does not exist.
            if (url.isValid() && scheme.size() > 1) {
                if (isAddressScheme(scheme)) return QDesktopServices::openUrl(url);
                if (scheme == QLatin1String("file") && url.isLocalFile()) return openLocal(url.toLocalFile());
                // Any other scheme is refused here and does not reach the desktop's handlers.
                return false;
            }
        }
        return openLocal(path);
    } catch (...) {
        return false;
    }
}

bool ShowInExplorer(const QString& FileName, int ShowCmd)
{
    Q_UNUSED(ShowCmd);
    try {
        if (FileName.isEmpty()) return false;
        const QFileInfo fi(FileName);
        if (!fi.exists()) return false;
        // The file manager is asked over the session bus first because ShowItems can point out the
        // file itself; the fallback below only opens the folder that holds it.
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected()) {
            QDBusMessage m = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
            m << QStringList{QUrl::fromLocalFile(fi.absoluteFilePath()).toString()} << QString();
            // Blocks the caller for up to 5 seconds. An error reply or a timeout is no
            // ReplyMessage and leads to the fallback.
            const QDBusMessage r = bus.call(m, QDBus::Block, 5000);
            if (r.type() == QDBusMessage::ReplyMessage) return true;
        }
        return QDesktopServices::openUrl(QUrl::fromLocalFile(fi.absolutePath()));
    } catch (...) {
        return false;
    }
}

void SaveDebugList(TStringList& List, bool Open, const QString& Folder, const QString& FileName)
{
    if (Folder.isEmpty() || FileName.isEmpty()) return;
    try {
        const QString f = (Folder.endsWith(u'/') ? Folder : Folder + u'/') + FileName;
        // A failed save ends the call without a message, and nothing is opened.
        if (!List.SaveToFile(f)) return;
        if (Open) {
            ShellOpen(f, QString(), 4, QString());
            // Holds up the calling thread for half a second, whether or not the file could be
            // opened.
            QThread::msleep(500);
        }
    } catch (...) {
    }
}

// ---- clipboard -------------------------------------------------------------

void CopyGridToClipboard(TStringGrid* Grid, const QString& Separator)
{
    // Without a grid the clipboard keeps its content.
    if (!Grid) return;
    SetClipboardText(GridToClipboardText(*Grid, Separator));
}

void SetClipboardText(const QString& S)
{
    if (QClipboard* c = QGuiApplication::clipboard()) c->setText(S);
}

QString GetClipboardText(bool OnlyIfText)
{
    QClipboard* c = QGuiApplication::clipboard();
    if (!c) return QString();
    const QMimeData* m = c->mimeData();
    // Without OnlyIfText the decision is left to text(), which also gives an empty string when the
    // clipboard has no text.
    if (OnlyIfText && (!m || !m->hasText())) return QString();
    return c->text();
}

