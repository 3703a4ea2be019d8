#pragma once

#include "scriptItem.h"

#include <QList>
#include <QObject>
#include <QString>

// The console's two ordered script lists: the user scripts, kept in
// scripts.xml, and the scripts the Python API adds at run time, which are
// never written. The store owns every script it lists.
class ScriptsStore : public QObject
{
    Q_OBJECT
public:
    // `filePath` is scripts.xml in the per-user folder.
    explicit ScriptsStore(const QString &filePath, QObject *parent = nullptr);

    QString filePath() const { return m_filePath; }
    QList<scriptItem *> &userScripts() { return m_userScripts; }
    const QList<scriptItem *> &userScripts() const { return m_userScripts; }
    const QList<scriptItem *> &apiScripts() const { return m_apiScripts; }

    // Reads scripts.xml into the user list. False when the file is missing
    // or cannot be read; a refused or damaged file keeps what was read
    // before the error and is copied aside before the first save, so that
    // saving cannot destroy the user's only copy. A file that someone else
    // could have changed (or a folder or link on its way) is not read.
    bool load(QString *error = nullptr);
    // Why the last load did not read the file: others could change it.
    // Empty when it was read, damaged or missing.
    QString refusal() const { return m_refusal; }
    // Writes the user list atomically; false with the reason.
    bool save(QString *error = nullptr);
    // Where a damaged file is kept.
    QString backupPath() const { return m_filePath + QStringLiteral(".bak"); }

    void appendUserScript(scriptItem *script);
    // Takes the script's first occurrence out of the user list and deletes it.
    void removeUserScript(scriptItem *script);
    scriptItem *addApiScript(const QString &name, const QString &group, int location,
                             const QString &content, int launchingContext, const QString &filter);

    // Tells listeners (the scripts menus) that a list or a script changed.
    void notifyChanged() { emit scriptsChanged(); }

signals:
    void scriptsChanged();

private:
    QString m_filePath;
    QList<scriptItem *> m_userScripts;
    QList<scriptItem *> m_apiScripts;
    bool m_keepDamagedFile = false;
    QString m_refusal;
};
