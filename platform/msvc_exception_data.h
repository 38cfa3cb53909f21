// What 32-bit MSVC code raises a C++ exception with, as its run-time reads it: a structured
// exception with the code 0xE06D7363 and three arguments (a magic number, the object's address
// and its ThrowInfo), and the tables that the ThrowInfo leads to. On x86 every link is a plain
// pointer. Functions in these tables are called as members: the object in ECX.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::msvc {

inline constexpr std::uint32_t kCxxExceptionCode = 0xE06D7363;  // 0xE0000000 | "msc"
// The first argument: the run-time version that raised it. Later versions add to the tables at
// their end, so every one of them carries the fields below.
inline constexpr std::uint32_t kMagic = 0x19930520;
inline constexpr std::uint32_t kLastMagic = 0x19930522;
inline constexpr std::uint32_t kArgumentCount = 3;

#if defined(__GNUC__)
// GCC applies thiscall to plain function pointers as asked, and under -Wpedantic says so.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
#endif
using destructor_function = void(__thiscall*)(void* object);
using copy_function = void(__thiscall*)(void* destination, const void* source);
// The copy constructor of a class with virtual bases takes a flag: 1, build them too.
using copy_with_bases_function = void(__thiscall*)(void* destination, const void* source, int with_bases);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// A class as catch clauses name it: its decorated name (".?AVout_of_range@std@@"), which the
// run-time compares with the catch clause's, after two words of the run-time's own.
template <std::size_t Capacity>
struct type_descriptor {
  const void* type_info_table;  // the run-time's type_info table; not read to match a catch
  void* undecorated_name;       // written by the run-time when type_info::name is asked for
  char name[Capacity];
};

// Where a base class lies in the object: the offset, then -1 and 0 where no virtual base is in
// the way.
struct member_displacement {
  std::int32_t offset;
  std::int32_t virtual_base_table;
  std::int32_t virtual_base_index;
};

// catchable_type::properties
inline constexpr std::uint32_t kSimpleType = 1;       // copied byte for byte
inline constexpr std::uint32_t kHasVirtualBase = 4;   // copy constructor takes the flag above

// One class (or pointer type) that a catch clause may name to catch the object.
struct catchable_type {
  std::uint32_t properties;
  const void* type;  // a type_descriptor
  member_displacement this_displacement;
  std::int32_t size;
  copy_function copy;  // null: copied byte for byte
};

template <std::size_t Count>
struct catchable_type_array {
  std::int32_t count;
  const catchable_type* types[Count];
};

// The most derived class comes first; a ThrowInfo always has at least that one.
struct catchable_type_list_head {
  std::int32_t count;
  const catchable_type* first;
};

struct throw_info {
  std::uint32_t attributes;  // 1: the object is const, 2: volatile
  destructor_function destructor;  // null for an object that needs none
  const void* forward_compatibility;
  const void* catchable_types;  // a catchable_type_array
};

// The object's own class: the first entry of the ThrowInfo's list.
inline const catchable_type& ObjectType(const throw_info& info) {
  return *static_cast<const catchable_type_list_head*>(info.catchable_types)->first;
}

}  // namespace platform::msvc
