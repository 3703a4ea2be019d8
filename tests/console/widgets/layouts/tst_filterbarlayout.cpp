#include "LayoutsTests.h"

#include <DeferredLayoutTreeView.h>
#include <layouts/FilterBar.h>
#include <layouts/QFlowLayout.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>

namespace {

// A bar of a few filters that wrap onto several rows when narrow.
class SampleBar : public FilterBar
{
public:
    explicit SampleBar(QWidget *parent) : FilterBar(parent)
    {
        beginGroup();
        addNetworkFlow(QStringLiteral("flow"));
        for (int id = 0; id < 4; ++id) {
            beginGroup();
            addChooser(id, QStringLiteral("Chooser %1:").arg(id), QStringLiteral("tip"),
                       [](int, const QString &) {}, {QStringLiteral("Not filtered")});
        }
        beginGroup();
        addTextFilter(10, QStringLiteral("Search:"), [](const QString &) {});
        addCounters("sample", 3);
    }
};

// Rows that count the times a view asks how many there are: a proxy over
// a large queue gathers and sorts them all to answer.
class CountedRows : public QStandardItemModel
{
public:
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        if (!parent.isValid())
            ++asked;
        return QStandardItemModel::rowCount(parent);
    }
    mutable int asked = 0;
};

// A holder as the views have: the bar over a list of many rows.
struct Holder
{
    explicit Holder(bool deferred = false)
    {
        auto *layout = new FilterBarLayout(&widget);
        bar = new SampleBar(&widget);
        list = deferred ? new DeferredLayoutTreeView(&widget) : new QTreeView(&widget);
        for (int i = 0; i < 40; ++i)
            model.appendRow(new QStandardItem(QStringLiteral("row %1").arg(i)));
        list->setModel(&model);
        layout->addWidget(bar);
        layout->addWidget(list);
    }

    int wholeRows() const
    {
        int rows = 0;
        for (QModelIndex index = list->indexAt(QPoint(1, 1)); index.isValid(); index = list->indexBelow(index)) {
            const QRect place = list->visualRect(index);
            if (place.top() < 0 || place.bottom() >= list->viewport()->height())
                break;
            ++rows;
        }
        return rows;
    }
    // The filters show: the search field is in the bar's rows.
    bool filtersShown() const { return bar->findChild<QLineEdit *>()->isVisibleTo(bar); }
    QPushButton *hideButton() const
    {
        for (QPushButton *button : bar->findChildren<QPushButton *>())
            if (button->toolTip().contains(QLatin1String("filters")))
                return button;
        return nullptr;
    }
    // The bar's controls in sight: each box of filters that shows whole;
    // those that show only in part, cut by the bar's foot, in `cut`.
    int wholeBoxes(QStringList *cut) const
    {
        const auto *scroll = bar->findChild<QScrollArea *>();
        const QRect shown = scroll->viewport()->rect();
        int whole = 0;
        for (const QWidget *control : scroll->widget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            const QRect place(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
            if (!control->isVisible() || !place.intersects(shown))
                continue;
            if (!shown.contains(place))
                *cut << QStringLiteral("%1 at %2 of %3 px in %4 px")
                            .arg(QLatin1String(control->metaObject()->className()))
                            .arg(place.top())
                            .arg(place.height())
                            .arg(shown.height());
            else if (control->metaObject() == &QWidget::staticMetaObject)
                ++whole;
        }
        return whole;
    }
    int rowHeight() const { return list->sizeHintForRow(0); }
    // The list's height for that many rows, its least height at least.
    int listHeight(int rows) const
    {
        return qMax(list->minimumSizeHint().height(), FilterBarLayout::listHeightFor(list, rows));
    }
    // The list's height for its kept rows.
    int keptListHeight() const { return listHeight(FilterBarLayout::KeptRows); }
    // Shown 400 px wide, then with room for the bar's first row and the
    // list's kept rows: the filters fold, and the user opens them again,
    // so that they scroll. False when a step never comes to pass.
    bool openFoldedFilters()
    {
        widget.resize(400, 400);
        widget.show();
        if (!QTest::qWaitForWindowExposed(&widget)
            || !QTest::qWaitFor([this] { return filtersShown(); }, TestWaits::ConditionMs))
            return false;
        widget.resize(400, bar->firstRowHeight(400) + keptListHeight());
        if (!QTest::qWaitFor([this] { return bar->foldedForRoom(); }, TestWaits::ConditionMs))
            return false;
        QTest::mouseClick(hideButton(), Qt::LeftButton);
        return QTest::qWaitFor([this] { return filtersShown(); }, TestWaits::ConditionMs);
    }

    QWidget widget;
    CountedRows model;
    SampleBar *bar = nullptr;
    QTreeView *list = nullptr;
};

} // namespace

class FilterBarLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void foldsBeforeTheListGivesWay_data()
    {
        // The holder's size as a share of what the bar with its filters and
        // the list's kept rows take together (100: just enough).
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("heightShare");
        QTest::addColumn<bool>("folded");
        QTest::newRow("narrow and short") << 300 << 80 << true;
        QTest::newRow("wide and short") << 1200 << 90 << true;
        QTest::newRow("narrow, room for both") << 300 << 110 << false;
        QTest::newRow("wide, room for both") << 1200 << 150 << false;
    }

    // A list that lays its rows out when it first paints is not asked for
    // them in the turn that shows it, short of room or not; once laid out,
    // it keeps its rows as any list does.
    void deferredListKeepsItsRows()
    {
        Holder holder(true);
        holder.widget.resize(300, 200);
        holder.model.asked = 0;
        holder.widget.show();
        QCOMPARE(holder.model.asked, 0);
        QVERIFY(QTest::qWaitForWindowExposed(&holder.widget));
        QTRY_VERIFY(static_cast<DeferredLayoutTreeView *>(holder.list)->rowsLaidOut());
        QTRY_COMPARE(holder.bar->foldedForRoom(), true);
        QTRY_VERIFY2(holder.wholeRows() >= FilterBarLayout::KeptRows,
                     qPrintable(QString::number(holder.wholeRows())));
    }

    // The bar folds its filters when showing them would leave the list
    // fewer than its kept rows, and shows them where both fit.
    void foldsBeforeTheListGivesWay()
    {
        QFETCH(int, width);
        QFETCH(int, heightShare);
        QFETCH(bool, folded);
        Holder holder;
        holder.widget.resize(width, 400);
        holder.widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder.widget));
        // The bar's full height and the list's kept rows, at this width.
        const int needed = holder.bar->unfoldedHeight(width) + 2 * holder.list->frameWidth()
                           + holder.list->header()->sizeHint().height()
                           + holder.list->horizontalScrollBar()->sizeHint().height()
                           + FilterBarLayout::KeptRows * holder.rowHeight();
        holder.widget.resize(width, needed * heightShare / 100);
        QTRY_COMPARE(holder.bar->foldedForRoom(), folded);
        QTRY_COMPARE(holder.filtersShown(), !folded);
        QTRY_VERIFY2(holder.wholeRows() >= FilterBarLayout::KeptRows,
                     qPrintable(QString::number(holder.wholeRows())));
        // Folding is the layout's, not the user's: nothing to save.
        QVERIFY(!holder.bar->filtersHidden());
    }

    void userOpensFoldedFilters_data()
    {
        // The holder's height: all the bar's rows or its first row, rows of
        // the list, and a few pixels more or less; then whether every filter
        // shows, and the least whole rows the list keeps.
        QTest::addColumn<bool>("allRows");
        QTest::addColumn<int>("listRows");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("everyFilter");
        QTest::addColumn<int>("leastRows");
        QTest::newRow("every filter beside the list's four rows, nearly") << true << 4 << -2 << true << 2;
        QTest::newRow("every filter beside two rows of the list") << true << 2 << 0 << true << 2;
        QTest::newRow("every filter beside two rows of the list, nearly") << true << 2 << -2 << false << 2;
        QTest::newRow("the first row beside two rows of the list") << false << 2 << 0 << false << 2;
        QTest::newRow("not even the first row beside two rows of the list") << false << 2 << -2 << false << 1;
    }

    // Folded for room, the bar's button opens the filters, which then stay
    // open until the user folds them again: every row, the list giving up
    // rows down to two; scrolled where that is not enough, at least their
    // first row whole, the list giving up rows for it; none cut at the
    // bar's foot, and the hide button in sight however far they scroll. A
    // view that grows shows them by itself.
    void userOpensFoldedFilters()
    {
        QFETCH(bool, allRows);
        QFETCH(int, listRows);
        QFETCH(int, pixels);
        QFETCH(bool, everyFilter);
        QFETCH(int, leastRows);
        Holder holder;
        holder.widget.resize(400, 400);
        holder.widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder.widget));
        const int tall = holder.widget.height();
        QTRY_VERIFY(holder.filtersShown());
        const int bar = allRows ? holder.bar->unfoldedHeight(400) : holder.bar->firstRowHeight(400);
        QVERIFY(holder.bar->firstRowHeight(400) < holder.bar->unfoldedHeight(400));
        holder.widget.resize(400, bar + holder.listHeight(listRows) + pixels);
        QTRY_VERIFY(holder.bar->foldedForRoom());
        QVERIFY(!holder.filtersShown());
        QVERIFY(holder.hideButton()->toolTip().contains(QLatin1String("folded")));

        QTest::mouseClick(holder.hideButton(), Qt::LeftButton);
        QTRY_VERIFY(holder.filtersShown());
        QVERIFY(holder.bar->openedByUser());
        QStringList cut;
        QTRY_VERIFY2((cut.clear(), holder.wholeBoxes(&cut) >= 1 && cut.isEmpty()),
                     qPrintable(cut.join(QLatin1String("; "))));
        QScrollBar *rows = holder.bar->findChild<QScrollArea *>()->verticalScrollBar();
        QTRY_COMPARE(rows->maximum() == 0, everyFilter);
        QVERIFY2(holder.wholeRows() >= leastRows, qPrintable(QString::number(holder.wholeRows())));
        rows->setValue(rows->maximum());
        QVERIFY(holder.hideButton()->isVisible() && holder.bar->rect().contains(holder.hideButton()->geometry()));

        QTest::mouseClick(holder.hideButton(), Qt::LeftButton);
        QTRY_VERIFY(!holder.filtersShown());
        QVERIFY(holder.bar->filtersHidden());
        QTest::mouseClick(holder.hideButton(), Qt::LeftButton);
        QTRY_VERIFY(holder.filtersShown());
        QVERIFY(!holder.bar->filtersHidden());

        // The user's fold ends with their click: a layout's fold comes back
        // once the user folds again, and goes as the view grows.
        QTest::mouseClick(holder.hideButton(), Qt::LeftButton);
        QTRY_VERIFY(!holder.bar->openedByUser());
        QTest::mouseClick(holder.hideButton(), Qt::LeftButton);
        holder.bar->setFiltersHidden(false);
        holder.widget.resize(400, tall);
        QTRY_VERIFY(holder.filtersShown());
    }

    // Below the filters the counters make one row at every width that holds
    // them all, rather than leave the last of them alone on the next row;
    // folded, the first of them stand beside the hide button wherever it
    // leaves them room, the others wrapping one by one.
    void countersKeepToOneRow()
    {
        Holder holder;
        holder.widget.resize(600, 400);
        holder.widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder.widget));
        auto *flow = static_cast<QFlowLayout *>(holder.bar->findChild<QScrollArea *>()->widget()->layout());
        const QList<QWidget *> counters = holder.bar->counterWidgets();
        const QMargins margins = flow->contentsMargins();
        const int spacing = flow->horizontalSpacing();
        int together = -spacing;
        for (const QWidget *counter : counters)
            together += counter->sizeHint().width() + spacing;
        const int besideHide = holder.hideButton()->width() + spacing + counters.first()->sizeHint().width();

        for (bool folded : {false, true}) {
            holder.bar->setFoldedForRoom(folded);
            QCOMPARE(holder.filtersShown(), !folded);
            for (int width = 100; width <= 1000; ++width) {
                flow->setGeometry(QRect(0, 0, width, flow->heightForWidth(width)));
                // The rightmost pixel a line may fill.
                const int room = width - margins.left() - margins.right() - 1;
                QSet<int> rows;
                for (const QWidget *counter : counters)
                    rows << counter->y();
                if (!folded && together <= room)
                    QVERIFY2(rows.size() == 1,
                             qPrintable(QStringLiteral("split over %1 rows at %2 px").arg(rows.size()).arg(width)));
                if (folded && besideHide <= room)
                    QVERIFY2(counters.first()->y() == holder.hideButton()->y(),
                             qPrintable(QStringLiteral("not beside the hide button at %1 px").arg(width)));
            }
        }
    }

    // With its filters shut, a bar too narrow for its counters shows those
    // of its first row and offers the others by its arrow: the wheel over
    // the row leaves it in place, rather than scroll it away for the one
    // counter wrapped onto the next.
    void shutBarKeepsItsRowInPlace()
    {
        Holder holder;
        holder.bar->setCounts({1234567, 2345678, 3456789});
        holder.widget.resize(400, 400);
        holder.widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder.widget));
        QTRY_VERIFY(holder.filtersShown());
        QTest::mouseClick(holder.hideButton(), Qt::LeftButton);
        QTRY_VERIFY(holder.bar->filtersHidden());
        QScrollBar *bar = holder.bar->findChild<QScrollArea *>()->verticalScrollBar();
        // Narrowed until the last counter wraps, the list keeping its rows.
        int width = 400;
        for (; width > 100 && bar->maximum() == 0; width -= 10) {
            holder.widget.resize(width, holder.bar->firstRowHeight(width) + holder.keptListHeight());
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        QVERIFY2(bar->maximum() > 0, "the counters never wrapped");
        QWidget *row = holder.bar->findChild<QScrollArea *>()->viewport();
        const QPoint at = row->rect().center();
        QWheelEvent wheel(at, row->mapToGlobal(at), QPoint(), QPoint(0, -QWheelEvent::DefaultDeltasPerStep),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(row, &wheel);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(holder.bar->rowsScrolled(), 0);
        QTRY_VERIFY(holder.bar->moreButton()->isVisible());
    }

    // Filters the user opened that scrolled in a short view show all their
    // rows once the view has room for them, at every width: also where the
    // rows, wrapped beside the scroll bar they had, needed a row more (a
    // console maximised at 800x600 and started again on a large screen).
    void openedRowsShowWholeOnceThereIsRoom()
    {
        Holder holder;
        QVERIFY(holder.openFoldedFilters());
        QScrollBar *bar = holder.bar->findChild<QScrollArea *>()->verticalScrollBar();
        const auto settle = [] {
            for (int turn = 0; turn < 3; ++turn) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
        };
        QStringList short_;
        for (int width = 600; width >= 200; width -= 4) {
            // Short: the rows scroll beside their scroll bar.
            holder.widget.resize(width, holder.bar->firstRowHeight(width) + holder.listHeight(FilterBarLayout::OpenedKeptRows));
            settle();
            if (bar->maximum() == 0)
                continue;
            // Tall: the list below has rows to spare.
            holder.widget.resize(width, 900);
            settle();
            if (bar->maximum() > 0 || bar->isVisible())
                short_ << QStringLiteral("%1 px: the bar %2 px high, its rows %3 px")
                              .arg(width).arg(holder.bar->height()).arg(holder.bar->sizeHint().height());
        }
        QVERIFY2(short_.isEmpty(), qPrintable(short_.join(QLatin1String("; "))));
    }

    void wheelMovesWholeRows_data()
    {
        QTest::addColumn<bool>("onScrollBar"); // else over the rows
        QTest::addColumn<int>("angle");        // of one turn, in eighths of a degree
        QTest::newRow("a wheel over the rows") << false << 120;
        QTest::newRow("a wheel over the scroll bar") << true << 120;
        QTest::newRow("a fine wheel over the rows") << false << 40;
    }

    // A bar that scrolls its rows moves them a whole row for each notch of
    // the wheel, down to the last row and up to the first: no row stops
    // cut at the bar's top or foot on the way.
    void wheelMovesWholeRows()
    {
        QFETCH(bool, onScrollBar);
        QFETCH(int, angle);
        Holder holder;
        QVERIFY(holder.openFoldedFilters());
        auto *scroll = holder.bar->findChild<QScrollArea *>();
        QScrollBar *bar = scroll->verticalScrollBar();
        QTRY_VERIFY(bar->isVisible() && bar->maximum() > 0);
        // Over the rows the wheel reaches the area's viewport once the controls
        // under it let it through, as a label or a button does.
        QWidget *under = onScrollBar ? static_cast<QWidget *>(bar) : scroll->viewport();

        // A turn of `angle` towards the user (down) or away (up), given to
        // the widget under the pointer.
        auto turn = [&](int sign) {
            const QPoint at = under->rect().center();
            QWheelEvent wheel(at, under->mapToGlobal(at), QPoint(), QPoint(0, sign * angle), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(under, &wheel);
        };
        const int perNotch = QWheelEvent::DefaultDeltasPerStep / angle;
        QList<int> stops;
        for (int sign : {-1, 1}) {
            int last = bar->value();
            for (int notch = 0; notch < 20; ++notch) {
                for (int part = 0; part < perNotch; ++part)
                    turn(sign);
                QCoreApplication::sendPostedEvents();
                QStringList cut;
                holder.wholeBoxes(&cut);
                QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("scrolled to %1: %2")
                                                       .arg(bar->value())
                                                       .arg(cut.join(QLatin1String("; ")))));
                if (bar->value() == last)
                    break;
                if (sign < 0)
                    stops << bar->value();
                last = bar->value();
            }
            QCOMPARE(bar->value(), sign < 0 ? bar->maximum() : 0);
        }
        // Down a row at a time: each notch puts the next row at the top, the
        // row above out of sight, until the last rows show; they end with a
        // row at the top too.
        QMap<int, int> bottoms; // of the rows, by their tops
        for (QWidget *item : scroll->widget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (item->isVisible())
                bottoms[item->y()] = qMax(bottoms.value(item->y()), item->geometry().bottom() + 1);
        const QList<int> tops = bottoms.keys();
        QList<int> expected;
        for (int row = 1; row < tops.size() && (expected.isEmpty() || expected.last() < bar->maximum()); ++row)
            expected << qMax(tops.at(row) - tops.first(), bottoms.value(tops.at(row - 1)));
        QCOMPARE(stops, expected);
        QCOMPARE(stops.last(), bar->maximum());
    }
};

QObject *createFilterBarLayoutTest(QObject *parent)
{
    auto *test = new FilterBarLayoutTest;
    test->setParent(parent);
    return test;
}

#include "tst_filterbarlayout.moc"
