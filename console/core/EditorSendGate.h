#pragma once

#include <functional>
#include <utility>

class QWidget;

// What an editor of the dispatcher's records asks before its OK sends them:
// whether the link it was filled from still holds. When it does not, the
// console has told the user that nothing was sent, and the editor stays
// open so that what was typed can be copied, or cancelled. An editor made
// without a gate (outside a link) always goes ahead.
class EditorSendGate
{
public:
    using Check = std::function<bool(QWidget *editor)>;

    EditorSendGate() = default;
    explicit EditorSendGate(Check check) : m_check(std::move(check)) {}

    bool mayClose(QWidget *editor) const { return !m_check || m_check(editor); }

private:
    Check m_check;
};
