#pragma once
// Test support for the wave object tests: a site that owns what it registers
// (as a configuration does) and makes bound children, and a database
// reference used only as a distinct identity.

#include <Osk_Model/IDbRef.h>
#include <Osk_Model/IWVObjectSite.h>
#include <Osk_Model/ModelHelper.h>
#include <Osk_Model/WVArray.h>
#include <Osk_Model/WVBridgeData.h>
#include <Osk_Model/WVCompound.h>
#include <Osk_Model/WVDataObjectFactory.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IType.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace wave_test {

using namespace Osk_Model;

// A reference that stands for one simulation; only its identity and its
// database link matter here.
class IdentityDbRef : public IDbRef {
public:
    explicit IdentityDbRef(int id, IDatabase* database = nullptr)
        : m_id(id)
        , m_database(database) {}
    IDatabase* getDatabase() override { return m_database; }
    void setDatabase(IDatabase* database) override { m_database = database; }
    int getId() override { return m_id; }
    const TopModuleList& getTopModuleList() override {
        throw std::logic_error("top modules are not part of these tests");
    }
    const StringBase& getPath() override { return m_path; }
    bool isAuto() override { return false; }
    void setAuto(bool /*isAuto*/) override {}

private:
    int m_id;
    IDatabase* m_database;
    StringBase m_path;
};

// Owns every object registered in it and destroys them at the end, like a
// configuration. Children are made as the model makes them: by the class
// name of the data object's type, with defaults, bound, registered, appended.
class TestSite : public IWVObjectSite {
public:
    TestSite() = default;
    TestSite(const TestSite&) = delete;
    TestSite& operator=(const TestSite&) = delete;
    virtual ~TestSite() {
        for (WVDataObject* obj : registered)
            delete obj;
    }

    void addWVObject(WVDataObject* obj) override {
        if (obj != nullptr)
            registered.push_back(obj);
    }

    // A reference this site holds comes back as it is; another one as the
    // copy set up in `imports`, or null when there is none.
    IDbRef* importDbRef(IDbRef* ref) override {
        if (ref == nullptr)
            return nullptr;
        for (IDbRef* own : ownRefs)
            if (own == ref)
                return ref;
        const auto it = imports.find(ref);
        return it != imports.end() ? it->second : nullptr;
    }

    WVDataObject* createChildWVObject(IDbRef* ref, const Tolvan::IDataObj* data,
                                      WVCompound* parent) override {
        ++createCalls;
        if (data == nullptr)
            return nullptr;
        WVDataObject* obj = WVDataObjectFactory::getInstance().create(data->getType());
        if (obj == nullptr)
            return nullptr;
        helper.setDefaultProperty(obj, data->getFullName());
        if (auto* bridge = dynamic_cast<WVBridgeData*>(obj)) {
            bridge->setDbRef(ref);
            bridge->setDataObject(data);
            const bool reversed = obj->getPropertyValue("Reversed", StringBase("false"))
                                      .Compare("true", Kiv::IgnoreCase) == 0;
            obj->setName(data->getFullName());
            obj->setProperty("FullPathName", data->getFullPathName(true, reversed));
            obj->setProperty("ElementShortName", data->getElementShortName(true, reversed));
            obj->setProperty("ObjectShortName", data->getObjectShortName(true, reversed));
        }
        addWVObject(obj);
        if (parent != nullptr)
            parent->append(obj);
        auto* array = dynamic_cast<WVArray*>(obj);
        if (array != nullptr && dynamic_cast<const Tolvan::ICompoundDataObj*>(data) != nullptr)
            array->setWVObjectSite(this);
        return obj;
    }

    // A registered object made by the factory from a name or keyword.
    template <typename T = WVDataObject>
    T* make(const char* name, const char* objectName = nullptr) {
        WVDataObject* obj = WVDataObjectFactory::getInstance().create(StringBase(name));
        if (obj == nullptr)
            throw std::logic_error(std::string("factory cannot make ") + name);
        addWVObject(obj);
        if (objectName != nullptr)
            obj->setName(objectName);
        return dynamic_cast<T*>(obj);
    }

    ModelHelper helper;
    std::vector<WVDataObject*> registered;  // owned
    std::vector<IDbRef*> ownRefs;
    std::map<IDbRef*, IDbRef*> imports;
    int createCalls = 0;
};

// The names of the children of a compound, in order, joined by blanks.
inline std::string childNames(const WVCompound& compound) {
    std::string names;
    for (int i = 0; i < compound.getSize(); ++i) {
        if (!names.empty())
            names += ' ';
        names += compound.getAt(i)->getName().str();
    }
    return names;
}

}  // namespace wave_test
