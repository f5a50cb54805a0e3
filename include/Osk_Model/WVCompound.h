#pragma once
// A wave object with an ordered list of child wave objects. A compound never
// owns its children: removing or clearing only unlinks them, and its
// destructor leaves them alone (the configuration destroys wave objects).

#include <Osk_Common/PtrArray.h>
#include <Osk_Model/WVDataObject.h>

namespace Osk_Model {

class OSK_MODEL_API WVCompound : public WVDataObject {
public:
    ~WVCompound() override;

    WVDataObject* clone(IWVObjectSite& site) const override;
    void accept(WVDataObjectVisitor& visitor) override;
    const char* getDynamicClassName() const override { return getStaticClassName(); }

    static const char* getStaticClassName() { return "WVCompound"; }

    // False when users may not change the children (array elements).
    virtual bool canModifyChildList() const { return true; }
    // Asked before the viewer inserts user-chosen objects. `context` is set to
    // null by the caller before a batch and passed unchanged for each object.
    virtual bool canUserInsertObject(const WVDataObject* obj, void*& context) const;
    virtual StringBase getRejectInsertMessage();
    // Unlinks every child (parent set to null); no child is destroyed.
    virtual void clear();
    // Ignores null.
    virtual void append(WVDataObject* obj);
    // False for a null object or when `before` is not a child.
    virtual bool insert(WVDataObject* before, WVDataObject* obj);
    virtual bool insertAfter(WVDataObject* after, WVDataObject* obj);
    // Removes the run from first through last; their parent links are left as they were.
    virtual bool remove(WVDataObject* first, WVDataObject* last);
    // Removes one child and clears its parent.
    virtual bool remove(WVDataObject* obj);
    // Null when i is out of range.
    virtual WVDataObject* getAt(int i) const;
    // −1 when absent.
    virtual int getIndex(const WVDataObject* obj) const;
    // The number of children held now.
    virtual int getSize() const;
    virtual WVDataObject* operator[](int i) const;

    // Ignores null; stores the object at index i and sets its parent.
    void setAt(int i, WVDataObject* obj);
    // Appends every descendant whose name is exactly `name`, depth first.
    void find(const StringBase& name, Osk_Common::PtrArray<WVDataObject*>& results) const;
    // The first object from `start` (tested first) on, through the following
    // siblings and their descendants, whose name (matchName) or display name
    // matches the wildcard pattern; null when none.
    WVDataObject* match(const WVDataObject* start, const StringBase& pattern, bool caseSensitive,
                        bool matchName) const;
    // The mirror image: from `start` backwards, a compound tested before its
    // children, which are searched from the last.
    WVDataObject* matchBackward(const WVDataObject* start, const StringBase& pattern,
                                bool caseSensitive, bool matchName) const;

protected:
    WVCompound();
    explicit WVCompound(int id);

    // Clone step of compounds: the object's own step, then the children.
    void init(IWVObjectSite& site, const WVCompound& other);
    // Clones every child of the other compound (through its getAt) into this one.
    void cloneChildren(IWVObjectSite& site, const WVCompound& other);

    // Raised by every change of the child list; lets subclasses keep caches.
    unsigned getChildListVersion() const { return m_childListVersion; }

private:
    Osk_Common::PtrArray<WVDataObject*> m_children;  // not owned
    unsigned m_childListVersion = 0;
};

}  // namespace Osk_Model
