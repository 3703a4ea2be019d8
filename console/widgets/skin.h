#pragma once

#include <QObject>
#include <QString>

// A named style sheet. The five built-in skins come from the resources; the
// user's own are files in the per-user "skins" folder (see SkinStore).
class skin : public QObject
{
    Q_OBJECT
public:
    explicit skin(QObject *parent = nullptr);
    ~skin() override;

    void setName(const QString &newName);
    // Copies name and style sheet, not the modified flag.
    void copyFrom(const skin *other);

    QString name;
    QString styleSheet;
    // Set and cleared by the preferences dialog for its working copy.
    bool modified = false;
};
