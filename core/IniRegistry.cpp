#include "core/IniRegistry.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/runtime/Sync.h"
#include "platform/text/Paths.h"

namespace {

struct Registry {
    std::mutex mutex;
    // (full path, absolute flag) -> store; a relative name is keyed by the file it resolves to,
    // so a changed module folder gives new stores.
    std::map<std::pair<std::wstring, bool>, std::unique_ptr<CIniFile>> stores;
};

// Never destroyed: stores are saved by Clear at a defined point of shutdown, not by static
// destruction, when the code-page and path settings they need may already be gone.
Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

}  // namespace

CIniFile* IniRegistry::Get(const CString& name, bool bAbsolute) {
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> guard(registry.mutex);
    const CString path = bAbsolute ? name : GetModuleFolder() + name;
    auto& store = registry.stores[{path.StdString(), bAbsolute}];
    if (!store) {
        store = std::make_unique<CIniFile>(name, bAbsolute);
        store->AttachLock(CreateEvent(nullptr, FALSE, TRUE, nullptr));
    }
    return store.get();
}

void IniRegistry::Clear() {
    Registry& registry = TheRegistry();
    std::map<std::pair<std::wstring, bool>, std::unique_ptr<CIniFile>> stores;
    {
        const std::lock_guard<std::mutex> guard(registry.mutex);
        stores.swap(registry.stores);
    }
    // Destroyed outside the mutex: saving may take a while and must not block other lookups.
}
