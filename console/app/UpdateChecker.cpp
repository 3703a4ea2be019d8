/*
 * Asks a web host for its current release text and, when it differs from the built-in one, offers
 * to open the download page. check validates the URL and starts a host lookup. hostLookedUp sends
 * the GET, and replyFinished turns the reply into a failure text or a body for conclude, which
 * resets the state and speaks to the user. m_interactive decides whether progress, the wait
 * display, failures and the up-to-date note are shown; a differing release is offered even in a
 * silent check. m_running lets only one check run until conclude.
 */
#include "UpdateChecker.h"

#include <RovaneRelease.h>

#include "ConsoleMessages.h"

#include <QDesktopServices>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>

namespace {
// The release file holds a few characters; anything much longer is not one.
const qint64 MaxBodySize = 1024;
} // namespace

const char *const UpdateChecker::DefaultHost = "www.halvardforge.com";
const char *const UpdateChecker::Release = ROVANE_RELEASE;

UpdateChecker::UpdateChecker(QWidget *dialogParent, QObject *parent)
    : QObject(parent)
    , m_dialogParent(dialogParent)
    , m_network(new QNetworkAccessManager(this))
    , m_host(QLatin1String(DefaultHost))
    , m_opener([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
}

UpdateChecker::~UpdateChecker() = default;

QString UpdateChecker::configuredHost()
{
    return QSettings()
        .value(QStringLiteral("network/webHost"), QLatin1String(DefaultHost))
        .toString()
        .trimmed();
}

QUrl UpdateChecker::urlFor(const QString &path) const
{
    // The host text may carry a port and nothing else: no user, path or query.
    const QUrl url(QStringLiteral("http://") + m_host + path, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()
        || url.path() != path || url.hasQuery() || url.hasFragment())
        return QUrl();
    return url;
}

QUrl UpdateChecker::versionUrl() const
{
    return urlFor(QStringLiteral("/lastversion6.txt"));
}

QUrl UpdateChecker::downloadUrl() const
{
    return urlFor(QStringLiteral("/download.html"));
}

// m_step is kept even in a silent check, so headersReceived can still tell which stage the check
// has reached.
void UpdateChecker::step(int value, const QString &text)
{
    m_step = value;
    if (m_interactive)
        emit progress(value, text);
}

void UpdateChecker::check(bool interactive)
{
    const bool wasInteractive = m_interactive;
    m_interactive = interactive;
    // A second call never starts another request. It only switches whether the running check is
    // shown, and it can also turn a shown check silent.
    if (m_running) {
        // The running check now speaks to the user; its wait display opens.
        if (interactive && !wasInteractive)
            emit progress(0, tr("Connecting to Halvard Forge..."));
        return;
    }
    m_running = true;
    step(0, tr("Connecting to Halvard Forge..."));
    const QUrl url = versionUrl();
    if (!url.isValid()) {
        conclude(tr("Invalid web host name \"%1\"").arg(m_host), QByteArray());
        return;
    }
    step(1, tr("Looking up host name...."));
    // The lookup only proves the name resolves; hostLookedUp builds the URL again from versionUrl.
    QHostInfo::lookupHost(url.host(), this, SLOT(hostLookedUp(QHostInfo)));
}

void UpdateChecker::hostLookedUp(const QHostInfo &info)
{
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        conclude(info.errorString(), QByteArray());
        return;
    }
    step(2, tr("Host name resolved. Connecting to host...."));
    QNetworkRequest request(versionUrl());
    // HTTP/2 is turned off and the cache bypassed, so each check fetches the file afresh from the
    // network.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(m_timeout);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &UpdateChecker::headersReceived);
    connect(m_reply, &QNetworkReply::finished, this, &UpdateChecker::replyFinished);
    step(3, tr("Requesting content..."));
}

void UpdateChecker::headersReceived()
{
    // metaDataChanged can fire more than once; only the first signal, while still at step 3, moves
    // the progress on.
    if (m_step == 3)
        step(4, tr("Reading response..."));
}

void UpdateChecker::replyFinished()
{
    QNetworkReply *reply = m_reply;
    // m_reply is cleared first, so a repeated finished call returns here without concluding twice.
    m_reply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    QString failure;
    QByteArray body;
    // A non-200 status takes precedence over the network error. No status at all means no HTTP
    // answer, and the reply's error text is used.
    if (status.isValid() && status.toInt() != 200) {
        failure = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        if (failure.isEmpty())
            failure = tr("HTTP status %1").arg(status.toInt());
    } else if (reply->error() != QNetworkReply::NoError || !status.isValid()) {
        failure = reply->errorString();
    } else {
        // Reading one byte past the limit reveals an oversized body: 1025 bytes read means too
        // long. Fewer than 2 bytes also count as malformed.
        body = reply->read(MaxBodySize + 1);
        if (body.size() < 2 || body.size() > MaxBodySize)
            failure = tr("Malformed response");
    }
    conclude(failure, body);
}

void UpdateChecker::conclude(const QString &failure, const QByteArray &body)
{
    // The mode is read before the reset, so the messages follow the mode the check ended in.
    const bool interactive = m_interactive;
    m_running = false;
    m_step = 0;
    if (interactive)
        emit waitEnded();
    QWidget *parent = m_dialogParent.data();
    // Only a null failure means success; an empty but non-null text is still treated as a failure.
    if (!failure.isNull()) {
        if (interactive)
            ConsoleMessages::critical(
                parent, tr("Cannot connect to Halvard Forge site to check updates. Connection "
                           "attempt returned the following error:\n")
                            + failure);
    } else {
        // Read one byte per character, up to the first zero byte.
        const QString release = QString::fromLatin1(body.constData());
        if (release != QLatin1String(Release)) {
            const int answer = ConsoleMessages::question(
                parent, tr("There's a new Rovane version (%1) available on the Halvard Forge "
                           "site. Would you like to go to the download page ?")
                            .arg(release));
            // With no opener set, the question is still asked but nothing opens.
            if (answer == QMessageBox::Yes && m_opener)
                m_opener(downloadUrl());
        } else if (interactive) {
            ConsoleMessages::information(parent, tr("You're running the latest version of Rovane!"));
        }
    }
    // finished is emitted on every outcome, while waitEnded was emitted above only for an
    // interactive check.
    emit finished();
}
