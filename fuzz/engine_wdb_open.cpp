// Opens arbitrary bytes as a result file and queries everything in it: a
// damaged file must be refused with Orvo::OpenException, at open or by the
// queries that meet the damage, never crash or read outside the file.

#include "FuzzInput.h"

#include <Tolvan/Exceptions.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>
#include <Tolvan/StaticSimClient.h>

#include <string>
#include <vector>

namespace {

void visit(const Tolvan::IReader& reader, const Tolvan::IDataObj* obj, int depth) {
    std::vector<Tolvan::Transition> out;
    Tolvan::Value value;
    obj->getFullName();
    obj->getFullPathName(true, true);
    obj->getElementShortName(true, false);
    reader.findDataObject(obj->getFullName());
    const int64_t end = reader.getLatestTime();
    try {
        reader.getTransitions(obj, 0, end + 1, 0,
                              Tolvan::ValueFormat(Tolvan::RadixHexadecimal, 4, true), out);
        reader.getTransitions(obj, -5, end + 1, end / 100 + 1, Tolvan::ValueFormat(), out);
        reader.getValue(obj, end / 2, Tolvan::ValueFormat(Tolvan::RadixSignedDecimal, 0, false),
                        value);
        reader.getNextTransitionTime(obj, end / 3);
        reader.getPrevTransitionTime(obj, end / 3);
    } catch (const Orvo::OpenException&) {
        // damage in this object's data: the others are still read
    }
    if (depth > 3)
        return;
    if (const auto* c = dynamic_cast<const Tolvan::ICompoundDataObj*>(obj))
        for (int i = 0; i < c->getNumChildren() && i < 16; ++i)
            visit(reader, c->getChild(i), depth + 1);
}

void visitScope(const Tolvan::IReader& reader, const Tolvan::IScope* scope, int depth) {
    for (int i = 0; i < scope->getNumSignals() && i < 64; ++i)
        visit(reader, scope->getSignal(i), 0);
    for (int i = 0; i < scope->getNumChildren() && depth < 16; ++i)
        visitScope(reader, scope->getChild(i), depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Fuzz::InputFile input("wdb", data, size);
    if (!input.isOpen())
        return 0;
    try {
        Tolvan::StaticSimClient client(input.path());
        visitScope(*client.getReader(), client.getReader()->getTopScope(), 0);
    } catch (const Orvo::OpenException&) {
    }
    return 0;
}
