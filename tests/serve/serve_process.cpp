/*
 * Runs `melodara serve` as a child process for the tests. The constructor builds the argument and
 * environment arrays, forks, points the child's stderr at a pipe and execs the tool. A reader
 * thread then copies that pipe into `err_` under `mutex_`, while the constructor polls `err()` for
 * the start-up line to learn the port. `stop` sends a signal, polls `waitpid` and joins the
 * reader; the destructor kills a server that still runs. `stall_err` pauses the reader, and `stop`
 * lifts that pause.
 */
#include "serve_process.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <stdexcept>

#include "tests/tool/scratch_directory.h"

namespace {

// The pointers point into `words`, so `words` must outlive them and must not grow; the trailing
// null ends the array as execve expects.
std::vector<char*> pointers_to(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The test's environment with its own cache home, and no proxy between the server and the
// mirror on 127.0.0.1.
std::vector<std::string> environment_for(const std::string& cache_home) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    // Drops any inherited values of these three variables so that the ones appended below are the
    // only ones.
    if (text.rfind("XDG_CACHE_HOME=", 0) != 0 && text.rfind("no_proxy=", 0) != 0 && text.rfind("NO_PROXY=", 0) != 0) {
      entries.push_back(text);
    }
  }
  entries.push_back("XDG_CACHE_HOME=" + cache_home);
  entries.emplace_back("no_proxy=127.0.0.1,localhost");
  entries.emplace_back("NO_PROXY=127.0.0.1,localhost");
  return entries;
}

// In a child after fork: a mount namespace of its own, with the tmpfs on `folder`. Only system
// calls, as a child of a threaded process may make.
bool mount_private_tmpfs(const char* folder, const char* options) {
  // Marking every mount private first keeps the tmpfs mount from propagating to the parent's
  // namespace.
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("tmpfs", folder, "tmpfs", 0, options) == 0;
}

}  // namespace

bool can_mount_private_tmpfs() {
  const pid_t child = ::fork();
  if (child < 0) return false;
  // The probe mounts a small tmpfs on /tmp in a throwaway child, and its exit code tells the
  // parent whether every call succeeded.
  if (child == 0) ::_exit(mount_private_tmpfs("/tmp", "size=64k") ? 0 : 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

serve_process::serve_process(const std::vector<std::string>& arguments, const private_tmpfs* tmpfs)
    : cache_home_(std::make_unique<scratch_directory>()) {
  std::vector<std::string> environment = environment_for(cache_home_->path());
  const std::vector<char*> envp = pointers_to(environment);
  std::vector<std::string> words{MELODARA_TOOL, "serve", "--listen", "127.0.0.1:0"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  const std::vector<char*> argv = pointers_to(words);
  // Built before fork, so that the child only makes system calls.
  const std::string tmpfs_options = tmpfs != nullptr ? "size=" + tmpfs->size : "";
  int pipe_ends[2];
  // With O_CLOEXEC the read end does not reach the exec'd server; the dup2 onto STDERR_FILENO
  // gives a copy without that flag, so stderr survives execve.
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const int no_input = ::open("/dev/null", O_RDWR);
    ::dup2(no_input, STDIN_FILENO);
    ::dup2(no_input, STDOUT_FILENO);
    ::dup2(pipe_ends[1], STDERR_FILENO);
    // Exit codes 126 and 127 tell a failed mount from a failed exec; the start-up loop then sees
    // the exit and throws with whatever was written.
    if (tmpfs != nullptr && !mount_private_tmpfs(tmpfs->folder.c_str(), tmpfs_options.c_str())) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  err_fd_ = pipe_ends[0];
  reader_ = std::thread([this] {
    char buffer[4096];
    ssize_t count = 0;
    while (true) {
      while (stalled_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // Ends at end of file, once every write end is closed, or on a read error.
      if ((count = ::read(err_fd_, buffer, sizeof(buffer))) <= 0) break;
      const std::lock_guard<std::mutex> lock(mutex_);
      err_.append(buffer, static_cast<std::size_t>(count));
    }
  });
  const std::regex started("serving the API on http://127\\.0\\.0\\.1:([0-9]+)/api/");
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < give_up) {
    std::smatch found;
    const std::string so_far = err();
    // The port comes from this line because the server listens on port 0, which the system
    // assigns.
    if (std::regex_search(so_far, found, started)) {
      port_ = std::stoi(found[1]);
      return;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // Cleared so that the destructor does not signal a process that is gone.
      pid_ = -1;
      reader_.join();
      throw std::runtime_error("melodara serve ended at start: " + err());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  stop(SIGKILL);
  throw std::runtime_error("melodara serve did not start: " + err());
}

serve_process::~serve_process() {
  if (pid_ > 0) stop(SIGKILL);
  if (reader_.joinable()) reader_.join();
  if (err_fd_ >= 0) ::close(err_fd_);
}

std::string serve_process::base() const { return "http://127.0.0.1:" + std::to_string(port_); }

int serve_process::stop(int signal) {
  if (pid_ <= 0) return -1;
  // Resumes a stalled reader so that the server can finish writing to stderr and exit instead of
  // blocking on a full pipe.
  stalled_ = false;
  ::kill(pid_, signal);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int status = 0;
  // Polled rather than blocking, so that a server which ignores the signal is killed after 30 s
  // and -1 is returned.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > give_up) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_ = -1;
  if (reader_.joinable()) reader_.join();
  // A server ended by a signal also gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string serve_process::err() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return err_;
}

std::vector<std::string> mirror_arguments(const std::string& mirror_base) { return {"--site", mirror_base}; }
