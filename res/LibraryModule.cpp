#include "res/LibraryModule.h"

#include <memory>

namespace markui {

ResourceModule& LibraryModule() {
    static ResourceModule module{L"markui"};
    return module;
}

bool AddLibraryResources(ResourceRegistrar registrar) {
    registrar(LibraryModule());
    return true;
}

namespace {

// What a process attach does for an extension library: its module joins the resource chain
// for the life of the process, and leaves it at detach.
class LibraryAttachment {
public:
    LibraryAttachment() {
        AfxInitExtensionModule(m_state, &LibraryModule());
        m_link = std::make_unique<CDynLinkLibrary>(m_state);
    }
    ~LibraryAttachment() {
        m_link.reset();
        AfxTermExtensionModule(m_state);
    }

private:
    AFX_EXTENSION_MODULE m_state;
    std::unique_ptr<CDynLinkLibrary> m_link;
};

const LibraryAttachment kAttachment;

}  // namespace
}  // namespace markui
