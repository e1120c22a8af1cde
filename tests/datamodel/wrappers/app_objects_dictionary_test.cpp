/*
 * Pins down who deletes an object handed to the identifier dictionary and what is logged when an
 * identifier is already taken. Tracked objects bump a shared counter in their destructor, so
 * ownership can be read from one number, while a recording log collects the messages. The last
 * argument of AddObject decides the outcome: true passes a heap object over, false leaves it with
 * the test.
 */
#include "datamodel/wrappers/app_objects_dictionary.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/datamodel/wrappers/lookup_test_support.h"

namespace Orrin::AppEngine {
namespace {

using Testing::CRecordingLog;

// The counter is borrowed and must outlive the objects pointing to it. Tests declare it before the
// dictionary, so it still exists when the dictionary's destructor deletes what it owns.
class CTrackedObject : public Runtime::IDynamicObject
{
public:
    explicit CTrackedObject(int* deletions) : m_deletions(deletions) {}
    ~CTrackedObject() override { ++*m_deletions; }
    const void* GetConstMember(const char*) const override { return nullptr; }
    void* GetMember(const char*) override { return nullptr; }

private:
    int* m_deletions;
};

TEST(CAppObjectsDictionary, ATakenIdentifierIsLoggedOnceAndTheFirstObjectKept)
{
    int deletions = 0;
    CRecordingLog log;
    CAppObjectsDictionary objects(&log);
    auto* first = new CTrackedObject(&deletions);
    ASSERT_TRUE(objects.AddObject("gain", first, true));
    EXPECT_TRUE(log.messages.empty());

    EXPECT_FALSE(objects.AddObject("gain", new CTrackedObject(&deletions), true));
    EXPECT_EQ(log.messages,
              std::vector<std::string>{"'gain' : this object identifier already exists, use another identifier."});
    EXPECT_EQ(log.types, std::vector<int>{0});
    // The model relies on the dictionary to dispose of an owned refused object.
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(objects.FindObject("gain"), first);
    EXPECT_EQ(objects.Find("gain"), first);
    EXPECT_EQ(objects.GetMessageLog(), &log);

    // Neither a null identifier nor a null object is the skin author's doing.
    EXPECT_FALSE(objects.AddObject(nullptr, new CTrackedObject(&deletions), true));
    EXPECT_FALSE(objects.AddObject("free", nullptr, false));
    EXPECT_EQ(log.messages.size(), 1u);
    // The second deletion is the object refused for its null identifier; the first object is still
    // registered and not yet counted.
    EXPECT_EQ(deletions, 2);
}

TEST(CAppObjectsDictionary, WithoutALogADuplicateIsRefusedSilently)
{
    int deletions = 0;
    CRecordingLog log;
    CAppObjectsDictionary objects;
    // These live on the stack, so they are registered with false; a delete by the dictionary would
    // be undefined behaviour.
    CTrackedObject first(&deletions), second(&deletions);
    ASSERT_TRUE(objects.AddObject("gain", &first, false));
    EXPECT_FALSE(objects.AddObject("gain", &second, false));
    EXPECT_EQ(objects.FindObject("gain"), &first);

    // SetLog returns the log it replaces: null here, and the recording log in the later call.
    EXPECT_EQ(objects.SetLog(&log), nullptr);
    EXPECT_FALSE(objects.AddObject("gain", &second, false));
    EXPECT_EQ(log.messages.size(), 1u) << "the log set later receives the message";
    EXPECT_EQ(objects.SetLog(nullptr), &log);
    EXPECT_EQ(deletions, 0);
}

TEST(CAppObjectsDictionary, DetachHandsAnOwnedObjectBackAndTheDictionaryNoLongerDeletesIt)
{
    int deletions = 0;
    auto* object = new CTrackedObject(&deletions);
    {
        CAppObjectsDictionary objects;
        objects.AddObject("gain", object, true);
        objects.AddObject("other", new CTrackedObject(&deletions), true);
        int owned = 0;
        // The flag set through the second argument tells the caller whether the duty to delete
        // came back with the pointer.
        EXPECT_EQ(objects.Detach("gain", owned), object);
        EXPECT_EQ(owned, 1);
        EXPECT_EQ(objects.FindObject("gain"), nullptr);
    }
    EXPECT_EQ(deletions, 1) << "only the object still registered went with the dictionary";
    delete object;
}

} // namespace
} // namespace Orrin::AppEngine
