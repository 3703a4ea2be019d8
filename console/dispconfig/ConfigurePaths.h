#pragma once

#include <widgets/QSkinnedDialog.h>

#include <rclientlib/RRepository.h>

#include <QList>

class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The dispatcher's path repositories: add, duplicate, edit and remove on the
// dialog's own copies; the console uploads them after OK.
class ConfigurePaths : public QSkinnedDialog
{
    Q_OBJECT
public:
    explicit ConfigurePaths(QWidget *parent = nullptr);
    ~ConfigurePaths() override;

    void setNextRepositoryId(int id) { m_nextRepositoryId = id; }
    // Replaces the dialog's repositories by copies; new ones get ids past
    // the highest.
    void setRepositories(const QList<RClientLib::RRepository *> &repositories);
    // Deletes the records of the given list and fills it with copies.
    void getRepositories(QList<RClientLib::RRepository *> &repositories) const;

    // The path forms the dispatcher and the nodes understand.
    static bool isNetworkPath(const QString &path);
    static bool isDrivePath(const QString &path);
    static bool isUnixPath(const QString &path);

    // Test access.
    QTreeWidget *pathsWidget() const { return m_tree; }
    QLineEdit *field(const QString &objectName) const;
    QComboBox *pathScope() const { return m_scope; }
    QPushButton *applyButton() const { return m_apply; }
    QDialogButtonBox *buttonBox() const { return m_buttons; }

public slots:
    void loadSelection();
    void loadContent(QTreeWidgetItem *item);
    void fillPaths(long selectionId = -1);
    void itemEdited();
    void addNew();
    void applyChanges();
    void duplicatePath();
    void removePath();
    void accept() override;

private:
    RClientLib::RRepository *repositoryById(long id) const;
    bool validateAndStore(long key);
    bool confirmPendingChanges(bool closing);
    QString freshName() const;
    static long keyOf(const QTreeWidgetItem *item);

    QList<RClientLib::RRepository *> m_repositories;
    int m_nextRepositoryId = 1;
    bool m_modified = false;
    // Key of the repository the fields show: -1 none, Stale after a refill.
    static constexpr long Stale = -2;
    long m_loadedKey = Stale;
    QTreeWidget *m_tree = nullptr;
    QPushButton *m_apply = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_duplicate = nullptr;
    QPushButton *m_remove = nullptr;
    QLineEdit *m_name = nullptr;
    QComboBox *m_scope = nullptr;
    QLineEdit *m_server = nullptr;
    QLineEdit *m_windows = nullptr;
    QLineEdit *m_linux = nullptr;
    QLineEdit *m_mac = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};
