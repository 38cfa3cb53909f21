#include "platform/run_time_heap_windows.h"

#include <windows.h>

#include <cctype>
#include <string_view>

#include "platform/exception_chain_windows.h"

namespace platform::msvc {
namespace {

void* __cdecl ProcessHeapAllocate(std::size_t size) { return ::HeapAlloc(::GetProcessHeap(), 0, size); }
void __cdecl ProcessHeapRelease(void* block) { ::HeapFree(::GetProcessHeap(), 0, block); }

constexpr heap_functions kProcessHeap{ProcessHeapAllocate, ProcessHeapRelease};

const wchar_t* LibraryName(run_time owner) {
  return owner == run_time::ucrtbase ? L"ucrtbase.dll" : L"msvcrt.dll";
}

template <typename Function>
Function FindFunction(HMODULE library, const char* name) {
  // void (*)() is the function pointer type that converts to any other without a warning.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(library, name)));
}

HMODULE ModuleAt(const void* address) {
  HMODULE module = nullptr;
  ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCWSTR>(address), &module);
  return module;
}

bool StartsWithFolded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// The C run-time that `module` imports, read from its import directory.
run_time ImportedRunTime(HMODULE module) {
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto& dos = *reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto& nt = *reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos.e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return run_time::process_heap;
  bool msvcrt = false;
  for (const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       entry->Name != 0; ++entry) {
    const std::string_view name(reinterpret_cast<const char*>(base + entry->Name));
    if (StartsWithFolded(name, "ucrtbase") || StartsWithFolded(name, "vcruntime140") ||
        StartsWithFolded(name, "api-ms-win-crt-")) {
      return run_time::ucrtbase;
    }
    msvcrt = msvcrt || StartsWithFolded(name, "msvcrt.dll");
  }
  return msvcrt ? run_time::msvcrt : run_time::process_heap;
}

// A run-time counts only where its malloc and free can be had: otherwise its texts could not
// be freed the way they were allocated.
bool HasHeap(run_time owner) {
  if (owner == run_time::process_heap) return true;
  const HMODULE library = ::GetModuleHandleW(LibraryName(owner));
  return library != nullptr && ::GetProcAddress(library, "malloc") != nullptr &&
         ::GetProcAddress(library, "free") != nullptr;
}

}  // namespace

run_time CatcherRunTime() noexcept {
  const HMODULE component = ModuleAt(reinterpret_cast<const void*>(&CatcherRunTime));
  for (const EXCEPTION_REGISTRATION_RECORD* frame = ExceptionChainHead();
       frame != nullptr && frame != ExceptionChainEnd(); frame = frame->Next) {
    const HMODULE owner = ModuleAt(reinterpret_cast<const void*>(frame->Handler));
    if (owner == nullptr || owner == component) continue;
    const run_time found = ImportedRunTime(owner);
    return HasHeap(found) ? found : run_time::process_heap;
  }
  return run_time::process_heap;
}

heap_functions HeapOf(run_time owner) noexcept {
  if (owner == run_time::process_heap) return kProcessHeap;
  const HMODULE library = ::GetModuleHandleW(LibraryName(owner));
  return {FindFunction<void*(__cdecl*)(std::size_t)>(library, "malloc"),
          FindFunction<void(__cdecl*)(void*)>(library, "free")};
}

}  // namespace platform::msvc
