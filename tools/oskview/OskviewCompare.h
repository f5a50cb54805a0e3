#pragma once
// A second run beside the window's: which signals and scopes differ from it,
// where the next or previous difference lies, and the marks drawn over the
// rows (a bar beside each differing row, its differing stretches shaded).

#include <Tolvan/RunCompare.h>

#include <QColor>
#include <QString>

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class QPainter;

namespace Osk_Model {
class WVDataObject;
}  // namespace Osk_Model

namespace Waveview {
class WaveView;
}  // namespace Waveview

namespace Oskview {

class Comparison {
public:
    // Runs A (the window's result file) and B; throws Orvo::OpenException
    // when either cannot be read.
    Comparison(const std::string& wdbA, const std::string& wdbB, const QString& nameB);

    const QString& nameB() const { return m_nameB; }
    const Tolvan::CompareReport& report() const { return m_report; }
    // The signal of this full name (in A) differs from B.
    bool differs(const std::string& fullName) const { return m_differing.count(fullName) > 0; }
    // The scope of this full name holds a signal that differs.
    bool scopeDiffers(const std::string& scope) const { return m_scopes.count(scope) > 0; }
    // The colour that marks what differs, in the rows and the Design dock.
    static QColor markColor() { return QColor(220, 40, 40); }
    // The full name of a row's data; empty for rows without data.
    static std::string fullNameOf(const Osk_Model::WVDataObject* object);
    // The nearest start of a difference after (next) or before `time` among
    // the signals of these rows, or of every differing signal when none of
    // them differs; false when there is none.
    bool step(const std::vector<const Osk_Model::WVDataObject*>& rows, int64_t time, bool next,
              int64_t& out) const;
    // Over a painted view: a red bar left of each differing row's name and its
    // stretches of difference in the window shaded.
    void paint(QPainter& painter, const Waveview::WaveView& view) const;

private:
    Tolvan::RunCompare m_runs;
    Tolvan::CompareReport m_report;
    QString m_nameB;
    std::unordered_map<std::string, size_t> m_differing;  // full name in A: index in m_runs
    std::set<std::string> m_scopes;                       // every scope above a differing signal
};

}  // namespace Oskview
