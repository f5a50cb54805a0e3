#pragma once
// Signals of a design by the names users type, the same in both programs:
// a full name ("/top/cpu/pc", elements and fields too: "/tb/mem[3]",
// "/top/cfg.mode"), a last name ("pc", "mem[3]": the signal of that name
// nearest to the top) or a pattern with "*" (full names when it starts with
// "/", else last names), found by the library's lookup (Tolvan/NameLookup.h),
// which a live run's console uses too; here with the programs' messages.

#include <WaveView.h>

#include <string>
#include <vector>

namespace Tolvan {
class IDataObj;
class IReader;
}  // namespace Tolvan

namespace Waveview {

// One signal, an element or a field. Error "unknown signal 'x'" when there is
// none, "signal name 'x' is ambiguous: a, b" when a last name is taken twice at
// the depth nearest to the top.
const Tolvan::IDataObj* findSignal(const Tolvan::IReader& reader, const std::string& name);

// The signals a pattern names, in design order (a scope's signals, then its
// sub-scopes); a name without "*" is one signal, as findSignal finds it.
// Error "no signal matches 'p'" when a pattern matches nothing.
std::vector<const Tolvan::IDataObj*> findSignals(const Tolvan::IReader& reader,
                                                 const std::string& pattern);

}  // namespace Waveview
