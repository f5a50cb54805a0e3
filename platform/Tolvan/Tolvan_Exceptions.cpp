#include <Tolvan/Exceptions.h>

namespace Orvo {

namespace {

std::string describe(const char* component, const char* sourceFile, const char* revision,
                     int line) {
    std::string text = "Assertion failed in ";
    text += component ? component : "";
    text += " (";
    text += sourceFile ? sourceFile : "";
    if (revision && *revision) {
        text += " ";
        text += revision;
    }
    text += ", line " + std::to_string(line) + ")";
    return text;
}

}  // namespace

AssertException::AssertException(const char* component, const char* sourceFile,
                                 const char* revision, int line)
    : AssertException(component, sourceFile, revision, line,
                      describe(component, sourceFile, revision, line)) {
}

// Takes an explicit message so subclasses can replace the default description.
AssertException::AssertException(const char* component, const char* sourceFile,
                                 const char* revision, int line, std::string message)
    : Exception(std::move(message))
    , m_component(component ? component : "")
    , m_sourceFile(sourceFile ? sourceFile : "")
    , m_revision(revision ? revision : "")
    , m_line(line) {
}

// The message is the reason alone, not the assertion description.
OpenException::OpenException(const char* component, const char* sourceFile, const char* revision,
                             int line, const char* reason)
    : AssertException(component, sourceFile, revision, line, reason ? reason : "")
    , m_reason(reason ? reason : "") {
}

}  // namespace Orvo
