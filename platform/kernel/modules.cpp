// Module and export look-up: the built-in "kernel32" and modules that tests register.
#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "platform/kernel/kernel.h"

namespace kernel {

namespace {

constexpr HMODULE kKernel32 = 1;
const char* const kKernel32Name = "kernel32";

// Machine code calls this through its address, so it is a plain function that lets no
// exception out.
int32_t IsBadCodePtrExport(const void* address) noexcept {
    try {
        return IsBadCodePtr(address) ? 1 : 0;
    } catch (...) {
        // A check that fails with an exception reports the pointer as bad, the cautious answer for
        // a caller about to jump to it.
        return 1;
    }
}

struct Module {
    HMODULE handle = 0;
    std::map<std::string, void*> exports;
};

struct ModuleRegistry {
    std::mutex mutex;
    std::map<std::string, Module> modules;  // by normalised name
    // Numbering starts after the built-in handle, so a registered module cannot be mistaken for
    // kernel32.
    HMODULE next = kKernel32 + 1;
};

ModuleRegistry& Registry() {
    static ModuleRegistry registry;
    return registry;
}

// Module names match without regard to case, with or without ".dll".
std::string NormalisedName(std::string name) {
    // The lambda takes unsigned char because tolower is undefined for negative values other than
    // EOF.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const std::string suffix = ".dll";
    // "USER32.DLL" becomes "user32". A name that is just ".dll" is kept, and only one suffix is
    // removed.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    return name;
}

}  // namespace

HMODULE GetModuleHandleA(const std::string& name) {
    std::string key = NormalisedName(name);
    // Answered without the registry or its lock, as kernel32 has no entry there.
    if (key == kKernel32Name) return kKernel32;
    ModuleRegistry& r = Registry();
    std::lock_guard lock(r.mutex);
    auto it = r.modules.find(key);
    return it == r.modules.end() ? 0 : it->second.handle;
}

void* GetProcAddress(HMODULE module, const std::string& name) {
    if (module == kKernel32) return name == "IsBadCodePtr" ? reinterpret_cast<void*>(&IsBadCodePtrExport) : nullptr;
    ModuleRegistry& r = Registry();
    std::lock_guard lock(r.mutex);
    for (const auto& [key, m] : r.modules) {
        if (m.handle != module) continue;
        auto it = m.exports.find(name);
        return it == m.exports.end() ? nullptr : it->second;
    }
    return nullptr;
}

void RegisterModuleExport(const std::string& module, const std::string& name, void* address) {
    std::string key = NormalisedName(module);
    if (key == kKernel32Name || key.empty()) return;
    ModuleRegistry& r = Registry();
    std::lock_guard lock(r.mutex);
    Module& m = r.modules[key];
    // Handle 0 means that operator[] has just created the entry. Further exports of the module
    // keep its handle, and registering the same export again replaces its address.
    if (m.handle == 0) m.handle = r.next++;
    m.exports[name] = address;
}

void UnregisterModule(const std::string& module) {
    ModuleRegistry& r = Registry();
    std::lock_guard lock(r.mutex);
    // Registering the name again later gives a new handle, so the old one stays unknown. For
    // kernel32 there is nothing to erase, and the call has no effect.
    r.modules.erase(NormalisedName(module));
}

}  // namespace kernel
