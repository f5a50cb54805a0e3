#include "OskviewCompare.h"

#include <Osk_Model/WVBridgeData.h>
#include <Osk_Model/WVDataObject.h>
#include <Tolvan/IDataObj.h>
#include <WaveView.h>

#include <QPainter>

#include <algorithm>

namespace Oskview {

Comparison::Comparison(const std::string& wdbA, const std::string& wdbB, const QString& nameB)
    : m_runs(wdbA, wdbB, Tolvan::CompareOptions())
    , m_report(m_runs.report())
    , m_nameB(nameB) {
    std::unordered_map<std::string, size_t> index;
    for (size_t i = 0; i < m_runs.signals().size(); ++i)
        index.emplace(m_runs.signals()[i].path, i);
    for (const Tolvan::SignalDifference& d : m_report.differences) {
        m_differing.emplace(d.signal.path, index.at(d.signal.path));
        for (size_t slash = d.signal.path.rfind('/'); slash != std::string::npos && slash > 0;
             slash = d.signal.path.rfind('/', slash - 1))
            m_scopes.insert(d.signal.path.substr(0, slash));
    }
}

std::string Comparison::fullNameOf(const Osk_Model::WVDataObject* object) {
    const auto* bridge = dynamic_cast<const Osk_Model::WVBridgeData*>(object);
    const Tolvan::IDataObj* data = bridge ? bridge->getDataObject() : nullptr;
    return data ? data->getFullName().str() : std::string();
}

bool Comparison::step(const std::vector<const Osk_Model::WVDataObject*>& rows, int64_t time,
                      bool next, int64_t& out) const {
    std::vector<size_t> signals;
    for (const Osk_Model::WVDataObject* row : rows) {
        const auto it = m_differing.find(fullNameOf(row));
        if (it != m_differing.end())
            signals.push_back(it->second);
    }
    if (signals.empty())
        for (const auto& entry : m_differing)
            signals.push_back(entry.second);
    bool found = false;
    for (size_t i : signals) {
        int64_t t = 0;
        const bool hit =
            next ? m_runs.nextDifference(i, time, t) : m_runs.previousDifference(i, time, t);
        if (hit && (!found || (next ? t < out : t > out))) {
            out = t;
            found = true;
        }
    }
    return found;
}

void Comparison::paint(QPainter& painter, const Waveview::WaveView& view) const {
    const QColor bar = markColor();
    const QColor shade(255, 60, 60, 70);
    std::vector<Tolvan::DifferenceSpan> spans;
    for (const Waveview::WaveView::Row& row : view.getRows()) {
        if (!view.isRowShown(row))
            continue;
        const auto it = m_differing.find(fullNameOf(row.object));
        if (it == m_differing.end())
            continue;
        painter.fillRect(0, row.y, 3, row.height, bar);
        m_runs.differences(it->second, view.getStart(), view.getEnd() + 1, spans);
        for (const Tolvan::DifferenceSpan& span : spans) {
            const int left = std::max(view.getWaveX(), view.xOf(span.begin));
            const int right = std::min(view.getWaveX() + view.getWaveWidth(),
                                       std::max(left + 1, view.xOf(span.end)));
            painter.fillRect(left, row.y, right - left, row.height, shade);
        }
    }
}

}  // namespace Oskview
