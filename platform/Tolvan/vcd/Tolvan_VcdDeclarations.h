#pragma once
// The declarations of a VCD (its header up to $enddefinitions): scopes and variables are
// gathered into a tree first, so that a scope opened again adds to the first one,
// variables declared before any scope get one, and no two objects of a scope share a
// name; then the tree is declared to a writer. Shared by the import and the followed VCD
// of a live run, so that both give a dump the same hierarchy and types.

#include "vcd/Tolvan_VcdSyntax.h"

#include <Tolvan/WdbWriter.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Tolvan {
namespace Vcd {

class Declarations {
public:
    // `name`: the file, for messages ("name:line: what", VcdImportError).
    explicit Declarations(const std::string& name)
        : m_name(name) {}

    // Whether a command may stand in the declarations; else "unexpected '$x' in the
    // declarations".
    static bool isDeclaration(const std::string& keyword);
    [[noreturn]] void unexpected(const std::string& keyword, uint64_t line) const;
    // Takes a command of the declarations with its words up to $end, read by `line`
    // (where a fault in it is reported). True at $enddefinitions.
    bool command(const std::string& keyword, const std::vector<std::string>& words, uint64_t line);
    // Declares the time unit, the scopes and the variables to the writer and prepares it:
    // from here its reader can be handed out, and the values go in.
    void declare(WdbWriter& out);

    int precision() const { return m_precision; }  // decimal exponent of the unit in fs
    int64_t scale() const { return m_scale; }      // femtoseconds per VCD time unit
    const CodeTable& codes() const { return m_codes; }
    CodeTable& codes() { return m_codes; }
    uint64_t signals() const { return m_signals; }  // variables declared

private:
    struct PendingVar {
        std::string type;
        uint32_t size = 0;
        std::string code;
        std::string name;
        std::string range;
        uint64_t line = 0;
    };
    struct ScopeNode {
        std::string name, kind;
        std::vector<uint32_t> children;  // scope nodes
        std::vector<uint32_t> vars;      // indices of PendingVar
        std::unordered_map<std::string, uint32_t> childByName;
    };

    [[noreturn]] void fail(uint64_t line, const std::string& what) const {
        raise(m_name, line, what);
    }
    void timescale(const std::vector<std::string>& words, uint64_t line);
    void variable(const std::vector<std::string>& w, uint64_t line);
    uint32_t childScope(uint32_t parent, const std::string& name, const std::string& kind);
    static bool isReal(const std::string& type);
    void checkType(const PendingVar& v) const;
    WdbWriter::TypeId typeFor(WdbWriter& out, const PendingVar& v, Kind& kind,
                              bool& scalarName) const;
    std::string uniqueName(uint32_t scope, const std::string& name,
                           std::unordered_map<std::string, uint32_t>& used) const;
    void openScope(WdbWriter& out, uint32_t node);

    std::string m_name;
    int m_precision = 0;  // without $timescale the unit is 1 fs
    int64_t m_scale = 1;
    std::vector<ScopeNode> m_nodes{1};  // node 0: above the top scopes
    std::vector<uint32_t> m_open{0};    // the scopes open, innermost last
    std::vector<PendingVar> m_vars;
    CodeTable m_codes;
    std::vector<uint32_t> m_events;  // signals of event variables
    uint64_t m_signals = 0;
};

}  // namespace Vcd
}  // namespace Tolvan
