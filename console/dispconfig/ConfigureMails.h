#pragma once

#include <widgets/QSkinnedDialog.h>

#include <rclientlib/RMailList.h>

#include <QList>

class QDialogButtonBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;

// The dispatcher's mailing lists: add, duplicate, edit and remove on the
// dialog's own copies; the console uploads them after OK.
class ConfigureMails : public QSkinnedDialog
{
    Q_OBJECT
public:
    explicit ConfigureMails(QWidget *parent = nullptr);
    ~ConfigureMails() override;

    // Replaces the dialog's lists by copies; new lists get ids past the highest.
    void setMailLists(const QList<RClientLib::RMailList *> &lists);
    // Deletes the records of the given list and fills it with copies.
    void getMailLists(QList<RClientLib::RMailList *> &lists) const;

    // Test access.
    QListWidget *mailsWidget() const { return m_list; }
    QLineEdit *mailName() const { return m_name; }
    QPlainTextEdit *mailContent() const { return m_content; }
    QPushButton *applyButton() const { return m_apply; }
    QDialogButtonBox *buttonBox() const { return m_buttons; }

    // Whether a content is a list of addresses joined by ";".
    static bool contentIsValid(const QString &content);

public slots:
    void loadSelection();
    void loadContent(QListWidgetItem *item);
    void fillMails(long selectionId = -1);
    void itemEdited();
    void addNew();
    void applyChanges();
    void duplicateMail();
    void removeMail();
    void accept() override;

private:
    RClientLib::RMailList *mailListById(long id) const;
    bool validateAndStore(long key);
    bool confirmPendingChanges(bool closing);
    QString freshName() const;
    static long keyOf(const QListWidgetItem *item);

    QList<RClientLib::RMailList *> m_lists;
    int m_nextMailListId = 1;
    bool m_modified = false;
    // Key of the list the fields show: -1 none, Stale after a refill.
    static constexpr long Stale = -2;
    long m_loadedKey = Stale;
    QListWidget *m_list = nullptr;
    QPushButton *m_apply = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_duplicate = nullptr;
    QPushButton *m_remove = nullptr;
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_content = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};
