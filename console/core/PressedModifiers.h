#pragma once

#include <QKeyEvent>

// The views act on a Ctrl+key shortcut when the key is let go. A user often
// lets go of Ctrl a moment before the key, and that release then carries no
// Ctrl although the key went down with it. A release is judged by the
// modifiers its key went down with; a release of a key whose press the view
// did not see keeps its own.
class PressedModifiers
{
public:
    void pressed(const QKeyEvent *event)
    {
        if (event->isAutoRepeat())
            return;
        m_key = event->key();
        m_modifiers = event->modifiers();
    }

    // Releases of other keys (Ctrl itself, let go first) leave the press
    // standing.
    Qt::KeyboardModifiers released(const QKeyEvent *event)
    {
        if (event->isAutoRepeat() || m_key == 0 || event->key() != m_key)
            return event->modifiers();
        m_key = 0;
        return m_modifiers;
    }

private:
    int m_key = 0;
    Qt::KeyboardModifiers m_modifiers;
};
