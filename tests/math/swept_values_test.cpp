/*
 * Checks a curve that remembers its last values in a ring and is read by looking back in time:
 * zero or a positive argument gives the newest value, a negative one interpolates between
 * neighbouring points, and anything before the oldest point gives the default. SetPointsCount
 * creates the ring, and AddValue then takes points with strictly increasing finite times. One test
 * compares a full ring with a simple linear search. The rest cover storage: the slot order,
 * damaged fields that must reset the curve, a stored rate that must not affect results, and
 * partial streams.
 */
#include "math/swept_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "core/serialization/container_serializers.h"
#include "core/serialization/mem_data_object.h"
#include "tests/math/math_test_support.h"

namespace Orrin::Math {
namespace {

using Serialization::CMemDataObject;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(SweptValuesTest, TheRingSizeIsThePowerOfTwoAtLeastTheCountAndAtLeastTwo)
{
    // Counts are rounded up to a power of two, so 100 gives 128 while 64 stays 64. Zero and
    // negative counts still give the smallest ring of two slots.
    const std::pair<int, int> cases[] = {{100, 128}, {64, 64}, {1, 2}, {0, 2}, {-7, 2}, {2, 2}, {3, 4}, {5, 8}, {8, 8}};
    for (const auto& [count, size] : cases)
    {
        CSweptValues swept;
        swept.SetPointsCount(count);
        EXPECT_EQ(swept.GetRingSize(), size) << count;
        EXPECT_EQ(swept.GetPointsCount(), 0);
    }
}

TEST(SweptValuesTest, ValuesAreInterpolatedBetweenPointsWithoutExtrapolation)
{
    CSweptValues swept;
    swept.SetDefaultValue(-5.0);
    swept.SetPointsCount(4);
    EXPECT_EQ(swept.GetValue(0.0), -5.0);

    ASSERT_TRUE(swept.AddValue(0.0, 1.0));
    EXPECT_EQ(swept.GetValue(0.0), 1.0);
    EXPECT_EQ(swept.GetValue(2.0), 1.0);
    // One point has no earlier neighbour to interpolate with, so even a short look-back gives the
    // default.
    EXPECT_EQ(swept.GetValue(-0.1), -5.0);

    ASSERT_TRUE(swept.AddValue(1.0, 3.0));
    // At -0.5 the result is halfway from 1 to 3. Adding -1e-300 to the newest time 1 rounds back
    // to exactly 1, so the search must cope with a negative argument that lands on the newest
    // point. Minus infinity must end at the default.
    const std::pair<double, double> cases[] = {{0.0, 3.0},  {0.7, 3.0},  {-0.5, 2.0}, {-1.0, 1.0}, {-1.5, -5.0},
                                               {-1e-300, 3.0}, {-std::numeric_limits<double>::infinity(), -5.0}};
    for (const auto& [x, value] : cases)
        EXPECT_DOUBLE_EQ(swept.GetValue(x), value) << x;
}

TEST(SweptValuesTest, PointsAreRefusedWithoutARingOrWithoutALaterFiniteTime)
{
    CSweptValues unsized;
    EXPECT_FALSE(unsized.AddValue(0.0, 1.0));
    EXPECT_EQ(unsized.GetValue(0.0), 0.0);

    CSweptValues swept;
    swept.SetPointsCount(8);
    ASSERT_TRUE(swept.AddValue(1.0, 10.0));
    // An equal time would make an interval of zero length to divide by. NaN compares false with
    // everything, and infinity is later than 1 but not finite, so each needs its own refusal.
    for (double t : {1.0, 0.5, kNaN, std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(swept.AddValue(t, 99.0)) << t;
    EXPECT_EQ(swept.GetPointsCount(), 1);
    EXPECT_EQ(swept.GetValue(0.0), 10.0);

    CSweptValues rated;
    rated.SetPointsCount(4);
    for (double t : {0.0, 0.1, 0.2, 0.3})
        ASSERT_TRUE(rated.AddValue(t, t));
    // Four points span three gaps in 0.3 seconds, hence 10 per second; counting the points instead
    // would give about 13.3.
    EXPECT_DOUBLE_EQ(rated.GetPointsPerSecond(), 10.0);
}

// Against a plain model: the last N points, searched one by one.
TEST(SweptValuesTest, AFullRingAnswersLikeASearchOverItsLastPoints)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> gap(0.001, 0.2);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int size = 16;
    CSweptValues swept;
    swept.SetDefaultValue(-1.0);
    swept.SetPointsCount(size);
    std::deque<std::pair<double, double>> points;

    auto reference = [&points](double x) {
        if (points.empty())
            return -1.0;
        if (x >= 0.0)
            return points.back().second;
        const double t = x + points.back().first;
        // The test-and-decrement makes the first index visited size - 2, the start of the newest
        // interval, and ends after index 0 without wrapping the unsigned counter. A single point
        // skips the loop and gives the default.
        for (size_t i = points.size() - 1; i-- > 0;)
            if (points[i].first <= t)
            {
                const auto& [t0, w0] = points[i];
                const auto& [t1, w1] = points[i + 1];
                return w0 + (w1 - w0) * (t - t0) / (t1 - t0);
            }
        return -1.0;
    };

    double t = 0.0;
    // Thirty steps of 0.05 are more than the 16 slots, so the ring at times holds only steady
    // points. The seven steps after them vary between 0.01 and 2.
    for (int round = 0; round < 200; ++round)
    {
        // Steady stretches and sudden changes of rate, so that the guess
        // from the rate is sometimes far off.
        t += round % 37 < 30 ? 0.05 : gap(random) * 10.0;
        const double value = unit(random) * 100.0;
        ASSERT_TRUE(swept.AddValue(t, value));
        points.emplace_back(t, value);
        if (static_cast<int>(points.size()) > size)
            points.pop_front();
        ASSERT_EQ(swept.GetPointsCount(), static_cast<int>(points.size()));
        for (int probe = 0; probe < 20; ++probe)
        {
            // Stretching the range to 1.2 times the stored span sends about one probe in six
            // before the oldest point. In the first round the span is 0, so x is negative zero,
            // which both sides must treat as the newest point.
            const double x = -unit(random) * (points.back().first - points.front().first) * 1.2;
            ASSERT_NEAR(swept.GetValue(x), reference(x), 1e-9) << "round " << round << " x " << x;
        }
    }
    const double beforeOldest = points.front().first - points.back().first - 0.001;
    EXPECT_EQ(swept.GetValue(beforeOldest), -1.0);

    std::unique_ptr<IFunction> clone(swept.Clone());
    // The source is resized while the model keeps its points, so the clone can only agree with it
    // by owning its data.
    swept.SetPointsCount(2);
    EXPECT_NEAR(clone->GetValue(-0.01), reference(-0.01), 1e-9);
}

TEST(SweptValuesTest, StoredValuesAreInSlotOrderAndReadBackAsWritten)
{
    CSweptValues swept;
    swept.SetPointsCount(4);
    swept.SetDuration(2.5);
    swept.SetDefaultValue(-3.0);
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(swept.AddValue(i * 0.5, i * 10.0));

    const auto stored = Testing::StoreContent(swept);
    ASSERT_TRUE(stored);
    std::vector<double> values;
    Serialization::TDynamicVectorDeSerializer<std::vector<double>> reader(values, "value");
    ASSERT_TRUE(stored->ReadObject("values", reader));
    // The fifth value wrapped round to slot 0 and replaced 10, so the list is stored as it lies in
    // the ring and not from oldest to newest.
    EXPECT_EQ(values, (std::vector<double>{50.0, 20.0, 30.0, 40.0}));
    int32_t version = 0;
    EXPECT_TRUE(stored->ReadInt32("version", version));
    EXPECT_EQ(version, 1);

    const auto back = Testing::RoundTrip<IFunction>(&swept);
    ASSERT_TRUE(back);
    const auto* read = dynamic_cast<const CSweptValues*>(back.get());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetRingSize(), 4);
    EXPECT_EQ(read->GetPointsCount(), 4);
    EXPECT_EQ(read->GetDuration(), 2.5);
    EXPECT_EQ(read->GetPointsPerSecond(), swept.GetPointsPerSecond());
    // The newest time is 2.5 and the oldest left is 1, so -1.5 is the last argument inside the
    // history and -1.6 gives the default.
    for (double x : {0.0, -0.25, -1.0, -1.5, -1.6})
        EXPECT_EQ(read->GetValue(x), swept.GetValue(x)) << x;
}

// Damaged data never leaves a ring that evaluation or the next point could
// read or write past.
TEST(SweptValuesTest, DamagedStreamsResetTheCurveAndLaterPointsAreRefused)
{
    CSweptValues good;
    good.SetPointsCount(8);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(good.AddValue(i, i * 2.0));

    struct SCase
    {
        const char* what;
        void (*damage)(CMemDataObject&);
    };
    const SCase cases[] = {
        {"mask 7 with 6 entries",
         [](CMemDataObject& s) {
             // Both lists shrink together and agree with each other; only the mask, which calls
             // for eight slots, contradicts them.
             const std::vector<double> six(6, 1.0);
             s.WriteObject("values", Serialization::TVectorSerializer<std::vector<double>>(six, "value"));
             s.WriteObject("times", Serialization::TVectorSerializer<std::vector<double>>(six, "time"));
         }},
        {"mask not a power of two minus one", [](CMemDataObject& s) { s.WriteInt32("mask", 6); }},
        {"no mask", [](CMemDataObject& s) { s.RemoveValue("mask"); }},
        {"current index past the ring", [](CMemDataObject& s) { s.WriteInt32("currentIndex", 8); }},
        {"negative current index with points", [](CMemDataObject& s) { s.WriteInt32("currentIndex", -1); }},
        {"more points than slots", [](CMemDataObject& s) { s.WriteInt32("pointsCount", 9); }},
        {"negative points count", [](CMemDataObject& s) { s.WriteInt32("pointsCount", -2); }},
        {"times not increasing", [](CMemDataObject& s) { s.WriteInt32("pointsCount", 8); }},
        {"huge counts",
         [](CMemDataObject& s) {
             // This mask does have the form of a power of two minus one, but adding 1 to it
             // overflows a 32-bit int. The size has to be checked before it is computed or
             // allocated.
             s.WriteInt32("mask", 0x7fffffff);
             s.WriteObject("values", Testing::MakeWriter([](Serialization::IWriteDataStream& list) {
                               return list.WriteInt32("valueCount", 0x7fffffff);
                           }));
         }},
    };
    for (const SCase& c : cases)
    {
        CMemDataObject stream;
        ASSERT_TRUE(good.Serialize(stream));
        c.damage(stream);
        CSweptValues read;
        // The reader already holds a ring and a point, so the checks below also show that a failed
        // read does not leave the old contents in place.
        read.SetPointsCount(4);
        ASSERT_TRUE(read.AddValue(0.0, 7.0));
        EXPECT_FALSE(read.DeSerialize(stream)) << c.what;
        EXPECT_EQ(read.GetRingSize(), 0) << c.what;
        EXPECT_EQ(read.GetPointsCount(), 0) << c.what;
        EXPECT_EQ(read.GetValue(0.0), 0.0) << c.what;
        EXPECT_EQ(read.GetValue(-1.0), 0.0) << c.what;
        EXPECT_FALSE(read.AddValue(100.0, 1.0)) << c.what;
        read.SetPointsCount(2);
        EXPECT_TRUE(read.AddValue(100.0, 1.0)) << c.what;
    }
}

// The rate only steers the search: whatever a stream says of it, the values
// are those of the stored points.
TEST(SweptValuesTest, ARateThatIsNotFiniteOrPositiveNeitherChangesValuesNorHangs)
{
    CSweptValues good;
    good.SetPointsCount(8);
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(good.AddValue(i * 0.1, i * 1.0));

    // These rates are accepted on reading. Converting a NaN or out-of-range position to an integer
    // is undefined in C++, so a guess made from the rate has to be bounded first.
    for (double rate : {kNaN, std::numeric_limits<double>::infinity(), -1e300, 1e300, -3.0, 0.0})
    {
        CMemDataObject stream;
        ASSERT_TRUE(good.Serialize(stream));
        stream.WriteDouble("pointsPerSecond", rate);
        CSweptValues read;
        EXPECT_TRUE(read.DeSerialize(stream)) << rate;
        for (double x : {0.0, -0.05, -0.35, -0.7, -0.71})
            EXPECT_DOUBLE_EQ(read.GetValue(x), good.GetValue(x)) << rate << " at " << x;
    }
}

TEST(SweptValuesTest, APartialStreamKeepsWhatItDoesNotCarry)
{
    CSweptValues swept;
    swept.SetPointsCount(2);
    ASSERT_TRUE(swept.AddValue(0.0, 1.0));
    ASSERT_TRUE(swept.AddValue(1.0, 3.0));
    swept.SetDefaultValue(4.0);

    Serialization::CXmlDataObject document("Root");
    document.WriteDouble("defaultValue", 9.0);
    const auto partial = Testing::PartialView(document);
    EXPECT_TRUE(swept.DeSerialize(*partial));
    // The stored points survive, giving the midpoint of 1 and 3, while the look-back past the
    // oldest point shows the new default 9 instead of 4.
    EXPECT_EQ(swept.GetValue(-0.5), 2.0);
    EXPECT_EQ(swept.GetValue(-2.0), 9.0);
}

} // namespace
} // namespace Orrin::Math
