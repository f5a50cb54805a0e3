#pragma once
// Collects the error and warning texts of reading a wave configuration.

#include <Osk_Model/Export.h>

namespace Osk_Model {

class OSK_MODEL_API IReporter {
public:
    virtual void setError(const StringBase& text) = 0;
    virtual bool hasError() const = 0;
    virtual void clearError() = 0;
    virtual void setWarning(const StringBase& text) = 0;
    virtual bool hasWarning() const = 0;
    virtual void clearWarning() = 0;

protected:
    IReporter() = default;
    IReporter(const IReporter&) = default;
    IReporter& operator=(const IReporter&) = default;
    virtual ~IReporter();
};

}  // namespace Osk_Model
