#pragma once

#include <core/EditorSendGate.h>
#include <widgets/QSkinnedDialog.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class QPushButton;
class QVBoxLayout;

// The dialog's own copies of a list of dispatcher records (mailing lists,
// repositories): new records get ids past the highest one seen.
template <typename Record>
class RecordCopies
{
public:
    RecordCopies() = default;
    RecordCopies(const RecordCopies &) = delete;
    RecordCopies &operator=(const RecordCopies &) = delete;
    ~RecordCopies() { qDeleteAll(m_records); }

    void setNextId(int id) { m_nextId = id; }
    int takeNextId() { return m_nextId++; }

    void assign(const QList<Record *> &records)
    {
        qDeleteAll(m_records);
        m_records.clear();
        for (const Record *record : records) {
            m_records.append(new Record(*record));
            if (record->getId() >= m_nextId)
                m_nextId = record->getId() + 1;
        }
    }
    // Deletes the records of the given list and fills it with copies.
    void copyTo(QList<Record *> &records) const
    {
        qDeleteAll(records);
        records.clear();
        for (const Record *record : m_records)
            records.append(new Record(*record));
    }

    const QList<Record *> &all() const { return m_records; }
    void append(Record *record) { m_records.append(record); }
    Record *byId(long id) const
    {
        for (Record *record : m_records)
            if (record->getId() == id)
                return record;
        return nullptr;
    }
    void remove(long id)
    {
        if (Record *record = byId(id)) {
            m_records.removeOne(record);
            delete record;
        }
    }
    // The first of first, numbered(2), numbered(3)... no record is named.
    QString freshName(const QString &first, const QString &numbered) const
    {
        const auto taken = [this](const QString &name) {
            for (const Record *record : m_records)
                if (QString::fromUtf8(record->getName()) == name)
                    return true;
            return false;
        };
        QString name = first;
        for (int n = 2; taken(name); ++n)
            name = numbered.arg(n);
        return name;
    }

private:
    QList<Record *> m_records;
    int m_nextId = 1;
};

// A list of records beside the fields of the selected one. Edits wait for
// Apply; leaving an edited record (selecting another, adding, closing) asks
// whether to keep the changes first.
class RecordListDialog : public QSkinnedDialog
{
    Q_OBJECT
public:
    // OK passes the gate before it closes the dialog.
    RecordListDialog(QWidget *parent, EditorSendGate gate);

public slots:
    void loadSelection();
    void itemEdited();
    void addNew();
    void applyChanges();
    void accept() override;

protected:
    // Apply, Add new, Duplicate and Remove, in a column, wired to the slots,
    // for the records shown in rows.
    QVBoxLayout *createEditButtons(QWidget *rows, const QString &duplicateName, const QString &removeName);
    QPushButton *applyEditButton() const { return m_apply; }
    QList<QWidget *> editButtons() const;
    // The button that sends the records: grey once their link ended.
    void guardSending(QWidget *ok) const { m_gate.guard(const_cast<RecordListDialog *>(this), {ok}); }

    // Rebuilds the rows under a signal blocker, selects selectionId and
    // loads the selection in the fields.
    void refill(long selectionId = -1);
    void duplicateSelected();
    void removeSelected();
    bool confirmPendingChanges(bool closing);

    // Keys of the selected rows, first selected first.
    virtual QList<long> selectedKeys() const = 0;
    virtual std::optional<long> currentKey() const = 0;
    // Makes the row of key current, if there is one.
    virtual void setCurrentKey(long key) = 0;
    // Clears the rows and adds one per record; selects selectionId.
    virtual void populateRows(long selectionId) = 0;
    // Shows the first selected record in the fields and enables them, or
    // clears and disables them.
    virtual void showSelection() = 0;
    // Whether the fields may be stored (a warning may let the user bypass).
    virtual bool fieldsAccepted() = 0;
    virtual void storeFields(long key) = 0;
    virtual void addRecord() = 0;
    virtual bool duplicateRecord(long key) = 0;
    virtual void removeRecord(long key) = 0;

private:
    bool validateAndStore(long key);
    long firstSelectedKey() const;

    EditorSendGate m_gate;
    bool m_modified = false;
    // Key of the record the fields show: -1 none, Stale after a refill.
    static constexpr long Stale = -2;
    long m_loadedKey = Stale;
    QWidget *m_rows = nullptr;
    QPushButton *m_apply = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_duplicate = nullptr;
    QPushButton *m_remove = nullptr;
};
