#pragma once

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QPushButton>
#include <QWidget>

// Reaches a view's filter bar the way a user sees it: a field by the
// caption in front of it, a button by its tool tip, a menu entry by its
// text. A dynamic menu is refilled as when it opens.
class FilterBarProbe
{
public:
    explicit FilterBarProbe(QWidget *bar) : m_bar(bar) {}

    QWidget *bar() const { return m_bar; }

    template <class T = QWidget>
    T *field(const QString &caption) const
    {
        for (QLabel *label : m_bar->findChildren<QLabel *>())
            if (label->text() == caption && label->buddy())
                return qobject_cast<T *>(label->buddy());
        return nullptr;
    }
    QPushButton *button(const QString &caption) const { return field<QPushButton>(caption); }
    QComboBox *combo(const QString &caption) const { return field<QComboBox>(caption); }
    QLineEdit *edit(const QString &caption) const { return field<QLineEdit>(caption); }

    template <class T = QPushButton>
    T *tipped(const QString &tip) const
    {
        for (T *widget : m_bar->findChildren<T *>())
            if (widget->toolTip() == tip)
                return widget;
        return nullptr;
    }
    QPushButton *named(const QString &text) const
    {
        for (QPushButton *button : m_bar->findChildren<QPushButton *>())
            if (button->text() == text)
                return button;
        return nullptr;
    }
    template <class T = QWidget>
    T *only() const
    {
        const QList<T *> widgets = m_bar->findChildren<T *>();
        return widgets.size() == 1 ? widgets.first() : nullptr;
    }
    QPushButton *hideButton() const
    {
        for (QPushButton *button : m_bar->findChildren<QPushButton *>())
            if (button->accessibleName() == QLatin1String("Hide filters"))
                return button;
        return nullptr;
    }

    // The menu of the button behind the caption, refilled as it would be
    // when it opens.
    QMenu *menu(const QString &caption) const
    {
        QPushButton *owner = button(caption);
        if (!owner || !owner->menu())
            return nullptr;
        QMetaObject::invokeMethod(owner->menu(), "aboutToShow");
        return owner->menu();
    }
    QAction *entry(const QString &caption, const QString &text) const
    {
        if (QMenu *entries = menu(caption))
            for (QAction *action : entries->actions())
                if (action->text() == text)
                    return action;
        return nullptr;
    }
    // Chooses the entry as a click would: it toggles when checkable.
    bool choose(const QString &caption, const QString &text) const
    {
        QAction *action = entry(caption, text);
        if (!action)
            return false;
        action->trigger();
        return true;
    }
    // Entries as shown: "-" for a separator, "[x] " before a ticked one.
    QStringList entries(const QString &caption) const
    {
        QStringList texts;
        if (QMenu *entries = menu(caption))
            for (const QAction *action : entries->actions())
                texts << (action->isSeparator() ? QStringLiteral("-")
                          : action->isChecked() ? QStringLiteral("[x] ") + action->text()
                                                : action->text());
        return texts;
    }
    // A checkable entry by its place in the menu, separators aside.
    QAction *entryAt(const QString &caption, int index) const
    {
        QList<QAction *> entries;
        if (QMenu *owner = menu(caption))
            for (QAction *action : owner->actions())
                if (!action->isSeparator() && action->isCheckable())
                    entries << action;
        return entries.value(index);
    }
    QList<QLabel *> counterLabels() const
    {
        return m_bar->findChildren<QLabel *>(QStringLiteral("FilterBarCount"));
    }
    // The counters' numbers, in bar order.
    QStringList counters() const
    {
        QStringList texts;
        for (QLabel *label : counterLabels())
            texts << label->text();
        return texts;
    }
    QString counter(int index) const { return counters().value(index); }
    bool marked(QWidget *widget) const
    {
        return widget && widget->styleSheet().contains(QLatin1String("red"));
    }

private:
    QWidget *m_bar;
};
