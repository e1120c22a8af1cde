/*
 * Checks what a CASCommand runs, which listener it hands over and when it deletes the script it
 * holds. CRecordingScript takes the place of a real script and notes its runs, its listener and
 * its own destruction in a ScriptRecord owned by the test. The record outlives the script, so a
 * test can still read it after the command has deleted the script.
 */
#include "script/as_command.h"

#include <gtest/gtest.h>

namespace Orrin::AngelScriptEngine {
namespace {

struct ScriptRecord
{
    int executions = 0;
    Core::IMessageLog* listener = nullptr;
    bool deleted = false;
};

class CRecordingScript : public IASScript
{
public:
    explicit CRecordingScript(ScriptRecord& record) : m_record(record) {}
    ~CRecordingScript() override { m_record.deleted = true; }
    bool Execute(Core::IMessageLog* listener) override
    {
        ++m_record.executions;
        m_record.listener = listener;
        return false; // the command ignores the result
    }
    bool Evaluate(void*, int, Core::IMessageLog*) override { return false; }

private:
    // The destructor writes through this reference, so the record must be declared before whatever
    // may delete the script.
    ScriptRecord& m_record;
};

class CNullLog : public Core::IMessageLog
{
public:
    void LogMessage(int, const char*, unsigned) override {}
};

TEST(ASCommand, WithoutAScriptDoesNothing)
{
    CASCommand command;
    EXPECT_FALSE(command.HasScript());
    command.Execute();
}

TEST(ASCommand, RunsItsScriptWithItsListener)
{
    ScriptRecord record;
    CNullLog log;
    {
        CASCommand command(new CRecordingScript(record), true, &log);
        EXPECT_TRUE(command.HasScript());
        command.Execute();
        command.Execute();
        EXPECT_EQ(record.executions, 2);
        EXPECT_EQ(record.listener, &log);
        EXPECT_FALSE(record.deleted);
    }
    // Leaving the block destroyed the command, and with it the script it was given as owned.
    EXPECT_TRUE(record.deleted);
}

TEST(ASCommand, SetScriptDeletesOnlyAnOwnedScriptThatIsReplaced)
{
    ScriptRecord first;
    ScriptRecord second;
    ScriptRecord borrowed;
    CRecordingScript* script = new CRecordingScript(first);
    // On the stack and declared before the command, so it is still alive when the command is
    // destroyed.
    CRecordingScript borrowedScript(borrowed);

    CASCommand command;
    command.SetScript(script, true);
    command.SetScript(script, true); // the pointer already held stays alive
    EXPECT_FALSE(first.deleted);
    command.Execute();
    EXPECT_EQ(first.executions, 1);

    command.SetScript(&borrowedScript, false);
    EXPECT_TRUE(first.deleted);
    command.Execute();
    EXPECT_EQ(borrowed.executions, 1);

    command.SetScript(new CRecordingScript(second), true);
    EXPECT_FALSE(borrowed.deleted); // not owned
    command.SetScript(nullptr, false);
    EXPECT_TRUE(second.deleted);
    EXPECT_FALSE(command.HasScript());
}

} // namespace
} // namespace Orrin::AngelScriptEngine
