// Curve objects over the functions of one variable of the functions library:
// TFunction<F> evaluates F and carries nothing else, so every instance of a
// class behaves alike. They are the leaves of curve trees (formula calls such
// as "exp" or "abs", unary minus, logical not), the default sub-function of
// compositions and combinations (the identity) and the data model's response
// curves.
//
// A class may be taken as a process-wide shared instance (GetExpFunction and
// the like): made once on first use, also under concurrent first calls, and
// never deleted. Holders borrow it (owned flag false) and never change it;
// whoever needs a curve of its own takes a Clone.
#pragma once

#include "math/function.h"
#include "math/functions_library.h"

namespace Orrin::Math {

// The class GUID of the curve class bound to F; one specialization per bound
// library function.
template <double (*F)(double)>
struct TFunctionClass;

template <double (*F)(double)>
class TFunction : public virtual IFunction
{
public:
    static constexpr const char* kClassGUID = TFunctionClass<F>::kClassGUID;

    bool Serialize(Serialization::IWriteDataStream&) const override { return true; }
    const char* GetTypeGUID() const override { return kClassGUID; }
    double GetValue(double x) const override { return F(x); }
    IFunction* Clone() const override { return new TFunction(); }
    bool DeSerialize(const Serialization::IReadDataStream&) override { return true; }
};

// The shared instance of the class bound to F.
template <double (*F)(double)>
const IFunction* GetSharedFunction()
{
    static const IFunction* const instance = new TFunction<F>();
    return instance;
}

#define ORRIN_MATH_FUNCTION_CLASS(function, guid)                                                        \
    template <>                                                                                          \
    struct TFunctionClass<&FunctionsLibrary::function>                                                   \
    {                                                                                                    \
        static constexpr const char* kClassGUID = guid;                                                  \
    };

ORRIN_MATH_FUNCTION_CLASS(Identity, "{83A9F6B1-2360-44f2-9EA2-C0A75A47A554}")
ORRIN_MATH_FUNCTION_CLASS(Negate, "{69196412-EAD8-45aa-B0F6-BD128B2E5E8E}")
ORRIN_MATH_FUNCTION_CLASS(Square, "{F31A0DDB-1670-420a-AA0B-4AED41271DBC}")
ORRIN_MATH_FUNCTION_CLASS(SquareRoot, "{9BA5267D-D300-4315-8C25-BDF46423F139}")
ORRIN_MATH_FUNCTION_CLASS(SignedSquare, "{9753A270-3E4D-48B8-AA98-37483A960268}")
ORRIN_MATH_FUNCTION_CLASS(SignedSquareRoot, "{44A1E876-9610-4AF3-8684-D90A779E2E7B}")
ORRIN_MATH_FUNCTION_CLASS(NormSymSquare, "{A5C847A7-CAE4-4950-AE75-F03245ACDAD9}")
ORRIN_MATH_FUNCTION_CLASS(NormSymSquareRoot, "{4C6119FA-911C-4C11-80D8-9BA9BBE844DA}")
ORRIN_MATH_FUNCTION_CLASS(Exp, "{40211AEA-B310-4254-BE94-B7E5B99CE707}")
ORRIN_MATH_FUNCTION_CLASS(Log, "{7367BBAB-A156-48b9-A512-4F1912C56839}")
ORRIN_MATH_FUNCTION_CLASS(NormExp, "{FB1F81BF-F8E7-40ba-8EBE-403988A2E994}")
ORRIN_MATH_FUNCTION_CLASS(NormLog, "{94E073D9-BACD-49be-B08C-A70980F5E84E}")
ORRIN_MATH_FUNCTION_CLASS(NormExp1, "{8D0E0F88-5C79-4f48-AD24-1C6BE1A8904B}")
ORRIN_MATH_FUNCTION_CLASS(NormLog1, "{10DF14BD-357A-4458-905B-369AD2FD8B21}")
ORRIN_MATH_FUNCTION_CLASS(NormExp2, "{47C095AC-4502-4b60-97D3-B3D3F3A7A87A}")
ORRIN_MATH_FUNCTION_CLASS(NormLog2, "{716AB1B3-FEA8-4dec-B3EA-99B1CCDF852D}")
ORRIN_MATH_FUNCTION_CLASS(NormExp3, "{F9CA1474-22AE-400b-AFC8-D9A077738A81}")
ORRIN_MATH_FUNCTION_CLASS(NormLog3, "{7F4CF089-3DF2-40e4-83F3-736603B40160}")
ORRIN_MATH_FUNCTION_CLASS(TodB, "{9C5BC273-DBD2-4900-B2C7-BAA8A4284487}")
ORRIN_MATH_FUNCTION_CLASS(FromdB, "{18C4A2D7-BD79-486a-B12E-B21F32FBBF0F}")
ORRIN_MATH_FUNCTION_CLASS(Not, "{F6D3F1CB-9FC7-414e-A0EF-A5D60928AC52}")
ORRIN_MATH_FUNCTION_CLASS(Cos, "{8D84EA0E-1D78-4169-96A2-A6C37A8ACD46}")
ORRIN_MATH_FUNCTION_CLASS(Sin, "{50F1B4E0-13CD-42b1-AD49-4D63F0CF2432}")
ORRIN_MATH_FUNCTION_CLASS(Tan, "{4E0F4888-B561-4e5a-9563-315B667D1E18}")
ORRIN_MATH_FUNCTION_CLASS(Cosh, "{83C7C189-D7BB-4b92-899F-892D82545E44}")
ORRIN_MATH_FUNCTION_CLASS(Sinh, "{07429AE8-D018-4df8-B2F3-C9534773818F}")
ORRIN_MATH_FUNCTION_CLASS(Tanh, "{37350F24-0D6A-43ac-BAF2-EC78838DA237}")
ORRIN_MATH_FUNCTION_CLASS(Floor, "{D40F8690-718C-4618-8C0F-0557C0DE4093}")
ORRIN_MATH_FUNCTION_CLASS(Ceil, "{BC7532AE-67AC-4498-9173-B49FBADBBCD8}")
ORRIN_MATH_FUNCTION_CLASS(Round, "{D5FB4F0A-614D-422e-877F-87FB9894ADCB}")
ORRIN_MATH_FUNCTION_CLASS(Abs, "{7D162F87-5903-4052-9DE6-1A40211A5812}")

#undef ORRIN_MATH_FUNCTION_CLASS

// The shared instances the system uses.
inline const IFunction* GetIdentityFunction() { return GetSharedFunction<&FunctionsLibrary::Identity>(); }
inline const IFunction* GetNegateFunction() { return GetSharedFunction<&FunctionsLibrary::Negate>(); }
inline const IFunction* GetSquareFunction() { return GetSharedFunction<&FunctionsLibrary::Square>(); }
inline const IFunction* GetSquareRootFunction() { return GetSharedFunction<&FunctionsLibrary::SquareRoot>(); }
inline const IFunction* GetExpFunction() { return GetSharedFunction<&FunctionsLibrary::Exp>(); }
inline const IFunction* GetLogFunction() { return GetSharedFunction<&FunctionsLibrary::Log>(); }
inline const IFunction* GetNormExpFunction() { return GetSharedFunction<&FunctionsLibrary::NormExp>(); }
inline const IFunction* GetNormLogFunction() { return GetSharedFunction<&FunctionsLibrary::NormLog>(); }
inline const IFunction* GetNormExp1Function() { return GetSharedFunction<&FunctionsLibrary::NormExp1>(); }
inline const IFunction* GetNormLog1Function() { return GetSharedFunction<&FunctionsLibrary::NormLog1>(); }
inline const IFunction* GetNormExp2Function() { return GetSharedFunction<&FunctionsLibrary::NormExp2>(); }
inline const IFunction* GetNormLog2Function() { return GetSharedFunction<&FunctionsLibrary::NormLog2>(); }
inline const IFunction* GetNormExp3Function() { return GetSharedFunction<&FunctionsLibrary::NormExp3>(); }
inline const IFunction* GetNormLog3Function() { return GetSharedFunction<&FunctionsLibrary::NormLog3>(); }
inline const IFunction* GetNotFunction() { return GetSharedFunction<&FunctionsLibrary::Not>(); }
inline const IFunction* GetCosFunction() { return GetSharedFunction<&FunctionsLibrary::Cos>(); }
inline const IFunction* GetSinFunction() { return GetSharedFunction<&FunctionsLibrary::Sin>(); }
inline const IFunction* GetTanFunction() { return GetSharedFunction<&FunctionsLibrary::Tan>(); }
inline const IFunction* GetCoshFunction() { return GetSharedFunction<&FunctionsLibrary::Cosh>(); }
inline const IFunction* GetSinhFunction() { return GetSharedFunction<&FunctionsLibrary::Sinh>(); }
inline const IFunction* GetTanhFunction() { return GetSharedFunction<&FunctionsLibrary::Tanh>(); }
inline const IFunction* GetFloorFunction() { return GetSharedFunction<&FunctionsLibrary::Floor>(); }
inline const IFunction* GetCeilFunction() { return GetSharedFunction<&FunctionsLibrary::Ceil>(); }
inline const IFunction* GetRoundFunction() { return GetSharedFunction<&FunctionsLibrary::Round>(); }
inline const IFunction* GetAbsFunction() { return GetSharedFunction<&FunctionsLibrary::Abs>(); }

} // namespace Orrin::Math
