/*
 * Keeps at most one ControlClass per control kind in an array indexed by the kind's value, which
 * registration fills and lookup reads.
 */
#include "platform/windows/ControlClass.h"

#include <array>
#include <optional>

namespace markui {

namespace {

using Registry =
    std::array<std::optional<ControlClass>, static_cast<size_t>(ControlKind::Custom) + 1>;

// Filled by the controls' static initialisers before main, read-only afterwards.
Registry& TheRegistry() {
    // Built on first use, so a registration from another source's static initialiser finds it
    // ready in whatever order they run.
    static Registry registry;
    return registry;
}

}  // namespace

bool RegisterControlClass(ControlKind kind, const ControlClass& cls) {
    TheRegistry()[static_cast<size_t>(kind)] = cls;
    return true;
}

const ControlClass* FindControlClass(ControlKind kind) {
    const std::optional<ControlClass>& entry = TheRegistry()[static_cast<size_t>(kind)];
    return entry ? &*entry : nullptr;
}

}  // namespace markui
