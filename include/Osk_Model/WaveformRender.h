#pragma once
// Turns the signal data of one wave object into drawing calls for one row of
// the wave view, for one time window. Each visible object accepts the
// renderer; nothing is kept from one row to the next.

#include <Osk_Model/Export.h>
#include <Osk_Model/WVDataObjectVisitor.h>

#include <cstdint>
#include <memory>

namespace Osk_Model {

class IWaveformPainter;
class Model;
class ZoomLevel;

class OSK_MODEL_API WaveformRender : public WVDataObjectVisitor {
public:
    // Painter, zoom and model are not owned and must outlive the renderer.
    WaveformRender(const IWaveformPainter& painter, const ZoomLevel& zoom, const Model* model,
                   int64_t start, int64_t end, bool bold);
    WaveformRender(const WaveformRender& other);
    WaveformRender& operator=(const WaveformRender& other);
    ~WaveformRender() override;

    const ZoomLevel& getZoomLevel() const;
    const Model* getModel() const;
    int64_t getStartTime() const;
    int64_t getEndTime() const;

    void visitWVDataObject(WVDataObject& obj) override;
    void visitWVNull(WVNull& obj) override;
    void visitWVDivider(WVDivider& obj) override;
    void visitWVCompound(WVCompound& obj) override;
    void visitWVVBus(WVVBus& obj) override;
    void visitWVGroup(WVGroup& obj) override;
    void visitWVArray(WVArray& obj) override;
    void visitWVScalar(WVScalar& obj) override;
    void visitWVLogic(WVLogic& obj) override;
    void visitWVOtherScalar(WVOtherScalar& obj) override;

private:
    struct Settings;
    void drawBus(WVDataObject& obj);
    int column(int64_t time) const;

    std::unique_ptr<Settings> m_settings;  // never null
};

}  // namespace Osk_Model
