#pragma once
// Resource modules: a module (the application, the library, a host library) registers its
// dialog templates, menus, bitmaps and icons. Lookups search the current resource module first
// and then every module of the resource chain, newest first, so a library's resources join the
// host's when its module attaches. ScopedResourceModule switches the current module for one
// call and restores it on every path out of the scope.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/Messages.h"
#include "platform/windows/Template.h"

namespace markui {

struct MenuItemTemplate {
    UINT id = 0;  // 0 with an empty caption and no popup: a separator
    std::wstring caption;
    std::vector<MenuItemTemplate> popup;  // non-empty: the item opens this popup
    bool separator = false;
};

struct MenuTemplate {
    unsigned id = 0;
    std::vector<MenuItemTemplate> items;  // usually one popup per entry ("PenMenu")
};

// A bitmap: width x height pixels, 0xAARRGGBB, rows top down.
struct BitmapResource {
    unsigned id = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

struct IconResource {
    unsigned id = 0;
    std::wstring name;  // what the icon shows, for snapshots ("ready level low")
    int width = 32;
    int height = 32;
    std::vector<std::uint32_t> pixels;
};

class ResourceModule {
public:
    explicit ResourceModule(std::wstring name);

    const std::wstring& Name() const { return m_name; }
    // Adding a resource with an id already present replaces it.
    void AddDialog(DialogTemplate tmpl);
    void AddMenu(MenuTemplate menu);
    void AddBitmap(BitmapResource bitmap);
    void AddIcon(IconResource icon);
    // Null when this module has no resource with that id.
    const DialogTemplate* FindDialog(unsigned id) const;
    const MenuTemplate* FindMenu(unsigned id) const;
    const BitmapResource* FindBitmap(unsigned id) const;
    const IconResource* FindIcon(unsigned id) const;

private:
    std::wstring m_name;
    std::map<unsigned, DialogTemplate> m_dialogs;
    std::map<unsigned, MenuTemplate> m_menus;
    std::map<unsigned, BitmapResource> m_bitmaps;
    std::map<unsigned, IconResource> m_icons;
};

// The application's own module (always at the end of the chain).
ResourceModule& ApplicationModule();

// Joins / leaves the resource chain. Registering twice or removing an unknown module does
// nothing.
void AddToResourceChain(ResourceModule* module);
void RemoveFromResourceChain(ResourceModule* module);

// Lookups through the current module and the chain; null when no module has it.
const DialogTemplate* FindDialogTemplate(unsigned id);
const MenuTemplate* FindMenuTemplate(unsigned id);
const BitmapResource* FindBitmapResource(unsigned id);
const IconResource* FindIconResource(unsigned id);

// Makes `module` the current resource module until the scope ends, whichever way it ends.
class ScopedResourceModule {
public:
    explicit ScopedResourceModule(ResourceModule* module);
    ~ScopedResourceModule();
    ScopedResourceModule(const ScopedResourceModule&) = delete;
    ScopedResourceModule& operator=(const ScopedResourceModule&) = delete;

private:
    ResourceModule* m_previous;
};

}  // namespace markui

// Module handles are resource modules.
using HINSTANCE = markui::ResourceModule*;
using HMODULE = HINSTANCE;

// Icons and bitmaps are named by their resource id.
struct HICON__;
using HICON = HICON__*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;
inline HICON IconHandle(unsigned id) {
    return reinterpret_cast<HICON>(static_cast<UINT_PTR>(id));
}
inline unsigned IconId(HICON icon) {
    return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(icon));
}
inline HBITMAP BitmapHandle(unsigned id) {
    return reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(id));
}
inline unsigned BitmapId(HBITMAP bitmap) {
    return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(bitmap));
}

// The current resource module (the application's until switched) and the switch.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
HINSTANCE AfxGetInstanceHandle();

// An icon of the resource chain; null when there is none.
HICON LoadIconResource(UINT id);

// Extension-library registration: at process attach a library initialises its module state
// and joins the resource chain (CDynLinkLibrary); at detach it leaves it again.
struct AFX_EXTENSION_MODULE {
    BOOL bInitialized = FALSE;
    HINSTANCE hModule = nullptr;
    HINSTANCE hResource = nullptr;
};

// Returns FALSE for a null module.
BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HINSTANCE module);
// Removes the module from the resource chain (if it is in it) and clears the state.
void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL all = FALSE);

// While it lives, the extension module's resources are in the chain.
class CDynLinkLibrary {
public:
    explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state);
    ~CDynLinkLibrary();
    CDynLinkLibrary(const CDynLinkLibrary&) = delete;
    CDynLinkLibrary& operator=(const CDynLinkLibrary&) = delete;

private:
    HINSTANCE m_module;
};
