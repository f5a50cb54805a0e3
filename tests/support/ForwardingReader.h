/*
 * Each IReader method forwards its arguments unchanged to the wrapped reader and returns its
 * answer. A derived reader overrides only the query it means to alter and keeps the real behaviour
 * for every other one.
 */
#pragma once
// A reader that passes every query to a real reader; tests derive from it to
// change one answer (a faulty engine, objects that cannot be traced).

#include <Tolvan/IReader.h>

namespace OskTest {

class ForwardingReader : public Tolvan::IReader {
public:
    // Holds a reference, not a copy, so the real reader must outlive this object.
    explicit ForwardingReader(Tolvan::IReader& real)
        : m_real(real) {}

    int64_t getLatestTime() const override { return m_real.getLatestTime(); }
    const Tolvan::IDataObj* findDataObject(const Kiv::String& name) const override {
        return m_real.findDataObject(name);
    }
    const Tolvan::IScope* getTopScope() const override { return m_real.getTopScope(); }
    // An override can call this first to get the real list and then change it, as FaultyReader
    // does.
    void getTransitions(const Tolvan::IDataObj* obj, int64_t start, int64_t end, int64_t resolution,
                        const Tolvan::ValueFormat& format,
                        std::vector<Tolvan::Transition>& out) const override {
        m_real.getTransitions(obj, start, end, resolution, format, out);
    }
    int64_t getNextTransitionTime(const Tolvan::IDataObj* obj, int64_t time) const override {
        return m_real.getNextTransitionTime(obj, time);
    }
    int64_t getPrevTransitionTime(const Tolvan::IDataObj* obj, int64_t time) const override {
        return m_real.getPrevTransitionTime(obj, time);
    }
    void getValue(const Tolvan::IDataObj* obj, int64_t time, const Tolvan::ValueFormat& format,
                  Tolvan::Value& value) const override {
        m_real.getValue(obj, time, format, value);
    }
    const Tolvan::IDataObj*
    createBusDataObj(const std::vector<const Tolvan::IDataObj*>& members) const override {
        return m_real.createBusDataObj(members);
    }
    bool isTraceable(const Tolvan::IDataObj* obj) const override { return m_real.isTraceable(obj); }
    Kiv::String getDataFilePath() const override { return m_real.getDataFilePath(); }
    int getPrecision() const override { return m_real.getPrecision(); }

private:
    // Bound at construction and never reseated, so one forwarder always serves one reader.
    Tolvan::IReader& m_real;
};

}  // namespace OskTest
