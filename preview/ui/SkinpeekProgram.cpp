/*
 * Runs the preview window and turns SIGTERM or SIGINT into an ordinary close. The signal handler
 * writes a byte to a pipe; a notifier in the event loop drains it and calls RequestSkinpeekClose,
 * which closes modal dialogs and then queues closeWindow. g_closeRequested keeps a request that
 * finds no window yet, and RunSkinpeek looks at it again after showing the form. The pipe must
 * exist before the notifier is made.
 */
#include "SkinpeekProgram.h"
#include "Skinpane.h"
#include "StdTools.h"
#include "StyleRegistry.h"
#include "SysUtils.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};
bool g_closeRequested = false;
QPointer<TfrmStyleTest> g_window;

// Signal context allows write but not Qt calls. A full pipe does no harm, since one waiting byte
// is enough.
void onSignal(int)
{
    const char c = 1;
    if (g_signalPipe[1] >= 0) {
        const ssize_t n = ::write(g_signalPipe[1], &c, 1);
        (void)n;
    }
}

void closeWindow()
{
    if (!g_window) return;
    g_closeRequested = false;
    g_window->Close();
}

} // namespace

void InstallSkinpeekSignals()
{
    if (g_signalPipe[0] >= 0) return;
    // Non-blocking ends let the drain loop stop when the pipe is empty and keep the handler from
    // waiting.
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_signalPipe[0] = g_signalPipe[1] = -1;
        return;
    }
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

void RequestSkinpeekClose()
{
    g_closeRequested = true;
    // an open dialog first; the window once its event loop is back
    for (int i = 0; i < 8; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == g_window.data()) break;
        modal->close();
        // A dialog that refuses to close is hidden, so the loop can reach the one beneath.
        if (modal->isVisible()) modal->hide();
    }
    QTimer::singleShot(0, qApp, [] { closeWindow(); });
}

int RunSkinpeek(int& argc, char** argv, const std::function<void(TfrmStyleTest*)>& Created)
{
    InstallSkinpeekSignals();
    SetStdToolsProfile(TStdToolsProfile::PreviewProgram);
    TQtApplication app(argc, argv);
    SetDateTimeLocaleHook(SystemDateTimeLocaleHook());
    QSocketNotifier* notifier = nullptr;
    if (g_signalPipe[0] >= 0) {
        notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
            char buf[16];
            while (::read(g_signalPipe[0], buf, sizeof buf) > 0) {
            }
            RequestSkinpeekClose();
        });
    }
    StdToolsInitialization();
    StyleRegistry::Instance().RegisterStyleSet(ssSkinpeek);
    Application->SetTitle(QStringLiteral("Style Preview"));
    auto* form = new TfrmStyleTest(TfrmStyleTest::ProcessParams());
    g_window = form;
    Application->SetMainForm(form);
    form->setAttribute(Qt::WA_DeleteOnClose);
    // the program ends with its window, also when it closes before it was shown
    QObject::connect(form, &QObject::destroyed, &app, [] { QCoreApplication::quit(); });
    if (Created) Created(form);
    form->show();
    if (g_closeRequested) QTimer::singleShot(0, qApp, [] { closeWindow(); });
    const int rc = app.exec();
    // The pointer is already null if closing deleted the form; otherwise the form goes before the
    // application object does.
    delete g_window.data();
    return rc;
}
