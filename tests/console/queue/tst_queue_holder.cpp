// The jobs view and its holder: columns, filters and their marks, the
// network flow switch, the deny view, folder creation and the view state.
#include "tst_queue.h"

#include "BuiltInSkinScope.h"
#include "FilterBarProbe.h"
#include "ModalDialogDriver.h"

#include <DenyViewWidget.h>
#include <JobView.h>
#include <JobViewBar.h>
#include <JobViewHolder.h>
#include <rclientlib/RFarmConstants.h>

#include <QueueServices.h>
#include <jobIdDelegate.h>
#include <jobProgressDelegate.h>
#include <layouts/HeaderManager.h>
#include <layouts/Workspace.h>
#include <layouts/WorkspaceItem.h>
#include <layouts/WorkspacesFile.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <jobs/jobsProxyModel.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QScopeGuard>
#include <QStyleOptionHeader>

#include <optional>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace JobStatus = RClientLib::JobStatus;

namespace {
// Every status with locked and paused jobs: all entries but "Archived" ticked.
constexpr int Unfiltered =
    JobStatus::AnyStatus | jobsProxyModel::LockedBit | jobsProxyModel::PausedBit;

// The status menu's entry at a place of the menu order, separators aside.
QAction *statusEntry(const FilterBarProbe &bar, int entry)
{
    // Separators are skipped, so entry numbers count status entries only, as the JobViewBar values
    // such as Paused and Archived do. An entry past the end gives a null pointer.
    QList<QAction *> entries;
    for (QAction *action : bar.menu(QStringLiteral("Status:"))->actions())
        if (!action->isSeparator())
            entries << action;
    return entries.value(entry);
}
} // namespace

void tst_Queue::defaultColumns()
{
    JobView *view = m_holder->view();
    // A holder from the fixture starts with the default column set.
    const HeaderColumnList &columns = view->columns();
    // The view and its proxy agree on 24 columns.
    QCOMPARE(columns.size(), 24);
    QCOMPARE(view->proxy()->columnCount(), 24);
    QCOMPARE(columns.first()->content(), QStringLiteral("_builtin_name"));
    QCOMPARE(columns.first()->title(), QStringLiteral("Job Name"));
    QCOMPARE(columns.last()->content(), QStringLiteral("_builtin_notes"));
    // Progress sits at column 15 with its own painter and the ID at column 4 with jobIdDelegate,
    // while the name column uses the view's default.
    QCOMPARE(columns.at(15)->content(), QStringLiteral("_builtin_progress"));
    QVERIFY(qobject_cast<jobProgressDelegate *>(view->itemDelegateForColumn(15)));
    QVERIFY(qobject_cast<jobIdDelegate *>(view->itemDelegateForColumn(4)));
    QVERIFY(!view->itemDelegateForColumn(0));
    // The default sort is the first column, ascending, and sections cannot be dragged to new
    // places.
    QCOMPARE(view->header()->sortIndicatorSection(), 0);
    QCOMPARE(view->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    QVERIFY(!view->header()->sectionsMovable());

    // A new view: every status entry checked but Archived, nothing marked.
    FilterBarProbe bar(m_holder->bar());
    // Each status entry is ticked except Archived.
    for (int i = 0; i < JobViewBar::StatusEntryCount; ++i)
        QCOMPARE(statusEntry(bar, i)->isChecked(), i != JobViewBar::Archived);
    QCOMPARE(view->proxy()->statusFilter(), JobViewHolder::UnfilteredStatus);
    // Both buttons read "Not filtered" before any choice.
    QCOMPARE(bar.button("Status:")->text(), QStringLiteral("Not filtered"));
    QCOMPARE(bar.button("Pools:")->text(), QStringLiteral("Not filtered"));
}

void tst_Queue::fixedColumnsStayNarrow()
{
    JobView *view = m_holder->view();
    // A saved state whose headers hold only the lock, ID and progress columns, in that order.
    QMap<QString, QString> state;
    HeaderColumnList stored;
    stored << new HeaderColumn(QStringLiteral("L"), QStringLiteral("_builtin_lock"), 132, 90)
           << new HeaderColumn(QStringLiteral("ID"), QStringLiteral("_builtin_id"), 132, 70)
           << new HeaderColumn(QStringLiteral("P"), QStringLiteral("_builtin_progress"), 132, 80);
    // The columns go into the state as XML and are freed at once, because restoreState reads only
    // the XML.
    state.insert(QStringLiteral("headers"), HeaderManager::columnsToXml(stored));
    clearHeaderColumns(stored);
    m_holder->restoreState(&state);
    QCOMPARE(view->columns().size(), 3);
    // The lock column comes back 25 pixels wide and fixed, not at a width stored for it, while the
    // ID column keeps the 70 given with it.
    QCOMPARE(view->header()->sectionSize(0), 25);
    QCOMPARE(view->header()->sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(view->header()->sectionSize(1), 70);
    // The painters moved with their columns.
    QVERIFY(qobject_cast<jobIdDelegate *>(view->itemDelegateForColumn(1)));
    QVERIFY(qobject_cast<jobProgressDelegate *>(view->itemDelegateForColumn(2)));
    QVERIFY(!view->itemDelegateForColumn(0));
}

void tst_Queue::headerTitlesFitInEverySkin_data()
{
    QTest::addColumn<QString>("skin");
    // The skin the view was opened in, before the user chose the one tested.
    QTest::addColumn<QString>("previous");
    // Every other skin is also tried after Flat dark; Flat dark is not paired with itself.
    const QString narrowest = QStringLiteral("Flat dark");
    for (const QString &name : BuiltInSkinScope::names()) {
        // Each skin also runs once with an empty previous, that is, with no earlier skin.
        QTest::addRow("%s", qPrintable(name)) << name << QString();
        if (name != narrowest)
            QTest::addRow("%s after %s", qPrintable(name), qPrintable(narrowest)) << name << narrowest;
    }
}

// Every title of the default columns shows whole in its section in every
// skin's font, sorted by the first column or by another one, and after a
// change from a skin of narrower letters: a centred title wider than its
// section is cut at both ends.
void tst_Queue::headerTitlesFitInEverySkin()
{
    QFETCH(QString, skin);
    QFETCH(QString, previous);
    // A desktop font smaller than the skins': the view opens with titles
    // narrower than any skin makes them.
    const QFont desktopFont = QApplication::font();
    QFont smaller = desktopFont;
    smaller.setPixelSize(9);
    QApplication::setFont(smaller);
    // The guard puts the desktop font back when the test leaves, also after a failed check.
    const auto restoreFont = qScopeGuard([&desktopFont] { QApplication::setFont(desktopFont); });
    // The holder is rebuilt so that it opens under the small font and, when previous is set, under
    // that skin.
    delete m_holder;
    m_holder = nullptr;
    std::optional<BuiltInSkinScope> previousScope;
    // The earlier skin, if any, stays in force from before the holder is built until the test
    // ends.
    if (!previous.isEmpty())
        previousScope.emplace(previous);
    // Holder 1 is restored with no saved state, to get its defaults, and shown at 1200 by 600 so
    // the sections have their real widths.
    m_holder = new JobViewHolder(1, m_fixture->context());
    m_holder->restoreState(nullptr);
    m_holder->resize(1200, 600);
    m_holder->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_holder));
    // The skin under test is applied only after the view has been shown.
    const BuiltInSkinScope scope(skin);
    JobView *view = m_holder->view();
    QHeaderView *header = view->header();
    QStringList cut;
    // Builds the option the header would paint a section with, asks the style for its label area,
    // and records every title wider than that area in the header's font.
    const auto checkTitles = [&](const QString &sortedBy) {
        for (int section = 0; section < header->count(); ++section) {
            if (header->isSectionHidden(section))
                continue;
            QStyleOptionHeader option;
            option.initFrom(header);
            option.rect = QRect(0, 0, header->sectionSize(section), header->height());
            option.section = section;
            option.orientation = Qt::Horizontal;
            option.text = header->model()->headerData(section, Qt::Horizontal).toString();
            option.textAlignment = header->defaultAlignment();
            // A sorted section gets its indicator, since the indicator takes room from the label;
            // ascending is drawn as SortDown.
            if (header->isSortIndicatorShown() && header->sortIndicatorSection() == section)
                option.sortIndicator = header->sortIndicatorOrder() == Qt::AscendingOrder
                                           ? QStyleOptionHeader::SortDown
                                           : QStyleOptionHeader::SortUp;
            const QRect label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
            const int needed = header->fontMetrics().horizontalAdvance(option.text);
            if (needed > label.width())
                cut << QStringLiteral("\"%1\" needs %2 px, its section of %3 shows %4 (sorted by %5)")
                           .arg(option.text)
                           .arg(needed)
                           .arg(header->sectionSize(section))
                           .arg(label.width())
                           .arg(sortedBy);
        }
    };
    // The first pass runs with the default sort on the first column.
    checkTitles(QStringLiteral("the first column"));
    int pools = -1;
    // The column whose content is _builtin_pool is sorted next. pools above 0 means one was found
    // and it is not the first column, so the indicator really moves.
    for (int column = 0; column < view->columns().size(); ++column)
        if (view->columns().at(column)->content() == QLatin1String("_builtin_pool"))
            pools = column;
    QVERIFY(pools > 0);
    view->sortByColumn(pools, Qt::DescendingOrder);
    checkTitles(QStringLiteral("destination pools"));
    // All cut titles are reported in one message.
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1String("; "))));
}

void tst_Queue::statusFilterMasks_data()
{
    QTest::addColumn<QList<int>>("unchecked");
    QTest::addColumn<QList<int>>("checked");
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("buttonText");

    // unchecked lists entries to untick and checked lists entries to tick; triggering a checkable
    // entry flips it.
    QTest::newRow("unfiltered") << QList<int>() << QList<int>() << Unfiltered << "Not filtered";
    // Unticking Paused clears PausedBit only, and unticking Actions clears the Actions bits of the
    // status mask.
    QTest::newRow("no paused") << QList<int>{JobViewBar::Paused} << QList<int>()
                               << (Unfiltered & ~jobsProxyModel::PausedBit) << "Filtered";
    QTest::newRow("no actions") << QList<int>{JobViewBar::Actions} << QList<int>()
                                << (Unfiltered & ~JobStatus::Actions) << "Filtered";
    // Archived starts unticked, so triggering it adds ArchivedBit.
    QTest::newRow("archived") << QList<int>() << QList<int>{JobViewBar::Archived}
                              << (Unfiltered | jobsProxyModel::ArchivedBit) << "Filtered";
}

void tst_Queue::statusFilterMasks()
{
    QFETCH(QList<int>, unchecked);
    QFETCH(QList<int>, checked);
    QFETCH(int, mask);
    QFETCH(QString, buttonText);

    FilterBarProbe bar(m_holder->bar());
    for (int entry : unchecked)
        statusEntry(bar, entry)->trigger();
    for (int entry : checked)
        statusEntry(bar, entry)->trigger();
    QCOMPARE(m_holder->view()->proxy()->statusFilter(), mask);
    QCOMPARE(bar.button("Status:")->text(), buttonText);
    // The button keeps an empty style sheet exactly while it reads "Not filtered".
    QCOMPARE(bar.button("Status:")->styleSheet().isEmpty(), buttonText == QLatin1String("Not filtered"));

    // Reset filter brings the unfiltered mask back.
    QVERIFY(bar.choose("Status:", "Reset filter"));
    QCOMPARE(m_holder->view()->proxy()->statusFilter(), Unfiltered);
    QCOMPARE(bar.button("Status:")->text(), QStringLiteral("Not filtered"));
}

// Narrowing to one status is ticks in one opening of the list: a tick
// filters at once and leaves the list open; "Reset filter" closes it.
void tst_Queue::statusListStaysOpenWhileTicking()
{
    m_holder->resize(1000, 400);
    m_holder->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_holder));
    FilterBarProbe bar(m_holder->bar());
    QPushButton *button = bar.button("Status:");
    // The button's own menu is the list that gets ticked.
    QMenu *menu = button->menu();
    jobsProxyModel *proxy = m_holder->view()->proxy();
    QList<int> masks;
    bool openAfterTicks = false;
    // Clicks the centre of the entry whose text matches exactly, as a user would, so the menu's
    // handling of clicks is what is exercised.
    auto click = [menu](const QString &text) {
        for (QAction *action : menu->actions())
            if (action->text() == text)
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    };
    // The zero timer runs once the list has opened from the click below. It records the mask after
    // each tick, and whether the list is still open before Reset filter.
    QTimer::singleShot(0, menu, [&] {
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        for (const char *entry : {"On queue", "Paused", "Locked"}) {
            click(QString::fromLatin1(entry));
            masks << proxy->statusFilter();
        }
        openAfterTicks = menu->isVisible();
        click(QStringLiteral("Reset filter"));
    });
    // QTRY_VERIFY then waits for the list to close.
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(!menu->isVisible());
    QVERIFY(openAfterTicks);
    // Each tick clears one more bit: On queue, then Paused, then Locked.
    QCOMPARE(masks, (QList<int>{Unfiltered & ~JobStatus::OnQueue,
                                Unfiltered & ~JobStatus::OnQueue & ~jobsProxyModel::PausedBit,
                                Unfiltered & ~JobStatus::OnQueue & ~jobsProxyModel::PausedBit
                                    & ~jobsProxyModel::LockedBit}));
    QCOMPARE(proxy->statusFilter(), Unfiltered);
}

void tst_Queue::engineAndComboFilters()
{
    FilterBarProbe bar(m_holder->bar());
    jobsProxyModel *proxy = m_holder->view()->proxy();
    // The templates service answers with two engines out of name order.
    m_fixture->services().templates = []() {
        return QList<QPair<int, QString>>{{5, QStringLiteral("Zeta")}, {3, QStringLiteral("Alpha")}};
    };
    QList<QAction *> entries = bar.menu("Engine:")->actions();
    // There are four entries, with the engines sorted by name and their ids in brackets: Alpha
    // (3), then Zeta (5) at the end.
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries.at(2)->text(), QStringLiteral("Alpha (3)"));
    // The first entry starts checked.
    QVERIFY(entries.at(0)->isChecked());

    // Ticking Zeta sets the filter to its id followed by a comma.
    entries.at(3)->trigger();
    QCOMPARE(proxy->engineFilter(), QStringLiteral("5,"));
    QCOMPARE(bar.button("Engine:")->text(), QStringLiteral("Filtered"));
    // The entries are fetched again from the menu before their marks are read.
    entries = bar.menu("Engine:")->actions();
    QVERIFY(entries.at(3)->isChecked());
    entries.at(3)->trigger();
    QCOMPARE(proxy->engineFilter(), QString());
    QCOMPARE(bar.button("Engine:")->text(), QStringLiteral("Not filtered"));
    m_fixture->services().templates = nullptr;

    // Pools: two pools of one name give one entry; the button says it filters.
    m_fixture->services().poolNames = []() { return QStringList{"b", "a", "b"}; };
    // The duplicate b gives one entry, so there are four entries again, with b last.
    entries = bar.menu("Pools:")->actions();
    QCOMPARE(entries.size(), 4);
    entries.at(3)->trigger();
    QCOMPARE(proxy->poolFilter(), QStringList{"b"});
    QCOMPARE(bar.button("Pools:")->text(), QStringLiteral("Filtered"));
    // A filtering button is marked with a style sheet naming red, and Reset filter empties it.
    QVERIFY(bar.button("Pools:")->styleSheet().contains(QStringLiteral("red")));
    QVERIFY(bar.choose("Pools:", "Reset filter"));
    QVERIFY(proxy->poolFilter().isEmpty());
    QVERIFY(bar.button("Pools:")->styleSheet().isEmpty());
    QCOMPARE(bar.button("Pools:")->text(), QStringLiteral("Not filtered"));
    m_fixture->services().poolNames = nullptr;

    // Department "None" filters jobs without a department.
    m_holder->bar()->departmentsChanged();
    // departmentsChanged fills the chooser. Entry 0 is the unfiltered one and entry 1 is None.
    QCOMPARE(bar.combo("Department:")->itemText(1), QStringLiteral("None"));
    bar.combo("Department:")->setCurrentIndex(1);
    QCOMPARE(proxy->departmentFilter(), QStringLiteral("None"));
    // The chooser carries a style sheet only while it filters.
    QVERIFY(!bar.combo("Department:")->styleSheet().isEmpty());
    bar.combo("Department:")->setCurrentIndex(0);
    QCOMPARE(proxy->departmentFilter(), QString());
    QVERIFY(bar.combo("Department:")->styleSheet().isEmpty());

    // Searching with interactive search off waits for Return.
    m_fixture->preferences().jobInteractiveSearch = false;
    // With interactive search off, typing leaves the filter empty until textFilterChanged applies
    // the field's text.
    QTest::keyClicks(bar.only<QLineEdit>(), QStringLiteral("12"));
    QCOMPARE(proxy->textFilter(), QString());
    m_holder->textFilterChanged();
    QCOMPARE(proxy->textFilter(), QStringLiteral("12"));
    // The clear button is enabled only while a search is applied.
    QPushButton *clear = bar.tipped("Clears the previous search");
    QVERIFY(clear->isEnabled());
    m_holder->clearTextFilter();
    QCOMPARE(proxy->textFilter(), QString());
    QVERIFY(!clear->isEnabled());

    // Counters: visible jobs and folders, paused, locked, archived.
    m_holder->bar()->updateCounters();
    QCOMPARE(bar.counter(0), QStringLiteral("4"));
    QCOMPARE(bar.counter(1), QStringLiteral("1"));
    QCOMPARE(bar.counter(2), QStringLiteral("1"));
    QCOMPARE(bar.counter(8), QStringLiteral("1"));
    QCOMPARE(bar.counter(9), QStringLiteral("1"));
}

namespace {
// Every filter of the view's proxy and the search field's text, as
// "name=value".
QStringList filtersOf(const JobViewHolder &holder)
{
    // Comparing all of them at once shows both the filter that changed and every one that did not.
    const jobsProxyModel *proxy = holder.view()->proxy();
    return {QStringLiteral("status=%1").arg(proxy->statusFilter()),
            QStringLiteral("engine=") + proxy->engineFilter(),
            QStringLiteral("pools=") + proxy->poolFilter().join(QLatin1Char(',')),
            QStringLiteral("excluded=") + proxy->excludedPoolFilter().join(QLatin1Char(',')),
            QStringLiteral("user=") + proxy->userFilter(),
            QStringLiteral("project=") + proxy->groupFilter(),
            QStringLiteral("department=") + proxy->departmentFilter(),
            QStringLiteral("text=") + proxy->textFilter(),
            QStringLiteral("folders=%1").arg(proxy->folderFilter()),
            QStringLiteral("field=") + FilterBarProbe(holder.bar()).only<QLineEdit>()->text()};
}
} // namespace

void tst_Queue::everyBarItemReachesItsFilter_data()
{
    // What the user does: ticks a menu entry, chooses a chooser's entry,
    // types in the search field (and presses Return) and clicks the button
    // of that tip, or clicks the Folders box.
    QTest::addColumn<QString>("how");
    // Names the item: a menu or chooser title, the tip of a button to click after typing, or the
    // box's text; empty means typing alone.
    QTest::addColumn<QString>("on");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("interactive");
    // The filters that change; every other stays as it was.
    QTest::addColumn<QStringList>("changed");
    // The status filter with Paused unticked, as a number.
    const QString unpaused = QStringLiteral("status=%1").arg(Unfiltered & ~jobsProxyModel::PausedBit);
    QTest::newRow("status") << "menu" << "Status:" << "Paused" << true << QStringList{unpaused};
    QTest::newRow("engine") << "menu" << "Engine:" << "Alpha (3)" << true << QStringList{"engine=3,"};
    QTest::newRow("pools") << "menu" << "Pools:" << "a" << true << QStringList{"pools=a"};
    QTest::newRow("excluded pools") << "menu" << "Excluded pools:" << "a" << true
                                    << QStringList{"excluded=a"};
    QTest::newRow("owner") << "combo" << "User:" << "bob" << true << QStringList{"user=bob"};
    QTest::newRow("project") << "combo" << "Project:" << "None" << true << QStringList{"project=None"};
    QTest::newRow("department") << "combo" << "Department:" << "None" << true
                                << QStringList{"department=None"};
    // With interactive search on, typing alone filters.
    QTest::newRow("search as typed") << "type" << "" << "12" << true
                                     << QStringList{"text=12", "field=12"};
    // With interactive search off, Return applies the text.
    QTest::newRow("search on Return") << "return" << "" << "12" << false
                                      << QStringList{"text=12", "field=12"};
    // When interactive search is off, the button tipped "Filter jobs using a search string"
    // applies the typed text.
    QTest::newRow("search button") << "type" << "Filter jobs using a search string" << "12"
                                   << false << QStringList{"text=12", "field=12"};
    // Return applies 12, then the clear button removes it and the field's text, so nothing ends up
    // changed.
    QTest::newRow("clear search") << "return" << "Clears the previous search" << "12" << false
                                  << QStringList{};
    // The Folders box turns the folder filter on, shown as 1.
    QTest::newRow("folders") << "box" << "Folders" << "" << true << QStringList{"folders=1"};
}

// Each item of the bar drives its own filter of the view and no other.
void tst_Queue::everyBarItemReachesItsFilter()
{
    QFETCH(QString, how);
    QFETCH(QString, on);
    QFETCH(QString, value);
    QFETCH(bool, interactive);
    QFETCH(QStringList, changed);
    // Both services answer only during this test; the guard clears them on leaving.
    QueueServices &services = m_fixture->services();
    services.templates = []() {
        return QList<QPair<int, QString>>{{5, QStringLiteral("Zeta")}, {3, QStringLiteral("Alpha")}};
    };
    services.poolNames = []() { return QStringList{"b", "a"}; };
    const auto restore = qScopeGuard([&services] {
        services.templates = nullptr;
        services.poolNames = nullptr;
    });
    m_fixture->preferences().jobInteractiveSearch = interactive;
    JobViewBar *bar = m_holder->bar();
    // The three choosers are filled from the model before their entries are looked up.
    bar->usersChanged();
    bar->groupsChanged();
    bar->departmentsChanged();
    FilterBarProbe probe(bar);
    // expected starts as the filters now, and each changed entry takes the place of the one with
    // the same name.
    QStringList expected = filtersOf(*m_holder);
    for (const QString &change : changed) {
        // The name keeps its '=', so only an exact filter name matches.
        const QString name = change.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
        for (QString &filter : expected)
            if (filter.startsWith(name))
                filter = change;
    }

    if (how == QLatin1String("menu")) {
        QVERIFY(probe.choose(on, value));
    } else if (how == QLatin1String("combo")) {
        QComboBox *combo = probe.combo(on);
        // Entry 0 is the unfiltered entry, so the value must be found at a later one.
        QVERIFY(combo->findText(value) > 0);
        combo->setCurrentIndex(combo->findText(value));
    } else if (how == QLatin1String("box")) {
        // The bar has a single check box, and its text must be the row's on.
        QCheckBox *box = probe.only<QCheckBox>();
        QCOMPARE(box->text(), on);
        QTest::mouseClick(box, Qt::LeftButton);
    } else {
        QLineEdit *search = probe.only<QLineEdit>();
        QTest::keyClicks(search, value);
        if (how == QLatin1String("return"))
            QTest::keyClick(search, Qt::Key_Return);
        // Rows that name a tip then click that button.
        if (!on.isEmpty())
            probe.tipped(on)->click();
    }
    QCOMPARE(filtersOf(*m_holder), expected);
}

void tst_Queue::networkFlowSwitch()
{
    JobViewBar *bar = m_holder->bar();
    FilterBarProbe probe(bar);
    // The hub records each feed call as text.
    QStringList &feedCalls = m_fixture->hub().feedCalls;
    // Choosing Disabled turns the feed off, greys out the view and the Status button, and marks
    // the switch red.
    QVERIFY(probe.choose("Network flow:", "Disabled"));
    QCOMPARE(probe.button("Network flow:")->text(), QStringLiteral("Disabled"));
    QVERIFY(probe.button("Network flow:")->styleSheet().contains(QStringLiteral("red")));
    QVERIFY(!m_holder->view()->isEnabled());
    QVERIFY(!probe.button("Status:")->isEnabled());
    QCOMPARE(feedCalls, QStringList{"jobs off"});
    feedCalls.clear();

    // Hiding the filters while the flow is off shows the filtered picture.
    bar->setFiltersHidden(true);
    // With the flow off, the hidden filters show the filtered picture although no filter is set.
    QCOMPARE(bar->hideIcon(), FilterBar::ShowFiltersFiltered);
    bar->setFiltersHidden(false);

    // Enabling asks first; No changes nothing.
    {
        ModalDialogDriver driver;
        driver.pressButton(QStringLiteral("No"));
        QVERIFY(probe.choose("Network flow:", "Enabled"));
        QVERIFY(driver.waitUntilDone());
        QVERIFY(!m_holder->view()->isEnabled());
        QVERIFY(feedCalls.isEmpty());
    }
    {
        ModalDialogDriver driver;
        driver.pressButton(QStringLiteral("Yes"));
        QVERIFY(probe.choose("Network flow:", "Enabled"));
        QVERIFY(driver.waitUntilDone());
        QVERIFY(m_holder->view()->isEnabled());
        QCOMPARE(probe.button("Network flow:")->text(), QStringLiteral("Enabled"));
        // Yes turns jobs on and then asks for a resync, in that order.
        QCOMPARE(feedCalls, (QStringList{"jobs on", "resync"}));
    }
    bar->setFiltersHidden(true);
    // With the flow back on and no filter, hiding shows the plain picture.
    QCOMPARE(bar->hideIcon(), FilterBar::ShowFilters);
    bar->setFiltersHidden(false);
}

void tst_Queue::hiddenFiltersPicture_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("picture");
    // The search text and the Folders box do not count as narrowing; the choosers and the menus
    // do.
    QTest::newRow("nothing") << "nothing" << int(FilterBar::ShowFilters);
    QTest::newRow("owner chosen") << "owner" << int(FilterBar::ShowFiltersFiltered);
    QTest::newRow("owner chosen who left the queue") << "owner gone" << int(FilterBar::ShowFilters);
    QTest::newRow("project None") << "project" << int(FilterBar::ShowFiltersFiltered);
    QTest::newRow("Paused unticked") << "paused" << int(FilterBar::ShowFiltersFiltered);
    QTest::newRow("Archived ticked") << "archived" << int(FilterBar::ShowFiltersFiltered);
    QTest::newRow("engine") << "engine" << int(FilterBar::ShowFiltersFiltered);
    QTest::newRow("excluded pool") << "excluded pool" << int(FilterBar::ShowFiltersFiltered);
    QTest::newRow("search text") << "search" << int(FilterBar::ShowFilters);
    QTest::newRow("Folders box") << "folders" << int(FilterBar::ShowFilters);
}

// Hiding the filters shows whether one narrows the view: a chooser counts
// by the entry it shows, not by its mark.
void tst_Queue::hiddenFiltersPicture()
{
    QFETCH(QString, filter);
    QFETCH(int, picture);
    JobViewBar *bar = m_holder->bar();
    FilterBarProbe probe(bar);
    bar->usersChanged();
    bar->groupsChanged();
    if (filter == QLatin1String("owner")) {
        probe.combo("User:")->setCurrentIndex(probe.combo("User:")->findText("bob"));
    } else if (filter == QLatin1String("owner gone")) {
        // An owner no job has any more: the chooser shows "Not filtered"
        // while the filter and its mark stay.
        m_holder->userFilterChanged(QStringLiteral("zed"));
        // The chooser is refilled without zed, so it shows entry 0 but keeps its mark.
        bar->usersChanged();
        QCOMPARE(probe.combo("User:")->currentIndex(), 0);
        QVERIFY(!probe.combo("User:")->styleSheet().isEmpty());
    } else if (filter == QLatin1String("project")) {
        probe.combo("Project:")->setCurrentIndex(1);
    } else if (filter == QLatin1String("paused")) {
        statusEntry(probe, JobViewBar::Paused)->trigger();
    } else if (filter == QLatin1String("archived")) {
        statusEntry(probe, JobViewBar::Archived)->trigger();
    } else if (filter == QLatin1String("engine")) {
        // Engine 3 and excluded pool a are set on the holder directly, without going through their
        // menus.
        m_holder->engineFilterChanged(3, true);
    } else if (filter == QLatin1String("excluded pool")) {
        m_holder->excludedPoolFilterChanged(QStringLiteral("a"), true);
    } else if (filter == QLatin1String("search")) {
        QTest::keyClicks(probe.only<QLineEdit>(), QStringLiteral("12"));
        m_holder->textFilterChanged();
    } else if (filter == QLatin1String("folders")) {
        QTest::mouseClick(probe.only<QCheckBox>(), Qt::LeftButton);
        // Ticking the Folders box turns the folder filter on.
        QVERIFY(m_holder->view()->proxy()->folderFilter());
    }
    // Hiding shows the picture under test; showing the filters again gives HideFilters in every
    // row.
    QTest::mouseClick(probe.hideButton(), Qt::LeftButton);
    QVERIFY(bar->filtersHidden());
    QCOMPARE(int(bar->hideIcon()), picture);
    QTest::mouseClick(probe.hideButton(), Qt::LeftButton);
    QCOMPARE(bar->hideIcon(), FilterBar::HideFilters);
}

// The picture is chosen when the filters are hidden or shown, and stays
// while they are hidden; a restored view counts the owner it restores.
void tst_Queue::hiddenFiltersPictureChosenOnlyOnHideOrShow()
{
    JobViewBar *bar = m_holder->bar();
    FilterBarProbe probe(bar);
    bar->usersChanged();
    // Hidden with nothing filtered gives the plain picture.
    bar->setFiltersHidden(true);
    QCOMPARE(bar->hideIcon(), FilterBar::ShowFilters);
    probe.combo("User:")->setCurrentIndex(probe.combo("User:")->findText("bob"));
    QCOMPARE(m_holder->view()->proxy()->userFilter(), QStringLiteral("bob"));
    // Choosing bob while hidden leaves the picture as it was.
    QCOMPARE(bar->hideIcon(), FilterBar::ShowFilters);
    bar->setFiltersHidden(false);
    // Showing and then hiding again picks the filtered picture.
    QCOMPARE(bar->hideIcon(), FilterBar::HideFilters);
    bar->setFiltersHidden(true);
    QCOMPARE(bar->hideIcon(), FilterBar::ShowFiltersFiltered);

    // A state with owner bob and hidden filters gives the filtered picture as soon as it is
    // restored.
    QMap<QString, QString> status{{"userFilter", "bob"}, {"filtersHidden", "1"}};
    JobViewHolder restored(2, m_fixture->context());
    restored.restoreState(&status);
    QCOMPARE(restored.bar()->hideIcon(), FilterBar::ShowFiltersFiltered);
}

void tst_Queue::denyViewFollowsRights()
{
    // The mask is set before the holder is built, so the holder starts with it.
    m_fixture->hub().rightsMask = RClientLib::Rights::ManageOwnJobs;
    JobViewHolder holder(3, m_fixture->context());
    holder.show();
    // With ManageOwnJobs alone, the deny widget shows in place of the view and the bar.
    QVERIFY(holder.denyWidget()->isVisible());
    QVERIFY(!holder.view()->isVisible());
    QVERIFY(!holder.bar()->isVisible());
    // ReceiveJobs shows the view, as AllRights does, while ManageOthersJobs alone brings the deny
    // widget back.
    emit m_fixture->hub().rightsChanged(RClientLib::Rights::ReceiveJobs);
    QVERIFY(!holder.denyWidget()->isVisible());
    QVERIFY(holder.view()->isVisible());
    emit m_fixture->hub().rightsChanged(RClientLib::Rights::AllRights);
    QVERIFY(holder.view()->isVisible());
    emit m_fixture->hub().rightsChanged(RClientLib::Rights::ManageOthersJobs);
    QVERIFY(holder.denyWidget()->isVisible());
}

void tst_Queue::folderCreation_data()
{
    QTest::addColumn<QList<int>>("selection");
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<QByteArray>("payload");
    // The payload holds the parent folder, the typed name and the priority from the preferences,
    // one per line; -1 is the root.
    QTest::newRow("nothing selected") << QList<int>() << false << QByteArray("-1\nRenders\n42\n");
    // Only the first selected item decides: with job 12 first the folder goes to the root, though
    // folder 7 is also selected.
    QTest::newRow("a job first") << QList<int>{12, 7} << false << QByteArray("-1\nRenders\n42\n");
    QTest::newRow("a folder first") << QList<int>{7} << false << QByteArray("7\nRenders\n42\n");
    QTest::newRow("a folder first, Ctrl+F") << QList<int>{7} << true << QByteArray("7\nRenders\n42\n");
}

// The bar's add-folder button and the view's Ctrl+F both go to the holder,
// which sends the request.
void tst_Queue::folderCreation()
{
    QFETCH(QList<int>, selection);
    QFETCH(bool, byKey);
    QFETCH(QByteArray, payload);
    // The priority sent is this preference, 42.
    m_fixture->preferences().priority = 42;
    select(selection);
    ModalDialogDriver driver;
    // The driver types Renders into the name question and presses OK.
    driver.typeText(QStringLiteral("Renders"), QStringLiteral("OK"));
    if (byKey)
        QTest::keyClick(m_holder->view(), Qt::Key_F, Qt::ControlModifier);
    else
        QTest::mouseClick(FilterBarProbe(m_holder->bar()).tipped("Creates a new folder in the queue"),
                          Qt::LeftButton);
    QVERIFY(driver.waitUntilDone());
    // describe turns both request lists into text that can be compared.
    QCOMPARE(describe(m_fixture->takeRequests()), describe({qMakePair(893, payload)}));
}

void tst_Queue::viewStateRoundTripsThroughWorkspaces()
{
    for (int id : {7, 12, 15, 20, 21, 22}) {
        m_fixture->model()->findJob(id)->setTemplateID(3);
        m_fixture->model()->findJob(id)->setExcludedPools("b");
    }
    JobViewBar *bar = m_holder->bar();
    // Paused is unticked through the bar; the other filters are set on the proxy.
    statusEntry(FilterBarProbe(bar), JobViewBar::Paused)->trigger();
    jobsProxyModel *proxy = m_holder->view()->proxy();
    proxy->setEngineFilter(QStringLiteral("3,5,"), true);
    proxy->setExcludedPoolFilter({"a", "b"}, true);
    proxy->setFolderFilter(true, true);
    // Typed, not yet searched.
    m_fixture->preferences().jobInteractiveSearch = false;
    QTest::keyClicks(FilterBarProbe(bar).only<QLineEdit>(), QStringLiteral("typed"));
    bar->setFiltersHidden(true);
    // Sorting column 4 descending and opening folder 7 are saved too.
    m_holder->view()->sortByColumn(4, Qt::DescendingOrder);
    m_holder->view()->expand(proxy->mapFromSource(m_fixture->model()->indexOfJob(7)));

    QTemporaryDir dir;
    Workspace workspace;
    workspace.setName(QStringLiteral("Queue"));
    workspace.setId(5);
    auto *item = new WorkspaceItem(0, 1, QStringLiteral("Jobs"), QRect(), false, true, false,
                                   nullptr);
    workspace.items().append(item);
    // saveState writes the holder's state into the workspace item's map, which the file then
    // stores.
    m_holder->saveState(&item->statusMap);
    // The status filter is saved as the decimal mask.
    QCOMPARE(item->statusMap.value(QStringLiteral("statusFilter")),
             QString::number(Unfiltered & ~jobsProxyModel::PausedBit));
    // Open folders are saved as lines of id and flag, so folder 7 open gives "7\n1\n".
    QCOMPARE(item->statusMap.value(QStringLiteral("collapsingStatus")),
             QStringLiteral("7\n1\n"));
    WorkspacesFile file(dir.filePath(QStringLiteral("Workspaces.xml")));
    // The file is written with workspace 5 as the selected one, then read back into new objects.
    QVERIFY(file.save({&workspace}, 5));

    QList<Workspace *> loaded;
    int selected = 0;
    QCOMPARE(file.load(loaded, &selected, nullptr), WorkspacesFile::Loaded);
    QCOMPARE(loaded.size(), 1);
    QMap<QString, QString> restored = loaded.first()->items().first()->statusMap;
    // The map is copied before the loaded workspaces are deleted.
    qDeleteAll(loaded);
    // The map comes back from the file unchanged.
    QCOMPARE(restored, item->statusMap);

    JobViewHolder copy(2, m_fixture->context());
    // A second holder restored from that map gets every piece of state back.
    copy.restoreState(&restored);
    jobsProxyModel *copyProxy = copy.view()->proxy();
    QCOMPARE(copyProxy->statusFilter(), Unfiltered & ~jobsProxyModel::PausedBit);
    FilterBarProbe copyBar(copy.bar());
    QVERIFY(!statusEntry(copyBar, JobViewBar::Paused)->isChecked());
    QCOMPARE(copyProxy->engineFilter(), QStringLiteral("3,5,"));
    QCOMPARE(copyProxy->excludedPoolFilter(), (QStringList{"a", "b"}));
    // The restored excluded pools mark their button red.
    QVERIFY(copyBar.button("Excluded pools:")->styleSheet().contains(QStringLiteral("red")));
    QVERIFY(copyProxy->folderFilter());
    QVERIFY(copyBar.tipped<QCheckBox>("Applies filtering rules to folders")->isChecked());
    // The typed search is applied on restore; the field keeps its own text.
    QCOMPARE(copyProxy->textFilter(), QStringLiteral("typed"));
    QVERIFY(copy.bar()->filtersHidden());
    QCOMPARE(copy.view()->header()->sortIndicatorSection(), 4);
    QCOMPARE(copy.view()->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(copy.view()->expandMap().value(7), true);
    // The default 24 columns come back.
    QCOMPARE(copy.view()->columns().size(), 24);
}

void tst_Queue::expansionSurvivesRebuild()
{
    JobView *view = m_holder->view();
    // The queue is emptied before the state is restored, so the open folder is known before any
    // job arrives.
    m_fixture->load({});
    QMap<QString, QString> state;
    state.insert(QStringLiteral("collapsingStatus"), QStringLiteral("7\n1\n"));
    m_holder->restoreState(&state);
    // The jobs arrive in a full rebuild: folder 7 opens, a new folder 9 stays closed.
    QList<job *> jobs{QueueFixture::makeJob(7, -1, 1), QueueFixture::makeJob(9, -1, 1),
                      QueueFixture::makeJob(12, 7), QueueFixture::makeJob(13, 9)};
    // makeJob with a third argument of 1 makes the folders 7 and 9; jobs 12 and 13 are their
    // children.
    m_fixture->load(jobs);
    auto indexOf = [this, view](int id) {
        return view->proxy()->mapFromSource(m_fixture->model()->indexOfJob(id));
    };
    QVERIFY(view->isExpanded(indexOf(7)));
    QVERIFY(!view->isExpanded(indexOf(9)));
    // A rebuild keeps what the user opened since.
    view->expand(indexOf(9));
    view->collapse(indexOf(7));
    // The next full rebuild keeps 9 open and 7 closed, the user's choices, over the restored
    // state.
    m_fixture->load({QueueFixture::makeJob(7, -1, 1), QueueFixture::makeJob(9, -1, 1),
                     QueueFixture::makeJob(12, 7), QueueFixture::makeJob(13, 9)});
    QVERIFY(!view->isExpanded(indexOf(7)));
    QVERIFY(view->isExpanded(indexOf(9)));
}

void tst_Queue::rowsPastTheFirstPageAnswerAtOnce()
{
    // 6,000 jobs and a folder at the root: the view shows a first page of
    // them at once and the rest a few turns later, but what needs every
    // row (the counters, select all, a job picked elsewhere, folders open
    // before a rebuild) has it at once. The folder's name sorts last.
    const auto load = [this] {
        // The lambda builds the folder with one child, job 10, plus 6,000 root jobs numbered 1000
        // to 6999, and loads them as one full rebuild.
        job *folder = QueueFixture::makeJob(9, -1, 1);
        folder->setName("zz folder");
        QList<job *> jobs{folder, QueueFixture::makeJob(10, 9)};
        for (int id = 1000; id < 7000; ++id) {
            job *item = QueueFixture::makeJob(id, -1);
            item->setName("job " + QByteArray::number(id));
            jobs << item;
        }
        m_fixture->load(jobs);
    };
    JobView *view = m_holder->view();
    jobsProxyModel *proxy = view->proxy();
    const auto indexOf = [this, proxy](int id) { return proxy->mapFromSource(m_fixture->model()->indexOfJob(id)); };
    // The queue is emptied first, so the restored open folder is in place before the first load.
    m_fixture->load({});
    QMap<QString, QString> state;
    state.insert(QStringLiteral("collapsingStatus"), QStringLiteral("9\n1\n"));
    m_holder->restoreState(&state);
    load();
    // Folder 9 sorts last, past the first page, yet it opens with the load.
    QVERIFY(view->isExpanded(indexOf(9)));

    view->collapse(indexOf(9));
    load();
    // The proxy has fewer rows than the 6,001 root rows and is still stepping, so only a first
    // page is shown.
    QVERIFY(proxy->rowCount() < 6001);
    QVERIFY(proxy->isStepping());
    FilterBarProbe bar(m_holder->bar());
    m_holder->bar()->updateCounters();
    // Counter 0 counts jobs: the 6,000 root jobs plus job 10 in the collapsed folder make 6,001,
    // and the folder is counter 1.
    QCOMPARE(bar.counter(0), QStringLiteral("6001"));
    QCOMPARE(bar.counter(1), QStringLiteral("1"));
    // Ctrl+A selects every root row at once: 6,000 jobs and the folder, with job 10 hidden inside
    // it.
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(view->selectedJobs().size(), 6001);

    load();
    QVERIFY(proxy->rowCount() < 6001);
    // Folder 9, past the first page, can be picked at once.
    view->selectJob(9);
    const QList<job *> picked = view->selectedJobs();
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked.first()->getJobId(), 9);
    m_fixture->load({});
}

void tst_Queue::selectAllDuringTheFirstPass()
{
    // Ctrl+A while the first pass over 6,000 rows goes on selects the rows
    // shown at once and leaves the pass its steps: the rest are selected
    // as it ends, and the selection is told once, whole.
    const auto load = [this] {
        job *folder = QueueFixture::makeJob(9, -1, 1);
        folder->setName("zz folder");
        QList<job *> jobs{folder, QueueFixture::makeJob(10, 9)};
        // Jobs 1000 to 6998 make 5,999; with the folder that gives 6,000 root rows.
        for (int id = 1000; id < 6999; ++id) {
            job *item = QueueFixture::makeJob(id, -1);
            item->setName("job " + QByteArray::number(id));
            jobs << item;
        }
        m_fixture->load(jobs);
    };
    JobView *view = m_holder->view();
    jobsProxyModel *proxy = view->proxy();
    m_fixture->load({});
    QMap<QString, QString> state;
    state.insert(QStringLiteral("collapsingStatus"), QStringLiteral("9\n1\n"));
    m_holder->restoreState(&state);
    load();
    view->collapse(proxy->mapFromSource(m_fixture->model()->indexOfJob(9)));
    load();
    // The view asks for the rows as it lays them out.
    const int firstPage = proxy->rowCount();
    QVERIFY(firstPage < 6000);
    QVERIFY(proxy->isStepping());
    // The spy records each selectionChanged of the holder, whose second argument is the list of
    // jobs.
    QSignalSpy told(m_holder, &JobViewHolder::selectionChanged);
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    // Select all does not end the pass early.
    QVERIFY(proxy->isStepping());
    // Right after Ctrl+A only the first page is selected, and nothing has been announced yet.
    QCOMPARE(view->selectionModel()->selectedRows().size(), firstPage);
    QCOMPARE(told.count(), 0);
    // The single signal comes as the pass ends, carrying all 6,000 jobs.
    QTRY_COMPARE(told.count(), 1);
    QVERIFY(!proxy->isStepping());
    QCOMPARE(told.first().at(1).value<QList<job *>>().size(), 6000);
    QCOMPARE(view->selectionModel()->selectedRows().size(), 6000);

    // A click meanwhile chooses its own row instead.
    load();
    QVERIFY(proxy->rowCount() < 6000);
    QVERIFY(proxy->isStepping());
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    // Choosing row 3 with ClearAndSelect while the pass runs overrides the pending select all.
    view->selectionModel()->select(proxy->index(3, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTRY_VERIFY(!proxy->isStepping());
    QCOMPARE(view->selectedJobs().size(), 1);

    // A shown, selected job removed by the dispatcher meanwhile is no
    // choice of the user's: every other job is still selected at the end.
    load();
    QVERIFY(proxy->rowCount() < 6000);
    QVERIFY(proxy->isStepping());
    told.clear();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    // Job 1000 is on the first page and is selected before its removal.
    const QModelIndex removed = proxy->mapFromSource(m_fixture->model()->indexOfJob(1000));
    QVERIFY(removed.isValid() && view->selectionModel()->isRowSelected(removed.row(), removed.parent()));
    m_fixture->model()->removeJob(1000);
    QVERIFY(!m_fixture->model()->hasJob(1000));
    QTRY_COMPARE(told.count(), 1);
    // The signal then carries 5,999 jobs: every job but the removed one.
    QCOMPARE(told.first().at(1).value<QList<job *>>().size(), 5999);
    QCOMPARE(view->selectedJobs().size(), 5999);
    m_fixture->load({});
}

void tst_Queue::searchOfALargeQueueWaitsForAPause()
{
    // 60 folders of 40 jobs: more than a search per key stays quick for.
    QList<job *> jobs;
    // 60 folders of 1 plus 40 give 2,460 jobs, above InstantSearchJobs. Ids are folder*100 plus i,
    // so folder 4200 holds 4207.
    for (int folder = 1; folder <= 60; ++folder) {
        jobs << QueueFixture::makeJob(folder * 100, -1, 1);
        for (int i = 1; i <= 40; ++i)
            jobs << QueueFixture::makeJob(folder * 100 + i, folder * 100);
    }
    for (job *item : qAsConst(jobs)) {
        if (item->getJobId() == 4207)
            item->setName("Needle shot");
    }
    QVERIFY(jobs.size() > JobViewHolder::InstantSearchJobs);
    m_fixture->load(jobs);
    JobView *view = m_holder->view();
    jobsProxyModel *proxy = view->proxy();
    auto indexOf = [this, proxy](int id) { return proxy->mapFromSource(m_fixture->model()->indexOfJob(id)); };
    // The user opens folder 100 before searching.
    view->expand(indexOf(100));
    FilterBarProbe bar(m_holder->bar());
    QLineEdit *search = bar.only<QLineEdit>();

    // Keys typed on without a pause filter nothing yet; the pause does.
    QTest::keyClicks(search, QStringLiteral("needle"));
    // One pass of events is not the pause, so the filter is still empty; QTRY_COMPARE then waits
    // for it.
    QCoreApplication::processEvents();
    QCOMPARE(proxy->textFilter(), QString());
    QTRY_COMPARE(proxy->textFilter(), QStringLiteral("needle"));
    // needle matches "Needle shot" regardless of case. One root row is left, folder 4200, opened
    // to show the match.
    QCOMPARE(proxy->rowCount(), 1);
    QCOMPARE(proxy->jobAt(proxy->index(0, 0))->getJobId(), 4200);
    QVERIFY(view->isExpanded(indexOf(4200)));
    QCOMPARE(bar.counter(0), QStringLiteral("1"));
    QCOMPARE(bar.counter(1), QStringLiteral("1"));

    // Return searches at once for what is typed, without a pause.
    search->setText(QStringLiteral("job 31"));
    QTest::keyClick(search, Qt::Key_Return);
    QTRY_COMPARE(proxy->textFilter(), QStringLiteral("job 31"));
    // Folder 3100 with its jobs 3101-3140, folder 300 with jobs 310-319.
    QCOMPARE(bar.counter(1), QStringLiteral("2"));
    // 40 plus 10 gives 50 jobs; the two folders are not counted in counter 0.
    QCOMPARE(bar.counter(0), QStringLiteral("50"));

    // Clearing the search closes the folders it opened and opens again
    // the one the user had open.
    m_holder->clearTextFilter();
    QCOMPARE(proxy->textFilter(), QString());
    QVERIFY(view->isExpanded(indexOf(100)));
    QVERIFY(!view->isExpanded(indexOf(4200)));
    QVERIFY(!view->isExpanded(indexOf(3100)));
    // 60 folders of 40 give 2,400 jobs again.
    QCOMPARE(bar.counter(0), QStringLiteral("2400"));

    // A view opened without a saved state shows and counts every job but
    // the archived ones, as its status menu says.
    JobViewHolder fresh(4, m_fixture->context());
    // Counter 0 of the fresh holder is awaited with QTRY_COMPARE; the folder counter is then read
    // at once.
    QCOMPARE(fresh.view()->proxy()->statusFilter(), JobViewHolder::UnfilteredStatus);
    QTRY_COMPARE(FilterBarProbe(fresh.bar()).counter(0), QStringLiteral("2400"));
    QCOMPARE(FilterBarProbe(fresh.bar()).counter(1), QStringLiteral("60"));
}

void tst_Queue::idDelegateText_data()
{
    QTest::addColumn<QString>("depends");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("broken");
    // The text is the job id, followed by its dependencies in brackets when any remain.
    QTest::newRow("none") << "" << "7" << false;
    // Empty parts between commas are skipped.
    QTest::newRow("empty part skipped") << "12,,20" << "7 (12,20)" << false;
    // Job 40 is not in the model, so it is still listed and broken is set.
    QTest::newRow("missing dependency") << "12,40" << "7 (12,40)" << true;
    // Zeros are dropped like empty parts, so nothing is put in brackets.
    QTest::newRow("only zeros") << "0,0" << "7" << false;
    QTest::newRow("only separators") << ",,," << "7" << false;
}

void tst_Queue::idDelegateText()
{
    QFETCH(QString, depends);
    QFETCH(QString, text);
    QFETCH(bool, broken);
    bool isBroken = false;
    QCOMPARE(jobIdDelegate::idText(7, depends, m_fixture->model(), &isBroken), text);
    QCOMPARE(isBroken, broken);
}

void tst_Queue::progressSampling()
{
    // Three chunks over 90 columns: bands of 30.
    const QByteArray three("124");
    // With 3 chunks over 90 columns, column c reads chunk c * 3 / 90 rounded down: 29 gives 0, 30
    // gives 1 and 89 gives 2.
    QCOMPARE(jobProgressDelegate::sampleStatus(three, 0, 90), '1');
    QCOMPARE(jobProgressDelegate::sampleStatus(three, 29, 90), '1');
    QCOMPARE(jobProgressDelegate::sampleStatus(three, 30, 90), '2');
    QCOMPARE(jobProgressDelegate::sampleStatus(three, 89, 90), '4');
    // A thousand chunks over 90 columns: one sample per column.
    QByteArray many(1000, '4');
    many[999] = '8';
    // 89 * 1000 / 90 rounds down to 988, a '4', so the last chunk's '8' is not the one sampled.
    QCOMPARE(jobProgressDelegate::sampleStatus(many, 89, 90), '4');
    // An empty status array gives the null character.
    QCOMPARE(jobProgressDelegate::sampleStatus(QByteArray(), 3, 90), char(0));

    // Painting every column of a visible queue does not fail on odd values.
    job *item = m_fixture->model()->findJob(12);
    // A progress of 250 and an 'x' in the status array are the values the painter receives here.
    item->setProgress(250);
    item->setAttributeString(QStringLiteral("status_array"), QStringLiteral("1248x"), true, false);
    // Mode 2, and then paintDetailed off, paint every row twice with all folders expanded; each
    // render must return without failing.
    m_fixture->preferences().jobProgressViewMode = 2;
    m_holder->show();
    m_holder->view()->expandAll();
    QPixmap target(m_holder->size());
    m_holder->render(&target);
    m_fixture->preferences().paintDetailed = false;
    m_holder->render(&target);
}
