// The template hashes map a dispatcher sends (1804): whatever reads must
// write a text that reads back to the same map.
#include "FuzzTarget.h"

#include <rtemplate/RManager.h>

using RTemplateEngine::RManager;
using RTemplateEngine::RTemplateHashesMap;

ROVANE_FUZZ_TARGET(hashes)
{
    RTemplateHashesMap map;
    QString error;
    if (!RManager::unmarshallHashesMap(input, map, &error)) {
        fuzzCheck(map.isEmpty() && !error.isEmpty());
        return;
    }
    const QByteArray text = RManager::marshallHashesMap(map);
    RTemplateHashesMap again;
    fuzzCheck(RManager::unmarshallHashesMap(text, again, &error));
    fuzzCheck(RManager::marshallHashesMap(again) == text);
    RManager::deleteHashesMap(map);
    RManager::deleteHashesMap(again);
}
