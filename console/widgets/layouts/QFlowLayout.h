#pragma once

#include <QLayout>
#include <QList>
#include <QStyle>

#include <functional>

// Places its items left to right in the order added and starts a new line
// when the next item would pass the right edge; the view bars use it so that
// their filters wrap when the view is narrow. A negative spacing asks for the
// style's layout spacing.
class QFlowLayout : public QLayout
{
public:
    QFlowLayout(int margin, int hSpacing, int vSpacing);
    ~QFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect &rect) override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    // The height at that width were the widgets for which `shows` holds
    // shown and the others hidden.
    int heightForWidth(int width, const std::function<bool(const QWidget *)> &shows) const;
    // Where each line ends at that width, from the top margin's outer edge,
    // top to bottom.
    QList<int> lineBottoms(int width) const;
    // Where each line starts at that width, from the top margin's outer
    // edge, top to bottom.
    QList<int> lineTops(int width) const;

    // The `count` items from index `first` keep to one line where a line
    // holds them all: rather than split at the edge, they start a new line.
    // Wider than a line, or with a count of 0, they wrap one by one.
    void setKeptTogether(int first, int count);

    // The spacings in force: the own value when 0 or more, else the smart one.
    int horizontalSpacing() const;
    int verticalSpacing() const;

private:
    int doLayout(const QRect &rect, bool measureOnly,
                 const std::function<bool(const QWidget *)> &shows = nullptr,
                 QList<int> *lineBottoms = nullptr, QList<int> *lineTops = nullptr) const;
    int smartSpacing(QStyle::PixelMetric metric) const;
    // The width the kept-together items take on one line, their spacings
    // between them; 0 when none shows.
    int keptTogetherWidth(int lineWidth, const std::function<bool(const QWidget *)> &shows) const;
    static int itemSpacing(QLayoutItem *item, int layoutSpacing, Qt::Orientation orientation);

    QList<QLayoutItem *> m_items;
    int m_hSpace;
    int m_vSpace;
    int m_keptFirst = 0;
    int m_keptCount = 0;
};
