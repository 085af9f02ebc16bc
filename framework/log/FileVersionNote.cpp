// ReadFileVersion on Linux: the version note of the ELF file, through libelf.
#include <gelf.h>
#include <libelf.h>
#include <string.h>

#include <memory>

#include "framework/log/FileHandle.h"
#include "framework/log/FileVersion.h"

namespace mosfact {
namespace {

const char kNoteName[] = "Mosri";
const unsigned kNoteType = 1;
const size_t kNoteWords = 4;

struct ElfEnd {
  void operator()(Elf* pElf) const { elf_end(pElf); }
};

bool FindNote(Elf* pElf, FileVersion* pVersion) {
  for (Elf_Scn* pSection = elf_nextscn(pElf, nullptr); pSection; pSection = elf_nextscn(pElf, pSection)) {
    GElf_Shdr header;
    if (!gelf_getshdr(pSection, &header) || header.sh_type != SHT_NOTE) continue;
    Elf_Data* pData = elf_getdata(pSection, nullptr);
    if (!pData || !pData->d_buf) continue;
    GElf_Nhdr note;
    size_t nNameAt = 0, nDescAt = 0;
    for (size_t nAt = 0; (nAt = gelf_getnote(pData, nAt, &note, &nNameAt, &nDescAt)) != 0;) {
      const char* pBytes = static_cast<const char*>(pData->d_buf);
      if (note.n_type != kNoteType || note.n_namesz != sizeof kNoteName ||
          memcmp(pBytes + nNameAt, kNoteName, sizeof kNoteName) != 0 || note.n_descsz != kNoteWords * 4) {
        continue;
      }
      uint32_t words[kNoteWords];
      memcpy(words, pBytes + nDescAt, sizeof words);  // gelf_getnote checked the bounds
      pVersion->nMajor = words[0];
      pVersion->nMinor = words[1];
      pVersion->nPatch = words[2];
      pVersion->nBuild = words[3];
      return true;
    }
  }
  return false;
}

}  // namespace

bool ReadFileVersion(const std::string& strPath, FileVersion* pVersion) {
  // Through the platform layer, which takes the path in the ANSI code page and either separator.
  FileHandle file(CreateFileA(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsOpen() || elf_version(EV_CURRENT) == EV_NONE) return false;
  // The layer's handle is the file descriptor.
  std::unique_ptr<Elf, ElfEnd> elf(
      elf_begin(static_cast<int>(reinterpret_cast<intptr_t>(file.Get())), ELF_C_READ, nullptr));
  return elf && elf_kind(elf.get()) == ELF_K_ELF && FindNote(elf.get(), pVersion);
}

}  // namespace mosfact
