/*
 * Sizes one-line rows from stored shapes: sizeHint lets the base delegate measure the first row of
 * each kind (style, font, features, icon size and position) and keeps its height and the width it
 * gives beyond the text's advance. Later rows of that kind get that height and those margins plus
 * their own advance. The filter on the view empties the shapes on polish, font or style change, so
 * the next row is measured again.
 */
#include "OneLineItemDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QStyle>
#include <QtMath>

namespace {

// An empty text also counts as not one line, so the style measures it.
bool isOneLine(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (option.features & (QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator))
        return false;
    if (index.data(Qt::SizeHintRole).isValid())
        return false;
    const QString &text = option.text;
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    return true;
}

// Rounded up, so a text of 57.3 pixels counts as 58 both when margins are stored and when they are
// added back.
int textWidth(const QStyleOptionViewItem &option)
{
    return qCeil(QFontMetricsF(option.font).horizontalAdvance(option.text));
}

} // namespace

OneLineItemDelegate::OneLineItemDelegate(QAbstractItemView *view)
    : QStyledItemDelegate(view)
{
    view->installEventFilter(this);
}

bool OneLineItemDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // Editors get the base class's handling; the view is only watched.
    if (watched != parent())
        return QStyledItemDelegate::eventFilter(watched, event);
    // A new skin may keep the style object and change its rules.
    switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::Polish:
        m_shapes.clear();
        break;
    default:
        break;
    }
    return false;
}

QSize OneLineItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // initStyleOption fills in the text, font, features and icon from the model; the base sizeHint
    // still gets the caller's option.
    QStyleOptionViewItem row = option;
    initStyleOption(&row, index);
    if (!isOneLine(row, index))
        return QStyledItemDelegate::sizeHint(option, index);
    const QStyle *style = row.widget ? row.widget->style() : QApplication::style();
    // At most eight shapes, so a plain scan finds the match.
    for (const RowShape &shape : qAsConst(m_shapes)) {
        if (shape.style == style && shape.features == int(row.features) && shape.decorationSize == row.decorationSize
            && shape.decorationPosition == int(row.decorationPosition) && shape.font == row.font) {
            if (!primaryDrawsAll(shape, row.text))
                return QStyledItemDelegate::sizeHint(option, index);
            return QSize(shape.margins + textWidth(row), shape.height);
        }
    }
    const QSize measured = QStyledItemDelegate::sizeHint(option, index);
    // Margins are the measured width less the text: a row measured 120 wide with a text of 58
    // stores 62, and a later row of text 81 gets 143.
    RowShape shape{row.font, row.decorationSize, int(row.features), int(row.decorationPosition), style,
                   measured.width() - textWidth(row), measured.height(), QRawFont::fromFont(row.font)};
    // A row drawn partly in another font tells nothing of the others.
    if (!primaryDrawsAll(shape, row.text))
        return measured;
    // A view changes font or style rarely; a few shapes cover its rows.
    if (m_shapes.size() >= 8)
        m_shapes.removeFirst();
    m_shapes.append(shape);
    return measured;
}

bool OneLineItemDelegate::primaryDrawsAll(const RowShape &shape, const QString &text)
{
    // A font with no raw form never matches, so no shape built from it is stored.
    if (!shape.primary.isValid())
        return false;
    for (int i = 0; i < text.size(); ++i) {
        uint code = text.at(i).unicode();
        // A surrogate pair is checked as one code point; a lone surrogate is checked as it stands.
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (!shape.primary.supportsCharacter(code))
            return false;
    }
    return true;
}
