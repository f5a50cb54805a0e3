#include <Tolvan/NameLookup.h>

#include <Kiv/UT_STR.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/IType.h>

#include <algorithm>

namespace Tolvan {

namespace {

// Calls visit(signal, scopePath, depth) for every signal in design order: a
// scope's signals, then its sub-scopes. scopePath is the scope's full name
// ("/top/cpu"; empty for the unnamed root), depth 1 for a top module. One path
// string grows and shrinks with the walk, and the walk keeps a stack of its
// own, so the cost follows the number of scopes and signals whatever the
// depth: a design may nest scopes hundreds of thousands deep.
template <class Visit> void forEachSignal(const IScope* root, Visit visit) {
    if (!root)
        return;
    std::string path;
    for (int i = 0; i < root->getNumSignals(); ++i)
        if (const IDataObj* signal = root->getSignal(i))
            visit(signal, path, 0);
    std::vector<size_t> sizes{0};  // of the full name of the scope walked at each depth
    walkScopes(root, [&](const IScope* child, int depth) {
        path.resize(sizes[static_cast<size_t>(depth) - 1]);
        path += '/';
        path += child->getName().str();
        for (int i = 0; i < child->getNumSignals(); ++i)
            if (const IDataObj* signal = child->getSignal(i))
                visit(signal, path, depth);
        sizes.resize(static_cast<size_t>(depth) + 1);
        sizes.back() = path.size();
        return true;
    });
}

// A signal, an element or a field that the reader has; not a scope.
bool present(const IDataObj* obj) {
    const IType* type = obj ? obj->getType() : nullptr;
    return type && !type->isInstanceOf(kAbsentTypeId) && !type->isInstanceOf(kScopeTypeId) &&
           !dynamic_cast<const IScope*>(obj);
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
    // A last name stands for the signal of that name nearest to the top; an
    // element or a field of a signal ("mem[3]", "cfg.mode") for that of the
    // signal. A signal named with the whole text (an escaped "\bus[3]") is a
    // match of its own.
    int nearest = 0;
    forEachSignal(
        reader.getTopScope(), [&](const IDataObj* signal, const std::string& path, int depth) {
            if (!found.objects.empty() && depth > nearest)
                return;
            const std::string own = signal->getName().str();
            const IDataObj* match = nullptr;
            if (own == name) {
                match = signal;
            } else if (name.size() > own.size() && name.compare(0, own.size(), own) == 0 &&
                       (name[own.size()] == '[' || name[own.size()] == '.')) {
                const IDataObj* part = reader.findDataObject(path + "/" + name);
                if (present(part))
                    match = part;
            }
            if (!match)
                return;
            if (found.objects.empty() || depth < nearest)
                found.objects.clear();
            nearest = depth;
            if (std::find(found.objects.begin(), found.objects.end(), match) == found.objects.end())
                found.objects.push_back(match);
        });
    if (!found.objects.empty())
        found.result = found.objects.size() == 1 ? NameLookup::Found : NameLookup::Ambiguous;
    return found;
}

std::vector<const IDataObj*> lookUpPattern(const IReader& reader, const std::string& pattern) {
    std::vector<const IDataObj*> found;
    const bool full = !pattern.empty() && pattern[0] == '/';
    std::string text;
    forEachSignal(reader.getTopScope(), [&](const IDataObj* signal, const std::string& path, int) {
        text = full ? path + "/" + signal->getName().str() : signal->getName().str();
        if (UT_STR::Match(text.c_str(), pattern.c_str()) != 0)
            found.push_back(signal);
    });
    return found;
}

}  // namespace Tolvan
