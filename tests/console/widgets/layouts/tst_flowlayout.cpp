/*
 * Checks the placement rules of QFlowLayout. Items fill a line from left to right with horizontal
 * spacing between them, and wrap when their end would pass the right edge. Each line is as tall as
 * its tallest item, and lines sit apart by the vertical spacing inside the margins. The
 * data-driven tests first compare heightForWidth, then set the geometry to that height and compare
 * each spacer's exact rectangle. The other tests cover index bounds, minimum size, spacings taken
 * from the style when given as -1, kept-together runs, hidden widgets, and widgets whose height
 * depends on their width.
 */
#include "LayoutsTests.h"

#include <layouts/QFlowLayout.h>

#include <QPushButton>
#include <QtTest>

using RectList = QList<QRect>;
using SizeList = QList<QSize>;

// A text of 200 px on one 20 px line that wraps down to 50 px wide, a
// line more for every 50 px it gives up.
class WrappingText : public QWidget
{
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {200, 20}; }
    QSize minimumSizeHint() const override { return {50, 20}; }
    // The widget layout item asks for heightForWidth only when this returns true; otherwise the
    // text would keep its 20 px hint height at any width.
    bool hasHeightForWidth() const override { return true; }
    // Lines are the ceiling of 200 / width, each 20 px: width 100 gives 2 lines (40 px), width 67
    // gives (200 + 66) / 67 = 3 (60 px), and width 300 gives 1.
    int heightForWidth(int width) const override { return 20 * ((200 + width - 1) / width); }
};

class FlowLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void placesAndWraps_data()
    {
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("hSpacing");
        QTest::addColumn<int>("vSpacing");
        QTest::addColumn<int>("width");
        QTest::addColumn<SizeList>("sizes");
        QTest::addColumn<RectList>("expected");
        QTest::addColumn<int>("height");

        // With spacing 10 the second item starts at 60; the third would start at 120 and end past
        // the 119 edge, so it wraps to y = 20 + 5 = 25, for a height of 45.
        QTest::newRow("three of 50 in 120")
            << 0 << 10 << 5 << 120 << SizeList{{50, 20}, {50, 20}, {50, 20}}
            << RectList{{0, 0, 50, 20}, {60, 0, 50, 20}, {0, 25, 50, 20}} << 45;
        // An item wraps once its right end passes the inclusive right edge.
        QTest::newRow("one pixel spare stays")
            << 0 << 10 << 5 << 111 << SizeList{{50, 20}, {50, 20}}
            << RectList{{0, 0, 50, 20}, {60, 0, 50, 20}} << 20;
        // At width 110 the inclusive right edge is 109, and the second item's end 60 + 50 = 110
        // passes it, so it wraps; at width 111 the edge is 110 and the item stays.
        QTest::newRow("ending on the edge wraps")
            << 0 << 10 << 5 << 110 << SizeList{{50, 20}, {50, 20}}
            << RectList{{0, 0, 50, 20}, {0, 25, 50, 20}} << 45;
        // An item at the start of a line is placed there even when wider than the layout, so each
        // 300 px item fills its own line: 20 + 5 + 30 = 55.
        QTest::newRow("wider than the layout")
            << 0 << 10 << 5 << 100 << SizeList{{300, 20}, {300, 30}}
            << RectList{{0, 0, 300, 20}, {0, 25, 300, 30}} << 55;
        // With margin 4 the second item sits at 4 + 40 + 2 = 46. The third would end at 88 + 40 =
        // 128, past the edge at 95, so it wraps. It lands at y = 4 + 30 + 3 = 37, because the
        // second item's 30 px sets the first line; the total height is 37 + 12 + 4 = 53.
        QTest::newRow("margins and tallest item sets the line")
            << 4 << 2 << 3 << 100 << SizeList{{40, 10}, {40, 30}, {40, 12}}
            << RectList{{4, 4, 40, 10}, {46, 4, 40, 30}, {4, 37, 40, 12}} << 53;
        // With no spacing, 61 is the least width that keeps two items on a line: the second ends
        // at 60, within the 60 px edge, and the third would end at 90.
        QTest::newRow("zero spacing") << 0 << 0 << 0 << 61 << SizeList{{30, 10}, {30, 10}, {30, 10}}
                                      << RectList{{0, 0, 30, 10}, {30, 0, 30, 10}, {0, 10, 30, 10}}
                                      << 20;
        // With no items the height is the two margins alone, 6 + 6 = 12.
        QTest::newRow("empty") << 6 << 10 << 5 << 100 << SizeList() << RectList() << 12;
    }

    void placesAndWraps()
    {
        QFETCH(int, margin);
        QFETCH(int, hSpacing);
        QFETCH(int, vSpacing);
        QFETCH(int, width);
        QFETCH(SizeList, sizes);
        QFETCH(RectList, expected);
        QFETCH(int, height);

        // The arguments are margin, horizontal spacing and vertical spacing, in the order of the
        // data columns.
        QFlowLayout layout(margin, hSpacing, vSpacing);
        QList<QSpacerItem *> items;
        // Spacer items keep each size exact, with no widget or style hint to change it.
        for (const QSize &size : sizes) {
            items.append(new QSpacerItem(size.width(), size.height()));
            layout.addItem(items.last());
        }
        // heightForWidth is asked first, and setGeometry then gets exactly that height, so both go
        // through the same wrapping.
        QCOMPARE(layout.heightForWidth(width), height);
        layout.setGeometry(QRect(0, 0, width, height));
        RectList placed;
        for (QSpacerItem *item : items)
            placed.append(item->geometry());
        QCOMPARE(placed, expected);
    }

    void itemAccessOutsideTheRange()
    {
        QFlowLayout layout(0, 0, 0);
        auto *item = new QSpacerItem(5, 5);
        layout.addItem(item);
        QCOMPARE(layout.count(), 1);
        QCOMPARE(layout.itemAt(0), static_cast<QLayoutItem *>(item));
        // Both negative indexes and indexes past the end make itemAt and takeAt return null.
        QVERIFY(!layout.itemAt(-1));
        QVERIFY(!layout.itemAt(1));
        QVERIFY(!layout.takeAt(-1));
        QVERIFY(!layout.takeAt(1));
        QCOMPARE(layout.takeAt(0), static_cast<QLayoutItem *>(item));
        QCOMPARE(layout.count(), 0);
        // Once taken, the item no longer belongs to the layout, so the test deletes it.
        delete item;
    }

    void minimumSizeAndFlags()
    {
        QFlowLayout layout(3, 0, 0);
        layout.addItem(new QSpacerItem(10, 40, QSizePolicy::Fixed, QSizePolicy::Fixed));
        layout.addItem(new QSpacerItem(25, 5, QSizePolicy::Fixed, QSizePolicy::Fixed));
        // The minimum size is the widest item and the tallest item plus both margins: 25 + 6 = 31
        // and 40 + 6 = 46, not the sum of the widths.
        QCOMPARE(layout.minimumSize(), QSize(31, 46));
        QCOMPARE(layout.sizeHint(), layout.minimumSize());
        QVERIFY(layout.hasHeightForWidth());
        // An empty Qt::Orientations means the layout expands in neither direction.
        QCOMPARE(layout.expandingDirections(), Qt::Orientations());
    }

    void smartSpacingComesFromTheStyle()
    {
        QWidget host;
        // Passing -1 for the spacings leaves them to fall back; once the layout is set on a
        // widget, they come from that widget's style metrics.
        auto *layout = new QFlowLayout(-1, -1, -1);
        host.setLayout(layout);
        QCOMPARE(layout->horizontalSpacing(),
                 host.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, &host));
        QCOMPARE(layout->verticalSpacing(),
                 host.style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, &host));

        // Buttons wrap onto a second line in a narrow host and share one when wide.
        auto *a = new QPushButton(QStringLiteral("First button"), &host);
        auto *b = new QPushButton(QStringLiteral("Second button"), &host);
        layout->addWidget(a);
        layout->addWidget(b);
        const QMargins m = layout->contentsMargins();
        // This width holds the margins and only the wider button, so the two buttons cannot share
        // a line.
        const int narrow = m.left() + m.right() + qMax(a->sizeHint().width(), b->sizeHint().width());
        layout->setGeometry(QRect(0, 0, narrow, layout->heightForWidth(narrow)));
        QCOMPARE(a->geometry().x(), b->geometry().x());
        QVERIFY(b->geometry().y() > a->geometry().y());
        layout->setGeometry(QRect(0, 0, 2000, layout->heightForWidth(2000)));
        QCOMPARE(a->geometry().y(), b->geometry().y());
        QVERIFY(b->geometry().x() > a->geometry().right());

        // With no parent widget there is no style to ask, so the -1 spacing is reported as given.
        QFlowLayout orphan(0, -1, -1);
        QCOMPARE(orphan.horizontalSpacing(), -1);
    }

    void keptTogetherWrapTogether_data()
    {
        // In 100 px with spacings of 10 and 5: a lead, three items kept
        // together (or not), one after them.
        QTest::addColumn<int>("lead");
        QTest::addColumn<int>("kept");  // how many of the three are kept together
        QTest::addColumn<int>("width"); // of each of the three
        QTest::addColumn<RectList>("expected");
        QTest::addColumn<int>("height");

        // The run ends at 80 + 15 = 95, within the edge at 99, so all three share the first line;
        // only the trailing 20 px item wraps, for a height of 10 + 5 + 10 = 25.
        QTest::newRow("beside the lead where they fit")
            << 20 << 3 << 15
            << RectList{{0, 0, 20, 10}, {30, 0, 15, 10}, {55, 0, 15, 10}, {80, 0, 15, 10}, {0, 15, 20, 10}} << 25;
        // The third item would end at 110, past 99, so the whole run starts line two at y 15. The
        // trailing item, at 90 to 110, wraps again to y 30.
        QTest::newRow("a new line together rather than split")
            << 30 << 3 << 20
            << RectList{{0, 0, 30, 10}, {0, 15, 20, 10}, {30, 15, 20, 10}, {60, 15, 20, 10}, {0, 30, 20, 10}} << 40;
        // With nothing kept, two items fit after the lead; the third wraps alone and the trailing
        // item joins it at x 30.
        QTest::newRow("not kept: split at the edge")
            << 30 << 0 << 20
            << RectList{{0, 0, 30, 10}, {40, 0, 20, 10}, {70, 0, 20, 10}, {0, 15, 20, 10}, {30, 15, 20, 10}} << 25;
        // The run spans 3 × 26 + 2 × 10 = 98 px, which a 100 px line still holds, so it moves to
        // line two as a whole.
        QTest::newRow("a line holds them just")
            << 30 << 3 << 26
            << RectList{{0, 0, 30, 10}, {0, 15, 26, 10}, {36, 15, 26, 10}, {72, 15, 26, 10}, {0, 30, 20, 10}} << 40;
        // At 27 px the run needs 101 px, more than any line, so it splits like ordinary items: one
        // beside the lead, and two on the next line, followed by the trailing item at 74.
        QTest::newRow("a pixel wider than a line: split as any")
            << 30 << 3 << 27
            << RectList{{0, 0, 30, 10}, {40, 0, 27, 10}, {0, 15, 27, 10}, {37, 15, 27, 10}, {74, 15, 20, 10}} << 25;
    }

    // Kept-together items that a line holds whole do not split at the edge:
    // they start the next line together. Wider than a line, they wrap one
    // by one as other items do.
    void keptTogetherWrapTogether()
    {
        QFETCH(int, lead);
        QFETCH(int, kept);
        QFETCH(int, width);
        QFETCH(RectList, expected);
        QFETCH(int, height);

        QFlowLayout layout(0, 10, 5);
        QList<QSpacerItem *> items{new QSpacerItem(lead, 10)};
        for (int i = 0; i < 3; ++i)
            items.append(new QSpacerItem(width, 10));
        items.append(new QSpacerItem(20, 10));
        for (QSpacerItem *item : items)
            layout.addItem(item);
        // Marks the run from item 1, the first of the three, with kept as its length; a length of
        // 0 keeps nothing together.
        layout.setKeptTogether(1, kept);
        QCOMPARE(layout.heightForWidth(100), height);
        layout.setGeometry(QRect(0, 0, 100, height));
        RectList placed;
        for (QSpacerItem *item : items)
            placed.append(item->geometry());
        QCOMPARE(placed, expected);
    }

    // A hidden widget leaves no gap where it stands, and the height asked
    // with some widgets counted as shown is the height they would take.
    void hiddenWidgetsTakeNoPlace()
    {
        QWidget host;
        auto *layout = new QFlowLayout(0, 10, 5);
        host.setLayout(layout);
        QList<QWidget *> boxes;
        for (int i = 0; i < 3; ++i) {
            boxes << new QWidget(&host);
            boxes.last()->setFixedSize(50, 20);
            layout->addWidget(boxes.last());
        }
        // Box 1 is hidden before the layout runs, so only boxes 0 and 2 are placed: 50 + 10 + 50 =
        // 110 fits on one 20 px line of 120.
        boxes.at(1)->hide();
        QCOMPARE(layout->heightForWidth(120), 20);
        layout->setGeometry(QRect(0, 0, 120, 20));
        QCOMPARE(boxes.at(2)->geometry(), QRect(60, 0, 50, 20));
        const auto all = [](const QWidget *) { return true; };
        // The predicate picks which widgets count as shown, whatever their visibility. Counting
        // all three needs 160 px, so the third wraps (20 + 5 + 20 = 45); counting only the first
        // gives 20; counting none gives 0, as there are no margins.
        QCOMPARE(layout->heightForWidth(120, all), 45);
        QCOMPARE(layout->heightForWidth(120, [&](const QWidget *w) { return w == boxes.at(0); }), 20);
        QCOMPARE(layout->heightForWidth(40, [](const QWidget *) { return false; }), 0);
    }

    // A text narrowed to the line gets the height of all its lines, and the
    // next line starts below them; at its whole width it keeps one line.
    void wrappedTextNarrowedToTheLineTakesItsLines()
    {
        QWidget host;
        auto *layout = new QFlowLayout(0, 10, 5);
        host.setLayout(layout);
        auto *text = new WrappingText(&host);
        auto *after = new QWidget(&host);
        after->setFixedSize(30, 20);
        layout->addWidget(text);
        layout->addWidget(after);
        // At 100 px the text is narrowed to the line and wraps to two lines (40 px). The box
        // cannot follow on that full line, so it starts below at 40 + 5.
        QCOMPARE(layout->heightForWidth(100), 40 + 5 + 20);
        layout->setGeometry(QRect(0, 0, 100, 65));
        QCOMPARE(text->geometry(), QRect(0, 0, 100, 40));
        QCOMPARE(after->geometry().topLeft(), QPoint(0, 45));
        // At 300 px the text's 200 px hint fits, so it keeps one 20 px line and the box follows
        // beside it at 210.
        QCOMPARE(layout->heightForWidth(300), 20);
    }
};

QObject *createFlowLayoutTest(QObject *parent)
{
    auto *test = new FlowLayoutTest;
    test->setParent(parent);
    return test;
}

#include "tst_flowlayout.moc"
