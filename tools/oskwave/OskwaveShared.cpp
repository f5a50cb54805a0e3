/*
 * Maps --radix names to Tolvan radices and registers the option with CLI11, limited to those
 * names. ExactTimes picks a unit that steps in powers of a thousand and formats with
 * Osk_Model::TimeFormatter. ProgressBar redraws one line on the error stream.
 */
#include "OskwaveShared.h"

#include <Osk_Model/TimeFormatter.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iomanip>
#include <map>
#include <ostream>

namespace Oskwave {

namespace {

// A std::map keeps the names sorted, so help and allowed values list "ascii bin hex oct signed
// unsigned".
const std::map<std::string, Tolvan::Radix> kRadixNames = {
    {"bin", Tolvan::RadixBinary},           {"oct", Tolvan::RadixOctal},
    {"hex", Tolvan::RadixHexadecimal},      {"unsigned", Tolvan::RadixUnsignedDecimal},
    {"signed", Tolvan::RadixSignedDecimal}, {"ascii", Tolvan::RadixAscii},
};

std::string radixHelp() {
    std::string text = "radix of vector values:";
    for (const auto& entry : kRadixNames)
        text += " " + entry.first;
    return text;
}

}  // namespace

Tolvan::Radix radixOf(const std::string& name) {
    const auto it = kRadixNames.find(name);
    return it == kRadixNames.end() ? Tolvan::RadixHexadecimal : it->second;
}

void addRadix(CLI::App* app, std::string& radix) {
    app->add_option("--radix", radix, radixHelp())
        ->check(CLI::IsMember([] {
            std::vector<std::string> names;
            for (const auto& entry : kRadixNames)
                names.push_back(entry.first);
            return names;
        }()))
        ->capture_default_str();
}

ExactTimes::ExactTimes(const std::vector<int64_t>& times, int fallbackPower) {
    int power = -1;
    for (int64_t t : times) {
        if (t == 0)
            continue;
        int p = 0;
        int64_t scale = 1;
        // Counts trailing groups of three zeros, up to 15: 2500000 divides by 1000 but not by
        // 1000000, so p is 3. Zero is skipped above because it divides by any scale.
        while (p < 15 && t % (scale * 1000) == 0) {
            scale *= 1000;
            p += 3;
        }
        power = power < 0 ? p : std::min(power, p);
    }
    if (power < 0)
        power = std::clamp(fallbackPower / 3 * 3, 0, 15);
    m_zoom = Osk_Model::ZoomLevel(1, power, 100);
}

std::string ExactTimes::format(int64_t time) const {
    return Osk_Model::TimeFormatter(m_zoom, 's', 0).format(time).str();
}

void ProgressBar::operator()(uint64_t done, uint64_t total) {
    // A total of zero counts as done, and the line is rewritten only when the whole percentage
    // changes.
    const int percent = total ? static_cast<int>(done * 100 / total) : 100;
    if (percent == m_percent)
        return;
    m_percent = percent;
    constexpr int kCells = 30;
    // At 50%, 15 of the 30 cells are '#'.
    const int full = percent * kCells / 100;
    m_err << "\r" << m_title << " [" << std::string(static_cast<std::size_t>(full), '#')
          << std::string(static_cast<std::size_t>(kCells - full), '.') << "] " << std::setw(3)
          << percent << "%  " << done / 1000000 << "/" << total / 1000000 << " MB" << std::flush;
}

void ProgressBar::end() {
    // The newline is written only when a bar was drawn.
    if (m_percent >= 0)
        m_err << "\n";
}

}  // namespace Oskwave
