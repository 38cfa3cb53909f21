#include "platform/own_exception_windows.h"

#include <windows.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <typeinfo>

#include "platform/msvc_exception_data.h"
#include "platform/run_time_heap_windows.h"

namespace platform::msvc {
namespace {

// MSVC's std::exception: its table, its text, and whether the object frees the text.
struct exception_object {
  const void* table;
  const char* text;
  bool owns_text;
};
static_assert(sizeof(exception_object) == 12, "MSVC's std::exception is three words on x86");
static_assert(sizeof(exception_object) <= sizeof(boundary_detail::pending_exception::own),
              "the boundary keeps the object in its frame");

#pragma GCC diagnostic push
// GCC applies thiscall to functions outside classes as asked, and under -Wpedantic says so.
// The object and table functions are called by MSVC code as members: the object in ECX.
#pragma GCC diagnostic ignored "-Wattributes"

void __thiscall DestroyObject(void* object);
void* __thiscall DeleteObject(exception_object* self, unsigned int flags);
const char* __thiscall ObjectText(const exception_object* self);
void __thiscall CopyObject(void* destination, const void* source);

// The object's table, one per run-time: the table tells whose heap the text is on, also in the
// copies that the catcher's run-time has made. The word before slot 0, where MSVC keeps the
// class's RTTI locator, is empty: typeid and dynamic_cast are not offered on these objects.
struct object_table {
  const void* locator;
  void*(__thiscall* delete_slot)(exception_object* self, unsigned int flags);
  const char*(__thiscall* what_slot)(const exception_object* self);
};

const object_table kTables[kRunTimeCount] = {
    {nullptr, DeleteObject, ObjectText},
    {nullptr, DeleteObject, ObjectText},
    {nullptr, DeleteObject, ObjectText},
};

const void* TableFor(run_time owner) { return &kTables[static_cast<std::size_t>(owner)].delete_slot; }

run_time OwnerOf(const exception_object& object) {
  for (std::size_t i = 0; i < kRunTimeCount; ++i) {
    if (object.table == &kTables[i].delete_slot) return static_cast<run_time>(i);
  }
  return run_time::process_heap;
}

// `text` on the owner's heap; null where it cannot be had.
char* CopyText(run_time owner, const char* text) {
  const std::size_t size = std::strlen(text) + 1;
  void* block = HeapOf(owner).allocate(size);
  if (block != nullptr) std::memcpy(block, text, size);
  return static_cast<char*>(block);
}

void __thiscall DestroyObject(void* object) {
  auto& self = *static_cast<exception_object*>(object);
  if (self.owns_text) HeapOf(OwnerOf(self)).release(const_cast<char*>(self.text));
  self.text = nullptr;
  self.owns_text = false;
}

void* __thiscall DeleteObject(exception_object* self, unsigned int flags) {
  const run_time owner = OwnerOf(*self);
  DestroyObject(self);
  if ((flags & 1) != 0) HeapOf(owner).release(self);
  return self;
}

const char* __thiscall ObjectText(const exception_object* self) {
  return self->text != nullptr ? self->text : "Unknown exception";
}

// As MSVC's std::exception copies itself: a text that the object owns is copied, with the same
// run-time, and where that fails the copy has none.
void __thiscall CopyObject(void* destination, const void* source) {
  const auto& from = *static_cast<const exception_object*>(source);
  auto& to = *static_cast<exception_object*>(destination);
  to.table = from.table;
  to.text = from.owns_text && from.text != nullptr ? CopyText(OwnerOf(from), from.text) : from.text;
  to.owns_text = from.owns_text && to.text != nullptr;
}

#pragma GCC diagnostic pop

constexpr std::size_t kMaxClasses = 8;
constexpr std::size_t kNameCapacity = 128;

// The tables of one C++ class of the component's errors, built on its first raise and kept for
// the module's life: objects raised with them may outlive the raise (a copy the catcher keeps).
struct class_tables {
  const std::type_info* key;
  class_tables* next;
  throw_info info;
  catchable_type_array<kMaxClasses> list;
  catchable_type types[kMaxClasses];
  type_descriptor<kNameCapacity> names[kMaxClasses];
};

// Reads a length-prefixed name ("18exception_overflow") off the front of `rest`.
bool TakeSourceName(std::string_view& rest, std::string_view& name) {
  std::size_t length = 0;
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
    length = length * 10 + static_cast<std::size_t>(rest[digits] - '0');
    if (length > rest.size()) return false;
    ++digits;
  }
  if (digits == 0 || length == 0 || digits + length > rest.size()) return false;
  name = rest.substr(digits, length);
  rest.remove_prefix(digits + length);
  return true;
}

// The MSVC decorated name of the class that this compiler's RTTI names `mangled`:
// "N3pfc18exception_overflowE" gives ".?AVexception_overflow@pfc@@", "St9bad_alloc" gives
// ".?AVbad_alloc@std@@". False for anything but a class in plain namespaces and classes (a
// template, an ABI tag), which no catch clause of the panel names.
bool MsvcClassName(std::string_view mangled, char (&out)[kNameCapacity]) {
  constexpr std::size_t kMaxDepth = 8;
  std::string_view scopes[kMaxDepth];
  std::size_t depth = 0;
  const bool nested = !mangled.empty() && mangled.front() == 'N';
  if (nested) mangled.remove_prefix(1);
  if (mangled.substr(0, 2) == "St") {
    scopes[depth++] = "std";
    mangled.remove_prefix(2);
  }
  do {
    if (depth == kMaxDepth || !TakeSourceName(mangled, scopes[depth++])) return false;
  } while (nested && !mangled.empty() && mangled.front() != 'E');
  if (mangled != (nested ? "E" : "")) return false;

  // The innermost name first, each followed by "@", the whole closed by another "@".
  std::size_t length = 4 + 1;
  for (std::size_t i = 0; i < depth; ++i) length += scopes[i].size() + 1;
  if (length >= kNameCapacity) return false;
  char* end = std::copy_n(".?AV", 4, out);
  for (std::size_t i = depth; i-- > 0;) {
    end = std::copy(scopes[i].begin(), scopes[i].end(), end);
    *end++ = '@';
  }
  *end++ = '@';
  *end = '\0';
  return true;
}

// Fills `tables` for the class `type` and its bases, most derived first. Classes of errors
// derive in a single line; where another kind of class comes, the line ends there, and
// std::exception, which every error derives from, ends it in any case.
void BuildTables(const std::type_info& type, class_tables& tables) {
  tables.key = &type;
  std::size_t count = 0;
  const auto add = [&tables, &count](const char* mangled) {
    auto& descriptor = tables.names[count];
    if (!MsvcClassName(mangled, descriptor.name)) return;
    tables.types[count] = {0, &descriptor, {0, -1, 0}, sizeof(exception_object), CopyObject};
    tables.list.types[count] = &tables.types[count];
    ++count;
  };
  for (const std::type_info* step = &type; step != nullptr && *step != typeid(std::exception);) {
    if (count < kMaxClasses - 1) add(step->name());
    const auto* single = dynamic_cast<const abi::__si_class_type_info*>(step);
    step = single != nullptr ? single->__base_type : nullptr;
  }
  add(typeid(std::exception).name());
  tables.list.count = static_cast<std::int32_t>(count);
  tables.info = {0, DestroyObject, nullptr, &tables.list};
}

// Built while the module loads, so that they are there when memory has run out.
struct prebuilt_tables {
  prebuilt_tables() {
    BuildTables(typeid(std::exception), standard_exception);
    BuildTables(typeid(std::bad_alloc), bad_alloc);
    bad_alloc.next = &standard_exception;
  }
  class_tables standard_exception{};
  class_tables bad_alloc{};
};
prebuilt_tables g_prebuilt;

SRWLOCK g_cache_lock = SRWLOCK_INIT;
class_tables* g_cache = &g_prebuilt.bad_alloc;

// The tables of `type`; without memory for new ones, those of its nearest prebuilt base.
const class_tables& TablesFor(const std::type_info& type, bool bad_alloc) {
  ::AcquireSRWLockExclusive(&g_cache_lock);
  class_tables* found = g_cache;
  while (found != nullptr && *found->key != type) found = found->next;
  if (found == nullptr) {
    if (void* block = ::HeapAlloc(::GetProcessHeap(), 0, sizeof(class_tables))) {
      found = new (block) class_tables{};
      BuildTables(type, *found);
      found->next = g_cache;
      g_cache = found;
    }
  }
  ::ReleaseSRWLockExclusive(&g_cache_lock);
  if (found != nullptr) return *found;
  return bad_alloc ? g_prebuilt.bad_alloc : g_prebuilt.standard_exception;
}

}  // namespace

boundary_detail::pending_exception DescribeOwnException(const std::exception* error) noexcept {
  const std::type_info& type = error != nullptr ? typeid(*error) : typeid(std::exception);
  const bool bad_alloc = dynamic_cast<const std::bad_alloc*>(error) != nullptr;
  const class_tables& tables = TablesFor(type, bad_alloc);
  // std::bad_alloc itself says what MSVC's says; every other class says what it says.
  const char* message = error == nullptr ? nullptr : type == typeid(std::bad_alloc) ? "bad allocation" : error->what();

  const run_time owner = CatcherRunTime();
  exception_object object{TableFor(owner), nullptr, false};
  if (message != nullptr) {
    object.text = CopyText(owner, message);
    object.owns_text = object.text != nullptr;
    // Out of memory for the text too: MSVC's own bad_alloc holds a constant text.
    if (object.text == nullptr && bad_alloc) object.text = "bad allocation";
  }
  boundary_detail::pending_exception pending{kMagic, &tables.info, nullptr, {}};
  std::memcpy(pending.own, &object, sizeof(object));
  return pending;
}

}  // namespace platform::msvc
