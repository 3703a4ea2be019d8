#pragma once

#include "RecordListDialog.h"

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
class ConfigureMails : public RecordListDialog
{
    Q_OBJECT
public:
    explicit ConfigureMails(QWidget *parent = nullptr, EditorSendGate gate = {});

    // Replaces the dialog's lists by copies; new lists get ids past the highest.
    void setMailLists(const QList<RClientLib::RMailList *> &lists);
    // Deletes the records of the given list and fills it with copies.
    void getMailLists(QList<RClientLib::RMailList *> &lists) const;

    // Test access.
    QListWidget *mailsWidget() const { return m_list; }
    QLineEdit *mailName() const { return m_name; }
    QPlainTextEdit *mailContent() const { return m_content; }
    QPushButton *applyButton() const { return applyEditButton(); }
    QDialogButtonBox *buttonBox() const { return m_buttons; }

    // Whether a content is a list of addresses joined by ";".
    static bool contentIsValid(const QString &content);

public slots:
    void loadContent(QListWidgetItem *item);
    void fillMails(long selectionId = -1);
    void duplicateMail();
    void removeMail();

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
    static long keyOf(const QListWidgetItem *item);

    RecordCopies<RClientLib::RMailList> m_lists;
    QListWidget *m_list = nullptr;
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_content = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};
