#pragma once

#include <QString>

#include <stdexcept>

namespace RTemplateEngine {

// Thrown by a template operation whose Python code failed; the text (with
// the traceback) is also kept for RManager::getPyExceptionStr.
class RTemplateException : public std::runtime_error
{
public:
    explicit RTemplateException(const QString &text)
        : std::runtime_error(text.toStdString()), m_text(text)
    {
    }
    QString text() const { return m_text; }

private:
    QString m_text;
};

} // namespace RTemplateEngine
