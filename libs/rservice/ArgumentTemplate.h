#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace RService {

// A placeholder of an argument template ("%IP%") and the value it stands for.
using PlaceholderValues = QList<QPair<QString, QString>>;

// Which places of a template a placeholder fills.
enum class PlaceholderPlaces {
    // The first element that is the placeholder and nothing else.
    FirstWholeElement,
    // Every place it is written, inside longer elements too.
    Everywhere,
};

// The elements of an argument template with the placeholders' places given
// their values. The places are found in the template before any value goes
// in, so a value that reads as a placeholder is never taken for one,
// whatever the order of the values. Placeholders are case-sensitive; one
// missing from the template is simply not supplied.
QStringList fillPlaceholders(const QStringList &elements, const PlaceholderValues &values,
                             PlaceholderPlaces places);

} // namespace RService
