/* The version of the ELF library it is linked into, where Windows binaries carry a version
 * resource: a note of name "Mosri" and type 1 whose description holds the four numbers of the
 * Windows file version (MAJOR, MINOR, PATCH, 0) as 32-bit words. framework/FileVersionNote.cpp
 * reads it from the file. */
#include <stdint.h>

#include "mosri/Version.h"

struct MosriVersionNote {
  uint32_t nNameBytes;
  uint32_t nDescriptionBytes;
  uint32_t nType;
  char szName[8]; /* "Mosri" and its terminator, padded to 4 bytes */
  uint32_t version[4];
};

/* A section whose name begins with ".note" is a note section (SHT_NOTE), kept by the link. */
__attribute__((section(".note.mosri.version"), aligned(4), used))
static const struct MosriVersionNote kMosriVersionNote = {
    6, 16, 1, "Mosri", {MOSRI_VERSION_MAJOR, MOSRI_VERSION_MINOR, MOSRI_VERSION_PATCH, 0}};
