// Installs the factories of this library's GUI action types in the table the
// skin's user-interface handler registers from.
#include "actions/gui/launch_color_dialog_action.h"
#include "actions/gui/launch_file_dialog_action.h"
#include "actions/gui/launch_folder_select_dialog_action.h"
#include "actions/gui/object_clipboard_actions.h"
#include "actions/gui/object_file_actions.h"
#include "actions/gui/show_message_box_action.h"
#include "skin/built_in_gui_action_creators.h"

namespace Orrin::AppEngine::GUIActions {
namespace {

// Each instantiation is an ordinary function with one shared signature, so installing a name hands
// over a function address and builds no factory; the factory is created when that function is
// called.
template <typename Factory>
ICustomActionFactory* Create()
{
    return new Factory;
}

bool InstallAll()
{
    bool installed = true;
    const auto install = [&](const char* name, BuiltInGUIActionCreator creator) {
        // The call stands before the && so that it runs even after an earlier refusal. With the
        // operands swapped, one false would short-circuit the rest and leave the later names out.
        installed = SetBuiltInGUIActionCreator(name, creator) && installed;
    };
    install("DisplayColorDialog", &Create<CLaunchColorDialogActionFactory>);
    install("DisplayFileOpenDialog", &Create<CLaunchFileOpenDialogActionFactory>);
    install("DisplayFileSaveDialog", &Create<CLaunchFileSaveDialogActionFactory>);
    install("DisplayFolderSelectDialog", &Create<CLaunchFolderSelectDialogActionFactory>);
    install("DisplayMessageBox", &Create<CShowMessageBoxActionFactory>);
    install("DisplayObjectLoadDialog", &Create<CLaunchObjectLoadDialogActionFactory>);
    install("DisplayObjectSaveDialog", &Create<CLaunchObjectSaveDialogActionFactory>);
    install("CopyObject", &Create<CCopyObjectActionFactory>);
    install("PasteObject", &Create<CPasteObjectActionFactory>);
    install("LoadObject", &Create<CLoadObjectActionFactory>);
    install("SaveObject", &Create<CSaveObjectActionFactory>);
    return installed;
}

// Initialising this constant is what runs the installation. Initialisation order between
// translation units is not fixed, so another file's static initialiser can't count on these names
// being present.
[[maybe_unused]] const bool g_installed = InstallAll();

} // namespace
} // namespace Orrin::AppEngine::GUIActions
