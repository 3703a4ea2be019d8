/*
 * Runs the shared edit cycle of a list-and-fields dialog: the buttons call the slots here, and the
 * slots call the subclass's pure virtual hooks to read the selection, rebuild rows, show,
 * validate, store, add, duplicate and remove records. m_loadedKey holds the record the fields
 * show, and m_modified says whether they were edited since. loadSelection compares the first
 * selected key with m_loadedKey, so a selection signal that names the record already loaded does
 * nothing. createEditButtons must run before any slot, because the slots use the button pointers
 * and m_rows.
 */
#include "RecordListDialog.h"

#include <widgets/QSkinnedMessageBox.h>
#include <widgets/RovaneTexts.h>

#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

QVBoxLayout *RecordListDialog::createEditButtons(QWidget *rows, const QString &duplicateName,
                                                 const QString &removeName)
{
    m_rows = rows;
    auto *buttons = new QVBoxLayout;
    const auto makeButton = [buttons](const QString &name, const QString &text) {
        auto *button = new QPushButton(text);
        button->setObjectName(name);
        // Stops focus on one of these buttons from making it the button that Enter presses in the
        // dialog.
        button->setAutoDefault(false);
        buttons->addWidget(button);
        return button;
    };
    m_apply = makeButton(QStringLiteral("applyChanges"), tr("Apply changes"));
    m_add = makeButton(QStringLiteral("addNew"), tr("Add new"));
    m_duplicate = makeButton(duplicateName, tr("Duplicate"));
    m_remove = makeButton(removeName, tr("Remove"));
    buttons->addStretch(1);
    connect(m_apply, &QPushButton::clicked, this, &RecordListDialog::applyChanges);
    connect(m_add, &QPushButton::clicked, this, &RecordListDialog::addNew);
    connect(m_duplicate, &QPushButton::clicked, this, &RecordListDialog::duplicateSelected);
    connect(m_remove, &QPushButton::clicked, this, &RecordListDialog::removeSelected);
    return buttons;
}

QList<QWidget *> RecordListDialog::editButtons() const
{
    return {m_apply, m_add, m_duplicate, m_remove};
}

// Returns -1 when nothing is selected.
long RecordListDialog::firstSelectedKey() const
{
    const QList<long> keys = selectedKeys();
    return keys.isEmpty() ? -1 : keys.first();
}

void RecordListDialog::itemEdited()
{
    m_modified = true;
    m_apply->setEnabled(true);
}

// The blocker keeps the selection changes made by populateRows from reaching loadSelection while
// the rows are half built. Stale (-2) differs from the -1 of an empty selection, so even an empty
// selection goes through the full load afterwards. m_modified is cleared before that load so that
// it does not ask about the edits again.
void RecordListDialog::refill(long selectionId)
{
    const QSignalBlocker block(m_rows);
    populateRows(selectionId);
    m_loadedKey = Stale;
    m_modified = false;
    // The selection changed under the blocker: bring the fields in step.
    loadSelection();
}

void RecordListDialog::loadSelection()
{
    if (firstSelectedKey() == m_loadedKey)
        return;
    // Cancelling, or a failed store, puts the previous row back under a blocker, so that moving
    // the selection back does not re-enter this slot.
    if (!confirmPendingChanges(false)) {
        const QSignalBlocker block(m_rows);
        setCurrentKey(m_loadedKey);
        return;
    }
    // Refilling may have replaced the rows.
    const QList<long> now = selectedKeys();
    m_add->setEnabled(true);
    m_apply->setEnabled(false);
    // Remove works on any selection; Duplicate only on exactly one record.
    m_remove->setEnabled(!now.isEmpty());
    m_duplicate->setEnabled(now.size() == 1);
    m_loadedKey = now.isEmpty() ? -1 : now.first();
    showSelection();
    m_modified = false;
}

// Returns false only when the user chooses Yes and the fields are refused; No throws the edits
// away. The selected key is read before the question, so the refill afterwards keeps that row
// selected. When closing, nothing is refilled, because the dialog is going away.
bool RecordListDialog::confirmPendingChanges(bool closing)
{
    if (!m_modified)
        return true;
    const long remembered = firstSelectedKey();
    if (QSkinnedMessageBox::question(this, RovaneTexts::title(),
                                     tr("You modified the selected item. Do you want to apply the changes ?"),
                                     QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes) {
        if (!validateAndStore(m_loadedKey))
            return false;
        if (!closing)
            refill(remembered);
        return true;
    }
    m_modified = false;
    if (!closing && remembered >= 0)
        refill(remembered);
    return true;
}

bool RecordListDialog::validateAndStore(long key)
{
    // A negative key, -1 for none or Stale, means no record is in the fields, so there is nothing
    // to store and it counts as success.
    if (key < 0)
        return true;
    if (!fieldsAccepted())
        return false;
    m_modified = false;
    storeFields(key);
    return true;
}

void RecordListDialog::applyChanges()
{
    // Stores into the current row and refills with that same row selected, so the fields are read
    // back from the stored record.
    const std::optional<long> current = currentKey();
    if (current && validateAndStore(*current))
        refill(*current);
}

void RecordListDialog::addNew()
{
    if (!confirmPendingChanges(false))
        return;
    addRecord();
    refill();
}

void RecordListDialog::duplicateSelected()
{
    if (!confirmPendingChanges(false))
        return;
    const QList<long> selected = selectedKeys();
    if (selected.isEmpty() || !duplicateRecord(selected.first()))
        return;
    refill();
    m_modified = false;
}

void RecordListDialog::removeSelected()
{
    // Only a plain Yes removes: closing the box is no consent.
    if (QSkinnedMessageBox::question(this, RovaneTexts::title(), tr("Are you sure you want to remove the selected item(s) ?"),
                                     QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // The removal question comes first, so answering No to it leaves unapplied edits untouched.
    if (!confirmPendingChanges(false))
        return;
    // selectedKeys returns its list by value, taken once, so removing records does not change what
    // the loop walks over.
    for (long key : selectedKeys())
        removeRecord(key);
    refill();
    m_modified = false;
}

RecordListDialog::RecordListDialog(QWidget *parent, EditorSendGate gate)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true), m_gate(std::move(gate))
{
}

void RecordListDialog::accept()
{
    // Pending edits are settled without a refill; either a refused store or the gate keeps the
    // dialog open.
    if (confirmPendingChanges(true) && m_gate.mayClose(this))
        QSkinnedDialog::accept();
}
