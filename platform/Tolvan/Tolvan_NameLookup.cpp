#include <Tolvan/NameLookup.h>

#include <Kiv/UT_STR.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/IType.h>

#include <algorithm>
#include <functional>

namespace Tolvan {

namespace {

// Every signal of the hierarchy, scope by scope from the top, without recursion.
void forEachSignal(const IReader& reader, const std::function<void(const IDataObj*)>& visit) {
    std::vector<const IScope*> pending = {reader.getTopScope()};
    while (!pending.empty()) {
        const IScope* scope = pending.back();
        pending.pop_back();
        if (!scope)
            continue;
        for (int i = 0; i < scope->getNumSignals(); ++i)
            visit(scope->getSignal(i));
        // Children in their order: pushed last to first.
        for (int i = scope->getNumChildren(); i-- > 0;)
            pending.push_back(scope->getChild(i));
    }
}

// A signal, an element or a field that the reader has; not a scope.
bool present(const IDataObj* obj) {
    const IType* type = obj ? obj->getType() : nullptr;
    return type && !type->isInstanceOf(kAbsentTypeId) && !dynamic_cast<const IScope*>(obj);
}

size_t depthOf(const IDataObj* obj) {
    const std::string full = obj->getFullName().str();
    return static_cast<size_t>(std::count(full.begin(), full.end(), '/'));
}

}  // namespace

NameLookup lookUpName(const IReader& reader, const std::string& name) {
    NameLookup found;
    if (name.empty())
        return found;
    if (name[0] == '/') {
        const IDataObj* obj = reader.findDataObject(name);
        if (present(obj)) {
            found.result = NameLookup::Found;
            found.objects.push_back(obj);
        }
        return found;
    }
    // A last name, or one with an element or a field after it: the signal of
    // that last name nearest the top, then the rest of the name below it.
    // A signal named with the whole text (an escaped "\bus[3]") comes first.
    std::vector<size_t> cuts = {name.size()};
    for (size_t i = 1; i < name.size(); ++i)
        if (name[i] == '[' || name[i] == '.')
            cuts.push_back(i);
    for (size_t cut : cuts) {
        const std::string last = name.substr(0, cut);
        std::vector<const IDataObj*> nearest;
        size_t depth = static_cast<size_t>(-1);
        forEachSignal(reader, [&](const IDataObj* obj) {
            if (obj->getName().str() != last)
                return;
            const size_t d = depthOf(obj);
            if (d < depth)
                nearest.clear();
            if (d <= depth) {
                depth = d;
                nearest.push_back(obj);
            }
        });
        if (nearest.empty())
            continue;
        if (nearest.size() > 1) {
            found.result = NameLookup::Ambiguous;
            found.objects = nearest;
            return found;
        }
        const IDataObj* obj =
            cut == name.size()
                ? nearest[0]
                : reader.findDataObject(nearest[0]->getFullName().str() + name.substr(cut));
        if (!present(obj))
            continue;
        found.result = NameLookup::Found;
        found.objects = {obj};
        return found;
    }
    return found;
}

std::vector<const IDataObj*> lookUpPattern(const IReader& reader, const std::string& pattern) {
    std::vector<const IDataObj*> found;
    const bool full = !pattern.empty() && pattern[0] == '/';
    forEachSignal(reader, [&](const IDataObj* obj) {
        const std::string text = full ? obj->getFullName().str() : obj->getName().str();
        if (UT_STR::Match(text.c_str(), pattern.c_str()) != 0)
            found.push_back(obj);
    });
    return found;
}

}  // namespace Tolvan
