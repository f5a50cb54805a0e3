#pragma once
// The library's reporter: keeps every error and every warning text of a read,
// each kind joined by line feeds, for the viewer to show.

#include <Osk_Model/IReporter.h>

#include <memory>

namespace Osk_Model {

class OskReporterImp;

class OSK_MODEL_API OskReporter : public IReporter {
public:
    OskReporter();
    OskReporter(const OskReporter& other);
    OskReporter& operator=(const OskReporter& other);
    ~OskReporter() override;

    void setError(const StringBase& text) override;
    bool hasError() const override;
    void clearError() override;
    void setWarning(const StringBase& text) override;
    bool hasWarning() const override;
    void clearWarning() override;

    StringBase getErrorText() const;
    StringBase getWarningText() const;

private:
    std::unique_ptr<OskReporterImp> m_imp;  // the two texts; never null
};

}  // namespace Osk_Model
