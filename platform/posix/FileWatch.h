// Tells, with one non-blocking read of an inotify descriptor, that nothing on the way to a set
// of files has changed since they were watched, so that a stamp taken then still holds.
//
// A path is watched along its resolution: every folder the kernel looks a name up in is watched
// for that name (and for its own removal, move and attribute change), symbolic links followed
// component by component, and the object reached is watched whole (a write through another
// hard link included). Each watch is added before the name is looked up, so a change during
// the walk is an event too. Events for other names in a watched folder (a log file written
// beside the registry) are not of interest. Not seen by inotify, and so not by this watch:
// writes through a shared memory mapping, changes made by another host to a network file
// system (only local file systems are watched) and a file system mounted over the path.
// Not thread-safe: its one user holds a lock around it.
#pragma once

#include <map>
#include <set>
#include <string>

namespace mosri_posix {

class FileWatch {
 public:
  FileWatch() = default;
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  // Reads what happened since the last call and answers a number that moves on once anything
  // of interest may have changed (an event for a watched name or object, an overflow of the
  // queue, an error); every watch is then dropped, and what was watched must be watched again.
  unsigned long long Epoch();
  // Watches the way to an absolute path in '/' form, at the current epoch. False when some
  // watch cannot be added (a relative path, a network file system, the descriptor or the
  // kernel's watch limit): the path is then not watched.
  bool Watch(const std::string& strPath);
  // Drops every watch and moves the epoch on.
  void Forget();

 private:
  struct Watched {
    std::set<std::string> names;  // looked up in this folder
    bool bWhole = false;          // the object a path reaches: every event counts
  };
  bool Open();
  void LeaveParentQueue();
  int Add(const std::string& strPath);
  bool Of(int nWatch, const char* lpszName) const;

  int m_fd = -1;
  unsigned m_nForks = 0;  // forks counted when m_fd was made
  unsigned long long m_nEpoch = 0;
  std::map<int, Watched> m_watched;  // by watch descriptor
};

}  // namespace mosri_posix
