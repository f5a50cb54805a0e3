#pragma once
// Turns the elements of a wave configuration document into a configuration:
// imports its database references, makes one wave object per "wvobject"
// element, places it under the parent being read, sets its properties and
// adds the markers. One builder serves one parse.

#include <Osk_Model/IBuilder.h>

#include <functional>
#include <memory>
#include <vector>

namespace Tolvan {
class IConsole;
}  // namespace Tolvan

namespace Osk_Common {
class Subject;
}  // namespace Osk_Common

namespace Osk_Model {

class Configuration;
class DbRefList;
class IDataObjFactory;
class Marker;
class OskBuilderImp;
class WVCompound;

class OSK_MODEL_API OskBuilder : public IBuilder {
public:
    // Objects are registered with `configuration` and placed under `root`;
    // progress events go to `subject` when it is not null.
    OskBuilder(DbRefList& references, const IDataObjFactory& lookup, Tolvan::IConsole& console,
               Configuration& configuration, WVCompound& root, bool useActive,
               Osk_Common::Subject* subject);
    ~OskBuilder() override;
    OskBuilder(const OskBuilder&) = delete;
    OskBuilder& operator=(const OskBuilder&) = delete;

    void processStartElement(const StringBase& name, xercesc::AttributeList* attributes) override;
    void addProperty(const StringBase& value) override;
    void processEndElement(const StringBase& name) override;

    // The folder of the document being read; a relative database path of the document
    // names a file there first, and a file relative to the working folder only when the
    // document's folder has none of that name. Empty (the default, and for text read
    // from memory): paths are taken as they are.
    void setDocumentFolder(const StringBase& folder);
    // Told at each object how far the read is: the top-level objects made so
    // far and the number the document announces (0 when it announces none).
    // Answering false stops the read: the builder throws OskReader::Stopped.
    using Progress = std::function<bool(int done, int total)>;
    void setProgress(Progress progress);
    // True when the progress answered false.
    bool isStopped() const;

    // The markers this builder made from "marker" elements. Configurations do
    // not own markers: whoever keeps the configuration takes these over.
    const std::vector<Marker*>& getCreatedMarkers() const;

    // Objects nested deeper than this are not made: the tree is walked
    // recursively everywhere, and a hostile document must not exhaust the
    // stack. No saved configuration comes near it.
    static constexpr int kMaxObjectDepth = 1000;
    // True when the document nested objects deeper than kMaxObjectDepth; the
    // deeper ones, with everything inside them, were skipped.
    bool isNestedTooDeep() const;

private:
    std::unique_ptr<OskBuilderImp> m_imp;  // never null
};

}  // namespace Osk_Model
