#pragma once

#include <QHash>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>

class QAbstractItemView;
class QAction;
class QDockWidget;
class QFlowLayout;
class QHBoxLayout;
class QLabel;
class QMenu;
class QScrollArea;
class QTimer;
class QToolButton;
class QWheelEvent;

// The strip above a view: a button that hides the filters, the network flow
// switch, filter buttons with their menus, choosers, text filters, command
// buttons and counters, laid out in a flow. The bar owns its widgets and
// menus. Each item is added with the handler of what the user does with
// it, typed by the item's kind, so that the compiler checks the pairing;
// the bar is told what to show by the id its view gives the item. A bar
// given less height than its rows need scrolls them, so that every control
// stays reachable; its layout folds the filters away where showing them
// would leave the list below too few rows.
class FilterBar : public QWidget
{
    Q_OBJECT

public:
    // The mark of a filter that hides something, and of a flow switched off.
    static constexpr const char *FilteredStyle = "border: 1px solid red;";

    // An entry of a filter menu whose entries stand for bits of a mask.
    struct MaskEntry
    {
        QString text;
        int bits;        // what a ticked entry adds to the mask
        int testBit;     // the bit by which a mask ticks the entry
        bool separatorBefore = false;
    };
    // An entry of a menu refilled each time it opens.
    struct Choice
    {
        QString text;
        QVariant data;
        bool checked = false;
    };
    // An entry of a command menu and what choosing it does.
    struct MenuCommand
    {
        QString text;
        std::function<void()> chosen;
    };
    // What the user does with an item: a mask filter's ticked bits (after
    // its entries were ticked, or its "Reset filter" chosen); a chooser's
    // index and text; a text filter's text; a check box's state.
    using MaskChosen = std::function<void(int mask)>;
    using ChooserChosen = std::function<void(int index, const QString &text)>;
    using TextChanged = std::function<void(const QString &text)>;
    using CommandChosen = std::function<void()>;
    using CheckClicked = std::function<void(bool checked)>;
    // A refilled menu: wanted as it opens (the view answers with
    // setChoices); toggled for an entry, and for "Reset filter" with the
    // reset data setChoices gave it, unticked.
    struct ChoiceHandlers
    {
        std::function<void()> wanted;
        std::function<void(const QVariant &data, bool checked)> toggled;
    };
    // Which of the hide button's pictures shows.
    enum HideIcon { HideFilters, ShowFilters, ShowFiltersFiltered };

    // A counter's picture: its skin group and file.
    struct CounterPicture
    {
        const char *group;
        const char *file;
    };

    explicit FilterBar(QWidget *parent);

    // Loads the counter pictures of a kind of bar from the skin, once,
    // before any bar of that kind is built; a missing file leaves its
    // picture empty.
    static void loadCounterPictures(const char *kind, const QList<CounterPicture> &pictures);

    void setCounts(const QList<int> &counts);

    // Hidden by the user (or by the view's saved state).
    bool filtersHidden() const { return m_hidden; }
    // Folded for the list's sake: the filters do not show until the user
    // opens them or the view grows.
    bool foldedForRoom() const { return m_foldedForRoom && !m_openedByUser; }
    // The user opened the filters, folded or hidden before, with the button.
    bool openedByUser() const { return m_openedByUser; }
    // The layout's verdict: whether the filters fit beside the list.
    void setFoldedForRoom(bool folded);
    // The bar's height at that width with the filters shown, however they
    // show now.
    int unfoldedHeight(int width) const;
    // At most `height`, the height that ends at the foot of a row where the
    // rows at that width need more and scroll; `height` where they fit, or
    // where not even the first row does.
    int wholeRowsHeight(int width, int height) const;
    // The least height that shows the first row whole at that width.
    int firstRowHeight(int width) const;
    // Whether the user has just opened the filters and the view is yet to
    // give them room; asked once.
    bool takeRoomWish();
    // Asks the view's dock, docked in a main window, to grow by `pixels`.
    void askForRoom(int pixels);
    // How far the rows are scrolled, in pixels.
    int rowsScrolled() const;
    void setRowsScrolled(int value);
    bool flowEnabled() const { return m_flowEnabled; }
    HideIcon hideIcon() const { return m_hideIconKind; }

    // The command buttons, in bar order.
    QList<QWidget *> commandWidgets() const;
    // The counters, each a picture and its count, in bar order.
    QList<QWidget *> counterWidgets() const;
    // The arrow beside the rows, shown while some command button is out of
    // sight, or a counter unless the arrow beside the hide button shows:
    // its menu holds those commands, then those counters.
    QToolButton *moreButton() const { return m_more; }
    // The arrow beside the hide button, shown while the bar folds the
    // filters away to leave the list its rows: its menu holds the commands
    // folded away with them. Filters the user hid need no arrow.
    QToolButton *foldedMoreButton() const { return m_foldedMore; }

    // The full height of the wrapped rows at the bar's width; one row at least.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    // Shows the network flow in force and enables the filters with it.
    void changeNetFilter(bool enabled);
    void setFiltersHidden(bool hidden);

signals:
    // The user switched the flow (after agreeing to the resync when
    // enabling); the bar shows the new flow already.
    void netFlowChosen(bool enabled);
    // The flow was switched on: the view's whole list is to come again.
    void resyncRequested();
    // The flow in force changed: the view below follows it.
    void flowChanged(bool enabled);

protected:
    // What the bar shows, by the ids its kind of bar gave (FilterBarOf takes
    // them as its enum). An id the bar has not got, or of an item of another
    // kind, is a fault of the caller: it asserts, and changes nothing.
    void setMask(int filter, int mask);
    void setChoices(int filter, const QList<Choice> &choices, bool resetChecked,
                    const QVariant &resetData);
    void setChooserEntries(int chooser, const QStringList &entries, int current);
    void setChooserIndex(int chooser, int index);
    void setFilterText(int filter, const QString &text);
    void setChecked(int item, bool checked);
    // A filter that filters something shows the red border; a filter button
    // built with a text mark also reads "Filtered" or "Not filtered".
    void setFiltered(int item, bool filtered);
    // An item allowed to work is enabled while the flow is on (or always,
    // when it does not follow the flow).
    void setAllowed(int item, bool allowed);
    bool isFiltered(int item) const;

    // Building, in layout order: each group is one box of the flow.
    void beginGroup();
    void addNetworkFlow(const QString &tip);
    void addMaskFilter(int filter, const QString &label, const QString &text, const QString &tip,
                       const QList<MaskEntry> &entries, int resetMask, MaskChosen chosen);
    void addChoiceFilter(int filter, const QString &label, const QString &text,
                         const QString &tip, ChoiceHandlers handlers);
    void addChooser(int chooser, const QString &label, const QString &tip, ChooserChosen chosen,
                    const QStringList &entries = {}, bool followsFlow = true,
                    int minimumContentsLength = 0);
    // A text filter says each edit, and Return where it takes it.
    void addTextFilter(int filter, const QString &label, TextChanged edited,
                       TextChanged submitted = {}, int fixedWidth = 0);
    void addCommand(int command, const QIcon &icon, const QString &text, const QString &tip,
                    CommandChosen chosen, bool followsFlow = true);
    void addCommandMenu(int item, const QString &text, const QList<MenuCommand> &commands);
    void addCheck(int item, const QString &text, const QString &tip, CheckClicked clicked);
    // The counters, with the pictures loaded for the kind of bar.
    void addCounters(const char *kind, int count);
    // Asks before a resync; a view may ask through its own prompts.
    virtual bool confirmResync();
    // Whether a filter narrows the view, for the hide button's picture; by
    // default a filter marked as filtering.
    virtual bool filtersActive() const;
    // The bits of a mask filter's ticked entries.
    int checkedMask(int filter) const;
    int chooserIndex(int chooser) const;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Kind { Mask, Choice, Chooser, Text, Command, CommandMenu, Check };
    struct Item
    {
        Kind kind = Kind::Command;
        QWidget *widget = nullptr;
        QLabel *label = nullptr;
        QMenu *menu = nullptr;
        QList<QAction *> entries;
        QList<MaskEntry> maskEntries;
        QAction *reset = nullptr;
        int resetMask = 0;
        MaskChosen maskChosen;
        bool textMark = false;
        bool followsFlow = true;
        bool allowed = true;
        bool filtered = false;
        bool counts = true;
    };
    Item &addItem(int id, Kind kind, QWidget *widget, const QString &label, bool followsFlow);
    // The item of that id (and kind); null, after an assertion, when there
    // is none.
    Item *find(int id);
    Item *find(int id, Kind kind);
    const Item *find(int id) const;
    const Item *find(int id, Kind kind) const;
    QWidget *filterButton(const QString &text, const QString &tip, QMenu *menu);
    // A hidden arrow that opens the menu of the commands out of sight.
    QToolButton *moreCommandsButton(QWidget *parent);
    void applyEnabled(const Item &item);
    void netFlowTriggered(QAction *action);
    void maskTriggered(int filter, QAction *action);
    // The command buttons that the bar's view does not show whole.
    QList<QWidget *> commandsOutOfSight() const;
    // The indexes of the counters that the bar's view does not show whole.
    QList<int> countersOutOfSight() const;
    void updateMoreButton();
    void fillMoreMenu();
    // Shows or hides the filters as the user's choice and the room say.
    void applyFolding();
    // Where the rows stop, scrolled, with each row at the bar's top, for
    // rows of that width.
    QList<int> rowStops(int width) const;
    // Scrolls the row that holds the widget to the bar's top.
    void scrollToRowOf(QWidget *widget);
    // A wheel over the rows moves them a whole row a notch, so that a row
    // stops at the bar's top as the first row does, while the filters show;
    // false when the rows do not scroll.
    bool wheelRows(const QWheelEvent *wheel);
    // The heights at which the bar, scrolling at that width, ends at the
    // foot of a row, top to bottom.
    QList<int> scrolledRowFeet(int width) const;
    void hideButtonClicked();
    // The hide button's column, left of the rows: the rows' left margin, the
    // button, and the gap to the rows.
    int hideColumnWidth() const;
    // The rows' width in a bar of that width.
    int rowsWidth(int width) const;
    // The rows' height at that width of theirs, the hide button's at least.
    int rowsHeight(int rowsWidth) const;
    // The rows beside the hide button's column.
    void placeRows();
    // Gives rows that scroll the height that lets them stop with their last
    // row at the top as the others.
    void padRows();
    // Gives the docks of the view's column the heights they had before the
    // opened filters took room from them.
    void giveRoomBack();

    QHash<int, Item> m_items;
    QList<int> m_commands; // the command items' ids, in bar order
    QToolButton *m_more = nullptr;
    QToolButton *m_foldedMore = nullptr;
    QMenu *m_moreMenu = nullptr;
    // Runs once the rows have their places after a change.
    QTimer *m_moreCheck = nullptr;
    QScrollArea *m_scroll = nullptr;
    // The wheel's turn not yet a whole notch (a fine-grained wheel).
    int m_wheelAngle = 0;
    QWidget *m_content = nullptr;
    QFlowLayout *m_flow = nullptr;
    QHBoxLayout *m_group = nullptr;
    // The boxes that hide with the filters; the hide button and the
    // counters stay.
    QList<QWidget *> m_filterGroups;
    QWidget *m_hideButton = nullptr;
    QIcon m_hideIcons[3];
    HideIcon m_hideIconKind = HideFilters;
    bool m_hidden = false;
    bool m_foldedForRoom = false;
    bool m_openedByUser = false;
    bool m_roomWished = false;
    // The docks of the view's column as they were before opened filters
    // took room from them, and as they were left: the room goes back when
    // the user hides the filters, unless the docks were resized since.
    struct LentRoom
    {
        QList<QPointer<QDockWidget>> docks;
        QList<int> before;
        QList<int> after;
    };
    LentRoom m_lent;
    bool m_flowEnabled = true;
    QWidget *m_netButton = nullptr;
    QAction *m_netEnabled = nullptr;
    QAction *m_netDisabled = nullptr;
    struct Counter
    {
        QWidget *box;
        QPixmap picture;
        QLabel *count;
    };
    QList<Counter> m_counters;
    // The first counter's place in the flow.
    int m_countersFirst = 0;
};

// A kind of filter bar whose items are known by the cases of one enum: an
// id of another kind of bar, or a bare number, does not compile.
template <typename Id>
class FilterBarOf : public FilterBar
{
public:
    using FilterBar::FilterBar;

    void setMask(Id filter, int mask) { FilterBar::setMask(int(filter), mask); }
    void setChoices(Id filter, const QList<Choice> &choices, bool resetChecked,
                    const QVariant &resetData)
    {
        FilterBar::setChoices(int(filter), choices, resetChecked, resetData);
    }
    void setChooserEntries(Id chooser, const QStringList &entries, int current)
    {
        FilterBar::setChooserEntries(int(chooser), entries, current);
    }
    void setChooserIndex(Id chooser, int index) { FilterBar::setChooserIndex(int(chooser), index); }
    void setFilterText(Id filter, const QString &text) { FilterBar::setFilterText(int(filter), text); }
    void setChecked(Id item, bool checked) { FilterBar::setChecked(int(item), checked); }
    void setFiltered(Id item, bool filtered) { FilterBar::setFiltered(int(item), filtered); }
    void setAllowed(Id item, bool allowed) { FilterBar::setAllowed(int(item), allowed); }
    bool isFiltered(Id item) const { return FilterBar::isFiltered(int(item)); }

protected:
    void addMaskFilter(Id filter, const QString &label, const QString &text, const QString &tip,
                       const QList<MaskEntry> &entries, int resetMask, MaskChosen chosen)
    {
        FilterBar::addMaskFilter(int(filter), label, text, tip, entries, resetMask,
                                 std::move(chosen));
    }
    void addChoiceFilter(Id filter, const QString &label, const QString &text, const QString &tip,
                         ChoiceHandlers handlers)
    {
        FilterBar::addChoiceFilter(int(filter), label, text, tip, std::move(handlers));
    }
    void addChooser(Id chooser, const QString &label, const QString &tip, ChooserChosen chosen,
                    const QStringList &entries = {}, bool followsFlow = true,
                    int minimumContentsLength = 0)
    {
        FilterBar::addChooser(int(chooser), label, tip, std::move(chosen), entries, followsFlow,
                              minimumContentsLength);
    }
    void addTextFilter(Id filter, const QString &label, TextChanged edited,
                       TextChanged submitted = {}, int fixedWidth = 0)
    {
        FilterBar::addTextFilter(int(filter), label, std::move(edited), std::move(submitted),
                                 fixedWidth);
    }
    void addCommand(Id command, const QIcon &icon, const QString &text, const QString &tip,
                    CommandChosen chosen, bool followsFlow = true)
    {
        FilterBar::addCommand(int(command), icon, text, tip, std::move(chosen), followsFlow);
    }
    void addCommandMenu(Id item, const QString &text, const QList<MenuCommand> &commands)
    {
        FilterBar::addCommandMenu(int(item), text, commands);
    }
    void addCheck(Id item, const QString &text, const QString &tip, CheckClicked clicked)
    {
        FilterBar::addCheck(int(item), text, tip, std::move(clicked));
    }
    int checkedMask(Id filter) const { return FilterBar::checkedMask(int(filter)); }
    int chooserIndex(Id chooser) const { return FilterBar::chooserIndex(int(chooser)); }
};

// A view's holder: its filter bar on top, the view (or what stands for it)
// below. A list below keeps room for its first rows: the bar folds its
// filters away when they would take that room, until the user opens them.
// The bar gets the height of its rows as long as what is below keeps that
// room (or its minimum), and scrolls its rows when it gets less. Filters
// the user opened take the list's rows but two, and ask the view's dock to
// grow where that is not enough; where they still do not fit they show
// their first row whole at least, the list giving up rows for it. A bar
// that scrolls ends at the foot of a row: none shows cut.
class FilterBarLayout : public QVBoxLayout
{
public:
    // The rows of data a list keeps in sight under its bar.
    static constexpr int KeptRows = 4;
    // The rows it keeps under filters the user opened.
    static constexpr int OpenedKeptRows = 2;

    explicit FilterBarLayout(QWidget *parent = nullptr);

    // The height a list needs to show `rows` rows of data whole, with its
    // header, frame and a horizontal scroll bar.
    static int listHeightFor(const QAbstractItemView *list, int rows);

    // The least height that keeps the list's rows under the bar the user
    // opened, or under the folded bar: the bar's first row over two rows of
    // the list.
    int keptHeight() const;
    void setGeometry(const QRect &rect) override;
};
