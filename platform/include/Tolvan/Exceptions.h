#pragma once
// Exceptions of the simulation-data library and of the code built on it.

#include <Tolvan/Export.h>

#include <Kiv/Exception.h>
#include <Kiv/StringBase.h>

#include <string>

namespace Orvo {

class TOLVAN_API Exception : public Kiv::Exception {
public:
    explicit Exception(std::string message = std::string())
        : Kiv::Exception(std::move(message)) {}
};

// A broken invariant: where it was found and by which component.
class TOLVAN_API AssertException : public Exception {
public:
    AssertException(const char* component, const char* sourceFile, const char* revision, int line);

    const std::string& getComponent() const { return m_component; }
    const std::string& getSourceFile() const { return m_sourceFile; }
    const std::string& getRevision() const { return m_revision; }
    int getLine() const { return m_line; }

protected:
    AssertException(const char* component, const char* sourceFile, const char* revision, int line,
                    std::string message);

private:
    std::string m_component;
    std::string m_sourceFile;
    std::string m_revision;
    int m_line;
};

// A file that cannot be opened; the reason says why in words for the user.
class TOLVAN_API OpenException : public AssertException {
public:
    OpenException(const char* component, const char* sourceFile, const char* revision, int line,
                  const char* reason);

    const std::string& getReason() const { return m_reason; }

private:
    std::string m_reason;
};

// A control call that was interrupted before it completed.
class TOLVAN_API InterruptException : public Exception {
public:
    explicit InterruptException(std::string message = "Interrupted")
        : Exception(std::move(message)) {}
};

// The interpreter's input has ended.
class TOLVAN_API EndOfInputException : public Exception {
public:
    explicit EndOfInputException(std::string message = "End of input")
        : Exception(std::move(message)) {}
};

// A control call or command the engine could not carry out.
class TOLVAN_API CommandErrorException : public Exception {
public:
    explicit CommandErrorException(std::string message)
        : Exception(std::move(message)) {}
};

}  // namespace Orvo

namespace Tolvan {
using CommandErrorException = Orvo::CommandErrorException;
}  // namespace Tolvan
