#pragma once

#include <QLayout>
#include <QList>
#include <QPair>
#include <QSize>

// A grid of groups that folds into one column where the room is narrower
// than its columns side by side: a page of settings then scrolls up and
// down on a small screen, never sideways. Side by side, the cells of a row
// share its height and the columns share the width as a grid's would;
// folded, the groups stand one under the other in reading order: down the
// first column, then down the next, a group that spans columns where its
// row falls.
class FoldingGridLayout : public QLayout
{
public:
    explicit FoldingGridLayout(QWidget *parent = nullptr);
    ~FoldingGridLayout() override;

    void addWidget(QWidget *widget, int row, int column, int columnSpan = 1);
    void addLayout(QLayout *layout, int row, int column, int columnSpan = 1);

    // True where `width` (margins included) is too narrow for the columns
    // side by side.
    bool foldsAt(int width) const;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    void invalidate() override;

private:
    struct Cell
    {
        QLayoutItem *item;
        int row;
        int column;
        int columnSpan;
    };
    struct Columns
    {
        QList<int> least;
        QList<int> wanted;
    };

    void addCell(QLayoutItem *item, int row, int column, int columnSpan);
    int columnCount() const;
    int gap() const;
    Columns columns() const;
    int sideBySideLeast(const Columns &widths) const;
    QList<int> columnWidths(const Columns &widths, int width) const;
    QList<Cell> readingOrder() const;
    static int heightAt(QLayoutItem *item, int width);
    // Lays the cells out in `area` (margins removed), or only measures when
    // `place` is false; returns the height used.
    int arrange(const QRect &area, bool place) const;

    QList<Cell> m_cells;

    // What the measures give until the next invalidate: a dialog's layouts
    // ask for them many times while it opens, and each asks every group.
    struct Cache
    {
        bool hasColumns = false;
        Columns columns;
        QSize sizeHint;
        QSize minimumSize;
        QList<QPair<int, int>> heights; // width, height
    };
    mutable Cache m_cache;
};
