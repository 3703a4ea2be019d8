#pragma once

#include <QFont>
#include <QRawFont>
#include <QSize>
#include <QStyledItemDelegate>
#include <QVector>

class QAbstractItemView;
class QStyle;

// Sizes list rows of one line of text (beside an icon or not) without
// laying out each row through the style: for a given font, icon size and
// style every such row is as high as any other and as wide as its text plus
// the same margins. The style measures one row; the others take its margins
// and their own text's advance. A list of thousands of account names opens
// in a fraction of the time the style needs row by row. Rows of any other
// shape (several lines, a check box, a size of their own) are measured by
// the style as before, and so are rows whose text needs a glyph the primary
// font lacks: the fallback font that draws it may be taller.
class OneLineItemDelegate : public QStyledItemDelegate
{
public:
    // Owned by the view, whose style and font changes it follows.
    explicit OneLineItemDelegate(QAbstractItemView *view);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What one measured row tells of all rows of its kind.
    struct RowShape
    {
        QFont font;
        QSize decorationSize;
        int features = 0;
        int decorationPosition = 0;
        const QStyle *style = nullptr;
        int margins = 0;
        int height = 0;
        // The font that draws a glyph when it has one.
        QRawFont primary;
    };

    static bool primaryDrawsAll(const RowShape &shape, const QString &text);

    mutable QVector<RowShape> m_shapes;
};
