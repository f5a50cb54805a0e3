#pragma once
// The viewer's dialogs, through which the library asks the user.

#include <Osk_Common/StringArray.h>
#include <Osk_Model/Export.h>

namespace Osk_Model {

class OSK_MODEL_API IUserLiaison {
public:
    // Shows a message; not called by the library itself.
    virtual void showMessage(const StringBase& title, const StringBase& message) = 0;
    // True for yes.
    virtual bool askYesNo(const StringBase& title, const StringBase& message) = 0;
    // The index of the chosen label.
    virtual int askChoice(const StringBase& title, const StringBase& message,
                          const Osk_Common::StringArray& choices) = 0;
    // The chosen path; empty when cancelled.
    virtual StringBase askOpenFileName(const StringBase& title, const StringBase& pattern,
                                       const StringBase& description) = 0;

protected:
    ~IUserLiaison() = default;
};

}  // namespace Osk_Model
