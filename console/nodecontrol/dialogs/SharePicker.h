#pragma once

#include <widgets/QSkinnedDialog.h>

#include <rservice/SmbBrowser.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// Picks a network share: the workgroups and machines the Windows network
// browser sees, each machine's shares once opened, and a machine typed by
// name or address. Every listing runs off the GUI thread; one that fails
// says why on the dialog and under the item.
class SharePicker : public QSkinnedDialog
{
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, NameRole, ListedRole };

    SharePicker(const RService::WindowsLogin &login, QWidget *parent = nullptr);

    // "\\machine\share" of the accepted choice.
    QString chosenPath() const { return m_chosen; }
    QTreeWidget *tree() const { return m_tree; }
    QLineEdit *machineEdit() const { return m_machine; }
    QLabel *statusLabel() const { return m_status; }
    // Listings still running.
    int pendingListings() const { return m_pending; }

private slots:
    void listTypedMachine();
    void expand(QTreeWidgetItem *item);
    void choose();

private:
    void listInto(QTreeWidgetItem *item);
    // `latest`: the listing asked last, whose outcome the status line tells.
    void fill(QTreeWidgetItem *item, const RService::SmbListing &listing, bool latest);
    QTreeWidgetItem *addItem(QTreeWidgetItem *parent, RService::SmbEntry::Kind kind, const QString &name,
                             const QString &comment);

    RService::WindowsLogin m_login;
    QTreeWidget *m_tree;
    QLineEdit *m_machine;
    QPushButton *m_list;
    QLabel *m_status;
    QString m_chosen;
    int m_pending = 0;
    int m_asked = 0;
};
