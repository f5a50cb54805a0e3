#pragma once
// An array or record of the design. Its elements are wave objects made on
// first access through the element site: arrays can be huge. Users cannot
// change its child list.

#include <Osk_Model/WVBridgeData.h>
#include <Osk_Model/WVCompound.h>

#include <unordered_map>

namespace Osk_Model {

class OSK_MODEL_API WVArray : public WVCompound, public WVBridgeData {
public:
    ~WVArray() override;

    WVDataObject* clone(IWVObjectSite& site) const override;
    void accept(WVDataObjectVisitor& visitor) override;
    const char* getDynamicClassName() const override { return getStaticClassName(); }
    bool canModifyChildList() const override { return false; }
    bool canUserInsertObject(const WVDataObject* obj, void*& context) const override;
    StringBase getRejectInsertMessage() override;

    // Both install the elements first. getSize() does not: it reports 0
    // until one of them has been called.
    WVDataObject* getAt(int i) const override;
    int getIndex(const WVDataObject* obj) const override;
    // Keeps the index cache in step while the elements are made.
    void append(WVDataObject* obj) override;

    // The site that makes the elements; not owned.
    void setWVObjectSite(IWVObjectSite* site) { m_site = site; }
    IWVObjectSite* getWVObjectSite() const { return m_site; }
    // The next access makes the elements again (appending them to any held now).
    void resetChildInstalledFlag() { m_childInstalled = false; }
    bool isChildInstalled() const { return m_childInstalled; }

    static const char* getStaticClassName() { return "WVArray"; }
    static WVDataObject* create(int id);

protected:
    WVArray();
    explicit WVArray(int id);

private:
    void installChildren() const;

    IWVObjectSite* m_site = nullptr;  // not owned
    mutable bool m_childInstalled = false;
    // Index of each object asked for (−1 for strangers). Valid while
    // m_cacheVersion equals the child list version.
    mutable std::unordered_map<const WVDataObject*, int> m_indexCache;
    mutable unsigned m_cacheVersion = 0;
};

}  // namespace Osk_Model
