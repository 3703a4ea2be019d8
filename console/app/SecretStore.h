#pragma once

#include <QString>
#include <functional>
#include <memory>

// Keeps secrets (the SSH password of the preferences) out of the settings
// file. The default store is the desktop keyring; when none answers, nothing
// is stored anywhere.
class SecretStore
{
public:
    enum Result { Ok, NotFound, Unavailable };

    virtual ~SecretStore() = default;
    virtual Result read(const QString &key, QString &value) = 0;
    // An empty value removes the secret.
    virtual Result write(const QString &key, const QString &value) = 0;
    virtual QString lastError() const { return QString(); }

    // The store the console uses: the keyring, or a store that is never
    // available when ROVANE_NO_KEYRING is set. Tests install their own.
    static std::unique_ptr<SecretStore> create();
    using Factory = std::function<std::unique_ptr<SecretStore>()>;
    static void setFactory(Factory factory);
};

// The desktop keyring through QtKeychain; each call waits for its job.
class KeychainSecretStore : public SecretStore
{
public:
    explicit KeychainSecretStore(const QString &service, int timeoutMs = 5000);
    Result read(const QString &key, QString &value) override;
    Result write(const QString &key, const QString &value) override;
    QString lastError() const override { return m_error; }

private:
    QString m_service;
    int m_timeoutMs;
    QString m_error;
};

// A store that never answers: secrets are kept for the running session only.
class UnavailableSecretStore : public SecretStore
{
public:
    Result read(const QString &, QString &) override { return Unavailable; }
    Result write(const QString &, const QString &) override { return Unavailable; }
    QString lastError() const override;
};
