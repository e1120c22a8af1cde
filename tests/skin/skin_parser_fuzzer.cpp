// Fuzz entry of the skin parser: a fresh parser with a memory log reads the
// bytes as a skin. Elements named PARAM, ROW and STRING have handlers that
// read every attribute as a formula, an integer and preprocessed text, so the
// inputs reach the attribute helpers too.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/files/mem_message_log.h"
#include "skin/skin_parser.h"

namespace {

using namespace Orrin;

class CReadEveryAttribute : public AppEngine::CSkinParser::CElementHandler
{
public:
    explicit CReadEveryAttribute(AppEngine::CSkinParser& parser) : m_parser(parser) {}

    bool Execute(const Containers::IConstNamedAttributes& attributes) override
    {
        const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(attributes.CreateNamesIterator());
        bool result = true;
        for (names->First(); !names->IsEnd(); names->Next())
        {
            double real = 0.0;
            int integer = 0;
            result = m_parser.GetFormulaAttribute(attributes, names->GetValue(), real) && result;
            result = m_parser.GetIntAttribute(attributes, names->GetValue(), integer) && result;
            char* text = nullptr;
            m_parser.PreprocessText(attributes.GetValue(names->GetValue()), text);
            delete[] text;
        }
        return result;
    }

private:
    AppEngine::CSkinParser& m_parser;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CoreUtilities::CMemMessageLog log;
    AppEngine::CSkinParser parser(&log);
    parser.SetRootElementName("SKIN");
    for (const char* name : {"PARAM", "ROW", "STRING"})
        parser.RegisterElementHandler(name, new CReadEveryAttribute(parser));
    parser.ParseString(reinterpret_cast<const char*>(data), size);
    return 0;
}
