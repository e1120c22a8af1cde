// Surface objects over the functions of two variables of the functions
// library: TBinaryFunction<F> evaluates F(x, y) and carries nothing else. They
// are the operators of formulas (+, -, *, /, ^, %, comparisons, and, or), the
// functions "min", "max" and "bitvalue", the variables x and y of surface
// formulas, and the combining surface of combinations; Average is the default
// surface everywhere one is needed.
//
// Shared instances (GetSumFunction and the like) follow the rules of the curve
// classes: made once on first use, never deleted, borrowed and never changed;
// builders put Clones of them into trees.
#pragma once

#include "math/function.h"
#include "math/functions_library.h"

namespace Orrin::Math {

// The class GUID of the surface class bound to F; one specialization per bound
// library function.
template <double (*F)(double, double)>
struct TBinaryFunctionClass;

template <double (*F)(double, double)>
class TBinaryFunction : public IBinaryFunction
{
public:
    static constexpr const char* kClassGUID = TBinaryFunctionClass<F>::kClassGUID;

    bool Serialize(Serialization::IWriteDataStream&) const override { return true; }
    const char* GetTypeGUID() const override { return kClassGUID; }
    double GetValue(double x, double y) const override { return F(x, y); }
    IBinaryFunction* Clone() const override { return new TBinaryFunction(); }
    bool DeSerialize(const Serialization::IReadDataStream&) override { return true; }
};

// The shared instance of the class bound to F.
template <double (*F)(double, double)>
const IBinaryFunction* GetSharedBinaryFunction()
{
    static const IBinaryFunction* const instance = new TBinaryFunction<F>();
    return instance;
}

#define ORRIN_MATH_BINARY_FUNCTION_CLASS(function, guid)                                                 \
    template <>                                                                                          \
    struct TBinaryFunctionClass<&FunctionsLibrary::function>                                             \
    {                                                                                                    \
        static constexpr const char* kClassGUID = guid;                                                  \
    };

ORRIN_MATH_BINARY_FUNCTION_CLASS(Average, "{9038848C-7E52-4f6e-AE4A-ED90434DA85A}")
ORRIN_MATH_BINARY_FUNCTION_CLASS(Max, "{B48E24EF-CB0D-4bc6-B55E-370474A89CE7}")
ORRIN_MATH_BINARY_FUNCTION_CLASS(Min, "{95C6E20A-3D3C-4087-AE9E-33900A0BE55C}")
ORRIN_MATH_BINARY_FUNCTION_CLASS(Sum, "{A5E6BA89-DBC5-4659-BCAB-6CAD11C0FDB3}")
ORRIN_MATH_BINARY_FUNCTION_CLASS(Difference, "{B32E9916-D75D-4a9f-B240-C07B49A87E16}")
ORRIN_MATH_BINARY_FUNCTION_CLASS(Product, "{6CD1764A-CCA1-4872-B522-E5D286388A08}")
ORRIN_MATH_BINARY_FUNCTION_CLASS(Power, "{F9BD87B6-6B43-4678-BF35-84EB34DC47C2}")
ORRIN_MATH_BINARY_FUNCTION_CLASS(Division, "{B5669294-5F80-4c67-B405-5D4B61363532}")
ORRIN_MATH_BINARY_FUNCTION_CLASS(Module, "{5300A115-1DD0-4694-B21A-6D6E1232AF8A}")
ORRIN_MATH_BINARY_FUNCTION_CLASS(Distance, "{9704DD1D-629D-45ea-AB62-D54657D47EC9}")
ORRIN_MATH_BINARY_FUNCTION_CLASS(Equality, "{63B8D979-D152-438a-87B6-B48231AA2B6E}")
ORRIN_MATH_BINARY_FUNCTION_CLASS(NotEqual, "{BA4B3571-18B4-41af-90BE-C43889CFB186}")
ORRIN_MATH_BINARY_FUNCTION_CLASS(LowerThan, "{A8DC6D2E-36B4-4c13-859A-A79594E40ABA}")
ORRIN_MATH_BINARY_FUNCTION_CLASS(LowerThanEqual, "{AEE0F237-8EEC-43fc-B440-EFA3DC05AA2E}")
ORRIN_MATH_BINARY_FUNCTION_CLASS(GreaterThan, "{7C4EE5B2-03D0-4d5c-A040-35E565535C0A}")
ORRIN_MATH_BINARY_FUNCTION_CLASS(GreaterThanEqual, "{1840E00F-B2A7-46e7-B48B-79ECC2E61AEA}")
ORRIN_MATH_BINARY_FUNCTION_CLASS(And, "{CB069C1A-0CF5-46e2-B43F-E0DDDCDC739F}")
ORRIN_MATH_BINARY_FUNCTION_CLASS(Or, "{31547569-62DE-4f2d-817B-E272ACD7E188}")
ORRIN_MATH_BINARY_FUNCTION_CLASS(Modulo, "{531FD5C1-F795-41af-8E20-BB3B4C1DAEA4}")
ORRIN_MATH_BINARY_FUNCTION_CLASS(X, "{665E9CCB-3130-40d1-A010-CF45501EF826}")
ORRIN_MATH_BINARY_FUNCTION_CLASS(Y, "{5B8476AC-CC3B-4cd5-9F3B-3AB71CE7E2D0}")
ORRIN_MATH_BINARY_FUNCTION_CLASS(BitValue, "{4DBEFED1-6F7A-4A1A-9611-87AC7CB54F66}")

#undef ORRIN_MATH_BINARY_FUNCTION_CLASS

// The shared instances the system uses (Module and Distance are only ever
// recreated from stored state).
inline const IBinaryFunction* GetAverageFunction() { return GetSharedBinaryFunction<&FunctionsLibrary::Average>(); }
inline const IBinaryFunction* GetMaxFunction() { return GetSharedBinaryFunction<&FunctionsLibrary::Max>(); }
inline const IBinaryFunction* GetMinFunction() { return GetSharedBinaryFunction<&FunctionsLibrary::Min>(); }
inline const IBinaryFunction* GetSumFunction() { return GetSharedBinaryFunction<&FunctionsLibrary::Sum>(); }
inline const IBinaryFunction* GetDifferenceFunction() { return GetSharedBinaryFunction<&FunctionsLibrary::Difference>(); }
inline const IBinaryFunction* GetProductFunction() { return GetSharedBinaryFunction<&FunctionsLibrary::Product>(); }
inline const IBinaryFunction* GetPowerFunction() { return GetSharedBinaryFunction<&FunctionsLibrary::Power>(); }
inline const IBinaryFunction* GetDivisionFunction() { return GetSharedBinaryFunction<&FunctionsLibrary::Division>(); }
inline const IBinaryFunction* GetEqualityFunction() { return GetSharedBinaryFunction<&FunctionsLibrary::Equality>(); }
inline const IBinaryFunction* GetNotEqualFunction() { return GetSharedBinaryFunction<&FunctionsLibrary::NotEqual>(); }
inline const IBinaryFunction* GetLowerThanFunction() { return GetSharedBinaryFunction<&FunctionsLibrary::LowerThan>(); }
inline const IBinaryFunction* GetLowerThanEqualFunction()
{
    return GetSharedBinaryFunction<&FunctionsLibrary::LowerThanEqual>();
}
inline const IBinaryFunction* GetGreaterThanFunction() { return GetSharedBinaryFunction<&FunctionsLibrary::GreaterThan>(); }
inline const IBinaryFunction* GetGreaterThanEqualFunction()
{
    return GetSharedBinaryFunction<&FunctionsLibrary::GreaterThanEqual>();
}
inline const IBinaryFunction* GetAndFunction() { return GetSharedBinaryFunction<&FunctionsLibrary::And>(); }
inline const IBinaryFunction* GetOrFunction() { return GetSharedBinaryFunction<&FunctionsLibrary::Or>(); }
inline const IBinaryFunction* GetModuloFunction() { return GetSharedBinaryFunction<&FunctionsLibrary::Modulo>(); }
inline const IBinaryFunction* GetXFunction() { return GetSharedBinaryFunction<&FunctionsLibrary::X>(); }
inline const IBinaryFunction* GetYFunction() { return GetSharedBinaryFunction<&FunctionsLibrary::Y>(); }
inline const IBinaryFunction* GetBitValueFunction() { return GetSharedBinaryFunction<&FunctionsLibrary::BitValue>(); }

} // namespace Orrin::Math
