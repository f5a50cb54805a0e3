/*
 * Turns typed names into signals through the library's lookup. When no signal or more than one
 * fits, it raises Error, with the names passed through Kiv::excerpt.
 */
#include "SignalNames.h"

#include <Kiv/Excerpt.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/NameLookup.h>

namespace Waveview {

const Tolvan::IDataObj* findSignal(const Tolvan::IReader& reader, const std::string& name) {
    if (name.empty())
        throw Error("empty signal name");
    const Tolvan::NameLookup found = Tolvan::lookUpName(reader, name);
    if (found.result == Tolvan::NameLookup::NotFound)
        throw Error("unknown signal '" + Kiv::excerpt(name) + "'");
    // Only the first two candidates are named, with ", ..." added when there are more.
    if (found.result == Tolvan::NameLookup::Ambiguous)
        throw Error("signal name '" + Kiv::excerpt(name) +
                    "' is ambiguous: " + Kiv::excerpt(found.objects[0]->getFullName().str()) +
                    ", " + Kiv::excerpt(found.objects[1]->getFullName().str()) +
                    (found.objects.size() > 2 ? ", ..." : ""));
    return found.objects[0];
}

std::vector<const Tolvan::IDataObj*> findSignals(const Tolvan::IReader& reader,
                                                 const std::string& pattern) {
    if (!Tolvan::isNamePattern(pattern))
        return {findSignal(reader, pattern)};
    std::vector<const Tolvan::IDataObj*> found = Tolvan::lookUpPattern(reader, pattern);
    if (found.empty())
        throw Error("no signal matches '" + Kiv::excerpt(pattern) + "'");
    return found;
}

}  // namespace Waveview
