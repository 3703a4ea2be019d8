#include "ReadableTexts.h"

#include "InSight.h"

#include <Legibility.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>

namespace ReadableTexts {

namespace {

// The text a widget draws on the window's ground and where it draws it, in
// the widget's coordinates; empty for a widget that draws none.
QString drawnText(QWidget *widget, QRect *where)
{
    *where = widget->rect();
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->pixmap(Qt::ReturnByValue).isNull() ? label->text() : QString();
    if (qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget))
        return static_cast<QAbstractButton *>(widget)->text();
    if (auto *box = qobject_cast<QGroupBox *>(widget)) {
        // The title's strip along the top of the box.
        *where = QRect(0, 0, box->width(), box->fontMetrics().height() + 2);
        return box->title();
    }
    return QString();
}

// The part of a widget's rectangle that its window shows, in the window's
// coordinates: every widget it lies in clips it.
QRect shownPart(QWidget *widget, const QRect &rect)
{
    QWidget *window = widget->window();
    QRect shown(widget->mapTo(window, rect.topLeft()), rect.size());
    for (QWidget *outer = widget->parentWidget(); outer && outer != window; outer = outer->parentWidget())
        shown &= QRect(outer->mapTo(window, QPoint(0, 0)), outer->size());
    return shown & window->rect();
}

class Looker
{
public:
    explicit Looker(QWidget *window) : m_window(window) {}

    // The texts under `root` and, page by page, under each stack in it.
    void lookAt(QWidget *root)
    {
        lookAtTexts(root);
        for (QStackedWidget *stack : outerStacks(root)) {
            const int shown = stack->currentIndex();
            for (int page = 0; page < stack->count(); ++page) {
                if (page == shown)
                    continue;
                stack->setCurrentIndex(page);
                m_shot = QImage();
                lookAt(stack->widget(page));
            }
            stack->setCurrentIndex(shown);
            m_shot = QImage();
            // The stacks of the page shown at first, with its texts again.
            if (QWidget *page = stack->currentWidget())
                lookAt(page);
        }
    }

    QStringList faults() const
    {
        QStringList unique = m_faults;
        unique.removeDuplicates();
        return unique;
    }

private:
    // The stacks in `root` that no other stack in it holds.
    static QList<QStackedWidget *> outerStacks(QWidget *root)
    {
        QList<QStackedWidget *> outer;
        for (QStackedWidget *stack : root->findChildren<QStackedWidget *>()) {
            bool nested = false;
            for (QWidget *up = stack->parentWidget(); up && up != root && !nested; up = up->parentWidget())
                nested = qobject_cast<QStackedWidget *>(up) != nullptr;
            if (!nested && stack->isVisible())
                outer << stack;
        }
        return outer;
    }

    const QImage &shot()
    {
        if (m_shot.isNull()) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            m_shot = m_window->grab().toImage();
        }
        return m_shot;
    }

    void lookAtTexts(QWidget *root)
    {
        QList<QWidget *> widgets = root->findChildren<QWidget *>();
        widgets.prepend(root);
        for (QWidget *widget : widgets) {
            QRect where;
            const QString text = drawnText(widget, &where);
            if (text.trimmed().isEmpty() || !widget->isVisible())
                continue;
            QRect shown = shownPart(widget, where);
            if (shown.size() != where.size()) {
                // Scrolled out of sight: brought into it, as a user scrolls.
                for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
                    if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
                        scroll->ensureWidgetVisible(widget, 0, 0);
                        m_shot = QImage();
                        break;
                    }
                shown = shownPart(widget, where);
            }
            if (shown.isEmpty())
                continue;
            const QImage painted = shot().copy(shown);
            const QColor ground = Legibility::mostFrequent(painted);
            const QPalette::ColorGroup group = widget->isEnabled() ? QPalette::Active : QPalette::Disabled;
            const QColor colour = widget->palette().color(group, widget->foregroundRole());
            const double ratio = Legibility::contrast(colour, ground);
            if (ratio < Legibility::MinimumTextContrast)
                m_faults << QStringLiteral("%1: %2 on %3, %4:1")
                                .arg(InSight::describe(widget), colour.name(), ground.name())
                                .arg(ratio, 0, 'f', 2);
        }
    }

    QWidget *m_window;
    QImage m_shot;
    QStringList m_faults;
};

} // namespace

QStringList faults(QWidget *window)
{
    Looker looker(window);
    looker.lookAt(window);
    return looker.faults();
}

} // namespace ReadableTexts
