/*
 * Runs the player on a package written to a temporary home and checks which script it loads, what
 * it logs and what it shows the host. Each test packs first, makes a player from the packed
 * project and applies properties, which is what starts a load. The first load is over when
 * ApplyProperties returns, while a reload runs on the script thread, so the tests wait for that
 * thread before they look at the result. The test player counts loads and opens the inner state
 * for this.
 */
#include "product/player/korvane_player.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/dsp/filter_properties.h"
#include "core/ref_count.h"
#include "tests/product/player/player_test_support.h"
#include "tests/product/filter/filter_properties_test_support.h"

namespace PluginsFilters {
namespace {

using Orrin::Audio::DSP::CFilterProperties;
using Testing::CPlayerPackageTest;
using Testing::CScopedTempDirectory;
using Testing::kDefaultScript;
using Testing::Lines;
namespace DSP = Orrin::Audio::DSP;
using Testing::DefaultProperties;
using Testing::SetReload;
using Testing::SetScriptFile;

// The status line expected, letter for letter, both as the log's last message and as a line of the
// log file.
constexpr const char* kCorrupted = "Error: failed to initialize script - plug-in is corrupted";

// The player with its inner state in reach, counting its loads.
class CTestPlayer : public CKorvanePlayer
{
public:
    using CKorvanePlayer::CKorvanePlayer;
    // The atomic counter has no copy constructor, so the compiler would not supply one for this
    // class. The counter is left to its initializer: a copy starts at 0 loads whatever the
    // original has counted.
    CTestPlayer(const CTestPlayer& other) : CKorvanePlayer(other) {}
    // Waits here because a load on the script thread enters the override below and touches the
    // counter, which is gone once this destructor has finished.
    ~CTestPlayer() override { WaitForScriptThread(); }

    void LoadScriptFile() override
    {
        // Counted before the base class loads, so a load that fails is counted too.
        ++loads;
        CKorvanePlayer::LoadScriptFile();
    }

    // The order is needed: the wait lets a running load write its last message, the flush brings
    // it to the file, and only then is the file read.
    std::string Log()
    {
        WaitForScriptThread();
        m_scriptLog.Flush();
        return CScopedTempDirectory::ReadFile(m_logFilePath.GetString());
    }

    using CKorvanePlayer::m_hostData;
    using CKorvanePlayer::m_loadedScriptPath;
    using CKorvanePlayer::m_logFilePath;
    using CKorvanePlayer::m_metersAllowed;
    using CKorvanePlayer::m_project;
    using CKorvanePlayer::m_scriptImpl;
    using CKorvanePlayer::m_scriptLog;
    using CKorvanePlayer::m_scriptOK;
    using CKorvanePlayer::WaitForScriptThread;

    std::atomic<int> loads{0};
};

class KorvanePlayerTest : public CPlayerPackageTest
{
protected:
    std::unique_ptr<CTestPlayer> MakePlayer() { return std::make_unique<CTestPlayer>(GetPlayerProject()); }
};

TEST_F(KorvanePlayerTest, ARestoredScriptPathLeavesThePackagedScriptLoaded)
{
    Pack();
    const std::string other = m_home.WriteFile("other.cxx", kDefaultScript);
    auto player = MakePlayer();
    EXPECT_STREQ(player->GetDefaultScriptPath(), (scriptsFolder + "/default.cxx").c_str());
    auto properties = DefaultProperties(*player);
    player->ApplyProperties(*properties);
    // No wait comes before these checks, so the first load has to be complete when ApplyProperties
    // returns.
    ASSERT_EQ(player->loads.load(), 1);
    ASSERT_TRUE(player->m_scriptOK);
    EXPECT_STREQ(player->m_loadedScriptPath.GetString(), DefaultScriptPath().c_str());

    // A state or preset naming another script: nothing is due.
    SetScriptFile(*properties, other);
    player->ApplyProperties(*properties);
    // Without the wait a wrongly started load might not have been counted yet, and the check below
    // would pass by luck.
    player->WaitForScriptThread();
    EXPECT_EQ(player->loads.load(), 1);
    EXPECT_STREQ(player->GetScriptPath(*properties), DefaultScriptPath().c_str());

    // A reload asked for then still loads the packaged script.
    SetReload(*properties, 1.0);
    player->ApplyProperties(*properties);
    player->WaitForScriptThread();
    EXPECT_EQ(player->loads.load(), 2);
    EXPECT_TRUE(player->m_scriptOK);
    EXPECT_STREQ(player->m_loadedScriptPath.GetString(), DefaultScriptPath().c_str());
}

TEST_F(KorvanePlayerTest, TheProductInformationIsThePlayersOwn)
{
    Pack();
    auto player = MakePlayer();
    const DSP::IConstFilterProductInfo& product = player->GetProductInfo();
    EXPECT_STREQ(product.GetManufacturer(), "Quenlo Audio");
    EXPECT_STREQ(product.GetName(), "Quenlo's Korvane Player");
    EXPECT_STREQ(product.GetVersion(), "1.0");
    EXPECT_STREQ(product.GetDescription(), "Scripting DSP Filter Player");
    EXPECT_EQ(product.GetKind(), 13);
    EXPECT_EQ(&product, &MakePlayer()->GetProductInfo()) << "one process-wide record";
    // The host sees the project's instead.
    EXPECT_STREQ(GetPluginProductInfo()->GetName(), "Packaged Product");
}

TEST_F(KorvanePlayerTest, ADefaultScriptChangedAfterStartUpFailsTheNextLoad)
{
    Pack();
    auto loaded = MakePlayer();
    auto properties = DefaultProperties(*loaded);
    loaded->ApplyProperties(*properties);
    ASSERT_TRUE(loaded->m_scriptOK);

    // The new text is a valid script, so the failure below comes from the change and not from
    // compiling. The unnamed stream closes at the end of the statement, which puts the text on
    // disk before the next player is made.
    std::ofstream(DefaultScriptPath(), std::ios::binary) << "void processBlock(BlockData& data) { }\n";

    auto fresh = MakePlayer();
    fresh->ApplyProperties(*DefaultProperties(*fresh));
    EXPECT_EQ(fresh->loads.load(), 1);
    EXPECT_FALSE(fresh->m_scriptOK);
    EXPECT_EQ(fresh->m_scriptImpl, nullptr);
    EXPECT_STREQ(fresh->m_scriptLog.GetLastMessage(), kCorrupted);
    EXPECT_EQ(Lines(fresh->Log()), std::vector<std::string>{kCorrupted});

    // A player that ran the script before drops it at its next load.
    SetReload(*properties, 1.0);
    loaded->ApplyProperties(*properties);
    // Log waits for the reload, so it has to come before the two checks of the player's state.
    EXPECT_EQ(Lines(loaded->Log()), std::vector<std::string>{kCorrupted});
    EXPECT_FALSE(loaded->m_scriptOK);
    EXPECT_EQ(loaded->m_scriptImpl, nullptr);
}

// The load reads the package again; a file it cannot read is named in the
// script log before the status line.
TEST_F(KorvanePlayerTest, APackageFileThatCannotBeReadAfterStartUpIsNamedInTheScriptLog)
{
    Pack();
    const std::string projectFile = dataFolder + "/Resources/plugin.dat";
    // The file has to go first, since mkfifo fails on a path that exists. Opening a FIFO to read
    // normally blocks until a writer comes, so the player must notice the kind of file and not
    // just try to read it.
    ASSERT_EQ(std::remove(projectFile.c_str()), 0);
    ASSERT_EQ(::mkfifo(projectFile.c_str(), 0600), 0);

    auto player = MakePlayer();
    player->ApplyProperties(*DefaultProperties(*player));
    EXPECT_FALSE(player->m_scriptOK);
    EXPECT_STREQ(player->m_scriptLog.GetLastMessage(), kCorrupted);
    EXPECT_EQ(Lines(player->Log()),
              (std::vector<std::string>{"Error: cannot read \"" + projectFile + "\": not a regular file", kCorrupted}));
}

TEST_F(KorvanePlayerTest, ACloneRunsTheSameScriptWithItsOwnProjectCopy)
{
    Pack();
    auto player = MakePlayer();
    player->ApplyProperties(*DefaultProperties(*player));
    ASSERT_TRUE(player->m_scriptOK);

    // Clone is checked for its type alone; the inner members cannot be reached through what it
    // returns, so the rest of the test uses a copy made by the test player's constructor.
    std::unique_ptr<DSP::IFilter> cloned(player->Clone());
    EXPECT_NE(dynamic_cast<CKorvanePlayer*>(cloned.get()), nullptr);

    // Clone's copy, with its inner state in reach.
    auto clone = std::make_unique<CTestPlayer>(*player);
    // The copy does not take over the running script; it gets one by its own first load.
    EXPECT_EQ(clone->m_scriptImpl, nullptr);
    EXPECT_STREQ(clone->GetDefaultScriptPath(), player->GetDefaultScriptPath());
    EXPECT_NE(&clone->m_project, &player->m_project);
    EXPECT_STREQ(clone->m_project.metadata.packageInfo.GetName(), "Packaged");
    EXPECT_EQ(&clone->GetProductInfo(), &player->GetProductInfo());

    // The original goes before the copy loads, so a project or path still pointing into it would
    // show here.
    player.reset();
    clone->ApplyProperties(*DefaultProperties(*clone));
    EXPECT_EQ(clone->loads.load(), 1);
    EXPECT_TRUE(clone->m_scriptOK);
    EXPECT_STREQ(clone->m_loadedScriptPath.GetString(), DefaultScriptPath().c_str());
    EXPECT_STREQ(clone->m_hostData.name.GetString(), "default");
}

TEST_F(KorvanePlayerTest, SettingsComeFromTheProject)
{
    // An enciphered default script reads only with the project's key text.
    Pack(kDefaultScript, "source.cxx", true);
    auto player = MakePlayer();
    EXPECT_TRUE(player->m_metersAllowed);
    player->ApplyProperties(*DefaultProperties(*player));
    EXPECT_TRUE(player->m_scriptOK) << player->Log();
    EXPECT_STREQ(player->m_loadedScriptPath.GetString(), (scriptsFolder + "/default.czz").c_str());
    // The per-user folders carry the package's names.
    EXPECT_EQ(std::string(player->m_logFilePath.GetString()).rfind(m_home.Path() + "/Documents/Maker/Packaged/Logs/", 0),
              0u)
        << player->m_logFilePath.GetString();

    // The configurations are the project's; the meters show its main one:
    // one input and three outputs.
    const DSP::IProcessInfo& process = player->GetProcessInfo();
    EXPECT_EQ(process.GetInputs().GetCount(), 1);
    EXPECT_EQ(process.GetOutputs().GetCount(), 3);
    const auto& status = player->GetMeterParamsInfos();
    // The project's one input and three outputs account for 2 * (1 + 3) = 8 of the 302 entries.
    // This is an assertion because the checks below index up to 299.
    ASSERT_EQ(status.GetCount(), 6 + 192 + 96 + 2 * (1 + 3));
    EXPECT_STREQ(status.GetItem(291).GetName(), "Level");
    EXPECT_STREQ(status.GetItem(293).GetName(), "Level");
    EXPECT_STREQ(status.GetItem(299).GetName(), "In Strings Count");
    EXPECT_EQ(player->GetInputParamsInfos().GetCount(), 55);

    // Custom parameters: the script lays the parameters out, without the
    // reserved ones when unused ones are hidden; no meters.
    project.config.useCustomParameters = true;
    project.config.hideUnusedParameters = true;
    project.config.enableMeters = false;
    // The settings changed above reach a player only through a new Pack and a player made after
    // it; the one above keeps its layout.
    Pack("array<double> inputParameters(2);\narray<string> inputParametersNames = {\"A\", \"B\"};\n"
         "void processBlock(BlockData& data) {}\n");
    auto custom = MakePlayer();
    EXPECT_FALSE(custom->m_metersAllowed);
    EXPECT_EQ(custom->m_hostData.reservedParametersCount, 0);
    ASSERT_EQ(custom->GetInputParamsInfos().GetCount(), 2);
    EXPECT_STREQ(custom->GetInputParamsInfos().GetItem(1).GetName(), "B");
}

TEST_F(KorvanePlayerTest, DestructionWaitsForALoadInProgress)
{
    Pack();
    // This is a plain player on purpose: the test player's destructor waits by itself and would
    // hide a missing wait in the product's. Nothing is checked at the end; the test passes when
    // the destruction neither crashes nor hangs.
    auto player = std::make_unique<CKorvanePlayer>(GetPlayerProject());
    auto properties = DefaultProperties(*player);
    player->ApplyProperties(*properties);
    // The second load runs on the script thread while the player goes.
    SetReload(*properties, 1.0);
    player->ApplyProperties(*properties);
    player.reset();
}

} // namespace
} // namespace PluginsFilters
