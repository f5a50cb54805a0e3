#pragma once
// Types of design objects. Each type class has an identifier and a class name;
// the wave object factory maps class names to wave object classes.

#include <Tolvan/Export.h>

#include <Kiv/StringBase.h>

#include <cstdint>

namespace Tolvan {

using ITypeClassId = uint32_t;

// Type class identifiers.
constexpr ITypeClassId kLogicTypeId = 0x1011;  // one nine-state logic bit
constexpr ITypeClassId kArrayTypeId = 0x1021;  // array; of logic: a vector
constexpr ITypeClassId kRecordTypeId = 0x1031;
constexpr ITypeClassId kStringTypeId = 0x2011;
constexpr ITypeClassId kIntTypeId = 0x4011;  // integers take a radix like vectors
constexpr ITypeClassId kFloatTypeId = 0x4021;
constexpr ITypeClassId kEnumTypeId = 0x4031;
constexpr ITypeClassId kPhysicalTypeId = 0x4041;
constexpr ITypeClassId kNullTypeId = 0x8011;
constexpr ITypeClassId kScopeTypeId = 0x10011;    // a scope of the design hierarchy
constexpr ITypeClassId kAbsentTypeId = 0x100011;  // the object looked up does not exist

class TOLVAN_API IType {
public:
    virtual ~IType() = default;

    virtual ITypeClassId getClassId() const = 0;
    // True when this type is of the given class.
    virtual bool isInstanceOf(ITypeClassId id) const { return id == getClassId(); }
    // The class name of the type class ("ILogicType", ...).
    virtual const char* getClassName() const = 0;
    // The type's own name as the design declares it ("std_logic", "state_t", ...).
    virtual Kiv::String getName() const = 0;
    // Arrays: the element type; others: null.
    virtual const IType* getElementType() const { return nullptr; }
};

class TOLVAN_API ILogicType : public IType {
public:
    static const char* getStaticClassName() { return "ILogicType"; }
};

class TOLVAN_API IArrayType : public IType {
public:
    static const char* getStaticClassName() { return "IArrayType"; }
    // Declared bounds: [left:right] (Verilog) or (left to/downto right).
    virtual int64_t getLeft() const = 0;
    virtual int64_t getRight() const = 0;
    virtual uint64_t getLength() const = 0;
};

class TOLVAN_API IRecordType : public IType {
public:
    static const char* getStaticClassName() { return "IRecordType"; }
    virtual int getNumFields() const = 0;
    virtual Kiv::String getFieldName(int i) const = 0;
    virtual const IType* getFieldType(int i) const = 0;
};

class TOLVAN_API IIntType : public IType {
public:
    static const char* getStaticClassName() { return "IIntType"; }
    virtual int getBitWidth() const = 0;  // 32 or 64
};

class TOLVAN_API IFloatType : public IType {
public:
    static const char* getStaticClassName() { return "IFloatType"; }
};

class TOLVAN_API IEnumType : public IType {
public:
    static const char* getStaticClassName() { return "IEnumType"; }
    virtual int getNumLiterals() const = 0;
    virtual Kiv::String getLiteral(int i) const = 0;
};

class TOLVAN_API IStringType : public IType {
public:
    static const char* getStaticClassName() { return "IStringType"; }
};

class TOLVAN_API IPhysicalType : public IType {
public:
    static const char* getStaticClassName() { return "IPhysicalType"; }
    virtual Kiv::String getUnit() const = 0;  // the primary unit, "fs" for time
};

class TOLVAN_API INullType : public IType {
public:
    static const char* getStaticClassName() { return "INullType"; }
};

}  // namespace Tolvan
