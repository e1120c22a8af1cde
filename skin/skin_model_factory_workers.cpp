// WORKER_MODEL: a model file built into a model that runs on a thread of its
// own, published in this factory's model through cross-thread proxies and
// started once this model is built.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/named_attribute_functions.h"
#include "core/text/string_functions.h"
#include "datamodel/wrappers/app_objects_dictionary.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "skin/list_items.h"
#include "skin/skin_model_factory.h"
#include "skin/skin_model_mt_exposure.h"
#include "skin/skin_parser.h"
#include "skin/worker_skin_model.h"

namespace Orrin::AppEngine {

using Containers::IConstNamedAttributes;
using Core::IMessageLog;

namespace {

// Starts the worker model at "Executing Post Build Commands".
class CWorkerModelPostBuildCommand : public Core::TIReturnCommand<bool>
{
public:
    explicit CWorkerModelPostBuildCommand(CWorkerSkinModel* worker) : m_worker(worker) {}
    bool Execute() override
    {
        if (m_worker != nullptr)
            m_worker->Start();
        return true;
    }

private:
    CWorkerSkinModel* m_worker;
};

// The worker files being built on this thread, outermost first: a file that
// holds itself, directly or further down, would start threads without end.
thread_local std::vector<std::string> t_workerFiles;

class CWorkerFileScope
{
public:
    explicit CWorkerFileScope(const char* path) { t_workerFiles.emplace_back(path); }
    ~CWorkerFileScope() { t_workerFiles.pop_back(); }
    CWorkerFileScope(const CWorkerFileScope&) = delete;
    CWorkerFileScope& operator=(const CWorkerFileScope&) = delete;
};

} // namespace

bool CSkinModelFactory::StartWorkerModel(const IConstNamedAttributes& attributes)
{
    const std::unique_ptr<char[]> path(Containers::GetPathAttribute(
        attributes, "src", m_parser != nullptr ? m_parser->GetBaseDirectory() : nullptr));
    if (Core::IsEmptyString(attributes.GetValue("src")) || !path)
    {
        Log(IMessageLog::kError, "cannot create worker model, src field is empty");
        return false;
    }
    if (m_model == nullptr)
        return true;
    if (std::find(t_workerFiles.begin(), t_workerFiles.end(), path.get()) != t_workerFiles.end())
    {
        const std::string text = std::string("cannot create worker model, '") + path.get() + "' is already being built";
        Log(IMessageLog::kError, text.c_str());
        return true;
    }
    const CWorkerFileScope scope(path.get());

    // A worker's file is read as an included document is, and its parses
    // charge the load: a REPEAT of workers each playing the whole allowance
    // took minutes.
    if (m_parser != nullptr && !m_parser->TakeDocumentRead(path.get(), "WORKER_MODEL"))
        return true;
    auto worker = std::make_unique<CWorkerSkinModel>();
    worker->GetLoop().Start(-1.0f);
    CSkinModel& workerModel = worker->GetModel();
    bool success;
    {
        CSkinParser parser(m_log);
        if (m_parser != nullptr)
            parser.SetLoadBudget(m_parser->ShareLoadBudget());
        CSkinModelFactory factory(m_log, &parser, &workerModel, nullptr);
        factory.SetEnableAtEnd(false);
        IMessageLog* const previousLog = workerModel.SetLog(m_log);

        success = factory.PreParseModel(path.get());
        if (!success)
            Log(IMessageLog::kError, "Fatal error: model parsing failed");
        if (success)
            if (const char* imported = attributes.GetValue("imported_models"); !Core::IsEmptyString(imported))
            {
                for (const std::string& name : SplitListItems(imported))
                {
                    if (!success)
                        break;
                    ISkinModel* model = m_lookUpDictionary != nullptr
                                            ? FindTypedObject<ISkinModel>(*m_lookUpDictionary, name.c_str(), true)
                                            : nullptr;
                    success = model != nullptr &&
                              ExposeObjectsWithMTProxies(workerModel, *model, workerModel.GetRequiredObjects());
                }
            }
        success = success && factory.ParseModel(path.get(), true);
        if (success)
        {
            if (const char* id = attributes.GetValue("id"))
                workerModel.SetName(id);
            CWorkerSkinModel* owned = worker.release();
            // Owned by this model from here on, whatever the exposure gives:
            // it goes, and stops its thread, with the model.
            m_model->AddDisconnect(owned, 1);
            if (ExposeObjectsWithMTProxies(*m_model, workerModel, m_requiredObjects))
                AddPostBuildCommand(new CWorkerModelPostBuildCommand(owned));
        }
        workerModel.SetLog(previousLog);
        // The collections of a worker deleted below must not be touched later.
        factory.Clear();
    }
    // A failed worker goes now, its thread first.
    worker.reset();
    return true;
}

} // namespace Orrin::AppEngine
