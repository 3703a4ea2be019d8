/*
 * Holds a skin's name, which starts as the translated "Untitled", together with its style sheet.
 */
#include "skin.h"

skin::skin(QObject *parent)
    : QObject(parent)
    , name(tr("Untitled"))
{
}

skin::~skin() = default;

void skin::setName(const QString &newName)
{
    name = newName;
}

void skin::copyFrom(const skin *other)
{
    name = other->name;
    styleSheet = other->styleSheet;
}
