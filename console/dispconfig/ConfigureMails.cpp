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

ConfigureMails::ConfigureMails(QWidget *parent) : QSkinnedDialog(parent, Qt::WindowFlags(), true)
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
    auto *buttons = new QVBoxLayout;
    const auto makeButton = [buttons](const QString &name, const QString &text) {
        auto *button = new QPushButton(text);
        button->setObjectName(name);
        button->setAutoDefault(false);
        buttons->addWidget(button);
        return button;
    };
    m_apply = makeButton(QStringLiteral("applyChanges"), tr("Apply changes"));
    m_add = makeButton(QStringLiteral("addNew"), tr("Add new"));
    m_duplicate = makeButton(QStringLiteral("duplicateMail"), tr("Duplicate"));
    m_remove = makeButton(QStringLiteral("removeMail"), tr("Remove"));
    buttons->addStretch(1);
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
    QWidget::setTabOrder(m_list, m_apply);
    QWidget::setTabOrder(m_apply, m_add);
    QWidget::setTabOrder(m_add, m_duplicate);
    QWidget::setTabOrder(m_duplicate, m_remove);
    QWidget::setTabOrder(m_remove, m_name);
    QWidget::setTabOrder(m_name, m_content);
    QWidget::setTabOrder(m_content, m_buttons);

    connect(m_name, &QLineEdit::textEdited, this, &ConfigureMails::itemEdited);
    connect(m_content, &QPlainTextEdit::textChanged, this, &ConfigureMails::itemEdited);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &ConfigureMails::loadSelection);
    connect(m_apply, &QPushButton::clicked, this, &ConfigureMails::applyChanges);
    connect(m_add, &QPushButton::clicked, this, &ConfigureMails::addNew);
    connect(m_duplicate, &QPushButton::clicked, this, &ConfigureMails::duplicateMail);
    connect(m_remove, &QPushButton::clicked, this, &ConfigureMails::removeMail);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &ConfigureMails::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    loadSelection();
    m_nextMailListId = 1;
    setResizable(true);
    setDefaultSizeButtonVisible(true);
    setDialogName(QStringLiteral("configureMails"));
    applySkin();
}

ConfigureMails::~ConfigureMails()
{
    qDeleteAll(m_lists);
}

void ConfigureMails::setMailLists(const QList<RMailList *> &lists)
{
    qDeleteAll(m_lists);
    m_lists.clear();
    for (const RMailList *list : lists) {
        m_lists.append(new RMailList(*list));
        if (list->getId() >= m_nextMailListId)
            m_nextMailListId = list->getId() + 1;
    }
    fillMails();
}

void ConfigureMails::getMailLists(QList<RMailList *> &lists) const
{
    qDeleteAll(lists);
    lists.clear();
    for (const RMailList *list : m_lists)
        lists.append(new RMailList(*list));
}

bool ConfigureMails::contentIsValid(const QString &content)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral(
            "(([a-zA-Z0-9\\-_,.]+@[a-zA-Z0-9\\-_,.]+.[a-zA-Z0-9\\-_,.]+)(;[a-zA-Z0-9\\-_,.]+@[a-zA-Z0-9\\-_,.]+.[a-zA-Z0-9\\-_,.]+)+)")),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(content).hasMatch();
}

long ConfigureMails::keyOf(const QListWidgetItem *item)
{
    return item ? item->data(Qt::UserRole).toLongLong() : -1;
}

RMailList *ConfigureMails::mailListById(long id) const
{
    for (RMailList *list : m_lists)
        if (list->getId() == id)
            return list;
    return nullptr;
}

void ConfigureMails::itemEdited()
{
    m_modified = true;
    m_apply->setEnabled(true);
}

void ConfigureMails::fillMails(long selectionId)
{
    const QSignalBlocker block(m_list);
    m_list->clear();
    QListWidgetItem *current = nullptr;
    for (const RMailList *list : qAsConst(m_lists)) {
        auto *item = new QListWidgetItem(QString::fromUtf8(list->getName()), m_list);
        item->setData(Qt::UserRole, qlonglong(list->getId()));
        if (list->getId() == selectionId && !current)
            current = item;
    }
    m_loadedKey = Stale;
    if (current)
        m_list->setCurrentItem(current);
    m_modified = false;
    // The selection changed under the blocker: bring the fields in step.
    loadSelection();
}

void ConfigureMails::loadContent(QListWidgetItem *item)
{
    disconnect(m_content, &QPlainTextEdit::textChanged, this, &ConfigureMails::itemEdited);
    m_name->clear();
    m_content->clear();
    if (const RMailList *list = item ? mailListById(keyOf(item)) : nullptr) {
        m_name->setText(QString::fromUtf8(list->getName()));
        m_content->setPlainText(QString::fromUtf8(list->getContent()));
    }
    connect(m_content, &QPlainTextEdit::textChanged, this, &ConfigureMails::itemEdited);
}

void ConfigureMails::loadSelection()
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    if ((selected.isEmpty() ? -1 : keyOf(selected.first())) == m_loadedKey)
        return;
    if (!confirmPendingChanges(false)) {
        const QSignalBlocker block(m_list);
        for (int row = 0; row < m_list->count(); ++row)
            if (keyOf(m_list->item(row)) == m_loadedKey)
                m_list->setCurrentItem(m_list->item(row));
        return;
    }
    // Refilling may have replaced the rows.
    const QList<QListWidgetItem *> now = m_list->selectedItems();
    QListWidgetItem *first = now.isEmpty() ? nullptr : now.first();
    m_add->setEnabled(true);
    m_apply->setEnabled(false);
    m_remove->setEnabled(!now.isEmpty());
    m_duplicate->setEnabled(now.size() == 1);
    m_name->setEnabled(first);
    m_content->setEnabled(first);
    m_loadedKey = keyOf(first);
    loadContent(first);
    m_modified = false;
}

bool ConfigureMails::confirmPendingChanges(bool closing)
{
    if (!m_modified)
        return true;
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    const long remembered = selected.isEmpty() ? -1 : keyOf(selected.first());
    if (QSkinnedMessageBox::question(this, RovaneTexts::title(),
                                     tr("You modified the selected item.Do you want to apply the changes ?"),
                                     QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes) {
        if (!validateAndStore(m_loadedKey))
            return false;
        if (!closing)
            fillMails(remembered);
        return true;
    }
    m_modified = false;
    if (!closing && remembered >= 0)
        fillMails(remembered);
    return true;
}

bool ConfigureMails::validateAndStore(long key)
{
    if (key < 0)
        return true;
    const QString content = m_content->toPlainText();
    if (!contentIsValid(content)
        && QSkinnedMessageBox::critical(this, RovaneTexts::title(),
                                        tr("The content has a syntax error and/or invalid characters., you should "
                                           "double check it. Do you want to continue? "),
                                        QMessageBox::Yes | QMessageBox::No)
               != QMessageBox::Yes)
        return false;
    m_modified = false;
    if (RMailList *list = mailListById(key)) {
        list->setName(m_name->text().toUtf8());
        list->setContent(content.toUtf8());
    }
    return true;
}

void ConfigureMails::applyChanges()
{
    QListWidgetItem *current = m_list->currentItem();
    if (current && validateAndStore(keyOf(current)))
        fillMails(keyOf(current));
}

QString ConfigureMails::freshName() const
{
    const auto taken = [this](const QString &name) {
        for (const RMailList *list : m_lists)
            if (QString::fromUtf8(list->getName()) == name)
                return true;
        return false;
    };
    QString name = tr("untitled");
    for (int n = 2; taken(name); ++n)
        name = QStringLiteral("untitled%1").arg(n);
    return name;
}

void ConfigureMails::addNew()
{
    if (!confirmPendingChanges(false))
        return;
    auto *list = new RMailList;
    list->setName(freshName().toUtf8());
    list->setId(m_nextMailListId++);
    m_lists.append(list);
    fillMails();
}

void ConfigureMails::duplicateMail()
{
    if (!confirmPendingChanges(false))
        return;
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    const RMailList *source = selected.isEmpty() ? nullptr : mailListById(keyOf(selected.first()));
    if (!source)
        return;
    auto *list = new RMailList;
    list->setName(freshName().toUtf8());
    list->setContent(source->getContent());
    list->setId(m_nextMailListId++);
    m_lists.append(list);
    fillMails();
    m_modified = false;
}

void ConfigureMails::removeMail()
{
    if (QSkinnedMessageBox::question(this, RovaneTexts::title(), tr("Are you sure you want to remove the selected item(s) ?"),
                                     QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    if (!confirmPendingChanges(false))
        return;
    QList<long> keys;
    for (const QListWidgetItem *item : m_list->selectedItems())
        keys << keyOf(item);
    for (long key : keys)
        if (RMailList *list = mailListById(key)) {
            m_lists.removeOne(list);
            delete list;
        }
    fillMails();
    m_modified = false;
}

void ConfigureMails::accept()
{
    if (confirmPendingChanges(true))
        QSkinnedDialog::accept();
}
