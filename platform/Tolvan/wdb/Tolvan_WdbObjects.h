#pragma once
// The design objects of a reader, one class per kind: scopes, signals (scalar
// and compound), bits of vectors, virtual buses and the absent object. Each
// kind answers the queries in its own way through a Query.

#include "wdb/Tolvan_WdbQuery.h"

#include <Tolvan/IDataObj.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Tolvan {
namespace Wdb {

class Reader;
struct Design;
struct ScopeDesc;
struct TypeDesc;
struct VarDesc;

// Full names: "/top/cpu" of a scope, "/top/cpu/pc[3]" or "/top/cfg.mode" of a signal.
std::string scopeFullName(const Design& design, uint32_t scope);
std::string signalFullName(const Design& design, uint32_t var, bool withIndices, bool reversed);
// The name of a signal inside its scope: "pc", "mem[2]", "cfg.mode".
std::string signalShortName(const Design& design, uint32_t var, bool withIndices, bool reversed);

// What every object of a reader knows: its reader, and how to answer queries.
// An object without data (a scope, the absent object) has no transitions.
class ObjCore {
public:
    explicit ObjCore(const Reader& reader)
        : m_reader(reader) {}
    virtual ~ObjCore() = default;
    const Reader& reader() const { return m_reader; }

    virtual void transitions(const Query& query, int64_t start, int64_t end, int64_t r,
                             const ValueFormat& format, std::vector<Transition>& out) const;
    virtual void value(const Query& query, int64_t time, const ValueFormat& format,
                       Value& out) const;
    // The next or previous transition time; `time` when there is none.
    virtual int64_t edge(const Query& query, int64_t time, Direction dir) const;
    // Adds the bits this object gives a virtual bus and their bit objects;
    // false when it has none to give (non-logic signals, scopes).
    virtual bool lendBits(std::vector<Member>& members, std::vector<const IDataObj*>& bits) const;
    // Adds the streams this object's data are read from (none for a scope).
    virtual void addStreams(std::vector<uint32_t>& streams) const;

protected:
    const Reader& m_reader;
};

class ScopeObj : public IScope, public ObjCore {
public:
    // index kNone: the root above the top modules.
    ScopeObj(const Reader& reader, uint32_t index)
        : ObjCore(reader)
        , m_index(index) {}

    Kiv::String getFullName() const override;
    Kiv::String getName() const override;
    const IType* getType() const override;
    bool isTraced() const override { return true; }
    Kiv::String getFullPathName(bool, bool) const override { return getFullName(); }
    Kiv::String getObjectShortName(bool, bool) const override { return getName(); }
    Kiv::String getElementShortName(bool, bool) const override { return getName(); }
    const IDataObj* getScope() const override;
    void release() const override {}
    int getNumChildren() const override;
    const IScope* getChild(int i) const override;
    int getNumSignals() const override;
    const IDataObj* getSignal(int i) const override;
    Kiv::String getKind() const override;

private:
    const ScopeDesc& desc() const;
    uint32_t m_index;
};

// The one object that findDataObject gives for names it does not know.
class AbsentObj : public IDataObj, public ObjCore {
public:
    explicit AbsentObj(const Reader& reader)
        : ObjCore(reader) {}

    Kiv::String getFullName() const override { return std::string(); }
    Kiv::String getName() const override { return std::string(); }
    const IType* getType() const override;
    bool isTraced() const override { return false; }
    Kiv::String getFullPathName(bool, bool) const override { return std::string(); }
    Kiv::String getObjectShortName(bool, bool) const override { return std::string(); }
    Kiv::String getElementShortName(bool, bool) const override { return std::string(); }
    const IDataObj* getScope() const override { return nullptr; }
    void release() const override {}
};

// A signal of the design (VarDesc): a signal of a scope, or an element or field
// of a compound signal (`owner`). Its data are its stream, or, without one, the
// merged data of its elements.
template <class Base> class VarObj : public Base, public ObjCore {
public:
    VarObj(const Reader& reader, uint32_t var, const IDataObj* owner)
        : ObjCore(reader)
        , m_var(var)
        , m_owner(owner) {}

    Kiv::String getFullName() const override { return getFullPathName(true, false); }
    Kiv::String getName() const override { return getObjectShortName(true, false); }
    const IType* getType() const override;
    bool isTraced() const override { return true; }
    Kiv::String getFullPathName(bool withIndices, bool reversed) const override;
    Kiv::String getObjectShortName(bool withIndices, bool reversed) const override;
    Kiv::String getElementShortName(bool withIndices, bool reversed) const override;
    const IDataObj* getScope() const override;
    void release() const override {}

    void transitions(const Query& query, int64_t start, int64_t end, int64_t r,
                     const ValueFormat& format, std::vector<Transition>& out) const override;
    void value(const Query& query, int64_t time, const ValueFormat& format,
               Value& out) const override;
    int64_t edge(const Query& query, int64_t time, Direction dir) const override;
    void addStreams(std::vector<uint32_t>& streams) const override;

protected:
    const VarDesc& desc() const;

    uint32_t m_var;
    const IDataObj* m_owner;  // the enclosing compound signal; null for a signal of a scope
};

// A signal that is not a compound: a logic bit, an integer, a real, ...
class SignalObj : public VarObj<IDataObj> {
public:
    using VarObj::VarObj;
    bool lendBits(std::vector<Member>& members, std::vector<const IDataObj*>& bits) const override;
};

class BitObj;

// An array or a record: a vector (its stream holds all its bits; the bits are
// its children) or a compound whose elements are signals of their own.
class CompoundSignalObj : public VarObj<ICompoundDataObj> {
public:
    CompoundSignalObj(const Reader& reader, uint32_t var, const IDataObj* owner);
    ~CompoundSignalObj() override;

    int getNumChildren() const override;
    const IDataObj* getChild(int i) const override;
    bool lendBits(std::vector<Member>& members, std::vector<const IDataObj*>& bits) const override;

private:
    mutable std::once_flag m_bitsOnce;
    mutable std::vector<std::unique_ptr<BitObj>>
        m_bits;  // made on first access: vectors can be wide
};

// One bit of a vector: read from the vector's stream.
class BitObj : public IDataObj, public ObjCore {
public:
    BitObj(const Reader& reader, const IDataObj& vector, const TypeDesc& vectorType, uint32_t bit,
           uint32_t stream);

    Kiv::String getFullName() const override { return getFullPathName(true, false); }
    Kiv::String getName() const override { return getObjectShortName(true, false); }
    const IType* getType() const override;
    bool isTraced() const override { return true; }
    Kiv::String getFullPathName(bool withIndices, bool reversed) const override;
    Kiv::String getObjectShortName(bool withIndices, bool reversed) const override;
    Kiv::String getElementShortName(bool withIndices, bool reversed) const override;
    const IDataObj* getScope() const override { return &m_vector; }
    void release() const override {}

    void transitions(const Query& query, int64_t start, int64_t end, int64_t r,
                     const ValueFormat& format, std::vector<Transition>& out) const override;
    void value(const Query& query, int64_t time, const ValueFormat& format,
               Value& out) const override;
    int64_t edge(const Query& query, int64_t time, Direction dir) const override;
    bool lendBits(std::vector<Member>& members, std::vector<const IDataObj*>& bits) const override;
    void addStreams(std::vector<uint32_t>& streams) const override;

private:
    std::string bitPart(bool reversed) const;

    const IDataObj& m_vector;
    const TypeDesc& m_vectorType;
    uint32_t m_bit;                 // element position in the vector, 0 the leftmost
    std::vector<Member> m_members;  // the one bit
};

// A virtual bus: the bits of its members in order. Made by createBusDataObj,
// owned by the caller until release().
class BusObj : public ICompoundDataObj, public ObjCore {
public:
    // Members of other readers and members without bits (non-logic signals) are left out.
    static std::unique_ptr<BusObj> make(const Reader& reader,
                                        const std::vector<const IDataObj*>& members);

    Kiv::String getFullName() const override { return getFullPathName(true, false); }
    Kiv::String getName() const override { return getObjectShortName(true, false); }
    const IType* getType() const override { return m_type.get(); }
    bool isTraced() const override { return true; }
    Kiv::String getFullPathName(bool withIndices, bool reversed) const override;
    Kiv::String getObjectShortName(bool withIndices, bool reversed) const override;
    Kiv::String getElementShortName(bool withIndices, bool reversed) const override {
        return getObjectShortName(withIndices, reversed);
    }
    const IDataObj* getScope() const override { return nullptr; }
    void release() const override { delete this; }
    int getNumChildren() const override { return static_cast<int>(m_bits.size()); }
    const IDataObj* getChild(int i) const override {
        return i >= 0 && i < getNumChildren() ? m_bits[static_cast<size_t>(i)] : nullptr;
    }

    void transitions(const Query& query, int64_t start, int64_t end, int64_t r,
                     const ValueFormat& format, std::vector<Transition>& out) const override;
    void value(const Query& query, int64_t time, const ValueFormat& format,
               Value& out) const override;
    int64_t edge(const Query& query, int64_t time, Direction dir) const override;
    bool lendBits(std::vector<Member>& members, std::vector<const IDataObj*>& bits) const override;
    void addStreams(std::vector<uint32_t>& streams) const override;

private:
    explicit BusObj(const Reader& reader)
        : ObjCore(reader) {}
    template <class F> std::string joinNames(F name) const;

    std::vector<Member> m_members;
    std::vector<const IDataObj*> m_bits;   // one bit object per bit
    std::vector<const IDataObj*> m_parts;  // the member objects as given
    std::unique_ptr<IType> m_type;         // its vector type
};

}  // namespace Wdb
}  // namespace Tolvan
