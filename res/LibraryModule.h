#pragma once
// The library's own resource module: the dialog templates, menus and bitmaps of every window in
// res/. Each res/ file registers its resources with a static MARKUI_LIBRARY_RESOURCES block; the
// module joins the resource chain when the library attaches, as a process attach would: at
// start-up of a program linked with the static archive (linked whole), or when the shared
// libmarkui_res is loaded. It leaves the chain at process exit (or unload).
//
// Resource ids: one header per template, the ids as `constexpr int` at global scope with the
// system's resource names (IDD_ dialogs, IDC_ controls, IDB_ bitmaps, IDR_ menus, ID_ menu
// commands), so that message maps, tests and scenarios name them and never repeat a number.

#include "platform/windows/Resources.h"

namespace markui {

using ResourceRegistrar = void (*)(ResourceModule& module);

// The library's module; it is in the resource chain from start-up to exit.
ResourceModule& LibraryModule();

// Runs `registrar` on the library's module; returns true so it can initialise a static (the
// res/ library is linked whole, so no registration is dropped).
bool AddLibraryResources(ResourceRegistrar registrar);

}  // namespace markui

// Registers `body` (a statement block using `module`) with the library's resources:
//   MARKUI_LIBRARY_RESOURCES(DlgMarkStatus) { module.AddDialog(...); }
#define MARKUI_LIBRARY_RESOURCES(name)                                      \
    static void RegisterResources_##name(::markui::ResourceModule& module); \
    [[maybe_unused]] static const bool kResourcesRegistered_##name =        \
        ::markui::AddLibraryResources(&RegisterResources_##name);           \
    static void RegisterResources_##name(::markui::ResourceModule& module)
