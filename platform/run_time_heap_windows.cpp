#include "platform/run_time_heap_windows.h"

#include <windows.h>

#include <cctype>
#include <string_view>

#include "platform/exception_chain_windows.h"

namespace platform::msvc {
namespace {

void* __cdecl process_heap_allocate(std::size_t size) { return ::HeapAlloc(::GetProcessHeap(), 0, size); }
void __cdecl process_heap_release(void* block) { ::HeapFree(::GetProcessHeap(), 0, block); }

constexpr heap_functions kProcessHeap{process_heap_allocate, process_heap_release};

const wchar_t* library_name(run_time owner) {
  return owner == run_time::ucrtbase ? L"ucrtbase.dll" : L"msvcrt.dll";
}

template <typename Function>
Function find_function(HMODULE library, const char* name) {
  // void (*)() is the function pointer type that converts to any other without a warning.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(library, name)));
}

HMODULE module_at(const void* address) {
  HMODULE module = nullptr;
  ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCWSTR>(address), &module);
  return module;
}

bool starts_with_folded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// The C run-time that `module` imports, read from its import directory.
run_time imported_run_time(HMODULE module) {
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto& dos = *reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto& nt = *reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos.e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return run_time::process_heap;
  bool msvcrt = false;
  for (const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       entry->Name != 0; ++entry) {
    const std::string_view name(reinterpret_cast<const char*>(base + entry->Name));
    if (starts_with_folded(name, "ucrtbase") || starts_with_folded(name, "vcruntime140") ||
        starts_with_folded(name, "api-ms-win-crt-")) {
      return run_time::ucrtbase;
    }
    msvcrt = msvcrt || starts_with_folded(name, "msvcrt.dll");
  }
  return msvcrt ? run_time::msvcrt : run_time::process_heap;
}

// A run-time counts only where its malloc and free can be had: otherwise its texts could not
// be freed the way they were allocated.
bool has_heap(run_time owner) {
  if (owner == run_time::process_heap) return true;
  const HMODULE library = ::GetModuleHandleW(library_name(owner));
  return library != nullptr && ::GetProcAddress(library, "malloc") != nullptr &&
         ::GetProcAddress(library, "free") != nullptr;
}

}  // namespace

run_time catcher_run_time() noexcept {
  const HMODULE component = module_at(reinterpret_cast<const void*>(&catcher_run_time));
  for (const EXCEPTION_REGISTRATION_RECORD* frame = exception_chain_head();
       frame != nullptr && frame != exception_chain_end(); frame = frame->Next) {
    const HMODULE owner = module_at(reinterpret_cast<const void*>(frame->Handler));
    if (owner == nullptr || owner == component) continue;
    const run_time found = imported_run_time(owner);
    return has_heap(found) ? found : run_time::process_heap;
  }
  return run_time::process_heap;
}

heap_functions heap_of(run_time owner) noexcept {
  if (owner == run_time::process_heap) return kProcessHeap;
  const HMODULE library = ::GetModuleHandleW(library_name(owner));
  return {find_function<void*(__cdecl*)(std::size_t)>(library, "malloc"),
          find_function<void(__cdecl*)(void*)>(library, "free")};
}

}  // namespace platform::msvc
