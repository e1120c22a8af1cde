// The class table of the math layer: every class is registered under its
// class GUID and interface GUID, computes what its GUID promises, and comes
// back from a stored document as an object of the same class.
#include "math/function.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/runtime/objects_factory_registry.h"
#include "math/binary_function_composition.h"
#include "math/binary_functions.h"
#include "math/constant.h"
#include "math/constant_composition.h"
#include "math/constants_combination.h"
#include "math/function_proxy.h"
#include "math/functions_aggregate.h"
#include "math/functions_combination.h"
#include "math/if_function.h"
#include "math/unary_functions.h"
#include "tests/math/math_test_support.h"

namespace Orrin::Math {
namespace {

namespace Lib = FunctionsLibrary;
using Testing::SameValue;

// Interface GUIDs of one-argument curves, two-argument surfaces and constants. They are the second
// key of object creation, and the helpers below choose their casts by comparing against them.
constexpr const char* kCurve = "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}";
constexpr const char* kSurface = "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}";
constexpr const char* kConstant = "{EAD44198-7EE3-4880-BC12-476597EF40AA}";

// Pairs a class GUID with the library function that its objects must evaluate. The expected values
// come from calling that function directly, so the table checks the link between GUID and
// function, not the mathematics.
struct CUnaryClass
{
    const char* guid;
    double (*function)(double);
};

// The spelling of a GUID matters, including the case of its letters: the creation test expects a
// lookup with one letter's case flipped to fail. Keep the mixed case as it is.
const CUnaryClass kUnaryClasses[] = {
    {"{83A9F6B1-2360-44f2-9EA2-C0A75A47A554}", Lib::Identity},
    {"{69196412-EAD8-45aa-B0F6-BD128B2E5E8E}", Lib::Negate},
    {"{F31A0DDB-1670-420a-AA0B-4AED41271DBC}", Lib::Square},
    {"{9BA5267D-D300-4315-8C25-BDF46423F139}", Lib::SquareRoot},
    {"{9753A270-3E4D-48B8-AA98-37483A960268}", Lib::SignedSquare},
    {"{44A1E876-9610-4AF3-8684-D90A779E2E7B}", Lib::SignedSquareRoot},
    {"{A5C847A7-CAE4-4950-AE75-F03245ACDAD9}", Lib::NormSymSquare},
    {"{4C6119FA-911C-4C11-80D8-9BA9BBE844DA}", Lib::NormSymSquareRoot},
    {"{40211AEA-B310-4254-BE94-B7E5B99CE707}", Lib::Exp},
    {"{7367BBAB-A156-48b9-A512-4F1912C56839}", Lib::Log},
    {"{FB1F81BF-F8E7-40ba-8EBE-403988A2E994}", Lib::NormExp},
    {"{94E073D9-BACD-49be-B08C-A70980F5E84E}", Lib::NormLog},
    {"{8D0E0F88-5C79-4f48-AD24-1C6BE1A8904B}", Lib::NormExp1},
    {"{10DF14BD-357A-4458-905B-369AD2FD8B21}", Lib::NormLog1},
    {"{47C095AC-4502-4b60-97D3-B3D3F3A7A87A}", Lib::NormExp2},
    {"{716AB1B3-FEA8-4dec-B3EA-99B1CCDF852D}", Lib::NormLog2},
    {"{F9CA1474-22AE-400b-AFC8-D9A077738A81}", Lib::NormExp3},
    {"{7F4CF089-3DF2-40e4-83F3-736603B40160}", Lib::NormLog3},
    {"{9C5BC273-DBD2-4900-B2C7-BAA8A4284487}", Lib::TodB},
    {"{18C4A2D7-BD79-486a-B12E-B21F32FBBF0F}", Lib::FromdB},
    {"{F6D3F1CB-9FC7-414e-A0EF-A5D60928AC52}", Lib::Not},
    {"{8D84EA0E-1D78-4169-96A2-A6C37A8ACD46}", Lib::Cos},
    {"{50F1B4E0-13CD-42b1-AD49-4D63F0CF2432}", Lib::Sin},
    {"{4E0F4888-B561-4e5a-9563-315B667D1E18}", Lib::Tan},
    {"{83C7C189-D7BB-4b92-899F-892D82545E44}", Lib::Cosh},
    {"{07429AE8-D018-4df8-B2F3-C9534773818F}", Lib::Sinh},
    {"{37350F24-0D6A-43ac-BAF2-EC78838DA237}", Lib::Tanh},
    {"{D40F8690-718C-4618-8C0F-0557C0DE4093}", Lib::Floor},
    {"{BC7532AE-67AC-4498-9173-B49FBADBBCD8}", Lib::Ceil},
    {"{D5FB4F0A-614D-422e-877F-87FB9894ADCB}", Lib::Round},
    {"{7D162F87-5903-4052-9DE6-1A40211A5812}", Lib::Abs},
};

// The two-argument counterpart, whose classes are created through the surface interface.
struct CBinaryClass
{
    const char* guid;
    double (*function)(double, double);
};

const CBinaryClass kBinaryClasses[] = {
    {"{9038848C-7E52-4f6e-AE4A-ED90434DA85A}", Lib::Average},
    {"{B48E24EF-CB0D-4bc6-B55E-370474A89CE7}", Lib::Max},
    {"{95C6E20A-3D3C-4087-AE9E-33900A0BE55C}", Lib::Min},
    {"{A5E6BA89-DBC5-4659-BCAB-6CAD11C0FDB3}", Lib::Sum},
    {"{B32E9916-D75D-4a9f-B240-C07B49A87E16}", Lib::Difference},
    {"{6CD1764A-CCA1-4872-B522-E5D286388A08}", Lib::Product},
    {"{F9BD87B6-6B43-4678-BF35-84EB34DC47C2}", Lib::Power},
    {"{B5669294-5F80-4c67-B405-5D4B61363532}", Lib::Division},
    {"{5300A115-1DD0-4694-B21A-6D6E1232AF8A}", Lib::Module},
    {"{9704DD1D-629D-45ea-AB62-D54657D47EC9}", Lib::Distance},
    {"{63B8D979-D152-438a-87B6-B48231AA2B6E}", Lib::Equality},
    {"{BA4B3571-18B4-41af-90BE-C43889CFB186}", Lib::NotEqual},
    {"{A8DC6D2E-36B4-4c13-859A-A79594E40ABA}", Lib::LowerThan},
    {"{AEE0F237-8EEC-43fc-B440-EFA3DC05AA2E}", Lib::LowerThanEqual},
    {"{7C4EE5B2-03D0-4d5c-A040-35E565535C0A}", Lib::GreaterThan},
    {"{1840E00F-B2A7-46e7-B48B-79ECC2E61AEA}", Lib::GreaterThanEqual},
    {"{CB069C1A-0CF5-46e2-B43F-E0DDDCDC739F}", Lib::And},
    {"{31547569-62DE-4f2d-817B-E272ACD7E188}", Lib::Or},
    {"{531FD5C1-F795-41af-8E20-BB3B4C1DAEA4}", Lib::Modulo},
    {"{665E9CCB-3130-40d1-A010-CF45501EF826}", Lib::X},
    {"{5B8476AC-CC3B-4cd5-9F3B-3AB71CE7E2D0}", Lib::Y},
    {"{4DBEFED1-6F7A-4A1A-9611-87AC7CB54F66}", Lib::BitValue},
};

// The classes with parameters or members, with what a default object made by
// the object factory evaluates to at (x, y) = (3, 5).
struct CComposedClass
{
    // Unlike the two tables above, this one mixes interfaces, so a row also names the one it is
    // registered under.
    const char* guid;
    const char* interfaceGUID;
    // At (3, 5) a curve that falls back to identity gives 3, a surface that falls back to average
    // gives (3 + 5) / 2 = 4, and constants and empty curve operations give 0.
    double defaultValue;
};

const CComposedClass kComposedClasses[] = {
    {"{8794ACBA-1CC8-4ab8-902F-3A2C352E66CE}", kConstant, 0.0}, // CConstant
    {"{72E2E475-5248-41cb-BBE2-9E1F1E4BAF30}", kCurve, 0.0},    // CConstantFunction
    {"{D21815E0-885C-4996-B493-90E08E953055}", kSurface, 0.0},  // CConstantBinaryFunction
    {"{83F37E7C-0ABF-4083-9F35-DD6310CC0951}", kConstant, 0.0}, // CConstantComposition
    {"{5145420A-1DCF-449e-8AC4-0006CF96D0F2}", kConstant, 0.0}, // CConstantsCombination
    {"{549EE09F-9F56-4242-88D7-AE4A6F915E8B}", kConstant, 0.0}, // CConstantsIf
    {"{73BD765D-A0CB-4069-8B58-A08ABA3A88F7}", kCurve, 3.0},    // CFunctionsIf
    {"{3CBEA486-8961-436A-8448-1A70D5E80E37}", kSurface, 4.0},  // CBinaryFunctionsIf
    {"{709DCE8B-8C2B-44c4-AF00-EF02D7F53121}", kCurve, 3.0},    // CFunctionProxy
    {"{3F409A8F-20F5-4531-80DA-99441215C125}", kSurface, 4.0},  // CBinaryFunctionProxy
    {"{D9BEEC6F-C530-46c7-A19C-FF009E5E2C26}", kSurface, 4.0},  // CBinaryFunctionComposition
    {"{FA439331-DF20-4e00-8922-1FEEE83F9B39}", kCurve, 3.0},    // CFunctionsCombination
    {"{A8FBFEF4-0FFE-41a6-83AC-D8B94B84AABF}", kSurface, 4.0},  // CBinaryFunctionsCombination
    {"{C6B18AB7-10C4-46c3-975E-91255060ECA9}", kCurve, 3.0},    // CFunctionsComposition
    {"{B8280134-87FF-44ae-809E-1B645160B214}", kCurve, 0.0},    // sum of curves
    {"{F95377FF-6828-4a2d-8CB9-2A63C47EA65D}", kCurve, 0.0},    // difference of curves
    {"{3D5E106B-C306-476c-8817-24E755168A5C}", kCurve, 0.0},    // product of curves
    {"{41B8F3B2-540C-4c85-B874-FFA435C71129}", kCurve, 0.0},    // division of curves
};

// A created object seen through its interface, with its value at (x, y).
struct CCreated
{
    // Held through the common serializable base so that one type can own curves, surfaces and
    // constants alike. It is empty when creation failed.
    std::unique_ptr<Serialization::ITypeSerializable> object;

    // Finds the interface at run time and passes on the coordinates it takes: a curve ignores y,
    // and a constant ignores both. The object must not be empty.
    double ValueAt(double x, double y) const
    {
        if (auto* curve = dynamic_cast<const IFunction*>(object.get()))
            return curve->GetValue(x);
        if (auto* surface = dynamic_cast<const IBinaryFunction*>(object.get()))
            return surface->GetValue(x, y);
        // The cast to a reference throws std::bad_cast if the object is no constant either, so an
        // unexpected type can't yield a value unnoticed.
        return dynamic_cast<const IConstant&>(*object).GetValue();
    }
};

// Creates an object by its two GUIDs and takes ownership of it. The interface GUID must be one of
// the three above, because whatever is neither curve nor surface is treated as a constant.
CCreated Create(const char* guid, const char* interfaceGUID)
{
    // The result is untyped, so it has to be cast back to the very interface that was asked for
    // before it is converted to the base class. Casting the void pointer straight to the base
    // would skip the pointer adjustment that the conversion may need.
    void* created = Runtime::CreateObject(guid, interfaceGUID);
    // An empty result lets the caller report the failure with its own trace message.
    if (!created)
        return {};
    if (std::strcmp(interfaceGUID, kCurve) == 0)
        return {std::unique_ptr<Serialization::ITypeSerializable>(static_cast<IFunction*>(created))};
    if (std::strcmp(interfaceGUID, kSurface) == 0)
        return {std::unique_ptr<Serialization::ITypeSerializable>(static_cast<IBinaryFunction*>(created))};
    return {std::unique_ptr<Serialization::ITypeSerializable>(static_cast<IConstant*>(created))};
}

// Reads the object back from a stored data object through its interface.
CCreated RoundTrip(const CCreated& created, const char* interfaceGUID, Testing::EStorage storage)
{
    // The template takes its interface type from the pointer passed in, so the base pointer is
    // first cast to the interface matching the GUID. The object read back is then owned by a new
    // CCreated.
    if (std::strcmp(interfaceGUID, kCurve) == 0)
        return {Testing::RoundTrip(dynamic_cast<const IFunction*>(created.object.get()), storage)};
    if (std::strcmp(interfaceGUID, kSurface) == 0)
        return {Testing::RoundTrip(dynamic_cast<const IBinaryFunction*>(created.object.get()), storage)};
    return {Testing::RoundTrip(dynamic_cast<const IConstant*>(created.object.get()), storage)};
}

// The two keys needed to create a class, which is the part that the three tables have in common.
struct CClassRow
{
    const char* guid;
    const char* interfaceGUID;
};

std::vector<CClassRow> AllClasses()
{
    // Joins the tables in order: unary, binary, composed. The rows copy only pointers to string
    // literals, which stay valid for the whole run.
    std::vector<CClassRow> rows;
    for (const CUnaryClass& row : kUnaryClasses)
        rows.push_back({row.guid, kCurve});
    for (const CBinaryClass& row : kBinaryClasses)
        rows.push_back({row.guid, kSurface});
    for (const CComposedClass& row : kComposedClasses)
        rows.push_back({row.guid, row.interfaceGUID});
    return rows;
}

// The GUID with the case of its first letter flipped.
std::string FlipFirstLetter(const char* guid)
{
    // The opening brace and leading digits are skipped, so "{83A9..." becomes "{83a9...". A string
    // without letters would come back unchanged.
    std::string flipped = guid;
    for (char& c : flipped)
        if (std::isalpha(static_cast<unsigned char>(c)))
        {
            // The character functions are undefined for negative values, hence the casts to
            // unsigned char in the tests.
            c = std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                            : static_cast<char>(std::toupper(c));
            // One changed letter is enough to show that the lookup distinguishes case.
            break;
        }
    return flipped;
}

TEST(FunctionClassesTest, EveryClassIsCreatedByExactlyItsClassAndInterfaceGUIDs)
{
    const std::vector<CClassRow> rows = AllClasses();
    // 31 unary, 22 binary and 18 composed rows. Adding a row to a table means raising this number
    // too.
    EXPECT_EQ(rows.size(), 71u);
    for (const CClassRow& row : rows)
    {
        // Names the row in failure messages, since the checks below don't print the GUID
        // themselves.
        SCOPED_TRACE(row.guid);
        ASSERT_TRUE(Runtime::IsObjectRegistered(row.guid, row.interfaceGUID));
        // Two objects are made from the same keys so that their type GUID pointers can be compared
        // below.
        const CCreated first = Create(row.guid, row.interfaceGUID);
        const CCreated second = Create(row.guid, row.interfaceGUID);
        ASSERT_TRUE(first.object && second.object);
        EXPECT_STREQ(first.object->GetTypeGUID(), row.guid);
        // Static text: the same pointer for every instance.
        EXPECT_EQ(first.object->GetTypeGUID(), second.object->GetTypeGUID());

        // The temporary string lives until the end of the full expression, so its c_str() is valid
        // during the call.
        EXPECT_EQ(Runtime::CreateObject(FlipFirstLetter(row.guid).c_str(), row.interfaceGUID), nullptr);
        // The class GUID alone must not be enough: asking for either of the two other interfaces
        // gives null instead of an object that would be cast to the wrong type.
        for (const char* other : {kCurve, kSurface, kConstant})
        {
            if (std::strcmp(other, row.interfaceGUID) != 0)
            {
                EXPECT_EQ(Runtime::CreateObject(row.guid, other), nullptr) << other;
            }
        }
    }
}

TEST(FunctionClassesTest, EveryClassComesBackFromXmlAndMemoryDataObjectsAsTheSameClass)
{
    for (const CClassRow& row : AllClasses())
    {
        SCOPED_TRACE(row.guid);
        const CCreated created = Create(row.guid, row.interfaceGUID);
        ASSERT_TRUE(created.object);
        // Both storage forms must restore the object, because a class could write members that
        // survive in memory but not as text.
        for (Testing::EStorage storage : {Testing::EStorage::kXmlText, Testing::EStorage::kMemory})
        {
            const CCreated restored = RoundTrip(created, row.interfaceGUID, storage);
            ASSERT_TRUE(restored.object) << static_cast<int>(storage);
            // A different address shows that a new object was built rather than the original
            // handed back.
            EXPECT_NE(restored.object.get(), created.object.get());
            EXPECT_STREQ(restored.object->GetTypeGUID(), row.guid);
            // The second point adds a negative and a fractional input, which tell apart functions
            // that happen to agree at 3 and 5. For a curve, y plays no part.
            for (const auto& [x, y] : {std::pair{3.0, 5.0}, std::pair{-0.5, 0.25}})
                EXPECT_TRUE(SameValue(restored.ValueAt(x, y), created.ValueAt(x, y))) << x << ", " << y;
        }
    }
}

TEST(FunctionClassesTest, EachLibraryClassComputesTheFunctionItsGUIDNames)
{
    // Covers both signs, zero, a fraction on either side of it, one, and the halves -2.5 and 2.5,
    // where rounding functions have to pick a direction.
    const double xs[] = {-2.5, -0.3, 0.0, 0.4, 1.0, 2.5, 7.0};
    for (const CUnaryClass& row : kUnaryClasses)
    {
        const CCreated created = Create(row.guid, kCurve);
        ASSERT_TRUE(created.object) << row.guid;
        // The two sides are compared with SameValue because EXPECT_EQ would fail wherever both are
        // NaN, as a NaN is unequal to itself.
        for (double x : xs)
            EXPECT_TRUE(SameValue(created.ValueAt(x, 0.0), row.function(x))) << row.guid << " at " << x;
    }
    for (const CBinaryClass& row : kBinaryClasses)
    {
        const CCreated created = Create(row.guid, kSurface);
        ASSERT_TRUE(created.object) << row.guid;
        // Among these 28 pairs, (0, 0) is the only one with equal arguments. It is needed to tell
        // a strict comparison from one that includes equality, so keep a zero in both lists. A
        // zero y also covers a zero right operand.
        for (double x : xs)
            for (double y : {-1.5, 0.0, 2.0, 3.0})
                EXPECT_TRUE(SameValue(created.ValueAt(x, y), row.function(x, y)))
                    << row.guid << " at " << x << ", " << y;
    }
}

TEST(FunctionClassesTest, DefaultObjectsOfTheObjectFactoryEvaluateToTheirDefaults)
{
    // Nothing is set on the objects between creation and evaluation, so this pins down the state
    // that the factory leaves them in.
    for (const CComposedClass& row : kComposedClasses)
    {
        const CCreated created = Create(row.guid, row.interfaceGUID);
        ASSERT_TRUE(created.object) << row.guid;
        EXPECT_EQ(created.ValueAt(3.0, 5.0), row.defaultValue) << row.guid;
    }
}

TEST(SharedInstancesTest, AreMadeOnceAndClonesAreIndependentObjects)
{
    // Comparing pointers shows that repeated calls return one instance instead of making new ones.
    EXPECT_EQ(GetExpFunction(), GetExpFunction());
    EXPECT_EQ(GetAverageFunction(), GetAverageFunction());
    EXPECT_EQ(GetZeroConstant(), GetZeroConstant());
    // A shared instance has the same class GUID as the objects made by the factory, so the two are
    // stored as the same class.
    EXPECT_STREQ(GetExpFunction()->GetTypeGUID(), "{40211AEA-B310-4254-BE94-B7E5B99CE707}");
    EXPECT_STREQ(GetSumFunction()->GetTypeGUID(), "{A5E6BA89-DBC5-4659-BCAB-6CAD11C0FDB3}");

    std::unique_ptr<IFunction> clone(GetExpFunction()->Clone());
    EXPECT_NE(clone.get(), GetExpFunction());
    EXPECT_EQ(clone->GetTypeGUID(), GetExpFunction()->GetTypeGUID());
    // The clone belongs to the caller. Deleting it must leave the shared instance usable, which
    // the evaluation after it checks.
    clone.reset();
    EXPECT_DOUBLE_EQ(GetExpFunction()->GetValue(1.0), std::exp(1.0));
}

TEST(SharedInstancesTest, AnOperatorTakesItsFirstArgumentAsTheLeftOperand)
{
    // The operands are chosen so that swapping them shows: 3 - 5 would give -2, 3 / 6 would give
    // 0.5, and 3 to the power 2 would give 9.
    EXPECT_EQ(GetDifferenceFunction()->GetValue(5, 3), 2.0);
    EXPECT_EQ(GetDivisionFunction()->GetValue(6, 3), 2.0);
    EXPECT_EQ(GetPowerFunction()->GetValue(2, 3), 8.0);
}

} // namespace
} // namespace Orrin::Math
