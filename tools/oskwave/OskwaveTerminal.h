#pragma once
// oskwave's side of the library's callbacks on a terminal: the console, the
// user's dialogs; result files open through the shared file factory.

#include <DatabaseFiles.h>
#include <Osk_Model/IConsole.h>
#include <Osk_Model/IUserLiaison.h>

#include <iosfwd>
#include <string>
#include <vector>

namespace Oskwave {

// The path of the built-in sample data (FakeDatabase).
using Waveview::kSamplePath;

// Warnings of the library go to standard error as they come. Errors (data that
// cannot be read) are kept: the command ends with the first one.
class TerminalConsole : public Osk_Model::IConsole {
public:
    explicit TerminalConsole(std::ostream& out)
        : m_out(out) {}
    void printText(const Osk_Model::StringBase& text) override;
    void printError(const Osk_Model::StringBase& text) override;
    void runStarted() override {}
    void runEnded() override {}
    void flush() override;
    // The first error, without its "WARNING: " and line break; empty when none.
    const std::string& firstError() const { return m_error; }

private:
    std::ostream& m_out;
    std::string m_error;
};

// Asks on the terminal. Without one (input not a terminal) nobody can answer:
// every question is shown on the error stream and answered "no" or "cancel".
class TerminalLiaison : public Osk_Model::IUserLiaison {
public:
    TerminalLiaison(std::istream& in, std::ostream& out, bool interactive)
        : m_in(in)
        , m_out(out)
        , m_interactive(interactive) {}
    virtual ~TerminalLiaison() = default;

    void showMessage(const Osk_Model::StringBase& title,
                     const Osk_Model::StringBase& message) override;
    bool askYesNo(const Osk_Model::StringBase& title,
                  const Osk_Model::StringBase& message) override;
    int askChoice(const Osk_Model::StringBase& title, const Osk_Model::StringBase& message,
                  const Osk_Common::StringArray& choices) override;
    Osk_Model::StringBase askOpenFileName(const Osk_Model::StringBase& title,
                                          const Osk_Model::StringBase& pattern,
                                          const Osk_Model::StringBase& description) override;

private:
    bool readLine(std::string& line);

    std::istream& m_in;
    std::ostream& m_out;
    bool m_interactive;
};

// The file factory both programs share.
using TerminalFileFactory = Waveview::FileFactory;

}  // namespace Oskwave
