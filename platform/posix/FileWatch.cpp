#include "platform/posix/FileWatch.h"

#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <vector>

namespace mosri_posix {
namespace {

// One mask for every watch: adding a watch again for the same folder replaces its mask.
const uint32_t WATCH_MASK = IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE |
                            IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;
enum { MAX_LINKS = 40 };  // as the kernel's resolution

// A child after fork shares the descriptor's queue with its parent: reading it would take the
// parent's events. The child makes its own.
std::atomic<unsigned> g_nForks{0};
void CountFork() { ++g_nForks; }

// File systems whose every change passes through this kernel, so inotify sees it.
bool IsLocal(const std::string& strPath) {
  struct statfs fs;
  if (statfs(strPath.c_str(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x01021994:  // tmpfs
    case 0x858458F6:  // ramfs
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0xF2F52010:  // f2fs
    case 0x794C7630:  // overlayfs
      return true;
    default:
      return false;
  }
}

std::string Join(const std::string& strFolder, const std::string& strName) {
  return strFolder == "/" ? "/" + strName : strFolder + "/" + strName;
}

// Pushes the components of a path so that the first is on top.
void PushComponents(const std::string& strPath, std::vector<std::string>* pPending) {
  std::vector<std::string> components;
  for (size_t nAt = 0; nAt < strPath.size();) {
    size_t nEnd = strPath.find('/', nAt);
    if (nEnd == std::string::npos) nEnd = strPath.size();
    if (nEnd > nAt) components.push_back(strPath.substr(nAt, nEnd - nAt));
    nAt = nEnd + 1;
  }
  pPending->insert(pPending->end(), components.rbegin(), components.rend());
}

}  // namespace

FileWatch::~FileWatch() {
  if (m_fd >= 0) close(m_fd);
}

bool FileWatch::Open() {
  LeaveParentQueue();
  if (m_fd >= 0) return true;
  static const int s_nAtFork = pthread_atfork(nullptr, nullptr, &CountFork);
  (void)s_nAtFork;
  m_nForks = g_nForks;
  m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  return m_fd >= 0;
}

void FileWatch::LeaveParentQueue() {
  if (m_fd < 0 || m_nForks == g_nForks) return;
  close(m_fd);  // the parent's queue stays the parent's
  m_fd = -1;
  m_watched.clear();
  ++m_nEpoch;
}

void FileWatch::Forget() {
  for (const auto& watched : m_watched) inotify_rm_watch(m_fd, watched.first);
  m_watched.clear();
  ++m_nEpoch;
}

bool FileWatch::Of(int nWatch, const char* lpszName) const {
  auto it = m_watched.find(nWatch);
  if (it == m_watched.end()) return false;  // dropped before: its last events
  return it->second.bWhole || *lpszName == '\0' || it->second.names.count(lpszName) != 0;
}

unsigned long long FileWatch::Epoch() {
  LeaveParentQueue();
  if (m_fd < 0 || m_watched.empty()) return m_nEpoch;
  alignas(struct inotify_event) char buffer[4096];
  bool bChanged = false;
  for (;;) {
    const ssize_t nRead = read(m_fd, buffer, sizeof buffer);
    if (nRead < 0 && errno == EINTR) continue;
    if (nRead < 0) {
      bChanged = bChanged || errno != EAGAIN;
      break;
    }
    for (ssize_t nAt = 0; nAt < nRead && !bChanged;) {
      const struct inotify_event* pEvent = reinterpret_cast<const struct inotify_event*>(buffer + nAt);
      bChanged = (pEvent->mask & IN_Q_OVERFLOW) != 0 ||
                 Of(pEvent->wd, pEvent->len != 0 ? pEvent->name : "");
      nAt += static_cast<ssize_t>(sizeof(struct inotify_event) + pEvent->len);
    }
    // A read returns every queued event that fits: with room for one more, none was left.
    if (bChanged || static_cast<size_t>(nRead) + sizeof(struct inotify_event) + NAME_MAX + 1 <= sizeof buffer) break;
  }
  if (bChanged) Forget();
  return m_nEpoch;
}

int FileWatch::Add(const std::string& strPath) {
  return IsLocal(strPath) ? inotify_add_watch(m_fd, strPath.c_str(), WATCH_MASK) : -1;
}

bool FileWatch::Watch(const std::string& strPath) {
  if (strPath.empty() || strPath[0] != '/' || !Open()) return false;
  std::vector<std::string> pending;  // components still to look up, the next on top
  PushComponents(strPath, &pending);
  std::string strReached = "/";  // a folder, without symbolic links; at the end the object
  int nLinks = 0;
  while (!pending.empty()) {
    const std::string strName = pending.back();
    pending.pop_back();
    if (strName == ".") continue;
    if (strName == "..") {
      // Its parent stays the one named unless a watched folder moves.
      const size_t nSlash = strReached.find_last_of('/');
      strReached = nSlash == 0 ? "/" : strReached.substr(0, nSlash);
      continue;
    }
    const int nFolder = Add(strReached);
    if (nFolder < 0) return false;
    m_watched[nFolder].names.insert(strName);
    const std::string strNext = Join(strReached, strName);
    struct stat st;
    // Missing, unreachable or no folder on the way: whatever comes in its place is an event.
    if (lstat(strNext.c_str(), &st) != 0) return true;
    if (S_ISLNK(st.st_mode)) {
      if (++nLinks > MAX_LINKS) return false;
      std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
      const ssize_t nTarget = readlink(strNext.c_str(), target.data(), target.size());
      if (nTarget < 0 || static_cast<size_t>(nTarget) >= target.size()) return false;
      const std::string strTarget(target.data(), static_cast<size_t>(nTarget));
      if (!strTarget.empty() && strTarget[0] == '/') strReached = "/";
      PushComponents(strTarget, &pending);
      continue;
    }
    if (!pending.empty() && !S_ISDIR(st.st_mode)) return true;
    strReached = strNext;
  }
  const int nWhole = Add(strReached);
  if (nWhole < 0) return false;
  m_watched[nWhole].bWhole = true;
  return true;
}

}  // namespace mosri_posix
