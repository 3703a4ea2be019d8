#include "WrappingCaptions.h"

#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

constexpr int TextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic;

} // namespace

WrappingCheckBox::WrappingCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent)
{
    // A check box neither narrows below its text nor grows past one line
    // on its own.
    QSizePolicy policy = sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Preferred);
    policy.setVerticalPolicy(QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

const WrappingCheckBox::Measures &WrappingCheckBox::measures() const
{
    if (m_measured && m_measures.text == text() && m_measures.font == font())
        return m_measures;
    m_measures.text = text();
    m_measures.font = font();
    m_measures.textWidth = fontMetrics().horizontalAdvance(m_measures.text);
    m_measures.longestWord = 0;
    for (const QString &word : m_measures.text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        m_measures.longestWord = qMax(m_measures.longestWord, fontMetrics().horizontalAdvance(word));
    m_measured = true;
    return m_measures;
}

int WrappingCheckBox::besideText() const
{
    return QCheckBox::sizeHint().width() - measures().textWidth;
}

QSize WrappingCheckBox::minimumSizeHint() const
{
    return QSize(qMin(QCheckBox::sizeHint().width(), besideText() + measures().longestWord),
                 QCheckBox::sizeHint().height());
}

// The text's lines at that width, the first beside the indicator.
QRect WrappingCheckBox::textArea(int width) const
{
    const QSize line = QCheckBox::sizeHint();
    const int top = (line.height() - fontMetrics().height()) / 2;
    const int room = qMax(1, width - besideText());
    const QRect lines = fontMetrics().boundingRect(QRect(0, 0, room, 1 << 20), TextFlags, text());
    return QRect(besideText() - 1, top, room + 1, lines.height());
}

int WrappingCheckBox::heightForWidth(int width) const
{
    const QSize line = QCheckBox::sizeHint();
    if (width >= line.width())
        return line.height();
    return qMax(line.height(), line.height() - fontMetrics().height() + textArea(width).height());
}

bool WrappingCheckBox::wraps() const
{
    return width() < QCheckBox::sizeHint().width();
}

void WrappingCheckBox::paintEvent(QPaintEvent *event)
{
    if (!wraps()) {
        QCheckBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The indicator stands beside the first line.
    option.rect.setHeight(QCheckBox::sizeHint().height());
    QStyleOptionButton indicator = option;
    indicator.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, indicator);
    const QRect text = textArea(width());
    style()->drawItemText(&painter, text, TextFlags, option.palette, isEnabled(), option.text, foregroundRole());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = text;
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

WrappingLabel::WrappingLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setWordWrap(true);
}

// A wrapping label would ask for a few words a line even where the whole
// caption fits on one.
QSize WrappingLabel::sizeHint() const
{
    ensurePolished();
    const QMargins around = contentsMargins();
    // Measured as the label lays its text out: a width from the letters'
    // advances alone can fall a fraction short and wrap the last word.
    if (m_lineWidth < 0 || m_measuredText != text() || m_measuredFont != font()) {
        m_measuredText = text();
        m_measuredFont = font();
        m_lineWidth = fontMetrics()
                          .boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), Qt::TextWordWrap, m_measuredText)
                          .width();
    }
    const int width = m_lineWidth + 1 + around.left() + around.right() + 2 * margin();
    return QSize(width, heightForWidth(width));
}
