// The test plug-in kit itself: its bundles load as a host loads plug-ins,
// copies built from the same sources keep their own state, and a bundle
// reference keeps a module and its log resident.
#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/system/dynamic_library.h"
#include "tests/hosting/vst/vst2_test_host.h"

using namespace VST2TestPlugin;
using namespace VST2TestPlugin::Testing;
using Orrin::System::GetBundleFunction;
using Orrin::System::LoadBundle;
using Orrin::System::ReleaseBundle;

namespace {

// The bundle's executable carries the bundle's own name, so "Gain" gives a path that ends in
// "/Contents/MacOS/Gain".
std::string ExecutablePath(const char* name)
{
    return BundlePath(name) + "/Contents/MacOS/" + name;
}

bool IsResident(const char* name)
{
    // RTLD_NOLOAD only looks the module up: a handle comes back when it is already loaded and null
    // when it is not, so asking loads nothing. A handle found this way still counts as a
    // reference, hence the dlclose; without it this check would itself keep the module resident.
    void* handle = ::dlopen(ExecutablePath(name).c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return false;
    ::dlclose(handle);
    return true;
}

// The names a module's dynamic symbol table defines for others to find.
std::set<std::string> ExportedNames(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Stays empty for a file that is missing or shorter than an ELF header, which the caller's
    // comparison with two expected names then reports.
    std::set<std::string> names;
    if (image.size() < sizeof(Elf64_Ehdr))
        return names;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i)
    {
        if (sections[i].sh_type != SHT_DYNSYM)
            continue;
        // For a symbol table section, sh_link is the index of the section that holds its strings;
        // each st_name is an offset into those.
        const char* strings = image.data() + sections[sections[i].sh_link].sh_offset;
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(image.data() + sections[i].sh_offset);
        for (size_t j = 0; j < sections[i].sh_size / sizeof(Elf64_Sym); ++j)
        {
            const Elf64_Sym& symbol = symbols[j];
            const int binding = ELF64_ST_BIND(symbol.st_info);
            // An undefined symbol is an import, and a local or hidden one cannot be found from
            // outside, so neither counts as an export. Weak definitions do count, since the
            // dynamic linker binds to them too.
            if (symbol.st_shndx != SHN_UNDEF && (binding == STB_GLOBAL || binding == STB_WEAK) &&
                ELF64_ST_VISIBILITY(symbol.st_other) == STV_DEFAULT)
                names.insert(strings + symbol.st_name);
        }
    }
    return names;
}

} // namespace

TEST(VST2TestPluginTest, ModulesExportOnlyTheEntryAndTheControlFunction)
{
    for (const char* name : {"Gain", "Twin"})
    {
        std::set<std::string> exported = ExportedNames(ExecutablePath(name));
        // The linker's own section markers, where it defines them.
        for (const char* marker : {"_init", "_fini", "_edata", "_end", "__bss_start"})
            exported.erase(marker);
        // Whole sets are compared, so a helper that leaks out fails the test just as a lost entry
        // does.
        EXPECT_EQ(exported, (std::set<std::string>{"VSTPluginMain", "VST2TestPluginControl"})) << name;
    }
}

TEST(VST2TestPluginTest, GainLoadsThroughTheBundleLoaderAndAnswersFromItsBlock)
{
    CFBundleRef bundle = LoadBundle(BundlePath("Gain").c_str());
    ASSERT_NE(bundle, nullptr);
    auto entry = reinterpret_cast<VSTPluginMainProc>(GetBundleFunction(bundle, "VSTPluginMain"));
    auto controlProc = reinterpret_cast<ControlProc>(GetBundleFunction(bundle, "VST2TestPluginControl"));
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(controlProc, nullptr);

    // The block lives inside the module, so this reference holds only while the bundle is loaded;
    // every check on it comes before the releases at the end.
    CControl& control = *controlProc();
    control.reset();
    control.numParams = 3;
    control.numPrograms = 2;
    control.flags = effFlagsHasEditor | effFlagsCanReplacing;
    control.uniqueID = 0x47616931;
    control.initialValues[1] = 0.75f;
    control.paramNames[1].Set("Drive");

    AEffect* effect = entry(&TestHostCallback);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->magic, kEffectMagic);
    EXPECT_EQ(effect->numParams, 3);
    EXPECT_EQ(effect->numPrograms, 2);
    EXPECT_EQ(effect->flags, effFlagsHasEditor | effFlagsCanReplacing);
    EXPECT_EQ(effect->uniqueID, 0x47616931);
    // Parameter 1 was never set on this instance, so the value can only come from
    // initialValues[1].
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 1), 0.75f);

    char name[256] = {};
    EXPECT_EQ(effect->dispatcher(effect, effGetEffectName, 0, 0, name, 0.0f), 1);
    EXPECT_STREQ(name, "Gain");
    effect->dispatcher(effect, effGetParamName, 1, 0, name, 0.0f);
    EXPECT_STREQ(name, "Drive");
    effect->setParameter(effect, 1, 0.5f);
    EXPECT_EQ(control.instancesAlive, 1);
    // effClose ends the instance; effect must not be used after this call, and the count falling
    // to 0 shows that it is gone.
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(control.instancesAlive, 0);

    // Calls in order, each with the instance's number.
    const auto dispatched = CallsOf(control, CallKind::Dispatcher);
    // setParameter and getParameter are logged under kinds of their own, which leaves three
    // dispatcher calls here: the effect name, the parameter name and the close.
    ASSERT_EQ(dispatched.size(), 3u);
    EXPECT_EQ(dispatched[0].opcode, effGetEffectName);
    EXPECT_EQ(dispatched[0].answer, 1);
    EXPECT_EQ(dispatched[1].opcode, effGetParamName);
    EXPECT_EQ(dispatched[1].index, 1);
    EXPECT_EQ(dispatched[2].opcode, effClose);
    EXPECT_EQ(dispatched[2].instance, 1);
    const auto set = CallsOf(control, CallKind::SetParameter);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].index, 1);
    EXPECT_FLOAT_EQ(set[0].parameter, 0.5f);

    ReleaseBundle(bundle);
    ReleaseBundle(bundle);
}

TEST(VST2TestPluginTest, TwoBundlesOfTheSameSourcesKeepSeparateState)
{
    CTestBundle gain("Gain");
    CTestBundle twin("Twin");
    ASSERT_TRUE(gain.IsValid());
    ASSERT_TRUE(twin.IsValid());
    // Different addresses show that the loader mapped two modules. With one shared block, the
    // settings for twin below would overwrite those for gain.
    ASSERT_NE(&gain.Control(), &twin.Control());

    gain.Control().numParams = 2;
    twin.Control().numParams = 5;
    twin.Control().effectName.Set("Other");
    CTestInstance a(gain);
    CTestInstance b(twin);
    ASSERT_NE(a.Get(), nullptr);
    ASSERT_NE(b.Get(), nullptr);
    EXPECT_EQ(a.Get()->numParams, 2);
    EXPECT_EQ(b.Get()->numParams, 5);

    char name[256] = {};
    a.Get()->dispatcher(a.Get(), effGetEffectName, 0, 0, name, 0.0f);
    EXPECT_STREQ(name, "Gain");
    b.Get()->dispatcher(b.Get(), effGetEffectName, 0, 0, name, 0.0f);
    EXPECT_STREQ(name, "Other");
    // One name query went to each instance. If the two copies shared a log, both counts would read
    // 2.
    EXPECT_EQ(gain.Control().logCount, 1);
    EXPECT_EQ(twin.Control().logCount, 1);
    EXPECT_EQ(gain.Control().instancesAlive, 1);
    EXPECT_EQ(twin.Control().instancesAlive, 1);
}

TEST(VST2TestPluginTest, TheTestsOwnReferenceKeepsTheModuleAndItsLogResident)
{
    {
        CTestBundle own("Gain");
        ASSERT_TRUE(own.IsValid());
        CControl& control = own.Control();
        {
            // A holder that loads the same bundle, makes an instance, closes
            // it and lets its reference go, as an adapter does.
            CTestBundle holder("Gain");
            ASSERT_TRUE(holder.IsValid());
            // Loading a bundle that is already loaded gives the same reference back, so both
            // holders speak of one module and one control block.
            ASSERT_EQ(holder.Get(), own.Get());
            // Cleared before the instance exists, so the entries counted below belong to this
            // instance alone.
            control.clearLog();
            // Declared after holder and so destroyed before it: the instance is closed while the
            // holder still has its reference to the module.
            CTestInstance instance(holder);
            ASSERT_NE(instance.Get(), nullptr);
            control.callHost(instance.Get(), audioMasterVersion, 0, 0, nullptr, 0.0f);
        }
        EXPECT_TRUE(IsResident("Gain"));
        // The two entries are the version query made by hand and the effClose sent when instance
        // left its scope. They are read after holder is gone, which works only because own still
        // keeps the module loaded.
        ASSERT_EQ(control.logCount, 2);
        EXPECT_EQ(control.log[0].kind, CallKind::HostCall);
        EXPECT_EQ(control.log[0].answer, 2400);
        EXPECT_EQ(control.log[1].opcode, effClose);
    }
    // The last reference unloads it.
    EXPECT_FALSE(IsResident("Gain"));
}

TEST(VST2TestPluginTest, TriggersCallTheHostBeforeTheAnswerAndARefusingEntryMakesNothing)
{
    CTestBundle bundle;
    ASSERT_TRUE(bundle.IsValid());
    CControl& control = bundle.Control();
    // The fifth argument makes the trigger fire once, so of the two idle calls below only the
    // first reaches the host.
    control.AddTrigger(effEditIdle, audioMasterCanDo, 0, 0, true, "sizeWindow");
    CTestInstance instance(bundle);
    ASSERT_NE(instance.Get(), nullptr);
    AEffect* effect = instance.Get();
    effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
    // Two idle calls and one host call. The first idle is logged on arrival, before its trigger
    // runs, so the host call stands between the two.
    ASSERT_EQ(control.logCount, 3);
    EXPECT_EQ(control.log[0].opcode, effEditIdle);
    EXPECT_EQ(control.log[1].kind, CallKind::HostCall);
    EXPECT_STREQ(control.log[1].text, "sizeWindow");
    EXPECT_EQ(control.log[1].answer, 1);
    EXPECT_EQ(control.log[2].opcode, effEditIdle);
    EXPECT_EQ(instance.Host().calls, std::vector<int32_t>{audioMasterCanDo});

    // The setting is read at each entry call, so it stops new instances and leaves the one made
    // above alone; the count of 1 below is that one.
    control.refuseEntry = true;
    EXPECT_EQ(bundle.Entry()(&TestHostCallback), nullptr);
    EXPECT_EQ(control.instancesAlive, 1);
}
