/*
 * Checks a property value that holds a matrix of points together with the map built over it.
 * Points go in through Fill or through the stored form, and either way the map is brought up to
 * date before it is used. The stored form is taken apart byte by byte, so a change of layout fails
 * here even if writing and reading still agree with each other. Other tests hold equality,
 * cloning, the class identifiers and the object factory to exact matches, and check that a refused
 * read leaves the earlier value in place.
 */
#include "actions/model/pca_data_property_value.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/runtime/objects_factory_registry.h"
#include "core/serialization/mem_data_object.h"

namespace Orrin::AppEngine::ModelActions {
namespace {

using DataModel::Objects::CEmptyDynamicPropertyValue;
using DataModel::Objects::IDynamicPropertyValue;

// Points given row by row.
void Fill(CPCADataPropertyValue& value, int variables, const std::vector<std::vector<double>>& points)
{
    Math::CPCAModel& model = value.GetModel();
    // Clearing first lets one value be filled again with another shape, as the equality test does.
    // The variable count has to be set before the samples, because AddSample gets a bare pointer
    // without a length: each point must hold `variables` doubles.
    model.Reset();
    model.SetVariablesCount(variables);
    for (const std::vector<double>& point : points)
        model.AddSample(point.data());
    // Comes after the last sample, so that what is computed from the matrix covers every point.
    value.Update();
}

// Puts the number together with shifts, so the result doesn't depend on the host's byte order.
// Byte 0 supplies the lowest eight bits and byte 7 the highest: 1.0 is six zero bytes, then F0 and
// 3F. The copy through memcpy reads the bits as a double without breaking the aliasing rules.
double LittleEndianDouble(const unsigned char* bytes)
{
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The inverse of LittleEndianDouble, eight bytes a value with the lowest first, for building
// stored forms by hand.
std::vector<unsigned char> LittleEndianBytes(const std::vector<double>& values)
{
    std::vector<unsigned char> bytes;
    for (double value : values)
    {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        for (int i = 0; i < 8; ++i)
            bytes.push_back(static_cast<unsigned char>(bits >> (8 * i)));
    }
    return bytes;
}

TEST(PCADataPropertyValue, StoresCountsAndTheMatrixColumnAfterColumn)
{
    CPCADataPropertyValue value;
    Fill(value, 3, {{0.1, 0.2, 0.3}, {0.4, 0.5, 0.6}});
    Serialization::CMemDataObject stored;
    ASSERT_TRUE(value.Serialize(stored));
    int64_t variables = 0;
    int64_t values = 0;
    ASSERT_TRUE(stored.ReadInt64("variables_count", variables));
    ASSERT_TRUE(stored.ReadInt64("values_count", values));
    EXPECT_EQ(3, variables);
    EXPECT_EQ(2, values);
    unsigned char bytes[48];
    // Goes in as the room available and comes back as the number of bytes read: 2 points of 3
    // variables at 8 bytes each make 48.
    size_t size = sizeof bytes;
    ASSERT_TRUE(stored.ReadDataInto("binary_data", bytes, size));
    ASSERT_EQ(48u, size);
    const double expected[] = {0.1, 0.4, 0.2, 0.5, 0.3, 0.6}; // p0v0, p1v0, p0v1, p1v1, p0v2, p1v2
    // Compared exactly, since storing must keep every bit. Values written point after point would
    // already fail at index 1, with 0.2 in place of 0.4.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], LittleEndianDouble(bytes + 8 * i)) << i;

    CPCADataPropertyValue read;
    ASSERT_TRUE(read.DeSerialize(stored));
    EXPECT_TRUE(read.IsEqual(value));
    EXPECT_TRUE(value.IsEqual(read));
    EXPECT_EQ(3, read.GetModel().GetVariablesCount());
    // Read values are computed and mapped at once.
    EXPECT_FALSE(read.GetMap().GetTriangles().empty());
}

TEST(PCADataPropertyValue, EqualityIsTheMatrixAndNeverAnotherClass)
{
    CPCADataPropertyValue a;
    CPCADataPropertyValue b;
    Fill(a, 2, {{0.0, 1.0}, {0.5, 0.25}});
    Fill(b, 2, {{0.0, 1.0}, {0.5, 0.25}});
    EXPECT_TRUE(a.IsEqual(b));
    Fill(b, 2, {{0.0, 1.0}, {0.5, 0.5}});
    EXPECT_FALSE(a.IsEqual(b));
    // One point instead of two: the shared first row must not be enough for equality.
    Fill(b, 2, {{0.0, 1.0}});
    EXPECT_FALSE(a.IsEqual(b)) << "another shape";
    // Only an order makes two elements differ.
    Fill(b, 2, {{0.0, std::numeric_limits<double>::quiet_NaN()}, {0.5, 0.25}});
    // Neither NaN < 1.0 nor 1.0 < NaN holds, so an element compared by order alone counts as
    // equal.
    EXPECT_TRUE(a.IsEqual(b));

    CEmptyDynamicPropertyValue empty;
    // A cloud without points holds no data, yet it must not pass for the empty value. Both
    // directions are asked because each class has its own IsEqual.
    CPCADataPropertyValue emptyCloud;
    EXPECT_FALSE(emptyCloud.IsEqual(empty));
    EXPECT_FALSE(empty.IsEqual(emptyCloud));

    // Three points that don't lie on one line, so they span a real triangle for the clone to carry
    // over.
    Fill(a, 2, {{0.0, 1.0}, {0.5, 0.25}, {1.0, 1.0}});
    // Clone hands over a raw pointer that the caller owns, hence the unique_ptr.
    std::unique_ptr<IDynamicPropertyValue> clone(a.Clone());
    EXPECT_TRUE(clone->IsEqual(a));
    const CPCADataPropertyValue* cloned = CPCADataPropertyValue::From(*clone);
    ASSERT_NE(nullptr, cloned);
    EXPECT_EQ(a.GetMap().GetTriangles(), cloned->GetMap().GetTriangles());
    // The clone maps over its own model.
    double values[2] = {0.0, 0.0};
    // The result is the nearest row, or -1 without points. The array receives one double for each
    // variable and so needs at least two here.
    EXPECT_GE(cloned->GetMap().Synthesize(values, 0.5, 0.5), 0);
}

TEST(PCADataPropertyValue, AnswersOnlyItsClassGUID)
{
    CPCADataPropertyValue value;
    EXPECT_STREQ(CPCADataPropertyValue::kClassGUID, value.GetTypeGUID());
    EXPECT_NE(nullptr, value.GetConstMember("{8A0BC79F-ADAB-4435-9537-FBEF9CBB138C}"));
    // The same identifier in lower case is refused: the text is compared with case, not parsed as
    // a GUID.
    EXPECT_EQ(nullptr, value.GetConstMember("{8a0bc79f-adab-4435-9537-fbef9cbb138c}"));
    EXPECT_EQ(nullptr, value.GetMember(CEmptyDynamicPropertyValue::kClassGUID));
    // A null identifier is allowed and matches nothing.
    EXPECT_EQ(nullptr, value.GetConstMember(nullptr));
}

TEST(PCADataPropertyValue, TheObjectFactoryAnswersOnlyTheExactPair)
{
    const char* kClass = "{8A0BC79F-ADAB-4435-9537-FBEF9CBB138C}";
    const char* kInterface = "{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}";
    // The factory returns a void pointer to the interface asked for. It may only be cast to that
    // same interface, since a void pointer can't be adjusted for another base.
    void* made = Runtime::CreateObject(kClass, kInterface);
    ASSERT_NE(nullptr, made);
    // The caller owns what the factory made. The remaining calls are expected to return null and
    // so leave nothing to free.
    std::unique_ptr<IDynamicPropertyValue> value(static_cast<IDynamicPropertyValue*>(made));
    EXPECT_NE(nullptr, CPCADataPropertyValue::From(*value));
    // Differs from the registered interface only in the case of "ccf". The two calls after it pair
    // the right class with a wrong interface, and a class wrong in its last digit with the right
    // interface.
    EXPECT_EQ(nullptr, Runtime::CreateObject(kClass, "{DED55871-A4C3-4CCF-856E-9EBFB0637FD9}"));
    EXPECT_EQ(nullptr, Runtime::CreateObject(kClass, CEmptyDynamicPropertyValue::kClassGUID));
    EXPECT_EQ(nullptr, Runtime::CreateObject("{8A0BC79F-ADAB-4435-9537-FBEF9CBB138D}", kInterface));
}

TEST(PCADataPropertyValue, BadStoredFormsAreRefusedAndTheValueKept)
{
    struct SCase
    {
        const char* name;
        bool hasVariables;
        int64_t variables;
        bool hasValues;
        int64_t values;
        int dataDoubles; // -1: no data
    };
    // Three variables and two points need exactly 6 doubles, so 5 and 7 are both refused. The
    // counts have to be checked before they are multiplied: 2^33 times 2^33 is 2^66, which wraps
    // to 0 in 64 bits. The case of a million variables of one point has data of exactly the right
    // size, so only a limit on the variables can refuse it.
    const SCase cases[] = {
        {"negative variables", true, -3, true, 2, 6},
        {"negative values", true, 3, true, -2, 6},
        {"huge counts", true, int64_t{1} << 40, true, int64_t{1} << 40, 6},
        {"product overflows", true, int64_t{1} << 33, true, int64_t{1} << 33, 6},
        {"product above the bound", true, 4096, true, 2048, 6},
        // The analysis squares the variable count: a small stored form could
        // ask for terabytes or hours.
        {"a million variables of one point", true, int64_t{1} << 20, true, 1, 1 << 20},
        {"a million variables and no point", true, int64_t{1} << 20, true, 0, -1},
        {"no data", true, 3, true, 2, -1},
        {"short data", true, 3, true, 2, 5},
        {"long data", true, 3, true, 2, 7},
        {"counts missing over a held cloud of 2 by 2", false, 0, false, 0, 6},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPCADataPropertyValue value;
        // The value starts with a cloud of its own, so a reader that cleared it before finding the
        // error would be noticed.
        Fill(value, 2, {{0.0, 1.0}, {1.0, 0.0}});
        CPCADataPropertyValue before(value);
        Serialization::CMemDataObject stored;
        if (c.hasVariables)
            stored.WriteInt64("variables_count", c.variables);
        if (c.hasValues)
            stored.WriteInt64("values_count", c.values);
        if (c.dataDoubles >= 0)
        {
            // 0.5 is an ordinary position, which leaves the counts or the length as the only
            // ground for refusal.
            const std::vector<unsigned char> bytes = LittleEndianBytes(std::vector<double>(c.dataDoubles, 0.5));
            stored.WriteData("binary_data", bytes.data(), bytes.size());
        }
        EXPECT_FALSE(value.DeSerialize(stored));
        EXPECT_TRUE(value.IsEqual(before));
        EXPECT_EQ(2, value.GetModel().GetVariablesCount());
    }
}

TEST(PCADataPropertyValue, TheVariableCountIsBoundedOnItsOwnAndARefusalSaysWhy)
{
    // The limit itself is accepted and one more is refused.
    for (const int64_t variables : {CPCADataPropertyValue::kMaxVariables, CPCADataPropertyValue::kMaxVariables + 1})
    {
        SCOPED_TRACE(variables);
        const bool within = variables <= CPCADataPropertyValue::kMaxVariables;
        Serialization::CMemDataObject stored;
        stored.WriteInt64("variables_count", variables);
        stored.WriteInt64("values_count", 2);
        // The data has exactly the size the counts call for, so only the limit separates the two
        // cases. Neighbouring entries differ in i % 7, so the two points differ in every variable.
        std::vector<double> columns(static_cast<size_t>(variables) * 2);
        for (size_t i = 0; i < columns.size(); ++i)
            columns[i] = static_cast<double>(i % 7) / 7.0;
        const std::vector<unsigned char> bytes = LittleEndianBytes(columns);
        stored.WriteData("binary_data", bytes.data(), bytes.size());
        CPCADataPropertyValue value;
        // Capturing has to start before the read and end right after it, so that `said` holds only
        // what the read wrote.
        testing::internal::CaptureStderr();
        EXPECT_EQ(value.DeSerialize(stored), within);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(value.GetModel().GetVariablesCount(), within ? variables : 0);
        // The message must appear when the read is refused and must be absent when it succeeds.
        // The text spells out 512, so a new limit needs a change here too.
        EXPECT_EQ(said.find("more than the 512 a cloud may have") != std::string::npos, !within) << said;
    }
}

TEST(PCADataPropertyValue, ZeroCountsReadAnEmptyCloud)
{
    CPCADataPropertyValue value;
    Fill(value, 2, {{0.0, 1.0}, {1.0, 0.0}});
    Serialization::CMemDataObject stored;
    stored.WriteInt64("variables_count", 3);
    // No binary_data is written, and with zero points none is required. With 3 variables and 2
    // points, its absence is an error.
    stored.WriteInt64("values_count", 0);
    ASSERT_TRUE(value.DeSerialize(stored));
    // An empty cloud is a valid result and replaces the two points held before, unlike a refused
    // read.
    EXPECT_EQ(0, value.GetModel().GetSamplesCount());
    double values[3] = {0.0, 0.0, 0.0};
    EXPECT_EQ(-1, value.GetMap().Synthesize(values, 0.5, 0.5));
}

} // namespace
} // namespace Orrin::AppEngine::ModelActions
