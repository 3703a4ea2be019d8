/*
 * Lets the user edit the dispatcher's path repositories as a table of rows, each with a name, a
 * scope and four platform paths. The base RecordListDialog drives the editing: it calls
 * populateRows to rebuild the tree, showSelection to fill the fields, fieldsAccepted and
 * storeFields to write edits back, and addRecord, duplicateRecord and removeRecord for the list
 * buttons. Rows and records are linked only by the repository id stored under Qt::UserRole in
 * column 0, which keyOf reads back. setRepositories copies records in and getRepositories copies
 * them out, so the caller's objects are never edited in place.
 */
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
    // anchoredPattern makes the pattern cover the whole text, so a valid path followed by stray
    // characters fails; an empty text fails every pattern used here.
    const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern),
                                        QRegularExpression::CaseInsensitiveOption);
    return expression.match(text).hasMatch();
}

QString scopeText(int scope)
{
    // Any value other than 1 or 2 is shown as Global, which matches the combo order Global, User,
    // Client, where the index equals the scope value.
    return scope == 1 ? ConfigurePaths::tr("User") : scope == 2 ? ConfigurePaths::tr("Client") : ConfigurePaths::tr("Global");
}

} // namespace

ConfigurePaths::ConfigurePaths(QWidget *parent, EditorSendGate gate) : RecordListDialog(parent, std::move(gate))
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
    QVBoxLayout *buttons = createEditButtons(m_tree, QStringLiteral("duplicatePath"), QStringLiteral("removePath"));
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

    // Tab order runs from the tree through the edit buttons, down the fields in grid order and
    // ends on OK/Cancel; each pair links one widget to the next.
    const QList<QWidget *> order = QList<QWidget *>{m_tree} + editButtons()
                                   + QList<QWidget *>{m_name, m_scope, m_server, m_windows, m_linux, m_mac, m_buttons};
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));

    for (QLineEdit *edit : {m_name, m_server, m_windows, m_linux, m_mac})
        connect(edit, &QLineEdit::textEdited, this, &ConfigurePaths::itemEdited);
    // activated fires only on a user's choice, like textEdited on the line edits, so filling the
    // fields from a record in loadContent does not count as an edit.
    connect(m_scope, QOverload<int>::of(&QComboBox::activated), this, &ConfigurePaths::itemEdited);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &ConfigurePaths::loadSelection);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &ConfigurePaths::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    loadSelection();
    // Ids handed out by addRecord and duplicateRecord start at 1 until setNextRepositoryId or
    // setRepositories moves the counter.
    m_repositories.setNextId(1);
    setResizable(true);
    setDefaultSizeButtonVisible(true);
    setDialogName(QStringLiteral("pathsConfiguration"));
    // The OK button goes through the send gate, which decides whether the dialog may close.
    guardSending(m_buttons->button(QDialogButtonBox::Ok));
    applySkin();
}

QLineEdit *ConfigurePaths::field(const QString &objectName) const
{
    return innerDialog->findChild<QLineEdit *>(objectName);
}

bool ConfigurePaths::isNetworkPath(const QString &path)
{
    // Two backslashes, a host of letters, digits, '-', '_' or '.', then one or more
    // backslash-separated segments. For example \\farm\renders passes, \\farm alone fails because
    // at least one share segment is needed.
    return matchesWhole(QStringLiteral("(\\\\\\\\[a-zA-Z0-9\\-_\\.]+(\\\\[a-zA-Z0-9_\\-]+)+)"), path);
}

bool ConfigurePaths::isDrivePath(const QString &path)
{
    // A drive letter and colon, optionally followed by letters, digits, '_', '-' and backslashes.
    // For example C:\renders\shot_01 passes, while C:\my shots fails on the space and C:\a.b fails
    // because '.' is not allowed.
    return matchesWhole(QStringLiteral("([a-zA-Z]:([a-zA-Z0-9_\\-\\\\]+)?)"), path);
}

bool ConfigurePaths::isUnixPath(const QString &path)
{
    // One or more '/'-led segments of letters, digits, '_', '.' or '-'; a lone "/" fails because
    // each segment needs a character.
    return matchesWhole(QStringLiteral("((/[a-zA-Z0-9_.\\-]+)+)"), path);
}

void ConfigurePaths::setRepositories(const QList<RRepository *> &repositories)
{
    m_repositories.assign(repositories);
    fillPaths();
}

void ConfigurePaths::getRepositories(QList<RRepository *> &repositories) const
{
    m_repositories.copyTo(repositories);
}

long ConfigurePaths::keyOf(const QTreeWidgetItem *item)
{
    // A null item yields -1, which is the same key fillPaths uses to mean "select nothing".
    return item ? item->data(0, Qt::UserRole).toLongLong() : -1;
}

QList<long> ConfigurePaths::selectedKeys() const
{
    QList<long> keys;
    for (const QTreeWidgetItem *item : m_tree->selectedItems())
        keys << keyOf(item);
    return keys;
}

std::optional<long> ConfigurePaths::currentKey() const
{
    if (const QTreeWidgetItem *current = m_tree->currentItem())
        return keyOf(current);
    return std::nullopt;
}

void ConfigurePaths::setCurrentKey(long key)
{
    // The loop does not stop at the first match, so if two rows carry the same id the last one
    // becomes current.
    for (int row = 0; row < m_tree->topLevelItemCount(); ++row)
        if (keyOf(m_tree->topLevelItem(row)) == key)
            m_tree->setCurrentItem(m_tree->topLevelItem(row));
}

void ConfigurePaths::fillPaths(long selectionId)
{
    refill(selectionId);
}

void ConfigurePaths::populateRows(long selectionId)
{
    // The tree is rebuilt from the record copies each time, so the rows always reflect
    // m_repositories rather than earlier edits to the widgets.
    m_tree->clear();
    QTreeWidgetItem *current = nullptr;
    for (const RRepository *repository : m_repositories.all()) {
        auto *item = new QTreeWidgetItem(
            m_tree, {QString::fromUtf8(repository->getName()), scopeText(repository->getScope()),
                     QString::fromUtf8(repository->getLocalSide()), QString::fromUtf8(repository->getWindowsSide()),
                     QString::fromUtf8(repository->getLinuxSide()), QString::fromUtf8(repository->getMacSide())});
        item->setData(0, Qt::UserRole, qlonglong(repository->getId()));
        // Only the first row with the wanted id is made current; with the default -1 normally no
        // row matches and the tree is left with no current item.
        if (repository->getId() == selectionId && !current)
            current = item;
    }
    if (current)
        m_tree->setCurrentItem(current);
}

void ConfigurePaths::loadContent(QTreeWidgetItem *item)
{
    // The fields are cleared before anything is loaded, so a null item or a key with no record
    // leaves them blank with scope Global.
    for (QLineEdit *edit : {m_name, m_server, m_windows, m_linux, m_mac})
        edit->clear();
    m_scope->setCurrentIndex(0);
    if (const RRepository *repository = item ? m_repositories.byId(keyOf(item)) : nullptr) {
        m_name->setText(QString::fromUtf8(repository->getName()));
        // A scope outside 0..2 is shown as Global; storing the fields afterwards would write 0
        // back into that record.
        m_scope->setCurrentIndex(repository->getScope() >= 0 && repository->getScope() <= 2 ? repository->getScope() : 0);
        m_server->setText(QString::fromUtf8(repository->getLocalSide()));
        m_windows->setText(QString::fromUtf8(repository->getWindowsSide()));
        m_linux->setText(QString::fromUtf8(repository->getLinuxSide()));
        m_mac->setText(QString::fromUtf8(repository->getMacSide()));
    }
}

void ConfigurePaths::showSelection()
{
    // With several rows selected, only the first selected row is shown and edited; with none, the
    // pointer is null and every field is disabled and blank.
    QTreeWidgetItem *first = m_tree->selectedItems().value(0);
    for (QWidget *field : std::initializer_list<QWidget *>{m_name, m_scope, m_server, m_windows, m_linux, m_mac})
        field->setEnabled(first);
    loadContent(first);
}

bool ConfigurePaths::fieldsAccepted()
{
    const QString server = m_server->text();
    const QString windows = m_windows->text();
    // The Windows path must be a network or drive path, the server path may be any of the three
    // forms, and the Linux and Mac paths must be Unix paths. An empty field therefore fails the
    // check.
    const bool valid = (isNetworkPath(windows) || isDrivePath(windows))
                       && (isNetworkPath(server) || isDrivePath(server) || isUnixPath(server))
                       && isUnixPath(m_linux->text()) && isUnixPath(m_mac->text());
    // Failing the syntax check does not block saving: the user may answer Yes to keep the paths as
    // typed, and only No rejects them.
    return valid
           || QSkinnedMessageBox::critical(
                  this, RovaneTexts::title(),
                  tr("Some of your paths have a syntax error or do not conform to the general guidelines (like spaces "
                     "inside the path itself).\nDouble check them and be sure they reflect the form of DRIVE:\\... or "
                     "\\\\Host\\Sharename... for Windows paths\nor a full Unix complaint path for Mac and Linux! Do you "
                     "want to bypass the check and accept your current paths ?"),
                  QMessageBox::Yes | QMessageBox::No)
                  == QMessageBox::Yes;
}

void ConfigurePaths::storeFields(long key)
{
    // A key with no matching record is ignored, so nothing is written.
    if (RRepository *repository = m_repositories.byId(key)) {
        repository->setName(m_name->text().toUtf8());
        // The combo index is stored directly as the scope, relying on the Global, User, Client
        // order matching scope values 0, 1 and 2.
        repository->setScope(m_scope->currentIndex());
        repository->setLocalSide(m_server->text().toUtf8());
        repository->setWindowsSide(m_windows->text().toUtf8());
        repository->setLinuxSide(m_linux->text().toUtf8());
        repository->setMacSide(m_mac->text().toUtf8());
    }
}

void ConfigurePaths::addRecord()
{
    auto *repository = new RRepository;
    // freshName receives the translated word and a numbered pattern, so each new record gets a
    // distinct "Untitled" name among the copies.
    repository->setName(m_repositories.freshName(tr("Untitled"), QStringLiteral("Untitled%1")).toUtf8());
    repository->setScope(0);
    repository->setId(m_repositories.takeNextId());
    m_repositories.append(repository);
}

bool ConfigurePaths::duplicateRecord(long key)
{
    const RRepository *source = m_repositories.byId(key);
    if (!source)
        return false;
    // The copy keeps the source's scope and paths; only the name and id are replaced so the two
    // records stay distinguishable.
    auto *repository = new RRepository(*source);
    repository->setName(m_repositories.freshName(tr("Untitled"), QStringLiteral("Untitled%1")).toUtf8());
    repository->setId(m_repositories.takeNextId());
    m_repositories.append(repository);
    return true;
}

void ConfigurePaths::removeRecord(long key)
{
    m_repositories.remove(key);
}

void ConfigurePaths::duplicatePath()
{
    duplicateSelected();
}

void ConfigurePaths::removePath()
{
    removeSelected();
}
