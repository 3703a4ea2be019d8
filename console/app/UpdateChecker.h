#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QHostInfo;
class QNetworkAccessManager;
class QNetworkReply;
class QWidget;

// Asks the product's web site which release is current ("/lastversion6.txt")
// and offers the download page when it is not this one. An interactive check
// reports its progress in four steps and ends with a message in every case;
// a silent one speaks only to offer a different release.
class UpdateChecker : public QObject
{
    Q_OBJECT
public:
    static const char *const DefaultHost;
    static const char *const Release;

    // Boxes are shown over the dialog parent.
    explicit UpdateChecker(QWidget *dialogParent, QObject *parent = nullptr);
    ~UpdateChecker() override;

    // The web host, optionally with ":port" (port 80 otherwise).
    void setHost(const QString &host) { m_host = host; }
    QString host() const { return m_host; }
    // The web host of the settings: "network/webHost", the product's host
    // when not set.
    static QString configuredHost();
    // Longest wait for the whole answer, in milliseconds.
    void setTimeout(int milliseconds) { m_timeout = milliseconds; }
    // Opens the download page; the desktop's browser unless replaced.
    using UrlOpener = std::function<void(const QUrl &)>;
    void setUrlOpener(UrlOpener opener) { m_opener = std::move(opener); }

    QUrl versionUrl() const;
    QUrl downloadUrl() const;

    // Starts a check. While one runs, a new call only changes whether the
    // running one is interactive.
    void check(bool interactive);
    bool isRunning() const { return m_running; }
    bool isInteractive() const { return m_interactive; }

signals:
    // Interactive checks only: step 0 with the opening text, then steps 1
    // to 4 as the check goes on.
    void progress(int step, const QString &text);
    // An interactive check ended; the wait display can go.
    void waitEnded();
    // Any check ended, after its message was answered.
    void finished();

private slots:
    void hostLookedUp(const QHostInfo &info);
    void headersReceived();
    void replyFinished();

private:
    QUrl urlFor(const QString &path) const;
    void step(int value, const QString &text);
    void conclude(const QString &failure, const QByteArray &body);

    QPointer<QWidget> m_dialogParent;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QString m_host;
    UrlOpener m_opener;
    int m_timeout = 30000;
    int m_step = 0;
    bool m_interactive = false;
    bool m_running = false;
};
