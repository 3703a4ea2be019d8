#include "ConfigurePaths.h"

#include <widgets/QSkinnedMessageBox.h>
#include <widgets/RovaneTexts.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

using RClientLib::RRepository;

namespace {

bool matchesWhole(const QString &pattern, const QString &text)
{
    const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern),
                                        QRegularExpression::CaseInsensitiveOption);
    return expression.match(text).hasMatch();
}

QString scopeText(int scope)
{
    return scope == 1 ? ConfigurePaths::tr("User") : scope == 2 ? ConfigurePaths::tr("Client") : ConfigurePaths::tr("Global");
}

} // namespace

ConfigurePaths::ConfigurePaths(QWidget *parent) : QSkinnedDialog(parent, Qt::WindowFlags(), true)
{
    innerDialog->setObjectName(QStringLiteral("ConfigurePathsClass"));
    innerDialog->setWindowTitle(tr("Repositories"));
    setWindowTitle(innerDialog->windowTitle());
    resize(608, 353);
    setWindowModality(Qt::ApplicationModal);

    auto *grid = new QGridLayout(innerDialog);
    m_tree = new QTreeWidget;
    m_tree->setObjectName(QStringLiteral("pathsWidget"));
    m_tree->setMinimumWidth(500);
    m_tree->setRootIsDecorated(false);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setColumnCount(6);
    m_tree->setHeaderLabels({tr("Path name"), tr("Type"), tr("Server side"), tr("Windows side"), tr("Linux side"),
                             tr("Mac side")});
    auto *top = new QHBoxLayout;
    top->addWidget(m_tree, 1);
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
    m_duplicate = makeButton(QStringLiteral("duplicatePath"), tr("Duplicate"));
    m_remove = makeButton(QStringLiteral("removePath"), tr("Remove"));
    buttons->addStretch(1);
    top->addLayout(buttons);
    grid->addLayout(top, 0, 0, 1, 4);

    const auto makeField = [](const QString &name) {
        auto *edit = new QLineEdit;
        edit->setObjectName(name);
        return edit;
    };
    grid->addWidget(new QLabel(tr("Repository name:")), 1, 0);
    m_name = makeField(QStringLiteral("pathName"));
    grid->addWidget(m_name, 1, 1);
    grid->addWidget(new QLabel(tr("Path scope:")), 1, 2);
    m_scope = new QComboBox;
    m_scope->setObjectName(QStringLiteral("pathScope"));
    m_scope->addItems({tr("Global"), tr("User"), tr("Client")});
    m_scope->setMinimumContentsLength(15);
    grid->addWidget(m_scope, 1, 3);
    m_server = makeField(QStringLiteral("serverPath"));
    m_windows = makeField(QStringLiteral("winPath"));
    m_linux = makeField(QStringLiteral("linuxPath"));
    m_mac = makeField(QStringLiteral("macPath"));
    const QStringList captions = {tr("Server path:"), tr("Windows path:"), tr("Linux path:"), tr("Mac path:")};
    const QList<QLineEdit *> paths = {m_server, m_windows, m_linux, m_mac};
    for (int i = 0; i < paths.size(); ++i) {
        grid->addWidget(new QLabel(captions.at(i)), 2 + i, 0);
        grid->addWidget(paths.at(i), 2 + i, 1, 1, 3);
    }
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    grid->addWidget(m_buttons, 6, 0, 1, 4);

    QWidget *order[] = {m_tree, m_apply, m_add, m_duplicate, m_remove, m_name, m_scope,
                        m_server, m_windows, m_linux, m_mac, m_buttons};
    for (size_t i = 1; i < sizeof(order) / sizeof(order[0]); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    for (QLineEdit *edit : {m_name, m_server, m_windows, m_linux, m_mac})
        connect(edit, &QLineEdit::textEdited, this, &ConfigurePaths::itemEdited);
    connect(m_scope, QOverload<int>::of(&QComboBox::activated), this, &ConfigurePaths::itemEdited);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &ConfigurePaths::loadSelection);
    connect(m_apply, &QPushButton::clicked, this, &ConfigurePaths::applyChanges);
    connect(m_add, &QPushButton::clicked, this, &ConfigurePaths::addNew);
    connect(m_duplicate, &QPushButton::clicked, this, &ConfigurePaths::duplicatePath);
    connect(m_remove, &QPushButton::clicked, this, &ConfigurePaths::removePath);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &ConfigurePaths::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    loadSelection();
    m_nextRepositoryId = 1;
    setResizable(true);
    setDefaultSizeButtonVisible(true);
    setDialogName(QStringLiteral("pathsConfiguration"));
    applySkin();
}

ConfigurePaths::~ConfigurePaths()
{
    qDeleteAll(m_repositories);
}

QLineEdit *ConfigurePaths::field(const QString &objectName) const
{
    return innerDialog->findChild<QLineEdit *>(objectName);
}

bool ConfigurePaths::isNetworkPath(const QString &path)
{
    return matchesWhole(QStringLiteral("(\\\\\\\\[a-zA-Z0-9\\-_\\.]+(\\\\[a-zA-Z0-9_\\-]+)+)"), path);
}

bool ConfigurePaths::isDrivePath(const QString &path)
{
    return matchesWhole(QStringLiteral("([a-zA-Z]:([a-zA-Z0-9_\\-\\\\]+)?)"), path);
}

bool ConfigurePaths::isUnixPath(const QString &path)
{
    return matchesWhole(QStringLiteral("((/[a-zA-Z0-9_.\\-]+)+)"), path);
}

void ConfigurePaths::setRepositories(const QList<RRepository *> &repositories)
{
    qDeleteAll(m_repositories);
    m_repositories.clear();
    for (const RRepository *repository : repositories) {
        m_repositories.append(new RRepository(*repository));
        if (repository->getId() >= m_nextRepositoryId)
            m_nextRepositoryId = repository->getId() + 1;
    }
    fillPaths();
}

void ConfigurePaths::getRepositories(QList<RRepository *> &repositories) const
{
    qDeleteAll(repositories);
    repositories.clear();
    for (const RRepository *repository : m_repositories)
        repositories.append(new RRepository(*repository));
}

long ConfigurePaths::keyOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, Qt::UserRole).toLongLong() : -1;
}

RRepository *ConfigurePaths::repositoryById(long id) const
{
    for (RRepository *repository : m_repositories)
        if (repository->getId() == id)
            return repository;
    return nullptr;
}

void ConfigurePaths::itemEdited()
{
    m_modified = true;
    m_apply->setEnabled(true);
}

void ConfigurePaths::fillPaths(long selectionId)
{
    const QSignalBlocker block(m_tree);
    m_tree->clear();
    QTreeWidgetItem *current = nullptr;
    for (const RRepository *repository : qAsConst(m_repositories)) {
        auto *item = new QTreeWidgetItem(
            m_tree, {QString::fromUtf8(repository->getName()), scopeText(repository->getScope()),
                     QString::fromUtf8(repository->getLocalSide()), QString::fromUtf8(repository->getWindowsSide()),
                     QString::fromUtf8(repository->getLinuxSide()), QString::fromUtf8(repository->getMacSide())});
        item->setData(0, Qt::UserRole, qlonglong(repository->getId()));
        if (repository->getId() == selectionId && !current)
            current = item;
    }
    m_loadedKey = Stale;
    if (current)
        m_tree->setCurrentItem(current);
    m_modified = false;
    loadSelection();
}

void ConfigurePaths::loadContent(QTreeWidgetItem *item)
{
    for (QLineEdit *edit : {m_name, m_server, m_windows, m_linux, m_mac})
        edit->clear();
    m_scope->setCurrentIndex(0);
    if (const RRepository *repository = item ? repositoryById(keyOf(item)) : nullptr) {
        m_name->setText(QString::fromUtf8(repository->getName()));
        m_scope->setCurrentIndex(repository->getScope() >= 0 && repository->getScope() <= 2 ? repository->getScope() : 0);
        m_server->setText(QString::fromUtf8(repository->getLocalSide()));
        m_windows->setText(QString::fromUtf8(repository->getWindowsSide()));
        m_linux->setText(QString::fromUtf8(repository->getLinuxSide()));
        m_mac->setText(QString::fromUtf8(repository->getMacSide()));
    }
}

void ConfigurePaths::loadSelection()
{
    const QList<QTreeWidgetItem *> selected = m_tree->selectedItems();
    if ((selected.isEmpty() ? -1 : keyOf(selected.first())) == m_loadedKey)
        return;
    if (!confirmPendingChanges(false)) {
        const QSignalBlocker block(m_tree);
        for (int row = 0; row < m_tree->topLevelItemCount(); ++row)
            if (keyOf(m_tree->topLevelItem(row)) == m_loadedKey)
                m_tree->setCurrentItem(m_tree->topLevelItem(row));
        return;
    }
    const QList<QTreeWidgetItem *> now = m_tree->selectedItems();
    QTreeWidgetItem *first = now.isEmpty() ? nullptr : now.first();
    m_add->setEnabled(true);
    m_apply->setEnabled(false);
    m_remove->setEnabled(!now.isEmpty());
    m_duplicate->setEnabled(now.size() == 1);
    for (QWidget *field : std::initializer_list<QWidget *>{m_name, m_scope, m_server, m_windows, m_linux, m_mac})
        field->setEnabled(first);
    m_loadedKey = keyOf(first);
    loadContent(first);
    m_modified = false;
}

bool ConfigurePaths::confirmPendingChanges(bool closing)
{
    if (!m_modified)
        return true;
    const QList<QTreeWidgetItem *> selected = m_tree->selectedItems();
    const long remembered = selected.isEmpty() ? -1 : keyOf(selected.first());
    if (QSkinnedMessageBox::question(this, RovaneTexts::title(),
                                     tr("You modified the selected item.Do you want to apply the changes ?"),
                                     QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes) {
        if (!validateAndStore(m_loadedKey))
            return false;
        if (!closing)
            fillPaths(remembered);
        return true;
    }
    m_modified = false;
    if (!closing && remembered >= 0)
        fillPaths(remembered);
    return true;
}

bool ConfigurePaths::validateAndStore(long key)
{
    if (key < 0)
        return true;
    const QString server = m_server->text();
    const QString windows = m_windows->text();
    const bool valid = (isNetworkPath(windows) || isDrivePath(windows))
                       && (isNetworkPath(server) || isDrivePath(server) || isUnixPath(server))
                       && isUnixPath(m_linux->text()) && isUnixPath(m_mac->text());
    if (!valid
        && QSkinnedMessageBox::critical(
               this, RovaneTexts::title(),
               tr("Some of your paths have a syntax error or do not conform to the general guidelines (like spaces "
                  "inside the path itself).\nDouble check them and be sure they reflect the form of DRIVE:\\... or "
                  "\\\\Host\\Sharename... for Windows paths\nor a full Unix complaint path for Mac and Linux! Do you "
                  "want to bypass the check and accept your current paths ?"),
               QMessageBox::Yes | QMessageBox::No)
               != QMessageBox::Yes)
        return false;
    m_modified = false;
    if (RRepository *repository = repositoryById(key)) {
        repository->setName(m_name->text().toUtf8());
        repository->setScope(m_scope->currentIndex());
        repository->setLocalSide(server.toUtf8());
        repository->setWindowsSide(windows.toUtf8());
        repository->setLinuxSide(m_linux->text().toUtf8());
        repository->setMacSide(m_mac->text().toUtf8());
    }
    return true;
}

void ConfigurePaths::applyChanges()
{
    QTreeWidgetItem *current = m_tree->currentItem();
    if (current && validateAndStore(keyOf(current)))
        fillPaths(keyOf(current));
}

QString ConfigurePaths::freshName() const
{
    const auto taken = [this](const QString &name) {
        for (const RRepository *repository : m_repositories)
            if (QString::fromUtf8(repository->getName()) == name)
                return true;
        return false;
    };
    QString name = tr("Untitled");
    for (int n = 2; taken(name); ++n)
        name = QStringLiteral("Untitled%1").arg(n);
    return name;
}

void ConfigurePaths::addNew()
{
    if (!confirmPendingChanges(false))
        return;
    auto *repository = new RRepository;
    repository->setName(freshName().toUtf8());
    repository->setScope(0);
    repository->setId(m_nextRepositoryId++);
    m_repositories.append(repository);
    fillPaths();
}

void ConfigurePaths::duplicatePath()
{
    if (!confirmPendingChanges(false))
        return;
    const QList<QTreeWidgetItem *> selected = m_tree->selectedItems();
    const RRepository *source = selected.isEmpty() ? nullptr : repositoryById(keyOf(selected.first()));
    if (!source)
        return;
    auto *repository = new RRepository(*source);
    repository->setName(freshName().toUtf8());
    repository->setId(m_nextRepositoryId++);
    m_repositories.append(repository);
    fillPaths();
    m_modified = false;
}

void ConfigurePaths::removePath()
{
    // Only a plain Yes removes: closing the box is no consent.
    if (QSkinnedMessageBox::question(this, RovaneTexts::title(), tr("Are you sure you want to remove the selected item(s) ?"),
                                     QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    if (!confirmPendingChanges(false))
        return;
    QList<long> keys;
    for (const QTreeWidgetItem *item : m_tree->selectedItems())
        keys << keyOf(item);
    for (long key : keys)
        if (RRepository *repository = repositoryById(key)) {
            m_repositories.removeOne(repository);
            delete repository;
        }
    fillPaths();
    m_modified = false;
}

void ConfigurePaths::accept()
{
    if (confirmPendingChanges(true))
        QSkinnedDialog::accept();
}
