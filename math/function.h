// The three kinds of function object of the math layer: curves f(x)
// (IFunction), surfaces f(x, y) (IBinaryFunction) and constant expressions
// (IConstant). The data model stores curves and surfaces as such objects,
// formulas build trees of them and state files carry them.
//
// Every concrete class keeps one contract:
// - GetTypeGUID is its class GUID, a static text compared byte for byte;
// - GetValue depends only on its arguments and the object's own parameters,
//   changes nothing and never fails (IEEE special values pass through), so one
//   object may be evaluated from several threads at once; reading it from a
//   stream, its setters and replacing a sub-function must not overlap that;
// - Clone is a deep copy the caller owns;
// - Serialize writes its parameters under fixed keys; DeSerialize reads them
//   back. A missing or unreadable entry keeps the member on a partial stream
//   (and counts as read); on a complete stream it resets the member to its
//   default and the read fails;
// - the class registers its creator with the object factory under its class
//   GUID and the interface GUID below, so a stored object is recreated from
//   its "type".
// Sub-functions are held with an owned flag: owned ones are deleted with their
// holder, borrowed ones (the shared instances, objects the caller keeps alive)
// are only referred to and never changed.
#pragma once

#include "core/runtime/type_info.h"
#include "core/serialization/data_stream.h"

namespace Orrin::Math {

// What every curve answers, without the serialization contract.
class IBaseFunction
{
public:
    virtual double GetValue(double x) const = 0;
    virtual ~IBaseFunction() = default;
};

class IFunction : public virtual Serialization::ITypeSerializable, public virtual IBaseFunction
{
public:
    double GetValue(double x) const override = 0;
    virtual IFunction* Clone() const = 0;
};

class IBinaryFunction : public virtual Serialization::ITypeSerializable
{
public:
    virtual double GetValue(double x, double y) const = 0;
    virtual IBinaryFunction* Clone() const = 0;
};

class IConstant : public virtual Serialization::ITypeSerializable
{
public:
    virtual double GetValue() const = 0;
    virtual IConstant* Clone() const = 0;
};

} // namespace Orrin::Math

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<Math::IFunction>
{
    static constexpr const char* kName = "Math::IFunction";
    static constexpr const char* kGUID = "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}";
};

template <>
struct TTypeIdentity<Math::IBinaryFunction>
{
    static constexpr const char* kName = "Math::IBinaryFunction";
    static constexpr const char* kGUID = "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}";
};

template <>
struct TTypeIdentity<Math::IConstant>
{
    static constexpr const char* kName = "Math::IConstant";
    static constexpr const char* kGUID = "{EAD44198-7EE3-4880-BC12-476597EF40AA}";
};

} // namespace Orrin::Runtime
