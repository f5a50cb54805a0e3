/*
 * Gives FakeStaticSimClient a reader over the fixed sample data. A private IReader subclass builds
 * the sample into a WdbWriter it owns, then forwards each query to that writer's reader. The one
 * exception is the data file path, which is a fixed string. The client creates this reader in its
 * constructor and holds it through a unique_ptr.
 */
#include <Tolvan/FakeStaticSimClient.h>

#include "sample/Tolvan_SampleDesign.h"

#include <Tolvan/IReader.h>
#include <Tolvan/WdbWriter.h>

namespace Tolvan {

namespace {

// Serves the sample through the reader of the writer that holds it.
class SampleReader : public IReader {
public:
    SampleReader()
        : m_writer(std::string(), false) {
        // The sample is written first, and the reader is fetched only afterwards, so every
        // forwarded call sees the whole sample, up to its latest time.
        Sample::build(m_writer);
        m_reader = m_writer.getReader();
    }

    int64_t getLatestTime() const override { return m_reader->getLatestTime(); }
    const IDataObj* findDataObject(const Kiv::String& name) const override {
        return m_reader->findDataObject(name);
    }
    const IScope* getTopScope() const override { return m_reader->getTopScope(); }
    void getTransitions(const IDataObj* obj, int64_t start, int64_t end, int64_t resolution,
                        const ValueFormat& format, std::vector<Transition>& out) const override {
        m_reader->getTransitions(obj, start, end, resolution, format, out);
    }
    int64_t getNextTransitionTime(const IDataObj* obj, int64_t time) const override {
        return m_reader->getNextTransitionTime(obj, time);
    }
    int64_t getPrevTransitionTime(const IDataObj* obj, int64_t time) const override {
        return m_reader->getPrevTransitionTime(obj, time);
    }
    void getValue(const IDataObj* obj, int64_t time, const ValueFormat& format,
                  Value& value) const override {
        m_reader->getValue(obj, time, format, value);
    }
    const IDataObj* createBusDataObj(const std::vector<const IDataObj*>& members) const override {
        return m_reader->createBusDataObj(members);
    }
    bool isTraceable(const IDataObj* obj) const override { return m_reader->isTraceable(obj); }
    // Answered here without asking the writer, so callers always get this same path whatever the
    // writer was built with.
    Kiv::String getDataFilePath() const override { return "fakepath/fakeData.wdb"; }
    int getPrecision() const override { return m_reader->getPrecision(); }

private:
    WdbWriter m_writer;  // holds the data
    IReader* m_reader;   // the writer's reader
};

}  // namespace

FakeStaticSimClient::FakeStaticSimClient()
    : m_reader(std::make_unique<SampleReader>()) {
}

FakeStaticSimClient::~FakeStaticSimClient() = default;

}  // namespace Tolvan
