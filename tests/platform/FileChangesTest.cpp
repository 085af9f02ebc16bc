// Every change to a file or the way to it shows in the file's next stamp, though a stamp taken
// while nothing changed is kept (on Linux by the inotify watch of the way, which must also
// stay quiet for what does not concern the file).
#include <gtest/gtest.h>

#include "platform/Win32.h"
#include "support/FileChanges.h"
#include "support/TestPaths.h"

#ifndef _WIN32
#include "platform/posix/FileWatch.h"
#endif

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

#ifndef _WIN32
// The watch alone: each change of interest moves the epoch on at the next look, anything else
// costs no new stamp; watched again, the way is quiet until the next change.
TEST(FileWatch, MovesOnForEveryChangeOfInterestOnly) {
  mosri_posix::FileWatch watch;
  for (const FileChange& change : FileChanges()) {
    SCOPED_TRACE(change.lpszName);
    mosri_test::TempDir dir;
    change.pfnPrepare(dir);
    const std::string strFile = mosri_test::NativePath(mosri_test::ChangedFile(dir));
    const unsigned long long nEpoch = watch.Epoch();
    ASSERT_TRUE(watch.Watch(strFile));
    EXPECT_EQ(watch.Epoch(), nEpoch) << "quiet once watched";
    change.pfnChange(dir);
    const unsigned long long nAfter = watch.Epoch();
    EXPECT_EQ(nAfter != nEpoch, change.bOfInterest);
    ASSERT_TRUE(watch.Watch(strFile));
    EXPECT_EQ(watch.Epoch(), nAfter) << "quiet once watched again";
  }
}

TEST(FileWatch, RelativePathsAreNotWatched) {
  mosri_posix::FileWatch watch;
  EXPECT_FALSE(watch.Watch("conf/Mosri.ini"));
  EXPECT_FALSE(watch.Watch(""));
}
#endif

}  // namespace
