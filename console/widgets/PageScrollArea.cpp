#include "PageScrollArea.h"

#include <QScrollBar>
#include <QStackedWidget>

namespace {

// The least size the pages keep on a small screen: a few rows of fields.
constexpr int LeastWidth = 240;
constexpr int LeastHeight = 120;

} // namespace

PageScrollArea::PageScrollArea(QWidget *pages, QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("pageScrollArea"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setWidget(pages);
    // The area would paint its viewport and its content with the palette's
    // window colour, which no skin sets: a light ground under a dark skin's
    // pale texts. Both stay unpainted and the dialog's ground shows.
    viewport()->setAutoFillBackground(false);
    pages->setAutoFillBackground(false);
    // So does the corner between the scroll bars.
    setCornerWidget(new QWidget(this));
    // Each page opens at its top, wherever the one before was scrolled.
    if (auto *stack = qobject_cast<QStackedWidget *>(pages))
        connect(stack, &QStackedWidget::currentChanged, this, [this] {
            verticalScrollBar()->setValue(0);
            horizontalScrollBar()->setValue(0);
        });
}

QSize PageScrollArea::sizeHint() const
{
    const int frame = 2 * frameWidth();
    return widget() ? widget()->sizeHint() + QSize(frame, frame) : QScrollArea::sizeHint();
}

QSize PageScrollArea::minimumSizeHint() const
{
    const int frame = 2 * frameWidth();
    const QSize least = widget() ? widget()->minimumSizeHint() : QSize(LeastWidth, LeastHeight);
    return least.boundedTo(QSize(LeastWidth, LeastHeight)) + QSize(frame, frame);
}
