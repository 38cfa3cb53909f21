// What the panel takes from Windows and from the C run-time of the universal CRT (ucrtbase.dll,
// with vcruntime140.dll for the C++ run-time), declared here as the player's compiler sees them:
// no header of either exists on this machine. The import libraries come from the .def files
// beside this one.
#pragma once

using size_t = decltype(sizeof(0));
using int32_t = int;
using uint8_t = unsigned char;
using uint16_t = unsigned short;
using uint32_t = unsigned int;
using uint64_t = unsigned long long;
using uintptr_t = unsigned int;
static_assert(sizeof(void*) == 4 && sizeof(uintptr_t) == 4, "the player is a 32-bit program");

// One block of a heap, as HeapWalk reports it.
struct heap_entry {
  void* data;
  unsigned long size;
  unsigned char overhead;
  unsigned char region_index;
  unsigned short flags;  // 4: a block in use
  unsigned long block[4];
};
constexpr unsigned short kHeapEntryBusy = 0x0004;
constexpr unsigned long kModuleFromAddress = 0x4;
constexpr unsigned long kModuleUnchangedCount = 0x2;

extern "C" {
__declspec(dllimport) void* __stdcall LoadLibraryW(const wchar_t* path);
__declspec(dllimport) void* __stdcall GetProcAddress(void* module, const char* name);
__declspec(dllimport) void* __stdcall GetModuleHandleW(const wchar_t* name);
__declspec(dllimport) int __stdcall GetModuleHandleExW(unsigned long flags, const wchar_t* name, void** module);
__declspec(dllimport) void* __stdcall GetProcessHeap();
__declspec(dllimport) int __stdcall HeapValidate(void* heap, unsigned long flags, const void* block);
__declspec(dllimport) int __stdcall HeapWalk(void* heap, heap_entry* entry);
__declspec(dllimport) int __stdcall HeapLock(void* heap);
__declspec(dllimport) int __stdcall HeapUnlock(void* heap);

__declspec(dllimport) void* __cdecl malloc(size_t size);
__declspec(dllimport) void __cdecl free(void* block);
__declspec(dllimport) size_t __cdecl strlen(const char* text);
__declspec(dllimport) int __cdecl strcmp(const char* a, const char* b);
__declspec(dllimport) int __cdecl memcmp(const void* a, const void* b, size_t size);
__declspec(dllimport) void* __cdecl memcpy(void* to, const void* from, size_t size);
__declspec(dllimport) void* __cdecl memset(void* to, int value, size_t size);
// The heap that this run-time's malloc and free use.
__declspec(dllimport) uintptr_t __cdecl _get_heap_handle();
}

inline void* operator new(size_t, void* place) noexcept { return place; }
void operator delete(void* block) noexcept;
void operator delete(void* block, size_t size) noexcept;
