#include "platform/windows/Resources.h"

#include <algorithm>
#include <mutex>

namespace markui {

namespace {

struct ResourceChain {
    std::mutex mutex;
    std::vector<ResourceModule*> modules;  // newest last
    ResourceModule* current = nullptr;     // null: the application module
};

ResourceChain& Chain() {
    static ResourceChain* chain = new ResourceChain;
    return *chain;
}

// The search order: the current module, then the chain newest first, then the application.
std::vector<const ResourceModule*> SearchOrder() {
    ResourceChain& chain = Chain();
    std::lock_guard<std::mutex> lock(chain.mutex);
    std::vector<const ResourceModule*> order;
    if (chain.current) {
        order.push_back(chain.current);
    }
    for (auto it = chain.modules.rbegin(); it != chain.modules.rend(); ++it) {
        order.push_back(*it);
    }
    order.push_back(&ApplicationModule());
    return order;
}

template <class T, class Find>
const T* Search(Find find) {
    for (const ResourceModule* module : SearchOrder()) {
        if (const T* found = find(*module)) {
            return found;
        }
    }
    return nullptr;
}

template <class Map>
auto FindIn(const Map& map, unsigned id) -> const typename Map::mapped_type* {
    auto it = map.find(id);
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace

ResourceModule::ResourceModule(std::wstring name) : m_name(std::move(name)) {}

void ResourceModule::AddDialog(DialogTemplate tmpl) {
    const unsigned id = tmpl.id;
    m_dialogs.insert_or_assign(id, std::move(tmpl));
}

void ResourceModule::AddMenu(MenuTemplate menu) {
    const unsigned id = menu.id;
    m_menus.insert_or_assign(id, std::move(menu));
}

void ResourceModule::AddBitmap(BitmapResource bitmap) {
    const unsigned id = bitmap.id;
    m_bitmaps.insert_or_assign(id, std::move(bitmap));
}

void ResourceModule::AddIcon(IconResource icon) {
    const unsigned id = icon.id;
    m_icons.insert_or_assign(id, std::move(icon));
}

const DialogTemplate* ResourceModule::FindDialog(unsigned id) const {
    return FindIn(m_dialogs, id);
}

const MenuTemplate* ResourceModule::FindMenu(unsigned id) const {
    return FindIn(m_menus, id);
}

const BitmapResource* ResourceModule::FindBitmap(unsigned id) const {
    return FindIn(m_bitmaps, id);
}

const IconResource* ResourceModule::FindIcon(unsigned id) const {
    return FindIn(m_icons, id);
}

ResourceModule& ApplicationModule() {
    static ResourceModule* module = new ResourceModule(L"application");
    return *module;
}

void AddToResourceChain(ResourceModule* module) {
    ResourceChain& chain = Chain();
    std::lock_guard<std::mutex> lock(chain.mutex);
    if (module && module != &ApplicationModule() &&
        std::find(chain.modules.begin(), chain.modules.end(), module) == chain.modules.end()) {
        chain.modules.push_back(module);
    }
}

void RemoveFromResourceChain(ResourceModule* module) {
    ResourceChain& chain = Chain();
    std::lock_guard<std::mutex> lock(chain.mutex);
    std::erase(chain.modules, module);
    if (chain.current == module) {
        chain.current = nullptr;
    }
}

const DialogTemplate* FindDialogTemplate(unsigned id) {
    return Search<DialogTemplate>([id](const ResourceModule& m) { return m.FindDialog(id); });
}

const MenuTemplate* FindMenuTemplate(unsigned id) {
    return Search<MenuTemplate>([id](const ResourceModule& m) { return m.FindMenu(id); });
}

const BitmapResource* FindBitmapResource(unsigned id) {
    return Search<BitmapResource>([id](const ResourceModule& m) { return m.FindBitmap(id); });
}

const IconResource* FindIconResource(unsigned id) {
    return Search<IconResource>([id](const ResourceModule& m) { return m.FindIcon(id); });
}

ScopedResourceModule::ScopedResourceModule(ResourceModule* module)
    : m_previous(AfxGetResourceHandle()) {
    AfxSetResourceHandle(module);
}

ScopedResourceModule::~ScopedResourceModule() {
    AfxSetResourceHandle(m_previous);
}

}  // namespace markui

HINSTANCE AfxGetResourceHandle() {
    markui::ResourceChain& chain = markui::Chain();
    std::lock_guard<std::mutex> lock(chain.mutex);
    return chain.current ? chain.current : &markui::ApplicationModule();
}

void AfxSetResourceHandle(HINSTANCE module) {
    markui::ResourceChain& chain = markui::Chain();
    std::lock_guard<std::mutex> lock(chain.mutex);
    chain.current = module == &markui::ApplicationModule() ? nullptr : module;
}

HINSTANCE AfxGetInstanceHandle() {
    return &markui::ApplicationModule();
}

HICON LoadIconResource(UINT id) {
    return markui::FindIconResource(id) ? IconHandle(id) : nullptr;
}

BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HINSTANCE module) {
    if (!module) {
        return FALSE;
    }
    state.hModule = module;
    state.hResource = module;
    state.bInitialized = TRUE;
    return TRUE;
}

void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL all) {
    (void)all;
    if (state.hModule) {
        markui::RemoveFromResourceChain(state.hModule);
    }
    state = AFX_EXTENSION_MODULE{};
}

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state) : m_module(state.hResource) {
    markui::AddToResourceChain(m_module);
}

CDynLinkLibrary::~CDynLinkLibrary() {
    markui::RemoveFromResourceChain(m_module);
}
