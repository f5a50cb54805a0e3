/*
 * Builds the type objects a reader hands out from the design's type descriptions. makeTypes walks
 * the design's types in order, and makeType turns each into an implementation of the interface
 * that matches its class id. Arrays and records point at objects already built earlier in the same
 * vector. A shared template holds the class id and name, and the subclasses add bounds, fields,
 * literals, width or unit. Scope and absent types are single static objects, while the logic and
 * array factories build types that are not in the design.
 */
#include "wdb/Tolvan_WdbTypes.h"

namespace Tolvan {
namespace Wdb {

namespace {

// Base is the interface being implemented. getClassName reports Base's static class name, so two
// objects built from one template with different ids still report the same name.
template <class Base> class TypeImpl : public Base {
public:
    TypeImpl(ITypeClassId id, std::string name)
        : m_id(id)
        , m_name(std::move(name)) {}
    ITypeClassId getClassId() const override { return m_id; }
    const char* getClassName() const override { return Base::getStaticClassName(); }
    Kiv::String getName() const override { return m_name; }

private:
    ITypeClassId m_id;
    std::string m_name;
};

class ArrayTypeImpl : public TypeImpl<IArrayType> {
public:
    ArrayTypeImpl(std::string name, int64_t left, int64_t right, const IType* element)
        : TypeImpl(kArrayTypeId, std::move(name))
        , m_left(left)
        , m_right(right)
        , m_element(element) {}
    int64_t getLeft() const override { return m_left; }
    int64_t getRight() const override { return m_right; }
    // The length counts both bounds whatever the direction. For example, left 7 and right 0 give 7
    // - 0 + 1 = 8, and left 0 and right 3 give 4.
    uint64_t getLength() const override {
        return static_cast<uint64_t>(m_left <= m_right ? m_right - m_left : m_left - m_right) + 1;
    }
    const IType* getElementType() const override { return m_element; }

private:
    int64_t m_left, m_right;
    const IType* m_element;
};

class RecordTypeImpl : public TypeImpl<IRecordType> {
public:
    RecordTypeImpl(std::string name, std::vector<std::string> fields,
                   std::vector<const IType*> types)
        : TypeImpl(kRecordTypeId, std::move(name))
        , m_fields(std::move(fields))
        , m_types(std::move(types)) {}
    int getNumFields() const override { return static_cast<int>(m_fields.size()); }
    // An index out of range gives an empty name here and a null type below, never an exception.
    Kiv::String getFieldName(int i) const override {
        return i >= 0 && i < getNumFields() ? m_fields[static_cast<size_t>(i)] : std::string();
    }
    const IType* getFieldType(int i) const override {
        return i >= 0 && i < getNumFields() ? m_types[static_cast<size_t>(i)] : nullptr;
    }

private:
    std::vector<std::string> m_fields;
    std::vector<const IType*> m_types;
};

class IntTypeImpl : public TypeImpl<IIntType> {
public:
    IntTypeImpl(std::string name, int bits)
        : TypeImpl(kIntTypeId, std::move(name))
        , m_bits(bits) {}
    int getBitWidth() const override { return m_bits; }

private:
    int m_bits;
};

class EnumTypeImpl : public TypeImpl<IEnumType> {
public:
    EnumTypeImpl(std::string name, std::vector<std::string> literals)
        : TypeImpl(kEnumTypeId, std::move(name))
        , m_literals(std::move(literals)) {}
    int getNumLiterals() const override { return static_cast<int>(m_literals.size()); }
    Kiv::String getLiteral(int i) const override {
        return i >= 0 && i < getNumLiterals() ? m_literals[static_cast<size_t>(i)] : std::string();
    }

private:
    std::vector<std::string> m_literals;
};

class PhysicalTypeImpl : public TypeImpl<IPhysicalType> {
public:
    PhysicalTypeImpl(std::string name, std::string unit)
        : TypeImpl(kPhysicalTypeId, std::move(name))
        , m_unit(std::move(unit)) {}
    Kiv::String getUnit() const override { return m_unit; }

private:
    std::string m_unit;
};

class ScopeType : public IType {
public:
    ITypeClassId getClassId() const override { return kScopeTypeId; }
    const char* getClassName() const override { return "IScopeType"; }
    Kiv::String getName() const override { return "scope"; }
};

class AbsentType : public IType {
public:
    ITypeClassId getClassId() const override { return kAbsentTypeId; }
    const char* getClassName() const override { return "IAbsentType"; }
    Kiv::String getName() const override { return "absent"; }
};

// The element and field indices are looked up in `earlier` with operator[], with no bounds check,
// so they must be smaller than the index of the type being built. Any class id not listed,
// including the null id, becomes a null type carrying kNullTypeId.
std::unique_ptr<IType> makeType(const TypeDesc& t,
                                const std::vector<std::unique_ptr<IType>>& earlier) {
    switch (t.classId) {
    case kLogicTypeId:
        return std::make_unique<TypeImpl<ILogicType>>(t.classId, t.name);
    case kArrayTypeId:
        return std::make_unique<ArrayTypeImpl>(t.name, t.left, t.right, earlier[t.element].get());
    case kRecordTypeId: {
        std::vector<const IType*> fields;
        for (uint32_t f : t.fieldTypes)
            fields.push_back(earlier[f].get());
        return std::make_unique<RecordTypeImpl>(t.name, t.names, std::move(fields));
    }
    case kIntTypeId:
        return std::make_unique<IntTypeImpl>(t.name, t.bitWidth);
    case kFloatTypeId:
        return std::make_unique<TypeImpl<IFloatType>>(t.classId, t.name);
    case kEnumTypeId:
        return std::make_unique<EnumTypeImpl>(t.name, t.names);
    case kStringTypeId:
        return std::make_unique<TypeImpl<IStringType>>(t.classId, t.name);
    case kPhysicalTypeId:
        return std::make_unique<PhysicalTypeImpl>(t.name, t.unit);
    default:
        return std::make_unique<TypeImpl<INullType>>(kNullTypeId, t.name);
    }
}

}  // namespace

// Each type is built after the ones before it, so `types` serves as `earlier`. The pointers handed
// to arrays and records stay valid when the vector grows, because the objects are owned through
// unique_ptr, but they live only as long as the returned vector.
std::vector<std::unique_ptr<IType>> makeTypes(const Design& design) {
    std::vector<std::unique_ptr<IType>> types;
    types.reserve(design.types.size());
    for (const TypeDesc& t : design.types)
        types.push_back(makeType(t, types));
    return types;
}

std::unique_ptr<IType> makeLogicType() {
    return std::make_unique<TypeImpl<ILogicType>>(kLogicTypeId, "logic");
}

std::unique_ptr<IType> makeArrayType(std::string name, int64_t left, int64_t right,
                                     const IType* element) {
    return std::make_unique<ArrayTypeImpl>(std::move(name), left, right, element);
}

// A function-local static is built once, on the first call, with initialisation that is
// thread-safe since C++11. Every call returns the same object, so callers may compare these types
// by address.
const IType& scopeType() {
    static const ScopeType type;
    return type;
}

const IType& absentType() {
    static const AbsentType type;
    return type;
}

}  // namespace Wdb
}  // namespace Tolvan
