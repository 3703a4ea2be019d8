#pragma once

#include "RecordListDialog.h"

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
class ConfigurePaths : public RecordListDialog
{
    Q_OBJECT
public:
    explicit ConfigurePaths(QWidget *parent = nullptr, EditorSendGate gate = {});

    void setNextRepositoryId(int id) { m_repositories.setNextId(id); }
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
    QPushButton *applyButton() const { return applyEditButton(); }
    QDialogButtonBox *buttonBox() const { return m_buttons; }

public slots:
    void loadContent(QTreeWidgetItem *item);
    void fillPaths(long selectionId = -1);
    void duplicatePath();
    void removePath();

protected:
    QList<long> selectedKeys() const override;
    std::optional<long> currentKey() const override;
    void setCurrentKey(long key) override;
    void populateRows(long selectionId) override;
    void showSelection() override;
    bool fieldsAccepted() override;
    void storeFields(long key) override;
    void addRecord() override;
    bool duplicateRecord(long key) override;
    void removeRecord(long key) override;

private:
    static long keyOf(const QTreeWidgetItem *item);

    RecordCopies<RClientLib::RRepository> m_repositories;
    QTreeWidget *m_tree = nullptr;
    QLineEdit *m_name = nullptr;
    QComboBox *m_scope = nullptr;
    QLineEdit *m_server = nullptr;
    QLineEdit *m_windows = nullptr;
    QLineEdit *m_linux = nullptr;
    QLineEdit *m_mac = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};
