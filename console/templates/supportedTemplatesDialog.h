#pragma once

#include <QIcon>
#include <QSkinnedDialog.h>

class QAbstractItemModel;
class QListWidget;

// Lists every template the console knows, sorted by name, each marked with
// the yes or no icon by whether a node's list of template UIDs holds it.
class supportedTemplatesDialog : public QSkinnedDialog
{
    Q_OBJECT
public:
    // `templates` is the console's templatesModel; the icons are the skin's
    // "templates/yes" and "templates/no".
    supportedTemplatesDialog(QAbstractItemModel *templates, const QIcon &yesIcon, const QIcon &noIcon,
                             QWidget *parent = nullptr);

    // The node's comma-separated UIDs, compared exactly (nothing trimmed).
    void setSupportedTemplates(const QString &uids);

    QListWidget *listWidget() const { return m_list; }

private:
    QAbstractItemModel *m_templates;
    QIcon m_yes;
    QIcon m_no;
    QListWidget *m_list;
};
