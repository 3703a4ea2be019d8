/*
 * Edits a private copy of the farm's pools in a modal dialog. The left tree shows pools and their
 * members through a sorting proxy, and the right list shows node instances that none of the
 * selected pools hold. Each pool selection change computes a state code: 0 means only pools are
 * selected, 1 only members, 2 none or mixed. refreshHosts and updateButtons both read that code,
 * so the two panes and the buttons stay in step. Pool edits, member moves and snapshot import all
 * write straight into m_model. Results leave only through getPools, applyToModel or editedModel,
 * and OK closes the dialog only when the send gate allows it.
 */
#include "ConfigurePools.h"

#include "poolFeaturesDlg.h"
#include "poolSnapshot.h"
#include "poolsEditingModel.h"
#include "poolsModel.h"

#include <widgets/QSkinnedInputDialog.h>
#include <widgets/QSkinnedMessageBox.h>
#include <widgets/RovaneTexts.h>

#include <rframework/OwnerOnlyFile.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QTreeView>
#include <QTreeWidget>

#include <cmath>

using RClientLib::RNode;
using RClientLib::RPool;
using RClientLib::RPoolItem;

namespace {

// Settings key holding the folder last picked in snapshotFile. Import and export share it, so each
// starts where the other left off.
const QString kSnapshotFolderKey = QStringLiteral("fileSelectorsCaches/Pools/Export");

// Auto-default and default are both off, so pressing Enter in a view or field never fires a pool
// action in place of the dialog's button box.
QPushButton *poolsButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// Treats the first space-separated token as a byte count and shows it in GiB, rounded up to one
// decimal. For example, 1610612736 gives 1.5 GB, and 1073741825 (one byte over 1 GiB) gives 11
// tenths, so 1.1 GB. An unparsable token gives 0 GB. The 'g' format drops trailing zeros, so a
// value of exactly 3 GiB shows as "3 GB".
QString memoryText(const QByteArray &ramUsage)
{
    bool ok = false;
    const qlonglong bytes = QString::fromUtf8(ramUsage).split(QLatin1Char(' ')).value(0).toLongLong(&ok);
    const double tenths = std::ceil(double(ok ? bytes : 0) / 1024.0 / 1024.0 / 1024.0 * 10.0) / 10.0;
    return QStringLiteral("%1 GB").arg(QString::number(tenths, 'g'));
}

// Restores the cursor on every way out.
struct WaitCursor
{
    // Override cursors stack in Qt, so each set made here is undone by exactly one restore in the
    // destructor.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

ConfigurePools::ConfigurePools(const poolsModel *consolePools, std::function<QVector<RNode>()> instances,
                               QWidget *parent, EditorSendGate gate)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true)
    , m_instances(std::move(instances))
    , m_gate(std::move(gate))
{
    // The widgets are built inside innerDialog, the content area of the skinned dialog, rather
    // than on the dialog itself.
    QWidget *form = innerDialog;
    form->setObjectName(QStringLiteral("ConfigurePoolsClass"));
    setWindowModality(Qt::ApplicationModal);
    auto *grid = new QGridLayout(form);
    auto *label = new QLabel(tr("Configured pools:"), form);
    label->setObjectName(QStringLiteral("label"));
    m_poolsView = new QTreeView(form);
    m_poolsView->setObjectName(QStringLiteral("poolsView"));
    auto *label2 = new QLabel(tr("Available nodes:"), form);
    label2->setObjectName(QStringLiteral("label_2"));
    m_hostsView = new QTreeWidget(form);
    m_hostsView->setObjectName(QStringLiteral("hostsView"));
    m_hostsView->setRootIsDecorated(false);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, form);
    box->setObjectName(QStringLiteral("buttonBox"));

    m_moveLeft = poolsButton(QStringLiteral("<<"), QStringLiteral("moveLeft"), form);
    m_moveRight = poolsButton(QStringLiteral(">>"), QStringLiteral("moveRight"), form);
    m_importSnapshot = poolsButton(tr("Import snapshot"), QStringLiteral("importSnapshot"), form);
    m_exportSnapshot = poolsButton(tr("Export snapshot"), QStringLiteral("exportSnapshot"), form);
    m_createPool = poolsButton(tr("Create Pool"), QStringLiteral("createPool"), form);
    m_renamePool = poolsButton(tr("Rename Pool"), QStringLiteral("renamePool"), form);
    m_features = poolsButton(tr("Features"), QStringLiteral("features"), form);
    m_duplicatePool = poolsButton(tr("Duplicate Pool"), QStringLiteral("duplicatePool"), form);
    m_deletePool = poolsButton(tr("Delete Pool"), QStringLiteral("deletePool"), form);

    grid->addWidget(label, 0, 0);
    // Both views span rows 1 to 11. The middle column fills exactly those rows: two move buttons,
    // a spacer, two snapshot buttons, another spacer and five pool buttons. The button box sits
    // below, in row 12.
    grid->addWidget(m_poolsView, 1, 0, 11, 1);
    grid->addWidget(label2, 0, 2);
    grid->addWidget(m_hostsView, 1, 2, 11, 1);
    grid->addWidget(box, 12, 2);
    int row = 1;
    grid->addWidget(m_moveLeft, row++, 1);
    grid->addWidget(m_moveRight, row++, 1);
    grid->addItem(new QSpacerItem(10, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), row++, 1);
    grid->addWidget(m_importSnapshot, row++, 1);
    grid->addWidget(m_exportSnapshot, row++, 1);
    grid->addItem(new QSpacerItem(10, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), row++, 1);
    for (QPushButton *button : {m_createPool, m_renamePool, m_features, m_duplicatePool, m_deletePool})
        grid->addWidget(button, row++, 1);
    QWidget::setTabOrder(m_poolsView, m_moveLeft);
    QWidget::setTabOrder(m_moveLeft, m_moveRight);
    QWidget::setTabOrder(m_moveRight, m_createPool);
    QWidget::setTabOrder(m_createPool, m_renamePool);
    QWidget::setTabOrder(m_renamePool, m_duplicatePool);
    QWidget::setTabOrder(m_duplicatePool, m_deletePool);
    QWidget::setTabOrder(m_deletePool, m_hostsView);
    QWidget::setTabOrder(m_hostsView, box);

    // The gate receives the OK button together with the dialog. accept checks the gate again
    // before it closes anything.
    m_gate.guard(this, {box->button(QDialogButtonBox::Ok)});
    // accepted goes to the overridden accept, not straight to QDialog, so the gate check always
    // runs.
    connect(box, &QDialogButtonBox::accepted, this, &ConfigurePools::accept);
    connect(box, &QDialogButtonBox::rejected, this, &ConfigurePools::reject);

    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(m_poolsView),
                                    static_cast<QAbstractItemView *>(m_hostsView)}) {
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
    }
    m_hostsView->setHeaderLabels({tr("Instance name"), tr("Ip address"), tr("Host name"), tr("Member of"),
                                  tr("Processors"), tr("Memory"), tr("System")});

    // The editing model is a child of the dialog and is destroyed with it. A null consolePools
    // leaves it empty, and the console's own model is never written from here.
    m_model = new poolsModel(this);
    if (consolePools)
        consolePools->copyTo(m_model);
    // The proxy has no parent, which is why the destructor deletes it by hand. It sorts
    // case-insensitively on column 1.
    m_proxy = new poolsEditingModel;
    m_proxy->setSourceModel(m_model);
    m_proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    m_proxy->sort(1, Qt::AscendingOrder);
    m_poolsView->setModel(m_proxy);

    // Both state codes start at 2, so at first only Create Pool and the snapshot buttons are
    // enabled.
    updateButtons();
    connect(m_poolsView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ConfigurePools::poolSelectionChanged);
    connect(m_hostsView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ConfigurePools::hostSelectionChanged);
    connect(m_createPool, &QPushButton::clicked, this, &ConfigurePools::createPool);
    connect(m_renamePool, &QPushButton::clicked, this, &ConfigurePools::renamePool);
    connect(m_deletePool, &QPushButton::clicked, this, &ConfigurePools::deletePool);
    connect(m_duplicatePool, &QPushButton::clicked, this, &ConfigurePools::duplicatePool);
    connect(m_moveLeft, &QPushButton::clicked, this, &ConfigurePools::moveLeft);
    connect(m_moveRight, &QPushButton::clicked, this, &ConfigurePools::moveRight);
    connect(m_features, &QPushButton::clicked, this, &ConfigurePools::poolFeatures);
    connect(m_importSnapshot, &QPushButton::clicked, this, &ConfigurePools::importSnapshot);
    connect(m_exportSnapshot, &QPushButton::clicked, this, &ConfigurePools::exportSnapshot);

    form->setWindowTitle(tr("Dispatcher Pools"));
    resize(680, 385);
    setDefaultSizeButtonVisible(true);
    setDialogName(QStringLiteral("configurePools"));
    applySkin();
}

ConfigurePools::~ConfigurePools()
{
    // The view is detached before the proxy is deleted, so it never holds a pointer to a deleted
    // model. m_model goes later, as a child of the dialog.
    m_poolsView->setModel(nullptr);
    delete m_proxy;
}

void ConfigurePools::accept()
{
    // When the gate refuses, the dialog stays open and every edit is kept.
    if (m_gate.mayClose(this))
        QSkinnedDialog::accept();
}

void ConfigurePools::setIcons(const QIcon &pool, const QIcon &host)
{
    // The host icon is also kept here, because refreshHosts builds its instance rows itself.
    m_hostIcon = host;
    m_model->setIcons(pool, host);
}

void ConfigurePools::getPools(QList<RPool *> &pools) const
{
    m_model->getPools(pools);
}

void ConfigurePools::applyToModel(poolsModel *target) const
{
    // A null target is ignored. Otherwise the whole edited model is copied into target.
    if (target)
        m_model->copyTo(target);
}

void ConfigurePools::poolSelectionChanged(const QItemSelection &, const QItemSelection &)
{
    // The code is reset to 2 first, which covers an empty selection, where both flags stay false.
    // The loop stops once it has seen both kinds. For example, two pools plus one member leave the
    // code at 2.
    poolSelectionState = 2;
    bool pools = false, members = false;
    for (const QModelIndex &index : m_poolsView->selectionModel()->selectedRows(0)) {
        const bool member = m_model->isMemberRow(m_proxy->mapToSource(index));
        (member ? members : pools) = true;
        if (pools && members)
            break;
    }
    if (pools != members)
        poolSelectionState = pools ? 0 : 1;
    refreshHosts();
    updateButtons();
}

void ConfigurePools::hostSelectionChanged(const QItemSelection &, const QItemSelection &)
{
    // Only the values 1 (some instance selected) and 2 (none) are ever set here.
    hostSelectionState = m_hostsView->selectionModel()->selectedRows().isEmpty() ? 2 : 1;
    updateButtons();
}

void ConfigurePools::updateButtons()
{
    // Every state-dependent button is disabled first and re-enabled below, so nothing stays
    // enabled from an earlier state.
    m_createPool->setEnabled(true);
    for (QPushButton *button : {m_deletePool, m_moveLeft, m_moveRight, m_renamePool, m_features, m_duplicatePool})
        button->setEnabled(false);
    // single counts selected rows of both kinds, but it is only consulted in state 0, where every
    // selected row is a pool. Rename and Features need exactly one.
    const bool single = m_poolsView->selectionModel()
                        && m_poolsView->selectionModel()->selectedRows().size() == 1;
    if (poolSelectionState == 0) {
        m_deletePool->setEnabled(true);
        m_duplicatePool->setEnabled(true);
        m_renamePool->setEnabled(single);
        m_features->setEnabled(single);
    } else if (poolSelectionState == 1) {
        m_moveRight->setEnabled(true);
    }
    // This does not check the pool state, but refreshHosts fills the instance list only in state
    // 0. So Move Left can only become enabled while pools alone are selected.
    if (hostSelectionState == 1)
        m_moveLeft->setEnabled(true);
    m_importSnapshot->setEnabled(true);
    m_exportSnapshot->setEnabled(true);
}

void ConfigurePools::refreshHosts()
{
    // The cursor guard also covers the early return below.
    WaitCursor cursor;
    m_hostsView->clear();
    // The list stays empty unless only pools are selected and an instance source was given. The
    // source is called afresh on every refresh.
    if (poolSelectionState != 0 || !m_instances)
        return;
    QList<const RPool *> selectedPools;
    for (const QModelIndex &index : m_poolsView->selectionModel()->selectedRows(0))
        selectedPools << m_model->poolAt(m_proxy->mapToSource(index));
    for (const RNode &node : m_instances()) {
        // An instance is hidden when any selected pool holds it by instance name and host IP. With
        // two pools selected, only instances in neither pool are offered. Null pool pointers never
        // count as holding anything.
        const bool held = std::any_of(selectedPools.begin(), selectedPools.end(), [&node](const RPool *pool) {
            return pool && pool->containsNode(node.getInstanceName(), node.getHostIP());
        });
        if (held)
            continue;
        const QString name = QString::fromUtf8(node.getInstanceName());
        const QString address = QString::fromUtf8(node.getHostIP());
        auto *row = new QTreeWidgetItem(m_hostsView);
        row->setIcon(0, m_hostIcon);
        row->setText(0, name);
        row->setText(1, address);
        row->setText(2, QString::fromUtf8(node.getHostName()));
        // The "Member of" column lists every pool in the model that holds this name and address,
        // comma-joined, not only the selected pools.
        row->setText(3, m_model->hostPools(name, address).values().join(QLatin1Char(',')));
        // For example, 2 CPUs with 16 cores read "2 Unit(s) 16 Core(s)".
        row->setText(4, tr("%1 Unit(s) %2 Core(s)").arg(node.getPhysicalCpusCount()).arg(node.getPhysicalCoresCount()));
        row->setText(5, memoryText(node.getRamUsage()));
        row->setText(6, QString::fromUtf8(node.getPlatformDescription()));
    }
    // Rows are sorted by instance name once, after all of them are added.
    m_hostsView->sortItems(0, Qt::AscendingOrder);
}

bool ConfigurePools::poolNameExists(const QString &name) const
{
    // Both sides are lowercased, so "Farm" and "farm" count as the same pool name.
    const QString wanted = name.toLower();
    for (const RPool *pool : m_model->shownPools().getInnerPoolsContainer()) {
        if (QString::fromUtf8(pool->getName()).toLower() == wanted)
            return true;
    }
    return false;
}

// Only the first entry of the selection model's row list counts. When that row is a member, which
// has a parent, the result is invalid. Rename, Features, Duplicate and Move Left then do nothing.
QModelIndex ConfigurePools::firstSelectedPool() const
{
    const QModelIndexList selected = m_poolsView->selectionModel()->selectedRows(0);
    if (selected.isEmpty())
        return QModelIndex();
    const QModelIndex index = m_proxy->mapToSource(selected.first());
    return index.isValid() && !index.parent().isValid() ? index : QModelIndex();
}

void ConfigurePools::createPool()
{
    bool ok = false;
    const QString name = QSkinnedInputDialog::getText(this, RovaneTexts::title(), tr("Insert the name for the new pool:"),
                                                      QLineEdit::Normal, tr("Untitled"), &ok);
    if (!ok)
        return;
    // The duplicate check runs before the empty check. A cancelled prompt returns before either
    // one.
    if (poolNameExists(name)) {
        QSkinnedMessageBox::critical(this, RovaneTexts::title(), tr("Pool name already exists!"));
        return;
    }
    if (name.isEmpty()) {
        QSkinnedMessageBox::critical(this, RovaneTexts::title(), tr("Pool name is empty or forbidden!"));
        return;
    }
    RPool pool;
    pool.setName(name.toUtf8());
    // A new pool starts with both node and job priority set to 1.
    pool.setNodesPriority(1);
    pool.setJobsPriority(1);
    m_model->addPool(pool);
}

void ConfigurePools::renamePool()
{
    const QModelIndex index = firstSelectedPool();
    RPool *pool = m_model->poolAt(index);
    if (!pool)
        return;
    const QString current = QString::fromUtf8(pool->getName());
    bool ok = false;
    const QString name = QSkinnedInputDialog::getText(this, RovaneTexts::title(), tr("Name of the pool:"),
                                                      QLineEdit::Normal, current, &ok);
    if (!ok)
        return;
    if (name.isEmpty()) {
        QSkinnedMessageBox::critical(this, RovaneTexts::title(), tr("Pool name cannot be empty!"));
        return;
    }
    // Re-entering the current name unchanged passes. A change of case only, such as farm to Farm,
    // is refused, because the lookup ignores case.
    if (poolNameExists(name) && name != current) {
        QSkinnedMessageBox::critical(this, RovaneTexts::title(), tr("Pool name already exists!"));
        return;
    }
    m_model->renamePool(pool, name);
}

void ConfigurePools::duplicatePool()
{
    const RPool *pool = m_model->poolAt(firstSelectedPool());
    if (!pool)
        return;
    bool ok = false;
    const QString name = QSkinnedInputDialog::getText(this, RovaneTexts::title(), tr("Insert the name for the pool:"),
                                                      QLineEdit::Normal, tr("Untitled"), &ok);
    if (!ok)
        return;
    // The name is checked only against existing pools. The model's duplicatePool makes the copy
    // from the source pool.
    if (poolNameExists(name)) {
        QSkinnedMessageBox::critical(this, RovaneTexts::title(), tr("Pool name already exists!"));
        return;
    }
    m_model->duplicatePool(pool, name);
}

void ConfigurePools::deletePool()
{
    const QModelIndexList selected = m_poolsView->selectionModel()->selectedRows(0);
    if (selected.isEmpty())
        return;
    // Persistent indexes are taken before the question, because each removal shifts the rows after
    // it and a plain index could then point at another pool.
    QList<QPersistentModelIndex> rows;
    for (const QModelIndex &index : selected)
        rows << QPersistentModelIndex(index);
    if (QSkinnedMessageBox::question(this, RovaneTexts::title(), tr("Are you sure you want to remove selected pool(s) ?"),
                                     QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    for (const QPersistentModelIndex &row : qAsConst(rows)) {
        // Rows that vanished during earlier removals become invalid and are skipped. So are member
        // rows, which have a parent.
        if (!row.isValid())
            continue;
        const QModelIndex index = m_proxy->mapToSource(row);
        if (!index.parent().isValid())
            m_model->removePool(m_model->poolAt(index));
    }
}

void ConfigurePools::poolFeatures()
{
    const QModelIndex index = firstSelectedPool();
    RPool *pool = m_model->poolAt(index);
    if (!pool)
        return;
    poolFeaturesDlg dialog(pool);
    // The features dialog works on the pool in place. The model is told to refresh that pool only
    // after the dialog is accepted.
    if (dialog.exec() == QDialog::Accepted)
        m_model->refreshPool(pool);
}

void ConfigurePools::moveLeft()
{
    const RPool *pool = m_model->poolAt(firstSelectedPool());
    if (!pool)
        return;
    const QString poolName = QString::fromUtf8(pool->getName());
    // Each selected instance row supplies its name (column 0) and address (column 1). Instances
    // already in the pool are skipped, so repeated moves never add duplicates.
    for (const QTreeWidgetItem *row : m_hostsView->selectedItems()) {
        if (!m_model->containsNode(poolName, row->text(0), row->text(1)))
            m_model->addNode(poolName, row->text(0), row->text(1));
    }
    // After the refresh, the instances just added drop out of the list, because the pool now holds
    // them.
    refreshHosts();
}

void ConfigurePools::moveRight()
{
    // Copies first: each removal moves the members that follow.
    QList<QPair<QString, RPoolItem>> members;
    // Each selected member is paired with its pool's name. Pool rows have no member and are
    // skipped.
    for (const QModelIndex &index : m_poolsView->selectionModel()->selectedRows(0)) {
        const QModelIndex source = m_proxy->mapToSource(index);
        const RPoolItem *member = m_model->memberAt(source);
        const RPool *pool = m_model->poolAt(source);
        if (member && pool)
            members.append(qMakePair(QString::fromUtf8(pool->getName()), *member));
    }
    // Each removal is keyed by pool name, the member's host name and its IP, taken from the copies
    // above.
    for (const auto &member : qAsConst(members))
        m_model->removeNode(member.first, QString::fromUtf8(member.second.getHostName()),
                            QString::fromUtf8(member.second.getHostIp()));
    refreshHosts();
}

QString ConfigurePools::snapshotFile(bool save)
{
    QSettings settings;
    const QString folder = settings.value(kSnapshotFolderKey).toString();
    const QString filter = tr("Rovane Pools snapshots (*.pxl)");
    // A cancelled file dialog returns an empty name, and the settings are left untouched.
    const QString name = save ? QFileDialog::getSaveFileName(this, tr("Choose a file"), folder, filter)
                              : QFileDialog::getOpenFileName(this, tr("Choose a file"), folder, filter);
    if (name.isEmpty())
        return name;
    const QFileInfo info(name);
    // The folder is remembered as the chosen path itself when that path is a directory, otherwise
    // as the file's absolute directory.
    settings.setValue(kSnapshotFolderKey, info.isDir() ? name : info.absolutePath());
    return name;
}

void ConfigurePools::exportSnapshot()
{
    const QString name = snapshotFile(true);
    if (name.isEmpty())
        return;
    QString failure;
    {
        WaitCursor cursor;
        // A failed write keeps whatever file was there and is reported.
        QSaveFile file(name);
        if (!RFramework::openOwnerOnly(file, QIODevice::WriteOnly | QIODevice::Text))
            failure = file.errorString();
        else if (!poolSnapshot::write(&file, *m_model) || !file.commit())
            failure = file.errorString();
    }
    if (!failure.isEmpty())
        QSkinnedMessageBox::warning(this, RovaneTexts::title(), tr("Cannot write file %1:\n%2.").arg(name, failure));
}

void ConfigurePools::importSnapshot()
{
    const QString name = snapshotFile(false);
    if (name.isEmpty())
        return;
    QString failure;
    {
        WaitCursor cursor;
        QFile file(name);
        QString reason;
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            failure = file.errorString();
        else if (!poolSnapshot::read(&file, m_model, &reason))
            failure = reason;
    }
    if (!failure.isEmpty())
        QSkinnedMessageBox::warning(this, RovaneTexts::title(), tr("Cannot read file %1:\n%2.").arg(name, failure));
    // The instance list is refreshed even after a failure, so it matches whatever the model now
    // holds.
    refreshHosts();
}
