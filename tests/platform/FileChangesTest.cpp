// Every change to a file or the way to it shows in the file's next stamp, and nothing else does.
#include <gtest/gtest.h>

#include "platform/Win32.h"
#include "support/FileChanges.h"

namespace {

using mosri_test::FileChange;
using mosri_test::FileChanges;

TEST(FileStamp, EveryChangeOnTheWayShowsInTheNextStamp) {
  for (const FileChange& change : FileChanges()) {
    SCOPED_TRACE(change.lpszName);
    mosri_test::TempDir dir;
    change.pfnPrepare(dir);
    const std::string strFile = mosri_test::ChangedFile(dir);
    const MOSRI_FILE_STAMP before = MosriFileStamp(strFile.c_str());
    EXPECT_TRUE(MosriSameFileStamp(MosriFileStamp(strFile.c_str()), before)) << "left alone";
    change.pfnChange(dir);
    EXPECT_EQ(!MosriSameFileStamp(MosriFileStamp(strFile.c_str()), before), change.bOfInterest);
  }
}

}  // namespace
