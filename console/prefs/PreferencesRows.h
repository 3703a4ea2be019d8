#pragma once

#include <QList>
#include <QObject>

class QFlowLayout;
class QGridLayout;
class QWidget;

// Rows of the preferences pages that narrow to a small screen.
namespace PreferencesRows {

// Fields that stay side by side, as one piece of a wrapping row.
QWidget *together(QWidget *parent, const QList<QWidget *> &fields);

// A row of pieces that wraps onto more lines where the page is narrower
// than the row: the page narrows to a small screen without a sideways
// scroll bar. With `sameWidth`, the pieces line up in columns.
QFlowLayout *wrappingRow(const QList<QWidget *> &pieces, bool sameWidth = false);

// Keeps the first column of several grids at one width, so that the fields
// beside their captions start at one x from grid to grid. Each grid is the
// layout of a box, the boxes one above the other at the same width. The
// column takes the widest caption where every box holds it, else the most
// that the fullest grid leaves, its captions wrapping; never less than
// their longest word. It follows the boxes' width and the skin's letters.
class SharedFirstColumn : public QObject
{
public:
    explicit SharedFirstColumn(QObject *parent);

    // A grid whose first column's captions are `captions`.
    void addGrid(QGridLayout *grid, const QList<QWidget *> &captions);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fit();
    // How far the scrolling page that holds the box passes its area's width.
    static int overflow(const QWidget *box);

    QList<QGridLayout *> m_grids;
    QList<QWidget *> m_captions;
    int m_width = -1;
};

} // namespace PreferencesRows
