/*
 * Collects the reader's error and warning texts, one string for each kind, which grows by a line
 * feed plus the new text on every report. hasError and hasWarning test that string for being
 * non-empty, and the clear methods empty it.
 */
#include "Osk_Model/OskReporter.h"

namespace Osk_Model {

class OskReporterImp {
public:
    StringBase m_error;    // every error text, joined by line feeds
    StringBase m_warning;  // every warning text, joined by line feeds
};

namespace {

// The line feed goes only between texts, e.g. "a" then "b" gives "a\nb".
void appendText(StringBase& all, const StringBase& text) {
    if (!all.IsEmpty())
        all += '\n';
    all += text;
}

}  // namespace

OskReporter::OskReporter()
    : m_imp(std::make_unique<OskReporterImp>()) {
}

OskReporter::OskReporter(const OskReporter& other)
    : IReporter(other)
    , m_imp(std::make_unique<OskReporterImp>(*other.m_imp)) {
}

OskReporter& OskReporter::operator=(const OskReporter& other) {
    *m_imp = *other.m_imp;
    return *this;
}

OskReporter::~OskReporter() = default;

void OskReporter::setError(const StringBase& text) {
    appendText(m_imp->m_error, text);
}
bool OskReporter::hasError() const {
    return !m_imp->m_error.IsEmpty();
}
void OskReporter::clearError() {
    m_imp->m_error.Empty();
}
void OskReporter::setWarning(const StringBase& text) {
    appendText(m_imp->m_warning, text);
}
bool OskReporter::hasWarning() const {
    return !m_imp->m_warning.IsEmpty();
}
void OskReporter::clearWarning() {
    m_imp->m_warning.Empty();
}
StringBase OskReporter::getErrorText() const {
    return m_imp->m_error;
}
StringBase OskReporter::getWarningText() const {
    return m_imp->m_warning;
}

}  // namespace Osk_Model
