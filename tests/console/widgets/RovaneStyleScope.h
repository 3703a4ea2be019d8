#pragma once

#include <QRovaneStyle.h>

#include <QApplication>
#include <QStyle>

// The console's own style for the length of a test; the style before it and
// no application sheet afterwards.
class RovaneStyleScope
{
public:
    RovaneStyleScope() : m_previous(QApplication::style()->objectName())
    {
        QApplication::setStyle(new QRovaneStyle);
    }
    ~RovaneStyleScope()
    {
        qApp->setStyleSheet(QString());
        QApplication::setStyle(m_previous);
    }
    RovaneStyleScope(const RovaneStyleScope &) = delete;
    RovaneStyleScope &operator=(const RovaneStyleScope &) = delete;

private:
    QString m_previous;
};
