#pragma once
// Values, transitions and value formats of signal data.

#include <Tolvan/Export.h>

#include <cstdint>
#include <string>

namespace Tolvan {

// How values are shown. 0 (none chosen) is allowed where a caller wants the
// type's own default.
enum Radix : int {
    RadixNone = 0,
    RadixDefault = 1,
    RadixBinary = 2,
    RadixUnsignedDecimal = 3,
    RadixHexadecimal = 4,
    RadixSignedDecimal = 5,
    RadixAscii = 6,
    RadixOctal = 7,
};

struct ValueFormat {
    int radix = 0;
    uint16_t maxElements = 0;  // at most this many elements shown; 0: no limit
    bool reversed = false;     // elements in reversed order
    // The caller reads the texts of few values, if any (a picture zoomed out
    // has no room for most): a reader may then hand out values of vectors
    // and integers as text kind with their summary state but an empty text,
    // and the caller asks again, without this, for the texts it shows.
    bool withoutText = false;

    ValueFormat() = default;
    ValueFormat(int r, uint16_t max, bool rev)
        : radix(r)
        , maxElements(max)
        , reversed(rev) {}
};

// The strongest kind of bit a value holds; bus segments are coloured by it.
enum SummaryState : int {
    SummaryNone = 0,           // no value
    SummaryDontCare = 1,       // holds '-'
    SummaryKnown = 2,          // every bit 0 or 1 (or a value of a non-logic type)
    SummaryHighImpedance = 3,  // holds Z
    SummaryWeak = 4,           // holds W, L or H
    SummaryUnknown = 5,        // holds X
    SummaryUninitialized = 6,  // holds U
};

class TOLVAN_API Value {
public:
    enum Kind : int { None = 0, Logic = 1, String = 5, Box = 6 };

    Value() = default;

    static Value makeLogic(char c) {
        Value v;
        v.setLogic(c);
        return v;
    }
    static Value makeString(std::string text, int summary = SummaryKnown) {
        Value v;
        v.setString(std::move(text), summary);
        return v;
    }
    // Many values in too short a time to show one by one.
    static Value makeBox(int summary = SummaryKnown) {
        Value v;
        v.setBox(summary);
        return v;
    }

    int getKind() const { return m_kind; }
    bool isEmpty() const { return m_kind == None; }
    char getLogic() const { return m_logic; }
    const std::string& getString() const { return m_text; }
    int getSummaryState() const { return m_summary; }

    void clear() {
        m_kind = None;
        m_logic = '\0';
        m_text.clear();
        m_summary = SummaryNone;
    }
    void setLogic(char c);
    void setString(std::string text, int summary = SummaryKnown) {
        m_kind = String;
        m_logic = '\0';
        m_text = std::move(text);
        m_summary = summary;
    }
    void setBox(int summary = SummaryKnown) {
        m_kind = Box;
        m_logic = '\0';
        m_text.clear();
        m_summary = summary;
    }

    bool operator==(const Value& o) const {
        return m_kind == o.m_kind && m_logic == o.m_logic && m_text == o.m_text &&
               m_summary == o.m_summary;
    }
    bool operator!=(const Value& o) const { return !(*this == o); }

    // The summary state of one nine-state logic character.
    static int summaryOf(char c);

private:
    int m_kind = None;
    char m_logic = '\0';
    std::string m_text;
    int m_summary = SummaryNone;
};

// One change of a signal: the time (femtoseconds) and the new value. A
// default-constructed transition carries no value.
struct Transition {
    int64_t time = 0;
    Value value;

    Transition() = default;
    Transition(int64_t t, Value v)
        : time(t)
        , value(std::move(v)) {}
};

}  // namespace Tolvan
