/*
 * Builds the per-user folder in three steps: look up the Documents directory, settle the two
 * folder names, then join them and, with `create`, make the levels.
 */
#include "product/filter/product_documents_path.h"

#include <memory>

#include "audio/plugin/audio_plugin_dll_file_paths.h"
#include "core/system/folder_paths.h"
#include "core/system/standard_folders.h"

namespace PluginsFilters {

Orrin::Core::CCharString GetProductDocumentsPath(const char* manufacturer, const char* productName, bool create)
{
    char* documents = nullptr;
    Orrin::System::GetUserDocumentsDirectory(&documents);
    // Takes ownership at once, so both returns free the buffer; the check below still reads the
    // raw pointer.
    std::unique_ptr<char[]> documentsHolder(documents);
    if (!documents || !*documents)
        return Orrin::Core::CCharString();

    // A null answer here selects the default name in the call below.
    const char* subFolder = Orrin::Audio::Plugin::GetPackageFolderName(manufacturer);
    const char* name = Orrin::Audio::Plugin::GetPackageFolderName(productName);
    char* path = nullptr;
    Orrin::System::BuildUserPath(documents, subFolder ? subFolder : kDefaultManufacturerName,
                                 name ? name : kDefaultProductName, path, create);
    return Orrin::Core::CCharString(path, true);
}

} // namespace PluginsFilters
