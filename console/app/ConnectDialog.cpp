/*
 * Runs the connection dialog. The constructor restores the last address, port, login, checkboxes
 * and flow filter from the "connection" settings group. startConnection checks the input, stores
 * it back and asks the console's dispatcher socket to connect. cancelConnection and reject end a
 * running attempt after asking the user. The flow filter is a three-bit mask mirrored by three
 * checkable menu actions: netFilterChanged recomputes the mask from them and updateFilterButton
 * shows whether anything is filtered. The connect button's enabled state holds the idle flag, and
 * setWaitCursor keeps the override cursor pushed at most once.
 */
#include "ConnectDialog.h"

#include "Console.h"
#include "link/DispatcherLink.h"
#include "ConsoleMessages.h"
#include "QHFTCPSocket.h"
#include "ui_ConnectDialog.h"

#include <QAction>
#include <QApplication>
#include <QHostAddress>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>

namespace {
// The settings group read by the constructor and written by startConnection.
const char *const Group = "connection";
}

ConnectDialog::ConnectDialog(QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true), ui(new Ui::ConnectDialogClass)
{
    // The generated form is laid out inside the skinned inner area, not directly on the dialog.
    ui->setupUi(innerDialog);
    applySkin();
    setWindowTitle(tr("Connect to Dispatcher service..."));

    connect(ui->cancelButton, &QPushButton::clicked, this, &ConnectDialog::cancelConnection);
    connect(ui->connectButton, &QPushButton::clicked, this,
            QOverload<>::of(&ConnectDialog::startConnection));

    QSettings settings;
    settings.beginGroup(QLatin1String(Group));
    ui->dispAddress->setText(settings.value(QStringLiteral("address"), QStringLiteral("127.0.0.1")).toString());
    ui->login->setText(settings.value(QStringLiteral("username"), QStringLiteral("admin")).toString());
    ui->dispatcherPort->setText(settings.value(QStringLiteral("port"), QStringLiteral("9781")).toString());
    ui->skipDirectoryServer->setChecked(settings.value(QStringLiteral("skipDirectory"), false).toBool());
    ui->forceQueueResync->setChecked(settings.value(QStringLiteral("forceQueueResync"), true).toBool());
    // The default 7 sets all three bits (jobs 1, hosts 2, logs 4), which means nothing is
    // filtered.
    m_filter = settings.value(QStringLiteral("flowfilter"), 7).toInt();
    settings.endGroup();
    ui->statusText->clear();

    ui->progressBar->setValue(0);
    // Since m_waitCursor starts false, going idle here pushes no cursor.
    setIdle(true);

    ui->netFilter->setObjectName(tr("FilteringPushButton"));
    m_filterMenu = new QMenu(ui->netFilter);
    m_hostsAction = m_filterMenu->addAction(tr("Hosts"));
    m_jobsAction = m_filterMenu->addAction(tr("Jobs"));
    m_logsAction = m_filterMenu->addAction(tr("Logs"));
    for (QAction *action : {m_hostsAction, m_jobsAction, m_logsAction})
        action->setCheckable(true);
    // For example, a stored 5 (jobs 1 + logs 4) leaves Hosts unchecked and checks Jobs and Logs.
    m_hostsAction->setChecked(m_filter & 2);
    m_jobsAction->setChecked(m_filter & 1);
    m_logsAction->setChecked(m_filter & 4);
    ui->netFilter->setMenu(m_filterMenu);
    updateFilterButton();
    connect(m_filterMenu, &QMenu::triggered, this, &ConnectDialog::netFilterChanged);
}

ConnectDialog::~ConnectDialog()
{
    // Pops a wait cursor left pushed by a running attempt, so the application does not keep it
    // after the dialog is gone.
    setWaitCursor(false);
}

QString ConnectDialog::dispatcherAddress() const
{
    return ui->dispAddress->text();
}

void ConnectDialog::setDispatcherAddress(const QString &address)
{
    ui->dispAddress->setText(address);
}

int ConnectDialog::dispatcherPort() const
{
    return ui->dispatcherPort->text().toInt();
}

void ConnectDialog::setDispatcherPort(int port)
{
    ui->dispatcherPort->setText(QString::number(port));
}

QString ConnectDialog::loginName() const
{
    return ui->login->text();
}

void ConnectDialog::setLoginName(const QString &name)
{
    ui->login->setText(name);
}

QString ConnectDialog::password() const
{
    return ui->password->text();
}

void ConnectDialog::setPassword(const QString &password)
{
    ui->password->setText(password);
}

bool ConnectDialog::skipDirectoryServer() const
{
    return ui->skipDirectoryServer->isChecked();
}

void ConnectDialog::setSkipDirectoryServer(bool skip)
{
    ui->skipDirectoryServer->setChecked(skip);
}

bool ConnectDialog::forceQueueResync() const
{
    return ui->forceQueueResync->isChecked();
}

void ConnectDialog::setFlowFilter(int bits)
{
    m_filter = bits;
    m_hostsAction->setChecked(bits & 2);
    m_jobsAction->setChecked(bits & 1);
    m_logsAction->setChecked(bits & 4);
    // Recomputes m_filter from the actions, so bits above the three are dropped: setFlowFilter(15)
    // leaves m_filter at 7.
    netFilterChanged(nullptr);
}

void ConnectDialog::setStatusText(const QString &text)
{
    ui->statusText->setText(text);
}

QString ConnectDialog::statusText() const
{
    return ui->statusText->text();
}

void ConnectDialog::setProgressValue(int value)
{
    ui->progressBar->setValue(value);
}

int ConnectDialog::progressValue() const
{
    return ui->progressBar->value();
}

void ConnectDialog::setProgressMaximum(int maximum)
{
    ui->progressBar->setRange(0, maximum);
}

int ConnectDialog::progressMaximum() const
{
    return ui->progressBar->maximum();
}

void ConnectDialog::setIdle(bool idle)
{
    ui->connectButton->setEnabled(idle);
    ui->cancelButton->setEnabled(!idle);
    setWaitCursor(!idle);
}

bool ConnectDialog::isIdle() const
{
    // Read from the button that setIdle sets, so it always matches the last setIdle call.
    return ui->connectButton->isEnabled();
}

void ConnectDialog::focusFirstEmpty()
{
    // Login comes before password. When both are filled, the focus stays where it was.
    if (ui->login->text().isEmpty())
        ui->login->setFocus();
    else if (ui->password->text().isEmpty())
        ui->password->setFocus();
}

bool ConnectDialog::canTravelInLogin(const QString &text)
{
    return !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'));
}

QString ConnectDialog::lineBreakRefusal()
{
    return tr("The user name and the password cannot contain line breaks.");
}

QString ConnectDialog::portRefusal()
{
    return tr("The port must be a number from 1 to 65535.");
}

bool ConnectDialog::isValidAddress(const QString &address)
{
    // Surrounding spaces are ignored, and a blank address is refused.
    const QString text = address.trimmed();
    if (text.isEmpty())
        return false;
    // The resolver takes "9791" or "10.1" as shorthand IPv4 addresses: only
    // the four dotted numbers count as one.
    static const QRegularExpression numeric(QStringLiteral("^[0-9.]+$"));
    if (numeric.match(text).hasMatch() || text.contains(QLatin1Char(':'))) {
        QHostAddress parsed;
        return parsed.setAddress(text)
               && (text.contains(QLatin1Char(':')) || text.count(QLatin1Char('.')) == 3);
    }
    // Each label is 1 to 63 letters, digits, underscores or hyphens, and it neither starts nor
    // ends with a hyphen.
    static const QRegularExpression label(
        QStringLiteral("^[\\p{L}\\p{N}_]([\\p{L}\\p{N}_-]{0,61}[\\p{L}\\p{N}_])?$"));
    // One trailing dot is allowed. An empty label, as in "a..b", fails the label pattern.
    const QStringList labels = text.endsWith(QLatin1Char('.')) ? text.chopped(1).split(QLatin1Char('.'))
                                                               : text.split(QLatin1Char('.'));
    // The 253-character limit is counted on the trimmed text, including any trailing dot.
    if (text.size() > 253)
        return false;
    for (const QString &part : labels)
        if (!label.match(part).hasMatch())
            return false;
    return true;
}

QString ConnectDialog::addressRefusal()
{
    return tr("The dispatcher address is not valid: type a host name or an IP address, and the port in its own field.");
}

void ConnectDialog::startConnection()
{
    startConnection(false);
}

void ConnectDialog::startConnection(bool autoConnect)
{
    // The checks run in the order line breaks, address, port. The first failure shows its box and
    // returns while the dialog is still idle.
    if (!canTravelInLogin(loginName()) || !canTravelInLogin(password())) {
        ConsoleMessages::critical(this, lineBreakRefusal());
        return;
    }
    if (!isValidAddress(dispatcherAddress())) {
        ConsoleMessages::critical(this, addressRefusal());
        return;
    }
    // A port past the 16 bits would be cut down to another dispatcher's.
    bool portIsNumber = false;
    const int port = ui->dispatcherPort->text().trimmed().toInt(&portIsNumber);
    if (!portIsNumber || port < 1 || port > 65535) {
        ConsoleMessages::critical(this, portRefusal());
        return;
    }
    // An automatic connection leaves the settings as they are. The password is never written in
    // either case.
    if (!autoConnect) {
        QSettings settings;
        settings.beginGroup(QLatin1String(Group));
        settings.setValue(QStringLiteral("address"), ui->dispAddress->text());
        settings.setValue(QStringLiteral("port"), ui->dispatcherPort->text());
        settings.setValue(QStringLiteral("username"), ui->login->text());
        settings.setValue(QStringLiteral("flowfilter"), m_filter);
        settings.setValue(QStringLiteral("forceQueueResync"), ui->forceQueueResync->isChecked());
        settings.setValue(QStringLiteral("skipDirectory"), ui->skipDirectoryServer->isChecked());
        settings.endGroup();
    }
    setIdle(false);
    if (!g_console || !g_console->link())
        return;
    g_console->link()->setForceQueueResync(ui->forceQueueResync->isChecked());
    g_console->setNetFilter(m_filter);
    // The range check above keeps the port within 16 bits, so the cast cannot wrap.
    g_console->link()->socket()->connectToHost(dispatcherAddress(), quint16(dispatcherPort()),
                                     QIODevice::ReadWrite);
}

bool ConnectDialog::attemptRunning() const
{
    // An attempt runs while the socket is not unconnected but the link is not yet online: it is
    // looking up the host, connecting or logging in.
    const QHFTCPSocket *socket = g_console ? g_console->link()->socket() : nullptr;
    return socket && socket->state() != QAbstractSocket::UnconnectedState
           && !g_console->link()->isOnline();
}

bool ConnectDialog::cancelConnection()
{
    QHFTCPSocket *socket = g_console ? g_console->link()->socket() : nullptr;
    // The question is asked only while the socket is active. Otherwise the socket, if there is
    // one, is aborted and the dialog goes idle at once.
    if (socket && socket->state() != QAbstractSocket::UnconnectedState) {
        setWaitCursor(false);
        // Asked from the toolbar the dialog may be hidden: the box then
        // stands over the main window.
        QWidget *over = isVisible() ? static_cast<QWidget *>(this) : parentWidget();
        const int answer = ConsoleMessages::question(
            over, tr("Are you sure you want to cancel the current connection attempt ?"));
        // The attempt may have ended while the question was open.
        socket = g_console ? g_console->link()->socket() : nullptr;
        // Only No lets the attempt go on; a box closed with Escape answers 0.
        if (answer == QMessageBox::No) {
            // The attempt goes on, so the cursor returns to what the idle state calls for.
            setWaitCursor(!isIdle());
            return false;
        }
        // The disconnect is marked as asked for before the abort below runs.
        if (g_console)
            g_console->link()->setDisconnectRequested(true);
    }
    if (socket) {
        // abort drops the connection at once, without waiting for pending data.
        socket->abort();
        socket->disconnectFromHost();
    }
    setIdle(true);
    return true;
}

void ConnectDialog::reject()
{
    // When an attempt runs and the user answers No, the dialog stays open. In every other case it
    // closes.
    if (attemptRunning() && !cancelConnection())
        return;
    QSkinnedDialog::reject();
}

void ConnectDialog::netFilterChanged(QAction *action)
{
    Q_UNUSED(action)
    m_filter = 0;
    if (m_hostsAction->isChecked())
        m_filter += 2;
    if (m_jobsAction->isChecked())
        m_filter += 1;
    if (m_logsAction->isChecked())
        m_filter += 4;
    updateFilterButton();
}

void ConnectDialog::updateFilterButton()
{
    // Only the full mask 7 counts as unfiltered. Any cleared bit gives the red border.
    if (m_filter == 7) {
        ui->netFilter->setText(tr("Disabled"));
        ui->netFilter->setStyleSheet(QString());
    } else {
        ui->netFilter->setText(tr("Filtered"));
        ui->netFilter->setStyleSheet(QStringLiteral("border: 1px solid red;"));
    }
}

// One wait cursor at most is pushed by the dialog, whatever the order of
// the calls.
void ConnectDialog::setWaitCursor(bool on)
{
    // A call that repeats the current state does nothing, so pushes and restores stay paired. For
    // example, setIdle(false) called twice pushes the cursor only once.
    if (on == m_waitCursor)
        return;
    m_waitCursor = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}
