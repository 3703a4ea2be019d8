#include "FilterBar.h"

#include "QFlowLayout.h"

#include <DeferredLayoutTreeView.h>
#include <IconLoader.h>
#include <QSkinnedMessageBox.h>
#include <RovaneTexts.h>
#include <WidgetsEnvironment.h>
#include <core/ConsoleLog.h>
#include <WheelGuard.h>

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QWheelEvent>

#include <algorithm>

namespace {

// A menu of check entries that stays open while the user ticks, so that
// narrowing a filter takes one opening; other entries close it as usual.
class CheckListMenu : public QMenu
{
public:
    using QMenu::QMenu;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && tickActive())
            return;
        QMenu::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        const int key = event->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && tickActive())
            return;
        QMenu::keyPressEvent(event);
    }

private:
    bool tickActive()
    {
        QAction *action = activeAction();
        if (!action || !action->isCheckable() || !action->isEnabled() || action->menu())
            return false;
        action->trigger();
        return true;
    }
};

// The rows' margins; a folded bar's single row stands closer to the list.
constexpr int RowsMargin = 4;
constexpr int FoldedMargin = 1;
// The hide button's side.
constexpr int HideSide = 11;

QHash<QByteArray, QList<QPixmap>> &counterPictures()
{
    static QHash<QByteArray, QList<QPixmap>> pictures;
    return pictures;
}

} // namespace

void FilterBar::loadCounterPictures(const char *kind, const QList<CounterPicture> &pictures)
{
    QList<QPixmap> &loaded = counterPictures()[kind];
    loaded.clear();
    for (const CounterPicture &picture : pictures) {
        QPixmap pixmap;
        IconLoader::loadPixmap(WidgetsEnvironment::resourcesInUse(), pixmap,
                               QLatin1String(picture.group), QLatin1String(picture.file));
        loaded.append(pixmap);
    }
}

FilterBar::FilterBar(QWidget *parent) : QWidget(parent)
{
    m_hideIcons[HideFilters].addFile(QStringLiteral(":/Wins/Resources/wins/hidefilters_rev.png"),
                                     QSize(11, 11));
    m_hideIcons[ShowFilters].addFile(QStringLiteral(":/Wins/Resources/wins/showfilters.png"),
                                     QSize(11, 11));
    m_hideIcons[ShowFiltersFiltered].addFile(
        QStringLiteral(":/Wins/Resources/wins/showfilters_filtered.png"), QSize(11, 11));

    // The rows wrap to the width, so only a short bar scrolls, and only
    // up and down; it looks as the bar itself.
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_content = new QWidget(m_scroll);
    m_flow = new QFlowLayout(-1, -1, -1);
    // The hide button's column holds the rows' left margin.
    m_flow->setContentsMargins(0, RowsMargin, RowsMargin, RowsMargin);
    m_content->setLayout(m_flow);
    m_scroll->setWidget(m_content);
    m_content->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    // A change of the rows changes the height the bar asks for.
    m_content->installEventFilter(this);

    // The rows a short bar scrolls away may hold commands: an arrow at the
    // foot of the scroll bar says so and offers them.
    m_moreMenu = new QMenu(this);
    connect(m_moreMenu, &QMenu::aboutToShow, this, &FilterBar::fillMoreMenu);
    m_more = moreCommandsButton(this);
    m_scroll->addScrollBarWidget(m_more, Qt::AlignBottom);
    m_moreCheck = new QTimer(this);
    m_moreCheck->setSingleShot(true);
    m_moreCheck->setInterval(0);
    connect(m_moreCheck, &QTimer::timeout, this, &FilterBar::updateMoreButton);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, m_moreCheck,
            QOverload<>::of(&QTimer::start));
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, m_moreCheck,
            QOverload<>::of(&QTimer::start));
    m_scroll->viewport()->installEventFilter(this);
    m_scroll->verticalScrollBar()->installEventFilter(this);

    // The hide button stands in a column of its own left of the rows: rows
    // that scroll never take it out of sight.
    auto *hide = new QPushButton(m_hideIcons[HideFilters], QString(), this);
    hide->setStyleSheet(QStringLiteral("background:transparent;border: none;"));
    hide->setMinimumSize(HideSide, HideSide);
    hide->setMaximumSize(HideSide, HideSide);
    hide->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    hide->setAccessibleName(tr("Hide filters"));
    connect(hide, &QPushButton::clicked, this, &FilterBar::hideButtonClicked);
    m_hideButton = hide;
    hide->setToolTip(tr("Hides the filters"));
    m_foldedMore = moreCommandsButton(m_content);
    // As small as the counters: the folded row leaves the list its room.
    m_foldedMore->setFixedSize(20, 16);
    m_flow->addWidget(m_foldedMore);
}

void FilterBar::beginGroup()
{
    auto *box = new QWidget(m_content);
    m_group = new QHBoxLayout(box);
    m_group->setSpacing(2);
    m_group->setContentsMargins(0, 0, 0, 0);
    m_flow->addWidget(box);
    m_filterGroups.append(box);
}

FilterBar::Item &FilterBar::addItem(int id, Kind kind, QWidget *widget, const QString &label,
                                    bool followsFlow)
{
    Q_ASSERT(m_group && !m_items.contains(id));
    Item &item = m_items[id];
    item.kind = kind;
    item.widget = widget;
    item.followsFlow = followsFlow;
    if (!label.isNull()) {
        item.label = new QLabel(label, this);
        // The caption names its widget, for the keyboard and for tests alike.
        item.label->setBuddy(widget);
        m_group->addWidget(item.label);
    }
    m_group->addWidget(widget);
    return item;
}

QToolButton *FilterBar::moreCommandsButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setArrowType(Qt::DownArrow);
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(m_moreMenu);
    button->setToolTip(tr("More commands"));
    button->setAccessibleName(tr("More commands"));
    button->hide();
    return button;
}

QWidget *FilterBar::filterButton(const QString &text, const QString &tip, QMenu *menu)
{
    auto *button = new QPushButton(text, this);
    // The skins' style sheets address every filter button by this name.
    button->setObjectName(QStringLiteral("FilteringPushButton"));
    button->setToolTip(tip);
    button->setMenu(menu);
    return button;
}

void FilterBar::addNetworkFlow(const QString &tip)
{
    auto *menu = new QMenu(this);
    m_netEnabled = menu->addAction(tr("Enabled"));
    m_netEnabled->setCheckable(true);
    m_netDisabled = menu->addAction(tr("Disabled"));
    m_netDisabled->setCheckable(true);
    auto *label = new QLabel(tr("Network flow:"), this);
    m_netButton = filterButton(tr("Enabled"), tip, menu);
    label->setBuddy(m_netButton);
    m_group->addWidget(label);
    m_group->addWidget(m_netButton);
    connect(menu, &QMenu::triggered, this, &FilterBar::netFlowTriggered);
}

void FilterBar::addMaskFilter(int filter, const QString &label, const QString &text,
                              const QString &tip, const QList<MaskEntry> &entries, int resetMask,
                              MaskChosen chosen)
{
    auto *menu = new CheckListMenu(this);
    Item &item = addItem(filter, Kind::Mask, filterButton(text, tip, menu), label, true);
    item.menu = menu;
    item.textMark = true;
    item.maskEntries = entries;
    item.resetMask = resetMask;
    item.maskChosen = std::move(chosen);
    for (const MaskEntry &entry : entries) {
        if (entry.separatorBefore)
            menu->addSeparator();
        QAction *action = menu->addAction(entry.text);
        action->setCheckable(true);
        item.entries.append(action);
    }
    menu->addSeparator();
    item.reset = menu->addAction(tr("Reset filter"));
    connect(menu, &QMenu::triggered, this,
            [this, filter](QAction *action) { maskTriggered(filter, action); });
}

void FilterBar::addChoiceFilter(int filter, const QString &label, const QString &text,
                                const QString &tip, ChoiceHandlers handlers)
{
    auto *menu = new QMenu(this);
    Item &item = addItem(filter, Kind::Choice, filterButton(text, tip, menu), label, true);
    item.menu = menu;
    item.textMark = true;
    connect(menu, &QMenu::aboutToShow, this, handlers.wanted);
    connect(menu, &QMenu::triggered, this, [this, filter, toggled = handlers.toggled](QAction *action) {
        if (action == m_items.value(filter).reset)
            toggled(action->data(), false);
        else
            toggled(action->data(), action->isChecked());
    });
}

void FilterBar::addChooser(int chooser, const QString &label, const QString &tip,
                           ChooserChosen chosen, const QStringList &entries, bool followsFlow,
                           int minimumContentsLength)
{
    auto *combo = new QComboBox(this);
    // A wheel over the rows scrolls them, whatever chooser passes under it.
    WheelGuard::guard(combo);
    combo->setToolTip(tip);
    combo->addItems(entries);
    if (minimumContentsLength > 0) {
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(minimumContentsLength);
    }
    addItem(chooser, Kind::Chooser, combo, label, followsFlow);
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [chosen = std::move(chosen), combo](int index) { chosen(index, combo->itemText(index)); });
}

void FilterBar::addTextFilter(int filter, const QString &label, TextChanged edited,
                              TextChanged submitted, int fixedWidth)
{
    auto *edit = new QLineEdit(this);
    if (fixedWidth > 0) {
        edit->setFixedWidth(fixedWidth);
        edit->setMaximumWidth(fixedWidth);
    }
    addItem(filter, Kind::Text, edit, label, true).counts = false;
    connect(edit, &QLineEdit::textEdited, this, std::move(edited));
    if (submitted)
        connect(edit, &QLineEdit::returnPressed, this,
                [submitted = std::move(submitted), edit] { submitted(edit->text()); });
}

void FilterBar::addCommand(int command, const QIcon &icon, const QString &text,
                           const QString &tip, CommandChosen chosen, bool followsFlow)
{
    auto *button = new QPushButton(icon, text, this);
    button->setToolTip(tip);
    if (!icon.isNull() && text.isEmpty())
        button->setIconSize(QSize(16, 16));
    addItem(command, Kind::Command, button, QString(), followsFlow).counts = false;
    m_commands.append(command);
    connect(button, &QPushButton::clicked, this, [chosen = std::move(chosen)] { chosen(); });
}

void FilterBar::addCommandMenu(int item, const QString &text, const QList<MenuCommand> &commands)
{
    auto *menu = new QMenu(this);
    auto *button = new QPushButton(text, this);
    button->setMenu(menu);
    for (const MenuCommand &command : commands)
        connect(menu->addAction(command.text), &QAction::triggered, this,
                [chosen = command.chosen] { chosen(); });
    Item &added = addItem(item, Kind::CommandMenu, button, QString(), true);
    added.menu = menu;
    added.counts = false;
    m_commands.append(item);
}

void FilterBar::addCheck(int item, const QString &text, const QString &tip, CheckClicked clicked)
{
    auto *box = new QCheckBox(text, this);
    box->setToolTip(tip);
    addItem(item, Kind::Check, box, QString(), true).counts = false;
    connect(box, &QCheckBox::clicked, this, std::move(clicked));
}

void FilterBar::addCounters(const char *kind, int count)
{
    QList<QPixmap> pictures = counterPictures().value(kind);
    while (pictures.size() < count)
        pictures.append(QPixmap());
    // Each counter is an item of the flow: those that do not fit beside the
    // hide button wrap one by one, and a row scrolled away leaves the others
    // in sight. After the filters they keep to one row where the bar's width
    // holds them (applyFolding).
    m_countersFirst = m_flow->count();
    for (const QPixmap &picture : pictures) {
        auto *box = new QWidget(m_content);
        auto *layout = new QHBoxLayout(box);
        layout->setSpacing(2);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *icon = new QLabel(box);
        icon->setPixmap(picture);
        auto *count = new QLabel(QStringLiteral("0"), box);
        count->setObjectName(QStringLiteral("FilterBarCount"));
        layout->addWidget(icon);
        layout->addWidget(count);
        m_flow->addWidget(box);
        m_counters.append({box, picture, count});
    }
    m_group = nullptr;
    m_flow->setKeptTogether(m_countersFirst, m_hidden || foldedForRoom() ? 0 : int(m_counters.size()));
}

QSize FilterBar::sizeHint() const
{
    // Until a layout gives the bar its width, one row.
    const int width = testAttribute(Qt::WA_Resized)
                          ? qMax(rowsWidth(this->width()), m_content->sizeHint().width())
                          : QWIDGETSIZE_MAX / 2;
    return QSize(hideColumnWidth() + m_content->sizeHint().width(), rowsHeight(width));
}

QSize FilterBar::minimumSizeHint() const
{
    // The widest control, beside the hide button and the scroll bar; the
    // height of one row.
    const int scrollBar = m_scroll->verticalScrollBar()->sizeHint().width();
    return QSize(hideColumnWidth() + m_content->minimumSizeHint().width() + scrollBar,
                 rowsHeight(QWIDGETSIZE_MAX / 2));
}

int FilterBar::hideColumnWidth() const
{
    // As far from the rows as the flow sets its items apart.
    int spacing = m_flow->horizontalSpacing();
    if (spacing < 0)
        spacing = style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Horizontal);
    return RowsMargin + HideSide + qMax(0, spacing);
}

int FilterBar::rowsWidth(int width) const
{
    return width - hideColumnWidth();
}

int FilterBar::rowsHeight(int rowsWidth) const
{
    // The rows are never lower than the hide button beside them.
    const QMargins margins = m_flow->contentsMargins();
    return qMax(m_flow->heightForWidth(rowsWidth), margins.top() + HideSide + margins.bottom());
}

void FilterBar::padRows()
{
    // Rows that scroll stop with a row at the top, the last stop too: below
    // the last row the rows leave the room the bar shows more than them.
    const int shown = height();
    // Rows that fit the bar at its whole width need no scroll bar. Beside
    // the one they had while the bar was shorter they would wrap onto one
    // row more, and keep it for that row.
    const bool fit = m_flow->heightForWidth(rowsWidth(this->width())) <= shown;
    // Set only when it changes: each call lays the rows out again.
    const Qt::ScrollBarPolicy policy = fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    if (m_scroll->verticalScrollBarPolicy() != policy)
        m_scroll->setVerticalScrollBarPolicy(policy);
    const int width = rowsWidth(this->width()) - m_scroll->verticalScrollBar()->sizeHint().width();
    const int rows = m_flow->heightForWidth(width);
    int least = 0;
    if (!fit && rows > shown) {
        for (int stop : rowStops(width)) {
            if (stop + shown >= rows) {
                least = stop + shown;
                break;
            }
        }
    }
    if (m_content->minimumHeight() != least)
        m_content->setMinimumHeight(least);
}

void FilterBar::placeRows()
{
    const int column = hideColumnWidth();
    m_scroll->setGeometry(column, 0, qMax(0, width() - column), height());
    m_hideButton->move(RowsMargin, m_flow->contentsMargins().top());
}

bool FilterBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel
        && (watched == m_scroll->viewport() || watched == m_scroll->verticalScrollBar())
        && wheelRows(static_cast<QWheelEvent *>(event)))
        return true;
    if (watched == m_content && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        padRows();
    }
    if (watched == m_content || watched == m_scroll->viewport()) {
        switch (event->type()) {
        case QEvent::LayoutRequest:
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Show:
            m_moreCheck->start();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QList<QWidget *> FilterBar::commandWidgets() const
{
    QList<QWidget *> widgets;
    for (int id : m_commands)
        widgets << m_items.value(id).widget;
    return widgets;
}

QList<QWidget *> FilterBar::commandsOutOfSight() const
{
    QList<QWidget *> hidden;
    const QWidget *viewport = m_scroll->viewport();
    for (QWidget *widget : commandWidgets()) {
        // Commands folded with the filters are offered by the arrow beside
        // the hide button; hidden with them, by none.
        if (!widget->isVisibleTo(m_content)) {
            if (!widget->isHidden())
                hidden << widget;
            continue;
        }
        const QRect place(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
        if (!viewport->rect().contains(place))
            hidden << widget;
    }
    return hidden;
}

QList<QWidget *> FilterBar::counterWidgets() const
{
    QList<QWidget *> widgets;
    for (const Counter &counter : m_counters)
        widgets << counter.box;
    return widgets;
}

QList<int> FilterBar::countersOutOfSight() const
{
    QList<int> hidden;
    const QWidget *viewport = m_scroll->viewport();
    for (int i = 0; i < m_counters.size(); ++i) {
        const QWidget *box = m_counters.at(i).box;
        const QRect place(box->mapTo(viewport, QPoint(0, 0)), box->size());
        if (!viewport->rect().contains(place))
            hidden << i;
    }
    return hidden;
}

void FilterBar::updateMoreButton()
{
    // The arrow at the scroll bar is for commands the rows scrolled away,
    // and for counters when the arrow beside the hide button does not
    // offer them already.
    bool scrolledAway = false;
    for (QWidget *widget : commandsOutOfSight())
        scrolledAway |= widget->isVisibleTo(m_content);
    if (!m_foldedMore->isVisibleTo(m_content))
        scrolledAway |= !countersOutOfSight().isEmpty();
    m_more->setVisible(scrolledAway);
}

void FilterBar::fillMoreMenu()
{
    qDeleteAll(m_moreMenu->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly));
    m_moreMenu->clear();
    for (QWidget *widget : commandsOutOfSight()) {
        auto *button = static_cast<QPushButton *>(widget);
        // A button that shows only a picture is named by its tip.
        const QString text = button->text().isEmpty() ? button->toolTip() : button->text();
        if (QMenu *commands = button->menu()) {
            QMenu *entries = m_moreMenu->addMenu(button->icon(), text);
            entries->addActions(commands->actions());
            entries->setEnabled(button->isEnabled());
            continue;
        }
        QAction *entry = m_moreMenu->addAction(button->icon(), text);
        entry->setEnabled(button->isEnabled());
        // The bar scrolls to the command first: a field it acts on (the
        // search text beside the search button) comes into sight with it.
        connect(entry, &QAction::triggered, button, [this, button] {
            scrollToRowOf(button);
            button->click();
        });
    }
    // The counters scrolled away show below, as the bar shows them.
    const QList<int> counters = countersOutOfSight();
    if (!counters.isEmpty() && !m_moreMenu->isEmpty())
        m_moreMenu->addSeparator();
    for (int i : counters)
        m_moreMenu->addAction(QIcon(m_counters.at(i).picture), m_counters.at(i).count->text());
}

void FilterBar::resizeEvent(QResizeEvent *event)
{
    placeRows();
    padRows();
    // The rows wrap anew at another width: their height is asked again.
    if (event->oldSize().width() != event->size().width())
        updateGeometry();
    QWidget::resizeEvent(event);
}

bool FilterBar::confirmResync()
{
    return QSkinnedMessageBox::question(this, RovaneTexts::title(),
                                        tr("Enabling the network flow will require a full resync "
                                           "of the view. Do you want to continue ?"),
                                        QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
}

// ---- what the bar is told

FilterBar::Item *FilterBar::find(int id)
{
    const auto found = m_items.find(id);
    Q_ASSERT_X(found != m_items.end(), "FilterBar", "no item of that id");
    if (found == m_items.end()) {
        qCCritical(lcConsole, "filter bar: no item %d", id);
        return nullptr;
    }
    return &found.value();
}

const FilterBar::Item *FilterBar::find(int id) const
{
    return const_cast<FilterBar *>(this)->find(id);
}

const FilterBar::Item *FilterBar::find(int id, Kind kind) const
{
    return const_cast<FilterBar *>(this)->find(id, kind);
}

FilterBar::Item *FilterBar::find(int id, Kind kind)
{
    Item *item = find(id);
    Q_ASSERT_X(!item || item->kind == kind, "FilterBar", "item of another kind");
    if (item && item->kind != kind) {
        qCCritical(lcConsole, "filter bar: item %d is of another kind", id);
        return nullptr;
    }
    return item;
}

void FilterBar::setMask(int filter, int mask)
{
    const Item *item = find(filter, Kind::Mask);
    if (!item)
        return;
    for (int i = 0; i < item->entries.size(); ++i)
        item->entries.at(i)->setChecked((mask & item->maskEntries.at(i).testBit) != 0);
}

void FilterBar::setChoices(int filter, const QList<Choice> &choices, bool resetChecked,
                           const QVariant &resetData)
{
    Item *item = find(filter, Kind::Choice);
    if (!item)
        return;
    // The entries of the previous opening go with the clear.
    item->menu->clear();
    item->reset = item->menu->addAction(tr("Reset filter"));
    item->reset->setCheckable(true);
    item->reset->setData(resetData);
    item->reset->setChecked(resetChecked);
    item->menu->addSeparator();
    for (const Choice &choice : choices) {
        QAction *action = item->menu->addAction(choice.text);
        action->setCheckable(true);
        action->setData(choice.data);
        action->setChecked(choice.checked);
    }
}

void FilterBar::setChooserEntries(int chooser, const QStringList &entries, int current)
{
    const Item *item = find(chooser, Kind::Chooser);
    if (!item)
        return;
    auto *combo = static_cast<QComboBox *>(item->widget);
    const bool blocked = combo->blockSignals(true);
    combo->clear();
    combo->addItems(entries);
    combo->setCurrentIndex(current);
    combo->blockSignals(blocked);
}

void FilterBar::setChooserIndex(int chooser, int index)
{
    if (const Item *item = find(chooser, Kind::Chooser))
        static_cast<QComboBox *>(item->widget)->setCurrentIndex(index);
}

void FilterBar::setFilterText(int filter, const QString &text)
{
    if (const Item *item = find(filter, Kind::Text))
        static_cast<QLineEdit *>(item->widget)->setText(text);
}

void FilterBar::setChecked(int id, bool checked)
{
    const Item *item = find(id, Kind::Check);
    if (!item)
        return;
    auto *box = static_cast<QCheckBox *>(item->widget);
    const bool blocked = box->blockSignals(true);
    box->setChecked(checked);
    box->blockSignals(blocked);
}

void FilterBar::setFiltered(int id, bool filtered)
{
    Item *item = find(id);
    if (!item)
        return;
    // A text filter says this at every keystroke: the sheet is set again only
    // when the state changes, since setting it polishes the widget anew.
    if (item->filtered != filtered)
        item->widget->setStyleSheet(filtered ? QLatin1String(FilteredStyle) : QString());
    item->filtered = filtered;
    if (item->textMark)
        static_cast<QPushButton *>(item->widget)->setText(filtered ? tr("Filtered")
                                                                   : tr("Not filtered"));
}

bool FilterBar::isFiltered(int id) const
{
    const Item *item = find(id);
    return item && item->filtered;
}

void FilterBar::setAllowed(int id, bool allowed)
{
    Item *item = find(id);
    if (!item)
        return;
    item->allowed = allowed;
    applyEnabled(*item);
}

void FilterBar::applyEnabled(const Item &item)
{
    const bool enabled = item.allowed && (m_flowEnabled || !item.followsFlow);
    item.widget->setEnabled(enabled);
    if (item.label)
        item.label->setEnabled(m_flowEnabled || !item.followsFlow);
}

void FilterBar::setCounts(const QList<int> &counts)
{
    for (int i = 0; i < counts.size() && i < m_counters.size(); ++i)
        m_counters.at(i).count->setText(QString::number(counts.at(i)));
}

// ---- the user's choices

int FilterBar::checkedMask(int filter) const
{
    const Item *item = find(filter, Kind::Mask);
    int mask = 0;
    for (int i = 0; item && i < item->entries.size(); ++i)
        if (item->entries.at(i)->isChecked())
            mask |= item->maskEntries.at(i).bits;
    return mask;
}

int FilterBar::chooserIndex(int chooser) const
{
    const Item *item = find(chooser, Kind::Chooser);
    return item ? static_cast<const QComboBox *>(item->widget)->currentIndex() : -1;
}

void FilterBar::maskTriggered(int filter, QAction *action)
{
    const Item *item = find(filter, Kind::Mask);
    if (!item)
        return;
    if (action == item->reset)
        setMask(filter, item->resetMask);
    item->maskChosen(checkedMask(filter));
}

void FilterBar::netFlowTriggered(QAction *action)
{
    const bool enabling = action == m_netEnabled;
    if (enabling && !confirmResync()) {
        // The menu ticked the entry itself; the marks go back to the flow in force.
        changeNetFilter(m_flowEnabled);
        return;
    }
    emit netFlowChosen(enabling);
    changeNetFilter(enabling);
    if (enabling)
        emit resyncRequested();
}

void FilterBar::changeNetFilter(bool enabled)
{
    m_flowEnabled = enabled;
    m_netEnabled->setChecked(enabled);
    m_netDisabled->setChecked(!enabled);
    auto *button = static_cast<QPushButton *>(m_netButton);
    button->setText(enabled ? tr("Enabled") : tr("Disabled"));
    button->setStyleSheet(enabled ? QString() : QLatin1String(FilteredStyle));
    for (const Item &item : qAsConst(m_items))
        applyEnabled(item);
    emit flowChanged(enabled);
}

// ---- hiding

bool FilterBar::filtersActive() const
{
    for (const Item &item : m_items)
        if (item.counts && item.filtered)
            return true;
    return false;
}

void FilterBar::setFiltersHidden(bool hidden)
{
    m_hidden = hidden;
    // Chosen here only: a later change of a filter leaves the picture as it is.
    m_hideIconKind = HideFilters;
    applyFolding();
}

void FilterBar::hideButtonClicked()
{
    // The button hides what shows, and shows what is hidden or folded: the
    // filters the user opened stay open at any size.
    const bool shown = !m_hidden && !foldedForRoom();
    m_openedByUser = !shown;
    // Opened, the filters ask their view for the room to show every row;
    // hidden, they give back what they took.
    m_roomWished = !shown;
    if (shown)
        giveRoomBack();
    setFiltersHidden(shown);
}

void FilterBar::giveRoomBack()
{
    const LentRoom lent = m_lent;
    m_lent = {};
    // Docks the user resized, closed or moved since keep what they have.
    QMainWindow *window = nullptr;
    QList<QDockWidget *> docks;
    for (int i = 0; i < lent.docks.size(); ++i) {
        QDockWidget *dock = lent.docks.at(i);
        if (!dock || !dock->isVisible() || dock->isFloating() || dock->height() != lent.after.at(i))
            return;
        window = qobject_cast<QMainWindow *>(dock->parentWidget());
        docks << dock;
    }
    if (window)
        window->resizeDocks(docks, lent.before, Qt::Vertical);
}

bool FilterBar::takeRoomWish()
{
    const bool wished = m_roomWished;
    m_roomWished = false;
    return wished;
}

void FilterBar::askForRoom(int pixels)
{
    // Later, out of the layout that measured the want: the main window lays
    // its docks out anew.
    QTimer::singleShot(0, this, [this, pixels] {
        QWidget *widget = parentWidget();
        while (widget && !qobject_cast<QDockWidget *>(widget))
            widget = widget->parentWidget();
        auto *dock = static_cast<QDockWidget *>(widget);
        auto *window = dock && !dock->isFloating() ? qobject_cast<QMainWindow *>(dock->parentWidget()) : nullptr;
        if (!window)
            return;
        // The docks above and below it in its column give what they can
        // spare, evenly: a view under a bar keeps its bar's first row and
        // two rows of its list. The column keeps its height, so the window
        // places each dock as asked.
        QList<QDockWidget *> column;
        for (QDockWidget *other : window->findChildren<QDockWidget *>())
            if (other != dock && other->isVisible() && !other->isFloating()
                && window->dockWidgetArea(other) == window->dockWidgetArea(dock) && other->x() == dock->x()
                && other->width() == dock->width())
                column << other;
        QList<int> heights;
        QList<int> spares;
        for (QDockWidget *other : qAsConst(column)) {
            int least = qMax(other->minimumSizeHint().height(), other->minimumHeight());
            const FilterBar *bar = other->findChild<FilterBar *>();
            QWidget *holder = bar ? bar->parentWidget() : nullptr;
            if (const auto *layout = holder ? dynamic_cast<const FilterBarLayout *>(holder->layout()) : nullptr)
                least = qMax(least, other->height() - holder->height() + layout->keptHeight());
            heights << other->height();
            spares << qMax(0, other->height() - least);
        }
        int missing = pixels;
        for (int giving = int(column.size()); missing > 0 && giving > 0;) {
            const int share = qMax(1, missing / giving);
            giving = 0;
            for (int i = 0; i < column.size() && missing > 0; ++i) {
                const int given = std::min({share, spares.at(i), missing});
                heights[i] -= given;
                spares[i] -= given;
                missing -= given;
                if (spares.at(i) > 0)
                    ++giving;
            }
        }
        if (missing == pixels)
            return;
        column << dock;
        heights << dock->height() + pixels - missing;
        LentRoom lent;
        for (QDockWidget *placed : qAsConst(column)) {
            lent.docks << placed;
            lent.before << placed->height();
        }
        window->resizeDocks(column, heights, Qt::Vertical);
        window->layout()->activate();
        for (QDockWidget *placed : qAsConst(column))
            lent.after << placed->height();
        m_lent = lent;
    });
}

void FilterBar::setFoldedForRoom(bool folded)
{
    if (folded == m_foldedForRoom)
        return;
    m_foldedForRoom = folded;
    applyFolding();
}

void FilterBar::applyFolding()
{
    const bool show = !m_hidden && !foldedForRoom();
    for (QWidget *group : qAsConst(m_filterGroups))
        group->setVisible(show);
    // Below the filters the counters make one row rather than leave the
    // last of them alone on the next; folded, as many as fit stand beside
    // the hide button, the others offered by its arrow.
    m_flow->setKeptTogether(m_countersFirst, show ? int(m_counters.size()) : 0);
    const int margin = show ? RowsMargin : FoldedMargin;
    m_flow->setContentsMargins(0, margin, RowsMargin, margin);
    placeRows();
    bool folds = false;
    for (int id : qAsConst(m_commands))
        folds |= !m_items.value(id).widget->isHidden();
    m_foldedMore->setVisible(foldedForRoom() && folds);
    if (show)
        m_hideIconKind = HideFilters;
    else if (m_hideIconKind == HideFilters)
        m_hideIconKind = filtersActive() || m_netDisabled->isChecked() ? ShowFiltersFiltered
                                                                           : ShowFilters;
    auto *button = static_cast<QPushButton *>(m_hideButton);
    button->setIcon(m_hideIcons[m_hideIconKind]);
    button->setToolTip(show ? tr("Hides the filters")
                       : m_hidden ? tr("Shows the filters")
                                  : tr("Shows the filters, folded to leave the list room"));
    // The rows change: the bar asks for its new height at once.
    updateGeometry();
}

int FilterBar::unfoldedHeight(int width) const
{
    const QMargins margins = m_flow->contentsMargins();
    return qMax(m_flow->heightForWidth(rowsWidth(width),
                                       [this](const QWidget *widget) {
                                           return m_filterGroups.contains(const_cast<QWidget *>(widget))
                                                  || !widget->isHidden();
                                       })
                    - margins.top() - margins.bottom(),
                HideSide)
           + 2 * RowsMargin;
}

QList<int> FilterBar::scrolledRowFeet(int width) const
{
    // Scrolling, the rows wrap beside the scroll bar; below each row the
    // gap to the next one, or the bottom margin, shows as at the bar's foot.
    const int scrolling = rowsWidth(width) - m_scroll->verticalScrollBar()->sizeHint().width();
    const int below = qMax(0, qMin(m_flow->contentsMargins().bottom(), m_flow->verticalSpacing()));
    QList<int> feet;
    for (int bottom : m_flow->lineBottoms(scrolling))
        feet << bottom + below;
    return feet;
}

int FilterBar::rowsScrolled() const
{
    return m_scroll->verticalScrollBar()->value();
}

void FilterBar::setRowsScrolled(int value)
{
    m_scroll->verticalScrollBar()->setValue(value);
}

QList<int> FilterBar::rowStops(int width) const
{
    // A row shows at the top as the first row does, its top margin above
    // it, as far as that leaves the row above out of sight.
    const QList<int> tops = m_flow->lineTops(width);
    const QList<int> bottoms = m_flow->lineBottoms(width);
    const int margin = m_flow->contentsMargins().top();
    QList<int> stops;
    for (int line = 0; line < tops.size(); ++line)
        stops << (line == 0 ? 0 : qMax(tops.at(line) - margin, bottoms.value(line - 1)));
    return stops;
}

void FilterBar::scrollToRowOf(QWidget *widget)
{
    // The row shows at the top, whole in a bar that ends at a row's foot.
    QWidget *item = widget;
    while (item->parentWidget() && item->parentWidget() != m_content)
        item = item->parentWidget();
    const int width = m_scroll->viewport()->width();
    const QList<int> tops = m_flow->lineTops(width);
    const QList<int> stops = rowStops(width);
    int value = 0;
    for (int line = 0; line < tops.size() && tops.at(line) <= item->y(); ++line)
        value = stops.at(line);
    m_scroll->verticalScrollBar()->setValue(value);
}

bool FilterBar::wheelRows(const QWheelEvent *wheel)
{
    QScrollBar *bar = m_scroll->verticalScrollBar();
    if (bar->maximum() <= 0 || wheel->angleDelta().y() == 0)
        return false;
    // Shut, the bar keeps its first row in sight: the counters wrapped
    // below it are offered by the arrow, and a notch would leave the last
    // of them alone in the bar.
    if (m_hidden || foldedForRoom())
        return true;
    m_wheelAngle += wheel->angleDelta().y();
    const int notches = m_wheelAngle / QWheelEvent::DefaultDeltasPerStep;
    m_wheelAngle -= notches * QWheelEvent::DefaultDeltasPerStep;

    // Where each row stands at the bar's top, as scrollToRowOf puts it.
    const QList<int> tops = rowStops(m_scroll->viewport()->width());
    int value = bar->value();
    for (int notch = 0; notch < qAbs(notches); ++notch) {
        // A wheel turned away from the user scrolls up.
        if (notches > 0) {
            auto above = std::lower_bound(tops.cbegin(), tops.cend(), value);
            value = above == tops.cbegin() ? 0 : *(above - 1);
        } else {
            auto below = std::upper_bound(tops.cbegin(), tops.cend(), value);
            value = below == tops.cend() ? bar->maximum() : *below;
        }
        value = qBound(0, value, bar->maximum());
    }
    bar->setValue(value);
    return true;
}

int FilterBar::wholeRowsHeight(int width, int height) const
{
    if (rowsHeight(rowsWidth(width)) <= height)
        return height;
    int whole = height;
    for (int foot : scrolledRowFeet(width))
        if (foot <= height)
            whole = foot;
    return whole;
}

int FilterBar::firstRowHeight(int width) const
{
    const int all = rowsHeight(rowsWidth(width));
    const QList<int> feet = scrolledRowFeet(width);
    const QMargins margins = m_flow->contentsMargins();
    return feet.isEmpty() ? all : qMax(qMin(all, feet.first()), margins.top() + HideSide + margins.bottom());
}

// ---- the holder's layout

int FilterBarLayout::listHeightFor(const QAbstractItemView *list, int rows)
{
    const QAbstractItemModel *model = list->model();
    // A view that lays its rows out first when it paints is not made to
    // gather and sort them all here, in the turn that opens it.
    const auto *deferred = dynamic_cast<const DeferredLayoutTreeView *>(list);
    const bool rowsKnown = !deferred || deferred->rowsLaidOut();
    int row = rowsKnown && model && model->rowCount(list->rootIndex()) > 0 ? list->sizeHintForRow(0) : 0;
    // Before data comes, a line of text beside a small picture.
    const int picture = list->iconSize().isValid() ? list->iconSize().height() : 16;
    row = qMax(row, qMax(list->fontMetrics().height(), picture) + 4);
    int height = 2 * list->frameWidth() + rows * row;
    if (const auto *tree = qobject_cast<const QTreeView *>(list); tree && !tree->isHeaderHidden())
        height += tree->header()->sizeHint().height();
    if (list->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        height += list->horizontalScrollBar()->sizeHint().height();
    return height;
}

FilterBarLayout::FilterBarLayout(QWidget *parent) : QVBoxLayout(parent)
{
    setSpacing(0);
    setContentsMargins(0, 0, 0, 0);
}

int FilterBarLayout::keptHeight() const
{
    QList<QLayoutItem *> shown;
    for (int i = 0; i < count(); ++i)
        if (!itemAt(i)->isEmpty())
            shown << itemAt(i);
    const auto *bar = shown.size() >= 2 ? qobject_cast<const FilterBar *>(shown.at(0)->widget()) : nullptr;
    const auto *list = shown.size() >= 2 ? qobject_cast<const QAbstractItemView *>(shown.at(1)->widget()) : nullptr;
    if (!bar || !list)
        return minimumSize().height();
    // Short of room a bar the user did not open folds to one row.
    const int barHeight =
        bar->openedByUser() ? bar->firstRowHeight(geometry().width()) : bar->minimumSizeHint().height();
    return barHeight + listHeightFor(list, OpenedKeptRows);
}

void FilterBarLayout::setGeometry(const QRect &rect)
{
    QList<QLayoutItem *> shown;
    for (int i = 0; i < count(); ++i)
        if (!itemAt(i)->isEmpty())
            shown << itemAt(i);
    auto *bar = shown.isEmpty() ? nullptr : qobject_cast<FilterBar *>(shown.first()->widget());
    // The box's own placement below may make the bar taller for a moment:
    // its rows stay scrolled where they were.
    const int scrolled = bar ? bar->rowsScrolled() : 0;
    QVBoxLayout::setGeometry(rect);
    if (shown.size() < 2 || !bar)
        return;
    // A list keeps its first rows; filters the user opened take all but
    // fewer of them.
    const auto *list = qobject_cast<const QAbstractItemView *>(shown.at(1)->widget());
    const int kept = list ? listHeightFor(list, bar->openedByUser() ? OpenedKeptRows : KeptRows) : 0;
    if (list && !bar->openedByUser()) {
        const bool folded = bar->unfoldedHeight(rect.width()) > rect.height() - kept;
        if (folded != bar->foldedForRoom()) {
            bar->setFoldedForRoom(folded);
            QVBoxLayout::setGeometry(rect);
        }
    }
    // The box shares a shortage out evenly: the bar takes it back from the
    // others as far as they can give.
    QVector<int> heights;
    for (QLayoutItem *item : shown)
        heights << item->geometry().height();
    const int rows = shown.first()->sizeHint().height();
    int wanted = rows - heights.first();
    for (int i = 1; i < shown.size() && wanted > 0; ++i) {
        int least = shown.at(i)->minimumSize().height();
        if (i == 1)
            least = qMax(least, kept);
        const int spare = qMin(wanted, heights[i] - least);
        if (spare > 0) {
            heights[i] -= spare;
            heights[0] += spare;
            wanted -= spare;
        }
    }
    // Filters just opened that still lack room ask the view's dock for it.
    if (bar->takeRoomWish() && wanted > 0)
        bar->askForRoom(wanted);
    // Filters the user opened where they do not fit scroll: the list keeps
    // its rows from the bar, down to the bar's first row (the bar's least
    // height shows that row, the list giving up rows for it).
    if (list && heights[1] < kept) {
        const int spare = qMin(kept - heights[1], heights[0] - bar->firstRowHeight(rect.width()));
        if (spare > 0) {
            heights[0] -= spare;
            heights[1] += spare;
        }
    }
    // A bar that scrolls ends at the foot of a row; the list takes the rest.
    const int whole = bar->wholeRowsHeight(rect.width(), heights[0]);
    heights[1] += heights[0] - whole;
    heights[0] = whole;
    int y = rect.y();
    for (int i = 0; i < shown.size(); ++i) {
        const QRect place = shown.at(i)->geometry();
        shown.at(i)->setGeometry(QRect(place.x(), y, place.width(), heights.at(i)));
        y += heights.at(i);
    }
    bar->setRowsScrolled(scrolled);
}
