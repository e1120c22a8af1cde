/*
 * Turns the plug-ins listed by one file into a single loaded value, asking the user when there is
 * a choice. LoadPluginFile clears the failure reason, lets ChooseShellPlugin copy the listed
 * factories and pick one, and creates the value from it. If that fails, ShowPluginLoadError
 * reports it, unless plug-ins were listed and none was chosen. The reason is kept per thread, so
 * it has to be set on the thread that later shows the error.
 */
#include "hosting/plugin_file_loader.h"

#include <memory>
#include <string>
#include <vector>

#include "core/files/file_path.h"
#include "core/system/dynamic_library.h"
#include "core/system/message_box.h"
#include "gui/native_utilities.h"
#include "gui/native_window.h"
#include "gui/objc_support.h"
#include "widgets/drop_down_dialog.h"

namespace Orrin::Audio::PluginHost {

namespace {

// With no parent, no view, or a view that is in no window, the key window stands in.
id WindowOf(GUI::IWidget* parent)
{
    id view = parent ? GUI::GetNativeHandle(parent) : nil;
    id window = view ? objc_msgSend<id>(view, GUI::Private::Selector("window")) : nil;
    return window ? window : GUI::GetKeyWindow();
}

thread_local std::string t_loadFailure;

} // namespace

void SetPluginLoadFailure(const char* reason)
{
    t_loadFailure = reason ? reason : "";
}

std::string TakePluginLoadFailure()
{
    std::string reason;
    // Swapping with an empty string hands out the text and clears the stored one in a single step.
    reason.swap(t_loadFailure);
    return reason;
}

CFBundleRef LoadPluginBundle(const char* path, bool* wasNotLoaded)
{
    // A failure before the loader runs (no such bundle) must not report an
    // older one of the loader's.
    delete[] System::GetDynamicLibraryError();
    CFBundleRef bundle = System::LoadBundle(path, wasNotLoaded);
    if (!bundle)
    {
        // The message is an array that the caller frees, hence the array form of unique_ptr.
        // Without a message the stored reason stays as it was.
        const std::unique_ptr<char[]> reason(System::GetDynamicLibraryError());
        if (reason)
            SetPluginLoadFailure(reason.get());
    }
    return bundle;
}

IAudioPluginPropertyValueFactory* ChooseShellPlugin(GUI::IWidget* parent, IPluginFactoryIterator& iterator,
                                                    const char* formatName, bool* listed)
{
    std::vector<std::unique_ptr<IAudioPluginPropertyValueFactory>> kept;
    // The factories are cloned so that they can outlive the iterator's current item. The vector
    // owns the clones, so a return that releases none of them deletes them all.
    for (iterator.First(); !iterator.IsEnd() && kept.size() < static_cast<size_t>(kMaxShellPlugins);
         iterator.Next())
        kept.emplace_back(iterator.GetItem().Clone());
    // Not being at the end means that the limit stopped the loop: 4096 plug-ins give no warning,
    // 4097 do.
    if (!iterator.IsEnd())
    {
        iterator.SetEnd();
        const std::string text = "The file lists more than " + std::to_string(kMaxShellPlugins) +
                                 " plug-ins; only the first " + std::to_string(kMaxShellPlugins) + " are offered.";
        GUI::ShowWarningMessageBox(WindowOf(parent), text.c_str(), "Plug-In Shell");
    }
    // Set before the dialog, so that a null result with a true flag means plug-ins were there but
    // none was chosen.
    if (listed)
        *listed = !kept.empty();
    if (kept.empty())
        return nullptr;
    if (kept.size() == 1)
        return kept.front().release();

    GUI::Dialogs::CDropDownDialog dialog;
    dialog.SetTitle((std::string(formatName ? formatName : "") + " Plug-In Shell - Select").c_str());
    dialog.SetMessage("Please select the plug-in to insert:");
    for (const auto& factory : kept)
        dialog.AddItem(factory->GetName());
    if (!dialog.CreateForNativeParent(WindowOf(parent)))
        return nullptr;
    int index = -1;
    // The index stays -1 until the dialog writes one, so the range check also covers a dialog
    // accepted without a selection.
    if (!dialog.RunModal(index) || index < 0 || index >= static_cast<int>(kept.size()))
        return nullptr;
    return kept[static_cast<size_t>(index)].release();
}

void ShowPluginLoadError(GUI::IWidget* parent, const char* name, const char* formatName)
{
    std::string text = std::string("Could not load \"") + (name ? name : "") +
                       "\"\n\nPlease check that this is a compatible 64-bit Intel " + (formatName ? formatName : "") +
                       " plug-in.";
    if (!t_loadFailure.empty())
        text += "\n\n" + t_loadFailure;
    // The text already holds the reason, so it is dropped before the box opens and cannot turn up
    // in a later error.
    t_loadFailure.clear();
    GUI::ShowErrorMessageBox(WindowOf(parent), text.c_str(), "Error Loading the Plug-In");
}

DataModel::Objects::IDynamicPropertyValue* LoadPluginFile(IPluginFactoryIterator& iterator, const char* path,
                                                          const char* formatName)
{
    SetPluginLoadFailure(nullptr);
    // The listing is made once: starting it runs the plug-in's entry.
    bool listed = false;
    std::unique_ptr<IAudioPluginPropertyValueFactory> chosen(
        ChooseShellPlugin(nullptr, iterator, formatName, &listed));
    // A chosen factory that makes no value falls through to the error box; a null choice from a
    // list that had plug-ins returns without a message.
    if (chosen)
    {
        if (IAudioPluginPropertyValue* value = chosen->CreateValue())
            return value;
    }
    else if (listed)
        return nullptr;
    const System::CFilePath file(path);
    const std::unique_ptr<char[]> name(file.GetFileNameWithoutExtension());
    ShowPluginLoadError(nullptr, name ? name.get() : "", formatName);
    return nullptr;
}

} // namespace Orrin::Audio::PluginHost
