#include "platform/modules/elf_image.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/modules/module.h"
#include "platform/text/concat.h"

namespace storyshell {
namespace {

bool Holds(ByteView image, std::size_t offset, std::size_t size) {
  return offset <= image.size() && size <= image.size() - offset;
}

// The T at `offset`, if the image holds all of it.
template <class T>
std::optional<T> Read(ByteView image, std::size_t offset) {
  if (!Holds(image, offset, sizeof(T))) return std::nullopt;
  T value{};
  std::memcpy(&value, &image[offset], sizeof value);
  return value;
}

// The ELF header of the shell's own library, which a library that it loads must match.
const ElfW(Ehdr) & OwnHeader() {
  static const ElfW(Ehdr) header = [] {
    static const char kAnchor = 0;
    Dl_info library{};
    if (dladdr(&kAnchor, &library) == 0) throw std::logic_error("the shell cannot find its own library");
    ElfW(Ehdr) own{};
    std::memcpy(&own, library.dli_fbase, sizeof own);  // the start of the library's first segment, its header
    return own;
  }();
  return header;
}

std::string MachineName(std::uint16_t machine) {
  constexpr std::array<std::pair<std::uint16_t, std::string_view>, 7> kNames{{
      {EM_X86_64, "x86-64"},
      {EM_386, "x86"},
      {EM_AARCH64, "AArch64"},
      {EM_ARM, "ARM"},
      {EM_RISCV, "RISC-V"},
      {EM_PPC64, "64-bit PowerPC"},
      {EM_S390, "IBM Z"},
  }};
  for (const auto& [number, name] : kNames) {
    if (number == machine) return std::string(name);
  }
  return Concat("machine ", machine);
}

std::string_view WordSize(unsigned char elf_class) {
  if (elf_class == ELFCLASS32) return "32-bit";
  return elf_class == ELFCLASS64 ? "64-bit" : "unknown-width";
}

std::string_view ByteOrder(unsigned char data) {
  if (data == ELFDATA2LSB) return "little-endian";
  return data == ELFDATA2MSB ? "big-endian" : "unknown-endian";
}

// A whole shared object, built as the shell is, read with bounds checked at every step. Each question takes time in
// proportion to the image's size at most.
class LibraryImage {
 public:
  explicit LibraryImage(ByteView image) : image_(image) {
    const auto header = *Read<ElfW(Ehdr)>(image, 0);
    for (std::size_t i = 0; i < header.e_phnum; ++i) {
      segments_.push_back(*Read<ElfW(Phdr)>(image, header.e_phoff + i * sizeof(ElfW(Phdr))));
    }
    symbols_ = Address(DT_SYMTAB);
    names_ = Address(DT_STRTAB);
  }

  // A position-independent executable, which the system's loader refuses to load as a library.
  bool IsProgram() const {
    const auto flags = Dynamic(DT_FLAGS_1);
    return flags && (*flags & DF_1_PIE) != 0;
  }

  // Whether the dynamic symbol table defines `name` where the system's loader looks it up, in its GNU hash table if
  // there is one and else in its older hash table.
  bool Exports(std::string_view name) const {
    if (const auto table = Address(DT_GNU_HASH)) return ExportsByGnuHash(*table, name);
    if (const auto table = Address(DT_HASH)) return ExportsByHash(*table, name);
    return false;
  }

 private:
  // The value of the first entry of the dynamic section with that tag.
  std::optional<ElfW(Xword)> Dynamic(ElfW(Sxword) tag) const {
    for (const ElfW(Phdr) & segment : segments_) {
      if (segment.p_type != PT_DYNAMIC) continue;
      for (std::size_t at = 0; at + sizeof(ElfW(Dyn)) <= segment.p_filesz; at += sizeof(ElfW(Dyn))) {
        const ElfW(Dyn) entry = *Read<ElfW(Dyn)>(image_, segment.p_offset + at);  // the segment lies within
        if (entry.d_tag == DT_NULL) break;
        if (entry.d_tag == tag) return entry.d_un.d_val;
      }
    }
    return std::nullopt;
  }

  // Where in the file the address that the dynamic section gives with `tag` lies.
  std::optional<std::size_t> Address(ElfW(Sxword) tag) const {
    const auto address = Dynamic(tag);
    if (!address) return std::nullopt;
    for (const ElfW(Phdr) & segment : segments_) {
      if (segment.p_type == PT_LOAD && *address >= segment.p_vaddr && *address - segment.p_vaddr < segment.p_filesz) {
        return segment.p_offset + (*address - segment.p_vaddr);
      }
    }
    return std::nullopt;
  }

  // Whether the symbol at `index` is `name` and is defined, as the system's loader takes a symbol that it finds.
  bool Defines(std::size_t index, std::string_view name) const {
    if (!symbols_ || !names_) return false;
    const auto symbol = Read<ElfW(Sym)>(image_, *symbols_ + index * sizeof(ElfW(Sym)));
    if (!symbol || symbol->st_shndx == SHN_UNDEF) return false;
    // The same in either word size.
    const unsigned char type = ELF64_ST_TYPE(symbol->st_info);
    const unsigned char binding = ELF64_ST_BIND(symbol->st_info);
    constexpr unsigned kTypes =
        1U << STT_NOTYPE | 1U << STT_OBJECT | 1U << STT_FUNC | 1U << STT_COMMON | 1U << STT_TLS | 1U << STT_GNU_IFUNC;
    if ((symbol->st_value == 0 && type != STT_TLS) || (kTypes >> type & 1U) == 0) return false;
    if (binding != STB_GLOBAL && binding != STB_WEAK && binding != STB_GNU_UNIQUE) return false;
    const std::size_t at = *names_ + symbol->st_name;
    if (!Holds(image_, at, name.size() + 1)) return false;
    return AsText(image_.subspan(at, name.size())) == name && image_[at + name.size()] == 0;
  }

  bool ExportsByGnuHash(std::size_t table, std::string_view name) const {
    const auto word = [&](std::size_t index) { return Read<std::uint32_t>(image_, table + 4 * index); };
    const auto buckets = word(0);
    const auto first_symbol = word(1);
    const auto bloom_words = word(2);
    const auto bloom_shift = word(3);
    if (!buckets || !first_symbol || !bloom_words || !bloom_shift) return false;
    if (*buckets == 0 || *bloom_words == 0 || *bloom_shift >= 32) return false;
    std::uint32_t hash = 5381;
    for (const char c : name) hash = hash * 33 + static_cast<unsigned char>(c);

    constexpr std::uint32_t kBits = 8 * sizeof(ElfW(Addr));
    const std::size_t bloom = table + 16;
    const auto filter = Read<ElfW(Addr)>(image_, bloom + sizeof(ElfW(Addr)) * ((hash / kBits) & (*bloom_words - 1)));
    if (!filter || ((*filter >> (hash % kBits)) & (*filter >> ((hash >> *bloom_shift) % kBits)) & 1) == 0) return false;

    const std::size_t bucket_start = bloom + std::size_t{*bloom_words} * sizeof(ElfW(Addr));
    const auto first = Read<std::uint32_t>(image_, bucket_start + 4 * std::size_t{hash % *buckets});
    if (!first || *first < *first_symbol) return false;
    const std::size_t chain_start = bucket_start + 4 * std::size_t{*buckets};
    // Each step reads further into the image, so a chain without its end stops at the image's end.
    for (std::size_t index = *first;; ++index) {
      const auto link = Read<std::uint32_t>(image_, chain_start + 4 * (index - *first_symbol));
      if (!link) return false;
      if ((*link | 1) == (hash | 1) && Defines(index, name)) return true;
      if ((*link & 1) != 0) return false;
    }
  }

  bool ExportsByHash(std::size_t table, std::string_view name) const {
    const auto word = [&](std::size_t index) { return Read<std::uint32_t>(image_, table + 4 * index); };
    const auto buckets = word(0);
    const auto chains = word(1);
    if (!buckets || !chains || *buckets == 0) return false;
    std::uint32_t hash = 0;
    for (const char c : name) {
      hash = (hash << 4) + static_cast<unsigned char>(c);
      const std::uint32_t high = hash & 0xf0000000;
      hash ^= high >> 24;
      hash &= ~high;
    }
    auto index = word(2 + hash % *buckets);
    // At most as many steps as there are symbols, so that a chain that runs in a circle ends.
    const std::size_t most = std::min<std::size_t>(*chains, image_.size() / sizeof(ElfW(Sym)));
    for (std::size_t steps = 0; index && *index != STN_UNDEF && steps < most; ++steps) {
      if (Defines(*index, name)) return true;
      index = word(std::size_t{2} + *buckets + *index);
    }
    return false;
  }

  ByteView image_;
  std::vector<ElfW(Phdr)> segments_;
  // Where the symbol table and the names of its symbols lie in the file.
  std::optional<std::size_t> symbols_;
  std::optional<std::size_t> names_;
};

}  // namespace

bool IsWholeSharedObject(ByteView image) {
  const auto header = Read<ElfW(Ehdr)>(image, 0);
  if (!header || !AsText(image).starts_with(ELFMAG) || header->e_type != ET_DYN) return false;
  if (!Holds(image, header->e_phoff, header->e_phnum * sizeof(ElfW(Phdr)))) return false;
  for (std::size_t i = 0; i < header->e_phnum; ++i) {
    const ElfW(Phdr) segment = *Read<ElfW(Phdr)>(image, header->e_phoff + i * sizeof segment);
    if (!Holds(image, segment.p_offset, segment.p_filesz)) return false;
  }
  return true;
}

std::optional<std::string> ForeignBuildOf(ByteView image) {
  if (!AsText(image).starts_with(ELFMAG)) return std::nullopt;
  const ElfW(Ehdr)& own = OwnHeader();
  const auto word_size = Read<unsigned char>(image, EI_CLASS);
  const auto byte_order = Read<unsigned char>(image, EI_DATA);
  if (word_size && *word_size != own.e_ident[EI_CLASS]) {
    return Concat("it is built for ", WordSize(*word_size), " code, and this shell for ",
                  WordSize(own.e_ident[EI_CLASS]), " code");
  }
  if (byte_order && *byte_order != own.e_ident[EI_DATA]) {
    return Concat("it is built for ", ByteOrder(*byte_order), " code, and this shell for ",
                  ByteOrder(own.e_ident[EI_DATA]), " code");
  }
  // In the byte order of the shell's own, which the image has by now.
  const auto machine = Read<std::uint16_t>(image, offsetof(ElfW(Ehdr), e_machine));
  if (machine && *machine != own.e_machine) {
    return Concat("it is built for ", MachineName(*machine), ", and this shell for ", MachineName(own.e_machine));
  }
  return std::nullopt;
}

std::optional<std::string> WhyNotCodeModule(ByteView image) {
  if (auto foreign = ForeignBuildOf(image)) return foreign;
  const auto header = Read<ElfW(Ehdr)>(image, 0);
  if (AsText(image).starts_with(ELFMAG) && header && header->e_type == ET_EXEC) return "it is a program, not a library";
  if (!IsWholeSharedObject(image)) return std::string(kNotWholeSharedObject);
  const LibraryImage library(image);
  if (library.IsProgram()) return "it is a program, not a library";
  if (!library.Exports(kModuleEntrySymbol)) return "it has no entry point: it lacks STORYSHELL_MODULE";
  return std::nullopt;
}

}  // namespace storyshell
