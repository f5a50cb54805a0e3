/*
 * Compiles the pattern once with the ECMAScript grammar, treating a null pattern as empty, and
 * defaulted copies share that one compiled expression. A pattern that fails to compile leaves
 * none, so IsValid is false and Search fails.
 */
#include <Kiv/Regexp.h>

#include <regex>

struct Kiv_Regexp::Compiled {
    std::regex expression;
};

Kiv_Regexp::Kiv_Regexp(const char* pattern)
    : m_pattern(pattern ? pattern : "") {
    try {
        auto compiled = std::make_shared<Compiled>();
        compiled->expression = std::regex(m_pattern, std::regex::ECMAScript);
        m_compiled = std::move(compiled);
    } catch (const std::regex_error&) {
        m_compiled.reset();
    }
}

Kiv_Regexp::~Kiv_Regexp() = default;
Kiv_Regexp::Kiv_Regexp(const Kiv_Regexp&) = default;
Kiv_Regexp& Kiv_Regexp::operator=(const Kiv_Regexp&) = default;

bool Kiv_Regexp::IsValid() const {
    return m_compiled != nullptr;
}

// Only the first match is reported, as its offset and length; both outputs stay untouched when
// nothing matches.
bool Kiv_Regexp::Search(const std::string& text, std::size_t& start, std::size_t& length) const {
    if (!m_compiled)
        return false;
    std::smatch match;
    if (!std::regex_search(text, match, m_compiled->expression))
        return false;
    start = static_cast<std::size_t>(match.position(0));
    length = static_cast<std::size_t>(match.length(0));
    return true;
}
