/*
 * Keeps a selection of wave objects plus one current signal, all held by a private implementation
 * object so the header stays light. The selection stores pointers it does not own, so callers must
 * remove objects before destroying them. Queries test membership directly or walk up the parent
 * chain, and removing the current signal moves "current" to the entry that is then first in the
 * selection.
 */
#include <Osk_Model/SignalSelectionList.h>

#include <Osk_Model/WVCompound.h>

namespace Osk_Model {

class SignalSelectionListImp {
public:
    Osk_Common::PtrArray<WVDataObject*> signals;  // not owned
    WVDataObject* current = nullptr;
};

SignalSelectionList::SignalSelectionList()
    : m_imp(std::make_unique<SignalSelectionListImp>()) {
}
SignalSelectionList::~SignalSelectionList() = default;

const Osk_Common::PtrArray<WVDataObject*>& SignalSelectionList::getSelectedSignals() const {
    return m_imp->signals;
}

void SignalSelectionList::setSelectedSignals(const Osk_Common::PtrArray<WVDataObject*>& list) {
    // Passing our own array would otherwise be cleared before it is copied, leaving the selection
    // empty.
    if (&list == &m_imp->signals)
        return;
    m_imp->signals.clear();
    for (WVDataObject* obj : list)
        m_imp->signals.add(obj);
}

WVDataObject* SignalSelectionList::getCurrentSignal() const {
    return m_imp->current;
}
void SignalSelectionList::setCurrentSignal(WVDataObject* obj) {
    m_imp->current = obj;
}

void SignalSelectionList::clear() {
    m_imp->signals.clear();
    m_imp->current = nullptr;
}

bool SignalSelectionList::isWVObjectSelected(WVDataObject* obj) const {
    return m_imp->signals.contains(obj);
}

WVDataObject* SignalSelectionList::findSelectedAncestor(WVDataObject* obj) const {
    // Starts at obj itself, so a selected obj is returned before any of its parents.
    for (WVDataObject* x = obj; x; x = x->getParent()) {
        if (m_imp->signals.contains(x))
            return x;
    }
    return nullptr;
}

bool SignalSelectionList::removeSignal(WVDataObject* obj) {
    const bool wasPresent = m_imp->signals.remove(obj);
    // Replacing the current signal returns true even when obj was not in the selection.
    if (obj && obj == m_imp->current) {
        m_imp->current = m_imp->signals.getAt(0);
        return true;
    }
    return wasPresent;
}

}  // namespace Osk_Model
