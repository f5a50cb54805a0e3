#pragma once
// First and last index of a stretch of a string.

#include <Kiv/Export.h>

#include <cstddef>

class KIV_API Kiv_Range {
public:
    static constexpr std::size_t kInvalid = static_cast<std::size_t>(-1);

    // An invalid (empty) range.
    Kiv_Range() = default;
    // The stretch of `length` characters beginning at `start`.
    Kiv_Range(std::size_t start, std::size_t length) { SetStartAndLength(start, length); }

    void SetStartAndLength(std::size_t start, std::size_t length) {
        m_first = start;
        m_last = length == 0 ? kInvalid : start + length - 1;
        m_valid = length != 0;
    }
    std::size_t GetFirst() const { return m_first; }
    std::size_t GetLast() const { return m_last; }
    std::size_t GetLength() const { return m_valid ? m_last - m_first + 1 : 0; }
    bool IsValid() const { return m_valid; }

    bool operator==(const Kiv_Range& o) const {
        return m_valid == o.m_valid && (!m_valid || (m_first == o.m_first && m_last == o.m_last));
    }

private:
    std::size_t m_first = 0;
    std::size_t m_last = kInvalid;
    bool m_valid = false;
};
