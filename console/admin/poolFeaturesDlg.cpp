/*
 * A modal dialog that edits the priorities, autopool filters and time rules of one pool it was
 * given. The fields are loaded from that pool in the constructor and written back by preAccept.
 * The rules list is rebuilt from the pool by refreshRules after every rule action, so each table
 * row points at a heap copy held in rules. Add, edit, remove and the moves all write the pool's
 * rules first and then refresh.
 */
#include "poolFeaturesDlg.h"

#include <nodecontrol/dialogs/nodeSettingsEditors.h>
#include <widgets/QSkinnedMessageBox.h>
#include <widgets/RovaneTexts.h>

#include <rclientlib/RPool.h>

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using RClientLib::RPool;
using RClientLib::RTimeRule;

namespace {

// A row of the rules list that knows its rule's position.
class TimeRuleQTreeWidgetItem : public QTreeWidgetItem
{
public:
    // The item does not own the rule; the rule lives in the dialog's rules list until the next
    // refresh or the destructor.
    TimeRuleQTreeWidgetItem(RTimeRule *rule, QTreeWidget *tree) : QTreeWidgetItem(tree), m_rule(rule) {}
    RTimeRule *rule() const { return m_rule; }

private:
    RTimeRule *m_rule;
};

// Auto-default is off, so Enter in a field does not press the first rule button.
QPushButton *featuresButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

// Text that is not a number, such as an empty field, gives 0.
int featuresNumber(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

} // namespace

// The pool pointer must stay valid for the dialog's lifetime; every slot reads and writes it
// directly.
poolFeaturesDlg::poolFeaturesDlg(RPool *pool, QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true)
    , m_pool(pool)
{
    QWidget *form = innerDialog;
    form->setObjectName(QStringLiteral("poolFeaturesDlgClass"));
    setWindowModality(Qt::ApplicationModal);
    auto *grid = new QGridLayout(form);
    auto field = [form](const QString &name) {
        auto *edit = new QLineEdit(form);
        edit->setObjectName(name);
        return edit;
    };
    auto check = [form](const QString &text, const QString &name) {
        auto *box = new QCheckBox(text, form);
        box->setObjectName(name);
        return box;
    };
    m_enableJobsPriority = check(tr("Jobs level priority:"), QStringLiteral("enableJobsPriority"));
    m_jobsPriority = field(QStringLiteral("jobsPriority"));
    m_jobsPriority->setMaximumWidth(50);
    m_enableHostsPriority = check(tr("Hosts level priority:"), QStringLiteral("enableHostsPriority"));
    m_hostsPriority = field(QStringLiteral("hostsPriority"));
    m_hostsPriority->setMaximumWidth(50);
    m_autoPoolNetmask = field(QStringLiteral("autoPoolNetmask"));
    m_autoPoolHostname = field(QStringLiteral("autoPoolHostname"));
    grid->addWidget(m_enableJobsPriority, 0, 0);
    grid->addWidget(m_jobsPriority, 0, 1);
    grid->addWidget(m_enableHostsPriority, 1, 0);
    grid->addWidget(m_hostsPriority, 1, 1);
    grid->addItem(new QSpacerItem(20, 10, QSizePolicy::Expanding), 1, 2);
    grid->addWidget(new QLabel(tr("Autopool netmask:"), form), 2, 0);
    grid->addWidget(m_autoPoolNetmask, 2, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Autopool hostname prefix:"), form), 3, 0);
    grid->addWidget(m_autoPoolHostname, 3, 1, 1, 2);

    auto *rulesBox = new QGroupBox(tr("Time rules"), form);
    rulesBox->setObjectName(QStringLiteral("groupBox_7"));
    auto *rulesRow = new QHBoxLayout(rulesBox);
    m_rulesTree = new QTreeWidget(rulesBox);
    m_rulesTree->setObjectName(QStringLiteral("rulesTree"));
    m_rulesTree->setHeaderLabels({tr("Type"), tr("From"), tr("To"), tr("Start time"), tr("End time"), tr("Action")});
    m_rulesTree->setRootIsDecorated(false);
    m_rulesTree->setSelectionMode(QAbstractItemView::SingleSelection);
    rulesRow->addWidget(m_rulesTree);
    auto *ruleButtons = new QVBoxLayout;
    m_addRule = featuresButton(tr("Add rule"), QStringLiteral("addRule"), rulesBox);
    m_removeRule = featuresButton(tr("Remove"), QStringLiteral("removeRule"), rulesBox);
    m_editRule = featuresButton(tr("Edit"), QStringLiteral("editRule"), rulesBox);
    m_moveUpRule = featuresButton(tr("Move up"), QStringLiteral("moveUpRule"), rulesBox);
    m_moveDownRule = featuresButton(tr("Move down"), QStringLiteral("moveDownRule"), rulesBox);
    for (QPushButton *button : {m_addRule, m_removeRule, m_editRule, m_moveUpRule, m_moveDownRule})
        ruleButtons->addWidget(button);
    ruleButtons->addStretch();
    rulesRow->addLayout(ruleButtons);
    grid->addWidget(rulesBox, 4, 0, 1, 3);

    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, form);
    box->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(box, 5, 2);

    connect(box, &QDialogButtonBox::accepted, this, &poolFeaturesDlg::preAccept);
    connect(box, &QDialogButtonBox::rejected, this, &poolFeaturesDlg::reject);
    connect(m_addRule, &QPushButton::clicked, this, &poolFeaturesDlg::addRule);
    connect(m_removeRule, &QPushButton::clicked, this, &poolFeaturesDlg::removeRule);
    connect(m_editRule, &QPushButton::clicked, this, &poolFeaturesDlg::editRule);
    connect(m_moveUpRule, &QPushButton::clicked, this, &poolFeaturesDlg::moveUpRule);
    connect(m_moveDownRule, &QPushButton::clicked, this, &poolFeaturesDlg::moveDownRule);
    connect(m_rulesTree, &QTreeWidget::itemSelectionChanged, this, &poolFeaturesDlg::updateRuleButtons);

    // Both priority fields share one validator for values 1 to 65535, but an empty field can still
    // be accepted and is then stored as 0 by featuresNumber.
    auto *validator = new QIntValidator(1, 65535, this);
    m_jobsPriority->setValidator(validator);
    m_hostsPriority->setValidator(validator);

    m_hostsPriority->setText(QString::number(m_pool->getNodesPriority()));
    m_jobsPriority->setText(QString::number(m_pool->getJobsPriority()));
    m_enableHostsPriority->setChecked(m_pool->getHasNodesPriority());
    m_enableJobsPriority->setChecked(m_pool->getHasJobsPriority());
    m_autoPoolHostname->setText(QString::fromUtf8(m_pool->getAutoPoolHostnameFilter()));
    m_autoPoolNetmask->setText(QString::fromUtf8(m_pool->getAutoPoolIpFilter()));
    // Builds the rule copies and rows, and sets the rule buttons for the empty selection.
    refreshRules();

    form->setWindowTitle(tr("Pool's features"));
    resize(619, 325);
    setDialogName(QStringLiteral("configurePoolsFeatures"));
    setDefaultSizeButtonVisible(true);
    applySkin();
}

// The rule copies are plain heap objects held in a list, so they are freed here by hand.
poolFeaturesDlg::~poolFeaturesDlg()
{
    qDeleteAll(rules);
}

// Out-of-range days give an empty string, since QStringList::value returns a default for a bad
// index.
QString poolFeaturesDlg::getTimeRuleDay(int day)
{
    const QStringList days = {tr("Monday"), tr("Tuesday"), tr("Wednesday"), tr("Thursday"),
                              tr("Friday"), tr("Saturday"), tr("Sunday")};
    return days.value(day);
}

void poolFeaturesDlg::refreshRules()
{
    // The tree is cleared before the copies are deleted because every row holds a pointer into
    // rules.
    m_rulesTree->clear();
    qDeleteAll(rules);
    rules.clear();
    // Each rule is copied, so edits made through a row change the copy, not the pool, until they
    // are written back.
    for (const RTimeRule &rule : m_pool->getTimeRules())
        rules.append(new RTimeRule(rule));
    const QLocale locale = QLocale::system();
    for (RTimeRule *rule : qAsConst(rules)) {
        qint64 start = 0, end = 0;
        rule->getRuleTimeSpan(start, end);
        // As the rule editor reads them: only the low 32 bits count.
        const QDateTime from = editTimeRule::instant(start);
        const QDateTime to = editTimeRule::instant(end);
        auto *row = new TimeRuleQTreeWidgetItem(rule, m_rulesTree);
        // Type 1 is shown as a dated span; any other type shows weekdays taken from the day of the
        // month, so day 3 maps to index 2, "Wednesday".
        const bool span = rule->getType() == 1;
        row->setText(0, span ? tr("Time span") : tr("Day range"));
        row->setText(1, span ? locale.toString(from.date(), QLocale::ShortFormat)
                             : getTimeRuleDay(from.date().day() - 1));
        row->setText(2, span ? locale.toString(to.date(), QLocale::ShortFormat)
                             : getTimeRuleDay(to.date().day() - 1));
        row->setText(3, from.time().toString(QStringLiteral("HH:mm:ss")));
        row->setText(4, to.time().toString(QStringLiteral("HH:mm:ss")));
        // Availability 1 reads as Enable; every other value reads as Disable.
        row->setText(5, rule->getAvailability() == 1 ? tr("Enable") : tr("Disable"));
    }
    updateRuleButtons();
}

// Returns the row of the single selected rule, or -1 when nothing is selected; row order matches
// the rules list and the pool's rules.
int poolFeaturesDlg::selectedRule() const
{
    const QList<QTreeWidgetItem *> selected = m_rulesTree->selectedItems();
    return selected.size() == 1 ? m_rulesTree->indexOfTopLevelItem(selected.first()) : -1;
}

// With three rules and the last one selected (row 2), Move up is enabled and Move down is not,
// since 2 < 3 - 1 fails.
void poolFeaturesDlg::updateRuleButtons()
{
    const int row = selectedRule();
    const int count = m_rulesTree->topLevelItemCount();
    m_removeRule->setEnabled(row >= 0);
    m_editRule->setEnabled(row >= 0);
    m_moveUpRule->setEnabled(row > 0 && count >= 2);
    m_moveDownRule->setEnabled(row >= 0 && row < count - 1 && count >= 2);
}

void poolFeaturesDlg::addRule()
{
    // The editor fills a default-constructed rule; on cancel nothing reaches the pool.
    RTimeRule rule;
    editTimeRule editor(this);
    editor.setRule(&rule);
    if (editor.exec() != QDialog::Accepted)
        return;
    m_pool->addTimeRule(rule);
    refreshRules();
}

void poolFeaturesDlg::editRule()
{
    const int row = selectedRule();
    if (row < 0)
        return;
    editTimeRule editor(this);
    // The editor works on the dialog's copy at that row; the pool only changes below, once the
    // dialog is accepted.
    editor.setRule(rules.at(row));
    if (editor.exec() != QDialog::Accepted)
        return;
    // The whole list of copies, including the edited one, replaces the pool's rules in the same
    // order.
    QVector<RTimeRule> all;
    for (const RTimeRule *rule : qAsConst(rules))
        all.append(*rule);
    m_pool->setTimeRules(all);
    refreshRules();
}

void poolFeaturesDlg::removeRule()
{
    if (QSkinnedMessageBox::question(this, RovaneTexts::title(),
                                     tr("Are you sure you want to remove the selected item ?"),
                                     QMessageBox::Yes | QMessageBox::Cancel)
        != QMessageBox::Yes)
        return;
    // The selection is read after the question; with no selection the pool is left unchanged and
    // the list is only reloaded.
    const int row = selectedRule();
    if (row >= 0) {
        // Removes by position in the pool's own list, which matches the tree row because each
        // refresh rebuilds both in the same order.
        QVector<RTimeRule> all = m_pool->getTimeRules();
        all.remove(row);
        m_pool->setTimeRules(all);
    }
    refreshRules();
}

void poolFeaturesDlg::moveUpRule()
{
    const int row = selectedRule();
    // Row 0 cannot move up, and -1 means no selection.
    if (row <= 0)
        return;
    QVector<RTimeRule> all = m_pool->getTimeRules();
    std::swap(all[row - 1], all[row]);
    m_pool->setTimeRules(all);
    refreshRules();
}

void poolFeaturesDlg::moveDownRule()
{
    const int row = selectedRule();
    QVector<RTimeRule> all = m_pool->getTimeRules();
    // The last row cannot move down; with three rules, row 2 returns here.
    if (row < 0 || row >= all.size() - 1)
        return;
    std::swap(all[row], all[row + 1]);
    m_pool->setTimeRules(all);
    refreshRules();
}

// The text fields and check boxes reach the pool only here; the rules written below match what the
// rule actions already stored.
void poolFeaturesDlg::preAccept()
{
    m_pool->setAutoPoolHostnameFilter(m_autoPoolHostname->text().toUtf8());
    m_pool->setAutoPoolIpFilter(m_autoPoolNetmask->text().toUtf8());
    m_pool->setNodesPriority(featuresNumber(m_hostsPriority->text()));
    m_pool->setJobsPriority(featuresNumber(m_jobsPriority->text()));
    m_pool->setHasNodesPriority(m_enableHostsPriority->isChecked());
    m_pool->setHasJobsPriority(m_enableJobsPriority->isChecked());
    QVector<RTimeRule> all;
    for (const RTimeRule *rule : qAsConst(rules))
        all.append(*rule);
    m_pool->setTimeRules(all);
    accept();
}
