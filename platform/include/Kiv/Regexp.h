#pragma once
// A compiled regular expression (ECMAScript syntax).

#include <Kiv/Export.h>

#include <memory>
#include <string>

class KIV_API Kiv_Regexp {
public:
    explicit Kiv_Regexp(const char* pattern);
    ~Kiv_Regexp();
    Kiv_Regexp(const Kiv_Regexp&);
    Kiv_Regexp& operator=(const Kiv_Regexp&);

    // False when the pattern did not compile; such an expression matches nothing.
    bool IsValid() const;
    const std::string& GetPattern() const { return m_pattern; }

    // Position and length of the first match in text; false when none.
    bool Search(const std::string& text, std::size_t& start, std::size_t& length) const;

private:
    struct Compiled;
    std::string m_pattern;
    std::shared_ptr<const Compiled> m_compiled;  // shared: immutable once built
};
