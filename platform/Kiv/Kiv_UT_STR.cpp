/*
 * Provides UT_STR's wildcard matching on C strings, where only '*' is special, either
 * case-sensitive or byte-wise case-insensitive, plus a case-insensitive compare that delegates to
 * Kiv::stricmp. A null text or pattern never matches. The pattern is cut at its first and last
 * stars into a head that must start the text, a tail that must end it, and middle pieces found
 * leftmost in order.
 */
#include <Kiv/UT_STR.h>

#include <Kiv/File.h>

#include <cctype>
#include <cstring>
#include <string_view>

namespace {

bool sameChar(char a, char b, bool ignoreCase) {
    if (!ignoreCase)
        return a == b;
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
}

// A part that would run past the end simply fails instead of reading out of bounds.
bool equalAt(std::string_view text, std::size_t at, std::string_view part, bool ignoreCase) {
    if (at + part.size() > text.size())
        return false;
    for (std::size_t i = 0; i < part.size(); ++i)
        if (!sameChar(text[at + i], part[i], ignoreCase))
            return false;
    return true;
}

// Case-sensitive searches use string_view::find; case-insensitive ones scan each start position
// linearly.
std::size_t findFrom(std::string_view text, std::size_t from, std::string_view part,
                     bool ignoreCase) {
    if (!ignoreCase) {
        const std::size_t at = text.find(part, from);
        return at == std::string_view::npos ? std::string_view::npos : at;
    }
    for (std::size_t at = from; at + part.size() <= text.size(); ++at)
        if (equalAt(text, at, part, ignoreCase))
            return at;
    return std::string_view::npos;
}

// The pattern is split at its stars into literal pieces. The first piece must
// start the text and the last must end it; the pieces between are placed
// leftmost-first, which is optimal for star-only patterns. No backtracking, so
// the cost stays proportional to the text for any number of stars.
bool wildcardMatch(std::string_view text, std::string_view pattern, bool ignoreCase) {
    const std::size_t firstStar = pattern.find('*');
    if (firstStar == std::string_view::npos)
        return text.size() == pattern.size() && equalAt(text, 0, pattern, ignoreCase);

    const std::string_view head = pattern.substr(0, firstStar);
    const std::size_t lastStar = pattern.rfind('*');
    const std::string_view tail = pattern.substr(lastStar + 1);
    // The head and tail may not overlap. For example, "ab*ba" against "aba" needs 4 bytes but has
    // 3, so it fails.
    if (head.size() + tail.size() > text.size())
        return false;
    if (!equalAt(text, 0, head, ignoreCase) ||
        !equalAt(text, text.size() - tail.size(), tail, ignoreCase))
        return false;

    std::size_t pos = head.size();
    // Middle pieces are searched only before the tail, so they cannot use bytes the tail already
    // claimed. For example, "a*b*c" on "axbyc" finds "b" at 2, before the tail at 4.
    const std::size_t limit = text.size() - tail.size();
    std::size_t i = firstStar + 1;
    while (i < lastStar) {
        std::size_t next = pattern.find('*', i);
        const std::string_view piece = pattern.substr(i, next - i);
        i = next + 1;
        // Adjacent stars produce empty pieces, which match anywhere and are skipped.
        if (piece.empty())
            continue;
        const std::size_t at = findFrom(text.substr(0, limit), pos, piece, ignoreCase);
        if (at == std::string_view::npos)
            return false;
        pos = at + piece.size();
    }
    return true;
}

}  // namespace

int UT_STR::Match(const char* text, const char* pattern) {
    if (!text || !pattern)
        return 0;
    return wildcardMatch(text, pattern, false) ? 1 : 0;
}

int UT_STR::IMatch(const char* text, const char* pattern) {
    if (!text || !pattern)
        return 0;
    return wildcardMatch(text, pattern, true) ? 1 : 0;
}

int UT_STR::ICompare(const char* a, const char* b) {
    return Kiv::stricmp(a, b);
}
