// Reading one document: the framing of a parse, the readers and their reports.
#include "skin/skin_parser.h"

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/files/file_path.h"
#include "core/text/c_locale.h"
#include "core/text/string_functions.h"
#include "core/text/xml_transcode.h"

namespace Orrin::AppEngine {

namespace {

// TranscodeXMLString hands over a new[] text. The returned string copies it before the unique_ptr
// frees it.
std::string Transcode(const XMLCh* text)
{
    const std::unique_ptr<char[]> converted(TranscodeXMLString(text));
    return converted.get();
}

// Restores a value when the scope ends, on every path.
template <typename T>
class TRestore
{
public:
    // Holds a reference and a copy of the value at this point, so the variable must outlive the
    // scope. Several in one scope restore in reverse order of declaration.
    explicit TRestore(T& variable) : m_variable(variable), m_saved(variable) {}
    ~TRestore() { m_variable = m_saved; }
    TRestore(const TRestore&) = delete;
    TRestore& operator=(const TRestore&) = delete;

private:
    T& m_variable;
    T m_saved;
};

} // namespace

void CSkinParser::InitializeXMLPlatform()
{
    // A function-local static is initialised once per process, even when two threads construct
    // their first parsers together. The result is true after a failed Initialize as well, so it is
    // not tried again.
    static const bool initialized = [] {
        try
        {
            xercesc::XMLPlatformUtils::Initialize("en_US");
            // Registered only after Initialize returned, so Terminate does not run at exit for a
            // library that failed to start.
            std::atexit([] { xercesc::XMLPlatformUtils::Terminate(); });
        }
        catch (const xercesc::XMLException&)
        {
        }
        return true;
    }();
    (void)initialized;
}

bool CSkinParser::ParseFile(const char* path)
{
    const Core::CCLocale cLocale;
    ResetDocumentState();
    System::CFilePath file(path);
    file.Normalize();
    // Must come before the next line: the path is resolved against the caller's directory, which
    // is then replaced by the file's own. With base "/skins" and path "a/b.xml", the file is
    // /skins/a/b.xml and its attributes resolve against /skins/a.
    file.MakeAbsolute(m_context.baseDirectory);
    m_context.baseDirectory.Adopt(file.GetDirectory());
    // Hands this parser to the formula code as the one to ask for allowance. It follows
    // ResetDocumentState because the budget to be charged is chosen there.
    const Math::CFormulaParseScope formulas(this);
    // When the file's bytes are refused, the && skips the reading and the parse gives false.
    const bool result = TakeSkinFileBytes(file) && ParseFileContent(file);
    ReportRefusedRecursions();
    ClearDocumentState();
    return result;
}

bool CSkinParser::ParseString(const char* text)
{
    return ParseString(text, static_cast<size_t>(Core::StringLength(text)));
}

// Unlike ParseFile, this keeps the base directory the caller set for the whole parse and charges
// no file bytes.
bool CSkinParser::ParseString(const char* bytes, size_t length)
{
    const Core::CCLocale cLocale;
    ResetDocumentState();
    const Math::CFormulaParseScope formulas(this);
    const bool result = ParseStringContent(bytes, length);
    ReportRefusedRecursions();
    ClearDocumentState();
    return result;
}

// Leaves variables, definitions, templates and the base directory alone, because callers supply
// those before the parse (DefineVariable, ImportContext, SetBaseDirectory). ClearDocumentState
// drops them afterwards.
void CSkinParser::ResetDocumentState()
{
    m_repeatRecorder.Clear();
    m_repeatCount = 0;
    m_repeatStart = 0;
    m_repeatIndexList.Clear();
    m_repeatIndexName.Clear();
    m_repeatRecording = false;
    m_includedOnceFiles.clear();
    m_includedOnceNames.clear();
    m_includeNesting = 0;
    m_reusedVariables.clear();
    // ClearDocumentState does not release the budget, so ShareLoadBudget still returns it between
    // this parse and the next.
    m_budget = m_handedBudget != nullptr ? m_handedBudget : std::make_shared<CSkinLoadBudget>(m_log);
    m_elementsStoppedAt.clear();
    m_refusedRecursions.clear();
    m_refusedRecursionOrder.clear();
    m_rootSeen = false;
    m_defineMode = false;
    m_undefineMode = false;
    m_templateMode = false;
    m_depth = 0;
    m_openElements.clear();
    m_success = true;
    m_scriptEngine.Release();
    m_scriptEngineCreated = false;
    SetBuiltInVariables();
}

// Ends both kinds of parse, whatever their result. Registered handlers, the root element name and
// the cached file answers survive it; variables and imported definitions must be supplied again
// for another parse.
void CSkinParser::ClearDocumentState()
{
    // A document that stopped early (a fatal reader error) may leave a
    // recording open and template instances paused: the recorder must not
    // swallow the next parse, and the instances go before their templates.
    AbandonRecording();
    DeletePendingInstances(0);
    // The stack does not own its entries, so it is emptied along with the deleted instances to
    // keep no pointer to them.
    m_instanceStack.clear();
    m_templateNesting = 0;
    m_context.defines.ClearDefinitions();
    m_context.templates.Clear();
    m_repeatRecorder.Clear();
    m_repeatCount = 0;
    m_repeatStart = 0;
    m_repeatIndexList.Clear();
    m_repeatIndexName.Clear();
    m_repeatRecording = false;
    m_context.variables.Clear();
    m_includedOnceFiles.clear();
    m_includedOnceNames.clear();
    m_includeNesting = 0;
    m_localVariables.clear();
    m_openElements.clear();
    m_rootSeen = false;
    m_defineMode = false;
    m_undefineMode = false;
    m_templateMode = false;
    m_context.baseDirectory.Set("");
    m_depth = 0;
    m_scriptEngine.Release();
    m_scriptEngineCreated = false;
}

AngelScriptEngine::CASEngine& CSkinParser::GetScriptEngine()
{
    // Once per parse, also when creating fails: the engine then refuses
    // every script.
    if (!m_scriptEngineCreated)
    {
        m_scriptEngineCreated = true;
        m_scriptEngine.CreateEngine(m_log, true, true);
    }
    return m_scriptEngine;
}

void CSkinParser::SetCurrentFile(const char* path)
{
    System::CFilePath file(path);
    file.Normalize();
    m_context.currentFile.Set(file);
    // Normalising already turned every backslash into '/'.
    char* directory = file.GetDirectory();
    m_context.variables.SetValue("_FILE_", file);
    m_context.variables.SetValue("_DIR_", directory);
    delete[] directory;
}

bool CSkinParser::IsExistingFile(const char* path)
{
    if (Core::IsEmptyString(path))
        return false;
    // One lookup serves both cases: a new path gets a provisional false that the test below
    // overwrites, a known one skips stat. Keys are the texts as given, so two spellings of one
    // file are tested separately.
    const auto [entry, inserted] = m_existingFiles.try_emplace(path, false);
    if (inserted)
    {
        // Only regular files: opening a FIFO blocks until a writer comes, and
        // a device may never end.
        struct stat status;
        // stat follows symbolic links, so a link to a regular file counts. A path that cannot be
        // examined counts as missing.
        entry->second = ::stat(path, &status) == 0 && S_ISREG(status.st_mode);
    }
    return entry->second;
}

// A missing file or an exception gives false through the return value alone and leaves m_success
// unchanged, so callers must not ignore the result.
bool CSkinParser::ParseFileContent(const char* path)
{
    // A copy, since SetCurrentFile below overwrites the member.
    const Core::CCharString savedFile(m_context.currentFile);
    bool result = false;
    {
        TRestore<const xercesc::Locator*> restoreLocator(m_locator);
        // The enclosing document's locator must not supply positions for this file. It comes back
        // at the end of the block, when the outer reader continues.
        m_locator = nullptr;
        TRestore<const char*> restoreSource(m_stringSource);
        m_stringSource = nullptr;
        SetCurrentFile(path);
        // Pushed before the existence test and popped after it. The catch-all below keeps the two
        // paired even when a handler throws.
        m_openFiles.emplace_back(m_context.currentFile.GetString());
        if (!IsExistingFile(path))
        {
            Log(Core::IMessageLog::kError, (std::string(Core::NonNullString(path)) + ": file does not exist").c_str());
        }
        else
        {
            try
            {
                // A local file input source: a path is never taken for a URL.
                const xercesc::TranscodeFromStr path16(reinterpret_cast<const XMLByte*>(path), std::strlen(path),
                                                       "UTF-8");
                const xercesc::LocalFileInputSource input(path16.str());
                result = RunReader(input);
            }
            catch (const xercesc::OutOfMemoryException&)
            {
                // OutOfMemoryException does not derive from XMLException in Xerces, so it needs a
                // clause of its own.
                Log(Core::IMessageLog::kError, "Out of memory");
            }
            catch (const xercesc::XMLException&)
            {
                Log(Core::IMessageLog::kError, "Internal error");
            }
            catch (...)
            {
                Log(Core::IMessageLog::kError, "Internal error");
            }
        }
        m_openFiles.pop_back();
    }
    // Going through SetCurrentFile also returns _FILE_ and _DIR_ to the including file, whose
    // remaining attributes may use them.
    SetCurrentFile(savedFile);
    return result;
}

bool CSkinParser::ParseStringContent(const char* bytes, size_t length)
{
    if (!bytes)
        return false;
    TRestore<const xercesc::Locator*> restoreLocator(m_locator);
    m_locator = nullptr;
    TRestore<const char*> restoreSource(m_stringSource);
    TRestore<size_t> restoreLength(m_stringSourceLength);
    // Neither this pointer nor the input source copies the text, so the caller's bytes must stay
    // unchanged until the reader is done.
    m_stringSource = bytes;
    m_stringSourceLength = length;
    try
    {
        const xercesc::MemBufInputSource input(reinterpret_cast<const XMLByte*>(bytes), length, u"", false);
        return RunReader(input);
    }
    catch (const xercesc::OutOfMemoryException&)
    {
        Log(Core::IMessageLog::kError, "Out of memory");
    }
    catch (const xercesc::XMLException&)
    {
        Log(Core::IMessageLog::kError, "Internal error");
    }
    catch (...)
    {
        Log(Core::IMessageLog::kError, "Internal error");
    }
    return false;
}

// Each call makes its own reader, because an INCLUDE handler gets here while the outer reader is
// still inside parse.
bool CSkinParser::RunReader(const xercesc::InputSource& input)
{
    TRestore<xercesc::SAX2XMLReader*> restoreReader(m_activeReader);
    const std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
    m_activeReader = reader.get();

    // Markup must not reach anything beyond its own text: no external DTD or
    // schema is loaded, the library never opens an external identifier itself
    // (resolveEntity answers each with empty input), and nested entities
    // cannot expand without bound.
    xercesc::SecurityManager securityManager;
    // The count belongs to one reader, so an included file starts again from zero.
    securityManager.setEntityExpansionLimit(kEntityExpansionLimit);
    // Skins name elements and attributes plainly; resolving namespace
    // prefixes walks every open element at each start tag, which made deep
    // nesting quadratic.
    reader->setFeature(xercesc::XMLUni::fgSAX2CoreNameSpaces, false);
    reader->setFeature(xercesc::XMLUni::fgXercesLoadExternalDTD, false);
    reader->setFeature(xercesc::XMLUni::fgXercesLoadSchema, false);
    reader->setFeature(xercesc::XMLUni::fgXercesDisableDefaultEntityResolution, true);
    // The reader keeps only the pointer, so the manager has to live until parse returns.
    reader->setProperty(xercesc::XMLUni::fgXercesSecurityManager, &securityManager);
    reader->setEntityResolver(this);
    reader->setContentHandler(this);
    reader->setErrorHandler(this);

    reader->parse(input);
    // Shared by all nested readers and set back to true only by ResetDocumentState: an include
    // that reads without error still gives false when something failed earlier in the parse.
    return m_success;
}

xercesc::InputSource* CSkinParser::resolveEntity(const XMLCh*, const XMLCh* systemId)
{
    // Static because the source returned below refers to the byte without owning it. The length
    // passed is 0, so the byte itself is not read.
    static const XMLByte kNothing[1] = {0};
    // The reader takes ownership of the returned source. Returning null instead would leave the
    // identifier to the reader's own resolution.
    return new xercesc::MemBufInputSource(kNothing, 0, systemId ? systemId : u"", false);
}

void CSkinParser::LogReaderMessage(int type, const std::string& prefix, const xercesc::SAXParseException& exception)
{
    // A copy is shortened for the message, and the context keeps its full path. With base
    // /skins/a, an error in /skins/a/sub/b.xml ends in "(sub/b.xml)".
    System::CFilePath file(m_context.currentFile);
    file.MakeRelative(m_context.baseDirectory);
    const std::string text = prefix + Transcode(exception.getMessage()) + " (" + file.GetString() + ")";
    Log(type, text.c_str());
}

// Reports a recoverable error: the reader goes on and later elements are still dispatched, but the
// parse's result is already false.
void CSkinParser::error(const xercesc::SAXParseException& exception)
{
    m_success = false;
    LogReaderMessage(Core::IMessageLog::kError, "line " + std::to_string(exception.getLineNumber()) + ": ",
                     exception);
}

// Returns instead of throwing; Xerces then ends the scan by itself. Closing tags may never arrive,
// which is why ClearDocumentState cleans up open recordings and instances.
void CSkinParser::fatalError(const xercesc::SAXParseException& exception)
{
    m_success = false;
    LogReaderMessage(Core::IMessageLog::kError, "Fatal error line " + std::to_string(exception.getLineNumber()) + ": ",
                     exception);
}

// Leaves m_success alone, so warnings do not fail a parse.
void CSkinParser::warning(const xercesc::SAXParseException& exception)
{
    LogReaderMessage(Core::IMessageLog::kWarning, std::to_string(exception.getLineNumber()) + ": ", exception);
}

} // namespace Orrin::AppEngine
