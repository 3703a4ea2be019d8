// Service control: status, start and stop of the two programs as services
// or as console processes, and installing and removing their services.
#include "ServiceControl.h"

#include "Servicemonitor.h"
#include "WaitCursor.h"
#include "serviceaccess.h"
#include "servicestatus.h"
#include "ui_ServiceControl.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QAbstractButton>
#include <QMessageBox>
#include <QStyle>
#include <QTabBar>
#include <QTimer>

#include <ScreenFit.h>


namespace {
// Between two looks at a starting or stopping service.
constexpr int kPollPauseMs = 250;
// How long the full bar stays once the service got there.
constexpr int kDoneHoldMs = 1000;

// Keeps the event loop turning for a while; Cancel ends the wait early.
void pauseProcessingEvents(int ms, servicestatus *dialog)
{
    // A local loop that runs until the timer fires after ms milliseconds.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    // A Cancel from the dialog quits the loop early; with a null dialog only the timer can end the
    // wait.
    if (dialog)
        QObject::connect(dialog, &servicestatus::cancelRequested, &loop, &QEventLoop::quit);
    loop.exec();
}

QString installerTitle()
{
    return QObject::tr("Rovane services installer");
}

// Why a console process did not start, and what puts it right.
QString startFailureHint(const FarmProgram &program, const QString &path, const QString &error)
{
    const QFileInfo file(path);
    const QString folder = QDir::toNativeSeparators(file.absolutePath());
    // A missing file gets a hint naming the executable, its folder and the program's word.
    if (!file.exists())
        return QObject::tr("There is no program named \"%1\" in %2, the warden's own folder. Install the %3 "
                           "there, or put a link named \"%1\" to it there.")
            .arg(program.executableName, folder, program.word);
    if (!file.isExecutable())
        return QObject::tr("%1 is not executable: give it execute permission (chmod +x).").arg(path);
    // For any other failure the process's own error text is shown unchanged.
    return error;
}

// The manager's own words, under the message.
QString withReason(const QString &text, const RService::Result &result)
{
    return result.message.isEmpty() ? text : text + QStringLiteral("\n\n") + result.message;
}
} // namespace

void ServiceControl::checkServiceStatus(const Program &p)
{
    WaitCursor wait;
    // The service counts as missing until a successful query says otherwise.
    p.serviceMissing = 1;
    const RService::Result result = services.query(p.program.serviceName);
    switch (result.error) {
    case RService::Error::None:
        p.serviceMissing = 0;
        // Any state other than Running counts as NotRunning.
        p.state = result.state == RService::State::Running ? RunningAsService : NotRunning;
        break;
    // These errors leave the state as it was and the service marked missing.
    case RService::Error::NotInstalled:
    case RService::Error::NotAvailable:
    case RService::Error::AccessDenied:
    case RService::Error::InvalidArgument:
        break;
    default:
        // The service is there but said nothing useful: keep the state,
        // and never start a second copy as a console process.
        p.serviceMissing = 0;
        break;
    }
    const bool available = services.isAvailable();
    p.serviceLabel->setText(available ? QString() : tr("Services are not available"));
    p.serviceLabel->setToolTip(available ? QString() : services.unavailableReason());
    // Install is offered only when services work, nothing runs and no service exists; remove is
    // offered only when a service exists.
    p.install->setEnabled(available && p.state == NotRunning && p.serviceMissing);
    p.remove->setEnabled(available && p.state == NotRunning && !p.serviceMissing);
}

void ServiceControl::checkProcessStatus(const Program &p)
{
    switch (p.state) {
    case RunningAsProcess:
        p.status->setText(tr("Running as process..."));
        break;
    case RunningAsService:
        p.status->setText(tr("Running as service..."));
        break;
    default:
        p.status->setText(tr("Not running..."));
        // Any state not handled above is set to NotRunning here, so the buttons below see only the
        // three known states.
        p.state = NotRunning;
        break;
    }
    p.start->setEnabled(p.state == NotRunning);
    p.stop->setEnabled(p.state != NotRunning);
}

void ServiceControl::checkFHServiceStatus()
{
    checkServiceStatus(program(FarmProgram::Farmhand));
}

void ServiceControl::checkDispatcherServiceStatus()
{
    checkServiceStatus(program(FarmProgram::Dispatcher));
}

void ServiceControl::checkFHProcessStatus()
{
    checkProcessStatus(program(FarmProgram::Farmhand));
}

void ServiceControl::checkDispatcherProcessStatus()
{
    checkProcessStatus(program(FarmProgram::Dispatcher));
}

void ServiceControl::startProgram(const Program &p)
{
    // Nothing starts while a console process is held or the program runs in any way.
    if (p.process || p.state != NotRunning)
        return;
    WaitCursor wait;
    // Edited fields are written back first, so the program starts with them.
    if (p.dirty)
        writeBackFields(p.program.kind);
    // An installed service is started as a service; otherwise the program starts as a console
    // process.
    if (p.serviceMissing == 0)
        startService(p);
    else
        startConsoleProcess(p);
    checkServiceStatus(p);
    checkProcessStatus(p);
}

void ServiceControl::startService(const Program &p)
{
    // A failed start request shows no wait dialog.
    if (!services.start(p.program.serviceName).ok())
        return; // the refresh shows what the service does
    const QString text = p.program.kind == FarmProgram::Dispatcher ? tr("Starting Dispatcher service...")
                                                                   : tr("Starting Farmhand service...");
    followService(p, text, RService::State::StartPending, RService::State::Running);
}

void ServiceControl::followService(const Program &p, const QString &text, RService::State pending,
                                   RService::State target)
{
    servicestatus dialog(this);
    dialog.setText(text);
    dialog.setValue(0);
    dialog.show();
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const RService::Result result = services.query(p.program.serviceName);
        // When the target state is reached, the bar fills to 10 and stays full for a second.
        if (result.ok() && result.state == target) {
            dialog.setValue(10);
            pauseProcessingEvents(kDoneHoldMs, nullptr);
            return;
        }
        // Any state that is neither pending nor the target ends the wait at once. A failing query
        // keeps the loop polling until the target, another state, or Cancel.
        if (result.ok() && result.state != pending)
            return;
        // The bar is 1 plus the whole seconds elapsed, capped at 8, so it reads 1 to 9 while
        // waiting; after 3.4 s it shows 4.
        dialog.setValue(int(qMin<qint64>(clock.elapsed() / 1000, 8)) + 1);
        pauseProcessingEvents(kPollPauseMs, &dialog);
        if (dialog.cancelled)
            return; // the service goes on by itself
    }
}

DetachedProcess *ServiceControl::consoleProcess(const Program &p)
{
    // One record and one output file per program and application folder:
    // the wardens of two installations keep apart.
    const QByteArray key =
        QCryptographicHash::hash(applicationFolder.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    const QString base = stateFolder + QLatin1Char('/') + p.program.executableName + QLatin1Char('-')
                         + QString::fromLatin1(key);
    // The pid file and output file share one base name; the warden owns the process object.
    auto *process =
        new DetachedProcess(base + QStringLiteral(".pid"), base + QStringLiteral(".out"), outputRelay, this);
    // Each program's signals go to its own slots, and those slots pick the matching Program.
    if (p.program.kind == FarmProgram::Dispatcher) {
        connect(process, &DetachedProcess::finished, this, &ServiceControl::dispatcherFinished);
        connect(process, &DetachedProcess::readyRead, this, &ServiceControl::dispatcherPipeData);
    } else {
        connect(process, &DetachedProcess::finished, this, &ServiceControl::fhFinished);
        connect(process, &DetachedProcess::readyRead, this, &ServiceControl::fhPipeData);
    }
    return process;
}

Servicemonitor *ServiceControl::monitorOf(const Program &p)
{
    // The monitor is created once per program and kept for later starts.
    if (!p.monitor) {
        p.monitor = new Servicemonitor(this);
        p.monitor->setWindowIcon(*mainIcon);
        p.monitor->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint);
        p.monitor->setWindowTitle(p.program.word);
        new FramedScreenFit(p.monitor);
    }
    return p.monitor;
}

QList<QRect> ServiceControl::buttonsOnScreen() const
{
    QList<QRect> buttons;
    // The title bar, by which the user moves the window.
    const QRect frame = frameGeometry();
    // The title bar strip runs from the frame's top down to the client area, and is at least 1
    // pixel high.
    buttons.append(QRect(frame.left(), frame.top(), frame.width(), qMax(1, geometry().top() - frame.top())));
    // Monitors are separate Dialog windows, so the window check leaves out their buttons and keeps
    // only this window's buttons.
    for (const QAbstractButton *button : findChildren<QAbstractButton *>())
        if (button->isVisible() && button->window() == this)
            buttons.append(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()));
    for (const QTabBar *tabs : findChildren<QTabBar *>())
        if (tabs->isVisible())
            buttons.append(QRect(tabs->mapToGlobal(QPoint(0, 0)), tabs->size()));
    return buttons;
}

ServiceControl::MonitorPlace ServiceControl::monitorPlace(const QSize &preferred, const QSize &smallest,
                                                          const QRect &taken) const
{
    constexpr int gap = MonitorGap;
    const QRect window = frameGeometry();
    const QRect room = ScreenFit::workAreaFor(window);
    const QList<QRect> buttons = buttonsOnScreen();
    // The overlap area is computed in 64 bits, and is zero when the rectangles do not meet.
    const auto covered = [](const QRect &one, const QRect &other) {
        const QRect both = one.intersected(other);
        return both.isEmpty() ? qint64(0) : qint64(both.width()) * both.height();
    };
    // The free strips beside the window, each side, and the band of the
    // window above its first button, where nothing is to be pressed.
    int firstButton = window.bottom() + 1;
    // The loop starts at 1 to skip the title bar strip, so the band ends above the first real
    // button.
    for (int i = 1; i < buttons.size(); ++i)
        firstButton = qMin(firstButton, buttons.at(i).top());
    const int clientTop = geometry().top();
    const QRect strips[] = {
        QRect(QPoint(window.right() + 1 + gap, room.top()), room.bottomRight()),
        QRect(room.topLeft(), QPoint(window.left() - 1 - gap, room.bottom())),
        QRect(QPoint(room.left(), window.bottom() + 1 + gap), room.bottomRight()),
        QRect(room.topLeft(), QPoint(room.right(), window.top() - 1 - gap)),
        QRect(QPoint(window.left(), clientTop), QPoint(window.right(), firstButton - 1 - gap)) & room,
    };
    MonitorPlace best;
    for (const QRect &strip : strips) {
        // As large as the strip lets it be, down to the smallest; beside the
        // window's top or its left edge.
        const QSize size = preferred.boundedTo(strip.size()).expandedTo(smallest).boundedTo(room.size());
        // The top is aligned with the window's top unless the strip starts lower.
        QRect place(QPoint(strip.left(), qMax(strip.top(), window.top())), size);
        // Strips above or below the window align the place with the window's left edge instead.
        if (strip.top() > window.bottom() || strip.bottom() < window.top())
            place.moveLeft(qMax(strip.left(), window.left()));
        const bool fits = strip.width() >= size.width() && strip.height() >= size.height();
        // A place that does not fit its strip is kept inside the whole work area, and may then
        // overlap the window.
        place = ScreenFit::within(place, fits ? strip : room);
        qint64 overButtons = 0;
        for (const QRect &button : buttons)
            overButtons += covered(place, button);
        // The score holds, in order, the area over buttons, the area over the window and the taken
        // rectangle, and the negated area, so a larger place scores lower.
        const MonitorPlace candidate{place,
                                     {overButtons, covered(place, window) + covered(place, taken),
                                      -qint64(place.width()) * place.height()}};
        // The first strip is always taken; a later strip replaces it only with a strictly lower
        // score, so ties keep the earlier strip.
        if (best.rect.isNull() || candidate.score < best.score)
            best = candidate;
    }
    return best;
}

std::pair<QRect, QRect> ServiceControl::sharedMonitorPlaces(const QSize &preferred, const QSize &smallest) const
{
    // Both monitors are placed as one block, either side by side or stacked, with a gap between
    // them.
    const MonitorPlace across =
        monitorPlace(QSize(2 * preferred.width() + MonitorGap, preferred.height()),
                     QSize(2 * smallest.width() + MonitorGap, smallest.height()), QRect());
    const MonitorPlace down =
        monitorPlace(QSize(preferred.width(), 2 * preferred.height() + MonitorGap),
                     QSize(smallest.width(), 2 * smallest.height() + MonitorGap), QRect());
    // Side by side wins only with a strictly lower score; a tie stacks the monitors.
    if (across.score < down.score) {
        const QRect &both = across.rect;
        // The halving leaves any odd pixel to the second part.
        const int first = (both.width() - MonitorGap) / 2;
        return {QRect(both.left(), both.top(), first, both.height()),
                QRect(both.left() + first + MonitorGap, both.top(), both.width() - first - MonitorGap, both.height())};
    }
    const QRect &both = down.rect;
    const int first = (both.height() - MonitorGap) / 2;
    return {QRect(both.left(), both.top(), both.width(), first),
            QRect(both.left(), both.top() + first + MonitorGap, both.width(), both.height() - first - MonitorGap)};
}

void ServiceControl::showMonitor(Servicemonitor *monitor)
{
    const QRect window = frameGeometry();
    // A monitor the window manager has not framed yet gets the window's
    // borders, and a title bar at least.
    const QMargins borders(geometry().left() - window.left(),
                           qMax(geometry().top() - window.top(), style()->pixelMetric(QStyle::PM_TitleBarHeight)),
                           window.right() - geometry().right(), window.bottom() - geometry().bottom());
    const auto framed = [&borders](const QWidget *widget) {
        // A frame equal to the geometry means the window is not framed yet, so the warden's
        // borders are added.
        return widget->frameGeometry() == widget->geometry() ? widget->geometry().marginsAdded(borders)
                                                              : widget->frameGeometry();
    };
    Servicemonitor *other = monitor == fhMonitor ? dispatcherMonitor : fhMonitor;
    const bool otherShown = other && other->isVisible();
    // A monitor shown while the other is hidden leads, and it keeps the first part of any shared
    // place.
    if (!otherShown)
        leadingMonitor = monitor;
    const QRect taken = otherShown ? framed(other) : QRect();
    const QSize frame = QSize(borders.left() + borders.right(), borders.top() + borders.bottom());
    // The wanted client size is at least 471x280, plus the frame.
    const QSize preferred = monitor->sizeHint().expandedTo(QSize(471, 280)) + frame;
    const QSize smallest = monitor->minimumSizeHint().expandedTo(SmallestMonitor) + frame;
    QRect place = monitorPlace(preferred, smallest, taken).rect;
    // The other monitor leaves it no room (a small screen): the two share
    // the place, the other moving aside, rather than one hide the other.
    // The one that came first keeps the first part.
    if (!taken.isNull() && place.intersects(taken)) {
        const std::pair<QRect, QRect> shared = sharedMonitorPlaces(preferred, smallest);
        const bool leads = monitor == leadingMonitor;
        const QRect &otherPlace = leads ? shared.second : shared.first;
        // The other monitor's client size is its new place less its own frame, which is the
        // difference between the taken rectangle and its size.
        other->resize(otherPlace.size() - (taken.size() - other->size()));
        other->move(otherPlace.topLeft());
        place = leads ? shared.first : shared.second;
    }
    // The monitor is given the place minus the frame, so that its frame fills the place.
    monitor->resize(place.size() - frame);
    monitor->move(place.topLeft());
    monitor->show();
}

void ServiceControl::startConsoleProcess(const Program &p)
{
    DetachedProcess *process = consoleProcess(p);
    const QString path = p.program.executablePath(applicationFolder);
    // The process is started with the arguments -v 3 -hw and the application folder as its working
    // directory.
    if (!process->start(path, {QStringLiteral("-v"), QStringLiteral("3"), QStringLiteral("-hw")}, applicationFolder)) {
        const QString text = p.program.kind == FarmProgram::Dispatcher ? tr("Cannot start the Dispatcher process: %1")
                                                                       : tr("Cannot start the Farmhand process: %1");
        const QString reason = startFailureHint(p.program, path, process->errorString());
        // The failed process object is deleted before the message, since nothing else refers to
        // it.
        delete process;
        QMessageBox::critical(this, tr("Application error"), text.arg(path) + QStringLiteral("\n\n") + reason,
                              QMessageBox::Ok);
        // One that another warden started meanwhile is shown here as well.
        findConsoleProcess(p);
        // The monitor is shown only when another warden's process was found.
        if (p.process)
            showMonitor(monitorOf(p));
        return;
    }
    // The Program holds the process until processFinished clears it.
    p.process = process;
    p.state = RunningAsProcess;
    showMonitor(monitorOf(p));
    checkProcessStatus(p);
}

void ServiceControl::findConsoleProcess(const Program &p)
{
    // Only a program that is known not to run is attached to.
    if (p.state != NotRunning)
        return;
    DetachedProcess *process = consoleProcess(p);
    // A failed attach means no console process for this folder is running, and the object is
    // discarded.
    if (!process->attach()) {
        delete process;
        return;
    }
    p.process = process;
    p.state = RunningAsProcess;
    // Shown with the window, as for a process this warden started.
    monitorOf(p)->hide();
    // The output already written by the process is shown at once.
    pipeData(p);
}

void ServiceControl::startDispatcher()
{
    startProgram(program(FarmProgram::Dispatcher));
}

void ServiceControl::startFH()
{
    startProgram(program(FarmProgram::Farmhand));
}

void ServiceControl::stopProgram(const Program &p)
{
    WaitCursor wait;
    // A console process is terminated with its stop button disabled; the process status follows in
    // processFinished.
    if (p.state == RunningAsProcess && p.process) {
        // The state follows when the process has ended.
        p.stop->setEnabled(false);
        p.process->terminate();
    } else if (p.state == RunningAsService && services.stop(p.program.serviceName).ok()) {
        const QString text = p.program.kind == FarmProgram::Dispatcher ? tr("Stopping Dispatcher service...")
                                                                       : tr("Stopping Farmhand service...");
        followService(p, text, RService::State::StopPending, RService::State::Stopped);
    }
    checkServiceStatus(p);
    checkProcessStatus(p);
}

void ServiceControl::stopDispatcher()
{
    stopProgram(program(FarmProgram::Dispatcher));
}

void ServiceControl::stopFH()
{
    stopProgram(program(FarmProgram::Farmhand));
}

void ServiceControl::installService(FarmProgram::Kind kind, const QString &account, const QString &password)
{
    const Program p = program(kind);
    RService::ServiceDefinition definition;
    definition.name = p.program.serviceName;
    // The description is "Rovane ", then the program's word, then " 8".
    definition.description = QStringLiteral("Rovane %1 8").arg(p.program.word);
    definition.program = p.program.executablePath(applicationFolder);
    // The account is set only when both the name and the password are given; the password itself
    // is not put into the definition.
    if (!account.isEmpty() && !password.isEmpty())
        definition.account = account;

    WaitCursor wait;
    const RService::Result result = services.create(definition);
    // The normal cursor comes back before the result message is shown.
    wait.restore();

    const bool dispatcher = kind == FarmProgram::Dispatcher;
    if (result.ok()) {
        QMessageBox::information(this, installerTitle(),
                                 dispatcher ? tr("Dispatcher service installed successfully!")
                                            : tr("Farmhand service installed successfully!"),
                                 QMessageBox::Ok);
    } else if (result.error == RService::Error::ProgramMissing || result.error == RService::Error::TimedOut) {
        QMessageBox::critical(this, installerTitle(),
                              dispatcher ? tr("Cannot install the Dispatcher service.\nCheck that %1 exists in "
                                              "the application directory!")
                                               .arg(p.program.executableName)
                                         : tr("Cannot install the Farmhand service.\nCheck that %1 exists in the "
                                              "application directory!")
                                               .arg(p.program.executableName),
                              QMessageBox::Ok);
    } else {
        QMessageBox::critical(this, installerTitle(),
                              withReason(dispatcher
                                             ? tr("Cannot install the Dispatcher service. Check your account privileges!")
                                             : tr("Cannot install the Farmhand service. Check your account privileges!"),
                                         result),
                              QMessageBox::Ok);
    }
    // The refresh shows the new install and remove state.
    checkServiceStatus(p);
    checkProcessStatus(p);
}

void ServiceControl::installDispatcher()
{
    serviceaccess dialog(this);
    // Cancelling the account dialog installs nothing.
    if (dialog.exec() == QDialog::Accepted)
        installService(FarmProgram::Dispatcher, dialog.getUsername(), dialog.getPassword());
}

void ServiceControl::installFH()
{
    serviceaccess dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        installService(FarmProgram::Farmhand, dialog.getUsername(), dialog.getPassword());
}

void ServiceControl::removeService(const Program &p)
{
    WaitCursor wait;
    const RService::Result result = services.remove(p.program.serviceName);
    wait.restore();

    const bool dispatcher = p.program.kind == FarmProgram::Dispatcher;
    if (result.ok()) {
        QMessageBox::information(this, installerTitle(),
                                 dispatcher ? tr("Dispatcher service removed successfully!")
                                            : tr("Farmhand service removed successfully!"),
                                 QMessageBox::Ok);
    } else if (result.error == RService::Error::TimedOut) {
        QMessageBox::critical(this, installerTitle(),
                              dispatcher ? tr("Cannot remove the Dispatcher service. Check that %1 exists in the "
                                              "application directory!")
                                               .arg(p.program.executableName)
                                         : tr("Cannot remove the Farmhand service. Check that %1 exists in the "
                                              "application directory!")
                                               .arg(p.program.executableName),
                              QMessageBox::Ok);
    } else {
        QMessageBox::critical(this, installerTitle(),
                              withReason(dispatcher
                                             ? tr("Cannot remove the Dispatcher service. Check your account privileges!")
                                             : tr("Cannot remove the Farmhand service. Check your account privileges!"),
                                         result),
                              QMessageBox::Ok);
    }
    checkServiceStatus(p);
    checkProcessStatus(p);
}

void ServiceControl::removeDispatcher()
{
    removeService(program(FarmProgram::Dispatcher));
}

void ServiceControl::removeFH()
{
    removeService(program(FarmProgram::Farmhand));
}

void ServiceControl::pipeData(const Program &p)
{
    if (!p.process)
        return;
    // An empty slice, or no monitor, shows nothing, and that output is not kept.
    const QByteArray output = p.process->readSlice();
    if (p.monitor && !output.isEmpty())
        p.monitor->appendText(output);
}

void ServiceControl::dispatcherPipeData()
{
    pipeData(program(FarmProgram::Dispatcher));
}

void ServiceControl::fhPipeData()
{
    pipeData(program(FarmProgram::Farmhand));
}

void ServiceControl::processFinished(const Program &p, int exitCode)
{
    DetachedProcess *process = p.process;
    // A finished signal from a process this Program no longer holds is ignored. A call with no
    // sender goes ahead.
    if (process && sender() && sender() != process)
        return; // a process that is no longer ours
    // The last output is drained before the process is dropped.
    pipeData(p);
    p.state = NotRunning;
    p.process = nullptr;
    // Only the warden that started a process learns its exit code.
    const bool known = !process || process->exitCodeKnown();
    // deleteLater is used because this may run from the process's own signal.
    if (process)
        process->deleteLater();
    if (p.monitor)
        p.monitor->appendText((known ? tr("\nProcess terminated with exit code %n\n\n", nullptr, exitCode)
                                     : tr("\nProcess terminated\n\n"))
                                  .toUtf8());
    // The refresh re-enables start and shows whether a service still runs.
    checkServiceStatus(p);
    checkProcessStatus(p);
}

void ServiceControl::dispatcherFinished(int exitCode, QProcess::ExitStatus)
{
    processFinished(program(FarmProgram::Dispatcher), exitCode);
}

void ServiceControl::fhFinished(int exitCode, QProcess::ExitStatus)
{
    processFinished(program(FarmProgram::Farmhand), exitCode);
}
