#include "ArgumentTemplate.h"

#include <QVector>

namespace RService {

namespace {

// Where one placeholder stands in the template: its element, its offset in
// the element and the value that goes there.
struct TemplatePlace
{
    int element;
    int at;
    int length;
    const QString *value;
};

// The placeholder written at `at` in `element`, the longest when several
// start there; -1 when none does.
int placeholderAt(const QString &element, int at, const PlaceholderValues &values)
{
    int found = -1;
    for (int i = 0; i < values.size(); ++i) {
        const QString &mark = values.at(i).first;
        if (!mark.isEmpty() && element.midRef(at).startsWith(mark)
            && (found < 0 || mark.size() > values.at(found).first.size()))
            found = i;
    }
    return found;
}

QList<TemplatePlace> placesInTemplate(const QStringList &elements, const PlaceholderValues &values,
                      PlaceholderPlaces places)
{
    QList<TemplatePlace> found;
    QVector<bool> filled(values.size(), false);
    for (int e = 0; e < elements.size(); ++e) {
        const QString &element = elements.at(e);
        for (int at = 0; at < element.size();) {
            const int mark = placeholderAt(element, at, values);
            if (mark < 0) {
                ++at;
                continue;
            }
            const int length = values.at(mark).first.size();
            const bool whole = at == 0 && length == element.size();
            if (places == PlaceholderPlaces::Everywhere || (whole && !filled.at(mark))) {
                found.append({e, at, length, &values.at(mark).second});
                filled[mark] = true;
            }
            at += length;
        }
    }
    return found;
}

} // namespace

QStringList fillPlaceholders(const QStringList &elements, const PlaceholderValues &values,
                             PlaceholderPlaces places)
{
    QStringList filled = elements;
    const QList<TemplatePlace> found = placesInTemplate(elements, values, places);
    // From the last place back, so that the offsets of the earlier ones hold.
    for (auto place = found.crbegin(); place != found.crend(); ++place)
        filled[place->element].replace(place->at, place->length, *place->value);
    return filled;
}

} // namespace RService
