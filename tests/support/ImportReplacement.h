// Points one import of a module at a stand-in while the object lives, so that a test can record
// what the code asks of the system or of a suite library, or change what it answers. The stand-in
// reaches the function itself through Original().
#pragma once

#include <windows.h>

namespace testsupport {

class ImportReplacement {
public:
    // An import that the loader bound: `function` of `dll` in the import table of `module` (null
    // for this program).
    ImportReplacement(HMODULE module, const char* dll, const char* function, void* standIn);
    // An import that is bound at its first call: the slot is its `__imp_` symbol from the
    // delay-import library, `function` of `dll` (which must be loaded) what it binds to.
    struct DelayedSlot {
        void** slot;
    };
    ImportReplacement(DelayedSlot delayed, const char* dll, const char* function, void* standIn);
    ~ImportReplacement();
    ImportReplacement(const ImportReplacement&) = delete;
    ImportReplacement& operator=(const ImportReplacement&) = delete;

    // False when the import or the function was not found; nothing is replaced then.
    bool Replaced() const { return m_slot != nullptr; }

    template <typename Function>
    Function Original() const {
        return reinterpret_cast<Function>(m_function);
    }

private:
    void Replace(void** slot, const char* dll, const char* function, void* standIn);
    void* Swap(void* value);

    void** m_slot = nullptr;
    void* m_saved = nullptr;
    void* m_function = nullptr;
};

}  // namespace testsupport
