#include "platform/foreign_exception_windows.h"

#include <cstring>
#include <new>

namespace platform::msvc {
namespace {

const throw_info& InfoOf(const EXCEPTION_RECORD& raised) {
  return *reinterpret_cast<const throw_info*>(raised.ExceptionInformation[2]);
}

void* ObjectOf(const EXCEPTION_RECORD& raised) { return reinterpret_cast<void*>(raised.ExceptionInformation[1]); }

bool IsCxxException(const EXCEPTION_RECORD& record) {
  return record.ExceptionCode == kCxxExceptionCode && record.NumberParameters >= kArgumentCount &&
         record.ExceptionInformation[0] >= kMagic && record.ExceptionInformation[0] <= kLastMagic;
}

template <typename Function>
Function FindInUcrt(const char* name) {
  const HMODULE ucrt = ::GetModuleHandleW(L"ucrtbase.dll");
  if (ucrt == nullptr) return nullptr;
  // void (*)() is the function pointer type that converts to any other without a warning.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(ucrt, name)));
}

// Copies an object of the class `info` describes from `source` to `destination`, as the
// run-time copies one into a catch clause that takes it by value.
void CopyObject(const throw_info& info, const void* source, void* destination) {
  const catchable_type& type = ObjectType(info);
  if ((type.properties & kSimpleType) != 0 || type.copy == nullptr) {
    std::memcpy(destination, source, static_cast<std::size_t>(type.size));
  } else if ((type.properties & kHasVirtualBase) != 0) {
    reinterpret_cast<copy_with_bases_function>(reinterpret_cast<void (*)()>(type.copy))(destination, source, 1);
  } else {
    type.copy(destination, source);
  }
}

void DestroyObject(const throw_info& info, void* object) {
  if (info.destructor != nullptr) info.destructor(object);
}

}  // namespace

foreign_exception::foreign_exception(const foreign_exception& other)
    : magic_(other.magic_), info_(other.info_), held_(nullptr) {
  if (other.held_ == nullptr) return;
  held_ = ::HeapAlloc(::GetProcessHeap(), 0, ObjectSize(*info_));
  if (held_ == nullptr) throw std::bad_alloc();
  CopyObject(*info_, other.held_, held_);
}

foreign_exception::~foreign_exception() {
  if (held_ == nullptr) return;
  DestroyObject(*info_, held_);
  ::HeapFree(::GetProcessHeap(), 0, held_);
}

boundary_detail::pending_exception foreign_exception::release() noexcept {
  boundary_detail::pending_exception pending{magic_, info_, held_, {}};
  held_ = nullptr;
  return pending;
}

const EXCEPTION_RECORD* RaisedCxxException(const EXCEPTION_RECORD& record) noexcept {
  if (!IsCxxException(record)) return nullptr;
  if (record.ExceptionInformation[2] != 0) return &record;
  // `throw;` raises the exception without its object: the run-time that raised it knows which it
  // handles. Wine's writes it into the record before the exception leaves the catch block.
  using current_exception_t = void**(__cdecl*)();
  const auto current_exception = FindInUcrt<current_exception_t>("__current_exception");
  if (current_exception == nullptr) return nullptr;
  const auto* current = static_cast<const EXCEPTION_RECORD*>(*current_exception());
  return current != nullptr && IsCxxException(*current) && current->ExceptionInformation[2] != 0 ? current : nullptr;
}

void* CopyToHeap(const EXCEPTION_RECORD& raised) {
  const throw_info& info = InfoOf(raised);
  void* held = ::HeapAlloc(::GetProcessHeap(), 0, ObjectSize(info));
  if (held != nullptr) CopyObject(info, ObjectOf(raised), held);
  return held;
}

bool ToBeDestroyed(const EXCEPTION_RECORD& raised) noexcept {
  using to_be_destroyed_t = int(__cdecl*)(const void* object);
  const auto ask = FindInUcrt<to_be_destroyed_t>("_IsExceptionObjectToBeDestroyed");
  return ask == nullptr || ask(ObjectOf(raised)) != 0;
}

void DestroyInPlace(const EXCEPTION_RECORD& raised) { DestroyObject(InfoOf(raised), ObjectOf(raised)); }

void MoveFromHeap(const throw_info& info, void* held, void* destination) {
  CopyObject(info, held, destination);
  DestroyObject(info, held);
  ::HeapFree(::GetProcessHeap(), 0, held);
}

std::size_t ObjectSize(const throw_info& info) noexcept {
  return static_cast<std::size_t>(ObjectType(info).size);
}

}  // namespace platform::msvc
