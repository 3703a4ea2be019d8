#pragma once

#include <QSkinnedDialog.h>

class QLineEdit;

namespace RTemplateEngine {
class RManager;
}

// Chooses a template's file name and UID, checked against a template
// manager so that no two templates of the set share either.
class editTemplate : public QSkinnedDialog
{
    Q_OBJECT
public:
    explicit editTemplate(RTemplateEngine::RManager *manager, QWidget *parent = nullptr);

    // The entries the dialog opens with. For an existing template they are
    // its own and are not looked up again (it must not collide with
    // itself); for a new template (setNewTemplate) every entry is checked.
    void setFileName(const QString &fileName);
    void setUID(int uid);
    void setNewTemplate(bool isNew) { m_isNew = isNew; }

    int uid() const;
    QString fileName() const;

    // A bare file name: no folder, no drive, no "..".
    static bool isBareFileName(const QString &name);

private slots:
    void preAccept();

private:
    RTemplateEngine::RManager *m_manager;
    int m_initialUid = -1;
    QString m_initialFileName;
    bool m_isNew = false;
    QLineEdit *m_fileName;
    QLineEdit *m_uid;
};
