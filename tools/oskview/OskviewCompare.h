#pragma once
// A second run beside the window's: which signals and scopes differ from it,
// where the next or previous difference lies, and the marks drawn over the
// rows (a bar beside each differing row, its differing stretches shaded). A
// row may show both runs' waves: the window's above, the second run's below.

#include <Tolvan/RunCompare.h>
#include <Tolvan/Value.h>
#include <WaveView.h>

#include <QColor>
#include <QString>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class QPainter;

namespace Osk_Model {
class Configuration;
class IUserLiaison;
class WVColor;
class WVDataObject;
}  // namespace Osk_Model

namespace Tolvan {
class IConsole;
}  // namespace Tolvan

namespace Oskview {

class Edits;
class QtPainter;

class Comparison {
public:
    // The property of a row that shows both runs' waves ("true"); saved with
    // the configuration like the row's other properties.
    static constexpr const char* kBothProperty = "CompareBoth";

    // Runs A (the window's result file) and B; throws Orvo::OpenException
    // when either cannot be read. The liaison and the console serve the
    // databases that draw both waves of a row.
    Comparison(const std::string& wdbA, const std::string& wdbB, const QString& nameB,
               Osk_Model::IUserLiaison& liaison, Tolvan::IConsole& console);
    ~Comparison();
    Comparison(const Comparison&) = delete;
    Comparison& operator=(const Comparison&) = delete;

    const QString& nameB() const { return m_nameB; }
    const Tolvan::CompareReport& report() const { return m_report; }
    // The signal of this full name (in A) differs from B.
    bool differs(const std::string& fullName) const { return m_differing.count(fullName) > 0; }
    // The signal of this full name (in A) is in B too.
    bool isCompared(const std::string& fullName) const { return m_compared.count(fullName) > 0; }
    // The scope of this full name holds a signal that differs.
    bool scopeDiffers(const std::string& scope) const { return m_scopes.count(scope) > 0; }
    // The colour that marks what differs, in the rows and the Design dock.
    static QColor markColor() { return QColor(220, 40, 40); }
    // The full name of a row's data; empty for rows without data.
    static std::string fullNameOf(const Osk_Model::WVDataObject* object);
    // The row shows both runs' waves.
    static bool showsBoth(const Osk_Model::WVDataObject* object);
    // Rows of signals in both runs show both waves (on) or only the window's;
    // a row that starts showing both is made twice as high, and half as high
    // again when it stops. The number of rows changed.
    int setBoth(Edits& edits, const std::vector<Osk_Model::WVDataObject*>& rows, bool on) const;
    // The nearest start of a difference after (next) or before `time` among
    // the signals of these rows, or of every differing signal when none of
    // them differs; false when there is none.
    bool step(const std::vector<const Osk_Model::WVDataObject*>& rows, int64_t time, bool next,
              int64_t& out) const;
    // Over a painted view: a red bar left of each differing row's name and its
    // stretches of difference in the window shaded; rows that show both runs
    // get A's wave, name and value in their top half and B's in the bottom.
    // `configuration` is the one the view shows (its selection), `radix` the
    // view's default.
    void paint(QPainter& painter, const Waveview::WaveView& view,
               const Osk_Model::Configuration& configuration, Tolvan::Radix radix) const;
    // B's value of a compared row's signal at a time, as the row shows it;
    // empty for rows not compared.
    std::string valueB(const Osk_Model::WVDataObject* row, int64_t time, Tolvan::Radix radix) const;
    // How many times stretches of difference were worked out from the runs
    // (not taken from the last paint's).
    uint64_t spanWalks() const { return m_spanWalks; }

private:
    struct Waves;
    void paintBoth(const QtPainter& qt, const Waveview::WaveView& view,
                   const Waveview::WaveView::Row& row, size_t i, const Osk_Model::WVColor& panel,
                   const Osk_Model::Configuration& configuration, Tolvan::Radix radix) const;
    // The columns [left, right) of the view's wave area where signal i
    // differs, stretches closer than a pixel merged; kept from the last call
    // for the same window and width.
    const std::vector<std::pair<int, int>>& shaded(size_t i, const Waveview::WaveView& view) const;
    // The objects of a compared row's signal in A and B, in the models of
    // m_waves (made on first use); the row's look is given to both.
    std::pair<Osk_Model::WVDataObject*, Osk_Model::WVDataObject*> waves(size_t i) const;

    Tolvan::RunCompare m_runs;
    Tolvan::CompareReport m_report;
    QString m_nameB;
    std::unordered_map<std::string, size_t> m_compared;   // full name in A: index in m_runs
    std::unordered_map<std::string, size_t> m_differing;  // the same, of those that differ
    std::set<std::string> m_scopes;                       // every scope above a differing signal
    std::unique_ptr<Waves> m_waves;                       // never null
    struct Cached {
        bool made = false;
        int64_t start = 0;
        int64_t end = 0;
        int waveX = 0;
        int waveWidth = 0;
        std::vector<std::pair<int, int>> columns;
    };
    mutable std::unordered_map<size_t, Cached> m_shaded;  // by index in m_runs
    mutable uint64_t m_spanWalks = 0;
};

}  // namespace Oskview
