#include "SignalNames.h"

#include <Kiv/Excerpt.h>
#include <Kiv/UT_STR.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/IType.h>

#include <algorithm>

namespace Waveview {

namespace {

// Calls visit(signal, scopePath, depth) for every signal of a scope in design
// order: a scope's signals, then its sub-scopes. scopePath is the scope's full
// name ("/top/cpu"), depth 1 for a top module. One path string grows and
// shrinks with the walk, so the cost follows the number of scopes and signals
// whatever the depth.
template <class Visit> void forEachSignal(const Tolvan::IScope* root, Visit visit) {
    struct Frame {
        const Tolvan::IScope* scope;
        int next;         // the next child to enter
        size_t pathSize;  // of the scope's full name
    };
    std::string path;
    std::vector<Frame> stack{{root, 0, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.scope->getNumChildren()) {
            stack.pop_back();
            continue;
        }
        const Tolvan::IScope* child = top.scope->getChild(top.next++);
        if (!child)
            continue;
        path.resize(top.pathSize);
        path += '/';
        path += child->getName().str();
        const int depth = static_cast<int>(stack.size());
        for (int i = 0; i < child->getNumSignals(); ++i)
            if (const Tolvan::IDataObj* signal = child->getSignal(i))
                visit(signal, path, depth);
        stack.push_back({child, 0, path.size()});  // `top` is not used past this point
    }
}

bool isAbsent(const Tolvan::IDataObj* obj) {
    return !obj || !obj->getType() || obj->getType()->isInstanceOf(Tolvan::kAbsentTypeId) ||
           obj->getType()->isInstanceOf(Tolvan::kScopeTypeId);
}

[[noreturn]] void unknown(const std::string& name) {
    throw Error("unknown signal '" + Kiv::excerpt(name) + "'");
}

}  // namespace

const Tolvan::IDataObj* findSignal(const Tolvan::IReader& reader, const std::string& name) {
    if (name.empty())
        throw Error("empty signal name");
    if (name[0] == '/') {
        const Tolvan::IDataObj* obj = reader.findDataObject(name);
        if (isAbsent(obj))
            unknown(name);
        return obj;
    }
    // A last name stands for the signal of that name nearest to the top; an
    // element or field of a signal ("mem[3]", "cfg.mode") for that of the signal.
    std::vector<const Tolvan::IDataObj*> found;
    int nearest = 0;
    forEachSignal(reader.getTopScope(), [&](const Tolvan::IDataObj* signal, const std::string& path,
                                            int depth) {
        if (!found.empty() && depth > nearest)
            return;
        const std::string own = signal->getName().str();
        const Tolvan::IDataObj* match = nullptr;
        if (own == name) {
            match = signal;
        } else if (name.size() > own.size() && name.compare(0, own.size(), own) == 0 &&
                   (name[own.size()] == '[' || name[own.size()] == '.')) {
            const Tolvan::IDataObj* part = reader.findDataObject(path + "/" + name);
            if (!isAbsent(part))
                match = part;
        }
        if (!match)
            return;
        if (found.empty() || depth < nearest)
            found.clear();
        nearest = depth;
        if (std::find(found.begin(), found.end(), match) == found.end())
            found.push_back(match);
    });
    if (found.empty())
        unknown(name);
    if (found.size() > 1)
        throw Error("signal name '" + Kiv::excerpt(name) +
                    "' is ambiguous: " + Kiv::excerpt(found[0]->getFullName().str()) + ", " +
                    Kiv::excerpt(found[1]->getFullName().str()) +
                    (found.size() > 2 ? ", ..." : ""));
    return found[0];
}

std::vector<const Tolvan::IDataObj*> findSignals(const Tolvan::IReader& reader,
                                                 const std::string& pattern) {
    if (pattern.find('*') == std::string::npos)
        return {findSignal(reader, pattern)};
    std::vector<const Tolvan::IDataObj*> found;
    const bool full = pattern[0] == '/';
    std::string text;
    forEachSignal(reader.getTopScope(),
                  [&](const Tolvan::IDataObj* signal, const std::string& path, int) {
                      text = full ? path + "/" + signal->getName().str() : signal->getName().str();
                      if (UT_STR::Match(text.c_str(), pattern.c_str()) != 0)
                          found.push_back(signal);
                  });
    if (found.empty())
        throw Error("no signal matches '" + Kiv::excerpt(pattern) + "'");
    return found;
}

}  // namespace Waveview
