#include "tests/support/ImportReplacement.h"

#include <cstring>

namespace testsupport {
namespace {

// The slot in the import table of module through which its calls of dll's function go.
void** ImportSlot(HMODULE module, const char* dll, const char* function) {
    // A module handle is the address where its image is mapped, and the offsets in its headers
    // count from there.
    auto* base = reinterpret_cast<BYTE*>(module ? module : GetModuleHandleA(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return nullptr;
    // A descriptor without a name ends the table.
    for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         entry->Name; ++entry) {
        if (_stricmp(reinterpret_cast<char*>(base + entry->Name), dll) != 0) continue;
        // Two parallel arrays: the first keeps the names, while the loader has overwritten the
        // second with addresses. Both advance together, so the index of a name is that of its
        // slot.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by ordinal has no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<char*>(byName->Name), function) == 0) {
                return reinterpret_cast<void**>(&slots->u1.Function);
            }
        }
    }
    return nullptr;
}

}  // namespace

ImportReplacement::ImportReplacement(HMODULE module, const char* dll, const char* function,
                                     void* standIn) {
    Replace(ImportSlot(module, dll, function), dll, function, standIn);
}

ImportReplacement::ImportReplacement(DelayedSlot delayed, const char* dll, const char* function,
                                     void* standIn) {
    Replace(delayed.slot, dll, function, standIn);
}

ImportReplacement::~ImportReplacement() {
    if (m_slot) Swap(m_saved);
}

void ImportReplacement::Replace(void** slot, const char* dll, const char* function,
                                void* standIn) {
    HMODULE target = GetModuleHandleA(dll);
    // The function itself, not what the slot holds: a slot not yet bound holds a thunk that would
    // bind it again, over the stand-in.
    m_function = target ? reinterpret_cast<void*>(GetProcAddress(target, function)) : nullptr;
    if (!slot || !m_function) return;
    // Swap works on m_slot, so this must be set first.
    m_slot = slot;
    m_saved = Swap(standIn);
}

void* ImportReplacement::Swap(void* value) {
    DWORD protection = 0;
    // Import tables are often mapped read-only, where a plain write would fault; the old
    // protection is restored afterwards.
    VirtualProtect(m_slot, sizeof(void*), PAGE_READWRITE, &protection);
    void* old = *m_slot;
    *m_slot = value;
    VirtualProtect(m_slot, sizeof(void*), protection, &protection);
    return old;
}

}  // namespace testsupport
