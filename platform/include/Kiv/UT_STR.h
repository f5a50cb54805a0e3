#pragma once
// Wildcard matching and comparisons ignoring case.

#include <Kiv/Export.h>

class KIV_API UT_STR {
public:
    // 1 when text matches pattern, where "*" stands for any run of characters
    // (other characters match themselves); else 0. Linear in the text.
    static int Match(const char* text, const char* pattern);
    static int IMatch(const char* text, const char* pattern);  // ignoring case
    // 0 when equal ignoring case.
    static int ICompare(const char* a, const char* b);
};
