/*
 * Edits mailing lists in a RecordListDialog. The constructor builds the list, the name field, the
 * content editor and the buttons. setMailLists() loads the lists into m_lists and refills the
 * widget; getMailLists() copies them back out. Each list row keeps its record's id under
 * Qt::UserRole, and keyOf() reads it back, so the methods that take a key work on m_lists by id
 * rather than by row.
 */
#include "ConfigureMails.h"

#include <widgets/QSkinnedMessageBox.h>
#include <widgets/RovaneTexts.h>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

using RClientLib::RMailList;

ConfigureMails::ConfigureMails(QWidget *parent, EditorSendGate gate) : RecordListDialog(parent, std::move(gate))
{
    innerDialog->setObjectName(QStringLiteral("ConfigureMailsClass"));
    innerDialog->setWindowTitle(tr("Mailing lists"));
    setWindowTitle(innerDialog->windowTitle());
    resize(378, 299);
    setWindowModality(Qt::ApplicationModal);

    auto *grid = new QGridLayout(innerDialog);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("mailsWidget"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->addWidget(m_list, 0, 0);
    QVBoxLayout *buttons = createEditButtons(m_list, QStringLiteral("duplicateMail"), QStringLiteral("removeMail"));
    grid->addLayout(buttons, 0, 1);
    grid->addWidget(new QLabel(tr("Distribution list name:")), 1, 0, 1, 2);
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("mailName"));
    grid->addWidget(m_name, 2, 0, 1, 2);
    grid->addWidget(new QLabel(tr("Content: ( separate e-mails with a colon (;) )")), 3, 0, 1, 2);
    m_content = new QPlainTextEdit;
    m_content->setObjectName(QStringLiteral("mailContent"));
    grid->addWidget(m_content, 4, 0, 1, 2);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    grid->addWidget(m_buttons, 5, 0, 1, 2);
    // Chains the tab order from the list, through the base class's edit buttons, to the fields and
    // the button box.
    const QList<QWidget *> order = QList<QWidget *>{m_list} + editButtons() + QList<QWidget *>{m_name, m_content, m_buttons};
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));

    // textEdited fires only on user typing, but QPlainTextEdit::textChanged also fires on
    // programmatic changes, which is why loadContent() disconnects it while it fills the editor.
    connect(m_name, &QLineEdit::textEdited, this, &ConfigureMails::itemEdited);
    connect(m_content, &QPlainTextEdit::textChanged, this, &ConfigureMails::itemEdited);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &ConfigureMails::loadSelection);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &ConfigureMails::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    loadSelection();
    m_lists.setNextId(1);
    setResizable(true);
    setDefaultSizeButtonVisible(true);
    setDialogName(QStringLiteral("configureMails"));
    guardSending(m_buttons->button(QDialogButtonBox::Ok));
    applySkin();
}

void ConfigureMails::setMailLists(const QList<RMailList *> &lists)
{
    m_lists.assign(lists);
    fillMails();
}

void ConfigureMails::getMailLists(QList<RMailList *> &lists) const
{
    m_lists.copyTo(lists);
}

bool ConfigureMails::contentIsValid(const QString &content)
{
    // The whole text must be two or more address-like items joined by semicolons, with nothing
    // else around or between them, spaces and line breaks included; letters match in either case.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral(
            "(([a-zA-Z0-9\\-_,.]+@[a-zA-Z0-9\\-_,.]+.[a-zA-Z0-9\\-_,.]+)(;[a-zA-Z0-9\\-_,.]+@[a-zA-Z0-9\\-_,.]+.[a-zA-Z0-9\\-_,.]+)+)")),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(content).hasMatch();
}

long ConfigureMails::keyOf(const QListWidgetItem *item)
{
    // A null item gives -1, the key no record is expected to have.
    return item ? item->data(Qt::UserRole).toLongLong() : -1;
}

QList<long> ConfigureMails::selectedKeys() const
{
    QList<long> keys;
    for (const QListWidgetItem *item : m_list->selectedItems())
        keys << keyOf(item);
    return keys;
}

std::optional<long> ConfigureMails::currentKey() const
{
    if (const QListWidgetItem *current = m_list->currentItem())
        return keyOf(current);
    return std::nullopt;
}

void ConfigureMails::setCurrentKey(long key)
{
    // setCurrentItem runs for every matching row, so if ids repeat, the last match ends up
    // current.
    for (int row = 0; row < m_list->count(); ++row)
        if (keyOf(m_list->item(row)) == key)
            m_list->setCurrentItem(m_list->item(row));
}

void ConfigureMails::fillMails(long selectionId)
{
    refill(selectionId);
}

void ConfigureMails::populateRows(long selectionId)
{
    // The list is rebuilt from m_lists each time. The first row whose id equals selectionId
    // becomes current; if none matches, no current item is set.
    m_list->clear();
    QListWidgetItem *current = nullptr;
    for (const RMailList *list : m_lists.all()) {
        auto *item = new QListWidgetItem(QString::fromUtf8(list->getName()), m_list);
        item->setData(Qt::UserRole, qlonglong(list->getId()));
        if (list->getId() == selectionId && !current)
            current = item;
    }
    if (current)
        m_list->setCurrentItem(current);
}

void ConfigureMails::loadContent(QListWidgetItem *item)
{
    // Clearing and refilling the editor would otherwise emit textChanged and report an edit the
    // user never made.
    disconnect(m_content, &QPlainTextEdit::textChanged, this, &ConfigureMails::itemEdited);
    m_name->clear();
    m_content->clear();
    // A null item, or an id no longer in m_lists, leaves both fields empty.
    if (const RMailList *list = item ? m_lists.byId(keyOf(item)) : nullptr) {
        m_name->setText(QString::fromUtf8(list->getName()));
        m_content->setPlainText(QString::fromUtf8(list->getContent()));
    }
    connect(m_content, &QPlainTextEdit::textChanged, this, &ConfigureMails::itemEdited);
}

void ConfigureMails::showSelection()
{
    // value(0) gives null when nothing is selected, which disables the fields and empties them.
    QListWidgetItem *first = m_list->selectedItems().value(0);
    m_name->setEnabled(first);
    m_content->setEnabled(first);
    loadContent(first);
}

bool ConfigureMails::fieldsAccepted()
{
    // The message box appears only when the content fails contentIsValid(); answering Yes accepts
    // the fields anyway, and No rejects them.
    return contentIsValid(m_content->toPlainText())
           || QSkinnedMessageBox::critical(this, RovaneTexts::title(),
                                           tr("The content has a syntax error and/or invalid characters., you should "
                                              "double check it. Do you want to continue? "),
                                           QMessageBox::Yes | QMessageBox::No)
                  == QMessageBox::Yes;
}

void ConfigureMails::storeFields(long key)
{
    if (RMailList *list = m_lists.byId(key)) {
        list->setName(m_name->text().toUtf8());
        list->setContent(m_content->toPlainText().toUtf8());
    }
}

void ConfigureMails::addRecord()
{
    // A new list gets a fresh "untitled" name and the next id, with empty content.
    auto *list = new RMailList;
    list->setName(m_lists.freshName(tr("untitled"), QStringLiteral("untitled%1")).toUtf8());
    list->setId(m_lists.takeNextId());
    m_lists.append(list);
}

bool ConfigureMails::duplicateRecord(long key)
{
    // Returns false for an unknown key. The copy takes the source's content but a fresh name and
    // its own id.
    const RMailList *source = m_lists.byId(key);
    if (!source)
        return false;
    auto *list = new RMailList;
    list->setName(m_lists.freshName(tr("untitled"), QStringLiteral("untitled%1")).toUtf8());
    list->setContent(source->getContent());
    list->setId(m_lists.takeNextId());
    m_lists.append(list);
    return true;
}

void ConfigureMails::removeRecord(long key)
{
    m_lists.remove(key);
}

void ConfigureMails::duplicateMail()
{
    duplicateSelected();
}

void ConfigureMails::removeMail()
{
    removeSelected();
}
