/*
 * Checks the clipboard that lives in memory: the order of its formats, what overwriting and
 * clearing do, and which arguments it refuses. Formats and Data read it through the interface and
 * own the iterator and buffers it hands out.
 */
#include "core/system/mem_clipboard.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Orrin::System {
namespace {

std::vector<std::string> Formats(const IClipboard& clipboard)
{
    std::vector<std::string> names;
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> formats(clipboard.CreateFormatsIterator());
    for (formats->First(); !formats->IsEnd(); formats->Next())
        names.emplace_back(formats->GetValue());
    return names;
}

std::string Data(const IClipboard& clipboard, const char* format)
{
    const std::unique_ptr<Core::IConstBuffer> buffer(clipboard.GetData(format));
    if (!buffer)
        return "<none>";
    // An entry of size 0 may have null data, from which no string can be built; otherwise the size
    // sets the length, as the bytes need no terminator.
    return buffer->GetData() ? std::string(static_cast<const char*>(buffer->GetData()), buffer->GetSize()) : "";
}

TEST(MemClipboardTest, KeepsFormatsInTheOrderTheyWereFirstStored)
{
    CMemClipboard clipboard;
    EXPECT_TRUE(clipboard.SetData("one", 3, "b"));
    EXPECT_TRUE(clipboard.SetData("two", 3, "a"));
    // Held across the overwriting of b below.
    const std::unique_ptr<Core::IConstBuffer> before(clipboard.GetData("b"));
    EXPECT_TRUE(clipboard.SetData("three", 5, "b"));
    // Overwriting b keeps its place, so it still comes before a.
    EXPECT_EQ(Formats(clipboard), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(Data(clipboard, "b"), "three");
    // A buffer handed out earlier keeps its bytes.
    EXPECT_EQ(std::string(static_cast<const char*>(before->GetData()), before->GetSize()), "one");
    EXPECT_TRUE(clipboard.HasFormat("a"));
    EXPECT_EQ(Data(clipboard, "c"), "<none>");

    const int32_t changes = clipboard.GetChangeCount();
    EXPECT_TRUE(clipboard.Clear());
    EXPECT_GT(clipboard.GetChangeCount(), changes);
    EXPECT_TRUE(Formats(clipboard).empty());
    EXPECT_FALSE(clipboard.HasFormat("a"));
}

TEST(MemClipboardTest, RefusesBadArgumentsAndCanHideItsFormats)
{
    CMemClipboard clipboard;
    EXPECT_FALSE(clipboard.SetData("x", 1, nullptr));
    EXPECT_FALSE(clipboard.SetData("x", -1, "a"));
    EXPECT_FALSE(clipboard.SetData(nullptr, 1, "a"));
    // Null data is refused only when the size says there are bytes to read; with size 0 it makes
    // an empty entry.
    EXPECT_TRUE(clipboard.SetData(nullptr, 0, "empty"));
    EXPECT_EQ(Data(clipboard, "empty"), "");
    clipboard.SetFormatsIteratorAvailable(false);
    // Callers must therefore be ready for a null iterator.
    EXPECT_EQ(clipboard.CreateFormatsIterator(), nullptr);
}

} // namespace
} // namespace Orrin::System
