/*
 * Sets a value to one logic character and sorts each character into a summary class.
 */
#include <Tolvan/Value.h>

namespace Tolvan {

void Value::setLogic(char c) {
    m_kind = Logic;
    m_logic = c;
    // Cleared so that a logic value keeps no text from an earlier setting.
    m_text.clear();
    m_summary = summaryOf(c);
}

int Value::summaryOf(char c) {
    switch (c) {
    case '0':
    case '1':
        return SummaryKnown;
    case '-':
        return SummaryDontCare;
    case 'Z':
        return SummaryHighImpedance;
    case 'W':
    case 'L':
    case 'H':
        return SummaryWeak;
    case 'U':
        return SummaryUninitialized;
    default:
        return SummaryUnknown;  // 'X' and anything unexpected
    }
}

}  // namespace Tolvan
