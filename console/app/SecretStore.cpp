/*
 * Turns QtKeychain's asynchronous jobs into blocking reads and writes. runJob starts a job and
 * spins a local event loop until the job's finished signal or the time-out, then hands back a
 * plain outcome. read and write turn that outcome into Ok, NotFound or Unavailable, keeping the
 * error text for lastError. create tries an installed factory first, then an environment switch
 * that selects the never-available store, and only then builds the keyring store.
 */
#include "SecretStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <qt5keychain/keychain.h>

namespace {
SecretStore::Factory &factory()
{
    // A function-local static is built on first use, so setFactory works whatever the order of
    // static initialisation. An empty function means no override is installed.
    static SecretStore::Factory f;
    return f;
}

struct JobOutcome
{
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString errorString;
    QString text;
};

// Runs a keychain job to its end, or until the time-out. The job deletes
// itself when it finishes, also after a time-out, so nothing here outlives it.
JobOutcome runJob(QKeychain::Job *job, int timeoutMs)
{
    JobOutcome outcome;
    QEventLoop loop;
    job->setAutoDelete(true);
    // Without this, QtKeychain may fall back to keeping the secret outside the keyring. Here a
    // missing keyring is reported as a failure instead.
    job->setInsecureFallback(false);
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *done) {
        outcome.finished = true;
        outcome.error = done->error();
        outcome.errorString = done->errorString();
        if (auto *reader = qobject_cast<QKeychain::ReadPasswordJob *>(done))
            outcome.text = reader->textData();
        loop.quit();
    });
    // The timer and the connection above both use the loop as context, so neither fires into this
    // frame after it returns.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // A job that finished inside start() would otherwise leave the loop waiting out the whole
    // time-out.
    if (!outcome.finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return outcome;
}
} // namespace

std::unique_ptr<SecretStore> SecretStore::create()
{
    if (factory())
        return factory()();
    if (!qEnvironmentVariableIsEmpty("ROVANE_NO_KEYRING"))
        return std::make_unique<UnavailableSecretStore>();
    return std::make_unique<KeychainSecretStore>(QStringLiteral("Rovane 8 Console"));
}

// Installing an empty Factory makes create fall back to the environment check and the keyring
// again.
void SecretStore::setFactory(Factory f)
{
    factory() = std::move(f);
}

KeychainSecretStore::KeychainSecretStore(const QString &service, int timeoutMs)
    : m_service(service), m_timeoutMs(timeoutMs)
{
}

SecretStore::Result KeychainSecretStore::read(const QString &key, QString &value)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    const JobOutcome outcome = runJob(job, m_timeoutMs);
    if (!outcome.finished) {
        m_error = QCoreApplication::translate("SecretStore", "The keyring did not answer.");
        return Unavailable;
    }
    if (outcome.error == QKeychain::NoError) {
        value = outcome.text;
        return Ok;
    }
    m_error = outcome.errorString;
    // An absent entry is kept apart from a failing keyring, so a caller can tell that no password
    // was saved.
    return outcome.error == QKeychain::EntryNotFound ? NotFound : Unavailable;
}

SecretStore::Result KeychainSecretStore::write(const QString &key, const QString &value)
{
    QKeychain::Job *job = nullptr;
    if (value.isEmpty()) {
        auto *remover = new QKeychain::DeletePasswordJob(m_service);
        remover->setKey(key);
        job = remover;
    } else {
        auto *writer = new QKeychain::WritePasswordJob(m_service);
        writer->setKey(key);
        writer->setTextData(value);
        job = writer;
    }
    const JobOutcome outcome = runJob(job, m_timeoutMs);
    if (!outcome.finished) {
        m_error = QCoreApplication::translate("SecretStore", "The keyring did not answer.");
        return Unavailable;
    }
    // Removing an entry that does not exist still leaves no secret behind, so it counts as
    // success.
    if (outcome.error == QKeychain::NoError
        || (value.isEmpty() && outcome.error == QKeychain::EntryNotFound))
        return Ok;
    m_error = outcome.errorString;
    return Unavailable;
}

QString UnavailableSecretStore::lastError() const
{
    return QCoreApplication::translate("SecretStore", "No keyring is available.");
}
