/*
 * Runs a modal dialog where the user picks and orders a view's columns from two lists: configured
 * columns on the left and available defaults on the right. The dialog works on its own lists,
 * m_configured and m_defaults, and frees them on destruction. Each list row holds, in
 * Qt::UserRole, the column's index in its backing list, and the last selection change decides
 * which list the buttons act on. Every edit of the configured list rebuilds both list widgets, so
 * a configured column is never also offered as available. The static helpers forward to the XML
 * functions so views can load and store their column lists.
 */
#include "HeaderManager.h"

#include "HeaderColumnsXml.h"
#include "QSkinnedMessageBox.h"
#include "RovaneTexts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// These are the only alignment values the dialog writes. In updateControls any other stored value
// shows as Left.
enum Alignment { AlignLeft = 1, AlignRight = 2, AlignCenter = 132 };

QListWidget *makeColumnList(const QString &name, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(name);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setUniformItemSizes(true);
    return list;
}

QPushButton *makeButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    // With autoDefault off, pressing Enter in a field does not trigger these buttons.
    button->setAutoDefault(false);
    return button;
}

} // namespace

HeaderManager::HeaderManager(QWidget *parent, Qt::WindowFlags flags, bool resizable)
    : QSkinnedDialog(parent, flags, resizable)
{
    buildForm();
    applySkin();

    // The item order Left, Center, Right must match the row numbers 0, 1, 2 that updateControls
    // picks from the stored alignment.
    m_contentAlignment->addItem(tr("Left"), int(AlignLeft));
    m_contentAlignment->addItem(tr("Center"), int(AlignCenter));
    m_contentAlignment->addItem(tr("Right"), int(AlignRight));

    connect(m_ok, &QPushButton::clicked, this, &HeaderManager::preAccept);
    connect(m_cancel, &QPushButton::clicked, this, &HeaderManager::reject);
    connect(m_moveLeft, &QPushButton::clicked, this, &HeaderManager::actionMoveLeft);
    connect(m_moveRight, &QPushButton::clicked, this, &HeaderManager::actionMoveRight);
    connect(m_moveUp, &QPushButton::clicked, this, &HeaderManager::actionMoveUp);
    connect(m_moveDown, &QPushButton::clicked, this, &HeaderManager::actionMoveDown);
    connect(m_apply, &QPushButton::clicked, this, &HeaderManager::actionApply);
    connect(m_customColumns, &QListWidget::itemSelectionChanged, this,
            &HeaderManager::customColumnsSelectionChanged);
    connect(m_defaultColumns, &QListWidget::itemSelectionChanged, this,
            &HeaderManager::defaultColumnsSelectionChanged);
    // activated and textEdited fire only on user input, not on setText or setCurrentIndex, so
    // loading a column into the fields in updateControls does not enable Apply.
    connect(m_contentAlignment, QOverload<int>::of(&QComboBox::activated), this,
            &HeaderManager::enableApply);
    for (QLineEdit *edit : {m_headerText, m_customTag, m_defaultSize})
        connect(edit, &QLineEdit::textEdited, this, &HeaderManager::enableApply);
}

HeaderManager::~HeaderManager()
{
    // The dialog owns both working lists and frees their columns here.
    clearHeaderColumns(m_defaults);
    clearHeaderColumns(m_configured);
}

void HeaderManager::buildForm()
{
    QDialog *form = innerDialog;
    form->setObjectName(QStringLiteral("HeaderManagerClass"));
    form->resize(502, 374);
    form->setWindowModality(Qt::ApplicationModal);
    form->setWindowTitle(tr("Customize view headers"));

    m_customColumns = makeColumnList(QStringLiteral("customColumns"), form);
    m_defaultColumns = makeColumnList(QStringLiteral("defaultColumns"), form);
    m_headerText = new QLineEdit(form);
    m_headerText->setObjectName(QStringLiteral("headerText"));
    m_customTag = new QLineEdit(form);
    m_customTag->setObjectName(QStringLiteral("customTag"));
    m_defaultSize = new QLineEdit(form);
    m_defaultSize->setObjectName(QStringLiteral("defaultSize"));
    m_contentAlignment = new QComboBox(form);
    m_contentAlignment->setObjectName(QStringLiteral("contentAlignment"));
    m_moveLeft = makeButton(QStringLiteral("moveLeft"), tr("<<"), form);
    m_moveRight = makeButton(QStringLiteral("moveRight"), tr(">>"), form);
    m_moveUp = makeButton(QStringLiteral("moveUp"), tr("Move up"), form);
    m_moveDown = makeButton(QStringLiteral("moveDown"), tr("Move down"), form);
    m_apply = makeButton(QStringLiteral("apply"), tr("Apply"), form);
    m_ok = new QPushButton(tr("OK"), form);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_cancel = new QPushButton(tr("Cancel"), form);
    m_cancel->setObjectName(QStringLiteral("cancel"));

    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(tr("Configured columns:"), form));
    left->addWidget(m_customColumns);
    left->addWidget(new QLabel(tr("Header text:"), form));
    left->addWidget(m_headerText);
    left->addWidget(new QLabel(tr("Content alignment:"), form));
    left->addWidget(m_contentAlignment);

    auto *middle = new QVBoxLayout;
    middle->setSpacing(20);
    middle->addStretch();
    for (QPushButton *button : {m_moveLeft, m_moveRight, m_moveUp, m_moveDown})
        middle->addWidget(button);
    middle->addStretch();
    middle->addWidget(m_apply);

    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(tr("Available columns:"), form));
    right->addWidget(m_defaultColumns);
    right->addWidget(new QLabel(tr("Custom tag:"), form));
    right->addWidget(m_customTag);
    right->addWidget(new QLabel(tr("Default size (px):"), form));
    right->addWidget(m_defaultSize);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_ok);
    bottom->addStretch();
    bottom->addWidget(m_cancel);

    auto *grid = new QGridLayout(form);
    grid->addLayout(left, 0, 0);
    grid->addLayout(middle, 0, 1);
    grid->addLayout(right, 0, 2);
    grid->addLayout(bottom, 1, 0, 1, 3);

    // The chain sets keyboard focus order: configured list, move buttons, available list, edit
    // fields, Apply, size, Cancel and OK.
    QWidget::setTabOrder(m_customColumns, m_moveLeft);
    QWidget::setTabOrder(m_moveLeft, m_moveRight);
    QWidget::setTabOrder(m_moveRight, m_moveUp);
    QWidget::setTabOrder(m_moveUp, m_moveDown);
    QWidget::setTabOrder(m_moveDown, m_defaultColumns);
    QWidget::setTabOrder(m_defaultColumns, m_headerText);
    QWidget::setTabOrder(m_headerText, m_customTag);
    QWidget::setTabOrder(m_customTag, m_contentAlignment);
    QWidget::setTabOrder(m_contentAlignment, m_apply);
    QWidget::setTabOrder(m_apply, m_defaultSize);
    QWidget::setTabOrder(m_defaultSize, m_cancel);
    QWidget::setTabOrder(m_cancel, m_ok);
}

void HeaderManager::setColumns(const HeaderColumnList &columns)
{
    copyHeaderColumns(columns, m_configured);
}

void HeaderManager::setDefaultColumns(const HeaderColumnList &columns)
{
    copyHeaderColumns(columns, m_defaults);
}

// Hands the edited list back to the caller.
void HeaderManager::columns(HeaderColumnList &target) const
{
    copyHeaderColumns(m_configured, target);
}

void HeaderManager::fillAvailableColumns()
{
    m_defaultColumns->clear();
    for (int i = 0; i < m_defaults.size(); ++i) {
        const HeaderColumn *column = m_defaults.at(i);
        // A default is hidden when a configured column has the same content key, so each default
        // is offered only while it is not in use.
        if (findColumnByContent(m_configured, column->content()))
            continue;
        auto *item = new QListWidgetItem(column->title(), m_defaultColumns);
        // The stored index points into m_defaults, not at the row, because skipped defaults leave
        // gaps. With defaults A, B, C and B configured, the rows are A holding 0 and C holding 2.
        item->setData(Qt::UserRole, i);
    }
    if (m_customFieldsAllowed) {
        auto *item = new QListWidgetItem(tr("Custom field"), m_defaultColumns);
        // -1 marks the extra entry that adds a new custom column rather than a copy of a default.
        item->setData(Qt::UserRole, -1);
    }
}

void HeaderManager::fillConfiguredColumns(int currentIndex)
{
    m_customColumns->clear();
    for (int i = 0; i < m_configured.size(); ++i) {
        auto *item = new QListWidgetItem(m_configured.at(i)->title(), m_customColumns);
        item->setData(Qt::UserRole, i);
    }
    // An index of -1, or one past the rows, leaves nothing selected.
    if (currentIndex >= 0 && currentIndex < m_customColumns->count()) {
        m_customColumns->setCurrentRow(currentIndex);
        m_customColumns->setFocus();
    }
}

bool HeaderManager::currentIn(const QListWidget *list, int *index) const
{
    // Only true when the most recent selection change happened in this list and left an item
    // selected, so selecting in the other list takes over the buttons.
    if (m_activeList != list || !m_currentItem)
        return false;
    *index = m_currentItem->data(Qt::UserRole).toInt();
    return true;
}

// The lists are filled before updateControls, which, with nothing selected, leaves every control
// disabled. Returns true only when preAccept accepted the dialog.
bool HeaderManager::editColumns(const HeaderColumnList &columns, const HeaderColumnList &defaults)
{
    setColumns(columns);
    setDefaultColumns(defaults);
    fillAvailableColumns();
    fillConfiguredColumns(-1);
    updateControls();
    return exec() == QDialog::Accepted;
}

void HeaderManager::updateControls()
{
    // Everything starts disabled, and then only what the current selection allows is turned back
    // on. Apply stays off until the user edits a field.
    for (QWidget *widget : std::initializer_list<QWidget *>{
             m_apply, m_moveDown, m_moveLeft, m_moveRight, m_moveUp, m_headerText, m_customTag,
             m_defaultSize, m_contentAlignment})
        widget->setEnabled(false);

    int index = 0;
    if (currentIn(m_defaultColumns, &index)) {
        // A selection in the available list can only be moved left.
        m_moveLeft->setEnabled(true);
        return;
    }
    if (!currentIn(m_customColumns, &index) || index < 0 || index >= m_configured.size())
        return;

    const int count = m_configured.size();
    m_moveRight->setEnabled(true);
    // For example, with 3 columns and index 0, Move up is disabled and Move down is enabled. A
    // single column can move neither way.
    m_moveUp->setEnabled(index > 0 && count > 1);
    m_moveDown->setEnabled(index < count - 1 && count > 1);
    for (QWidget *widget : std::initializer_list<QWidget *>{m_headerText, m_customTag,
                                                            m_defaultSize, m_contentAlignment})
        widget->setEnabled(true);

    const HeaderColumn *column = m_configured.at(index);
    m_headerText->setText(column->title());
    m_customTag->setText(column->content());
    m_defaultSize->setText(QString::number(column->size()));
    const int alignment = column->alignment();
    m_contentAlignment->setCurrentIndex(alignment == AlignRight ? 2 : alignment == AlignCenter ? 1 : 0);
}

void HeaderManager::customColumnsSelectionChanged()
{
    // Remembers which list changed last, so that currentIn routes the buttons to it. Only the
    // first selected item is used.
    m_activeList = m_customColumns;
    const QList<QListWidgetItem *> selected = m_customColumns->selectedItems();
    m_currentItem = selected.isEmpty() ? nullptr : selected.first();
    updateControls();
}

void HeaderManager::defaultColumnsSelectionChanged()
{
    m_activeList = m_defaultColumns;
    const QList<QListWidgetItem *> selected = m_defaultColumns->selectedItems();
    m_currentItem = selected.isEmpty() ? nullptr : selected.first();
    updateControls();
}

void HeaderManager::enableApply()
{
    m_apply->setEnabled(true);
}

void HeaderManager::actionMoveLeft()
{
    int index = 0;
    if (!currentIn(m_defaultColumns, &index))
        return;
    if (index == -1)
        m_configured.append(new HeaderColumn(tr("Custom field"), QString(), AlignLeft, 30));
    else if (index >= 0 && index < m_defaults.size())
        m_configured.append(new HeaderColumn(*m_defaults.at(index)));
    else
        return;
    fillConfiguredColumns(-1);
    // After the refill, the added default no longer shows as available, because its content is now
    // configured.
    fillAvailableColumns();
}

void HeaderManager::actionMoveRight()
{
    int index = 0;
    if (!currentIn(m_customColumns, &index) || index < 0 || index >= m_configured.size())
        return;
    // The removed column is freed. It shows up as available again only if its content matches a
    // default.
    delete m_configured.takeAt(index);
    fillConfiguredColumns(-1);
    fillAvailableColumns();
}

void HeaderManager::moveConfigured(int offset)
{
    int index = 0;
    if (!currentIn(m_customColumns, &index) || index < 0 || index >= m_configured.size())
        return;
    const int other = index + offset;
    if (other < 0 || other >= m_configured.size())
        return;
    // For example, with index 2 and offset -1, rows 2 and 1 swap and row 1 is selected again, so
    // repeated moves keep acting on the same column.
    m_configured.swapItemsAt(index, other);
    fillConfiguredColumns(other);
    fillAvailableColumns();
}

void HeaderManager::actionMoveUp()
{
    moveConfigured(-1);
}

void HeaderManager::actionMoveDown()
{
    moveConfigured(1);
}

void HeaderManager::actionApply()
{
    int index = 0;
    if (!currentIn(m_customColumns, &index) || index < 0 || index >= m_configured.size())
        return;
    HeaderColumn *column = m_configured.at(index);
    column->setTitle(m_headerText->text());
    // Text that is not a number, after trimming, gives a size of 0.
    column->setSize(m_defaultSize->text().trimmed().toInt());
    column->setContent(m_customTag->text());
    // The combo's item data is mapped back onto the three known values, with Left as the fallback.
    column->setAlignment(m_contentAlignment->currentData().toInt() == AlignCenter ? AlignCenter
                         : m_contentAlignment->currentData().toInt() == AlignRight ? AlignRight
                                                                                   : AlignLeft);
    m_apply->setEnabled(false);
    // The list is rebuilt so an edited title shows, which also leaves no row selected.
    fillConfiguredColumns(-1);
}

void HeaderManager::preAccept()
{
    // An empty column list is refused with a warning, and the dialog stays open.
    if (m_configured.isEmpty()) {
        QSkinnedMessageBox::warning(this, RovaneTexts::title(),
                                    tr("You need at least one active column!"), QMessageBox::Ok);
        return;
    }
    accept();
}

QString HeaderManager::columnsToXml(const HeaderColumnList &columns)
{
    return headerColumnsToXml(columns);
}

bool HeaderManager::columnsFromXml(HeaderColumnList &target, const HeaderColumnList &defaults,
                                   const QString &text)
{
    // No error string is passed, so a faulty text falls back to the defaults without reporting a
    // reason.
    return headerColumnsFromXml(target, defaults, text);
}

bool HeaderManager::storeColumns(const HeaderColumnList &columns, const QString &group)
{
    return storeHeaderColumns(columns, group);
}

HeaderColumn *HeaderManager::findColumnByContent(const HeaderColumnList &columns,
                                                 const QString &content)
{
    for (HeaderColumn *column : columns) {
        // Content keys are compared exactly, and the first match wins. Returns nullptr when no
        // column matches.
        if (column->content() == content)
            return column;
    }
    return nullptr;
}
