#pragma once
// Base of every wave object of a wave configuration's tree: object ID, parent
// link, name and text properties.

#include <Osk_Model/Export.h>
#include <Osk_Model/WVPropertyHolder.h>
#include <Tolvan/Value.h>

namespace Osk_Model {

class IWVObjectSite;
class WVCompound;
class WVDataObjectVisitor;

class OSK_MODEL_API WVDataObject : public WVPropertyHolder {
public:
    ~WVDataObject() override;

    // A new object of the same class with copies of the properties, the name,
    // the next object ID, registered with the site; no parent.
    virtual WVDataObject* clone(IWVObjectSite& site) const = 0;
    // Calls the visitor's operation for this object's class; no descent.
    virtual void accept(WVDataObjectVisitor& visitor) = 0;
    virtual const char* getDynamicClassName() const = 0;
    // True for objects that stand for no design object (placeholder, divider,
    // group, virtual bus).
    virtual bool isArtificial() const { return false; }

    static const char* getStaticClassName() { return "WVDataObject"; }

    int getObjectID() const { return m_objectID; }
    StringBase getObjectIDString() const;

    WVCompound* getParent() const { return m_parent; }
    void setParent(WVCompound* parent) { m_parent = parent; }
    const StringBase& getName() const { return m_name; }
    void setName(const StringBase& name) { m_name = name; }
    // Names compared ignoring case.
    bool isNamed(const StringBase& name) const;

    // True for the elements of an array: their parent's child list is fixed.
    bool isReadOnly() const;
    // The sibling after or before this object; null without a parent or at an end.
    WVDataObject* next() const;
    WVDataObject* previous() const;

    // True when the candidate is the object itself or one of its ancestors.
    static bool isObjectAParent(const WVDataObject* obj, const WVDataObject* candidate);

    // How values are read and shown, from "Radix", "MaxArrayElements" and "Reversed".
    Tolvan::ValueFormat getValueFormat() const;

    WVDataObject(const WVDataObject&) = delete;
    WVDataObject& operator=(const WVDataObject&) = delete;

protected:
    WVDataObject();  // object ID 0
    explicit WVDataObject(int id);

    void setObjectID(int id) { m_objectID = id; }
    // Clone step shared by every class: properties and name copied, next ID
    // taken, registered with the site.
    void init(IWVObjectSite& site, const WVDataObject& other);

private:
    int m_objectID = 0;
    WVCompound* m_parent = nullptr;  // not owned; null for a root or a detached object
    StringBase m_name;               // for a signal, the full name of its design object
};

}  // namespace Osk_Model
