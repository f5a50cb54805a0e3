#pragma once
// What several oskwave commands share: the --radix option, time texts that
// read back exactly, and the progress bar drawn on a terminal.

#include <Osk_Model/ZoomLevel.h>
#include <Tolvan/Value.h>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace CLI {
class App;
}  // namespace CLI

namespace Oskwave {

// The radix of a --radix name ("bin", "hex", ...); hexadecimal for others.
Tolvan::Radix radixOf(const std::string& name);
// Adds --radix, taking the names radixOf knows.
void addRadix(CLI::App* app, std::string& radix);

// A time text that reads back to the same time: the coarsest unit in which
// every time given is a whole number, the unit of `fallback` power for none.
class ExactTimes {
public:
    ExactTimes(const std::vector<int64_t>& times, int fallbackPower);
    std::string format(int64_t time) const;

private:
    Osk_Model::ZoomLevel m_zoom;
};

// A progress bar on the error stream, redrawn when the percentage changes.
class ProgressBar {
public:
    ProgressBar(std::ostream& err, std::string title)
        : m_err(err)
        , m_title(std::move(title)) {}
    void operator()(uint64_t done, uint64_t total);
    void end();

private:
    std::ostream& m_err;
    std::string m_title;
    int m_percent = -1;
};

}  // namespace Oskwave
