#pragma once
// All state of a Model. At once the observer of the model's database
// references, a client of the databases it works on, the site in which wave
// objects are made, and the lookup of data objects by name.

#include <Osk_Common/Observer.h>
#include <Osk_Model/DbRefList.h>
#include <Osk_Model/IDataObjFactory.h>
#include <Osk_Model/IDatabase.h>
#include <Osk_Model/IWVObjectSite.h>
#include <Osk_Model/Marker.h>
#include <Osk_Model/ModelHelper.h>
#include <Osk_Model/ZoomLevel.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Tolvan {
class IConsole;
}  // namespace Tolvan

namespace Osk_Model {

class Configuration;
class IDatabaseList;
class Marker;
class Model;
class WVBridgeData;
class WVDataObjectFactory;

class ModelImp : public Osk_Common::Observer,
                 public IDatabase::IClient,
                 public IWVObjectSite,
                 public IDataObjFactory {
public:
    ModelImp(Model& owner, IDatabaseList& databases, Tolvan::IConsole& console);
    ~ModelImp() override;
    ModelImp(const ModelImp&) = delete;
    ModelImp& operator=(const ModelImp&) = delete;

    // Observer of the reference list.
    bool update(const Osk_Common::Event* event) override;
    // IDatabase::IClient: the file name.
    StringBase getClientName() const override { return m_fileName; }
    // IWVObjectSite.
    void addWVObject(WVDataObject* obj) override;
    IDbRef* importDbRef(IDbRef* ref) override;
    WVDataObject* createChildWVObject(IDbRef* ref, const Tolvan::IDataObj* data,
                                      WVCompound* parent) override;
    // IDataObjFactory.
    const Tolvan::IDataObj* getDataObj(IDbRef* ref, const StringBase& name, bool checkTraceable,
                                       StringBase& message) const override;

    // True when d may be recorded; for a live database it asks the engine to
    // trace d or its nearest traceable scope. Sets `message` on failure.
    bool checkTraceable(IDatabase* db, const Tolvan::IDataObj* d, const StringBase& name,
                        StringBase& message) const;
    // Gives a bound object the names of its data object.
    void bindNames(WVDataObject* obj, WVBridgeData* bridge, const Tolvan::IDataObj* d);
    // Binds the object and its subtree again to the data of their references.
    void rebind(WVDataObject* obj);
    void rebindAll();
    // Takes over an object that left the index; destroyed with the model, as
    // the viewer may still hold it while the current event is delivered.
    void retire(WVDataObject* obj);
    // Replaces the configuration (read of a file); markers read for the old
    // one are released.
    void setConfiguration(std::unique_ptr<Configuration> configuration);
    // Takes over markers that a builder made.
    void adoptMarkers(const std::vector<Marker*>& markers);

    void send(const Osk_Common::Event& event) const;
    void writeConsole(const StringBase& text) const;
    // A data query that the reader refused (a damaged result file): a console
    // warning, once per reason, so that repainting does not repeat it.
    void reportDataError(const std::string& reason) const;

    Model& m_owner;
    DbRefList m_references;
    Tolvan::IConsole* m_console;                     // not owned
    std::unique_ptr<Configuration> m_configuration;  // never null
    ModelHelper m_defaults;
    StringBase m_fileName;
    mutable ZoomLevel m_precision;
    mutable bool m_precisionStale = true;
    mutable std::set<std::string> m_dataErrors;  // reasons already reported
    WVDataObjectFactory& m_factory;
    std::vector<std::unique_ptr<WVDataObject>> m_retired;  // left the index; owned
    // Markers read from files: configurations do not own markers, the model does.
    std::vector<std::unique_ptr<Marker>> m_markers;

private:
    void rebindBridge(WVDataObject* obj, WVBridgeData* bridge);
    void rebindChildren(WVDataObject* obj);
};

}  // namespace Osk_Model
