// Test support: compares a generated text with the file checked in under the
// source tree, so a reference written from the code fails its test when it
// is stale. With ORRIN_REWRITE_REFERENCES set (to anything but "" or "0") the
// file is written instead, and the comparison passes.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace Orrin::Testing {

inline ::testing::AssertionResult MatchesCheckedInText(const std::string& path, const std::string& text)
{
    const char* rewrite = std::getenv("ORRIN_REWRITE_REFERENCES");
    if (rewrite && *rewrite && std::string(rewrite) != "0")
    {
        std::ofstream file(path, std::ios::binary);
        file << text;
        return file.flush() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "cannot write " << path;
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream checkedIn;
    checkedIn << file.rdbuf();
    if (checkedIn.str() == text)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path << " differs from what the code gives: run the test with "
                                         << "ORRIN_REWRITE_REFERENCES=1 to write it";
}

} // namespace Orrin::Testing
