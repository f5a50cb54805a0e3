#pragma once
// Design objects of a result: signals, their elements, and scopes.

#include <Tolvan/Export.h>

#include <Kiv/StringBase.h>

#include <vector>

namespace Tolvan {

class IType;

class TOLVAN_API IDataObj {
public:
    virtual ~IDataObj() = default;

    // "/top/cpu/pc", "/top/cpu/pc[3]"; a scope's full name the same way.
    virtual Kiv::String getFullName() const = 0;
    // The last name: "pc", "pc[3]" for an element.
    virtual Kiv::String getName() const = 0;
    virtual const IType* getType() const = 0;
    // True when data is recorded for the object.
    virtual bool isTraced() const = 0;
    // Names with element indices; `reversed` mirrors the index order of the
    // elements (index left + right - i of the declared range).
    virtual Kiv::String getFullPathName(bool withIndices, bool reversed) const = 0;
    virtual Kiv::String getObjectShortName(bool withIndices, bool reversed) const = 0;
    virtual Kiv::String getElementShortName(bool withIndices, bool reversed) const = 0;
    // The enclosing scope; null at the root of the design.
    virtual const IDataObj* getScope() const = 0;
    // Gives back an object that a call handed to the caller (a bus data
    // object); does nothing for objects that the reader keeps.
    virtual void release() const = 0;
};

// An array or a record: its elements are data objects too.
class TOLVAN_API ICompoundDataObj : public IDataObj {
public:
    virtual int getNumChildren() const = 0;
    // Null outside 0 to getNumChildren() - 1.
    virtual const IDataObj* getChild(int i) const = 0;
};

// A scope of the design hierarchy (module instance, task, block, ...). The
// reader's top scope is the root; its children are the top modules.
class TOLVAN_API IScope : public IDataObj {
public:
    virtual int getNumChildren() const = 0;
    virtual const IScope* getChild(int i) const = 0;
    virtual int getNumSignals() const = 0;
    virtual const IDataObj* getSignal(int i) const = 0;
    // "module", "task", "function", "begin", "fork", ...
    virtual Kiv::String getKind() const = 0;
};

// Walks the scopes below `top` depth first, each before its children, the
// children in order, with a stack of its own: no depth of design overflows
// the thread's. `visit(scope, depth)` sees every scope but `top` (its children
// are at depth 1) and returns false to end the walk. Null children are
// passed over.
template <class Visit> void walkScopes(const IScope* top, Visit&& visit) {
    struct Level {
        const IScope* scope;
        int next;  // the child to walk into next
    };
    std::vector<Level> stack{{top, 0}};
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next >= level.scope->getNumChildren()) {
            stack.pop_back();
            continue;
        }
        const IScope* child = level.scope->getChild(level.next++);
        if (!child)
            continue;
        if (!visit(child, static_cast<int>(stack.size())))
            return;
        stack.push_back({child, 0});
    }
}

}  // namespace Tolvan
