/*
 * Terminal versions of the model's console and liaison. Console text goes straight to a stream,
 * but only the first error is kept, without a leading "WARNING: " or trailing newlines, for
 * Session::checkData. The liaison writes questions to its output and reads answers one line at a
 * time. Without a person to answer, it says so and returns no, cancel or an empty file name.
 */
#include "OskwaveTerminal.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

using Osk_Model::StringBase;

namespace Oskwave {

void TerminalConsole::printText(const StringBase& text) {
    m_out << text.str();
}

void TerminalConsole::printError(const StringBase& text) {
    // Later errors are ignored, so firstError stays the earliest one.
    if (!m_error.empty())
        return;
    m_error = text.str();
    const std::string prefix = "WARNING: ";
    if (m_error.compare(0, prefix.size(), prefix) == 0)
        m_error.erase(0, prefix.size());
    while (!m_error.empty() && m_error.back() == '\n')
        m_error.pop_back();
}

void TerminalConsole::flush() {
    m_out.flush();
}

bool TerminalLiaison::readLine(std::string& line) {
    line.clear();
    return static_cast<bool>(std::getline(m_in, line));
}

void TerminalLiaison::showMessage(const StringBase& title, const StringBase& message) {
    m_out << title.str() << ": " << message.str() << "\n";
}

bool TerminalLiaison::askYesNo(const StringBase& title, const StringBase& message) {
    m_out << title.str() << ": " << message.str() << "\n";
    if (!m_interactive) {
        m_out << "(no terminal to answer on: no)\n";
        return false;
    }
    m_out << "[y/N] " << std::flush;
    std::string line;
    // Only an answer starting with 'y' or 'Y' is yes; an empty line or end of input means no.
    return readLine(line) && !line.empty() && (line[0] == 'y' || line[0] == 'Y');
}

int TerminalLiaison::askChoice(const StringBase& title, const StringBase& message,
                               const Osk_Common::StringArray& choices) {
    m_out << title.str() << ": " << message.str() << "\n";
    const int cancel = choices.getSize();  // an index that names no choice
    if (!m_interactive) {
        m_out << "(no terminal to answer on: cancel)\n";
        return cancel;
    }
    for (int i = 0; i < choices.getSize(); ++i)
        m_out << "  " << i + 1 << ") " << choices[i].str() << "\n";
    m_out << "Choice: " << std::flush;
    std::string line;
    if (!readLine(line))
        return cancel;
    // atoi gives 0 for text that is not a number, so "x" cancels; "2" picks index 1.
    const int n = std::atoi(line.c_str());
    return n >= 1 && n <= choices.getSize() ? n - 1 : cancel;
}

StringBase TerminalLiaison::askOpenFileName(const StringBase& title, const StringBase& pattern,
                                            const StringBase& description) {
    // Non-interactive runs get an empty name without a prompt.
    if (!m_interactive)
        return StringBase();
    m_out << title.str() << " (" << description.str() << ", " << pattern.str()
          << "): " << std::flush;
    std::string line;
    // readLine clears the line first, so a failed read returns an empty name.
    readLine(line);
    return StringBase(line);
}

}  // namespace Oskwave
