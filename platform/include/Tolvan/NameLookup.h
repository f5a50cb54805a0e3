#pragma once
// Objects of a reader by the names people type, the same in every program
// and in a live run's console: a full name ("/tb/mem[3]", "/top/cfg.mode",
// an element or a field included), a last name ("count": the one nearest the
// top), or a pattern with "*" ("count*"; a leading "/" matches full names).

#include <Tolvan/Export.h>

#include <string>
#include <vector>

namespace Tolvan {

class IDataObj;
class IReader;

struct NameLookup {
    enum Result { Found, NotFound, Ambiguous };
    Result result = NotFound;
    // Found: the object; Ambiguous: those of the name nearest the top, in
    // the order of the hierarchy.
    std::vector<const IDataObj*> objects;
};

// One signal, element or field (never a scope) by a full name or a last
// name (an element or a field of a last name included: "mem[3]", "cfg.mode").
TOLVAN_API NameLookup lookUpName(const IReader& reader, const std::string& name);

// The signals of the reader whose last name (full name, for a pattern that
// begins with "/") matches the pattern, in the order of the hierarchy.
TOLVAN_API std::vector<const IDataObj*> lookUpPattern(const IReader& reader,
                                                      const std::string& pattern);

inline bool isNamePattern(const std::string& name) {
    return name.find('*') != std::string::npos;
}

}  // namespace Tolvan
