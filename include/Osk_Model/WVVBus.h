#pragma once
// A virtual bus: logic signals, vectors of logic and other buses of one
// simulation, put together by the user and shown as one vector. The bus
// builds and owns its own data object from its members.

#include <Osk_Model/WVBridgeData.h>
#include <Osk_Model/WVCompound.h>

namespace Osk_Model {

class OSK_MODEL_API WVVBus : public WVCompound, public WVBridgeData {
public:
    ~WVVBus() override;  // releases the bus's data object

    WVDataObject* clone(IWVObjectSite& site) const override;
    void accept(WVDataObjectVisitor& visitor) override;
    const char* getDynamicClassName() const override { return getStaticClassName(); }
    bool isArtificial() const override { return true; }
    bool canUserInsertObject(const WVDataObject* obj, void*& context) const override;
    StringBase getRejectInsertMessage() override;

    // Every change of the member list marks the bus (and the buses above it)
    // modified, also when the change then fails.
    void clear() override;
    void append(WVDataObject* obj) override;
    bool insert(WVDataObject* before, WVDataObject* obj) override;
    bool insertAfter(WVDataObject* after, WVDataObject* obj) override;
    bool remove(WVDataObject* first, WVDataObject* last) override;
    bool remove(WVDataObject* obj) override;

    // Does nothing: a bus builds its own data object.
    void setDataObject(const Tolvan::IDataObj* data) override;
    // The bus's own data object, rebuilt first when the member list changed;
    // null for a bus without members or without a connected reference.
    const Tolvan::IDataObj* getDataObject() const override;

    // Sets the flag of this bus and of every bus directly above it.
    void setModified(bool modified);
    bool isModified() const { return m_modified; }

    static const char* getStaticClassName() { return "WVVBus"; }
    static WVDataObject* create(int id);

protected:
    WVVBus();
    explicit WVVBus(int id);  // "label" is "New Virtual Bus"

private:
    void releaseBusDataObject() const;

    // Built on a read after the member list changed; owned, given back with release().
    mutable const Tolvan::IDataObj* m_busDataObj = nullptr;
    mutable bool m_modified = false;
};

}  // namespace Osk_Model
