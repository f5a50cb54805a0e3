#pragma once
// The signals the user selected, in selection order, with a current signal.
// Kept by the viewer; owns no signal.

#include <Osk_Common/PtrArray.h>
#include <Osk_Model/Export.h>

#include <memory>

namespace Osk_Model {

class WVDataObject;
class SignalSelectionListImp;

class OSK_MODEL_API SignalSelectionList {
public:
    SignalSelectionList();
    ~SignalSelectionList();
    SignalSelectionList(const SignalSelectionList&) = delete;
    SignalSelectionList& operator=(const SignalSelectionList&) = delete;

    const Osk_Common::PtrArray<WVDataObject*>& getSelectedSignals() const;
    // Replaces the selection; the current signal stays.
    void setSelectedSignals(const Osk_Common::PtrArray<WVDataObject*>& list);
    WVDataObject* getCurrentSignal() const;
    void setCurrentSignal(WVDataObject* obj);
    void clear();
    bool isWVObjectSelected(WVDataObject* obj) const;
    // The object itself or its nearest ancestor that is selected; null when none.
    WVDataObject* findSelectedAncestor(WVDataObject* obj) const;
    // Removes the object; when it was the current signal the first remaining
    // one becomes current and the result is true.
    bool removeSignal(WVDataObject* obj);

private:
    std::unique_ptr<SignalSelectionListImp> m_imp;  // never null
};

}  // namespace Osk_Model
