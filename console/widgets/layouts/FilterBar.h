#pragma once

#include <QHash>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QVBoxLayout>
#include <QStringList>
#include <QVariant>
#include <QWidget>

class QAction;
class QFlowLayout;
class QHBoxLayout;
class QLabel;
class QMenu;
class QScrollArea;

// The strip above a view: a button that hides the filters, the network flow
// switch, filter buttons with their menus, choosers, text filters, command
// buttons and counters, laid out in a flow. The bar owns its widgets and
// menus; it says through signals what the user chose and is told what to
// show. Each item is known by the id its view gives it. A bar given less
// height than its rows need scrolls them, so that every control stays
// reachable.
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

    // What the bar shows.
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
    void setCounts(const QList<int> &counts);

    bool filtersHidden() const { return m_hidden; }
    bool flowEnabled() const { return m_flowEnabled; }
    bool isFiltered(int item) const;
    HideIcon hideIcon() const { return m_hideIconKind; }

    // The full height of the wrapped rows at the bar's width; one row at least.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    // Shows the network flow in force and enables the filters with it.
    void changeNetFilter(bool enabled);
    void setFiltersHidden(bool hidden);

signals:
    // A mask filter's entries were ticked, or its "Reset filter" chosen.
    void maskChosen(int filter, int mask);
    // A refilled menu is about to open: its view answers with setChoices.
    void choicesWanted(int filter);
    void choiceToggled(int filter, const QVariant &data, bool checked);
    void choicesReset(int filter);
    void chooserChosen(int chooser, int index, const QString &text);
    void filterTextEdited(int filter, const QString &text);
    // Return in a text filter.
    void filterTextSubmitted(int filter, const QString &text);
    void checkClicked(int item, bool checked);
    // A command button was clicked or a command menu entry chosen.
    void commandChosen(int command);
    // The user switched the flow (after agreeing to the resync when
    // enabling); the bar shows the new flow already.
    void netFlowChosen(bool enabled);
    // The flow was switched on: the view's whole list is to come again.
    void resyncRequested();
    // The flow in force changed: the view below follows it.
    void flowChanged(bool enabled);

protected:
    // Building, in layout order: each group is one box of the flow.
    void beginGroup();
    void addNetworkFlow(const QString &tip);
    void addMaskFilter(int filter, const QString &label, const QString &text, const QString &tip,
                       const QList<MaskEntry> &entries, int resetMask);
    void addChoiceFilter(int filter, const QString &label, const QString &text,
                         const QString &tip);
    void addChooser(int chooser, const QString &label, const QString &tip,
                    const QStringList &entries = {}, bool followsFlow = true,
                    int minimumContentsLength = 0);
    void addTextFilter(int filter, const QString &label, int fixedWidth = 0);
    void addCommand(int command, const QIcon &icon, const QString &text, const QString &tip,
                    bool followsFlow = true);
    void addCommandMenu(int item, const QString &text, const QList<QPair<int, QString>> &commands);
    void addCheck(int item, const QString &text, const QString &tip);
    // The counters, with the pictures loaded for the kind of bar.
    void addCounters(const char *kind, int count);
    // Whether a filter's mark counts for the hide button's picture.
    void setCountsAsFilter(int item, bool counts);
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
    struct Item
    {
        QWidget *widget = nullptr;
        QLabel *label = nullptr;
        QMenu *menu = nullptr;
        QList<QAction *> entries;
        QList<MaskEntry> maskEntries;
        QAction *reset = nullptr;
        int resetMask = 0;
        bool textMark = false;
        bool followsFlow = true;
        bool allowed = true;
        bool filtered = false;
        bool counts = true;
    };
    Item &addItem(int id, QWidget *widget, const QString &label, bool followsFlow);
    QWidget *filterButton(const QString &text, const QString &tip, QMenu *menu);
    void applyEnabled(const Item &item);
    void netFlowTriggered(QAction *action);
    void maskTriggered(int filter, QAction *action);

    QHash<int, Item> m_items;
    QScrollArea *m_scroll = nullptr;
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
    bool m_flowEnabled = true;
    QWidget *m_netButton = nullptr;
    QAction *m_netEnabled = nullptr;
    QAction *m_netDisabled = nullptr;
    QList<QLabel *> m_counts;
};

// A view's holder: its filter bar on top, the view (or what stands for it)
// below. The bar gets the height of its rows as long as what is below keeps
// its minimum, and scrolls its rows when it gets less.
class FilterBarLayout : public QVBoxLayout
{
public:
    explicit FilterBarLayout(QWidget *parent = nullptr);

    void setGeometry(const QRect &rect) override;
};
