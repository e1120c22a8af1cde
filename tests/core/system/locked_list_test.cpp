/*
 * Checks how a CLockedList treats the objects still in it when it ends, and how it removes them.
 * The adapters add and remove themselves, so deleting a listed one calls back into the list, and
 * each writes its steps to a log that shows their order.
 */
#include "core/system/locked_list.h"

#include <string>

#include <gtest/gtest.h>

namespace Orrin::System {
namespace {

// Adds itself to the list when made and removes itself when destroyed, as the
// native widget adapters do.
class CAdapter : public GUI::IObjectAdapter
{
public:
    CAdapter(CLockedList& list, std::string name, std::string& log) : m_list(list), m_name(std::move(name)), m_log(log)
    {
        m_list.Add(this);
    }
    ~CAdapter() override
    {
        m_list.Remove(this);
        m_log += "~" + m_name + " ";
    }
    void Detach() override { m_log += "detach " + m_name + " "; }

private:
    CLockedList& m_list;
    std::string m_name;
    std::string& m_log;
};

TEST(LockedListTest, ObjectsStillListedAtDestructionAreDetachedAndDeleted)
{
    std::string log;
    {
        CLockedList list;
        // Not deleted by the test: the list does that when its scope ends.
        new CAdapter(list, "a", log);
        // Its destructor takes it off the list again, which leaves a and b to be counted.
        delete new CAdapter(list, "gone", log);
        new CAdapter(list, "b", log);
        EXPECT_EQ(list.GetCount(), 2);
        log.clear();
    }
    EXPECT_EQ(log, "detach a ~a detach b ~b ");
}

TEST(LockedListTest, RemoveTakesEveryOccurrence)
{
    std::string log;
    CLockedList list;
    // Declared after the list and so destroyed before it, which lets the destructor's Remove still
    // reach a living list.
    CAdapter adapter(list, "a", log);
    // The constructor has already added the adapter, so this makes a second entry for the same
    // object.
    list.Add(&adapter);
    EXPECT_EQ(list.GetCount(), 2);
    list.Remove(&adapter);
    EXPECT_EQ(list.GetCount(), 0);
}

} // namespace
} // namespace Orrin::System
