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
// says why on the dialog and under the item. A listing the user asks for
// supersedes the one still pending, and a closed picker abandons its
// listings: nobody waits for a server that never answers.
class SharePicker : public QSkinnedDialog
{
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, NameRole, ListedRole };

    SharePicker(const RService::WindowsLogin &login, QWidget *parent = nullptr,
                int listingTimeoutMs = RService::SmbBrowser::DefaultTimeoutMs);

    // "\\machine\share" of the accepted choice.
    QString chosenPath() const { return m_chosen; }
    QTreeWidget *tree() const { return m_tree; }
    QLineEdit *machineEdit() const { return m_machine; }
    QLabel *statusLabel() const { return m_status; }
    // Listings still wanted: the network's, and the one asked last.
    int pendingListings() const;

private slots:
    void listTypedMachine();
    void expand(QTreeWidgetItem *item);
    void choose();

private:
    void listInto(QTreeWidgetItem *item);
    // The machine or workgroup listing asked before goes unanswered; its
    // item can be opened again.
    void abandonPendingListing();
    bool isInTree(const QTreeWidgetItem *item) const;
    // `latest`: the listing asked last, whose outcome the status line tells.
    void fill(QTreeWidgetItem *item, const RService::SmbListing &listing, bool latest);
    void setStatus(const QString &text);
    QTreeWidgetItem *addItem(QTreeWidgetItem *parent, RService::SmbEntry::Kind kind, const QString &name,
                             const QString &comment);

    RService::WindowsLogin m_login;
    int m_listingTimeoutMs;
    QTreeWidget *m_tree;
    QLineEdit *m_machine;
    QPushButton *m_list;
    QLabel *m_status;
    QString m_chosen;
    RService::AbandonFlag m_networkListing;
    RService::AbandonFlag m_itemListing;
    QTreeWidgetItem *m_listedItem = nullptr;
};
