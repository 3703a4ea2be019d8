#pragma once

#include <QIcon>
#include <QString>

// An icon of the console's skin made of the sized pictures name_16.png to
// name_256.png of the group that exist (the skin's picture loader finds
// them); an empty icon when there is none.
QIcon loadReportIcon(const QString &group, const QString &name);
