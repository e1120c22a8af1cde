/*
 * Runs an AngelScript filter for an audio host: it builds the script, ties host data to script
 * globals and carries parameters, strings, samples and MIDI events across for each call. Init
 * comes first and picks one mode, by sample or by block; ProcessSample and ProcessBlock return
 * true at once when theirs was not set up. The script reads ScriptHostData by address, so that
 * data must outlive the engine. Optional script functions become prepared call scripts, and a
 * missing one counts as success. Scripts may resize or replace the shared arrays, so lengths and
 * handles are checked again around each run.
 */
#include "product/filter/as_impl.h"

#include <angelscript.h>
#include <angelscript/scriptarray.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "product/filter/script_block_io.h"
#include "product/filter/script_declarations.h"
#include "product/filter/script_descriptions.h"
#include "product/player/deciphered_file.h"

using namespace AngelScript;
using Orrin::AngelScriptEngine::IASScript;
using Orrin::Audio::DSP::FilterProcessData;

namespace PluginsFilters {

namespace {

using CASImpl = CKorvaneFilterScriptTypes::CASImpl;

// Room set aside while the filter is initialised, not during a block: events for each MIDI queue,
// then characters for each script string.
constexpr uint32_t kReservedMIDIEvents = 2048;
constexpr size_t kReservedStringLength = 512;

const char* const kInputParametersDecl = "array<double> inputParameters";
const char* const kInputStringsDecl = "array<string> inputStrings";
const char* const kOutputParametersDecl = "array<double> outputParameters";
const char* const kOutputStringsDecl = "array<string> outputStrings";
const char* const kOutputStringsMaxLengthsDecl = "array<int> outputStringsMaxLengths";

// The address of a module global declared exactly so, or null.
void* FindGlobal(asIScriptModule* module, const char* declaration)
{
    // ReadDescriptions passes null when the module cannot be used; each lookup then gives null,
    // and Length turns that into 0.
    if (!module)
        return nullptr;
    const int index = module->GetGlobalVarIndexByDecl(declaration);
    return index < 0 ? nullptr : module->GetAddressOfGlobalVar(static_cast<asUINT>(index));
}

CScriptArray* FindArray(asIScriptModule* module, const char* declaration)
{
    // The cast holds because the lookup matches the whole declaration: a global of the same name
    // but another type is not found.
    return static_cast<CScriptArray*>(FindGlobal(module, declaration));
}

const char* FindText(asIScriptModule* module, const char* declaration)
{
    const auto* text = static_cast<const std::string*>(FindGlobal(module, declaration));
    return text ? text->c_str() : nullptr;
}

int Length(const CScriptArray* array)
{
    // Null counts as empty, so one test of an index against Length covers a missing array too.
    return array ? static_cast<int>(array->GetSize()) : 0;
}

double* Doubles(CScriptArray* array)
{
    // The array must exist and hold doubles. The pointer is stale once the array is resized, so it
    // is fetched again after a script has run.
    return static_cast<double*>(array->GetBuffer());
}

// The channels of the block's array of arrays, whose buffer holds a pointer
// to each: one call for every channel rather than an indexed call for each.
CScriptArray* const* ChannelArrays(CScriptArray* samples)
{
    return static_cast<CScriptArray* const*>(samples->GetBuffer());
}

// Most blocks carry no events: no call then.
void ClearQueue(DSPScript::MidiQueue& queue)
{
    if (queue.GetLength() != 0)
        queue.SetLength(0);
}

// The extension must be exactly ".czz": another case is script text.
bool IsEncipheredSource(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    // "pan.v2.czz" leaves ".czz" and matches; "pan.czz.txt" leaves ".txt" and does not.
    return dot && !std::strchr(dot, '/') && std::strcmp(dot, ".czz") == 0;
}

// Host floats into the script's doubles and back, for every channel of every
// block. Where the processor has AVX2 the same loops are built with it,
// converting four samples per instruction to the same bits.
[[gnu::always_inline]] inline void WidenSamples(const float* source, double* target, int count)
{
    for (int i = 0; i < count; ++i)
        target[i] = static_cast<double>(source[i]);
}

[[gnu::always_inline]] inline void NarrowSamples(const double* source, float* target, int count)
{
    for (int i = 0; i < count; ++i)
        target[i] = ScriptSampleToFloat(source[i], false);
}

// Forced inlining puts the shared loop into this function, where it is compiled for AVX2; an
// ordinary call would run the loop built for the base target.
[[gnu::target("avx2")]] void WidenSamplesAvx2(const float* source, double* target, int count)
{
    WidenSamples(source, target, count);
}

[[gnu::target("avx2")]] void NarrowSamplesAvx2(const double* source, float* target, int count)
{
    NarrowSamples(source, target, count);
}

void WidenSamplesPlain(const float* source, double* target, int count)
{
    WidenSamples(source, target, count);
}

void NarrowSamplesPlain(const double* source, float* target, int count)
{
    NarrowSamples(source, target, count);
}

// Asked once when the module loads, so the audio thread never meets a
// function-local static's guard.
const bool kHasAvx2 = [] {
    // A static initialiser may run before the runtime has filled in the processor data that the
    // next call reads.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

// Kept out of line so that RestoreHandle stays a single comparison where it is inlined. Releasing
// first is fine because the field differs from `own`, and the caller's own reference keeps `own`
// alive. The added reference belongs to the field and is dropped when the field is released.
[[gnu::noinline]] void ReplaceHandle(CScriptArray*& field, CScriptArray* own)
{
    if (field)
        field->Release();
    own->AddRef();
    field = own;
}

// Puts the host's own array back into a handle field a script may have
// changed, releasing what the script stored there. Inline for the usual
// case, twice a block: the field is unchanged.
inline void RestoreHandle(CScriptArray*& field, CScriptArray* own)
{
    if (field != own)
        ReplaceHandle(field, own);
}

} // namespace

// The script's description arrays, found by their exact declarations.
class CASImpl::CDescriptions : public IScriptDescriptions
{
public:
    explicit CDescriptions(asIScriptModule* module)
    {
        struct Entry
        {
            EArray array;
            const char* name;
        };
        // Only names stand here; the full declaration comes from FindScriptGlobal, so element
        // types are written down in one place.
        static const Entry kEntries[] = {
            {kInputParameters, "inputParameters"},
            {kInputStrings, "inputStrings"},
            {kOutputParameters, "outputParameters"},
            {kOutputStrings, "outputStrings"},
            {kInputParametersNames, "inputParametersNames"},
            {kInputParametersUnits, "inputParametersUnits"},
            {kInputParametersEnums, "inputParametersEnums"},
            {kInputParametersFormats, "inputParametersFormats"},
            {kInputParametersMin, "inputParametersMin"},
            {kInputParametersMax, "inputParametersMax"},
            {kInputParametersDefault, "inputParametersDefault"},
            {kInputParametersSteps, "inputParametersSteps"},
            {kOutputParametersNames, "outputParametersNames"},
            {kOutputParametersUnits, "outputParametersUnits"},
            {kOutputParametersEnums, "outputParametersEnums"},
            {kOutputParametersFormats, "outputParametersFormats"},
            {kOutputParametersMin, "outputParametersMin"},
            {kOutputParametersMax, "outputParametersMax"},
            {kOutputParametersDefault, "outputParametersDefault"},
            {kInputStringsNames, "inputStringsNames"},
            {kInputStringsPersistency, "inputStringsPersistency"},
            {kOutputStringsNames, "outputStringsNames"},
        };
        for (const Entry& entry : kEntries)
        {
            const char* declaration = FindScriptGlobal(entry.name);
            m_arrays[entry.array] = FindArray(module, declaration);
            // The ten characters compared are the whole of "array<int>", so a declaration such as
            // "array<int> x" is marked as integers and "array<double> x" is not.
            m_integers[entry.array] = std::strncmp(declaration, "array<int>", 10) == 0;
        }
    }

    int GetLength(EArray array) override { return Length(m_arrays[array]); }
    const char* GetText(EArray array, int index) override
    {
        // The index must be below GetLength, which is 0 for an array the script does not declare;
        // the pointer is not tested again here.
        return static_cast<const std::string*>(m_arrays[array]->At(static_cast<asUINT>(index)))->c_str();
    }
    double GetNumber(EArray array, int index) override
    {
        const void* item = m_arrays[array]->At(static_cast<asUINT>(index));
        // Script integers are 32 bits wide, so each one fits a double exactly.
        return m_integers[array] ? *static_cast<const int32_t*>(item) : *static_cast<const double*>(item);
    }

private:
    // Holds as long as kOutputStringsNames is the last value of EArray.
    static constexpr int kCount = kOutputStringsNames + 1;
    CScriptArray* m_arrays[kCount] = {};
    bool m_integers[kCount] = {};
};

// The block record and the host's own references to what it points to.
// The record's handle fields hold references of their own, which scripts
// may replace.
struct CASImpl::CBlock
{
    DSPScript::BlockData data;
    CScriptArray* samples = nullptr;
    CScriptArray* beginParamValues = nullptr;
    CScriptArray* endParamValues = nullptr;
    DSPScript::MidiQueue inputQueue;
    DSPScript::MidiQueue outputQueue;
    // The count fixed by CreateBlock. A script can change the length of `samples`, so loops run to
    // the smaller of the two.
    int channels = 0;

    // Drops every array reference; the queues stay until the block goes,
    // which is after the engine (scripts may hold records of theirs).
    void ReleaseArrays()
    {
        // The record's fields and the host's pointers are counted separately: an array still in
        // its field is released once here and once in the loop below.
        for (CScriptArray** field : {&data.samples, &data.beginParamValues, &data.endParamValues})
        {
            if (*field)
                (*field)->Release();
            *field = nullptr;
        }
        for (CScriptArray** own : {&samples, &beginParamValues, &endParamValues})
        {
            if (*own)
                (*own)->Release();
            *own = nullptr;
        }
    }
};

// Keeps its own copy of the key text, cut to kKeyTextLength characters, for AddSource to use
// during Init; the destructor wipes it.
CASImpl::CASImpl(ScriptHostData* hostData, const char* keyText) : m_hostData(hostData)
{
    std::memset(m_keyText, 0, sizeof m_keyText);
    if (keyText)
        std::strncpy(m_keyText, keyText, kKeyTextLength);
}

void CASImpl::AbortCalls()
{
    // The request is stored before m_engineMade is read, while Init stores m_engineMade before it
    // reads the request. Whichever way two threads interleave, at least one of them sees the
    // other's flag and aborts the scripts; with either order turned round, a request could be
    // lost.
    m_abortRequested.store(true);
    if (m_engineMade.load())
        m_engine.AbortScripts();
}

void CASImpl::Shutdown()
{
    // The script is deleted and nulled after its run, so shutdown() is called once at most,
    // although the destructor calls this again.
    if (m_shutdownScript)
        m_shutdownScript->Execute(nullptr);
    delete m_shutdownScript;
    m_shutdownScript = nullptr;
}

CASImpl::~CASImpl()
{
    // Runs while the globals and arrays that the script's shutdown() may use still exist.
    Shutdown();

    // The prepared scripts go before the engine they were made with. m_shutdownScript is already
    // null here, and deleting null does nothing.
    for (IASScript** script :
         {&m_processBlockScript, &m_processSampleScript, &m_computeOutputDataScript, &m_updateInputParametersScript,
          &m_updateInputParametersForBlockScript, &m_resetScript, &m_getTailSizeScript, &m_getLatencyScript,
          &m_wantSilenceScript, &m_shutdownScript})
    {
        delete *script;
        *script = nullptr;
    }

    // An array needs its engine's type information to destroy its elements, so the host's arrays
    // are released ahead of the engine.
    if (m_sampleBuffer)
        m_sampleBuffer->Release();
    m_sampleBuffer = nullptr;
    if (m_block)
        m_block->ReleaseArrays();
    // These point at globals of the module, which go with the engine.
    m_inputParameters = m_inputStrings = m_outputParameters = m_outputStrings = m_outputStringsMaxLengths = nullptr;
    m_blockBufferLength = 0;
    m_log = nullptr;

    // Releasing the engine releases the script's globals, which may hold
    // records of the queues: those are freed only afterwards.
    m_engine.Release();
    m_block.reset();
    // An ordinary memset of memory about to die may be optimised away; this call is not.
    OPENSSL_cleanse(m_keyText, sizeof m_keyText);
}

bool CASImpl::Init(const char* path, Orrin::Core::IMessageLog* log)
{
    m_log = log;
    m_engine.SetMessageListener(log);

    bool result = false;
    bool moduleReady = false;
    // Runs once: each break is a failure that still reaches the gate and ReadDescriptions below.
    do
    {
        if (!path || !m_hostData || !m_engine.CreateEngine(nullptr, false, true) || !m_engine.GetScriptEngine())
            break;
        // The counterpart of AbortCalls: first announce the engine, then look for a request made
        // before it existed.
        m_engineMade.store(true);
        if (m_abortRequested.load())
            m_engine.AbortScripts();

        // The properties are bound by address, so the script sees later changes of the host's
        // values, and const keeps it from writing them. They and the types must be registered
        // before the build, which resolves the script's names against them.
        ScriptHostData& host = *m_hostData;
        bool registered = true;
        registered &= m_engine.RegisterGlobalProperty("const uint audioInputsCount", &host.audioInputsCount, nullptr);
        registered &=
            m_engine.RegisterGlobalProperty("const uint auxAudioInputsCount", &host.auxAudioInputsCount, nullptr);
        registered &= m_engine.RegisterGlobalProperty("const uint audioOutputsCount", &host.audioOutputsCount, nullptr);
        registered &=
            m_engine.RegisterGlobalProperty("const uint auxAudioOutputsCount", &host.auxAudioOutputsCount, nullptr);
        registered &= m_engine.RegisterGlobalProperty("const int maxBlockSize", &host.maxBlockSize, nullptr);
        registered &= m_engine.RegisterGlobalProperty("const double sampleRate", &host.sampleRate, nullptr);
        registered &= m_engine.RegisterGlobalProperty("const string scriptFilePath", &host.scriptFilePath, nullptr);
        registered &= m_engine.RegisterGlobalProperty("const string scriptDataPath", &host.scriptDataPath, nullptr);
        registered &=
            m_engine.RegisterGlobalProperty("const string userDocumentsPath", &host.userDocumentsPath, nullptr);
        DSPScript::RegisterDSPScriptTypes(m_engine.GetScriptEngine());
        if (!registered)
            break;

        if (!AddSource(path))
            break;
        // Global initializers are the script's own code: they run once the
        // gate is passed, not as part of the build.
        m_engine.GetScriptEngine()->SetEngineProperty(asEP_INIT_GLOBAL_VARS_AFTER_BUILD, false);
        // Stored and not acted on yet, so that the gate is asked after a failed build as well.
        const bool built = m_engine.BuildModule(nullptr) && m_engine.GetModule();
        // A refusal leaves at once: no script code runs and no descriptions are read.
        if (!PassBuildGate())
            return false;
        // Known before any of the script's own code runs, which may hang.
        m_sourceFiles = m_engine.GetScriptFiles();
        if (!built)
            break;
        // Set before the code runs, so a run that never returns still leaves the name of its stage
        // behind.
        m_lastInitCode = "global initializers";
        if (m_engine.InitializeGlobals() < 0)
            break;
        // From here on the globals are constructed, and ReadDescriptions may look into them.
        moduleReady = true;
        asIScriptModule* module = m_engine.GetModule();

        // processSample wins when a script has both functions; with neither, the result is still
        // true and both process calls do nothing.
        if (module->GetFunctionByDecl("void processSample(array<double>&)"))
            result = CreateSampleBuffer();
        else
        {
            result = true;
            if (module->GetFunctionByDecl("void processBlock(BlockData&)"))
                result = CreateBlock();
        }

        m_lastInitCode = "initialize()";
        // A failure is noted without leaving, so the callbacks and description texts below are
        // still set up.
        if (!RunInitialize())
            result = false;

        m_resetScript = CreateCallback("void reset()", "reset();", 0);
        m_updateInputParametersScript = CreateCallback("void updateInputParameters()", "updateInputParameters();", 0);
        // Declared as a handle, so the address passed is that of the host's pointer, and the
        // script follows whatever it points to at the time. It is registered after the module's
        // build but before the line that names it is compiled. If that fails, the callback stays
        // null and counts as absent.
        if (m_engine.RegisterGlobalProperty("TransportInfo@ __transportInfo", &host.transport.scriptTransport,
                                            nullptr))
            m_updateInputParametersForBlockScript =
                CreateCallback("void updateInputParametersForBlock(const TransportInfo@)",
                               "updateInputParametersForBlock(__transportInfo);", 0);
        m_computeOutputDataScript = CreateCallback("void computeOutputData()", "computeOutputData();", 0);
        m_getTailSizeScript = CreateCallback("int getTailSize()", "return getTailSize();", asTYPEID_INT32);
        m_getLatencyScript = CreateCallback("int getLatency()", "return getLatency();", asTYPEID_INT32);
        m_wantSilenceScript = CreateCallback("bool wantSilence()", "return wantSilence();", asTYPEID_BOOL);
        m_shutdownScript = CreateCallback("void shutdown()", "shutdown();", 0);

        ReportMistypedGlobals(module);
        ReadScriptDescriptionTexts(host, FindText(module, "string description"), FindText(module, "string name"),
                                   FindText(module, "string author"));
    } while (false);

    // Asks the gate on the paths that broke off before the build; on the others it has been asked
    // already and this gives true.
    if (!PassBuildGate())
        return false;
    ReadDescriptions(moduleReady);
    return result;
}

// Asks the gate once. The flag is set before the answer is known, so it records the asking and not
// the consent: only the first call can return false, and Init has to leave on it. Having no gate
// counts as consent.
bool CASImpl::PassBuildGate()
{
    if (m_gatePassed)
        return true;
    m_gatePassed = true;
    return !m_buildGate || m_buildGate->OnBuilt();
}

// A global the filter reads by name but declared with another type would
// be passed over without a word.
void CASImpl::ReportMistypedGlobals(asIScriptModule* module)
{
    if (!m_log)
        return;
    for (const SScriptDeclaration& global : GetScriptGlobals())
    {
        const std::string name = GetDeclaredName(global.declaration);
        const int index = module->GetGlobalVarIndexByName(name.c_str());
        // Left over are globals found by name but not by full declaration, such as inputParameters
        // declared as an array of float where the list has an array of double.
        if (index < 0 || module->GetGlobalVarIndexByDecl(global.declaration) >= 0)
            continue;
        // The engine writes arrays as "T[]".
        const char* declared = module->GetGlobalVarDeclaration(static_cast<asUINT>(index), false);
        const std::string line = "Warning: the global \"" + std::string(declared ? declared : name.c_str()) +
                                 "\" is not read by the host, which reads \"" + global.declaration + "\"";
        m_log->LogMessage(Orrin::Core::IMessageLog::kWarning, line.c_str(), 0);
    }
}

bool CASImpl::AddSource(const char* path)
{
    if (!IsEncipheredSource(path))
        return m_engine.AddScriptFile(path, nullptr);

    CDecipheredFile source;
    if (!source.Read(path, m_keyText))
    {
        if (m_log)
            m_log->LogMessage(Orrin::Core::IMessageLog::kError, "Failed to decrypt source file", 0);
        return false;
    }
    // The section takes the path as its name, so compiler messages point at the file as they do
    // for plain scripts.
    return m_engine.AddScriptSection(path, source.GetText(), nullptr, 0);
}

bool CASImpl::CreateSampleBuffer()
{
    asIScriptEngine* engine = m_engine.GetScriptEngine();
    const ScriptHostData& host = *m_hostData;
    // One slot serves as input and output of a channel, so the larger side decides: 2 inputs with
    // 2 auxiliary ones against 2 outputs gives 4.
    const uint32_t channels = std::max(host.audioInputsCount + host.auxAudioInputsCount,
                                       host.audioOutputsCount + host.auxAudioOutputsCount);
    double zero = 0.0;
    asITypeInfo* type = engine->GetTypeInfoByDecl("array<double>");
    // The value behind the last argument is copied into each new element, so the buffer starts
    // silent.
    m_sampleBuffer = type ? CScriptArray::Create(type, channels, &zero) : nullptr;
    // Declared as an object and not as a handle, so the array itself is registered and not the
    // address of a pointer to it.
    if (!m_sampleBuffer || !m_engine.RegisterGlobalProperty("array<double> __ioSample", m_sampleBuffer, nullptr))
        return false;
    m_processSampleScript = m_engine.CreateCallScript("processSample(__ioSample);");
    return true;
}

bool CASImpl::CreateBlock()
{
    asIScriptEngine* engine = m_engine.GetScriptEngine();
    asITypeInfo* samplesType = engine->GetTypeInfoByDecl("array<array<double>>");
    asITypeInfo* valuesType = engine->GetTypeInfoByDecl("array<double>");
    if (!samplesType || !valuesType)
        return false;

    const ScriptHostData& host = *m_hostData;
    m_block = std::make_unique<CBlock>();
    CBlock& block = *m_block;
    block.samples = CScriptArray::Create(samplesType);
    block.beginParamValues = CScriptArray::Create(valuesType);
    block.endParamValues = CScriptArray::Create(valuesType);
    if (!block.samples || !block.beginParamValues || !block.endParamValues)
        return false;

    m_blockBufferLength = host.blockBufferLength;
    block.channels = static_cast<int>(std::max(host.audioInputsCount + host.auxAudioInputsCount,
                                               host.audioOutputsCount + host.auxAudioOutputsCount));
    // Growing the outer array constructs an empty inner array for each channel, which the loop
    // then sizes.
    block.samples->Resize(static_cast<asUINT>(block.channels));
    // A negative length is raised to 0 first: cast to unsigned, -1 would ask for 4294967295
    // samples. Sizing here means that blocks of the usual length need no Resize later.
    for (int c = 0; c < block.channels; ++c)
        if (auto* channel = static_cast<CScriptArray*>(block.samples->At(static_cast<asUINT>(c))))
            channel->Resize(static_cast<asUINT>(std::max(m_blockBufferLength, 0)));
    block.inputQueue.Reserve(kReservedMIDIEvents);
    block.outputQueue.Reserve(kReservedMIDIEvents);

    DSPScript::BlockData& data = block.data;
    // Gives each field a reference besides the host's own, which is what ReleaseArrays counts on.
    RestoreHandle(data.samples, block.samples);
    RestoreHandle(data.beginParamValues, block.beginParamValues);
    RestoreHandle(data.endParamValues, block.endParamValues);
    data.inputMidiEvents = &block.inputQueue;
    data.outputMidiEvents = &block.outputQueue;

    // The engine keeps the address of the record; it lies in the heap-allocated CBlock and so does
    // not move.
    if (!m_engine.RegisterGlobalProperty("BlockData __ioBlockData", &data, nullptr))
        return false;
    m_processBlockScript = m_engine.CreateCallScript("processBlock(__ioBlockData);");
    return true;
}

// Prepares a one-line script that calls an optional function of the module. Null means that the
// module has no function with exactly this declaration, or that the line could not be made; the
// callers treat null as nothing to do. Type 0 stands for a line without a result.
IASScript* CASImpl::CreateCallback(const char* declaration, const char* line, int resultTypeId)
{
    asIScriptModule* module = m_engine.GetModule();
    if (!module || !module->GetFunctionByDecl(declaration))
        return nullptr;
    if (resultTypeId == 0)
        return m_engine.CreateScript(line, nullptr, nullptr, 0);
    return m_engine.CreateScriptWithResult(line, resultTypeId, nullptr);
}

bool CASImpl::RunInitialize()
{
    asIScriptModule* module = m_engine.GetModule();
    // The form with a result is preferred. It passes only if the call finishes and returns true; a
    // script without either form passes.
    if (module->GetFunctionByDecl("bool initialize()"))
    {
        bool initialized = false;
        return m_engine.EvaluateScript("return initialize();", &initialized, asTYPEID_BOOL, nullptr) && initialized;
    }
    if (module->GetFunctionByDecl("void initialize()"))
        return m_engine.ExecuteScript("initialize();", nullptr);
    return true;
}

void CASImpl::ReadDescriptions(bool moduleReady)
{
    if (!m_hostData)
        return;
    // Without initialised globals the lookups go through a null module, and the host data is then
    // read from empty arrays.
    asIScriptModule* module = moduleReady ? m_engine.GetModule() : nullptr;
    m_inputParameters = FindArray(module, kInputParametersDecl);
    m_inputStrings = FindArray(module, kInputStringsDecl);
    m_outputParameters = FindArray(module, kOutputParametersDecl);
    m_outputStrings = FindArray(module, kOutputStringsDecl);
    m_outputStringsMaxLengths = FindArray(module, kOutputStringsMaxLengthsDecl);

    if (m_block)
    {
        // Sized only now, because the global initialisers and initialize() may both have changed
        // the length of inputParameters.
        const auto length = static_cast<asUINT>(Length(m_inputParameters));
        m_block->beginParamValues->Resize(length);
        m_block->endParamValues->Resize(length);
    }

    CDescriptions descriptions(module);
    ReadScriptDescriptionArrays(*m_hostData, descriptions, true, m_log);

    // With this capacity UpdateInputs can assign texts of up to 512 characters without allocating,
    // as long as the script leaves the string in place.
    for (CScriptArray* strings : {m_inputStrings, m_outputStrings})
        for (int i = 0; i < Length(strings); ++i)
            static_cast<std::string*>(strings->At(static_cast<asUINT>(i)))->reserve(kReservedStringLength);
}

// The arrays found when the descriptions were read: finding one by its
// declaration parses the declaration, which allocates, and the counts are
// asked on the script's thread while the host waits for a block.
int CASImpl::GetInputParametersCount()
{
    return Length(m_inputParameters);
}

int CASImpl::GetInputStringsCount()
{
    return Length(m_inputStrings);
}

int CASImpl::GetOutputParametersCount()
{
    return Length(m_outputParameters);
}

int CASImpl::GetOutputStringsCount()
{
    return Length(m_outputStrings);
}

bool CASImpl::GetOutputParameter(int index, double& value)
{
    // A missing array has length 0, so every index is refused and `value` stays untouched.
    if (index < 0 || index >= Length(m_outputParameters))
        return false;
    value = *static_cast<const double*>(m_outputParameters->At(static_cast<asUINT>(index)));
    return true;
}

bool CASImpl::GetOutputString(int index, const char*& text)
{
    if (index < 0 || index >= Length(m_outputStrings))
        return false;
    // Points into the script's own string: valid until the script changes or drops that string.
    text = static_cast<const std::string*>(m_outputStrings->At(static_cast<asUINT>(index)))->c_str();
    return true;
}

bool CASImpl::GetOutputStringMaxLength(int index, int& length)
{
    if (index < 0 || index >= Length(m_outputStringsMaxLengths))
        return false;
    length = *static_cast<const int32_t*>(m_outputStringsMaxLengths->At(static_cast<asUINT>(index)));
    return true;
}

bool CASImpl::Reset()
{
    return !m_resetScript || m_resetScript->Execute(nullptr);
}

bool CASImpl::UpdateInputs()
{
    if (m_inputStrings && m_hostData)
    {
        // Either side may be shorter: with 3 host items and 2 script strings, 2 are copied.
        const int count = std::min(m_hostData->inputStringObjects.GetCount(), Length(m_inputStrings));
        for (int i = 0; i < count; ++i)
        {
            const Orrin::Audio::DSP::IStringItem* item = m_hostData->inputStringObjects[i];
            const char* text = item ? item->GetValue() : nullptr;
            // An item without text clears the string, so an older text does not linger.
            static_cast<std::string*>(m_inputStrings->At(static_cast<asUINT>(i)))->assign(text ? text : "");
        }
    }
    // Every step runs; a failure of any of them is the result.
    bool result = UpdateInputParametersCount();
    // Copies as many values as the count just taken allows, so the count has to come first.
    result &= UpdateInputParameters();
    result &= UpdateInputParametersForBlock();
    return result;
}

bool CASImpl::UpdateInputParameters()
{
    if (m_inputParameters && m_hostData && m_hostData->inputParameterValues)
    {
        // The script may have shrunk its array since the count was taken.
        const int count = std::min(m_hostData->scriptInputParametersCount, Length(m_inputParameters));
        // Both sides hold doubles, so the bytes can be copied as they are. With 8 values counted
        // and an array since shrunk to 5, 5 are copied.
        if (count > 0)
            std::memcpy(Doubles(m_inputParameters), m_hostData->inputParameterValues,
                        sizeof(double) * static_cast<size_t>(count));
    }
    // Called after the copy, so the script's function sees the new values.
    return !m_updateInputParametersScript || m_updateInputParametersScript->Execute(nullptr);
}

bool CASImpl::UpdateInputParametersCount()
{
    if (m_hostData)
        m_hostData->scriptInputParametersCount =
            m_inputParameters ? std::min(m_hostData->inputParameterInfos.GetCount(), Length(m_inputParameters)) : 0;
    return true;
}

// Without the script function this succeeds and leaves `size` as it was, so the caller has to put
// its default there first. The local value keeps a failed call from writing to it. GetLatency and
// WantSilence follow the same rule.
bool CASImpl::GetTailSize(int& size)
{
    int32_t value = 0;
    if (!m_getTailSizeScript)
        return true;
    if (!m_getTailSizeScript->Evaluate(&value, asTYPEID_INT32, nullptr))
        return false;
    size = value;
    return true;
}

bool CASImpl::GetLatency(int& latency)
{
    int32_t value = 0;
    if (!m_getLatencyScript)
        return true;
    if (!m_getLatencyScript->Evaluate(&value, asTYPEID_INT32, nullptr))
        return false;
    latency = value;
    return true;
}

bool CASImpl::WantSilence(bool& wantSilence)
{
    bool value = false;
    if (!m_wantSilenceScript)
        return true;
    if (!m_wantSilenceScript->Evaluate(&value, asTYPEID_BOOL, nullptr))
        return false;
    wantSilence = value;
    return true;
}

bool CASImpl::ComputeOutputData()
{
    return !m_computeOutputDataScript || m_computeOutputDataScript->Execute(nullptr);
}

bool CASImpl::UpdateInputParametersForBlock()
{
    return !m_updateInputParametersForBlockScript || m_updateInputParametersForBlockScript->Execute(nullptr);
}

// Undoes whatever a script stored in the record's fields. Needs m_block; ProcessBlock calls it
// before the run, so the script gets the host's arrays, and after it, so that arrays the script
// put there are released.
inline void CASImpl::RestoreBlockHandles()
{
    CBlock& block = *m_block;
    RestoreHandle(block.data.samples, block.samples);
    RestoreHandle(block.data.beginParamValues, block.beginParamValues);
    RestoreHandle(block.data.endParamValues, block.endParamValues);
    block.data.inputMidiEvents = &block.inputQueue;
    block.data.outputMidiEvents = &block.outputQueue;
}

bool CASImpl::ProcessBlock(const FilterProcessData& data)
{
    if (!m_block || !m_processBlockScript)
        return true;
    RestoreBlockHandles();
    CBlock& block = *m_block;
    DSPScript::BlockData& record = block.data;
    const ScriptHostData& host = *m_hostData;
    const int frames = std::max(data.frames, 0);

    // A script may have resized either array, so the shorter one limits what is written to both.
    const int paramCount = std::min(Length(block.beginParamValues), Length(block.endParamValues));
    double* begin = Doubles(block.beginParamValues);
    double* end = Doubles(block.endParamValues);
    // Without values for this block the current parameters are used for its begin and its end, so
    // each one stays constant across it.
    if (!ComputeBlockParamValues(host, data, begin, end, paramCount))
    {
        const int count = std::min(paramCount, Length(m_inputParameters));
        for (int i = 0; i < count; ++i)
            begin[i] = end[i] = Doubles(m_inputParameters)[i];
    }

    record.samplesToProcess = static_cast<uint32_t>(frames);
    // A script may have resized the outer array through its handle.
    const int channels = std::min(block.channels, Length(block.samples));
    const int inputs = data.inputs ? data.inputs->GetCount() : 0;
    CScriptArray* const* channelArrays = channels > 0 ? ChannelArrays(block.samples) : nullptr;
    for (int c = 0; c < channels; ++c)
    {
        CScriptArray* channel = channelArrays[c];
        if (!channel)
            continue;
        // Resizing to the same length does nothing but check the length.
        int size = static_cast<int>(channel->GetSize());
        // Brings a channel to this block's length after a shorter block or a resize by the script.
        // The length is read again since the resize may not have succeeded; a channel still too
        // short is left out below.
        if (size != frames)
        {
            channel->Resize(static_cast<asUINT>(frames));
            size = static_cast<int>(channel->GetSize());
        }
        // Channels beyond the host's inputs are brought to length but not filled.
        if (c >= inputs || size < frames)
            continue;
        const Orrin::Audio::DSP::IAudioStream& stream = data.inputs->GetItem(c);
        const float* samples = stream.GetBuffer();
        const int stride = stream.GetStride();
        // No buffer gives 0 samples, so the channel becomes silent. Stride 0 means one value for
        // the whole block, and all frames read index 0. Otherwise the stream's length counts: 300
        // samples in a block of 512 are copied and the other 212 set to zero.
        const int available = !samples ? 0 : stride == 0 ? frames : std::clamp(stream.GetLength(), 0, frames);
        double* target = Doubles(channel);
        // Separate loops without tests per sample: the contiguous one is
        // vectorised.
        if (stride == 1)
        {
            (kHasAvx2 ? WidenSamplesAvx2 : WidenSamplesPlain)(samples, target, available);
        }
        else
        {
            // With stride 2, frame 3 is read from index 6.
            for (int i = 0; i < available; ++i)
                target[i] = static_cast<double>(samples[i * stride]);
        }
        if (available < frames)
            std::fill(target + available, target + frames, 0.0);
    }

    // Emptied before filling, so the script sees this block's events only.
    ClearQueue(block.inputQueue);
    if (data.midiInput)
    {
        uint8_t bytes[4];
        for (int i = 0; i < data.midiInput->GetCount(); ++i)
        {
            const Orrin::Audio::MIDI::IConstMIDIEvent& event = data.midiInput->GetItem(i);
            ReadMIDIEventBytes(event, bytes);
            block.inputQueue.Push(bytes, event.GetTimeStamp());
        }
    }
    record.transport = data.transport;
    record.offlineRenderingMode = data.offline;

    // A failed run leaves the host's audio outputs unwritten, but events the script had queued by
    // then are still sent below.
    const bool finished = m_processBlockScript->Execute(nullptr);

    // The host's transport lives for this block only.
    record.transport = nullptr;
    RestoreBlockHandles();
    if (finished && data.outputs)
    {
        // The script may also have shrunk the outer array during the run.
        const int outputs = std::min({block.channels, Length(block.samples), data.outputs->GetCount()});
        // Fetched again, because the script may have resized the outer array and so moved its
        // buffer.
        CScriptArray* const* channelArrays = outputs > 0 ? ChannelArrays(block.samples) : nullptr;
        for (int c = 0; c < outputs; ++c)
        {
            CScriptArray* channel = channelArrays[c];
            Orrin::Audio::DSP::IAudioStream& stream = data.outputs->GetItem(c);
            float* target = stream.GetWriteBuffer();
            if (!target)
                continue;
            const int stride = stream.GetStride();
            // With stride 0 all frames share one place, so a single sample is written.
            const int writable = stride == 0 ? std::min(frames, 1) : std::min(frames, stream.GetLength());
            const int length = Length(channel);
            const double* source = length > 0 ? Doubles(channel) : nullptr;
            if (stride == 1)
            {
                const int count = std::max(writable, 0);
                // A channel the script cut to 100 samples gives 100 converted ones in a block of
                // 512, and the rest is filled with silence. A missing or empty channel gives 0,
                // and the null `source` is then not read.
                const int converted = std::clamp(length, 0, count);
                (kHasAvx2 ? NarrowSamplesAvx2 : NarrowSamplesPlain)(source, target, converted);
                if (converted < count)
                    std::fill(target + converted, target + count, 0.0f);
                continue;
            }
            // The same rule for other strides: frames past the script's data become silence.
            for (int i = 0; i < writable; ++i)
                target[i * stride] = i < length ? ScriptSampleToFloat(source[i], false) : 0.0f;
        }
    }

    if (data.midiOutput)
    {
        // Sent in the order the script queued them, each with the time stamp the script gave it.
        const DSPScript::MidiEvent* events = block.outputQueue.GetEvents();
        for (uint32_t i = 0; i < block.outputQueue.GetLength(); ++i)
        {
            const uint8_t bytes[4] = {events[i].byte0, events[i].byte1, events[i].byte2, events[i].byte3};
            SendScriptMIDIEvent(*data.midiOutput, bytes, events[i].timeStamp);
        }
    }
    // The output queue is emptied here and not before the run, so events already sent are not sent
    // again with the next block.
    ClearQueue(block.inputQueue);
    ClearQueue(block.outputQueue);
    return finished;
}

// Gives the block's samples as the last run left them. The length is 0 whenever null is returned,
// and the pointer holds only until the channel is resized or released.
const double* CASImpl::GetBlockSamples(int channel, int& length) const
{
    length = 0;
    if (!m_block || channel < 0 || channel >= Length(m_block->samples))
        return nullptr;
    auto* samples = static_cast<CScriptArray*>(m_block->samples->At(static_cast<asUINT>(channel)));
    length = Length(samples);
    return length > 0 ? Doubles(samples) : nullptr;
}

bool CASImpl::ClearSampleBuffer()
{
    // Does nothing in block mode, where there is no sample buffer, and still succeeds.
    if (m_sampleBuffer && m_sampleBuffer->GetSize() > 0)
        std::fill_n(Doubles(m_sampleBuffer), m_sampleBuffer->GetSize(), 0.0);
    return true;
}

bool CASImpl::ProcessSample(const SampleFrame& frame)
{
    if (!m_sampleBuffer || !m_processSampleScript)
        return true;
    // The script may resize the buffer it is given.
    int size = Length(m_sampleBuffer);
    double* buffer = Doubles(m_sampleBuffer);
    // Each channel has its own read position, and one sample of each goes into the slot of the
    // same index.
    for (int c = 0; c < std::min(frame.inputsCount, size); ++c)
        buffer[c] = static_cast<double>(frame.inputs[c][frame.inputPositions[c]]);

    const bool finished = m_processSampleScript->Execute(nullptr);

    // Length and buffer are both read again, since a resize during the run can change either.
    // Outputs beyond the new size are not written.
    size = Length(m_sampleBuffer);
    buffer = Doubles(m_sampleBuffer);
    for (int c = 0; c < std::min(frame.outputsCount, size); ++c)
        frame.outputs[c][frame.outputPositions[c]] = ScriptSampleToFloat(buffer[c], false);
    return finished;
}

} // namespace PluginsFilters
